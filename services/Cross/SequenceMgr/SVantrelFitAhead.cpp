#include "SVantrelFitAhead.h"

#include "SSeqElementVantrel.h"

#include <algorithm>

void SVantrelFitAhead::Request(const SElementPtr& element, const STime& length, std::function<void()> apply)
{
    m_Search.Cancel();
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get());
    const SCueBlockingInfo* cue = vantrel != nullptr ? vantrel->GetArrangementBlocking() : nullptr;
    // The element's duration never goes below its shortest.
    const STime duration(std::max(length.GetDoubleValue(), SVantrelArrangement::kMinDuration));
    const boost::weak_ptr<SElementBase> weak(element);
    if (cue == nullptr ||
        !m_Search.Start(*cue, vantrel->IsLoopMode(), vantrel->VersionWindows(duration), [weak, apply] {
            if (!weak.expired())
                apply();
        }))
        apply();
}
