// SVantrelFitAhead: a vantrel element fitted to a new length without the message thread waiting on the search.
//
// Request searches the element's versions for the length on a worker (SVersionsSearch, over the windows the
// element would search, SVantrelArrangement::VersionWindows) and, once they are ready, calls apply on the
// message thread, from its loop: apply makes the change (a command that sets the element's length), and the
// element's own search then takes the versions made ahead. Meanwhile the window answers. A newer Request, Cancel
// or the destructor drops a request that waits: the last request wins. An element that went meanwhile (or is
// no longer a vantrel element) drops it too. An element without blocks to search is applied at once. The worker
// also makes the block elements of the element's layer tracks for the arrangement it will show
// (SVersionsSearch::Shown), which its layers take when they are filled.
//
// Message thread only.
#pragma once

#include "SElementBase.h"
#include "STime.h"
#include "SVersionsSearch.h"

#include <boost/weak_ptr.hpp>

#include <functional>

class SVantrelFitAhead {
public:
    void Request(const SElementPtr& element, const STime& length, std::function<void()> apply);
    void Cancel() { m_Search.Cancel(); }
    // A request waits for its search.
    bool IsPending() const { return m_Search.IsPending(); }

private:
    SVersionsSearch m_Search;
};
