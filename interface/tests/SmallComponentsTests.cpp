/*
 * Checks small interface components one by one: a cell grid, a strip of panels with dividers,
 * numbered timers, player focus announcements, linked viewports and two text components. Layout
 * tests call the component directly and compare exact pixel sizes, while drawing tests paint into
 * an image in memory and probe its pixels, so neither needs a window. Timer callbacks and the
 * pointer drag need a running message loop, so those tests pump it until a condition holds. The
 * focus test works on the shared broadcaster, delivers its queue by hand and destroys it at the
 * end. The last test needs a real display, where a script of condition and action steps moves the
 * mouse.
 */
#include "GuiTestSupport.h"
#include "SBroadcast.h"
#include "SGridComponent.h"
#include "SLinkedViewport.h"
#include "SMessageListener.h"
#include "SMultiTimer.h"
#include "SStretchableLayoutManager2.h"
#include "STextComponent.h"
#include "STitledText.h"
#include "STransportInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class SmallComponentsTest : public ::testing::Test {
protected:
    // Starts JUCE before each test body and shuts it down with the fixture, which is destroyed
    // after the body's local components.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

// A grid whose content is the width asked for.
void SizeContent(SGridComponent& grid, int contentWidth)
{
    // The vertical scroll bar's room is added on top. GridLayout expects the exact content width
    // even for contents far lower than the 300 px view, so the grid has to set that room aside
    // whether or not there is anything to scroll.
    grid.setSize(contentWidth + grid.getScrollBarThickness(), 300);
}
} // namespace

TEST_F(SmallComponentsTest, GridLayout)
{
    struct Case {
        int contentWidth, cellWidth, cellHeight, hGap, vGap;
        unsigned int cells;
        int columns, rows;
        std::vector<int> rowWidths; // the cells of the first row
        int contentHeight;
    };
    // First row traced: five columns of at least 80 with four gaps of 6 need 424 px and six would
    // need 510, so 500 px hold five. The gaps leave 476 px, which is 5 * 95 + 1, and the spare
    // pixel goes to the first cell. Eleven cells fill three rows, 3 * 40 + 2 * 6 = 132 high. At
    // 431 px, 407 are left, 5 * 81 + 2, so the first two cells get one more each. The column count
    // follows from the width alone: 3 cells, or none, still give 5.
    const Case cases[] = {
        {500, 80, 40, 6, 6, 11, 5, 3, {96, 95, 95, 95, 95}, 132},
        {500, 80, 40, 6, 6, 10, 5, 2, {96, 95, 95, 95, 95}, 86},
        {500, 80, 40, 6, 6, 3, 5, 1, {96, 95, 95}, 40},
        {500, 80, 40, 6, 6, 0, 5, 0, {}, 40},   // no cells: one cell's height
        {50, 80, 40, 6, 6, 3, 1, 3, {80}, 132}, // narrower than a cell: one column, minimum width
        {506, 100, 20, 0, 2, 7, 5, 2, {102, 101, 101, 101, 101}, 42},
        {431, 80, 40, 6, 6, 5, 5, 1, {82, 82, 81, 81, 81}, 40}, // two spare pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.contentWidth << " px, " << c.cells << " cells");
        SGridComponent grid;
        // A new grid starts with one cell, not with none.
        EXPECT_EQ(grid.GetNumCells(), 1u);
        grid.SetCellSize(c.cellWidth, c.cellHeight, c.hGap, c.vGap);
        grid.SetNumCells(c.cells);
        SizeContent(grid, c.contentWidth);
        ASSERT_EQ(grid.GetContent().getWidth(), c.contentWidth);
        EXPECT_EQ(grid.GetNumColumns(), c.columns);
        EXPECT_EQ(grid.GetNumRows(), c.rows);
        EXPECT_EQ(grid.GetContent().getHeight(), c.contentHeight);

        // Cells in index order, left to right, then down a row.
        int x = 0;
        // x adds up the widths met so far in the row, because columns can differ by a pixel and a
        // plain multiple of one width would drift. It also checks the widths of later rows
        // indirectly: a wrong one shifts the next cell's expected position.
        for (unsigned int i = 0; i < c.cells; ++i) {
            const SGridComponent::SGridCell* cell = grid.GetCell(i);
            ASSERT_NE(cell, nullptr);
            const int column = static_cast<int>(i) % c.columns;
            const int row = static_cast<int>(i) / c.columns;
            EXPECT_EQ(cell->GetColumn(), column) << i;
            EXPECT_EQ(cell->GetRow(), row) << i;
            EXPECT_EQ(cell->getHeight(), c.cellHeight) << i;
            EXPECT_EQ(cell->getY(), row * (c.cellHeight + c.vGap)) << i;
            if (column == 0)
                x = 0;
            EXPECT_EQ(cell->getX(), x) << i;
            if (row == 0 && static_cast<size_t>(column) < c.rowWidths.size()) {
                EXPECT_EQ(cell->getWidth(), c.rowWidths[static_cast<size_t>(column)]) << i;
            }
            x += cell->getWidth() + c.hGap;
        }
        // The index equal to the count is the first invalid one. With no cells the loop above is
        // skipped and this asks for cell 0.
        EXPECT_EQ(grid.GetCell(c.cells), nullptr);
    }
}

TEST_F(SmallComponentsTest, GridCellsCarryTheCallersData)
{
    SGridComponent grid;
    grid.SetNumCells(3);
    int a = 0, b = 0;
    // The test compares the data pointers by address only; the integers' values play no part.
    grid.SetCellData(0, &a);
    grid.SetCellData(2, &b);
    grid.SetCellData(3, &a); // at the count: ignored
    EXPECT_EQ(grid.GetCell(0)->GetData(), &a);
    EXPECT_EQ(grid.GetCell(1)->GetData(), nullptr);
    EXPECT_EQ(grid.GetCell(2)->GetData(), &b);
    EXPECT_EQ(grid.GetCell(2)->GetIndex(), 2u);
    EXPECT_EQ(grid.GetContent().getNumChildComponents(), 3);

    // New cells start without data and replace the old ones as children.
    grid.SetNumCells(2);
    EXPECT_EQ(grid.GetCell(0)->GetData(), nullptr);
    EXPECT_EQ(grid.GetContent().getNumChildComponents(), 2);
    EXPECT_FALSE(grid.getHorizontalScrollBar().isVisible());
}

TEST_F(SmallComponentsTest, GridDrawsItsPlaceholderCells)
{
    SGridComponent grid;
    grid.SetCellSize(60, 40, 6, 6);
    grid.SetNumCells(2);
    SizeContent(grid, 200);
    const SGridComponent::SGridCell* cell = grid.GetCell(1);
    ASSERT_NE(cell, nullptr);
    // The image has the cell's own size, so the drawing's edges are the image's edges. The three
    // black probes below lie on the left, right and bottom edges away from the corners, where the
    // diagonals do not reach, so they test the frame.
    juce::Image image(juce::Image::ARGB, cell->getWidth(), cell->getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        grid.DrawCell(g, 1, 0, grid.GetCell(1));
    }
    // The frame and the diagonals in black; the text in beige near the middle.
    EXPECT_EQ(image.getPixelAt(0, 20), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(cell->getWidth() - 1, 5), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(cell->getWidth() / 2, cell->getHeight() - 1), juce::Colours::black);
    bool beige = false;
    for (int y = 10; y < 30; ++y) {
        for (int x = 1; x < cell->getWidth() - 1; ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // White fails on its blue of 255 and black on its red of 0, so neither the plain
            // background nor a solid line counts as text.
            beige = beige || (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 150 && c.getBlue() < 230);
        }
    }
    EXPECT_TRUE(beige);
}

namespace {
// A strip of panels and dividers: items 0, 2, 4 panels, 1 and 3 dividers of 4 px.
struct Item {
    double min, max, preferred;
};

// Sets the items' limits and preferred sizes, then lays them out side by side over total pixels.
// An empty list changes no item and just repeats the layout with what the manager already holds,
// which is how the drag test checks that a drag lasts.
void Build(SStretchableLayoutManager2& layout, const std::vector<Item>& items, int total)
{
    for (size_t i = 0; i < items.size(); ++i)
        layout.setItemLayout(static_cast<int>(i), items[i].min, items[i].max, items[i].preferred);
    // No components are passed: the manager works out the sizes from its items alone, and the
    // tests read them back through Sizes.
    layout.layOutComponents(nullptr, 0, 0, 0, total, 100, false, false);
}

std::vector<int> Sizes(const SStretchableLayoutManager2& layout)
{
    std::vector<int> sizes;
    for (int i = 0; i < layout.getNumItems(); ++i)
        sizes.push_back(layout.getItemCurrentAbsoluteSize(i));
    return sizes;
}
} // namespace

TEST_F(SmallComponentsTest, DividerDragsMoveOnlyTheirNeighbours)
{
    struct Case {
        const char* what;
        std::vector<Item> items;
        int total;
        int item, position;
        std::vector<int> sizes;
    };
    // The preferred sizes and dividers add up to the total, 200 + 4 + 292 = 496 and 3 * 200 + 2 *
    // 4 = 608, so the strip starts exactly at its preferred sizes and changes come from the drag.
    const std::vector<Item> three = {{100, 300, 200}, {4, 4, 4}, {100, 1000, 292}};
    const std::vector<Item> five = {{100, 400, 200}, {4, 4, 4}, {100, 400, 200}, {4, 4, 4}, {100, 400, 200}};
    // A position is the divider's left edge measured from the start of the strip. With five items,
    // moving item 3 to 400 leaves the middle 400 - 204 = 196 and the right panel 608 - 404 = 204,
    // while the left one stays at 200. Moving it to 250 would leave the middle 46, so it is held
    // at its minimum of 100 and the right panel gets 300.
    const Case cases[] = {
        {"within both limits", three, 496, 1, 250, {250, 4, 242}},
        {"past the left panel's maximum", three, 496, 1, 400, {300, 4, 192}},
        {"below the left panel's minimum", three, 496, 1, 20, {100, 4, 392}},
        {"past the right panel's maximum", {{100, 1000, 292}, {4, 4, 4}, {100, 250, 200}}, 496, 1, 60, {242, 4, 250}},
        {"past the right panel's minimum", {{100, 1000, 200}, {4, 4, 4}, {150, 1000, 292}}, 496, 1, 450, {342, 4, 150}},
        // Past both the left panel's maximum and the right panel's minimum:
        // the right panel's limit is applied last and stops the divider.
        {"the right panel wins", {{100, 400, 200}, {4, 4, 4}, {100, 1000, 292}}, 496, 1, 450, {392, 4, 100}},
        {"first divider of five", five, 608, 1, 150, {150, 4, 250, 4, 200}},
        {"second divider of five", five, 608, 3, 400, {200, 4, 196, 4, 204}},
        {"second divider past the middle's minimum", five, 608, 3, 250, {200, 4, 100, 4, 300}},
        {"item 0 does nothing", three, 496, 0, 100, {200, 4, 292}},
        {"the last item does nothing", three, 496, 2, 100, {200, 4, 292}},
        {"past the last item does nothing", three, 496, 7, 100, {200, 4, 292}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SStretchableLayoutManager2 layout;
        Build(layout, c.items, c.total);
        layout.setItemPosition(c.item, c.position);
        EXPECT_EQ(Sizes(layout), c.sizes);
        // The preferred sizes follow, so the next layout of the strip keeps them.
        Build(layout, {}, c.total);
        EXPECT_EQ(Sizes(layout), c.sizes);
    }
}

TEST_F(SmallComponentsTest, TimersFireByNumber)
{
    class Timers : public SMultiTimer {
    public:
        Timers() : SMultiTimer(3) {}
        void MultiTimerCallback(unsigned int id) override
        {
            // Records each firing in order, so the test can count them per timer. Timer 0 stops
            // itself from inside its own callback.
            m_Fired.push_back(id);
            if (id == 0) // one-shot
                StopTimer(0);
        }
        std::vector<unsigned int> m_Fired;
    };
    Timers timers;
    EXPECT_EQ(timers.GetNumTimers(), 3u);
    timers.StartTimer(3, 10); // at the count: ignored
    timers.StopTimer(3);
    EXPECT_FALSE(timers.IsTimerRunning(3));
    timers.StartTimer(0, 10);
    timers.StartTimer(2, 15);
    EXPECT_TRUE(timers.IsTimerRunning(0));
    EXPECT_FALSE(timers.IsTimerRunning(1));
    auto count = [&timers](unsigned int id) { return std::count(timers.m_Fired.begin(), timers.m_Fired.end(), id); };
    // Three firings of timer 2 take about 45 ms, long enough for timer 0, at 10 ms, to fire again
    // if its stop had failed. That makes the count of exactly one below meaningful.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return count(2) >= 3; }));
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(1), 0);
    EXPECT_FALSE(timers.IsTimerRunning(0));
    timers.StopTimer(2);
    EXPECT_FALSE(timers.IsTimerRunning(2));

    // A running timer started again waits its new interval from now.
    timers.StartTimer(1, 5000);
    timers.StartTimer(1, 10);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return count(1) >= 1; }));
}

TEST_F(SmallComponentsTest, FocusedPlayerIsAnnouncedThroughTheQueue)
{
    // Supplies the least a player needs to exist; the test uses just its identity and the focus
    // announcements inherited from the base.
    class Player : public STransportInterface {
    public:
        explicit Player(ePlayerPanelID id) : STransportInterface(id) {}
        void Play(bool) override {}
        void TogglePlay(bool) override {}
        void Stop() override {}
        void GoToPrevious() override {}
        void GoToNext() override {}
        void SetVolume(float) override {}
        void GetTransportState(bool& playing, bool& canPlay, STime& time) override
        {
            playing = canPlay = false;
            time = STime(0.0);
        }
        float GetVolume() override { return 1.0f; }
        SJuceSoundEngine* GetSoundEngine() override { return nullptr; }
    };
    // Keeps the announced players in order of arrival. Nothing in the test registers it by hand:
    // constructing the listener is enough to be heard.
    class Bar : public SMessageListener {
    public:
        bool OnPlayerFocused(STransportInterface* player) override
        {
            m_Heard.push_back(player);
            return true;
        }
        std::vector<STransportInterface*> m_Heard;
    };

    EXPECT_TRUE(STransportInterface::IsValid(STransportInterface::ePlayerPanelTimeline));
    EXPECT_TRUE(STransportInterface::IsValid(static_cast<STransportInterface::ePlayerPanelID>(3)));
    EXPECT_FALSE(STransportInterface::IsValid(static_cast<STransportInterface::ePlayerPanelID>(5)));
    EXPECT_FALSE(STransportInterface::IsValid(static_cast<STransportInterface::ePlayerPanelID>(-1)));

    Bar bar;
    Player store(STransportInterface::ePlayerPanelStore);
    Player timeline(STransportInterface::ePlayerPanelTimeline);
    EXPECT_EQ(timeline.GetPlayerID(), STransportInterface::ePlayerPanelTimeline);

    store.PlayerFocused();
    timeline.PlayerFocused();
    timeline.PlayerFocused(); // queued once
    // PlayerFocused only queues; listeners hear nothing until the broadcaster delivers its waiting
    // messages.
    EXPECT_TRUE(bar.m_Heard.empty());
    // The timeline goes before the tick: its announcement is withdrawn.
    timeline.DeleteFocusedMessage();
    // The store's announcement survives, since the timeline withdrew its own alone. An
    // announcement carries a pointer to the player, so one left in the queue must be withdrawn
    // before its player is destroyed.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(bar.m_Heard, std::vector<STransportInterface*>{&store});

    // Withdrawing does not silence a player for good: a new focus is queued again. m_Heard is not
    // cleared, so the list now holds both.
    timeline.PlayerFocused();
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(bar.m_Heard, (std::vector<STransportInterface*>{&store, &timeline}));
    // The broadcaster is shared through Get(), so it is destroyed here to keep its state out of
    // later tests.
    SBroadcast::Destroy();
}

TEST_F(SmallComponentsTest, LinkedViewportsFollowEachOther)
{
    auto make = [](juce::Viewport& v, juce::Component& c) {
        // Content of 1000 by 1000 in a view of 200 by 100 can scroll up to 800 across and 900
        // down, so the positions used below are reached without being clamped.
        c.setSize(1000, 1000);
        // False leaves the content with the caller, as it is a local variable here.
        v.setViewedComponent(&c, false);
        v.setSize(200, 100);
    };
    SLinkedViewport main;
    juce::Viewport ruler, headers;
    juce::Component mainContent, rulerContent, headerContent;
    make(main, mainContent);
    make(ruler, rulerContent);
    make(headers, headerContent);
    // Each follower starts off zero on the axis it must not follow, so a link that overwrote both
    // coordinates would show.
    ruler.setViewPosition(0, 30);
    headers.setViewPosition(40, 0);
    // The link's name tells where the follower sits, not what it follows: the vertical link copies
    // the horizontal position (x becomes 300, y stays 30), and the horizontal link copies the
    // vertical one.
    main.SetVerticalLink(&ruler);
    main.SetHorizontalLink(&headers);

    main.setViewPosition(300, 200);
    EXPECT_EQ(ruler.getViewPosition(), juce::Point<int>(300, 30));
    EXPECT_EQ(headers.getViewPosition(), juce::Point<int>(40, 200));

    // Without links, nothing follows.
    main.SetVerticalLink(nullptr);
    main.SetHorizontalLink(nullptr);
    main.setViewPosition(100, 50);
    EXPECT_EQ(ruler.getViewPosition(), juce::Point<int>(300, 30));
    EXPECT_EQ(headers.getViewPosition(), juce::Point<int>(40, 200));
}

TEST_F(SmallComponentsTest, TextComponentsSizeThemselvesToTheirText)
{
    STextComponent text;
    text.setSize(200, 5);
    text.SetText("");
    EXPECT_EQ(text.getHeight(), 14); // at least one line of the font size
    EXPECT_EQ(text.getWidth(), 200);
    text.SetBorderSize(6);
    text.SetText("one line");
    const int oneLine = text.getHeight();
    // The border of 6 counts at the top and the bottom, hence 12 more than one line of 14.
    EXPECT_GE(oneLine, 14 + 12);
    text.SetText("a text long enough to wrap over several lines of a narrow component, and then some more words");
    // oneLine - 12 is the height of a line without its border, so this asks for more than two
    // lines of text inside the same border.
    EXPECT_GT(text.getHeight(), 2 * (oneLine - 12) + 12);

    STitledText titled;
    EXPECT_EQ(titled.GetWidth(), 500.0f);
    titled.SetIndent(450); // leaves less than 100 pixels: ignored
    EXPECT_EQ(titled.GetIndent(), 20);
    // 399 of the 500 px leaves 101 for the text and is accepted, while 450 would leave 50 and kept
    // the old indent.
    titled.SetIndent(399);
    EXPECT_EQ(titled.GetIndent(), 399);
    // Back to 20, which the pixel check below relies on for its left limit of 5 + 20.
    titled.SetIndent(20);
    EXPECT_EQ(titled.GetTotalHeight(), 0.0f);

    titled.AddText("Composer", "A. Writer");
    // Measured rather than written as a number, so the later checks do not depend on the font's
    // exact height.
    const float onePair = titled.GetTotalHeight();
    EXPECT_GT(onePair, 0.0f);
    titled.AddText("Publisher", "Music House");
    EXPECT_FLOAT_EQ(titled.GetTotalHeight(), 2 * onePair + 10); // the space once, between the pairs
    titled.SetBetweenLinesSpace(30);                            // the pairs already added stay as they were
    titled.DoneAddingText();
    EXPECT_EQ(titled.getWidth(), 500);
    EXPECT_EQ(titled.getHeight(), static_cast<int>(2 * onePair + 30) + 10);

    // The image starts fully transparent, so any alpha above zero is something paint() drew.
    juce::Image image(juce::Image::ARGB, 500, titled.getHeight(), true);
    {
        juce::Graphics g(image);
        titled.paint(g);
    }
    // The texts sit indented below their titles: nothing drawn left of the indent in the text's rows.
    bool inkInTitleRow = false, inkLeftOfIndent = false;
    // First row to probe below the title: 5 px from the top, then half a pair for the title, plus
    // one. With a pair of 30 px that is 5 + 15 + 1 = 21, and rows 21 to 28 are searched for ink
    // left of x = 25.
    const int textTop = 5 + static_cast<int>(onePair / 2) + 1;
    for (int x = 0; x < 500; ++x) {
        inkInTitleRow = inkInTitleRow || image.getPixelAt(x, 5 + 7).getAlpha() > 0;
        for (int y = textTop; y < textTop + 8; ++y)
            inkLeftOfIndent = inkLeftOfIndent || (x < 5 + 20 && image.getPixelAt(x, y).getAlpha() > 0);
    }
    EXPECT_TRUE(inkInTitleRow);
    EXPECT_FALSE(inkLeftOfIndent);

    titled.ClearText();
    EXPECT_EQ(titled.GetNumPairs(), 0u);
}

namespace {
// Shows a real window and drags in it: CTest runs these one at a time.
class SmallComponentsOnScreen : public SmallComponentsTest {};

// Three panels side by side with two dividers, laid out by the layout.
class Strip : public juce::Component {
public:
    Strip()
    {
        // Preferred sizes and dividers add up to the strip's width, 200 + 6 + 200 + 6 + 188 = 600,
        // so the first layout gives each item its preferred size.
        m_Layout.setItemLayout(0, 100, 250, 200);
        m_Layout.setItemLayout(1, 6, 6, 6);
        m_Layout.setItemLayout(2, 120, 400, 200);
        m_Layout.setItemLayout(3, 6, 6, 6);
        m_Layout.setItemLayout(4, 100, 400, 188);
        for (auto* panel : {&m_Left, &m_Middle, &m_Right})
            addAndMakeVisible(*panel);
        m_Left.setColour(juce::TextEditor::backgroundColourId, juce::Colours::darkred);
        m_Middle.setColour(juce::TextEditor::backgroundColourId, juce::Colours::darkgreen);
        m_Right.setColour(juce::TextEditor::backgroundColourId, juce::Colours::darkblue);
        addAndMakeVisible(m_First);
        addAndMakeVisible(m_Second);
        // Comes last because it triggers resized(), which lays out the children and needs the
        // items set before.
        setSize(600, 80);
    }
    void resized() override
    {
        // The order must match the item numbers given in the constructor; the bars sit at 1 and 3,
        // the same numbers they are built with.
        juce::Component* items[] = {&m_Left, &m_First, &m_Middle, &m_Second, &m_Right};
        m_Layout.layOutComponents(items, 5, 0, 0, getWidth(), getHeight(), false, true);
    }

    // Declared before the bars, which are given its address, so it is built before them and
    // destroyed after them.
    SStretchableLayoutManager2 m_Layout;
    juce::TextEditor m_Left, m_Middle, m_Right;
    SStretchableLayoutManager2::ResizerBar m_First{&m_Layout, 1, true};
    SStretchableLayoutManager2::ResizerBar m_Second{&m_Layout, 3, true};
};
} // namespace

TEST_F(SmallComponentsOnScreen, DraggingADividerOfAThreePanelStrip)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    Strip strip;
    tf::test::TestWindow window(strip, 50, 50, "divider_drag_window");

    // A person drags the second divider far to the right: it stops where the
    // right panel reaches its minimum, and the left panel keeps its size.
    // Then the first divider far to the right: it stops at the left panel's
    // maximum, the right panel untouched.
    auto drag = [&input](tf::test::UiScript& script, juce::Component* bar, int dx) {
        // Shared by the step that works out the target and the one that waits for it; both run
        // after this lambda has returned, so a local variable would be gone.
        auto target = std::make_shared<juce::Point<int>>();
        script.Then([&input, bar] { return input.CanReach(*bar); }, [&input, bar] { input.MoveTo(*bar); })
            .Then([bar] { return bar->isMouseOver(true); }, [&input] { input.Button(true); })
            .Then([bar] { return bar->isMouseButtonDown(true); },
                  [&input, bar, dx, target] {
                      // The goal is fixed in screen coordinates before the pointer moves. The bar
                      // moves during the drag and stops at a limit, so a position relative to it
                      // would no longer tell where the pointer should end up.
                      const auto to = bar->getLocalBounds().getCentre().translated(dx, 0);
                      *target = bar->localPointToGlobal(to);
                      input.MoveTo(*bar, to);
                  })
            .Then(
                [target] {
                    // Waits until JUCE itself has seen the pointer at the target; releasing the
                    // button earlier could end the drag short.
                    const auto at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
                    return at.roundToInt() == *target;
                },
                [&input] { input.Button(false); })
            .Then([bar] { return !bar->isMouseButtonDown(true); });
    };
    input.Aim(strip);
    tf::test::UiScript script;
    // The second divider starts at 406 and is pulled 300 px right, beyond the strip's end. The
    // right panel stops it at 100, which leaves the middle 600 - 12 - 200 - 100 = 288. The first
    // divider is then pulled from 200 towards 400 and stops at the left panel's maximum of 250,
    // taking the middle down to 238.
    drag(script, &strip.m_Second, 300);
    drag(script, &strip.m_First, 200);
    // The result is kept and checked without aborting, so a script that runs out of time still
    // reports the widths and reaches the last line.
    const bool done = tf::test::PumpUntil([&] { return script.Done(); });
    EXPECT_TRUE(done);

    EXPECT_EQ(strip.m_Left.getWidth(), 250);
    EXPECT_EQ(strip.m_Middle.getWidth(), 600 - 2 * 6 - 250 - 100);
    EXPECT_EQ(strip.m_Right.getWidth(), 100);
    EXPECT_EQ(strip.m_Second.getX(), 600 - 100 - 6);

    // input is declared before strip and so outlives it; its aim is dropped while the strip still
    // exists.
    input.AimNowhere();
}
