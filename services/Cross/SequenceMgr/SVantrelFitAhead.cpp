#include "SVantrelFitAhead.h"

#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"

#include <algorithm>

namespace {

// What the element will show once it takes the versions: the version it shows now (a custom variation is made
// on the message thread), cut as it cuts one, on its own layer tracks that play files of their own.
SVersionsSearch::Shown ShownBy(SSeqElementVantrel& element, const STime& duration)
{
    SVersionsSearch::Shown shown;
    const auto* track = dynamic_cast<const SSeqTrack*>(element.GetTrack());
    if (track == nullptr || element.IsCustomVariation() || element.HasCustomVariation())
        return shown;
    for (const SSeqTrackBasePtr& child : track->GetChildTracks()) {
        const auto* layer = dynamic_cast<const SSeqTrack*>(child.get());
        if (layer != nullptr && layer->IsLayerTrack() && layer->GetTrackExclusiveSoundFile() != nullptr)
            shown.layers.push_back(static_cast<int32_t>(layer->GetLayerNumber()));
    }
    shown.versionIndex = std::max<int32_t>(element.GetVersionIndex(), 0);
    if (!element.IsLoopMode() && !element.GetFlags().IsAnyFlagSet(SVantrelArrangement::kFlagEnding))
        shown.cutAt = duration;
    return shown;
}

} // namespace

void SVantrelFitAhead::Request(const SElementPtr& element, const STime& length, std::function<void()> apply)
{
    m_Search.Cancel();
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get());
    const SCueBlockingInfo* cue = vantrel != nullptr ? vantrel->GetArrangementBlocking() : nullptr;
    // The element's duration never goes below its shortest.
    const STime duration(std::max(length.GetDoubleValue(), SVantrelArrangement::kMinDuration));
    const boost::weak_ptr<SElementBase> weak(element);
    if (cue == nullptr || !m_Search.Start(
                              *cue, vantrel->IsLoopMode(), vantrel->VersionWindows(duration),
                              [weak, apply] {
                                  if (!weak.expired())
                                      apply();
                              },
                              ShownBy(*vantrel, duration)))
        apply();
}
