// STrackItemHost: what a track lane row (STrackItem) asks of the elements
// view it lies in while something is dragged or moved over the lanes, for a
// view that implements it beside STimelineView (STimelineViewElements does).
// The gesture operations after the pure ones do nothing by default, so that a
// view that only places ghosts need not carry the lanes' gestures.
//
// A single-track move is a move of elements that the view drives itself and
// shows in the lane under the pointer (a drop preview, or elements dragged
// within their own track): the view owns its ghost queue, the grabbed ghost
// and the grab offset, and lanes place those ghosts for it. Times are
// seconds on the timeline. Interface thread only.
#pragma once

#include "SBitFlags.h"
#include "SMoveGhost.h"
#include "SPoint.h"
#include "SRect.h"
#include "SSeqTrack.h"
#include "SSnapMgr.h"
#include "STime.h"

#include <cstdint>

class STrackItem;

class STrackItemHost {
public:
    virtual ~STrackItemHost() = default;

    // Whether what is dragged now may be dropped on the track.
    virtual bool CanDropOnTrack(const SSeqTrackBasePtr& track) = 0;
    // The playhead follows a drop or a drag to the time (negative: ignored).
    virtual void SetDropTime(const STime& time) = 0;
    // Moves the time to the nearest snap point for the client when snapping
    // applies for the flags; true when it moved.
    virtual bool SnapTime(SSnapMgr::ClientId client, const SBitFlags& flags, STime& time) = 0;

    // The single-track move, while one runs.
    virtual bool IsSingleTrackMoveRunning() const = 0;
    virtual SMoveGhostQueue& GetMoveGhosts() = 0;
    // Null when no move runs.
    virtual SMoveGhost* GetGrabbedGhost() = 0;
    // Pointer x minus the grabbed element's left edge when the move began.
    virtual int32_t GetGrabOffset() const = 0;
    // The earliest original start and the latest original end over every
    // ghost of the running move, in every lane; 0 while unset.
    virtual STime GetGhostsEarliestStart() const = 0;
    virtual STime GetGhostsLatestEnd() const = 0;
    // The grabbed ghost's start that the single-track move shows now.
    virtual void SetMoveTime(const STime& time) = 0;

    // A move of selected elements that a lane runs itself spans every lane:
    // the others may raise the offset for their own ghosts, then follow it.
    virtual void ClampOtherGhostDelta(const STrackItem* mover, STime& offset) = 0;
    virtual void OffsetOtherGhosts(const STrackItem* mover, const STime& offset, bool moved) = 0;

    // ---- Gestures that a lane starts and the view carries on
    // The extent of the move's ghosts widens to the time.
    virtual void ExtendGhostStart(const STime&) {}
    virtual void ExtendGhostEnd(const STime&) {}
    // The lane filled the view's ghost queue: the view runs the move from
    // now on, the lane being its source.
    virtual void BeginSingleTrackMove(STrackItem* /*origin*/, SMoveGhost* /*grabbed*/, int32_t /*grabOffset*/) {}
    // Every other lane takes ghosts of its selected elements.
    virtual void BeginOtherMoves(STrackItem* /*mover*/) {}
    // Every lane's ghosts back at their places.
    virtual void ResetAllGhosts() {}
    // Slides the selection by the offset, then every lane drops its ghosts.
    virtual void CommitSlide(const STime& /*offset*/) {}
    // Every lane redraws and drops its ghosts and gesture.
    virtual void InvalidateAllGhosts() {}
    virtual void StartRubberBand(bool /*active*/, const SPoint& /*anchor*/) {}
    // Every lane selects the elements the rectangle meets.
    virtual void SelectInRect(const SRect& /*r*/) {}
    // Whether the selection reaches a group or audio track other than track.
    virtual bool HasOtherTrackThan(const SSeqTrackBase* /*track*/) const { return false; }
};
