// STrackItem: the lane row of the elements view that shows the elements of
// one track (audio-file elements, cues with their sections and blocks, block
// elements) and its volume curve. SAudioItem (audio and cue tracks) and
// STrackGroup (group tracks) are the classes made; this one holds what they
// share: the item's geometry, its hit tests, its snap points, its move
// ghosts and its reactions to changes of its track.
//
// The row is paired with the track's header (STimelineLabelItem), which owns
// the reference to the track; the item reaches the track through it and does
// nothing that needs the track without one.
//
// Geometry (t the top, h the height, b the bottom margin, s the separator,
// the offset from the top at which the element area ends). The section and
// block lanes are shown only while the header reports a cue with timing
// control on the track (its timing-lanes flag) and s is positive; SetHeight
// puts s at h - b - 24 then, else at 0. With lanes, rows from (inclusive) to
// (exclusive):
//   element area  t .. t + s
//   section lane  t + s .. t + s + 14
//   block lane    t + s + 10 .. t + h - b - 1
//   lanes         t + s .. t + h - 1
// The two lanes share four rows, which count as the section lane (callers
// test it first). Without lanes the element area is the whole item and every
// lane rectangle is empty.
//
// Snap points: the item registers one client, keyed by its track, in the
// general context (2) of the document's snap manager and puts there the
// element starts (kind 2), ends (kind 3), block starts and downbeats (kind 4).
//
// The mouse (STrackItemMouse.cpp): a press selects the element under it and
// chooses the gesture by place: within 5 pixels of an edge of an element
// wider than 15 pixels an extend (when the element has that handle), a
// selected element's middle (or any point of a narrow one) a move; a
// section label or a block of a timed cue is held for a click (cycling its
// section) or a label drag (moving it); Ctrl toggles the selection, Shift
// selects a range, Ctrl with Shift cuts at the pointer. Moves start after 5
// pixels of travel, extends and label drags after more than 4; they follow
// the pointer only within 100 rows above to 99 rows below the row, and a
// release outside that zone changes nothing. A move within one track is the
// elements view's to run (its ghosts); a selection on several tracks moves
// by the ghosts of every lane. Left presses on a locked track are not taken.
//
// Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SMoveGhost.h"
#include "SParamBase.h"
#include "SRangeFloat.h"
#include "SSnapMgr.h"
#include "STimelineElementItem.h"

#include <array>
#include <cstdint>
#include <memory>

class SParamTrack;
class SSoundFile;
class STimelineImage;
class STrackItemHost;

class STrackItem : public STimelineElementItem {
public:
    // Snap kinds of the item's points.
    enum : uint32_t { kSnapElementStart = 2, kSnapElementEnd = 3, kSnapBlock = 4 };
    // The shared images that mark an element's beginning, ending, loop and cue.
    enum eMarkImage : int32_t { kMarkStart = 0, kMarkEnd = 1, kMarkLoop = 2, kMarkVantrel = 3, kMarkCount = 4 };

    // The first track item made loads the four mark images.
    STrackItem();
    ~STrackItem() override;

    // The header's height; a snap client for the header's track; the volume
    // range 0 .. 1.41 with unity at 1.0.
    void Initialize() override;
    // Unregisters the snap client; true.
    bool PreDestroy() override;
    // The separator for the lanes, then the value scale and the volume scale
    // for the new height.
    void SetHeight(int32_t height) override;
    void RefreshSnapPoints() override;
    bool IsMovingContents() const override;
    bool IsSizingContents() const override;
    // Redraws the ghosts of the elements view's single-track move.
    void InvalidateDragGhosts() override;

    // ---- The mouse (content pixels, flags of ConvertKeyFlags)
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnRButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    // With a header, outside the lanes: a volume point at the point.
    bool OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnInvalidEvent(const SPoint& p, bool inItem) override;
    // The cursor of the gesture under way, else of the place under the
    // pointer; false where the item has nothing to say.
    bool AdjustCursor(const SPoint& p) override;
    // Rows strictly between top - 100 and top + height + 99.
    bool IsInDragZone(const SPoint& p) const;
    bool IsMoving() const { return m_bMoving; }
    bool IsExtendingLeft() const { return m_bExtendingLeft; }
    bool IsExtendingRight() const { return m_bExtendingRight; }
    bool IsLabelDragStarted() const { return m_bLabelDragStarted; }
    const SElementPtr& GetHeldElement() const { return m_pHeldElement; }
    const SParticle* GetHeldParticle() const { return m_pHeldParticle.get(); }

    // A change of a track, offered by the view to each item until one takes
    // it. True when the track is the item's own; changes of the header's
    // volume track are redrawn and offered on (false).
    virtual bool OnTrackChanged(const SSeqTrackBase* track, uint32_t flags);

    // Hit tests of the lanes (rows of the table above).
    virtual bool IsInSectionLane(const SPoint& p) const;
    virtual bool IsInBlockLane(const SPoint& p) const;
    virtual SRect GetElementAreaRect() const;
    virtual SRect GetLanesRect() const;
    // Where an element of the range is drawn: the element area only while
    // the lanes are shown, else the margin rectangle.
    virtual SRect GetElementRect(const SRangeTime& range) const;
    virtual SRect GetBlockStripRect(const SRangeTime& range) const;
    virtual SRect GetSectionLabelRect(const STime& time) const;
    virtual SRect GetBlockRect(int32_t x1, int32_t x2) const;

    // Per-element drawing: the element's box and, for a cue, its block
    // strip; the element's frame and selection.
    virtual void DrawElementBack(SDraw& d, const SElementPtr& element, const SRect& clip) const;
    virtual void DrawElement(SDraw& d, const SElementPtr& element, const SRect& clip) const;
    // An extend drag's range: what will be added (growing) or will go.
    virtual void DrawEdgeDragRange(SDraw& d, const SRangeTime& range, bool growing, const SRect& clip) const;

    // Painting of the row (STrackItemDrawing.cpp): background and element
    // boxes; element contents, frames and the volume curve; the dimming of
    // a silenced track and the feedback of a running gesture.
    void DrawBack(SDraw& d, const SRect& clip) const override;
    void DrawMiddle(SDraw& d, const SRect& clip) const override;
    void DrawFront(SDraw& d, const SRect& clip) const override;
    // The waveform, the particles and the name inside the element's box.
    virtual void DrawElementContents(SDraw& d, const SElementPtr& element, const SRect& clip) const;
    // Draws the element's particles into the content rectangle; the image
    // offset moves past each mark image that stands at the element's left.
    void DrawParticles(SDraw& d, const SElementPtr& element, const SRect& content, const SRect& clip,
                       int32_t& imageOffset) const;
    void DrawSectionLabel(SDraw& d, const STime& time, const SColor& c, const SRect& limit, const SString& text,
                          bool locked) const;
    virtual void DrawDragFeedback(SDraw& d, const SRect& clip) const;
    // The volume curve: a line through the points, flat after the last one.
    void DrawVolumeCurve(SDraw& d, const SRect& clip) const;
    // Rows of a gain on the volume curve and back.
    int32_t YForValue(float gain) const;
    float ValueAtY(int32_t y) const;
    int32_t UnityGainY() const { return YForValue(m_UnityGain); }

    // ---- Volume points (STrackItemVolume.cpp)
    // The track's volume parameter track; null without a header or track.
    SParamTrack* GetVolumeParamTrack() const;
    // One command: a volume point at the point's time and level, then the
    // element under the point selected alone.
    void AddVolumePointAtPoint(const SPoint& p);
    // The first point whose box (8 pixels each way, right and bottom edges
    // outside) holds the press is held and selected alone; with beginDrag
    // the button is down. A miss clears the volume selection and the press.
    bool HitVolumePoint(const SPoint& p, bool beginDrag);
    // The held point follows the pointer between its neighbours.
    void DragVolumePointAt(const SPoint& p, const SBitFlags& flags);
    // One change of the held point when it was dragged somewhere else.
    void CommitVolumePoint();
    const SParamPtr& GetHeldVolumePoint() const { return m_pHeldVolumePoint; }
    int32_t GetDraggedPointX() const { return m_DraggedPointX; }
    float GetDraggedPointValue() const { return m_DraggedPointValue; }
    int32_t GetPrevPointX() const { return m_PrevPointX; }
    int32_t GetNextPointX() const { return m_NextPointX; }
    // A rounded box in the colour as fill and frame, 1 pixel wide.
    static void FillRoundBox(SDraw& d, const SRect& r, const SColor& c);

    // Clears every gesture: flags, ghosts, held particle, element and volume
    // point; then the snap points again.
    virtual void ResetMouseState();

    // Whether the lanes are shown now.
    bool HasLanes() const;
    // The separator as an offset from the top (0: no lanes).
    int32_t GetSeparatorOffset() const { return GetSeparator() - GetTop(); }

    // The first block of the element whose block rectangle holds the point.
    const SParticle* FindBlockAt(const SElementPtr& element, const SPoint& p) const;
    // The first section label of the element whose label rectangle holds it.
    const SParticle* FindSectionLabelAt(const SElementPtr& element, const SPoint& p) const;
    // The first element of the track whose margin rectangle holds the point;
    // with widen, a rectangle narrower than 4 pixels is widened by 3 on each
    // side first (the click and razor tests).
    SElementPtr FindElementAt(const SPoint& p, bool widen) const;
    // True when the element has the handle of that side.
    static bool CanExtend(const SElementPtr& element, bool left);
    static bool IsElementMovable(const SElementPtr& element) { return element && element->IsSelected(); }

    // Redraws every element of the track that plays the file.
    void OnWaveDataLoaded(const SSoundFile* file);
    // Each own ghost redrawn where it is drawn, then the mouse state reset.
    void InvalidateGhosts();
    // Each own ghost back at its original place; ghosts moved cleared.
    void ResetGhosts();
    // Each own ghost at original + offset; ghosts moved := moved; the
    // gesture time := the offset.
    void OffsetGhosts(const STime& offset, bool moved);
    // Raises the offset so that no own ghost starts before the scale's
    // earliest time.
    void ClampGhostDelta(STime& offset) const;
    // Selects the elements that the rectangle meets, each alone; button down
    // when any was.
    void SelectElementsInRect(const SRect& r);
    // Places the ghosts of a move for the pointer: the item's own (a move it
    // runs) or, single-track, the elements view's. Snaps the new start, the
    // new end or (one ghost, single-track) an align time. The time slot gets
    // the grabbed ghost's new start. False when there is nothing to move.
    bool MoveGhostsTo(const SPoint& p, bool moved, const SBitFlags& flags, STime& timeSlot, bool singleTrack);
    // Another lane began a move of selected elements on several tracks: on an
    // unlocked track without ghosts, one ghost per selected element (no align
    // times), the first grabbed with offset 0; with none, the mouse state is
    // reset.
    void BeginMoveFromView();

    // The volume curve's fader range and its scale.
    void SetValueRange(float min, float max);
    const SRangeFloat& GetVolumeRange() const { return m_VolumeRange; }
    float GetVolumeValuesPerPixel() const { return m_VolumeValuesPerPixel; }
    float GetUnityGain() const { return m_UnityGain; }

    SSnapMgr::ClientId GetSnapClient() const { return m_SnapClient; }
    const SMoveGhostQueue& GetGhosts() const { return m_Ghosts; }
    bool AreGhostsMoved() const { return m_bGhostsMoved; }
    bool IsButtonDown() const { return m_bButtonDown; }
    const STime& GetGestureTime() const { return m_GestureTime; }

    // One of the shared mark images; null before the first track item.
    static const STimelineImage* GetMarkImage(eMarkImage which);
    // Loads the four mark pictures, once for all lanes that draw them (again
    // after they were purged).
    static void LoadMarkImages();
    // Releases the drawings of the shared mark images (the main window's end).
    static void PurgeMarkImages();

protected:
    // The track of the header, as an edit track; null without one.
    SSeqTrackEdit* GetEditTrack() const;
    // The elements view, when the item lies in one.
    STrackItemHost* GetHost() const;
    SSnapMgr* GetSnapMgr() const;
    int32_t GetTopMargin() const { return GetTopIndent() - GetTop(); }
    int32_t GetBottomMargin() const { return GetTop() + GetHeight() - 1 - GetBottomIndent(); }
    // Limits the rectangle horizontally to the visible area widened by 50
    // pixels on each side (STimelineViewElements::ClipRectToView; the item's
    // own columns while the view shows none), so that long shapes are never
    // drawn whole.
    void ClipRectToView(SRect& r) const;
    // ---- Gesture steps (STrackItemMouse.cpp)
    virtual void MouseDownAt(const SPoint& p, const SBitFlags& flags);
    virtual void DoubleClickAt(const SPoint& p, const SBitFlags& flags);
    void ClickAt(const SPoint& p, const SBitFlags& flags);
    void RazorClickAt(const SPoint& p);
    void ToggleClickAt(const SPoint& p);
    void RangeSelectClickAt(const SPoint& p);
    void SelectClickAt(const SPoint& p, bool beginDrag);
    void BeginElementDrag(const SPoint& p, const SElementPtr& element);
    void LaneClickAt(const SPoint& p, bool sectionLane);
    virtual void MouseDragAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot);
    bool BeginMove(const SPoint& p, STime& timeSlot, bool singleTrack);
    void DragMoveAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot);
    void DragEdgeAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot);
    void DragSectionLabelAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot);
    virtual void MouseUpAt(const SPoint& p, const SBitFlags& flags);
    // The time of the point's column, snapped when snapping applies.
    STime SnapTimeAt(const SPoint& p, const SBitFlags& flags);
    virtual bool AdjustDragCursor();
    virtual bool AdjustHoverCursor(const SPoint& p);
    // The right press's selection outside the lanes.
    virtual void RightClickAt(const SPoint& p, const SBitFlags& flags);
    // The earliest time a ghost may reach: the scale's start, never before 0.
    STime GetEarliestGhostTime() const;

    // The accepting half of a drag over the row: refused without a header,
    // on a locked track or where the view will not drop; otherwise the drag's
    // ghosts are placed, the playhead follows and the track is selected.
    bool AcceptDragOver(const SPoint& p, const SBitFlags& flags);

    bool m_bButtonDown = false;
    bool m_bMoving = false;
    SPoint m_PressPoint;
    bool m_bExtendingLeft = false;
    bool m_bExtendingRight = false;
    bool m_bLabelDragStarted = false;
    bool m_bGhostsMoved = true;
    SMoveGhostQueue m_Ghosts;
    SMoveGhost* m_pGrabbedGhost = nullptr;
    int32_t m_GrabOffset = 0;
    STime m_GestureTime{-1.0};
    std::unique_ptr<SParticle> m_pHeldParticle;
    SSnapMgr::ClientId m_SnapClient = 0;
    SElementPtr m_pHeldElement;
    SRangeFloat m_VolumeRange{0.0f, 1.41f};
    float m_UnityGain = 1.0f;
    float m_VolumeValuesPerPixel = 1.0f;
    SParamPtr m_pHeldVolumePoint;
    int32_t m_DraggedPointX = -1;
    float m_DraggedPointValue = -1.0f;
    int32_t m_PrevPointX = -1;
    int32_t m_NextPointX = -1;

private:
    void InvalidateGhost(const SMoveGhost& ghost, bool current) const;
};
