// SStartupLibraryDetection: the start's search for new libraries on the mounted volumes. The search runs on a
// worker (SLibraryDetection); its questions are the library dialogs, asked on the message thread once the main
// window is up and the program's start has taken its last step. When the search takes longer than a moment and no
// question is open, a progress box with Cancel shows it.
//
// Message thread only. Start begins one search; Stop (at shutdown) cancels it and waits for the worker.
#pragma once

#include "SLibraryDetection.h"
#include "SProgressBox.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>

class SStartupLibraryDetection : private juce::Timer {
public:
    // How long the search runs before its progress box shows.
    static constexpr int kProgressDelayMs = 1500;

    static void Start();
    static void Stop();
    // The running search, null when none runs.
    static SStartupLibraryDetection* GetRunning();
    // Whether the program's start still runs its steps: the questions wait until it has ended (a question's
    // modal loop would run the start's last steps inside it).
    static void SetStartRunning(bool running) { s_bStartRunning = running; }

    ~SStartupLibraryDetection() override;
    SProgressBox* GetProgress() const { return m_pProgress.get(); }

private:
    SStartupLibraryDetection();
    // The main window is there and initialised, and the start has ended.
    static bool IsWindowReady();
    // A call of the search's worker: now, or once the main window is ready.
    void Run(std::function<void()> call);
    // Runs the call from a message of its own, with the search that runs then.
    static void Post(std::function<void()> call);
    void timerCallback() override;
    void OnDone(const SLibraryDetection::SOutcome& outcome);
    void HideProgress();

    std::deque<std::function<void()>> m_Waiting;
    std::unique_ptr<SProgressBox> m_pProgress;
    juce::uint32 m_StartedMs = 0;
    SLibraryDetection m_Detection; // last: its worker ends before the rest goes

    static std::unique_ptr<SStartupLibraryDetection> s_pRunning;
    static inline bool s_bStartRunning = false;
};
