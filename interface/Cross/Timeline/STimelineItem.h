// STimelineItem: one horizontal band of a timeline view (a track, a ruler,
// a marker lane, a header), as wide as the view, with its own height,
// background, drawing and mouse and key handling.
//
// The rows top ... top + height - 1 belong to the item (both included); the
// margin area leaves the top and bottom indents out. Items are allocated by
// their owners one by one and handed to a view (STimelineView), which sets
// itself as the item's timeline, stacks, draws and feeds it, and deletes it.
// The view is not owned. Operations that reach the view (rectangles, times,
// positions, invalidation) answer 0 or do nothing while the item is in none.
//
// Mouse handlers receive the key flags of SJuceTimelineViewBase::ConvertKeyFlags
// and whether the point lies in the item's rows; the view hands every event
// to every item. A handler may add or remove items of its view, itself
// included (the view then stops handing on that event). Items compare equal
// only to themselves; operator< orders them by top. Not copyable.
// Interface thread only.
#pragma once

#include "SBitFlags.h"
#include "SColor.h"
#include "SPoint.h"
#include "SRangeTime.h"
#include "SRect.h"
#include "STime.h"

#include <cstdint>

class SDraw;
class STimelineView;

// The keys a timeline hands to its items; the host's key handling turns the
// UI library's key presses into these.
enum eKeyTypes : int32_t {
    kKeyNone = 0,
    kKeyDelete = 1,
    kKeyBackspace = 2,
    kKeyReturn = 3,
    kKeyEscape = 4,
    kKeySpace = 5,
    kKeyTab = 6,
    kKeyLeft = 7,
    kKeyRight = 8,
    kKeyUp = 9,
    kKeyDown = 10,
    kKeyHome = 11,
    kKeyEnd = 12,
    kKeyPageUp = 13,
    kKeyPageDown = 14
};

class STimelineItem {
public:
    STimelineItem() = default;
    virtual ~STimelineItem() = default;
    STimelineItem(const STimelineItem&) = delete;
    STimelineItem& operator=(const STimelineItem&) = delete;

    // Called by the view's InitializeItem once the item is in the view.
    virtual void Initialize() {}
    // Called before the item is removed and destroyed; true when the item may
    // have changed its view's item list.
    virtual bool PreDestroy() { return false; }
    virtual void SetShow(bool show) { m_bShown = show; }
    virtual void SetHeight(int32_t height) { m_Height = height; }
    virtual void SetTop(int32_t top) { m_Top = top; }
    virtual void SetBottom(int32_t bottom) { m_Height = bottom - m_Top + 1; }
    virtual void DrawFront(SDraw&, const SRect&) const {}
    virtual void DrawMiddle(SDraw&, const SRect&) const {}
    // Fills the item's rectangle where it meets r: with the background when
    // it is set, otherwise with the default background.
    virtual void DrawBack(SDraw& d, const SRect& r) const;
    virtual bool OnLButtonDown(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnLButtonUp(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnLButtonDblClk(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnRButtonDown(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnRButtonUp(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnMouseMove(const SPoint&, const SBitFlags&, bool /*inItem*/) { return false; }
    virtual bool OnKeyDown(eKeyTypes, bool) { return false; }
    virtual bool OnInvalidEvent(const SPoint&, bool /*inItem*/) { return false; }
    // Re-registers the item's snap points with its snap manager.
    virtual void RefreshSnapPoints() {}
    // Sets the mouse cursor for the point; true when the item did.
    virtual bool AdjustCursor(const SPoint&) { return false; }
    // True while the item drags its contents.
    virtual bool IsMovingContents() const { return false; }
    // True while the item resizes its contents.
    virtual bool IsSizingContents() const { return false; }
    // Called by the item's buttons with their button type.
    virtual bool NotifyChange(uint32_t /*buttonType*/) { return false; }

    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }
    STimelineView* GetTimeline() const { return m_pTimeline; }
    void SetTimeline(STimelineView* timeline) { m_pTimeline = timeline; }

    int32_t GetTop() const { return m_Top; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetBottom() const { return m_Top + m_Height - 1; }
    int32_t GetMiddle() const { return m_Top + m_Height / 2; }
    // Absolute rows of the margin area's first and last row; the setters take
    // the indents themselves.
    int32_t GetTopIndent() const { return m_Top + m_TopIndent; }
    int32_t GetBottomIndent() const { return m_Top - 1 + m_Height - m_BottomIndent; }
    void SetTopIndent(int32_t indent) { m_TopIndent = indent; }
    void SetBottomIndent(int32_t indent) { m_BottomIndent = indent; }

    const SColor& GetBackground() const { return m_Background; }
    void SetBackground(const SColor& c) { m_Background = c; }
    bool IsShown() const { return m_bShown; }
    bool GetDrawingEnabled() const { return m_bDrawingEnabled; }
    void SetDrawingEnabled(bool enabled) { m_bDrawingEnabled = enabled; }

    // The view's component width, from top to top + height - 1 (right and
    // bottom exclusive, as SRect has them).
    SRect GetItemRect() const;
    // As GetItemRect between the margin's first and last rows.
    SRect GetMarginRect() const;
    // The columns of a time range, over the item's rows or its margin area.
    SRect RangeToRect(const SRangeTime& r) const;
    SRect RangeToMargin(const SRangeTime& r) const;
    // The view's TimeToPos and PosToTime.
    int32_t GetPos(const STime& t) const;
    STime GetTime(int32_t pos) const;
    STime GetTime(const SPoint& p) const { return GetTime(p.X()); }
    bool IsPointInItem(const SPoint& p) const { return m_Top <= p.Y() && p.Y() <= m_Top + m_Height - 1; }
    bool IsPointInMargin(const SPoint& p) const { return GetTopIndent() <= p.Y() && p.Y() <= GetBottomIndent(); }

    // When shown and drawing is enabled: back, middle and front, over the item
    // rectangle or the given one.
    void Draw(SDraw& d) const;
    void Draw(SDraw& d, const SRect& r) const;
    // Repaints the item's rectangle, or r, on the view.
    void Invalidate() const;
    void InvalidateRect(const SRect& r) const;
    // Draws the item now through the view's RefreshItem.
    void Refresh(SDraw& d) const;

    bool operator==(const STimelineItem& other) const { return this == &other; }
    bool operator<(const STimelineItem& other) const { return m_Top < other.m_Top; }

private:
    int32_t m_Tag = 0;
    STimelineView* m_pTimeline = nullptr;
    int32_t m_Top = 0;
    int32_t m_Height = 20;
    int32_t m_TopIndent = 0;
    int32_t m_BottomIndent = 0;
    SColor m_Background;
    bool m_bShown = true;
    bool m_bDrawingEnabled = true;
};
