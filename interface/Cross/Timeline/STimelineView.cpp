/*
 * Keeps the ordered list of items and runs stacking, drawing, lookup and event hand-out as walks
 * over it. Insertions meet in InsertAtIndex, and each insertion or removal raises a generation
 * count that the event walks compare after a handler returns, to learn whether their index and
 * item still hold. Inserting, showing or resizing an item does not restack the pane; ArrangeItems
 * has to be called afterwards to give the items their rows.
 */
#include "STimelineView.h"

#include "SDraw.h"

#include <algorithm>

bool STimelineView::InsertAtIndex(size_t index, STimelineItem* item)
{
    if (item == nullptr || ExistsItem(item))
        return false;
    // The timeline is set before the item enters the list, so an item found in the list already
    // knows its view. Initialize is not called here; that is left to InitializeItem.
    item->SetTimeline(this);
    m_Items.InsertAt(index, item);
    ItemsChanged();
    return true;
}

void STimelineView::AddItem(STimelineItem* item)
{
    InsertAtIndex(m_Items.size(), item);
}

bool STimelineView::InsertFirst(STimelineItem* item)
{
    return InsertAtIndex(0, item);
}

bool STimelineView::InsertAt(int32_t index, STimelineItem* item)
{
    // The sign is tested before the cast, as a negative index would become a huge size_t. With 3
    // items, index 1 inserts before the second, while -1 and 7 both append.
    const size_t at = index >= 0 && size_t(index) < m_Items.size() ? size_t(index) : m_Items.size();
    return InsertAtIndex(at, item);
}

bool STimelineView::InsertAfter(STimelineItem* after, STimelineItem* item)
{
    const int32_t pos = GetItemPos(after);
    // GetItemPos gives -1 for null and the item count for an item that is not in the list; both
    // fail this range test and lead to the end of the list.
    const size_t at = pos >= 0 && size_t(pos) < m_Items.size() ? size_t(pos) + 1 : m_Items.size();
    return InsertAtIndex(at, item);
}

bool STimelineView::InsertBefore(STimelineItem* before, STimelineItem* item)
{
    const int32_t pos = GetItemPos(before);
    const size_t at = pos >= 0 && size_t(pos) < m_Items.size() ? size_t(pos) : m_Items.size();
    return InsertAtIndex(at, item);
}

void STimelineView::InitializeItem(STimelineItem* item)
{
    if (ExistsItem(item))
        item->Initialize();
}

void STimelineView::ArrangeItems()
{
    int32_t y = 0;
    for (STimelineItem* item : m_Items) {
        if (item->IsShown()) {
            item->SetTop(y);
            // Heights 20 and 30 give rows 0 to 19 and 19 to 48, and a third item would start on
            // row 48. The top is read back from the item because SetTop is virtual and may settle
            // on another row.
            y = item->GetTop() + item->GetHeight() - 1;
        } else {
            item->SetTop(kHiddenItemTop);
        }
    }
}

bool STimelineView::RemoveItem(STimelineItem* item, bool destroy)
{
    if (item == nullptr)
        return false;
    // Only an item of this view is told to go and deleted: deleting one that
    // is not in the list would leave its real owner with a dangling pointer.
    if (!ExistsItem(item))
        return true;
    // PreDestroy runs while the item is still in the list, so it can still use its view and its
    // neighbours.
    if (destroy)
        item->PreDestroy();
    // PreDestroy may have changed the list, or taken the item out itself.
    const int32_t pos = GetItemPos(item);
    // The search compared addresses without reading the item. One that took itself out during
    // PreDestroy is not found, and so is not deleted a second time here.
    if (pos >= 0 && size_t(pos) < m_Items.size()) {
        STimelineItem* released = m_Items.Release(size_t(pos));
        ItemsChanged();
        if (destroy)
            delete released;
    }
    return true;
}

void STimelineView::PreDestroy()
{
    size_t index = 0;
    while (index < m_Items.size()) {
        STimelineItem* item = m_Items[index];
        if (item->PreDestroy()) {
            // The item may have changed the list: go on after where it is now.
            const int32_t pos = GetItemPos(item);
            if (pos < 0 || size_t(pos) >= m_Items.size())
                return;
            // If the item at index 2 inserted another ahead of itself, it now sits at 3 and the
            // walk goes on at 4, so it is not told twice.
            index = size_t(pos) + 1;
        } else {
            ++index;
        }
    }
}

STimelineView::~STimelineView()
{
    // The items get no PreDestroy on this path; an owner that needs it calls RemoveAll before
    // destroying the view.
    DeleteItems();
}

void STimelineView::DeleteItems()
{
    // The loop takes the front item afresh each time instead of holding an iterator, since an
    // item's destructor may itself change the list.
    while (!m_Items.empty()) {
        delete m_Items.Release(0);
        ItemsChanged();
    }
}

void STimelineView::RemoveAll()
{
    PreDestroy();
    DeleteItems();
}

int32_t STimelineView::GetTimelineHeight() const
{
    int32_t height = 0;
    for (const STimelineItem* item : m_Items)
        if (item->IsShown())
            height += item->GetHeight();
    return height;
}

void STimelineView::Draw(SDraw& d, const SRect& update) const
{
    DrawBackground(d, update);
    // List order is also paint order: on a row shared by two neighbours the later item paints over
    // the earlier one.
    for (const STimelineItem* item : m_Items) {
        SRect area;
        if (item->GetItemRect().Intersect(update, area))
            item->Draw(d, area);
    }
}

void STimelineView::RefreshTimeline(SDraw& d) const
{
    DrawBackground(d, GetViewRect());
    for (const STimelineItem* item : m_Items)
        RefreshItem(d, item);
}

void STimelineView::RefreshItem(SDraw& d, const STimelineItem* item) const
{
    if (item != nullptr)
        item->Draw(d);
}

void STimelineView::DrawBackground(SDraw& d, const SRect& r) const
{
    if (m_BackgroundColor.IsValid())
        d.DrawBox(r, m_BackgroundColor);
}

// Calls the handler on each item, whether or not the point is inside, and merges the answers by
// rule. With rows 0 to 19 and 19 to 48, a point on row 19 is inside both items, and kLastHit
// returns the second one's answer. The view must outlive the call, because the generation count is
// read from it after each handler.
template <typename Call> bool STimelineView::Dispatch(const SPoint& p, eDispatch rule, Call call)
{
    bool result = false;
    const uint64_t generation = m_ItemsGeneration;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        STimelineItem* item = m_Items[i];
        const bool inItem = item->IsPointInItem(p);
        const bool handled = call(*item, inItem);
        // The handler changed the list (and may have deleted itself): nothing
        // of it, nor of the list as it was, may be touched any more.
        if (m_ItemsGeneration != generation)
            return result;
        // The handler has already run at this point, so a result that is true does not keep later
        // items from seeing the event.
        if (rule == eDispatch::kAny)
            result = result || handled;
        else if (inItem)
            result = handled;
    }
    return result;
}

bool STimelineView::OnLButtonDown(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kLastHit,
                    [&](STimelineItem& item, bool in) { return item.OnLButtonDown(p, flags, in); });
}

bool STimelineView::OnLButtonUp(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kLastHit,
                    [&](STimelineItem& item, bool in) { return item.OnLButtonUp(p, flags, in); });
}

bool STimelineView::OnLButtonDblClk(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kLastHit,
                    [&](STimelineItem& item, bool in) { return item.OnLButtonDblClk(p, flags, in); });
}

bool STimelineView::OnRButtonDown(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kLastHit,
                    [&](STimelineItem& item, bool in) { return item.OnRButtonDown(p, flags, in); });
}

bool STimelineView::OnRButtonUp(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kLastHit,
                    [&](STimelineItem& item, bool in) { return item.OnRButtonUp(p, flags, in); });
}

bool STimelineView::OnMouseMove(const SPoint& p, const SBitFlags& flags)
{
    return Dispatch(p, eDispatch::kAny, [&](STimelineItem& item, bool in) { return item.OnMouseMove(p, flags, in); });
}

bool STimelineView::OnInvalidEvent(const SPoint& p)
{
    return Dispatch(p, eDispatch::kLastHit, [&](STimelineItem& item, bool in) { return item.OnInvalidEvent(p, in); });
}

bool STimelineView::OnKeyDown(eKeyTypes key)
{
    const uint64_t generation = m_ItemsGeneration;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        const bool handled = m_Items[i]->OnKeyDown(key, true);
        // The answer is tested before the generation count, so an item that takes the key and
        // changes the list still reports true. The count only matters when the key was refused,
        // where going on would use a stale index.
        if (handled)
            return true;
        if (m_ItemsGeneration != generation)
            return false;
    }
    return false;
}

bool STimelineView::IsMovingContents() const
{
    return std::any_of(m_Items.begin(), m_Items.end(),
                       [](const STimelineItem* item) { return item->IsMovingContents(); });
}

bool STimelineView::ShouldScroll() const
{
    return std::any_of(m_Items.begin(), m_Items.end(),
                       [](const STimelineItem* item) { return item->IsMovingContents() || item->IsSizingContents(); });
}

STimelineItem* STimelineView::GetItem(int32_t index) const
{
    return index >= 0 ? m_Items.at(size_t(index)) : nullptr;
}

int32_t STimelineView::GetItemPos(const STimelineItem* item) const
{
    if (item == nullptr)
        return -1;
    const auto found = std::find(m_Items.begin(), m_Items.end(), item);
    return int32_t(found - m_Items.begin());
}

bool STimelineView::ExistsItem(const STimelineItem* item) const
{
    return item != nullptr && std::find(m_Items.begin(), m_Items.end(), item) != m_Items.end();
}

STimelineItem* STimelineView::GetItemFromPoint(const SPoint& p) const
{
    // The first match wins, so on a shared row this returns the upper item, whereas a button event
    // on that row returns the answer of the lower one.
    for (STimelineItem* item : m_Items)
        if (item != nullptr && item->IsPointInItem(p))
            return item;
    return nullptr;
}

bool STimelineView::IsItemShown(const STimelineItem* item) const
{
    return ExistsItem(item) && item->IsShown();
}

bool STimelineView::ShowItem(STimelineItem* item, bool show)
{
    if (!ExistsItem(item) || item->IsShown() == show)
        return false;
    // The base SetShow only stores the flag; the rows of this item and those below it move at the
    // next ArrangeItems.
    item->SetShow(show);
    return true;
}

bool STimelineView::EnableItemDrawing(STimelineItem* item, bool enable)
{
    if (!ExistsItem(item))
        return false;
    item->SetDrawingEnabled(enable);
    return true;
}

void STimelineView::InvalidateItem(const STimelineItem* item)
{
    if (item != nullptr)
        Invalidate(item->GetItemRect());
}

bool STimelineView::IsPosInView(int32_t x) const
{
    // The difference is taken in 64 bits so that a column near the int32_t limits cannot overflow.
    // Both ends count: left 0 and width 100 accept columns 0 to 100.
    const int64_t offset = int64_t(x) - GetViewLeft();
    return offset >= 0 && offset <= GetViewWidth();
}

int32_t STimelineView::GetPosPositionInView(int32_t x) const
{
    return IsPosInView(x) ? x - GetViewLeft() : -1;
}

bool STimelineView::IsEndInView() const
{
    const int32_t pixels = GetTotalPixelWidth();
    if (GetView() == nullptr)
        return pixels < 1;
    return int64_t(pixels) <= int64_t(GetViewLeft()) + GetViewWidth();
}
