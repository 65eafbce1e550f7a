// SQueryLicenseAgreementDlg: shows a library's licence agreement in a
// read-only text box ("licence"). "accept" ends with 1, "decline" with 0.
#pragma once

#include "SQueryDlgComponent.h"

class SQueryLicenseAgreementDlg : public SQueryDlgComponent {
public:
    SQueryLicenseAgreementDlg(const SString& libraryName, const SString& licence);

private:
    juce::TextEditor m_Licence;
    std::unique_ptr<SStringPak> m_pHeaderStrings;
};
