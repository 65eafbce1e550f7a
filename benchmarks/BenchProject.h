// The project of 1,000 elements that the project benchmarks save and open:
// 20 audio tracks of 50 file elements each (5 s long, 6 s apart, over the
// given sound files in turn, with a hold, a crossfade and a left fade), 40
// markers on the master marker track and a volume curve of 20 points on
// every track.
#pragma once

#include "SBroadcast.h"
#include "SElementMarker.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"

#include <vector>

namespace bench {

constexpr int kProjectTracks = 20;
constexpr int kProjectElementsPerTrack = 50;

inline void FillThousandElementProject(SProjectData& project, const std::vector<SSoundFile*>& files)
{
    auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(project.GetMasterMarkerTrack());
    for (int i = 0; i < 40; ++i) {
        if (SElementPtr marker = markers->CreateElement(SElementBase::kMarkerElement, STime(7.5 * i)))
            marker->SetName(SString(u"Marker"));
    }
    for (int t = 0; t < kProjectTracks; ++t) {
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(
            project.GetTrack()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio));
        for (int e = 0; e < kProjectElementsPerTrack; ++e) {
            auto element = SSeqElementFile::Make(STime(5.0), files[static_cast<size_t>(e) % files.size()]);
            element->SetFlag(SSeqElementFile::kHoldEnding, true);
            element->SetCrossfadeLength(STime(1.0));
            element->SetLeftFadeLength(STime(0.25));
            track->AddElement(element, STime(6.0 * e));
        }
        SParamTrack* volume = track->GetVolumeTrack();
        for (int p = 1; p <= 20; ++p)
            volume->AddParam(STime(15.0 * p), 0.05f * static_cast<float>(p), false);
    }
    SBroadcast::Get()->BroadcastAllWaiting();
}

} // namespace bench
