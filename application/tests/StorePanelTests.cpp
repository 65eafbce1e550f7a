// The store panel: its results table model over hand-made rows, and the
// panel itself over the starter library, driven by real keys (XTest).
#include "CueCatalogueGenerator.h"
#include "StorePanelTestSupport.h"

#include "SAppPrefs.h"
#include "SLogFile.h"
#include "SStatusBarComponent.h"
#include "SStoreBinTabComponent.h"
#include "SStoreComponent.h"
#include "SStoreTableModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A display row: id, name, album, intensity, two tempos, favourite, files on this computer, owned.
SUICueInfoPtr StoreTestRow(long id, const char* name, const char* album, long intensity, double tempo, double tempo2,
                           bool favorite = false, bool online = true, bool owned = true)
{
    const std::string idText = std::to_string(id), intensityText = std::to_string(intensity);
    const std::string tempoText = std::to_string(tempo), tempo2Text = std::to_string(tempo2);
    return std::make_shared<SUICueInfo>(idText.c_str(), name, intensityText.c_str(), "1", album, tempoText.c_str(),
                                        tempo2Text.c_str(), "0", online ? "1" : "0", owned ? "1" : "0",
                                        favorite ? "1" : "0");
}

std::vector<long> StoreTestIds(const std::vector<SUICueInfoPtr>& rows)
{
    std::vector<long> ids;
    for (const SUICueInfoPtr& row : rows)
        ids.push_back(row ? row->GetID() : 0);
    return ids;
}

class StoreTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        m_Model.SetResults(&m_Rows);
        m_Model.SetTable(&m_Table);
        m_Table.setModel(&m_Model);
    }
    std::vector<SUICueInfoPtr> m_Rows;
    SStoreTableModel m_Model;
    juce::TableListBox m_Table;
};

TEST_F(StoreTableModelTest, SortsStablyByEachColumnWithEmptyEntriesLast)
{
    // Rows 1 and 2 tie on every key but the name; 3 differs; an empty entry sits in the middle.
    const auto fill = [this] {
        m_Rows = {StoreTestRow(1, "beta", "Album", 500, 120, 120), StoreTestRow(2, "Alpha", "album", 500, 120, 120),
                  nullptr, StoreTestRow(3, "gamma", "Zoo", 100, 90, 90, true, false, false)};
    };
    struct Case {
        int column;
        bool forwards;
        std::vector<long> order;
    };
    const Case cases[] = {
        {SStoreTableModel::kColumnName, true, {2, 1, 3, 0}},
        {SStoreTableModel::kColumnName, false, {3, 1, 2, 0}},
        {SStoreTableModel::kColumnAlbum, true, {1, 2, 3, 0}}, // "Album" and "album" tie: order kept
        {SStoreTableModel::kColumnAlbum, false, {3, 1, 2, 0}},
        {SStoreTableModel::kColumnIntensity, true, {3, 1, 2, 0}},
        {SStoreTableModel::kColumnIntensity, false, {1, 2, 3, 0}},
        {SStoreTableModel::kColumnTempo, true, {3, 1, 2, 0}},
        {SStoreTableModel::kColumnLike, false, {3, 1, 2, 0}},
        {SStoreTableModel::kColumnLike, true, {1, 2, 3, 0}},
        {SStoreTableModel::kColumnStatus, false, {3, 1, 2, 0}}, // a store cue's icon kind is above an installed one's
        {0, true, {1, 2, 0, 3}},                                // no column: the order stays
        {7, true, {1, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.forwards ? " up" : " down"));
        fill();
        m_Model.sortOrderChanged(c.column, c.forwards);
        EXPECT_EQ(StoreTestIds(m_Rows), c.order);
    }
    // Down and up again on equal keys gives the ties their earlier order back.
    fill();
    m_Model.sortOrderChanged(SStoreTableModel::kColumnTempo, false);
    m_Model.sortOrderChanged(SStoreTableModel::kColumnTempo, true);
    EXPECT_EQ(StoreTestIds(m_Rows), (std::vector<long>{3, 1, 2, 0}));
}

TEST_F(StoreTableModelTest, TooltipsAndCellsOfEveryKindOfRow)
{
    m_Rows = {StoreTestRow(1, "A", "X", 1, 1, 1, false, true, true),
              StoreTestRow(2, "B", "X", 1, 1, 1, false, false, true),
              StoreTestRow(3, "C", "X", 1, 1, 1, false, false, false), nullptr};
    EXPECT_EQ(m_Model.getCellTooltip(0, 1), "Installed");
    EXPECT_EQ(m_Model.getCellTooltip(1, 1), "Missing Sound Files");
    EXPECT_EQ(m_Model.getCellTooltip(2, 1), "Store");
    EXPECT_EQ(m_Model.getCellTooltip(0, 2), "Double-click to toggle Favorite on/off");
    EXPECT_EQ(m_Model.getCellTooltip(0, 3), "");
    EXPECT_EQ(m_Model.getCellTooltip(3, 1), "");
    EXPECT_EQ(m_Model.getCellTooltip(9, 2), "");
    // An empty entry gets no component, and its old one goes.
    EXPECT_EQ(m_Model.refreshComponentForCell(3, 2, false, new juce::Component()), nullptr);
    std::unique_ptr<juce::Component> like(m_Model.refreshComponentForCell(0, 2, false, nullptr));
    if (like != nullptr) {
        bool self = true, children = true;
        like->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_FALSE(children);
    }
    // Painting an empty row or a row beyond the results draws no text and does not fail.
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    m_Model.paintCell(g, 3, 3, 100, 20, false);
    m_Model.paintCell(g, 9, 3, 100, 20, false);
    EXPECT_EQ(image.getPixelAt(50, 10).getAlpha(), 0);
}

// A cell that shows its row's state already is kept when the table asks again (the table asks at every change of
// its rows or columns); one whose row changed is made anew.
TEST_F(StoreTableModelTest, ACellIsKeptWhileItShowsItsRowsStateAndMadeAnewWhenTheRowChanged)
{
    m_Rows = {StoreTestRow(1, "A", "X", 1, 1, 1, false, true, true)};
    for (const int column : {1, 2}) {
        SCOPED_TRACE(column);
        juce::Component* cell = m_Model.refreshComponentForCell(0, column, false, nullptr);
        ASSERT_NE(cell, nullptr);
        // Marked, so that a new cell at the old one's address does not pass for it.
        cell->setComponentID("the first cell");
        cell = m_Model.refreshComponentForCell(0, column, false, cell);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getComponentID(), "the first cell");
        // The row is now a favourite and no longer installed: the old cell goes, a new one shows the row.
        m_Rows[0] = StoreTestRow(1, "A", "X", 1, 1, 1, true, false, false);
        std::unique_ptr<juce::Component> renewed(m_Model.refreshComponentForCell(0, column, false, cell));
        ASSERT_NE(renewed.get(), nullptr);
        EXPECT_EQ(renewed->getComponentID(), "");
        m_Rows[0] = StoreTestRow(1, "A", "X", 1, 1, 1, false, true, true);
    }
}

TEST_F(StoreTableModelTest, NearestRowsByTempoAndIntensity)
{
    m_Rows = {StoreTestRow(1, "a", "X", 300, 120, 120),
              StoreTestRow(2, "b", "X", 340, 120.5, 120.5),
              nullptr,
              StoreTestRow(3, "c", "X", 400, 0, 0),
              StoreTestRow(4, "d", "X", 350, 125, 125),
              StoreTestRow(5, "e", "X", 360, 121, 121),
              StoreTestRow(6, "f", "X", 9999, 119, 119)};
    m_Table.updateContent();
    EXPECT_EQ(m_Model.SelectByTempo(120.0f, true), 5); // skips 120.5, takes 121
    EXPECT_EQ(m_Table.getSelectedRow(), 5);
    EXPECT_EQ(m_Model.SelectByTempo(120.0f, false), 6); // 119; never the row at 0
    EXPECT_EQ(m_Model.SelectByTempo(119.0f, false), -1);
    EXPECT_EQ(m_Table.getSelectedRow(), 6);             // left alone
    EXPECT_EQ(m_Model.SelectByIntensity(300, true), 4); // 350, not 340, not 9999
    EXPECT_EQ(m_Model.SelectByIntensity(400, true), -1);
    EXPECT_EQ(m_Model.SelectByIntensity(400, false), 4); // 350: 360 is too close
    EXPECT_EQ(m_Model.FindRowByTempo(121), 5);           // exact
    EXPECT_EQ(m_Model.FindRowByTempo(0), 3);
    EXPECT_EQ(m_Model.FindRowByTempo(123), 4); // 125 and 121 are as near: the first row of them
    EXPECT_EQ(m_Model.FindRowByTempo(118), 6); // 119, never the row without a tempo
    EXPECT_EQ(m_Model.FindRowByTempo(60), 6);
    EXPECT_EQ(m_Model.FindRowOfCue(4), 4);
    EXPECT_EQ(m_Model.FindRowOfCue(0), -1);
    m_Rows.clear();
    EXPECT_EQ(m_Model.SelectByIntensity(0, true), -1);
}

TEST(StoreBinTabsTest, StatusBarOverTheTabBarAndFocusIdsByTab)
{
    juce::MessageManager::getInstance();
    juce::Component store, bin, status;
    SStoreBinTabComponent tabs(&store, &bin, &status);
    tabs.setSize(650, 350);
    EXPECT_EQ(status.getBounds(), juce::Rectangle<int>(100, 0, 550, 30));
    EXPECT_EQ(status.getParentComponent(), &tabs);
    EXPECT_EQ(tabs.GetFocusPanelId(), 0);
    tabs.GetTabs()->setCurrentTabIndex(1);
    EXPECT_EQ(tabs.GetFocusPanelId(), 1);
    tabs.GetTabs()->addTab("Other", juce::Colours::black, nullptr, false);
    tabs.GetTabs()->setCurrentTabIndex(2);
    EXPECT_EQ(tabs.GetFocusPanelId(), 10);
}

} // namespace

namespace tf::test {
namespace {

class TempestoStorePanelOnScreen : public StorePanelFixture {};

TEST_F(TempestoStorePanelOnScreen, ConstructionLogsItsStepsAndLeavesThePanelWaitingForItsSetUp)
{
    SUserPrefs::Get()->SetZVDefaultLength(3.0);
    SStoreComponent panel;
    std::vector<std::string> store;
    for (const std::string& line : LogLines())
        if (line.find("Store window") != std::string::npos || line.find("Store table") != std::string::npos)
            store.push_back(line.substr(line.find("Store ")));
    ASSERT_GE(store.size(), 3u);
    EXPECT_EQ(store.front(), "Store table model create");
    EXPECT_EQ(store[1], "Store window create...");
    EXPECT_EQ(store.back(), "Store window create done");
    EXPECT_NE(std::find(store.begin(), store.end(), "Store window create cue table"), store.end());
    EXPECT_EQ(panel.GetDefaultLength(), STime(5.0));
    EXPECT_DOUBLE_EQ(SUserPrefs::Get()->GetZVDefaultLength(), 5.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.GetFilterBox(i).getNumItems(), 1);
        EXPECT_EQ(panel.GetFilterBox(i).getText(), "Loading...");
        EXPECT_FALSE(panel.GetFilterBox(i).getWantsKeyboardFocus());
    }
    EXPECT_EQ(panel.GetCountLabel().getText(), "xx Items");
    EXPECT_FALSE(panel.GetTapButton().isVisible());
    EXPECT_FALSE(panel.GetSearchButton().getWantsKeyboardFocus());
    EXPECT_TRUE(panel.GetTable().getWantsKeyboardFocus());
    // Not the consumer edition: neither the box nor its caption.
    EXPECT_EQ(panel.GetShowProButton().getParentComponent(), nullptr);
    EXPECT_EQ(panel.GetShowProLabel().getParentComponent(), nullptr);
    EXPECT_EQ(panel.GetSearchBox().getTextToShowWhenEmpty(), "Search...");
}

TEST_F(TempestoStorePanelOnScreen, TheConsumerEditionShowsProLicensesOffAndAddsItsScope)
{
    SAppPrefs::Get()->SetConsumerApp(true);
    SUserPrefs::Get()->SetShowConsumerCues(false);
    SStoreComponent& panel = Open();
    EXPECT_EQ(panel.GetShowProButton().getParentComponent(), &panel);
    EXPECT_FALSE(panel.GetShowProButton().getToggleState());
    EXPECT_TRUE(SUserPrefs::Get()->GetShowConsumerCues());
    EXPECT_NE(std::find(panel.GetScopeIds().begin(), panel.GetScopeIds().end(), long(kScopeConsumer)),
              panel.GetScopeIds().end());
    EXPECT_EQ(panel.GetLengthEdit().getY(), 92);
    SAppPrefs::Get()->SetConsumerApp(false);
}

TEST_F(TempestoStorePanelOnScreen, SetUpListsTheStarterLibraryByNameAndLaysOutByWidth)
{
    SStoreComponent& panel = Open(849);
    EXPECT_EQ(panel.GetResults().size(), 12u);
    EXPECT_EQ(panel.GetCountLabel().getText(), "12 items.");
    std::vector<std::string> names = RowNames(panel);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(panel.GetTable().getX(), 341);
    EXPECT_EQ(panel.GetLengthEdit().getY(), 32);
    panel.setSize(850, 420);
    EXPECT_EQ(panel.GetTable().getX(), 418);
    EXPECT_FALSE(panel.GetScopeBoxes().empty());
    EXPECT_EQ(panel.GetShownCue().GetID(), 0);
    EXPECT_FALSE(panel.IsSensoryItemEnabled(1));
    EXPECT_TRUE(panel.IsSensoryItemEnabled(6));
}

TEST_F(TempestoStorePanelOnScreen, TypingSearchesOnceASecondAfterTheLastKeyAndReturnOnlyRecords)
{
    SStoreComponent& panel = Open();
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    TypeIntoSearchBox(input, "Stor");
    ASSERT_TRUE(PumpUntil([&] { return panel.GetSearchText().ToUTF8() == "Stor"; }));
    input.Keys("m\n");
    ASSERT_TRUE(PumpUntil([&] { return panel.GetSearchText().ToUTF8() == "Storm"; }));
    // Return recorded the search but ran none.
    EXPECT_EQ(panel.GetResults().size(), 12u);
    EXPECT_TRUE(panel.GetPrevSearchButton().isEnabled() || panel.GetTempesto().IsPreviousSearchAvailable());
    const auto typed = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(PumpUntil([&] { return panel.GetResults().size() == 1; }));
    EXPECT_GE(juce::Time::getMillisecondCounter() - typed, 900u);
    EXPECT_EQ(RowNames(panel), std::vector<std::string>{"Storm Front"});
    EXPECT_EQ(panel.GetCountLabel().getText(), "1 item.");

    input.Keys("zz");
    ASSERT_TRUE(PumpUntil([&] { return panel.GetResults().empty(); }));
    EXPECT_EQ(panel.GetCountLabel().getText(), "0 items.");
}

TEST_F(TempestoStorePanelOnScreen, SearchTextsReachTheLibraryAsTyped)
{
    SStoreComponent& panel = Open();
    // Quotes, LIKE's wildcards and SQL find what their words find, taken as they stand.
    struct Case {
        const char16_t* text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {u"Storm", {"Storm Front"}},
        {u"\"Storm\"", {"Storm Front"}},
        {u"\"storm front\"", {"Storm Front"}},
        {u"St%rm", {}},
        {u"St_rm", {}},
        {u"100%", {}},
        {u"Storm' --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        panel.SearchForText(SString(c.text));
        EXPECT_EQ(panel.GetSearchBox().getText(), SString(c.text).GetJuceString());
        EXPECT_EQ(RowNames(panel), c.rows);
    }
    panel.SearchForText(SString());
    EXPECT_EQ(panel.GetResults().size(), 12u); // the catalogue is unchanged
}

TEST_F(TempestoStorePanelOnScreen, MoreLikeThisAndPrevSearch)
{
    SStoreComponent& panel = Open();
    const long cue = 9001008; // "Open Road"
    panel.SelectCueById(cue);
    ASSERT_EQ(panel.GetShownCue().GetID(), cue);
    const eQueryCueType filter1 = panel.GetFilterType(0);
    const long value1 = panel.GetFilterValue(0);
    panel.SensorySearch(1);
    EXPECT_EQ(panel.GetSearchBox().getText(), "L 9001008");
    EXPECT_EQ(panel.GetTable().getHeader().getSortColumnId(), 0);
    // The cues that share more than five words with it, the most first: the cue itself, then its likes,
    // each pair as the catalogue's words make them; the cue stays shown, its row selected.
    EXPECT_EQ(RowNames(panel), (std::vector<std::string>{"Open Road", "Copper Fields"}));
    const int row = panel.GetTableModel().FindRowOfCue(cue);
    ASSERT_GE(row, 0);
    EXPECT_EQ(panel.GetShownCue().GetID(), cue);
    EXPECT_EQ(panel.GetTable().getSelectedRow(), row);

    // Back: the earlier search's text and filters.
    panel.buttonClicked(&panel.GetPrevSearchButton());
    EXPECT_EQ(panel.GetSearchBox().getText(), "");
    EXPECT_EQ(panel.GetResults().size(), 12u);
    EXPECT_EQ(panel.GetFilterType(0), filter1);
    EXPECT_EQ(panel.GetFilterValue(0), value1);
    panel.SelectCueById(cue);
}

TEST_F(TempestoStorePanelOnScreen, ATappedTempoShowsTheNearestCueOfItsRange)
{
    SStoreComponent& panel = Open();
    // The tap's text asks for the cues within 5 bpm; the one nearest the tapped tempo is shown, though no cue
    // has exactly that tempo.
    for (const int tapped : {92, 95, 118}) {
        SCOPED_TRACE(tapped);
        std::vector<std::pair<double, std::string>> inRange;
        for (const SStarterCue& spec : SStarterLibrary::Cues())
            if (spec.tempo >= tapped - 5.5 && spec.tempo < tapped + 5.5)
                inRange.emplace_back(spec.tempo, spec.name);
        std::sort(inRange.begin(), inRange.end());
        ASSERT_FALSE(inRange.empty());
        const auto nearest = std::min_element(inRange.begin(), inRange.end(), [tapped](const auto& a, const auto& b) {
            return std::abs(a.first - tapped) < std::abs(b.first - tapped);
        });
        EXPECT_NE(nearest->first, static_cast<double>(tapped));
        panel.SearchByTempo(tapped, SString::Formatted(u"T %d-%d, Tap = %d", tapped - 5, tapped + 5, tapped));
        std::vector<std::string> names;
        for (const auto& entry : inRange)
            names.push_back(entry.second);
        EXPECT_EQ(RowNames(panel), names); // sorted by tempo
        EXPECT_EQ(panel.GetShownCue().GetName().ToUTF8(), nearest->second);
        EXPECT_EQ(panel.GetTable().getSelectedRow(), static_cast<int>(nearest - inRange.begin()));
    }
    EXPECT_EQ(panel.GetShownCue().GetName().ToUTF8(), "Open Road"); // 120 bpm for a tap of 118
}

TEST_F(TempestoStorePanelOnScreen, SortingReselectsTheShownCueAndTypeAheadWraps)
{
    SStoreComponent& panel = Open();
    const long cue = 9001002; // "Slow Tide"
    panel.SelectCueById(cue);
    panel.GetTable().getHeader().setSortColumnId(SStoreTableModel::kColumnTempo, false);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetResults().front()->GetName().ToUTF8() == "Last Lap"; }));
    EXPECT_EQ(panel.GetTable().getSelectedRow(), panel.GetTableModel().FindRowOfCue(cue));
    EXPECT_EQ(panel.GetShownCue().GetID(), cue);

    // By name, select the last row, type "r": wraps to "Rooftop Chase"? No: the search starts at row 0.
    panel.GetTable().getHeader().setSortColumnId(SStoreTableModel::kColumnName, true);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetResults().front()->GetName().ToUTF8() == "Copper Fields"; }));
    const int last = int(panel.GetResults().size()) - 1;
    panel.SelectCueById(panel.GetResults()[size_t(last)]->GetID()); // "Storm Front"
    // A click on the selected row gives the table the keyboard.
    FakeInput input;
    input.Aim(panel.GetTable());
    panel.GetTable().scrollToEnsureRowIsOnscreen(last);
    const auto cell = panel.GetTable().getCellPosition(SStoreTableModel::kColumnName, last, true);
    ASSERT_TRUE(PumpUntil([&] { return input.CanReach(panel.GetTable()) && input.Focus(panel.GetTable()); }));
    input.MoveTo(panel.GetTable(), cell.getCentre());
    ASSERT_TRUE(PumpUntil([&] { return panel.GetTable().isMouseOver(true); }));
    input.Button(true);
    input.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetTable().hasKeyboardFocus(true); }));
    ASSERT_EQ(panel.GetTable().getSelectedRow(), last);
    input.Keys("s");
    ASSERT_TRUE(PumpUntil([&] { return panel.GetShownCue().GetName().ToUTF8() == "Signal Fire"; }));
    input.Keys("S"); // upper case is not the table's
    input.Keys("t");
    ASSERT_TRUE(PumpUntil([&] { return panel.GetTypeAhead() == "st" || panel.GetTypeAhead().isEmpty(); }));
    // "st" from "Signal Fire" onwards: "Storm Front", never the selected row itself.
    EXPECT_EQ(panel.GetShownCue().GetName().ToUTF8(), "Storm Front");
}

TEST_F(TempestoStorePanelOnScreen, DoubleClickOnLikeFlipsTheFavouriteWithoutPlaying)
{
    SStoreComponent& panel = Open();
    const int row = panel.GetTableModel().FindRowOfCue(9001003);
    ASSERT_GE(row, 0);
    const bool before = panel.GetResults()[size_t(row)]->IsFavorite();
    const auto bounds = panel.GetTable().getCellPosition(SStoreTableModel::kColumnLike, row, true);
    FakeInput input;
    input.Aim(panel.GetTable());
    ASSERT_TRUE(PumpUntil([&] { return input.CanReach(panel.GetTable()); }));
    input.MoveTo(panel.GetTable(), bounds.getCentre());
    ASSERT_TRUE(PumpUntil([&] { return panel.GetTable().isMouseOver(true); }));
    for (int i = 0; i < 2; ++i) {
        input.Button(true);
        input.Button(false);
    }
    ASSERT_TRUE(PumpUntil([&] {
        const int now = panel.GetTableModel().FindRowOfCue(9001003);
        return now >= 0 && panel.GetResults()[size_t(now)]->IsFavorite() != before;
    }));
    EXPECT_FALSE(panel.GetTempesto().IsPlaying());
    SCueInfo stored;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(9001003, stored));
    EXPECT_NE(stored.IsFavorite(), before);
}

TEST_F(TempestoStorePanelOnScreen, ShowProLicensesKeepsTheFilterValuesThatStillExist)
{
    // Half of the starter cues are of the consumer catalogue too.
    {
        SFileSpec file = SLocation::Get()->GetFolder(kFolderLibraries);
        file.AppendToPath(u"Local.ovdb", false);
        SSQLDatabase db;
        ASSERT_EQ(db.Open(file), 0);
        ASSERT_EQ(db.Execute("UPDATE Cues SET IsConsumer = (CueID % 2) WHERE CueID BETWEEN 9001001 AND 9001012",
                             SSQLParams{}),
                  0);
        db.Close();
    }
    SAppPrefs::Get()->SetConsumerApp(true);
    SStoreComponent& panel = Open();
    juce::ComboBox& values = panel.GetFilterBox(1);
    const auto texts = [&values] {
        std::vector<juce::String> all;
        for (int i = 1; i < values.getNumItems(); ++i) // after the first item, "All ..."
            all.push_back(values.getItemText(i));
        return all;
    };
    const auto showPro = [&](bool on, const juce::String& kept) {
        panel.GetShowProButton().setToggleState(on, juce::sendNotificationSync);
        EXPECT_EQ(SUserPrefs::Get()->GetShowConsumerCues(), !on);
        EXPECT_TRUE(PumpUntil([&] { return values.getText() == kept; })) << values.getText() << " for " << kept;
    };
    const std::vector<juce::String> consumer = texts();
    ASSERT_FALSE(consumer.empty());
    values.setText(consumer.front(), juce::sendNotificationSync);
    const size_t narrowed = panel.GetResults().size();

    // A value of the consumer catalogue is one of the whole catalogue: kept both ways.
    showPro(true, consumer.front());
    const std::vector<juce::String> all = texts();
    EXPECT_GE(all.size(), consumer.size());
    showPro(false, consumer.front());
    EXPECT_TRUE(PumpUntil([&] { return panel.GetResults().size() == narrowed; })) << panel.GetResults().size();

    // A value of the professional cues alone is gone from the consumer list: the first item instead.
    const auto proOnly = std::find_if(all.begin(), all.end(), [&](const juce::String& text) {
        return std::find(consumer.begin(), consumer.end(), text) == consumer.end();
    });
    if (proOnly != all.end()) {
        showPro(true, consumer.front());
        values.setText(*proOnly, juce::sendNotificationSync);
        showPro(false, values.getItemText(0));
    }
    SAppPrefs::Get()->SetConsumerApp(false);
}

TEST_F(TempestoStorePanelOnScreen, SameComposerWithoutAComposerDoesNothing)
{
    // A generated cue in the starter library, listed without any contributor.
    const GeneratedCue cue = MakeCue(9100001, 1);
    SFileSpec file = SLocation::Get()->GetFolder(kFolderLibraries);
    file.AppendToPath(u"Local.ovdb", false);
    SSQLDatabase db;
    ASSERT_EQ(db.Open(file), 0);
    ASSERT_EQ(
        db.Execute("INSERT INTO Cues(CueID, CueName, Type, Description, Description2, Tempo, Tempo2, Intensity, "
                   "IsMLM, IsConsumer) VALUES(?, ?, 'Music', ?, ?, ?, ?, ?, 0, 0)",
                   SSQLParams{cue.id, cue.name, cue.description, cue.description, cue.tempo, cue.tempo, cue.intensity}),
        0);
    ASSERT_EQ(db.Execute("INSERT INTO Links(LinkCueID, LinkLibID) SELECT ?, LinkLibID FROM Links WHERE LinkCueID = "
                         "9001001",
                         SSQLParams{cue.id}),
              0);
    // Of the starter cues' kind and ownership, so that the panel's scopes list it.
    ASSERT_EQ(db.Execute("UPDATE Cues SET IsMLM = (SELECT IsMLM FROM Cues WHERE CueID = 9001001) WHERE CueID = ?",
                         SSQLParams{cue.id}),
              0);
    ASSERT_EQ(db.Execute("INSERT OR REPLACE INTO UserCueInfo(CueID, IsOwned, IsSingle) SELECT ?, IsOwned, IsSingle "
                         "FROM UserCueInfo WHERE CueID = 9001001",
                         SSQLParams{cue.id}),
              0);
    db.Close();
    SLibraryMgr::Get()->CreateUILibrary(); // as after any change of the library
    SStoreComponent& panel = Open();
    ASSERT_EQ(panel.GetResults().size(), 13u);
    panel.SelectCueById(cue.id);
    ASSERT_EQ(panel.GetShownCue().GetID(), cue.id);
    std::vector<long> composers;
    panel.GetShownCue().GetComposerIDs(composers);
    ASSERT_TRUE(composers.empty());
    const bool history = panel.GetTempesto().IsPreviousSearchAvailable();
    panel.SensorySearch(8);
    EXPECT_EQ(panel.GetResults().size(), 13u);
    EXPECT_EQ(panel.GetShownCue().GetID(), cue.id);
    EXPECT_EQ(panel.GetSearchBox().getText(), "");
    EXPECT_EQ(panel.GetTempesto().IsPreviousSearchAvailable(), history); // no search was recorded
    // A starter cue's composer does search.
    panel.SelectCueById(9001001);
    panel.SensorySearch(8);
    EXPECT_LT(panel.GetResults().size(), 13u);
    EXPECT_FALSE(panel.GetResults().empty());
}

TEST_F(TempestoStorePanelOnScreen, DestructionSavesEveryScopeBox)
{
    SStoreComponent& panel = Open();
    ASSERT_GE(panel.GetScopeBoxes().size(), 2u);
    std::vector<bool> wanted;
    for (const auto& box : panel.GetScopeBoxes()) {
        box->m_button.setToggleState(!box->m_button.getToggleState(), juce::dontSendNotification);
        wanted.push_back(box->m_button.getToggleState());
    }
    m_Window.reset();
    m_Panel.reset();
    std::vector<SStringIDValueContainer> scopes;
    SLibraryMgr::Get()->GetScopeValues(scopes);
    ASSERT_EQ(scopes.size(), wanted.size());
    for (size_t i = 0; i < scopes.size(); ++i)
        EXPECT_EQ(scopes[i].on, wanted[i]) << scopes[i].label.ToUTF8();
}

} // namespace
} // namespace tf::test
