// STimelineView: one timeline pane. A drawing surface (SDrawingView, over the
// host component) and a drawing scale (SDrawingScale) in one object, holding
// a list of items that it stacks from top to bottom, draws, hit-tests and
// feeds with mouse and key events.
//
// The view owns its items: they stay in the order in which they were
// inserted (never sorted), every lookup is by identity, RemoveAll and the
// destructor delete them, RemoveItem deletes one when asked to and only when
// it is in this view. An item is in the list once at most.
//
// ArrangeItems stacks the shown items so that neighbours share one row (the
// next item starts on the last row of the one before, which keeps that row
// for hit tests); hidden items go to row 100000, far below anything shown.
//
// Event dispatch hands every event to every item in list order, telling
// each whether the point lies in its rows. A handler may add or remove
// items, itself included: the walk then stops at once, so no removed item is
// reached and no item sees the event twice, and the result so far (without
// that handler's answer) is returned. Interface thread only; the host
// component turns its paint, mouse and key callbacks into these calls.
#pragma once

#include "SDrawingScale.h"
#include "SDrawingView.h"
#include "STimelineItem.h"
#include "pvector.h"

#include "SColor.h"
#include "SString.h"

#include <cstdint>

class SDraw;

class STimelineView : public SDrawingView, public SDrawingScale {
public:
    // The row that hidden items are moved to.
    static constexpr int32_t kHiddenItemTop = 100000;

    STimelineView() = default;
    ~STimelineView() override;
    STimelineView(const STimelineView&) = delete;
    STimelineView& operator=(const STimelineView&) = delete;

    void Invalidate(const SRect& r) override { SDrawingView::Invalidate(r); }
    void Invalidate() override { SDrawingView::Invalidate(); }

    // Set-up of a derived pane, called by its host; nothing here.
    virtual void Initialize() {}
    // False for a null item. With destroy, an item of this view gets its
    // PreDestroy and is deleted; without, it leaves the list and the caller
    // keeps it. An item that is not in the view is left alone. True otherwise.
    virtual bool RemoveItem(STimelineItem* item, bool destroy);
    // PreDestroy, then deletes every item.
    virtual void RemoveAll();
    // The heights of the shown items added up (one row more per shown item
    // after the first than the stacked extent, the rows being shared).
    virtual int32_t GetTimelineHeight() const;
    // The background, then each item whose rectangle meets update, clipped to it.
    virtual void Draw(SDraw& d, const SRect& update) const;
    virtual void Draw(SDraw& d) const { Draw(d, GetViewRect()); }
    virtual void RefreshTimeline(SDraw& d) const;
    virtual void RefreshItem(SDraw& d, const STimelineItem* item) const;
    // Fills r with the background colour when one is set.
    virtual void DrawBackground(SDraw& d, const SRect& r) const;
    // The answer of the last item whose rows hold the point.
    virtual bool OnLButtonDown(const SPoint& p, const SBitFlags& flags);
    virtual bool OnLButtonUp(const SPoint& p, const SBitFlags& flags);
    virtual bool OnLButtonDblClk(const SPoint& p, const SBitFlags& flags);
    virtual bool OnRButtonDown(const SPoint& p, const SBitFlags& flags);
    virtual bool OnRButtonUp(const SPoint& p, const SBitFlags& flags);
    // True when any item handled the move.
    virtual bool OnMouseMove(const SPoint& p, const SBitFlags& flags);
    // Offered to the items in list order until one takes it.
    virtual bool OnKeyDown(eKeyTypes key);
    virtual bool OnInvalidEvent(const SPoint& p);
    virtual void DisplayStripMessage(const SString&) {}
    virtual void ClearStripMessage() {}
    virtual bool IsMovingContents() const;
    // True while an item moves or resizes its contents.
    virtual bool ShouldScroll() const;
    virtual bool AdjustCursor(const SPoint&) { return false; }

    // Adding and placing items; each sets the item's timeline to this view.
    // Null items, and items already in the view, are refused.
    void AddItem(STimelineItem* item);
    bool InsertFirst(STimelineItem* item);
    // Before the item at index when it exists, otherwise at the end.
    bool InsertAt(int32_t index, STimelineItem* item);
    // Just after (before) the other item, or at the end when it is not in the view.
    bool InsertAfter(STimelineItem* after, STimelineItem* item);
    bool InsertBefore(STimelineItem* before, STimelineItem* item);
    void InitializeItem(STimelineItem* item);
    void ArrangeItems();
    // Each item's PreDestroy in list order, for an owner about to let go of
    // the data the items show.
    void PreDestroy();

    int32_t GetNumItems() const { return int32_t(m_Items.size()); }
    STimelineItem* GetItem(int32_t index) const;
    STimelineItem* GetItemFromPos(int32_t index) const { return GetItem(index); }
    STimelineItem* GetFirstItem() const { return m_Items.front(); }
    STimelineItem* GetLastItem() const { return m_Items.back(); }
    // The item's index; -1 for null; the number of items for an item not in the view.
    int32_t GetItemPos(const STimelineItem* item) const;
    bool ExistsItem(const STimelineItem* item) const;
    // The first item in list order whose rows hold p's y, shown or hidden.
    STimelineItem* GetItemFromPoint(const SPoint& p) const;
    bool IsItemShown(const STimelineItem* item) const;
    // Calls the item's SetShow when it is in the view and its state differs.
    bool ShowItem(STimelineItem* item, bool show);
    bool EnableItemDrawing(STimelineItem* item, bool enable);
    void InvalidateItem(const STimelineItem* item);
    void SetBackgroundColor(const SColor& c) { m_BackgroundColor = c; }
    const SColor& GetBackgroundColor() const { return m_BackgroundColor; }

    // Columns against the host component (left 0, its width; both 0 without one).
    bool IsPosInView(int32_t x) const;
    int32_t GetPosPositionInView(int32_t x) const;
    bool IsStartInView() const { return IsPosInView(0); }
    bool IsEndInView() const;

private:
    enum class eDispatch { kLastHit, kAny };
    template <typename Call> bool Dispatch(const SPoint& p, eDispatch rule, Call call);
    bool InsertAtIndex(size_t index, STimelineItem* item);
    void ItemsChanged() { ++m_ItemsGeneration; }
    // Deletes the items one by one in list order, each out of the list first,
    // so that an item's destructor finds the list whole.
    void DeleteItems();

    pvector<STimelineItem> m_Items{true, false};
    SColor m_BackgroundColor;
    // Counts every change of the item list, so that a walk can tell that a
    // handler changed it (a count alone misses one removal and one addition).
    uint64_t m_ItemsGeneration = 0;
};
