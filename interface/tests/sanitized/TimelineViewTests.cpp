#include "STimelineView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// An item that records what reaches it, answers as told, can run an action
// from any handler, and counts the live items so that a test sees deletions.
class ProbeItem : public STimelineItem {
public:
    enum eEvent { kLDown, kLUp, kLDbl, kRDown, kRUp, kMove, kKey, kInvalid, kPreDestroy, kEventCount };

    explicit ProbeItem(std::vector<std::string>* log = nullptr, std::string name = "") : m_pLog(log), m_Name(name)
    {
        ++s_Live;
    }
    ~ProbeItem() override { --s_Live; }

    bool m_Answer = false;
    std::function<void()> m_Action[kEventCount];
    bool m_bPreDestroyAnswer = false;
    bool m_bLastInItem = false;
    static int s_Live;

    bool PreDestroy() override { return Record(kPreDestroy, false) || m_bPreDestroyAnswer; }
    bool OnLButtonDown(const SPoint&, const SBitFlags&, bool in) override { return Record(kLDown, in); }
    bool OnLButtonUp(const SPoint&, const SBitFlags&, bool in) override { return Record(kLUp, in); }
    bool OnLButtonDblClk(const SPoint&, const SBitFlags&, bool in) override { return Record(kLDbl, in); }
    bool OnRButtonDown(const SPoint&, const SBitFlags&, bool in) override { return Record(kRDown, in); }
    bool OnRButtonUp(const SPoint&, const SBitFlags&, bool in) override { return Record(kRUp, in); }
    bool OnMouseMove(const SPoint&, const SBitFlags&, bool in) override { return Record(kMove, in); }
    bool OnKeyDown(eKeyTypes, bool in) override { return Record(kKey, in); }
    bool OnInvalidEvent(const SPoint&, bool in) override { return Record(kInvalid, in); }

private:
    bool Record(eEvent event, bool in)
    {
        m_bLastInItem = in;
        if (m_pLog != nullptr)
            m_pLog->push_back(m_Name);
        const bool answer = m_Answer; // the action may delete this item
        if (m_Action[event]) {
            const auto action = m_Action[event];
            action();
        }
        return answer;
    }
    std::vector<std::string>* m_pLog;
    std::string m_Name;
};
int ProbeItem::s_Live = 0;

// Sends one kind of event to the view at y and gives its result.
bool Send(STimelineView& view, ProbeItem::eEvent event, int y)
{
    const SPoint p(5, y);
    const SBitFlags flags;
    switch (event) {
    case ProbeItem::kLDown:
        return view.OnLButtonDown(p, flags);
    case ProbeItem::kLUp:
        return view.OnLButtonUp(p, flags);
    case ProbeItem::kLDbl:
        return view.OnLButtonDblClk(p, flags);
    case ProbeItem::kRDown:
        return view.OnRButtonDown(p, flags);
    case ProbeItem::kRUp:
        return view.OnRButtonUp(p, flags);
    case ProbeItem::kMove:
        return view.OnMouseMove(p, flags);
    case ProbeItem::kKey:
        return view.OnKeyDown(kKeyDelete);
    case ProbeItem::kInvalid:
        return view.OnInvalidEvent(p);
    default:
        return false;
    }
}

// Each event kind with a handler that changes the list: removing itself,
// an item after it, an item before it, or adding one.
enum class eMutation { kRemoveSelf, kRemoveLater, kRemoveEarlier, kAddItem, kRemoveAndAdd };

// Three items of heights 20, 30 and 10 stacked by the view.
struct ThreeItems {
    ThreeItems()
    {
        ProbeItem::s_Live = 0;
        const char* names[] = {"a", "b", "c"};
        const int heights[] = {20, 30, 10};
        for (int i = 0; i < 3; ++i) {
            m_Items[i] = new ProbeItem(&m_Log, names[i]);
            m_Items[i]->SetHeight(heights[i]);
            m_View.AddItem(m_Items[i]);
        }
        m_View.ArrangeItems();
    }

    // b changes the list while it handles the event.
    void CheckMutation(ProbeItem::eEvent event, eMutation mutation);

    std::vector<std::string> m_Log;
    STimelineView m_View;
    ProbeItem* m_Items[3] = {};
};

class TimelineViewTest : public ::testing::Test, protected ThreeItems {};
} // namespace

TEST_F(TimelineViewTest, ItemsStackOnSharedRows)
{
    EXPECT_EQ(m_Items[0]->GetTop(), 0);
    EXPECT_EQ(m_Items[1]->GetTop(), 19);
    EXPECT_EQ(m_Items[2]->GetTop(), 48);
    EXPECT_EQ(m_View.GetTimelineHeight(), 60);
    // The shared row belongs to the earlier item.
    EXPECT_EQ(m_View.GetItemFromPoint(SPoint(0, 19)), m_Items[0]);
    EXPECT_EQ(m_View.GetItemFromPoint(SPoint(0, 20)), m_Items[1]);
    EXPECT_EQ(m_View.GetItemFromPoint(SPoint(0, 57)), m_Items[2]);
    EXPECT_EQ(m_View.GetItemFromPoint(SPoint(0, 58)), nullptr);

    // A hidden item goes far below; the others close up.
    EXPECT_TRUE(m_View.ShowItem(m_Items[1], false));
    EXPECT_FALSE(m_View.ShowItem(m_Items[1], false));
    m_View.ArrangeItems();
    EXPECT_EQ(m_Items[1]->GetTop(), 100000);
    EXPECT_EQ(m_Items[2]->GetTop(), 19);
    EXPECT_EQ(m_View.GetTimelineHeight(), 30);
    EXPECT_EQ(m_View.GetItemFromPoint(SPoint(0, 100000)), m_Items[1]);
    EXPECT_FALSE(m_View.IsItemShown(m_Items[1]));
    EXPECT_TRUE(m_View.IsItemShown(m_Items[2]));
}

TEST_F(TimelineViewTest, FindingAndPlacingItems)
{
    ProbeItem foreign;
    EXPECT_EQ(m_View.GetNumItems(), 3);
    EXPECT_EQ(m_View.GetItemPos(&foreign), 3);
    EXPECT_EQ(m_View.GetItemPos(nullptr), -1);
    EXPECT_EQ(m_View.GetItemPos(m_Items[2]), 2);
    EXPECT_EQ(m_View.GetItem(-1), nullptr);
    EXPECT_EQ(m_View.GetItem(3), nullptr);
    EXPECT_EQ(m_View.GetItemFromPos(1), m_Items[1]);
    EXPECT_EQ(m_View.GetFirstItem(), m_Items[0]);
    EXPECT_EQ(m_View.GetLastItem(), m_Items[2]);
    EXPECT_FALSE(m_View.ExistsItem(&foreign));
    EXPECT_FALSE(m_View.IsItemShown(&foreign));
    EXPECT_FALSE(m_View.ShowItem(&foreign, false));
    EXPECT_FALSE(m_View.EnableItemDrawing(&foreign, false));
    EXPECT_TRUE(foreign.GetDrawingEnabled());

    // Insertions by place and by neighbour; an unknown neighbour appends.
    auto* first = new ProbeItem;
    auto* second = new ProbeItem;
    auto* atTwo = new ProbeItem;
    auto* afterForeign = new ProbeItem;
    auto* beforeLast = new ProbeItem;
    auto* negative = new ProbeItem;
    EXPECT_TRUE(m_View.InsertFirst(first));
    EXPECT_TRUE(m_View.InsertAfter(first, second));
    EXPECT_TRUE(m_View.InsertAt(2, atTwo));
    EXPECT_TRUE(m_View.InsertAfter(&foreign, afterForeign));
    EXPECT_TRUE(m_View.InsertBefore(afterForeign, beforeLast));
    EXPECT_TRUE(m_View.InsertAt(-1, negative));
    const STimelineItem* expected[] = {first,      second,     atTwo,        m_Items[0], m_Items[1],
                                       m_Items[2], beforeLast, afterForeign, negative};
    ASSERT_EQ(m_View.GetNumItems(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m_View.GetItem(i), expected[i]) << i;
        EXPECT_EQ(m_View.GetItem(i)->GetTimeline(), &m_View);
    }

    // Null items and items already in the view are refused; the list stays.
    EXPECT_FALSE(m_View.InsertFirst(nullptr));
    EXPECT_FALSE(m_View.InsertAt(0, nullptr));
    EXPECT_FALSE(m_View.InsertBefore(first, nullptr));
    EXPECT_FALSE(m_View.InsertFirst(m_Items[2]));
    m_View.AddItem(nullptr);
    m_View.AddItem(first);
    EXPECT_EQ(m_View.GetNumItems(), 9);
    EXPECT_EQ(m_View.GetItemPos(m_Items[2]), 5);
}

TEST_F(TimelineViewTest, RemovingKeepsWhatTheViewDoesNotOwn)
{
    // Taken out without destroying: the caller keeps it.
    EXPECT_TRUE(m_View.RemoveItem(m_Items[1], false));
    EXPECT_EQ(ProbeItem::s_Live, 3);
    EXPECT_EQ(m_View.GetNumItems(), 2);
    std::unique_ptr<ProbeItem> kept(m_Items[1]);
    EXPECT_TRUE(m_Log.empty()); // no PreDestroy either

    // An item of no view, or of another, is neither told to go nor deleted.
    ProbeItem foreign;
    STimelineView other;
    auto* othersItem = new ProbeItem;
    other.AddItem(othersItem);
    EXPECT_TRUE(m_View.RemoveItem(&foreign, true));
    EXPECT_TRUE(m_View.RemoveItem(othersItem, true));
    EXPECT_EQ(ProbeItem::s_Live, 5);
    EXPECT_TRUE(other.ExistsItem(othersItem));
    EXPECT_FALSE(m_View.RemoveItem(nullptr, true));

    // One of its own, destroyed: PreDestroy first, then deleted.
    EXPECT_TRUE(m_View.RemoveItem(m_Items[2], true));
    EXPECT_EQ(m_Log, std::vector<std::string>{"c"});
    EXPECT_EQ(ProbeItem::s_Live, 4);

    // The view deletes whatever is still in it.
    {
        STimelineView shortLived;
        shortLived.AddItem(new ProbeItem);
        shortLived.AddItem(new ProbeItem);
        EXPECT_EQ(ProbeItem::s_Live, 6);
    }
    EXPECT_EQ(ProbeItem::s_Live, 4);
    m_View.RemoveAll();
    EXPECT_EQ(m_View.GetNumItems(), 0);
    EXPECT_EQ(ProbeItem::s_Live, 3);
    EXPECT_EQ(m_View.GetFirstItem(), nullptr);
    EXPECT_EQ(m_View.GetLastItem(), nullptr);
}

TEST_F(TimelineViewTest, EventResults)
{
    // y 25 lies in b alone; every item hears every event.
    m_Items[1]->m_Answer = true;
    for (const auto event : {ProbeItem::kLDown, ProbeItem::kLUp, ProbeItem::kLDbl, ProbeItem::kRDown, ProbeItem::kRUp,
                             ProbeItem::kMove, ProbeItem::kInvalid}) {
        m_Log.clear();
        EXPECT_TRUE(Send(m_View, event, 25)) << event;
        EXPECT_EQ(m_Log, (std::vector<std::string>{"a", "b", "c"})) << event;
        EXPECT_FALSE(m_Items[0]->m_bLastInItem);
        EXPECT_TRUE(m_Items[1]->m_bLastInItem);
        EXPECT_FALSE(m_Items[2]->m_bLastInItem);
    }
    // An item's answer counts only where it holds the point ...
    EXPECT_FALSE(Send(m_View, ProbeItem::kLDown, 5));
    EXPECT_FALSE(Send(m_View, ProbeItem::kLDown, 70));
    // ... but any item may take a move.
    EXPECT_TRUE(Send(m_View, ProbeItem::kMove, 5));
    // On the shared row both a and b hold the point: the last one answers.
    EXPECT_TRUE(Send(m_View, ProbeItem::kLDown, 19));
    m_Items[0]->m_Answer = true;
    m_Items[1]->m_Answer = false;
    EXPECT_FALSE(Send(m_View, ProbeItem::kRDown, 19));

    // Keys go down the list until one is taken.
    m_Log.clear();
    EXPECT_TRUE(Send(m_View, ProbeItem::kKey, 0));
    EXPECT_EQ(m_Log, std::vector<std::string>{"a"});
    EXPECT_TRUE(m_Items[0]->m_bLastInItem);
}

void ThreeItems::CheckMutation(ProbeItem::eEvent event, eMutation mutation)
{
    ProbeItem* actor = m_Items[1];
    for (ProbeItem* item : m_Items)
        item->m_Answer = true;
    int live = 3;
    actor->m_Action[event] = [&] {
        switch (mutation) {
        case eMutation::kRemoveSelf:
            m_View.RemoveItem(actor, true);
            --live;
            break;
        case eMutation::kRemoveLater:
            m_View.RemoveItem(m_Items[2], true);
            --live;
            break;
        case eMutation::kRemoveEarlier:
            m_View.RemoveItem(m_Items[0], true);
            --live;
            break;
        case eMutation::kAddItem:
            m_View.AddItem(new ProbeItem(&m_Log, "new"));
            ++live;
            break;
        case eMutation::kRemoveAndAdd: // the count stays as it was
            m_View.RemoveItem(m_Items[2], true);
            m_View.InsertAt(1, new ProbeItem(&m_Log, "new"));
            break;
        }
    };
    // A key goes down the list until taken: a lets it pass so that b sees it.
    if (event == ProbeItem::kKey)
        m_Items[0]->m_Answer = false;

    // The event at y 25 lies in b alone. a's answer does not count (but for
    // a move, where any answer counts), b's is dropped with the change (but
    // for a key, which b has taken), c is never reached.
    const bool result = Send(m_View, event, 25);
    EXPECT_EQ(ProbeItem::s_Live, live);
    EXPECT_EQ(m_View.GetNumItems(), live);
    std::vector<std::string> heard = {"a", "b"};
    switch (mutation) { // the PreDestroy of the item destroyed
    case eMutation::kRemoveSelf:
        heard.push_back("b");
        break;
    case eMutation::kRemoveEarlier:
        heard.push_back("a");
        break;
    case eMutation::kRemoveLater:
    case eMutation::kRemoveAndAdd:
        heard.push_back("c");
        break;
    case eMutation::kAddItem:
        break;
    }
    EXPECT_EQ(m_Log, heard);
    EXPECT_EQ(result, event == ProbeItem::kMove || event == ProbeItem::kKey);
}

// Every event kind, each with every kind of change (under the sanitizers:
// no item is reached after it was deleted).
TEST(TimelineViewMutationTest, HandlerThatChangesTheListEndsTheWalk)
{
    const char* events[] = {"left down", "left up", "double click", "right down", "right up", "move", "key", "invalid"};
    const char* mutations[] = {"removes itself", "removes a later item", "removes an earlier item", "adds an item",
                               "removes one and adds one"};
    for (int e = ProbeItem::kLDown; e <= ProbeItem::kInvalid; ++e) {
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(std::string(events[e]) + ", the handler " + mutations[m]);
            ThreeItems stack;
            stack.CheckMutation(ProbeItem::eEvent(e), eMutation(m));
        }
    }
}

TEST_F(TimelineViewTest, PreDestroyWalkFollowsTheItemThatChangedTheList)
{
    // b deletes c and says the list changed: the walk goes on after b, and
    // finds nothing more.
    m_Items[1]->m_bPreDestroyAnswer = true;
    m_Items[1]->m_Action[ProbeItem::kPreDestroy] = [&] { m_View.RemoveItem(m_Items[2], true); };
    m_View.PreDestroy();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a", "b", "c"})); // c's PreDestroy came from the removal
    EXPECT_EQ(ProbeItem::s_Live, 2);

    // a puts a new item first and says so: the walk goes on after a's new
    // place; an item that takes itself out stops the walk.
    m_Log.clear();
    m_Items[1]->m_Action[ProbeItem::kPreDestroy] = {};
    m_Items[0]->m_bPreDestroyAnswer = true;
    m_Items[0]->m_Action[ProbeItem::kPreDestroy] = [&] { m_View.InsertFirst(new ProbeItem(&m_Log, "new")); };
    m_View.PreDestroy();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m_View.GetNumItems(), 3);
    m_Log.clear();
    m_Items[0]->m_Action[ProbeItem::kPreDestroy] = [&] { m_View.RemoveItem(m_Items[0], false); };
    m_View.PreDestroy();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"new", "a"}));
    delete m_Items[0];

    // RemoveAll lets every item go, then deletes them all.
    m_View.RemoveAll();
    EXPECT_EQ(ProbeItem::s_Live, 0);
}
