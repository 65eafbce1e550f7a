#include "SWorkerDownload.h"

#include "SFileDownloader.h"
#include "SProgressBoxBase.h"
#include "SWorkerTask.h"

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
    downloader.SetShowProgress(&relay);
    double shownTotal = 0.0;
    const bool ok = SWorkerTask::Run(
        [&downloader](const std::atomic<bool>& stop) {
            downloader.SetStopFlag(&stop);
            return downloader.Open() && downloader.Process();
        },
        box,
        [&] {
            // Until the size is known (the server has not answered) the box stays as it is.
            const double total = relay.total;
            if (box == nullptr || box->UserHasCanceled() || total <= 0.0)
                return;
            if (total != shownTotal) {
                box->SetBytesToTransfer(total);
                shownTotal = total;
            }
            box->SetBytesTransferred(relay.done);
        });
    downloader.SetStopFlag(nullptr);
    return ok;
}
