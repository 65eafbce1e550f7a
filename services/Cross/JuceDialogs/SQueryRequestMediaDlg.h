// SQueryRequestMediaDlg: asks for the disc or drive that holds a cue, with a
// check box for copying the cue when the media is mounted. "ok" ends with 1
// (the media is in: look again), "cancel" with 0 (give up), whatever the box.
#pragma once

#include "SQueryDlgComponent.h"

class SQueryRequestMediaDlg : public SQueryDlgComponent {
public:
    // Texts with the cue's library name and name as their values (none for a test run without a cue).
    SQueryRequestMediaDlg(const SString& libraryName, const SString& cueName, bool copyAtMount);
    bool IsCopyTicked() const { return m_Check.getToggleState(); }

private:
    juce::ToggleButton& m_Check;
};
