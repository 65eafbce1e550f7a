/*
 * Lays out a heading, the licence text and the accept and decline buttons, taking texts from two
 * string packages: the base class's own and a second one for the heading.
 */
#include "SQueryLicenseAgreementDlg.h"

#include "SText.h"

SQueryLicenseAgreementDlg::SQueryLicenseAgreementDlg(const SString& libraryName, const SString& licence)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryLicenseAgreementDlg", 500, 396),
      // The heading is the library manager's text, not this component's.
      m_pHeaderStrings(SText::Get() != nullptr ? SText::Get()->GetStringPak("Cross\\LibraryMgr\\SLibraryMgrDlgs")
                                               : nullptr)
{
    // Falls back to the bare key when the package is null, as Text does for the component's own
    // strings.
    const juce::String header = m_pHeaderStrings != nullptr
                                    ? m_pHeaderStrings->GetJuceString("LICAGREE_LIBRARY_HEADER", libraryName)
                                    : juce::String("LICAGREE_LIBRARY_HEADER");
    AddLabel("message", header, {20, 15, 460, 20}, 16.0f, true);
    AddLabel("body", Text("TEXT_BODY"), {30, 50, 460, 35});
    m_Licence.setComponentID("licence");
    // Multi-line with word wrap, so long licence lines fold inside the box and the rest is reached
    // by scrolling.
    m_Licence.setMultiLine(true, true);
    m_Licence.setReadOnly(true);
    m_Licence.setScrollbarsShown(true);
    m_Licence.setCaretVisible(false);
    m_Licence.setText(licence.GetJuceString(), false);
    m_Licence.setBounds(30, 105, 440, 200);
    // The editor is a member and not an entry of m_Children; it is destroyed before the base class
    // destructor runs.
    addAndMakeVisible(m_Licence);
    AddLabel("bottom", Text("TEXT_BOTTOMTEXT"), {30, 320, 460, 20});
    AddButton("BUTTON_ACCEPT", 1, {380, 355, 100, 25});
    AddButton("BUTTON_DECLINE", 0, {265, 355, 100, 25});
}
