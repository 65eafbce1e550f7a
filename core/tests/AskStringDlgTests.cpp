/*
 * Drives SJuceAskStringDlg in two ways. Most tests install a responder that fills the field and
 * returns the dialog's result without a person, then check what Show and GetAskValue report. The
 * last one opens a real window and sends it clicks and keys through a script. The string database
 * must be open before a dialog is built and is destroyed after each test.
 */
#include "GuiTestSupport.h"
#include "SJuceAskStringDlg.h"
#include "SLanguageTypes.h"
#include "SModalDialog.h"
#include "SText.h"

#include <gtest/gtest.h>

namespace {
class AskStringDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    }
    void TearDown() override
    {
        // An empty responder takes out the one a test installed, so it cannot answer dialogs of a
        // later test.
        SModalDialog::SetResponder({});
        SText::Destroy();
    }

    // The person types text into the field and ends the dialog with result.
    static void TypeAndEnd(const juce::String& text, int result)
    {
        // The responder runs later, inside Show, so it holds copies of the text and the result.
        // Selecting all first makes the typed text replace what the field held.
        SModalDialog::SetResponder([text, result](juce::Component& content, const juce::String&) {
            auto* field = dynamic_cast<juce::TextEditor*>(content.findChildWithID("answer"));
            field->selectAll();
            field->insertTextAtCaret(text);
            return result;
        });
    }

    // As a fixture member it outlives the dialogs, which are locals of the test bodies; JUCE
    // components need it for their whole life.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST_F(AskStringDlgTest, AnswerLengthIsLimited)
{
    SJuceAskStringDlg dlg;
    EXPECT_EQ(dynamic_cast<juce::Button*>(dlg.findChildWithID("done"))->getButtonText(), "Done");
    EXPECT_EQ(dynamic_cast<juce::Button*>(dlg.findChildWithID("cancel"))->getButtonText(), "Cancel");

    // One character over the limit that holds when none was set: 101 go in, 100 stay.
    TypeAndEnd(juce::String::repeatedString("a", 101), 1);
    EXPECT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetAskValue().length(), 100);

    // The limit can change between two showings of one dialog, down and up again: of 11 letters
    // the last is cut, and later 150 pass under 200.
    dlg.setMaxAnswerLength(10);
    TypeAndEnd("abcdefghijk", 1);
    EXPECT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetAskValue(), "abcdefghij");

    dlg.setMaxAnswerLength(200);
    TypeAndEnd(juce::String::repeatedString("b", 150), 1);
    EXPECT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetAskValue().length(), 150);
}

TEST_F(AskStringDlgTest, CancelAndEmptyAnswers)
{
    SJuceAskStringDlg dlg;
    dlg.SetTitle("Rename Marker");
    dlg.SetMessage("New name of the marker:");
    dlg.SetAskValue("Intro");
    EXPECT_EQ(dlg.GetMessageW(), "New name of the marker:");

    TypeAndEnd("Verse", 0); // closed by Cancel or the close button
    EXPECT_FALSE(dlg.Show(nullptr));
    // A cancelled dialog still hands out what was typed, so callers must go by the result of Show
    // and not by the value.
    EXPECT_EQ(dlg.GetAskValue(), "Verse");

    // An empty answer that is confirmed counts as an answer: Show returns true.
    TypeAndEnd("", 1);
    EXPECT_TRUE(dlg.Show(nullptr));
    EXPECT_TRUE(dlg.GetAskValue().isEmpty());
}

namespace {
// Shows a real window and types into it: CTest runs these one at a time.
class AskStringDlgOnScreen : public AskStringDlgTest {};
} // namespace

TEST_F(AskStringDlgOnScreen, RealWindowTypedIntoAndConfirmedByReturn)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    SJuceAskStringDlg dlg;
    dlg.SetTitle("Rename Marker");
    dlg.SetMessage("New name of the marker:");
    dlg.SetAskValue("");
    dlg.setMaxAnswerLength(12);

    juce::File shot;
    // A person clicks into the field and types; the limit keeps the first 12 characters.
    tf::test::UiScript script;
    // "second verse 2" has 14 characters; the limit of 12 drops the space and the 2. The picture
    // is taken before Return is typed, as Return closes the window.
    script.Click(input, dlg.GetTextEditor())
        .Type(input, dlg.GetTextEditor(), "second verse 2")
        .Then([&] { return dlg.GetAskValue().length() == 12; },
              [&] {
                  if (auto* window = dlg.findParentComponentOfClass<juce::DialogWindow>())
                      shot = tf::test::SaveScreenshot(*window, "text_entry_dialog");
              })
        .Type(input, dlg.GetTextEditor(), "\n");
    EXPECT_TRUE(dlg.Show(nullptr));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(dlg.GetAskValue(), "second verse");
    // If no window was found, shot names no file and its size is 0, so this fails.
    EXPECT_GT(shot.getSize(), 1000);
    EXPECT_FALSE(watchdog.Fired());
}
