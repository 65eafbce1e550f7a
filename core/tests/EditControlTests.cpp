/*
 * Drives the prompt and time edit fields without a window, by calling their focus, key and mouse
 * handlers directly. The prompt tests follow one field from showing its prompt to holding the
 * user's text and back, in text and in colour. The time test sets a value, then types absolute and
 * relative times that are taken over on Tab or on loss of focus; it depends on the frame rate set
 * at its start.
 */
#include "SColorScheme.h"
#include "STimeParser.h"
#include "WPromptEdit.h"
#include "WTimeEdit.h"

#include <gtest/gtest.h>

namespace {
class EditControlTest : public ::testing::Test {
protected:
    // Components need JUCE running, so it is started before each test body and shut down after it.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
using Focus = juce::Component::FocusChangeType;
} // namespace

TEST_F(EditControlTest, PromptShowsUntilTheUserTypes)
{
    WPromptEdit edit;
    EXPECT_EQ(edit.getText(), "<Enter Text Here>");
    EXPECT_FALSE(edit.IsEmpty());
    EXPECT_TRUE(edit.GetPromptTextActive());
    juce::String trimmed = "untouched";
    // The prompt counts as text here: "<Enter Text Here>" has 17 characters.
    EXPECT_EQ(edit.GetWindowTextTrimmed(trimmed), 17);

    edit.focusGained(Focus::focusChangedByMouseClick);
    EXPECT_TRUE(edit.getText().isEmpty());
    trimmed = "untouched";
    EXPECT_EQ(edit.GetWindowTextTrimmed(trimmed), 0);
    // With nothing to return, the caller's string is left alone, so the result 0 has to be checked
    // first.
    EXPECT_EQ(trimmed, "untouched");

    // Spaces only: the prompt comes back when the regain flag is set ...
    edit.insertTextAtCaret("   ");
    edit.focusLost(Focus::focusChangedDirectly);
    EXPECT_EQ(edit.getText(), "<Enter Text Here>");

    // ... and the spaces stay when it is not.
    edit.SetRegainPrompt(false);
    edit.focusGained(Focus::focusChangedByMouseClick);
    edit.insertTextAtCaret("   ");
    // The editor reports a change by a posted message, so the loop must run before the field can
    // know of the typed spaces.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20); // the change message
    edit.focusLost(Focus::focusChangedDirectly);
    EXPECT_EQ(edit.getText(), "   ");
    EXPECT_TRUE(edit.IsEmpty());

    // A prompt changed while it shows changes on the screen too.
    WPromptEdit other("Name", true, kPromptWindowText);
    other.SetPromptText("Marker name");
    EXPECT_EQ(other.getText(), "Marker name");
    EXPECT_TRUE(other.GetPromptTextActive());
    other.ClearText();
    EXPECT_TRUE(other.IsEmpty());
}

TEST_F(EditControlTest, PromptColourFollowsTheShowMode)
{
    WPromptEdit byMode;
    WPromptEdit byText;
    // Taken from the field before any mode is set, so the test does not depend on the colour
    // scheme.
    const juce::Colour normal = byMode.findColour(juce::TextEditor::textColourId);
    EXPECT_EQ(byMode.GetPromptColour(), normal);
    byMode.SetPromptShowMode(kPromptGrayText);
    byText.SetPromptText("<Enter Text Here>", true, kPromptGrayText);
    for (WPromptEdit* edit : {&byMode, &byText}) {
        EXPECT_EQ(edit->GetPromptColour(), kDimTextColor);
        EXPECT_EQ(edit->findColour(juce::TextEditor::textColourId), kDimTextColor);
    }
    // A mode value of 7 must not bring the normal colour back.
    byMode.SetPromptShowMode(static_cast<PromptShowModeEnum>(7));
    EXPECT_EQ(byMode.GetPromptColour(), kDimTextColor);

    // The user's text has the normal colour.
    byMode.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &byMode, &byMode, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE(byMode.IsPromptShowing());
    EXPECT_TRUE(byMode.getText().isEmpty());
    EXPECT_NE(byMode.findColour(juce::TextEditor::textColourId), kDimTextColor);
}

TEST_F(EditControlTest, TimeEditRefusesWhatIsNoTime)
{
    // The frame rate is shared by all time fields and gives the last group its meaning: 65.5 s is
    // 1 min 5 s and 0.5 * 30 = 15 frames.
    STimeParser::SetActualFrameRate(30);
    WTimeEdit edit;
    EXPECT_TRUE(edit.SetTime(STime(65.5), false));
    const juce::String shown = edit.getText();
    EXPECT_EQ(shown, "00:01:05:15");
    EXPECT_DOUBLE_EQ(edit.GetTime().GetDoubleValue(), 65.5);

    edit.setHighlightedRegion({3, 5});
    edit.keyPressed(juce::KeyPress('x', 0, 'x'));
    EXPECT_EQ(edit.getText(), shown);
    // A refused key must not delete the selection, as typing over it normally would.
    EXPECT_EQ(edit.getHighlightedRegion(), juce::Range<int>(3, 5));

    // Free entry, committed by Tab, which the field keeps.
    edit.setText("", false);
    // Two groups are seconds and frames: "1:20" is 1 s and 20 of 30 frames, about 1.667 s.
    for (const char c : {'1', ':', '2', '0'})
        edit.keyPressed(juce::KeyPress(c, 0, static_cast<juce::juce_wchar>(c)));
    EXPECT_EQ(edit.getText(), "1:20");
    EXPECT_TRUE(edit.keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_NEAR(edit.GetTime().GetDoubleValue(), 1.0 + 20.0 / 30.0, 1e-5);
    // After Tab the whole text is selected, so the next key replaces it.
    EXPECT_EQ(edit.getHighlightedRegion().getLength(), edit.getText().length());

    // Relative entry when leaving the field: "+2:00" adds two seconds.
    edit.setText("+2:00", false);
    edit.focusLost(Focus::focusChangedDirectly);
    // 1.667 s from the entry before plus 2 s; the sum shows that "+" starts from the committed
    // time and not from zero.
    EXPECT_NEAR(edit.GetTime().GetDoubleValue(), 3.0 + 20.0 / 30.0, 1e-5);
}
