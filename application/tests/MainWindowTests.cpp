// The main window's frame: the panel frames by place, the strips and the control bar between them, the layout
// kept from one run to the next, a damaged stored layout, and the window's share of the periodic work.
#include "MainWindowTestSupport.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SControlBar.h"
#include "SHorizontalWindowStrip.h"
#include "SInspectorComponent.h"
#include "SInspectorStoreComponent.h"
#include "SLibraryMgr.h"
#include "SLog.h"
#include "SMasterWindow.h"
#include "SStoreBinTabComponent.h"
#include "SStoreComponent.h"
#include "STNRApplicationController.h"
#include "SText.h"
#include "STimelineImage.h"
#include "STrackGroup.h"
#include "STrackItem.h"
#include "SUserPrefs.h"
#include "SVerticalStripContainer.h"
#include "SWindowPanel.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {
namespace {

class MainWindowOnScreen : public MainWindowFixture {
protected:
    // As the program closes: the state saved, then the window deleted.
    void Close()
    {
        m_Window->SaveStateForShutdown();
        m_Window.reset();
    }

    static std::vector<std::string> Titles(const SHorizontalWindowStrip& strip)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < strip.GetNumPanels(); ++i)
            titles.push_back(strip.GetPanel(i)->getName().toStdString());
        return titles;
    }
};

// The share of pixels in which two pictures of one area differ.
double ScreenDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] != b[i];
    return double(differ) / double(a.size());
}

// A box shown over the main window and closed leaves no picture of itself: the window below shows its own again
// at once, with no mouse move or other news from the X server to wake the program. Each way a box goes.
TEST_F(MainWindowOnScreen, AClosedBoxLeavesNoPictureOfItselfOnTheWindowBelow)
{
    SMasterWindow& window = Open();
    window.toFront(true);
    const juce::Rectangle<int> area = window.getScreenBounds().withSizeKeepingCentre(300, 200);
    // The window's own picture, once it is drawn (not one colour) and has not changed for a moment.
    std::vector<uint32_t> before = ScreenPixels(area);
    juce::uint32 sameSince = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<uint32_t> now = ScreenPixels(area);
        const juce::uint32 at = juce::Time::getMillisecondCounter();
        if (ScreenDifference(now, before) != 0.0)
            sameSince = at;
        before = now;
        const bool drawn = !now.empty() && std::any_of(now.begin(), now.end(), [&](uint32_t p) { return p != now[0]; });
        return drawn && at - sameSince >= 500;
    }));

    struct BoxCase {
        const char* name;
        std::function<void()> open;  // shows a box over the area
        std::function<void()> close; // closes it as the program does
    };
    std::unique_ptr<juce::DialogWindow> box;
    const auto makeBox = [&] {
        box = std::make_unique<juce::DialogWindow>("Box", juce::Colour(0xFFFF00FFu), true, true);
        box->setUsingNativeTitleBar(true);
        box->setBounds(area.reduced(20));
        box->setVisible(true);
        box->toFront(false);
    };
    const BoxCase cases[] = {
        {"a box deleted", makeBox, [&] { box.reset(); }},
        {"a modal box ended",
         [&] {
             makeBox();
             box->enterModalState(false);
         },
         [&] {
             box->exitModalState(0);
             box.reset();
         }},
        {"a menu dismissed",
         [&] {
             juce::PopupMenu menu;
             for (int i = 1; i <= 8; ++i)
                 menu.addItem(i, "Entry " + juce::String(i));
             menu.showMenuAsync(
                 juce::PopupMenu::Options().withTargetScreenArea(area.withSize(1, 1).translated(30, 10)));
         },
         [] { juce::PopupMenu::dismissAllActiveMenus(); }},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(PumpUntil([&] { return ScreenDifference(ScreenPixels(area), before) > 0.05; }))
            << "the box never showed";
        c.close();
        const bool repainted = PumpUntil([&] { return ScreenDifference(ScreenPixels(area), before) < 0.001; });
        EXPECT_TRUE(repainted) << "the closed box's picture stayed: " << ScreenDifference(ScreenPixels(area), before);
        if (!repainted)
            SaveScreenPicture(area, juce::String("MainWindow_ClosedBoxPicture_") + c.name);
        // The next case starts from the window's own picture.
        window.repaint();
        PumpUntil([&] { return ScreenDifference(ScreenPixels(area), before) < 0.001; });
    }
}

TEST_F(MainWindowOnScreen, PanelFramesByPlace)
{
    SMasterWindow& window = Open();
    struct Place {
        int strip, column, count;
        const char* title;
        int id;
    };
    const Place places[] = {
        {0, 0, 1, "Store & Bin", 0}, {0, 1, 3, "Video", 2},
        {0, 1, 2, "Inspector", 3},   {0, 2, 3, "Inspector", 3},
        {0, 1, 4, "Inspector", 9},   {1, 0, 2, "Store Preview & Timeline", 8},
        {1, 1, 2, "VU Meter", 9},    {2, 0, 2, "Store Preview & Timeline", 9},
        {2, 3, 4, "VU Meter", 9},
    };
    // The window's own frames hold its panels; each place is asked for with those gone.
    window.SaveStateForShutdown();
    m_Window.reset();
    SUserPrefs::Get()->SetJuceWindowPositions(SString(u"100 100 1200 800 2 1 0 0 1 330 0"));
    SMasterWindow& second = Open();
    SWindowPanel* lower = second.GetContainer()->GetStrip(1)->GetPanel(0);
    second.GetContainer()->GetStrip(1)->DetachPanel(lower);
    delete lower;
    SWindowPanel* upper = second.GetContainer()->GetStrip(0)->GetPanel(0);
    second.GetContainer()->GetStrip(0)->DetachPanel(upper);
    delete upper;
    for (const Place& place : places) {
        std::unique_ptr<SWindowPanel> frame(second.CreatePanel(nullptr, place.column, place.strip, place.count));
        ASSERT_NE(frame, nullptr) << place.strip << "/" << place.column << "/" << place.count;
        EXPECT_EQ(frame->getName(), juce::String(place.title)) << place.strip << "/" << place.column;
        EXPECT_EQ(frame->GetPanelId(), place.id) << place.strip << "/" << place.column << "/" << place.count;
    }
    // A panel already framed gets no second frame.
    std::unique_ptr<SWindowPanel> store(second.CreatePanel(nullptr, 0, 0, 2));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(second.CreatePanel(nullptr, 0, 0, 3), nullptr);
}

TEST_F(MainWindowOnScreen, FirstRunIsCentredWithTheStripsAndTheBarBetweenThem)
{
    SMasterWindow& window = Open();
    EXPECT_TRUE(window.IsFirstUIRun());
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(window.getWidth(), 1100);
    EXPECT_EQ(window.getHeight(), 700);
    EXPECT_EQ(window.getBounds().getCentre().x, area.getCentre().x);
    EXPECT_NEAR(window.getBounds().getCentre().y, area.getCentre().y, 1);

    SVerticalStripContainer* content = window.GetContainer();
    ASSERT_NE(content, nullptr);
    SHorizontalWindowStrip* upper = content->GetStrip(0);
    SHorizontalWindowStrip* lower = content->GetStrip(1);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(content->GetStrip(2), nullptr);
    EXPECT_EQ(content->GetStrip(-1), nullptr);
    EXPECT_EQ(Titles(*upper), (std::vector<std::string>{"Store & Bin"}));
    EXPECT_EQ(Titles(*lower), (std::vector<std::string>{"Store Preview & Timeline", "VU Meter"}));
    SControlBar* bar = window.GetControlBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getHeight(), 44);
    EXPECT_EQ(upper->getBottom(), bar->getY());
    EXPECT_EQ(bar->getBottom(), lower->getY());
    EXPECT_EQ(lower->getBottom(), content->getHeight());
    // A single panel fills its strip; two share it with a 4-pixel bar.
    EXPECT_EQ(upper->GetPanel(0)->getWidth(), upper->getWidth());
    EXPECT_EQ(lower->GetPanel(0)->getWidth() + 4 + lower->GetPanel(1)->getWidth(), lower->getWidth());
}

TEST_F(MainWindowOnScreen, DraggingTheBarAndTheLayoutSurviveTwoRestarts)
{
    SMasterWindow& window = Open();
    window.setBounds(60, 40, 1400, 900);
    PumpUntil([&] { return window.GetContainer()->getHeight() > 800; });
    SControlBar* bar = window.GetControlBar();
    const int upperBefore = window.GetContainer()->GetStrip(0)->getHeight();

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    input.Aim(window);
    ASSERT_TRUE(PumpUntil([&] { return input.CanReach(*bar); }));
    // Grabbed between the edit tools and the transport, where no button lies.
    const juce::Point<int> grip(bar->getWidth() / 2 - 200, bar->getHeight() / 2);
    input.MoveTo(*bar, grip);
    input.Button(true);
    input.MoveTo(*bar, grip.translated(0, 60));
    input.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return window.GetContainer()->GetStrip(0)->getHeight() != upperBefore; }));
    input.AimNowhere();
    const int upper = window.GetContainer()->GetStrip(0)->getHeight();
    EXPECT_EQ(upper, upperBefore + 60);
    EXPECT_EQ(bar->getHeight(), 44);
    const int lowerLeft = window.GetContainer()->GetStrip(1)->GetPanel(0)->getWidth();
    Close();

    for (int run = 0; run < 2; ++run) {
        SMasterWindow& again = Open();
        EXPECT_FALSE(again.IsFirstUIRun());
        EXPECT_EQ(again.getBounds(), juce::Rectangle<int>(60, 40, 1400, 900)) << "run " << run;
        EXPECT_EQ(again.GetContainer()->GetStrip(0)->getHeight(), upper) << "run " << run;
        EXPECT_EQ(again.GetContainer()->GetStrip(1)->GetPanel(0)->getWidth(), lowerLeft) << "run " << run;
        Close();
    }
}

// A window the window manager maximised (it then fills the work area) comes back maximised, with the bounds it
// had before stored for its return; a window left partly off the screen, or bigger than it, comes back inside
// the work area.
TEST_F(MainWindowOnScreen, AMaximisedWindowComesBackMaximisedAndAMovedOneInsideTheScreen)
{
    SUserPrefs::Get()->SetFirstRunUI(1);
    SUserPrefs::Get()->SetJuceWindowPositions(SString(u"120 90 1200 800 2 1 0 0 2 400 0 1000"));
    SMasterWindow& window = Open();
    const juce::Rectangle<int> normal(120, 90, 1200, 800);
    ASSERT_EQ(window.getBounds(), normal);
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getDisplayForRect(normal)->userArea;
    EXPECT_FALSE(window.IsMaximisedOnScreen());

    // Maximised as a window manager does it: the window gets the whole work area.
    window.setBounds(area);
    ASSERT_TRUE(PumpUntil([&] { return window.getScreenBounds() == area; }));
    EXPECT_TRUE(window.IsMaximisedOnScreen());
    EXPECT_EQ(window.GetNormalBounds(), normal);
    Close();
    EXPECT_TRUE(SUserPrefs::Get()->GetJuceWindowMaximized());
    EXPECT_TRUE(SUserPrefs::Get()->GetJuceWindowPositions().GetJuceString().startsWith("120 90 1200 800 "));

    SMasterWindow& again = Open();
    ASSERT_TRUE(PumpUntil([&] { return again.getScreenBounds() == area; })) << again.getScreenBounds().toString();
    EXPECT_TRUE(again.IsMaximisedOnScreen());
    EXPECT_EQ(again.GetNormalBounds(), normal);
    // Back to normal (the window manager's restore gives the stored bounds), it stays so the next time.
    again.setFullScreen(false);
    again.setBounds(again.GetNormalBounds());
    ASSERT_TRUE(PumpUntil([&] { return again.getScreenBounds() == normal; }));
    Close();
    EXPECT_FALSE(SUserPrefs::Get()->GetJuceWindowMaximized());

    struct Case {
        const char* layout;
        juce::Rectangle<int> stored;
    };
    const Case cases[] = {
        // Moved down and right past the screen's edges.
        {" 2 1 0 0 2 400 0 1000", {area.getRight() - 300, area.getBottom() - 200, 1200, 800}},
        // Moved up and left past them.
        {" 2 1 0 0 2 400 0 1000", {area.getX() - 500, area.getY() - 60, 1200, 800}},
        // Bigger than the work area.
        {" 2 1 0 0 2 400 0 1000", {area.getX() - 10, area.getY(), area.getWidth() + 400, area.getHeight() + 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString());
        SUserPrefs::Get()->SetJuceWindowPositions(SString(
            juce::String(c.stored.getX()) + " " + juce::String(c.stored.getY()) + " " +
            juce::String(c.stored.getWidth()) + " " + juce::String(c.stored.getHeight()) + juce::String(c.layout)));
        SMasterWindow& placed = Open();
        ASSERT_TRUE(PumpUntil([&] { return placed.isShowing(); }));
        EXPECT_TRUE(area.contains(placed.getScreenBounds())) << placed.getScreenBounds().toString();
        EXPECT_EQ(placed.getWidth(), std::min(c.stored.getWidth(), area.getWidth()));
        Close();
    }
}

// The part of a component that shows on the screen: its bounds as far as every parent leaves them uncovered.
juce::Rectangle<int> MainWindowShownPart(juce::Component& component)
{
    juce::Rectangle<int> shown = component.getScreenBounds();
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        shown = shown.getIntersection(parent->getScreenBounds());
    return shown;
}

// A new user's first start shows the default layout (the store and bin above; the timeline and the level meter
// below). With the inspector or the markers beside the store, the results table and the inspector's page are laid
// out to the space they get: every column of the table shows whole, and the inspector's information and notes fit
// its width with no sideways scrolling.
TEST_F(MainWindowOnScreen, AFirstStartShowsTheDefaultLayoutAndPanelsFitTheirSpace)
{
    SMasterWindow& window = Open();
    ASSERT_TRUE(window.IsFirstUIRun());
    EXPECT_EQ(Titles(*window.GetContainer()->GetStrip(0)), std::vector<std::string>{"Store & Bin"});
    EXPECT_EQ(Titles(*window.GetContainer()->GetStrip(1)),
              (std::vector<std::string>{"Store Preview & Timeline", "VU Meter"}));
    SControlBar& bar = *window.GetControlBar();
    SStoreComponent* store = window.GetStorePanel();
    ASSERT_NE(store, nullptr);
    juce::TableListBox& table = store->GetTable();
    for (const bool inspector : {true, false}) {
        SCOPED_TRACE(inspector ? "inspector" : "markers");
        if (inspector)
            bar.ShowInspector();
        else
            bar.ShowMarkers();
        ASSERT_TRUE(PumpUntil([&] { return window.HasSwitchablePanelFrame() && table.isShowing(); }));
        ASSERT_TRUE(PumpUntil(Settled(window, 200)));
        const juce::Rectangle<int> shown = MainWindowShownPart(table);
        juce::TableHeaderComponent& header = table.getHeader();
        for (int i = 0; i < header.getNumColumns(true); ++i) {
            const int id = header.getColumnIdOfIndex(i, true);
            const juce::Rectangle<int> column = header.getColumnPosition(i) + header.getScreenPosition();
            EXPECT_TRUE(shown.contains(column.withHeight(1)))
                << "column " << header.getColumnName(id) << " at " << column.toString() << ", table shows "
                << shown.toString();
        }
    }
    bar.ShowInspector();
    SInspectorComponent* inspector = window.GetInspector();
    ASSERT_NE(inspector, nullptr);
    inspector->ShowStorePage();
    SInspectorStoreComponent::SInfoDisplay& info = inspector->GetStorePage()->GetInfoDisplay();
    ASSERT_TRUE(PumpUntil([&] { return info.isShowing() && info.getWidth() > 0; }));
    const juce::Rectangle<int> shownInfo = MainWindowShownPart(info);
    juce::TextEditor& notes = info.GetNotesEditor();
    EXPECT_LE(info.GetContent().getWidth(), info.getWidth()) << "the page scrolls sideways";
    EXPECT_EQ(MainWindowShownPart(notes).getWidth(), notes.getWidth()) << "the notes box is cut off";
    EXPECT_GE(notes.getWidth(), 100);
    EXPECT_TRUE(shownInfo.contains(notes.getScreenBounds().withHeight(1)));
}

TEST_F(MainWindowOnScreen, ADamagedStoredLayoutStartsWithEveryFrameAndNoNegativeWidth)
{
    struct Case {
        const char* layout;
        std::vector<std::string> upper, lower;
    };
    const Case cases[] = {
        // An extra panel index in each strip: each panel is framed once.
        {"100 50 1300 800 2 4 0 0 720 1100 1200 3 400 0 700 900",
         {"Store & Bin", "Inspector"},
         {"Store Preview & Timeline", "VU Meter"}},
        // Positions out of order, a strip boundary above the window.
        {"100 50 1300 800 2 2 0 900 100 2 -500 800 20",
         {"Store & Bin", "Inspector"},
         {"Store Preview & Timeline", "VU Meter"}},
        // Too big a window and no panels counted.
        {"0 0 9000 9000 2 0 0 0 0", {"Store & Bin"}, {"Store Preview & Timeline"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        SUserPrefs::Get()->SetFirstRunUI(1);
        SUserPrefs::Get()->SetJuceWindowPositions(SString::FromUTF8(c.layout));
        SMasterWindow& window = Open();
        EXPECT_LE(window.getWidth(), 5000);
        EXPECT_LE(window.getHeight(), 3000);
        for (int s = 0; s < 2; ++s) {
            SHorizontalWindowStrip* strip = window.GetContainer()->GetStrip(s);
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(Titles(*strip), s == 0 ? c.upper : c.lower);
            EXPECT_GE(strip->getHeight(), s == 0 ? 330 : 200);
            for (int i = 0; i < strip->GetNumPanels(); ++i) {
                EXPECT_GT(strip->GetPanel(i)->getWidth(), 0) << "strip " << s << " panel " << i;
                EXPECT_GE(strip->GetPanel(i)->getX(), 0);
            }
        }
        Close();
    }
}

TEST_F(MainWindowOnScreen, TheWindowsPeriodicWorkRunsOnlyBetweenInitAndShutdown)
{
    SApplicationController* controller = SApplicationController::Get();
    controller->OnPeriodicalAction(); // no window yet: nothing to reach
    m_Window = std::make_unique<SMasterWindow>();
    EXPECT_TRUE(SMasterWindow::IsInitializing());
    controller->OnPeriodicalAction();
    EXPECT_EQ(m_Window->GetPeriodicActionCount(), 0);
    m_Window->Init();
    EXPECT_FALSE(SMasterWindow::IsInitializing());
    controller->OnPeriodicalAction();
    controller->OnPeriodicalAction();
    EXPECT_EQ(m_Window->GetPeriodicActionCount(), 2);
    m_Window->SaveStateForShutdown();
    EXPECT_TRUE(SMasterWindow::IsShuttingDown());
    controller->OnPeriodicalAction();
    EXPECT_EQ(m_Window->GetPeriodicActionCount(), 2);
    m_Window.reset();
    EXPECT_EQ(SMasterWindow::GetMainWindow(), nullptr);
    EXPECT_FALSE(SMasterWindow::IsShuttingDown());
    controller->OnPeriodicalAction();
}

TEST_F(MainWindowOnScreen, TheLastActiveFrameIsOutlinedAndFocused)
{
    SMasterWindow& window = Open();
    SHorizontalWindowStrip* lower = window.GetContainer()->GetStrip(1);
    SWindowPanel* meter = lower->GetPanel(1);
    FakeInput input;
    input.Aim(window);
    ASSERT_TRUE(PumpUntil([&] { return input.CanReach(*meter); }));
    input.MoveTo(*meter);
    input.Button(true);
    input.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return SWindowPanel::GetLastActivePanel() == meter; }));
    input.AimNowhere();
    EXPECT_EQ(window.GetFocusedPanelId(), 9);
    // The tab panel's frame stands for its selected tab: "Clip Preview".
    SWindowPanel* timeline = lower->GetPanel(0);
    timeline->Activate();
    EXPECT_EQ(window.GetFocusedPanelId(), 8);
    lower->RemovePanel(timeline);
    EXPECT_EQ(SWindowPanel::GetLastActivePanel(), nullptr);
    EXPECT_EQ(lower->GetNumPanels(), 1);
    EXPECT_EQ(lower->GetPanel(0)->getWidth(), lower->getWidth());
}

TEST_F(MainWindowOnScreen, ATabSwitchMovesTheFocusOnlyInTheActiveWindow)
{
    SMasterWindow& window = Open();
    SStoreBinTabComponent* tabs = window.GetStoreBinTabs();
    ASSERT_NE(tabs, nullptr);
    // Another window has the keyboard.
    juce::Component other;
    other.setSize(120, 80);
    TestWindow otherWindow(other, 0, 0, "MainWindow_OtherWindow");
    FakeInput input;
    input.Aim(otherWindow);
    ASSERT_TRUE(PumpUntil([&] { return input.Focus(otherWindow) && otherWindow.isActiveWindow(); }));
    ASSERT_FALSE(window.isActiveWindow());
    const int before = window.GetFocusedPanelId();
    ASSERT_NE(before, SMasterWindow::kPanelBin);
    tabs->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabBin);
    EXPECT_EQ(window.GetFocusedPanelId(), before);
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE(focused == nullptr || !window.isParentOf(focused));

    // In the active window the focus follows the tab.
    input.Aim(window);
    ASSERT_TRUE(PumpUntil([&] { return input.Focus(window) && window.isActiveWindow(); }));
    tabs->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabSearch);
    EXPECT_EQ(window.GetFocusedPanelId(), SMasterWindow::kPanelStore);
    tabs->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabBin);
    EXPECT_EQ(window.GetFocusedPanelId(), SMasterWindow::kPanelBin);
    input.AimNowhere();
}

// Init hands the keyboard to the store panel: the window opens ready for the user's search.
TEST_F(MainWindowOnScreen, InitGivesTheStorePanelTheKeyboard)
{
    SMasterWindow& window = Open();
    SStoreComponent* store = window.GetStorePanel();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return store->hasKeyboardFocus(true); }))
        << "focused: "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? juce::Component::getCurrentlyFocusedComponent()->getName().toStdString()
                : std::string("nothing"));
}

// The window's end releases the drawings of the images that all timeline items share (framework components,
// which must not outlive the framework); the items of a later window load them again.
TEST_F(MainWindowOnScreen, ItsEndReleasesTheTimelineItemsSharedDrawings)
{
    const auto drawings = [] {
        std::vector<bool> held;
        for (int mark = 0; mark < STrackItem::kMarkCount; ++mark) {
            const STimelineImage* image = STrackItem::GetMarkImage(STrackItem::eMarkImage(mark));
            held.push_back(image != nullptr && image->GetDrawable() != nullptr);
        }
        held.push_back(STrackGroup::GetMoodIcon() != nullptr && STrackGroup::GetMoodIcon()->GetDrawable() != nullptr);
        return held;
    };
    const std::vector<bool> all(STrackItem::kMarkCount + 1, true);
    Open();
    {
        STrackGroup group;
    }
    EXPECT_EQ(drawings(), all);

    Close();
    EXPECT_EQ(drawings(), std::vector<bool>(all.size(), false));

    Open();
    {
        STrackGroup group;
    }
    EXPECT_EQ(drawings(), all);
}

} // namespace
} // namespace tf::test
