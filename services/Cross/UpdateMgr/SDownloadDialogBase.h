// SDownloadDialogBase: the window through which the download monitor shows its
// state. The monitor drives Close to EnableResume and the four text operations
// from the user-interface thread (its timer tick, Show, ToggleDisplay); a window
// built on this interface calls OnCancel when the user cancels and OnResume when
// the user resumes, which hand the request to the monitor.
//
// The monitor is not owned; copies share it. User-interface thread only.
#pragma once

#include "SString.h"

namespace juce {
class Component;
}

class SDownloadMonitor;

class SDownloadDialogBase {
public:
    explicit SDownloadDialogBase(SDownloadMonitor* monitor) : m_pMonitor(monitor) {}
    SDownloadDialogBase(const SDownloadDialogBase&) = default;
    SDownloadDialogBase& operator=(const SDownloadDialogBase&) = default;
    virtual ~SDownloadDialogBase() = default;

    // Shows the window (centred on parent when given); true when it was shown and
    // has closed.
    virtual bool Show(juce::Component* parent) = 0;
    virtual void Close() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsFocused() = 0;
    virtual void EnableCancel(bool enable) = 0;
    virtual void EnableResume(bool enable) = 0;
    virtual void OnClose() {}
    // The user's requests, handed to the monitor.
    virtual void OnCancel();
    virtual void OnResume();
    virtual void SetWelcomeText(const SString& text) = 0;
    virtual void SetPackName(const SString& text) = 0;
    virtual void SetProgressMessage(const SString& text) = 0;
    virtual void SetProgressText(const SString& text) = 0;

    SDownloadMonitor* GetMonitor() const { return m_pMonitor; }

protected:
    SDownloadMonitor* m_pMonitor;
};
