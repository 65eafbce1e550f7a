// SDownloadDialog: the download monitor's window in use: a plain modal window
// ("Dialog", an OK and a Cancel button, both of which close it) that shows none
// of the monitor's texts. Apart from Show its operations do nothing, so the
// monitor's state reaches no window through it; it never raises the monitor's
// cancel or resume.
//
// User-interface thread only; the window exists for the length of Show.
#pragma once

#include "SDownloadDialogBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SDownloadDialog : public SDownloadDialogBase {
public:
    // The window's size and its buttons' places, in pixels.
    static constexpr int kWidth = 474;
    static constexpr int kHeight = 297;

    explicit SDownloadDialog(SDownloadMonitor* monitor) : SDownloadDialogBase(monitor) {}

    // Runs the window modally with no parent (the parent is ignored); true once it
    // has closed.
    bool Show(juce::Component* parent) override;
    void Close() override {}
    bool IsVisible() override { return false; }
    bool IsFocused() override { return false; }
    void EnableCancel(bool) override {}
    void EnableResume(bool) override {}
    void SetWelcomeText(const SString&) override {}
    void SetPackName(const SString&) override {}
    void SetProgressMessage(const SString&) override {}
    void SetProgressText(const SString&) override {}
};
