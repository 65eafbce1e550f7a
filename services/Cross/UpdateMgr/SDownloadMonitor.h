// SDownloadMonitor: the progress model of background downloads and installs.
//
// The update manager's package and install steps write values, texts and an
// install phase into it; the application's 100 ms timer calls
// OnPeriodicalAction, which pushes whatever changed into the monitor's window
// (an SDownloadDialogBase, owned). Being a progress box, the monitor also serves
// as the update manager's (and through it the Ogg codec's) progress box during a
// background run.
//
// Texts and values are guarded by the monitor's mutex, so writers may run on any
// thread; the window is touched only from the user-interface thread and never
// while the mutex is held. Values out of range are stored as given and clamped
// only when the progress text is made. The texts here are the system's own and
// are not looked up in the string database.
//
// Get makes the one monitor on first use; it lives until Destroy (program end,
// tests).
#pragma once

#include "SDownloadDialogBase.h"
#include "SFileSpec.h"
#include "SProgressBoxBase.h"
#include "SString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class SDownloadMonitor : public SProgressBoxBase {
public:
    enum EInstallPhase : int32_t {
        EIdle = 0,
        EStarting = 1,
        EDownloading = 2,
        EExtractStart = 3,
        EExtractMiddle = 4,
        EExtractEnd = 5,
        EInstalling = 6,
        EFinished = 7
    };

    static SDownloadMonitor* Get();
    static bool IsInstance() { return s_pInstance != nullptr; }
    static void Destroy();

    ~SDownloadMonitor() override;
    SDownloadMonitor(const SDownloadMonitor&) = delete;
    SDownloadMonitor& operator=(const SDownloadMonitor&) = delete;

    // ---- SProgressBoxBase
    void SetTitle(const SString&) override {}
    void SetTaskMessage(const SString& message) override;
    void SetProgressMessage(const SString& message) override;
    void SetMaximumValue(long maximum) override;
    void SetCurrentValue(long value) override;
    void StepCurrentValue() override {}
    long GetCurrentValue() const override;
    // The current value becomes the share of the total bytes in percent; 0 while
    // the total is unknown (0 or less).
    void SetBytesTransferred(double bytes) override;
    void SetCanCancel(bool canCancel) override;
    void Begin() override {}
    void Finish() override {}

    // ---- The run's state
    // A new run: maximum and current value 100, update 0 of 1, phase EStarting,
    // task and progress messages empty, status text "Done", no cancel.
    void InitializeValues();
    void SetPhase(EInstallPhase phase);
    EInstallPhase GetPhase() const;
    void SetCurrentUpdateValue(long number);
    // Ignored below 1.
    void SetTotalUpdateValue(long number);
    void SetPackName(const SString& name);
    void SetWelcomeText(const SString& text);
    void SetCanResume(bool canResume);
    bool GetCanResume() const { return m_bCanResume.load(); }
    void RefreshButtons() { m_bRefreshButtons = true; }
    void SetValuesChanged() { m_bValuesChanged = true; }
    SString GetProgressMessage() const;
    SString GetStatusText() const;

    // The progress line of the current phase ("Installing 50%").
    SString GetProgressText() const { return CalculateProgress(); }

    // ---- The window (user-interface thread)
    // The application's timer tick: pushes changed texts and button states.
    void OnPeriodicalAction();
    // Shows the window; the window's result (true once it was shown and closed).
    bool Show(juce::Component* parent);
    // Show, but only while the background updater is busy; false otherwise.
    bool ShowIfRunning(juce::Component* parent);
    void ToggleDisplay();
    void CloseWindow();
    bool IsVisible();
    bool IsFocused();
    // Replaces the window (the monitor owns it; null: no window).
    void SetDialog(std::unique_ptr<SDownloadDialogBase> dialog);
    SDownloadDialogBase* GetDialog() const { return m_pDialog.get(); }

    // ---- The user's requests
    // The window's Cancel: marks the run cancelled (when cancelling is allowed) and
    // asks the background updater to stop in every case.
    void OnCancel();
    // A cancel or pause from elsewhere in the interface; the background updater is
    // not told.
    void UICancel(bool pause);
    // The window's Resume: withdraws the offer and asks the background updater to
    // go on.
    void OnResume();

    // "DlDB.xml" in the update-packs folder.
    static SFileSpec GetDatabaseFile();

protected:
    SDownloadMonitor();
    SString CalculateProgress() const;

private:
    // The cancel of OnCancel and UICancel, once the texts are set.
    void MarkCanceled(const SString& progress, const SString& status);

    mutable std::mutex m_Mutex;
    SString m_WelcomeText;
    SString m_PackName;
    SString m_TaskMessage;
    SString m_ProgressMessage;
    SString m_StatusText;
    long m_MaximumValue = 100;
    long m_CurrentValue = 0;
    long m_CurrentUpdate = 0;
    long m_TotalUpdates = 1;
    EInstallPhase m_Phase = EIdle;
    std::atomic<bool> m_bCanResume{false};
    std::atomic<bool> m_bValuesChanged{false};
    std::atomic<bool> m_bRefreshButtons{false};
    std::unique_ptr<SDownloadDialogBase> m_pDialog;

    static std::unique_ptr<SDownloadMonitor> s_pInstance;
    friend struct std::default_delete<SDownloadMonitor>;
};
