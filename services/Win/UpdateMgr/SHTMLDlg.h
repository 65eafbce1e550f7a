// SHTMLDlg: shows a local HTML file (an update's notice) in a modal WHTMLDlg.
// Show returns whether the notice was shown; one that could not be (no display,
// a file that cannot be read or is too large, a page that fails to load) returns
// false so that the caller keeps it. User-interface thread only.
#pragma once

#include "SHTMLDlgBase.h"

class SHTMLDlg : public SHTMLDlgBase {
public:
    using SHTMLDlgBase::SHTMLDlgBase;
    using SHTMLDlgBase::Show;

    bool Show(juce::Component* parent) override;
};
