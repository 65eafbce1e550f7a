// TNRAppStartSteps: the steps of the program's start that come once a window is on the screen (the splash, then
// the main window), one per turn of the message loop, in the order they were added. Between two steps the loop
// polls and serves the window system's events, its timers and its messages: the windows repaint and answer, and
// later starts' records are taken (they wait until the start has handled its own command line). A step is
// started by a descriptor of its own that the loop polls: a posted message would not do, as the loop runs every
// message queued (those posted meanwhile too) before it looks at the windows' events again. No step may take
// long on its own; what waits on the disk or the network runs on a worker and reports back by a message.
//
// While a modal box is open (a step's own, or one that came between two steps), no step runs: the box's loop
// would run it inside. The next step comes once the box has closed. Cancel (at shutdown) drops the steps not yet
// run.
//
// Message thread only.
#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

class TNRAppStartSteps {
public:
    using Step = std::function<void()>;

    TNRAppStartSteps() = default;
    ~TNRAppStartSteps() { Cancel(); }
    TNRAppStartSteps(const TNRAppStartSteps&) = delete;
    TNRAppStartSteps& operator=(const TNRAppStartSteps&) = delete;

    // A step after those added before (a step may add steps).
    void Add(Step step) { m_Steps.push_back(std::move(step)); }
    // Runs the first step at the loop's next turn, and each next one at the turn after the one before returned.
    void Run();
    void Cancel();

private:
    // The loop's turn that found the descriptor ready: one step.
    void OnTurn();
    // Makes the descriptor ready for the loop's next turn.
    void Arm();
    void Close();

    // Looks, while a modal box is open, whether it has closed.
    class ModalWait : public juce::Timer {
    public:
        static constexpr int kIntervalMs = 50;
        explicit ModalWait(TNRAppStartSteps& steps) : m_Steps(steps) {}
        ~ModalWait() override { stopTimer(); }
        void timerCallback() override;

    private:
        TNRAppStartSteps& m_Steps;
    };

    std::deque<Step> m_Steps;
    int m_Fd = -1;
    bool m_bInStep = false;
    ModalWait m_ModalWait{*this};
};
