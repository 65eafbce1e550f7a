// STrackItemPairs: making and moving the header and lane pair of a track in
// the track-header view and the elements view, so that each lane stands at
// its header's index.
//
// A pair is a group pair (kind 3: STrackLabelGroup and STrackGroup) or an
// audio pair (kind 4: SAudioLabelItem and SAudioItem). Made pairs belong to
// the views they are inserted into; a pair taken out of them belongs to
// whoever took it (a group header keeps its hidden layers). Interface
// thread only.
#pragma once

#include "SSeqTrack.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"

#include <cstdint>
#include <memory>

class STNRProjectController;
class STimelineView;

class STrackItemPairs {
public:
    enum eWhere : int32_t { kBefore = 0, kAfter = 1, kAtEnd = 2 };

    // A header and its lane, made and not yet linked or placed.
    struct Pair {
        std::unique_ptr<STimelineLabelItem> header;
        std::unique_ptr<STimelineElementItem> lane;
    };
    // The pair of classes of the kind; both null for another kind.
    static Pair Make(int32_t kind);
    // Links a made pair (both set) with the track and the project, tags both
    // with the kind, places it as Create does (without a lane view the lane
    // stays outside any view), initialises it and lets the lane publish its
    // snap points. The views, or the header, own the pair afterwards.
    static STimelineLabelItem* Place(Pair pair, int32_t kind, const SSeqTrackBasePtr& track, eWhere where,
                                     STimelineLabelItem* reference, STimelineView* headers, STimelineView* lanes,
                                     STNRProjectController* project);

    // Makes the pair of the kind for the track, links it, inserts it (before
    // or after the reference header and its lane, or at the end), initialises
    // it and lets the lane publish its snap points. Null for another kind,
    // a missing track or a missing view.
    static STimelineLabelItem* Create(const SSeqTrackBasePtr& track, int32_t kind, eWhere where,
                                      STimelineLabelItem* reference, STimelineView* headers, STimelineView* lanes,
                                      STNRProjectController* project);
    // Puts a pair that was taken out back into the views as Create does,
    // shows it and tells the header.
    static void Insert(STimelineLabelItem* header, eWhere where, STimelineLabelItem* reference, STimelineView* headers,
                       STimelineView* lanes);
    // Takes the pair out of its views without deleting it; with hide it is
    // told first and hidden after.
    static void Remove(STimelineLabelItem* header, bool hide);
    // Both views stack their items again; with resize the lane view also
    // adjusts its size, and both redraw. Either view may be null.
    static void Arrange(STimelineView* headers, STimelineView* lanes, bool resize);
};
