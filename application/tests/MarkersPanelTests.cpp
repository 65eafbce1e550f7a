// The "Markers" panel in the real main window: the rows follow the current
// document's marker track without undo steps of their own, edits in the
// cells are undo steps (a time that does not parse shows the old time
// again), rows chosen with real clicks set the spotting range, "Remove
// Marker" deletes the first selected marker only, the timeline's marker
// selection selects its row, and closing the document empties the table.
#include "StarterWindowTestSupport.h"

#include "SElementMarker.h"
#include "SJuceTimelineView.h"
#include "SMarkersComponent.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SStoreComponent.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STempoTableModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MarkersPanelOnScreen : public tf::test::StarterWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "MarkersPanel_"; }

    // The window with a document holding markers at 2 s, 5 s ("Music In")
    // and 9 s, and the "Markers" panel shown.
    void OpenWithMarkers()
    {
        Open();
        m_pView = m_Window->NewDocument(nullptr);
        ASSERT_NE(m_pView, nullptr);
        m_Window->ShowMarkers();
        m_pPanel = dynamic_cast<SMarkersComponent*>(m_Window->GetPanel(SMasterWindow::kPanelMarkers));
        ASSERT_NE(m_pPanel, nullptr);
        STNRCommandController& commands = Commands();
        ASSERT_TRUE(commands.AddMarkerAt(STime(2.0), 0));
        ASSERT_TRUE(commands.AddMarkerAt(STime(5.0), 1));
        ASSERT_TRUE(commands.AddMarkerAt(STime(9.0), 0));
        commands.DeselectMarkers();
        Deliver();
        ASSERT_TRUE(tf::test::PumpUntil([&] { return m_pPanel->isShowing(); }));
        ASSERT_EQ(m_pPanel->GetMarkersTable().getNumRows(), 3);
    }
    STNRCommandController& Commands() { return *m_pView->GetProjectController().GetTNRCommandController(); }
    int Steps() { return UndoSteps(m_pView->GetProjectController()); }
    void Deliver()
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    SElementPtr Marker(int row) { return m_pPanel->GetMarkersModel().GetMarker(row); }
    double PlayTime() { return m_pView->GetProjectController().GetViewController().GetPlayTime().GetDoubleValue(); }
    // A real click on the row's name cell, with Shift held when asked.
    void ClickRow(tf::test::FakeInput& input, int row, bool shift)
    {
        juce::TableListBox& table = m_pPanel->GetMarkersTable();
        juce::Component* cell = table.getCellComponent(SMarkersTableModel::kColumnName, row);
        ASSERT_NE(cell, nullptr);
        const juce::Point<int> at = cell->getLocalBounds().getCentre();
        Display* keys = XOpenDisplay(nullptr);
        ASSERT_NE(keys, nullptr);
        const unsigned int shiftKey = XKeysymToKeycode(keys, 0xffe1); // Shift_L
        const auto holdShift = [&](bool down) {
            if (shift) {
                XTestFakeKeyEvent(keys, shiftKey, down ? 1 : 0, 0);
                XSync(keys, 0);
            }
        };
        input.Aim(*cell);
        tf::test::UiScript script;
        script.Then([&] { return input.CanReach(table); }, [&] { input.MoveTo(*cell, at); })
            .Then([&] { return cell->getMouseXYRelative() == at; },
                  [&] {
                      holdShift(true);
                      input.Button(true);
                  })
            .Then([&] { return cell->isMouseButtonDown(); },
                  [&] {
                      input.Button(false);
                      holdShift(false);
                  });
        const bool done = tf::test::PumpUntil(
            [&] { return script.Done() && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); });
        holdShift(false);
        XCloseDisplay(keys);
        ASSERT_TRUE(done);
        Deliver();
    }

    SJuceTimelineView* m_pView = nullptr;
    SMarkersComponent* m_pPanel = nullptr;
};

TEST_F(MarkersPanelOnScreen, RowsFollowTheTrackAndCellEditsAreUndoSteps)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMarkers());
    SMarkersTableModel& model = m_pPanel->GetMarkersModel();
    juce::TableListBox& table = m_pPanel->GetMarkersTable();
    const int steps = Steps();
    // Filling the rows (the type cells' notifications included) adds no step.
    for (int row = 0; row < 3; ++row)
        for (const int column : {2, 3, 4})
            EXPECT_NE(table.getCellComponent(column, row), nullptr) << row << " " << column;
    Deliver();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(model.GetCellText(1, SMarkersTableModel::kColumnType), "Music In");
    auto* typeCell = dynamic_cast<juce::ComboBox*>(table.getCellComponent(SMarkersTableModel::kColumnType, 1));
    ASSERT_NE(typeCell, nullptr);
    EXPECT_EQ(typeCell->getSelectedId(), 2);

    // A name typed into the cell: one step, and the row follows.
    model.CellTextEdited(SMarkersTableModel::kColumnName, 0, "Door");
    Deliver();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Marker(0)->GetName(false), SString(u"Door"));
    EXPECT_EQ(model.GetCellText(0, SMarkersTableModel::kColumnName), "Door");

    // A time that does not parse leaves the marker; the cell shows its time again.
    const juce::String shown = model.GetCellText(2, SMarkersTableModel::kColumnTime);
    auto* timeCell = dynamic_cast<juce::Label*>(table.getCellComponent(SMarkersTableModel::kColumnTime, 2));
    ASSERT_NE(timeCell, nullptr);
    timeCell->setText("nine-ish", juce::dontSendNotification);
    model.CellTextEdited(SMarkersTableModel::kColumnTime, 2, "nine-ish");
    Deliver();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_DOUBLE_EQ(Marker(2)->GetStart().GetDoubleValue(), 9.0);
    timeCell = dynamic_cast<juce::Label*>(table.getCellComponent(SMarkersTableModel::kColumnTime, 2));
    ASSERT_NE(timeCell, nullptr);
    EXPECT_EQ(timeCell->getText(), shown);

    // A time that parses moves it (one step); a type chosen is one step.
    model.CellTextEdited(SMarkersTableModel::kColumnTime, 2, "00:00:12:00");
    Deliver();
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_NEAR(Marker(2)->GetStart().GetDoubleValue(), 12.0, 1e-6);
    model.CellTypeChanged(2, 2);
    Deliver();
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_EQ(dynamic_cast<SElementMarker&>(*Marker(2)).GetMarkerType(), 2);
    model.CellTypeChanged(2, 2);
    model.CellTextEdited(SMarkersTableModel::kColumnName, 7, "Nowhere");
    Deliver();
    EXPECT_EQ(Steps(), steps + 3) << "the same type, a row outside the list";

    // Closing the document empties the table.
    ASSERT_TRUE(m_Window->CloseCurrentDocument(true));
    Deliver();
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_EQ(m_pPanel->GetCurrentController(), nullptr);
}

TEST_F(MarkersPanelOnScreen, SelectedRowsSetTheRangeAndTheTimelineSelectsItsRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMarkers());
    juce::TableListBox& table = m_pPanel->GetMarkersTable();
    STNRCommandController& commands = Commands();

    // One row: the playhead goes to its marker, and Add Marker is off there;
    // the range runs on to the track's last marker (no "Music Out" after it).
    table.selectRow(0);
    Deliver();
    EXPECT_NEAR(PlayTime(), 2.0, 1e-6);
    EXPECT_FALSE(m_pPanel->GetAddButton().isEnabled());
    EXPECT_TRUE(m_pPanel->GetRemoveButton().isEnabled());
    const SRangeTime& range = m_pPanel->GetRangeEntry().GetRange();
    EXPECT_NEAR(range.GetStart().GetDoubleValue(), 1.99, 1e-6);
    EXPECT_NEAR(range.GetEnd().GetDoubleValue(), Marker(2)->GetEnd().GetDoubleValue(), 1e-6);
    auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pView->GetDocumentData().GetMasterMarkerTrack().get());
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->GetTargetRange().GetStart(), range.GetStart()) << "the marker lane shows the range";

    // Row 1 clicked, row 2 Shift-clicked: the range spans them and column 1
    // marks only those.
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ASSERT_NO_FATAL_FAILURE(ClickRow(input, 1, false));
    ASSERT_NO_FATAL_FAILURE(ClickRow(input, 2, true));
    EXPECT_EQ(table.getNumSelectedRows(), 2);
    EXPECT_NEAR(range.GetStart().GetDoubleValue(), 4.99, 1e-6);
    // (JUCE puts a plain placeholder where a cell has no component.)
    const auto marked = [&](int row) {
        return dynamic_cast<juce::Drawable*>(table.getCellComponent(SMarkersTableModel::kColumnRange, row)) != nullptr;
    };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_TRUE(marked(2));

    // Three rows: Remove Marker deletes the first selected only.
    table.selectRangeOfRows(0, 2);
    Deliver();
    const SElementPtr second = Marker(1);
    const int steps = Steps();
    m_pPanel->GetRemoveButton().triggerClick();
    Deliver();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return table.getNumRows() == 2; }));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Marker(0), second);

    // A marker selected on the timeline selects its row and locates there.
    table.deselectAllRows();
    Deliver();
    commands.SelectMarkerExclusive(Marker(1), true);
    Deliver();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return table.getSelectedRow() == 1; }));
    EXPECT_EQ(table.getNumSelectedRows(), 1);
    EXPECT_NEAR(PlayTime(), Marker(1)->GetStart().GetDoubleValue(), 1e-6);
    commands.DeselectMarkers();
    Deliver();
    EXPECT_EQ(table.getNumSelectedRows(), 0);
}

TEST_F(MarkersPanelOnScreen, TempoCalculatorRatesTheRangeAndSearchesTheStore)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMarkers());
    STNRCommandController& commands = Commands();
    // Markers at 2 s, 5 s ("Music In"), 7 s ("Music Out") and 9 s.
    ASSERT_TRUE(commands.AddMarkerAt(STime(7.0), 2));
    commands.DeselectMarkers();
    Deliver();
    juce::TableListBox& markers = m_pPanel->GetMarkersTable();
    juce::TableListBox& tempos = m_pPanel->GetTempoTable();
    ASSERT_EQ(markers.getNumRows(), 4);
    const SRangeTime& range = m_pPanel->GetRangeEntry().GetRange();

    // The range rules: one marker runs on to the next "Music Out", from
    // "Music Out" on to the last marker, and the last marker alone.
    struct Case {
        int row;
        double start;
        int endRow;
    };
    for (const Case& c : {Case{0, 1.99, 2}, Case{2, 6.99, 3}, Case{3, 8.99, 3}}) {
        markers.selectRow(c.row);
        Deliver();
        EXPECT_NEAR(range.GetStart().GetDoubleValue(), c.start, 1e-6) << c.row;
        EXPECT_NEAR(range.GetEnd().GetDoubleValue(), Marker(c.endRow)->GetEnd().GetDoubleValue(), 1e-6) << c.row;
    }
    // The last marker alone: one beat rates nothing.
    EXPECT_EQ(tempos.getNumRows(), 0);
    EXPECT_EQ(m_pPanel->GetTempoLabel().getText(), "--");
    EXPECT_FALSE(m_pPanel->GetShowButton().isEnabled());

    // Three markers in the range: ten tempos of the class, best first, the best chosen.
    markers.selectRow(0);
    Deliver();
    struct Speed {
        int id;
        float low;
        float high;
    };
    for (const Speed& speed : {Speed{4, 40.0f, 80.0f}, Speed{2, 140.0f, 240.0f}, Speed{1, 40.0f, 200.0f}}) {
        m_pPanel->GetSpeedBox().setSelectedId(speed.id, juce::sendNotificationSync);
        const STempoRatings& ratings = m_pPanel->GetTempoModel().GetRatings();
        ASSERT_EQ(tempos.getNumRows(), 10) << speed.id;
        ASSERT_EQ(ratings.size(), 10u);
        for (size_t i = 0; i < ratings.size(); ++i) {
            EXPECT_GE(ratings[i].m_Tempo, speed.low) << speed.id;
            EXPECT_LE(ratings[i].m_Tempo, speed.high) << speed.id;
            if (i > 0) {
                EXPECT_GE(ratings[i - 1].m_Score, ratings[i].m_Score);
            }
        }
        EXPECT_EQ(tempos.getSelectedRow(), 0);
        EXPECT_EQ(m_pPanel->GetTempoLabel().getText(), juce::String(int(ratings[0].m_Tempo)));
    }

    // The bars: the best is full; the tenth covers 2 / (best - tenth + 2)
    // when the tenth score is above 2.0; equal ends of the scale draw none.
    const STempoTableModel& model = m_pPanel->GetTempoModel();
    const STempoRatings& ratings = model.GetRatings();
    const float best = ratings.front().m_Score;
    const float tenth = ratings.back().m_Score;
    constexpr int kBar = 402;
    EXPECT_EQ(STempoTableModel::RatingBarWidth(best, model.GetBestScore(), model.GetLowestScore(), kBar), kBar - 2);
    if (tenth > 2.0f) {
        EXPECT_FLOAT_EQ(model.GetLowestScore(), tenth - 2.0f);
        EXPECT_NEAR(STempoTableModel::RatingBarWidth(tenth, model.GetBestScore(), model.GetLowestScore(), kBar),
                    (kBar - 2) * 2.0 / (best - tenth + 2.0), 1.0);
    } else {
        EXPECT_FLOAT_EQ(model.GetLowestScore(), tenth);
    }
    EXPECT_EQ(STempoTableModel::RatingBarWidth(3.5f, 3.5f, 3.5f, kBar), -1);
    juce::Image image(juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g(image);
        STempoTableModel::DrawRatingBar(g, 0, 0, 60, 20, 0.0, false);
    }
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_NE(image.getPixelAt(x, y).getARGB(), juce::Colours::blue.getARGB()) << x << "," << y;

    // "ON" with a chosen tempo searches the store by it; "OFF" clears the search text.
    SStoreComponent* store = m_Window->GetStorePanel();
    ASSERT_NE(store, nullptr);
    const int chosen = int(model.GetSelectedTempo());
    ASSERT_GT(chosen, 0);
    m_pPanel->GetOnButton().triggerClick();
    Deliver();
    EXPECT_TRUE(m_pPanel->IsTempoSearchOn());
    EXPECT_TRUE(store->GetSearchText().GetJuceString().endsWith("Tap = " + juce::String(chosen)))
        << store->GetSearchText().GetJuceString();
    EXPECT_NEAR(m_pView->GetProjectController().GetViewController().GetPlayTime().GetDoubleValue(), 1.99, 1e-6);
    float tempo = 0.0f;
    STime start;
    STime length;
    m_pPanel->GetSelectedTempoAndRange(tempo, start, length);
    EXPECT_EQ(int(tempo), chosen);
    EXPECT_EQ(start, range.GetStart());
    EXPECT_EQ(length, range.GetEnd() - range.GetStart());
    m_pPanel->GetOffButton().triggerClick();
    Deliver();
    EXPECT_FALSE(m_pPanel->IsTempoSearchOn());
    EXPECT_TRUE(store->GetSearchText().IsEmpty());

    // Closing the document empties both tables.
    ASSERT_TRUE(m_Window->CloseCurrentDocument(true));
    Deliver();
    EXPECT_EQ(markers.getNumRows(), 0);
    EXPECT_EQ(tempos.getNumRows(), 0);
    EXPECT_EQ(m_pPanel->GetTempoLabel().getText(), "--");
}

} // namespace
