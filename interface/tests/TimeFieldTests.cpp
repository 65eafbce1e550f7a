#include "GuiTestSupport.h"
#include "SColorScheme.h"
#include "STimeEdit.h"
#include "STimeLabel.h"
#include "STimeParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// What a time field's listener heard.
struct Heard {
    STime time;
    bool returnKey = false;
};

class RecordingEditListener : public STimeEdit::Listener {
public:
    void TimeChanged(STimeEdit*, const STime& time, bool returnKeyPressed) override
    {
        m_Heard.push_back({time, returnKeyPressed});
    }
    std::vector<Heard> m_Heard;
};

class RecordingLabelListener : public STimeLabel::Listener {
public:
    void OnTimeLabelMouseDown(const juce::MouseEvent&) override { ++m_Presses; }
    void OnTimeLabelEdited(STimeLabel*, const STime& time) override { m_Edits.push_back(time); }
    int m_Presses = 0;
    std::vector<STime> m_Edits;
};

// Runs the message loop until everything posted so far was handled (a text
// editor tells its listeners through posted messages).
void Settle()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (!reached && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    ASSERT_TRUE(reached);
}

// Types as the keyboard does, one character at a time, each handled before
// the next; '\n' is the Return key.
void TypeInto(juce::TextEditor& editor, const char* text)
{
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '\n')
            editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        else
            editor.insertTextAtCaret(juce::String::charToString(static_cast<juce::juce_wchar>(*c)));
        Settle();
    }
}

class TimeFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_FrameRate = STimeParser::GetActualFrameRate();
        STimeParser::SetActualFrameRate(25);
    }
    void TearDown() override { STimeParser::SetActualFrameRate(m_FrameRate); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    int32_t m_FrameRate = 0;
};
} // namespace

TEST_F(TimeFieldTest, EditShowsTheTimeGivenWithHours)
{
    STimeEdit edit;
    RecordingEditListener listener;
    edit.SetTimeListener(&listener);
    EXPECT_EQ(edit.GetTime(), STime(0.0));

    edit.SetTime(STime(61.123));
    EXPECT_EQ(edit.getText(), "00:01:01:03");
    EXPECT_EQ(edit.GetTime().GetDoubleValue(), 61.123); // exactly the time given, not the text's
    edit.SetTime(STime(3725.0), true);
    EXPECT_EQ(edit.getText(), "01:02:05:00");
    Settle();
    EXPECT_TRUE(listener.m_Heard.empty());
}

TEST_F(TimeFieldTest, EditKeepsOnlyWhatCanBeATime)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"00:01:02:03", "00:01:02:03"},
        {"+00:01:02:03", "+00:01:02:0"}, // the twelfth character, though readable
        {"1,2;3", "123"},                // the parser's other separators are not taken
        {"5a b", "5"},
        {"12+3", "123"},           // a sign inside the text: the keystroke goes back
        {"1:2:3:4:5", "1:2:3:45"}, // a fifth field
        {"123456789", "12345678"},
        {"-.5", "-.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        STimeEdit edit;
        TypeInto(edit, c.typed);
        EXPECT_EQ(edit.getText(), c.shown);
        EXPECT_EQ(edit.GetTime(), STime(0.0));
    }
}

TEST_F(TimeFieldTest, ReturnReadsWhatWasTyped)
{
    struct Case {
        double start;
        const char* typed;
        double time;
        const char* shown;
    };
    const Case cases[] = {
        {10.0, "13000", 90.0, "00:01:30:00"},    {10.0, "+500", 15.0, "00:00:15:00"},
        {10.0, "+1:00:00", 70.0, "00:01:10:00"}, {10.0, "-400", 6.0, "00:00:06:00"},
        {10.0, "-2000", 0.0, "00:00:00:00"}, // never below 0
        {10.0, "", 10.0, "00:00:10:00"},     // an empty field puts the time back
        {10.0, "+", 10.0, "00:00:10:00"},        {0.0, "1:02:03:04", 3723.16, "01:02:03:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        STimeEdit edit;
        RecordingEditListener listener;
        edit.SetTimeListener(&listener);
        edit.SetTime(STime(c.start));
        edit.setText("", false);
        TypeInto(edit, c.typed);
        TypeInto(edit, "\n");
        EXPECT_EQ(edit.getText(), c.shown);
        EXPECT_EQ(edit.GetTime(), STime(c.time));
        ASSERT_EQ(listener.m_Heard.size(), 1u);
        EXPECT_EQ(listener.m_Heard[0].time, STime(c.time));
        EXPECT_TRUE(listener.m_Heard[0].returnKey);
    }

    // The normalised text is the last valid one: a bad keystroke after it
    // goes back to it. Without a listener nobody is told.
    STimeEdit edit;
    TypeInto(edit, "500\n");
    EXPECT_EQ(edit.getText(), "00:00:05:00");
    TypeInto(edit, "+");
    EXPECT_EQ(edit.getText(), "00:00:05:00");
}

TEST_F(TimeFieldTest, LabelShowsAndHoldsTimes)
{
    STimeLabel label;
    EXPECT_EQ(label.getText(), "00:00:00:00");
    EXPECT_TRUE(label.GetUseHours());
    EXPECT_FALSE(label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
    EXPECT_EQ(label.findColour(juce::Label::textColourId), kTextColor);

    label.SetTime(STime(65.5));
    EXPECT_EQ(label.getText(), "00:01:05:12");
    EXPECT_EQ(label.GetTime(), STime(65.5));

    // Unchanged, the setting leaves the text alone; changed, it shows the time again.
    label.setText("as it was", juce::dontSendNotification);
    label.SetUseHours(true);
    EXPECT_EQ(label.getText(), "as it was");
    label.SetUseHours(false);
    EXPECT_EQ(label.getText(), "01:05:12");
    label.SetUseHours(false);
    EXPECT_EQ(label.getText(), "01:05:12");
    label.SetTime(STime(3725.0)); // an hour or more shows hours anyway
    EXPECT_EQ(label.getText(), "01:02:05:00");

    struct StateCase {
        STimeLabel::EEditableState state;
        bool single, twice;
        juce::Colour colour;
    };
    const StateCase states[] = {
        {STimeLabel::eEditOnSingleClick, true, false, kHyperlinkColor},
        {STimeLabel::eEditOnDoubleClick, false, true, kHyperlinkColor},
        {STimeLabel::eNotEditable, false, false, kTextColor},
        {static_cast<STimeLabel::EEditableState>(7), false, false, kTextColor},
    };
    for (const StateCase& c : states) {
        label.SetEditable(c.state);
        EXPECT_EQ(label.isEditableOnSingleClick(), c.single) << c.state;
        EXPECT_EQ(label.isEditableOnDoubleClick(), c.twice) << c.state;
        EXPECT_FALSE(label.doesLossOfFocusDiscardChanges());
        EXPECT_EQ(label.findColour(juce::Label::textColourId), c.colour) << c.state;
    }
}

TEST_F(TimeFieldTest, LabelEditsAreReadAndHeldToTheMaximum)
{
    struct Case {
        double maximum;
        bool useHours;
        const char* typed;
        const char* shown;
        double time;
        bool reported;
    };
    const Case cases[] = {
        {60.0, true, "13000", "00:01:00:00", 60.0, true}, // 90 s typed, held to 60 s
        {0.0, true, "13000", "00:01:30:00", 90.0, true},      {-5.0, true, "13000", "00:01:30:00", 90.0, true},
        {60.0, true, "5900", "00:00:59:00", 59.0, true},      {0.0, false, "13000", "01:30:00", 90.0, true},
        {0.0, true, "+1000", "00:00:30:00", 30.0, true}, // relative to the shown 20 s
        {0.0, true, "1:2:3:4:5", "00:00:20:00", 20.0, false}, {0.0, true, "ten", "00:00:20:00", 20.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        STimeLabel label;
        RecordingLabelListener listener;
        label.SetEditListener(&listener);
        label.SetUseHours(c.useHours);
        label.SetTime(STime(20.0));
        label.SetMaximum(STime(c.maximum));
        label.SetEditable(STimeLabel::eEditOnSingleClick);
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText(c.typed);
        label.hideEditor(false);
        EXPECT_EQ(label.getText(), c.shown);
        EXPECT_EQ(label.GetTime(), STime(c.time));
        if (c.reported) {
            ASSERT_EQ(listener.m_Edits.size(), 1u);
            EXPECT_EQ(listener.m_Edits[0], STime(c.time));
        } else {
            EXPECT_TRUE(listener.m_Edits.empty());
        }
    }
}

namespace {
// Shows a real window and types into it: CTest runs these one at a time.
class TimeFieldOnScreen : public TimeFieldTest {};
} // namespace

TEST_F(TimeFieldOnScreen, TypingIntoTheFieldsOfAWindow)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());

    juce::Component content;
    content.setSize(360, 110);
    STimeEdit edit;
    edit.setBounds(10, 10, 150, 24);
    content.addAndMakeVisible(edit);
    juce::TextEditor other;
    other.setBounds(180, 10, 150, 24);
    content.addAndMakeVisible(other);
    STimeLabel label;
    label.setBounds(10, 60, 150, 24);
    content.addAndMakeVisible(label);

    RecordingEditListener editListener;
    edit.SetTimeListener(&editListener);
    edit.SetTime(STime(10.0));
    edit.setText("", false);
    RecordingLabelListener labelListener;
    label.SetEditListener(&labelListener);
    label.SetMaximum(STime(60.0));
    label.SetEditable(STimeLabel::eEditOnDoubleClick);

    tf::test::TestWindow window(content, 60, 60, "time_fields_window");

    // A person types a relative time and presses Return, replaces the text
    // by a time larger than the field's to subtract and clicks into the other
    // field, then double-clicks the label and types 1:30:00 into it.
    tf::test::UiScript script;
    script.Click(input, edit)
        .Type(input, edit, "+5:00\n")
        .Then([&] { return editListener.m_Heard.size() == 1; })
        .Type(input, edit, "\b\b\b\b\b\b\b\b\b\b\b-20:00")
        .Then([&] { return edit.getText() == "-20:00"; })
        .Click(input, other)
        .Then([&] { return editListener.m_Heard.size() == 2; })
        .Click(input, label)
        .Click(input, label)
        .Then([&] { return label.isBeingEdited(); }, [&] { input.Keys("1:30:00\n"); })
        .Then([&] { return !labelListener.m_Edits.empty(); });
    const bool done = tf::test::PumpUntil([&] { return script.Done(); });
    EXPECT_TRUE(done);

    ASSERT_EQ(editListener.m_Heard.size(), 2u);
    EXPECT_EQ(editListener.m_Heard[0].time, STime(15.0));
    EXPECT_TRUE(editListener.m_Heard[0].returnKey);
    EXPECT_EQ(editListener.m_Heard[1].time, STime(0.0)); // 15 s less 20 s, held at 0
    EXPECT_FALSE(editListener.m_Heard[1].returnKey);
    EXPECT_EQ(edit.getText(), "00:00:00:00");

    EXPECT_EQ(labelListener.m_Presses, 2);
    ASSERT_EQ(labelListener.m_Edits.size(), 1u);
    EXPECT_EQ(labelListener.m_Edits[0], STime(60.0));
    EXPECT_EQ(label.getText(), "00:01:00:00");
    EXPECT_EQ(label.GetTime(), STime(60.0));
}
