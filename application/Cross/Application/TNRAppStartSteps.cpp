/*
 * Queued callbacks run one at a time, each started by an eventfd that the JUCE loop watches. Run
 * makes the descriptor and arms it; OnTurn drains it, runs the front step, then arms it again
 * while steps remain or closes it when none do. If a modal component is open, the descriptor stays
 * unarmed until the timer finds the box gone.
 */
#include "TNRAppStartSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

void TNRAppStartSteps::Run()
{
    // A step that runs: the next one is armed when it returns.
    if (m_bInStep || m_Steps.empty())
        return;
    if (m_Fd < 0) {
        m_Fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_Fd < 0) {
            // No descriptor: the steps run one after the other at once.
            while (!m_Steps.empty()) {
                const Step step = std::move(m_Steps.front());
                m_Steps.pop_front();
                step();
            }
            return;
        }
        juce::LinuxEventLoop::registerFdCallback(m_Fd, [this](int) { OnTurn(); });
    }
    Arm();
}

void TNRAppStartSteps::Cancel()
{
    m_Steps.clear();
    m_ModalWait.stopTimer();
    Close();
}

void TNRAppStartSteps::Arm()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_Fd, &one, sizeof one);
}

void TNRAppStartSteps::Close()
{
    if (m_Fd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(m_Fd);
    close(m_Fd);
    m_Fd = -1;
}

void TNRAppStartSteps::OnTurn()
{
    uint64_t count = 0;
    // Reading sets the eventfd's counter back to 0; otherwise the descriptor would stay readable
    // and the loop would call back without pause.
    [[maybe_unused]] const ssize_t read = ::read(m_Fd, &count, sizeof count);
    if (m_bInStep)
        return;
    if (m_Steps.empty()) {
        Close();
        return;
    }
    if (juce::Component::getCurrentlyModalComponent() != nullptr) {
        m_ModalWait.startTimer(ModalWait::kIntervalMs);
        return;
    }
    // The step leaves the queue before it runs, so it may call Add or Cancel without destroying
    // the callable in use.
    const Step step = std::move(m_Steps.front());
    m_Steps.pop_front();
    m_bInStep = true;
    step();
    m_bInStep = false;
    if (m_Steps.empty())
        Close();
    else if (m_Fd >= 0)
        Arm();
}

void TNRAppStartSteps::ModalWait::timerCallback()
{
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    stopTimer();
    if (m_Steps.m_Fd >= 0)
        m_Steps.Arm();
}
