// The playhead commands: frames at the program's rate (and a finite frame
// while the clock shows seconds), snap points before and after, the go-to
// command, and undo framed by message 31. Then the go-to dialog itself on
// the screen, driven by real keys and clicks.
#include "EditCommandsSupport.h"

#include "GuiTestSupport.h"
#include "SBroadcastMessage.h"
#include "SGoToDlg.h"
#include "SMessageDialog.h"
#include "SMessageListener.h"
#include "SModalDialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tf::test::EditCommandsFixture;

// Playhead times go straight to and from the recorded transport of the base fixture, so a test
// places the playhead, runs one command and reads the result without an engine. The two additions
// here are a clean-up of the dialog responder and a helper for snap points.
class EditCommandsPlayheadTest : public EditCommandsFixture {
protected:
    void TearDown() override
    {
        // The responder is set through a static call and so outlives the fixture, while the one in
        // the go-to test captures that test's locals by reference. Replacing it keeps a later
        // dialog from calling into a finished test.
        SModalDialog::SetResponder({});
        EditCommandsFixture::TearDown();
    }
    // Snap points of the document at the times, in the global context.
    void Snaps(std::initializer_list<double> times)
    {
        SSnapMgr& snaps = m_pDoc->GetSnapMgr();
        const SSnapMgr::ClientId client = snaps.Register(kSnapGlobal, 6767);
        // A failed assertion leaves only this helper, not the calling test, which would go on with
        // fewer snap points.
        for (double t : times)
            ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(t))));
    }
};

TEST_F(EditCommandsPlayheadTest, AFrameIsOfTheProgramsRateAndAlwaysFinite)
{
    struct Case {
        int32_t rate;
        double frame;
    };
    // 0: the clock shows seconds, no frame rate.
    for (const Case& c : {Case{25, 0.04}, Case{30, 1.0 / 30.0}, Case{0, 1.0 / 30.0}, Case{-1, 1.0 / 30.0}}) {
        // Rate 25 gives 1/25 = 0.04 s. Rates 0 and -1 have no usable reciprocal and fall back to
        // the length at 30 frames, 1/30 s, so a playhead step never becomes infinite or negative.
        const double frame = STNRCommandController::FrameLength(c.rate).GetDoubleValue();
        EXPECT_TRUE(std::isfinite(frame)) << c.rate;
        EXPECT_NEAR(frame, c.frame, 1e-12) << c.rate;
    }
    // At this rate one frame forward takes 1.0 to 1.04, and one second back from there gives 0.04.
    // The base TearDown sets the rate to 30 again.
    STimeParser::SetActualFrameRate(25);
    SetPlayhead(1.0);
    ASSERT_TRUE(Commands().PlayheadForwardOneFrame());
    EXPECT_NEAR(Playhead(), 1.04, 1e-9);
    ASSERT_TRUE(Commands().PlayheadBackOneSecond());
    EXPECT_NEAR(Playhead(), 0.04, 1e-9);
}

TEST_F(EditCommandsPlayheadTest, SnapStepsPassThePointThePlayheadStandsBy)
{
    Snaps({2.0, 5.0});
    struct Case {
        const char* name;
        double from;
        bool playing;
        bool next;
        double to;
    };
    // With points at 2.0 and 5.0, a playhead at 5.05 counts as still standing at 5.0, so a step
    // back goes on to 2.0. At 5.6 that holds only while playing, when the playhead keeps running
    // away from the point it has just reached; stopped, the step returns to 5.0.
    const Case cases[] = {
        {"0.05 s after a point: its predecessor", 5.05, false, false, 2.0},
        {"0.6 s after a point, playing: one further", 5.6, true, false, 2.0},
        {"0.6 s after a point, stopped: that point", 5.6, false, false, 5.0},
        {"before the first point: 0", 1.0, false, false, 0.0},
        {"the next point", 2.05, false, true, 5.0},
        {"no point to the right: 10 s on", 6.0, false, true, 16.0},
    };
    for (const Case& c : cases) {
        SetPlayhead(c.from);
        // Written for each row because the rows share one transport: the second row would
        // otherwise leave it playing for those after it.
        Transport().playing = c.playing;
        ASSERT_TRUE(c.next ? Commands().PlayheadToNextSnap() : Commands().PlayheadToPreviousSnap()) << c.name;
        EXPECT_NEAR(Playhead(), c.to, 1e-9) << c.name;
    }
}

TEST_F(EditCommandsPlayheadTest, GoToMovesToTheConfirmedTimeOnly)
{
    juce::String heading;
    int answer = 1;
    // Runs in place of the modal loop and returns the dialog's result, 1 for confirmed and 0 for
    // cancelled. The cast to a reference throws if the command opens some other dialog. Capturing
    // by reference lets the test change the answer later without setting a new responder.
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        auto& dialog = dynamic_cast<SGoToDlg&>(content);
        heading = dialog.GetHeadingLabel().getText();
        dialog.TimeChanged(&dialog.GetTimeField(), STime(42.0), false);
        return answer;
    });
    SetPlayhead(3.0);
    ASSERT_TRUE(Commands().GoToEnteredTime());
    EXPECT_NEAR(Playhead(), 42.0, 1e-9);
    EXPECT_EQ(heading, "Move playhead to time:");
    // The responder still enters 42 before it cancels, so a playhead left at 3 shows that the
    // entered time was dropped and not merely missing.
    answer = 0;
    SetPlayhead(3.0);
    EXPECT_FALSE(Commands().GoToEnteredTime());
    EXPECT_NEAR(Playhead(), 3.0, 1e-9);
}

// Records message 31 and the document changes it frames.
class EditCmdUndoListener : public SMessageListener {
public:
    bool OnMessage(int32_t message, SMessageId*, void* param1, void*) override
    {
        // A non-null first parameter opens the frame and a null one closes it, recorded as "31:1"
        // and "31:0". Both kinds of document change are recorded alike, since the test asks only
        // whether one arrived.
        if (message == kMsgUndoRedoStatus)
            heard.push_back(param1 != nullptr ? "31:1" : "31:0");
        else if (message == kMsgDocumentChanged || message == kMsgTrackChanged)
            heard.push_back("change");
        return true;
    }
    std::vector<std::string> heard;
};

TEST_F(EditCommandsPlayheadTest, UndoAndRedoAreFramedByMessage31)
{
    const auto track = AddTrack("A");
    SelectOnly({AddElement(*track, 1.0, 2.0)});
    Tick();
    ASSERT_TRUE(Commands().NudgeForwardOneSecond());
    // Delivers the nudge's own changes before the listener exists. Left in the queue, they could
    // be recorded with those of the undo and spoil the check of the first entry.
    Tick();
    EditCmdUndoListener listener;
    ASSERT_TRUE(Commands().Undo());
    // The smallest valid record is opening, one change, closing. Stopping here also keeps front()
    // and back() off an empty vector.
    ASSERT_GE(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard.front(), "31:1");
    EXPECT_EQ(listener.heard.back(), "31:0");
    EXPECT_NE(std::find(listener.heard.begin(), listener.heard.end(), "change"), listener.heard.end())
        << "the changes arrive inside the frame";
    listener.heard.clear();
    ASSERT_TRUE(Commands().Redo());
    EXPECT_EQ(listener.heard.front(), "31:1");
    EXPECT_EQ(listener.heard.back(), "31:0");
    EXPECT_FALSE(Commands().Redo()) << "nothing more to redo";
}

// The go-to dialog in a real window: typed times, Return, the limit's message.
class GoToDialogOnScreen : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure() && m_Shot.isValid()) {
            const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
            folder.createDirectory();
            // A JUCE file stream opens an existing file at its end, so the position is reset and
            // the old content cut off before the new picture is written.
            juce::FileOutputStream out(folder.getChildFile("go_to_dialog.png"));
            if (out.openedOk() && out.setPosition(0) && out.truncate().wasOk())
                juce::PNGImageFormat().writeImageToStream(m_Shot, out);
        }
        SModalDialog::SetResponder({});
        // The message box is a JUCE component and has to go while JUCE still runs; m_Juce is
        // destroyed only after TearDown.
        SMessageDialog::Destroy();
    }
    // A picture of the dialog's window as it shows, kept for a failure.
    void Snap(juce::Component& content)
    {
        // Taken while the dialog is up, because its window no longer exists when TearDown learns
        // whether the test failed. Without a window the earlier picture stays.
        if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
            m_Shot = window->createComponentSnapshot(window->getLocalBounds());
    }
    // The order counts: members are destroyed from the last to the first, so the picture is
    // released before JUCE shuts down, and the home outlasts both.
    tf::test::ScopedHome m_Home;
    juce::ScopedJuceInitialiser_GUI m_Juce;
    juce::Image m_Shot;
};

TEST_F(GoToDialogOnScreen, ReturnAcceptsUpToTheMaximumAndAMaximumOfZeroAcceptsAll)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    const STime twelveHours(43200.0);
    {
        SGoToDlg dialog;
        dialog.SetHeading(SString(u"Move playhead to time:"));
        dialog.SetTime(STime(5.0));
        dialog.SetMaximum(twelveHours);
        // The limit is 43200 s. One frame more, 12:00:00:01, brings up the message and leaves the
        // dialog open; after its OK, 12:00:00:00 is exactly the limit and is accepted. The script
        // is complete before DoModal, which returns only once the dialog has closed.
        tf::test::UiScript script;
        // The field holds the keyboard with its time selected: typing replaces it, without a click (a click
        // would put the caret into the full field).
        script.Then([&] { return dialog.isShowing(); }, [&] { Snap(dialog); })
            .Type(input, dialog.GetTimeField(), "12:00:00:01\n")
            .ClickWhenShown(input,
                            [] {
                                SMessageDialog* box = SMessageDialog::Get();
                                return box->IsShowing() ? box->findChildWithID("ok") : nullptr;
                            })
            .Then([&] { return !SMessageDialog::Get()->IsShowing() && dialog.isShowing(); })
            .Type(input, dialog.GetTimeField(), "12:00:00:00\n");
        EXPECT_TRUE(dialog.DoModal()) << "Return is OK";
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_NEAR(dialog.GetTime().GetDoubleValue(), twelveHours.GetDoubleValue(), 1e-6);
        EXPECT_EQ(dialog.GetPrefixLabel().getText(), "") << "an empty prefix leaves the label empty";
    }
    {
        SGoToDlg dialog;
        // Zero means no limit: 20:00:00:00 is 72000 s, well past the twelve hours of the dialog
        // before, and is accepted. The text has no newline here because the OK button closes the
        // dialog.
        dialog.SetMaximum(STime(0.0));
        tf::test::UiScript script;
        script.Type(input, dialog.GetTimeField(), "20:00:00:00").Click(input, dialog.GetOKButton());
        EXPECT_TRUE(dialog.DoModal());
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_NEAR(dialog.GetTime().GetDoubleValue(), 72000.0, 1e-6);
    }
    {
        SGoToDlg dialog;
        dialog.SetTime(STime(7.0));
        tf::test::UiScript script;
        script.Click(input, dialog.GetCancelButton());
        EXPECT_FALSE(dialog.DoModal());
        EXPECT_TRUE(script.Done()) << script.Stopped();
    }
    EXPECT_FALSE(watchdog.Fired());
}

} // namespace
