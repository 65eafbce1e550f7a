#include "SWorkerDownload.h"

#include "SFileDownloader.h"
#include "SProgressBoxBase.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace {

// The transfer's side of the progress: what it reports, kept for the waiting
// thread to show. Nothing here touches a window.
class WorkerDownloadRelay : public SProgressBoxBase {
public:
    void SetTitle(const SString&) override {}
    void SetTaskMessage(const SString&) override {}
    void SetProgressMessage(const SString&) override {}
    void SetMaximumValue(long) override {}
    void SetCurrentValue(long) override {}
    void StepCurrentValue() override {}
    long GetCurrentValue() const override { return 0; }
    void SetBytesToTransfer(double bytes) override { total = bytes; }
    void SetBytesTransferred(double bytes) override { done = bytes; }
    void SetCanCancel(bool) override {}
    void Begin() override {}
    void Finish() override {}

    std::atomic<double> total{0.0};
    std::atomic<double> done{0.0};
};

class WorkerDownloadThread : public juce::Thread {
public:
    explicit WorkerDownloadThread(SFileDownloader& downloader) : juce::Thread("Download"), m_Downloader(downloader) {}

    void run() override
    {
        ok = m_Downloader.Open() && m_Downloader.Process();
        finished = true;
    }

    std::atomic<bool> ok{false};
    std::atomic<bool> finished{false};

private:
    SFileDownloader& m_Downloader;
};

} // namespace

bool SWorkerDownload::Run(SFileDownloader& downloader, SProgressBoxBase* box)
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || !messages->isThisTheMessageThread()) {
        // Away from the message thread the transfer may as well run here, where a
        // request of the thread to exit stops it too.
        downloader.SetShowProgress(box);
        return downloader.Open() && downloader.Process();
    }
    WorkerDownloadRelay relay;
    std::atomic<bool> stop{false};
    downloader.SetShowProgress(&relay);
    downloader.SetStopFlag(&stop);
    WorkerDownloadThread worker(downloader);
    if (!worker.startThread()) {
        downloader.SetStopFlag(nullptr);
        return false;
    }
    double shownTotal = 0.0;
    while (!worker.finished) {
        // The message loop goes on: windows repaint and answer the user meanwhile.
        // A program that quits stops the transfer.
        if (!messages->runDispatchLoopUntil(kPollMs))
            stop = true;
        if (box == nullptr || worker.finished)
            continue;
        if (box->UserHasCanceled()) {
            stop = true;
            continue;
        }
        // Until the size is known (the server has not answered) the box stays as it is.
        const double total = relay.total;
        if (total > 0.0) {
            if (total != shownTotal) {
                box->SetBytesToTransfer(total);
                shownTotal = total;
            }
            box->SetBytesTransferred(relay.done);
        }
    }
    worker.stopThread(-1);
    downloader.SetStopFlag(nullptr);
    return worker.ok;
}
