// SVersionsSearch: the versions of a cue searched on a worker thread, so that the message thread never waits on
// a search (each run may take up to its time limit, KIRU_New, for every beginning block of the cue and every
// window asked).
//
// The windows are searched in the order given until one gives versions, as a vantrel element asks them
// (SVantrelArrangement::VersionWindows). The search works on a copy of the cue made on the message thread when
// it starts (its own XML document), so that the worker shares nothing with the rest of the program. When it is
// done, its results are handed to SPreparedVersions and `done` is called, both on the message thread, from its
// loop; the vantrel element's own search then takes them. A newer Start, Cancel or the destructor stops a search
// that runs and drops its results: the last request wins. The destructor also takes away the results it handed
// over.
//
// Asked with the arrangement an element will show (Shown), the worker also makes that arrangement from the
// versions found and its block elements for each layer asked (SPreparedVersions::TakeBlocks), so that the message
// thread does not make the thousands of elements of a long fit.
//
// Message thread only (but for the worker, which is its own).
#pragma once

#include "STime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SCueBlockingInfo;

class SVersionsSearch {
public:
    struct Window {
        STime length, upper;
    };
    // The arrangement an element shows from the versions found: the version of this index (the last one when
    // fewer were found), cut at cutAt when it is above 0, as block elements of each of the layers (0: the cue).
    // No index (below 0) or no layers: nothing is made.
    struct Shown {
        int32_t versionIndex = -1;
        STime cutAt;
        std::vector<int32_t> layers;
    };

    SVersionsSearch() = default;
    ~SVersionsSearch();
    SVersionsSearch(const SVersionsSearch&) = delete;
    SVersionsSearch& operator=(const SVersionsSearch&) = delete;

    // False, starting nothing, when the cue has no blocks to search (the search on the message thread then has
    // nothing to wait for either).
    bool Start(const SCueBlockingInfo& cue, bool loop, std::vector<Window> windows, std::function<void()> done,
               Shown shown);
    bool Start(const SCueBlockingInfo& cue, bool loop, std::vector<Window> windows, std::function<void()> done);
    void Cancel();
    // A search runs or its results wait to be handed over.
    bool IsPending() const { return m_pJob != nullptr; }

private:
    struct Job;
    std::shared_ptr<Job> m_pJob;
};
