#include "SVersionsSearch.h"

#include "KiruVersions.h"
#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "SPreparedVersions.h"

#include <juce_events/juce_events.h>

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// A cue in an XML document of its own.
struct VersionsSearchCue {
    REVODatabase document;
    std::unique_ptr<SCueBlockingInfo> cue;
};

} // namespace

struct SVersionsSearch::Job {
    SVersionsSearch* owner = nullptr;
    std::shared_ptr<VersionsSearchCue> copy;
    bool loop = false;
    std::vector<Window> windows;
    Shown shown;
    std::function<void()> done;
    std::atomic<bool> stop{false};
    std::vector<SPreparedVersions::Entry> entries; // the worker's until it has ended
    std::thread worker;

    void Run()
    {
        for (const Window& window : windows) {
            auto versions = std::make_shared<KiruVersions>();
            versions->SetLoopMode(loop);
            const int32_t found = versions->Search(copy->cue.get(), window.length, window.upper, &stop);
            if (stop)
                return;
            SPreparedVersions::Entry entry;
            entry.cue = copy;
            entry.form = copy->cue->GetSearchForm();
            entry.length = window.length;
            entry.upper = window.upper;
            entry.loop = loop;
            entry.versions = std::move(versions);
            if (found > 0)
                MakeShown(entry, found);
            if (stop)
                return;
            entries.push_back(std::move(entry));
            if (found > 0)
                return;
        }
    }

    // The arrangement the element will show and its block elements, made here over the copy of the cue: they
    // record no change and play no file until the message thread takes them.
    void MakeShown(SPreparedVersions::Entry& entry, int32_t found)
    {
        if (shown.versionIndex < 0 || shown.layers.empty())
            return;
        const KIRU* version = entry.versions->ReturnVersion(std::min(shown.versionIndex, found - 1));
        if (version == nullptr)
            return;
        auto arrangement = std::make_shared<KIRU_New>(*version);
        if (shown.cutAt > STime(0.0))
            arrangement->TrimSlotsAfterTime(shown.cutAt, true, true);
        for (const int32_t layer : shown.layers) {
            if (stop)
                return;
            entry.layers.emplace_back(layer, arrangement->SequenceElements(STime(0.0), layer, false, true));
        }
        entry.shown = std::move(arrangement);
    }

    void Stop()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
};

SVersionsSearch::~SVersionsSearch()
{
    Cancel();
    SPreparedVersions::ClearFrom(this);
}

void SVersionsSearch::Cancel()
{
    if (m_pJob == nullptr)
        return;
    // A stopped search ends at its next look at its stopwatch: the wait is short.
    const std::shared_ptr<Job> job = std::move(m_pJob);
    job->Stop();
}

bool SVersionsSearch::Start(const SCueBlockingInfo& cue, bool loop, std::vector<Window> windows,
                            std::function<void()> done)
{
    return Start(cue, loop, std::move(windows), std::move(done), Shown());
}

bool SVersionsSearch::Start(const SCueBlockingInfo& cue, bool loop, std::vector<Window> windows,
                            std::function<void()> done, Shown shown)
{
    Cancel();
    if (!cue.IsValid() || cue.GetNumBlocks() == 0 || windows.empty())
        return false;
    auto copy = std::make_shared<VersionsSearchCue>();
    if (!copy->document.CreateDocument(SString(u"Libraries")))
        return false;
    xercesc::DOMDocument* document = copy->document.GetDocument();
    xercesc::DOMNode* node = document->importNode(cue.GetDefaultNode(), true);
    copy->document.GetDocumentRootNode()->appendChild(node);
    copy->cue = std::make_unique<SCueBlockingInfo>(&copy->document, node);

    auto job = std::make_shared<Job>();
    job->owner = this;
    job->copy = std::move(copy);
    job->loop = loop;
    job->windows = std::move(windows);
    job->shown = std::move(shown);
    job->done = std::move(done);
    m_pJob = job;
    Job* running = job.get();
    job->worker = std::thread([running, weak = std::weak_ptr<Job>(job)] {
        running->Run();
        if (running->stop)
            return;
        juce::MessageManager::callAsync([weak] {
            const std::shared_ptr<Job> finished = weak.lock();
            if (finished == nullptr || finished->stop || finished->owner->m_pJob != finished)
                return;
            finished->worker.join();
            finished->owner->m_pJob.reset();
            SPreparedVersions::Put(std::move(finished->entries), finished->owner);
            if (finished->done)
                finished->done();
        });
    });
    return true;
}
