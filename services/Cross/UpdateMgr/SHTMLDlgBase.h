// SHTMLDlgBase: a modal view of a local HTML file (an update's notice): the file
// and the parent it is shown over, both given at construction. Show returns
// whether the file was shown to the user; a notice that could not be shown is
// left for the caller to keep. User-interface thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SFileSpec.h"

class SHTMLDlgBase : public SCrossPlatformDlg {
public:
    SHTMLDlgBase(juce::Component* parent, const SFileSpec& file) : SCrossPlatformDlg(parent), m_File(file) {}
    using SCrossPlatformDlg::Show;

    const SFileSpec& GetFile() const { return m_File; }

protected:
    SFileSpec m_File;
};
