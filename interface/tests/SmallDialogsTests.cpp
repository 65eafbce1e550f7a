/*
 * Tests the video tips dialog and the rename dialog, first through a responder and then with real
 * windows. Answer installs the responder that takes the user's place: Show hands it the dialog's
 * content, and the test's callback works the controls and returns the result code. The on-screen
 * cases install none; they queue a script of clicks and keys and then call Show. The
 * kTellVideoImportTips flag outlasts a dialog, so a case that needs the tips shown sets it back
 * first.
 */
#include "GuiTestSupport.h"
#include "SImportVideoInfoDlg.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SModalDialog.h"
#include "SRenameTrackDialog.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
const SString kDialogsProductKey(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");

class SmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { SUserPrefs::Get()->SetPath(kDialogsProductKey); }
    // Runs while m_Home and m_Juce still exist, since gtest calls it before destroying the
    // fixture. The responder has to go because it holds a pointer to this fixture.
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SUserPrefs::Destroy();
    }

    // Answers every dialog with act's result, counting the dialogs and
    // keeping the last title.
    void Answer(std::function<int(juce::Component&)> act)
    {
        // act is captured by copy because the responder is called later, from Show, when Answer's
        // parameter is gone.
        SModalDialog::SetResponder([this, act](juce::Component& content, const juce::String& title) {
            ++m_Shown;
            m_Title = title;
            return act(content);
        });
    }

    // Declared before m_Juce, so it is set up before JUCE starts and torn down after JUCE has shut
    // down.
    tf::test::ScopedHome m_Home;
    juce::ScopedJuceInitialiser_GUI m_Juce;
    int m_Shown = 0;
    juce::String m_Title;
};
} // namespace

TEST_F(SmallDialogsTest, VideoTipsRememberTheTickHoweverTheyClose)
{
    struct Case {
        const char* what;
        int clicks; // on the tick box
        int result; // 1 OK, 0 the window's close button
        bool shownAgain;
    };
    const Case cases[] = {
        {"OK without the tick", 0, 1, true}, {"closed without the tick", 0, 0, true}, {"ticked and OK", 1, 1, false},
        {"ticked and closed", 1, 0, false},  {"ticked, unticked and OK", 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left the tips switched off, and then Show would return without
        // calling the responder.
        SMessageDialogBase::SetShow(kTellVideoImportTips);
        m_Shown = 0;
        Answer([&c](juce::Component& content) {
            auto& dlg = dynamic_cast<SImportVideoInfoDlg&>(content);
            for (int i = 0; i < c.clicks; ++i)
                dlg.GetDontShowBox().triggerClick();
            // The clicks arrive through the message loop, as a person's do.
            bool handled = false;
            // Queued after the clicks, so once this runs they have been handled. Without the wait
            // the tick would be read while triggerClick's messages are still pending.
            juce::MessageManager::callAsync([&handled] { handled = true; });
            EXPECT_TRUE(tf::test::PumpUntil([&handled] { return handled; }));
            EXPECT_EQ(dlg.IsDontShowTicked(), c.clicks % 2 == 1);
            return c.result;
        });
        SImportVideoInfoDlg dlg;
        EXPECT_EQ(dlg.Show(), c.result > 0);
        EXPECT_EQ(m_Title, "Video Tips");
        // The tick alone decides this, not the result: ticked and closed stores it just as ticked
        // and OK does.
        EXPECT_EQ(SMessageDialogBase::IsDontShowSet(kTellVideoImportTips), !c.shownAgain);

        // The next import: shown again, or false at once without a window.
        SImportVideoInfoDlg next;
        const bool result = next.Show();
        // m_Shown still counts the first dialog. Unticked cases reach 2; ticked ones stay at 1 and
        // return false, even where the first dialog returned true for OK.
        EXPECT_EQ(m_Shown, c.shownAgain ? 2 : 1);
        if (!c.shownAgain) {
            EXPECT_FALSE(result);
        }
    }
}

TEST_F(SmallDialogsTest, VideoTipsLayout)
{
    SImportVideoInfoDlg dlg;
    EXPECT_EQ(dlg.getWidth(), 500);
    EXPECT_EQ(dlg.getHeight(), 195);
    EXPECT_EQ(dlg.GetDontShowBox().getBounds(), juce::Rectangle<int>(20, 120, 16, 16));
    EXPECT_EQ(dlg.GetDontShowBox().getName(), "Don't Show Again");
    EXPECT_EQ(dlg.GetOKButton().getButtonText(), "OK");
    EXPECT_EQ(dlg.GetOKButton().getBounds(), juce::Rectangle<int>(380, 155, 100, 25));
    EXPECT_EQ(dlg.GetLink().getButtonText(), "Visit Orvalon Website");
    EXPECT_EQ(dlg.GetLink().getURL().toString(false), SLocation::BuildHttpLink(u"/support/codecs").GetJuceString());
    auto* text = dynamic_cast<juce::Label*>(dlg.findChildWithID("message"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getText().startsWith("Tenorfield Pro 6 supports a variety of common video codecs."));
    EXPECT_FALSE(dlg.IsDontShowTicked());
}

TEST_F(SmallDialogsTest, RenameReturnsTheNameTyped)
{
    struct Case {
        const char* what;
        juce::String typed;
        int result;
        // Show's result is the only sign of a Cancel: GetTrackName gives the typed text either
        // way, so a caller has to check the result before using the name.
        bool confirmed;
        juce::String name;
    };
    const juce::String hundred = juce::String::repeatedString("n", 100);
    const Case cases[] = {
        {"OK", "Strings", 1, true, "Strings"},
        {"Cancel", "Strings", 0, false, "Strings"},
        {"empty", "", 1, true, ""},
        {"a 101st character", hundred + "x", 1, true, hundred},
        {"any characters", "Brass & Wind: \"take 2\" / 50%", 1, true, "Brass & Wind: \"take 2\" / 50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer([&c](juce::Component& content) {
            auto& dlg = dynamic_cast<SRenameTrackDialog&>(content);
            EXPECT_EQ(dlg.GetNameEditor().getText(), "Track 1");
            // With all the text selected the insertion replaces Track 1 instead of joining it, and
            // inserting an empty string just deletes it.
            dlg.GetNameEditor().selectAll();
            dlg.GetNameEditor().insertTextAtCaret(c.typed);
            return c.result;
        });
        SRenameTrackDialog dlg;
        dlg.SetTrackName("Track 1");
        EXPECT_EQ(dlg.Show(), c.confirmed);
        EXPECT_EQ(m_Title, "Rename Track");
        EXPECT_EQ(dlg.GetTrackName(), c.name);
    }
}

namespace {
// Shows real windows and clicks into them: CTest runs these one at a time.
class SmallDialogsOnScreen : public SmallDialogsTest {
protected:
    // Keeps a picture of the dialog's window while it shows, for the build
    // folder should the test fail.
    void Snap(juce::Component& content)
    {
        if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
            m_Snapshot = window->createComponentSnapshot(window->getLocalBounds());
    }
    void TearDown() override
    {
        if (HasFailure() && m_Snapshot.isValid()) {
            const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
            folder.createDirectory();
            juce::FileOutputStream out(folder.getChildFile(m_ShotName + ".png"));
            // JUCE opens an existing file with the position at its end, so the stream is rewound
            // and cut to nothing first. Otherwise the new PNG would be appended to the old one.
            if (out.openedOk() && out.setPosition(0) && out.truncate().wasOk())
                juce::PNGImageFormat().writeImageToStream(m_Snapshot, out);
        }
        SmallDialogsTest::TearDown();
    }
    juce::Image m_Snapshot;
    juce::String m_ShotName = "small_dialog";
};

// The open dialog window holding the content, or null.
juce::DialogWindow* WindowOf(juce::Component& content)
{
    return content.findParentComponentOfClass<juce::DialogWindow>();
}
} // namespace

TEST_F(SmallDialogsOnScreen, TickingAndClosingTheVideoTips)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;

    // Ticked, then closed with the window's close button.
    m_ShotName = "video_tips_dialog";
    {
        SImportVideoInfoDlg dlg;
        // The steps are queued before Show, which does not return until the dialog closes. They
        // refer to dlg and input, so both must outlive the script's run.
        tf::test::UiScript script;
        script.Click(input, dlg.GetDontShowBox())
            .Then([&] { return dlg.IsDontShowTicked(); },
                  [&] {
                      Snap(dlg);
                      input.Close(*WindowOf(dlg));
                  });
        EXPECT_FALSE(dlg.Show());
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_TRUE(SMessageDialogBase::IsDontShowSet(kTellVideoImportTips));
        EXPECT_FALSE(SImportVideoInfoDlg().Show());
    }

    // Ticked, then OK.
    SMessageDialogBase::SetShow(kTellVideoImportTips);
    {
        // Needs the flag reset above, or Show would return false before the script could click
        // anything.
        SImportVideoInfoDlg dlg;
        tf::test::UiScript script;
        script.Click(input, dlg.GetDontShowBox())
            .Then([&] { return dlg.IsDontShowTicked(); }, [&] { Snap(dlg); })
            .Click(input, dlg.GetOKButton());
        EXPECT_TRUE(dlg.Show());
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_TRUE(SMessageDialogBase::IsDontShowSet(kTellVideoImportTips));
    }
    EXPECT_FALSE(SImportVideoInfoDlg().Show());
    EXPECT_FALSE(watchdog.Fired());
}

TEST_F(SmallDialogsOnScreen, TypingANameIntoTheRenameDialog)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;

    SRenameTrackDialog dlg;
    dlg.SetTrackName("");
    m_ShotName = "rename_track_dialog";
    tf::test::UiScript script;
    // The newline is typed only after the whole name has arrived in the editor. It acts as OK,
    // which is why Show returns true without a click on a button.
    script.Click(input, dlg.GetNameEditor())
        .Type(input, dlg.GetNameEditor(), "Low Strings 2")
        .Then([&] { return dlg.GetTrackName() == "Low Strings 2"; }, [&] { Snap(dlg); })
        .Type(input, dlg.GetNameEditor(), "\n");
    EXPECT_TRUE(dlg.Show());
    EXPECT_TRUE(script.Done()) << script.Stopped();
    EXPECT_EQ(dlg.GetTrackName(), "Low Strings 2");
    EXPECT_FALSE(watchdog.Fired());
}
