#include "SWorkerTask.h"

#include "SProgressBoxBase.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace {

class WorkerTaskThread : public juce::Thread {
public:
    WorkerTaskThread(const SWorkerTask::Work& work, const std::atomic<bool>& stop)
        : juce::Thread("Worker task"), m_Work(work), m_Stop(stop)
    {
    }

    void run() override
    {
        ok = m_Work(m_Stop);
        finished = true;
    }

    std::atomic<bool> ok{false};
    std::atomic<bool> finished{false};

private:
    const SWorkerTask::Work& m_Work;
    const std::atomic<bool>& m_Stop;
};

} // namespace

bool SWorkerTask::Run(const Work& work, SProgressBoxBase* box, const std::function<void()>& poll)
{
    std::atomic<bool> stop{false};
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || !messages->isThisTheMessageThread())
        return work(stop);
    // A box cancelled already stops the work from its start.
    if (box != nullptr && box->UserHasCanceled())
        stop = true;
    WorkerTaskThread worker(work, stop);
    if (!worker.startThread())
        return false;
    while (!worker.finished) {
        // The message loop goes on: windows repaint and answer the user meanwhile.
        // A program that quits stops the work.
        if (!messages->runDispatchLoopUntil(kPollMs))
            stop = true;
        if (worker.finished)
            break;
        if (box != nullptr && box->UserHasCanceled())
            stop = true;
        if (poll)
            poll();
    }
    worker.stopThread(-1);
    return worker.ok;
}
