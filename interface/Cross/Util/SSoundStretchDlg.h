// SSoundStretchDlg: asks the user for a new tempo of a cue: the new-tempo
// form (SNewTempoComponent) over this model, in a modal window. Fill the
// title, original tempo and length, Show, then read GetStretchSettings.
//
// User-interface thread only.
#pragma once

#include "SSoundStretchDlgBase.h"

class SSoundStretchDlg : public SSoundStretchDlgBase {
public:
    explicit SSoundStretchDlg(juce::Component* parent);
    ~SSoundStretchDlg() override;

    using SCrossPlatformDlg::Show;
    // True when the user ended the form with "Save New Tempo".
    bool Show(juce::Component* parent) override;
};
