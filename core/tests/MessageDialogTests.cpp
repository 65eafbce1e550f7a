/*
 * Tests the message box mostly without a window: a responder given to SModalDialog plays the
 * person, reads the box's child components and returns 1 for OK or 0 for cancelling or closing.
 * The fixture opens settings and the English text database, records what each message showed, and
 * tears the shared objects down again. On that base the tests check error texts, layout of long
 * messages, the Cancel button, remembered "don't show" choices and the queue for messages that
 * arrive while one is showing. The on-screen test removes the responder and answers real windows
 * with simulated clicks.
 */
#include "GuiTestSupport.h"
#include "SLanguageTypes.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
const SString kProductKey(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");

// What the box showed when it was asked.
struct Shown {
    juce::String text;
    bool cancel = false;
    bool dontShow = false;
    juce::String title;
};

class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and texts are in place before a test first asks for the box. If the database
        // does not open, the assertion fails and the test body does not run.
        SUserPrefs::Get()->SetPath(kProductKey);
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        // Unless a test says otherwise, the person presses OK.
        Answer([](juce::Component&) { return 1; });
    }
    void TearDown() override
    {
        // The responder captures the fixture, so it is removed before the fixture goes. The box is
        // destroyed ahead of the texts and settings.
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        SText::Destroy();
        SUserPrefs::Destroy();
    }

    // Records every message shown and answers with act's result.
    void Answer(std::function<int(juce::Component&)> act)
    {
        // Replaces the earlier responder but keeps m_Shown, so records pile up until a test clears
        // them. The record is stored before act runs, so act already finds its own message in the
        // list.
        SModalDialog::SetResponder([this, act](juce::Component& content, const juce::String& title) {
            Shown s;
            s.text = Child<juce::Label>(content, "message").getText();
            s.cancel = Child<juce::Button>(content, "cancel").isVisible();
            s.dontShow = Child<juce::Button>(content, "dontShow").isVisible();
            s.title = title;
            m_Shown.push_back(s);
            return act(content);
        });
    }

    template <typename T> static T& Child(juce::Component& content, const char* id)
    {
        auto* child = dynamic_cast<T*>(content.findChildWithID(id));
        // Throws instead of returning null, so a missing id, or a child of another type, fails
        // with the id's name rather than a crash.
        if (child == nullptr)
            throw std::runtime_error(std::string("no child ") + id);
        return *child;
    }

    static int32_t StoredFlags() { return SUserPrefs::Get()->GetTellUserOnceFlags(); }

    // Declared first, so JUCE outlives the other members.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    tf::test::ScopedHome m_Home;
    std::vector<Shown> m_Shown;
};

int TickAndOK(juce::Component& content)
{
    auto* box = dynamic_cast<juce::Button*>(content.findChildWithID("dontShow"));
    // Sends no notification, so the choice counts only if the box reads the toggle state after the
    // answer.
    box->setToggleState(true, juce::dontSendNotification);
    return 1;
}
} // namespace

TEST_F(MessageDialogTest, ErrorsShowTheCodesTextAndTheCallersTag)
{
    SMessageDialog* box = SMessageDialog::Get();
    // Code -128 reports true and shows nothing.
    EXPECT_TRUE(box->ShowError(-128, SString(u"pdSF")));
    EXPECT_TRUE(m_Shown.empty());

    // The codes 208 and 0 share the general text, while 301 has an empty text and leaves only the
    // tag line. The tag line always carries the code as given.
    struct Case {
        long code;
        const char* text;
    } const cases[] = {
        {-43, "The file could not be found.\n\n(Error -43 pdSF)"},
        {-45, "The file is locked or read-only.\n\n(Error -45 pdSF)"},
        {-34, "The disk is full.\n\n(Error -34 pdSF)"},
        {-61, "The folder is read-only: you may not write files into it.\n\n(Error -61 pdSF)"},
        {208, "An unexpected error occurred.\n\n(Error 208 pdSF)"},
        {0, "An unexpected error occurred.\n\n(Error 0 pdSF)"},
        {301, "\n\n(Error 301 pdSF)"},
    };
    for (const auto& c : cases) {
        m_Shown.clear();
        Answer([](juce::Component&) { return 0; }); // closing the window changes nothing
        // The result is true even though the responder answered 0: an error report has no answer
        // to refuse.
        EXPECT_TRUE(box->ShowError(c.code, SString(u"pdSF")));
        ASSERT_EQ(m_Shown.size(), 1u) << c.code;
        EXPECT_EQ(m_Shown[0].text, c.text) << c.code;
        EXPECT_FALSE(m_Shown[0].cancel);
        EXPECT_FALSE(m_Shown[0].dontShow);
        EXPECT_EQ(m_Shown[0].title, "Message");
    }

    // With a key of the caller's: the code's text goes into its first field, the tag into its second.
    m_Shown.clear();
    EXPECT_TRUE(box->ShowError("SM_DEBUG", -45, SString(u"CpCP")));
    // Here too -128 stays silent, so the count below is 1 and the record comes from the call
    // before.
    EXPECT_TRUE(box->ShowError("SM_DEBUG", -128, SString(u"CpCP")));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].text, "The file is locked or read-only.\n\nCpCP");

    m_Shown.clear();
    box->ShowMessageDebug(SString(u"Lost sync"), kErrTypeReport, SString(u"3"), SString(u"-1"));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].text, "Lost sync\n\nr1=3, r2=-1");
}

// Whether every row of an image is free of the text's ink from row `from` on.
bool NoInkFrom(const juce::Image& image, int from)
{
    // A start at or below the bottom edge leaves no rows and gives true; a start of 0 asks whether
    // the whole image is blank.
    for (int y = std::max(from, 0); y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                return false;
    return true;
}

// Long messages show whole: the text, drawn in a box as tall as it could ever
// need, draws nothing below the box's own text area, and what the box shows is
// that drawing. The buttons lie below the text. A store failure shows its text,
// not its code.
TEST_F(MessageDialogTest, LongMessagesShowWholeAboveTheButtons)
{
    const SString storeText(u"Unable to access the internet. Please verify your connection is active and that "
                            u"Tenorfield Pro is allowed to access the internet.");
    std::string longText;
    // Twelve numbered sentences make a text that has to wrap over many lines.
    for (int i = 0; i < 12; ++i)
        longText +=
            "This line of a long report says a little more about what happened, line " + std::to_string(i + 1) + ". ";
    struct Seen {
        juce::String text;
        bool whole = false;
        bool buttonsBelow = false;
    };
    std::vector<Seen> seen;
    // Compares the label as placed with the same label made 2000 pixels tall. Text that was cut
    // off would leave ink further down in the tall picture, and text squeezed to fit would differ
    // in the shared area.
    SModalDialog::SetResponder([&seen](juce::Component& content, const juce::String&) {
        auto& label = Child<juce::Label>(content, "message");
        auto& ok = Child<juce::Button>(content, "ok");
        Seen s;
        s.text = label.getText();
        const juce::Rectangle<int> placed = label.getBounds();
        const juce::Image shown = label.createComponentSnapshot(label.getLocalBounds(), false);
        label.setSize(placed.getWidth(), 2000);
        const juce::Image tall = label.createComponentSnapshot(label.getLocalBounds(), false);
        // Put back before the buttons are checked and the box goes on.
        label.setBounds(placed);
        bool same = true;
        for (int y = 0; y < shown.getHeight() && same; ++y)
            for (int x = 0; x < shown.getWidth() && same; ++x)
                same = shown.getPixelAt(x, y) == tall.getPixelAt(x, y);
        // The last condition matters because an empty label would pass the other two.
        s.whole = same && NoInkFrom(tall, placed.getHeight()) && !NoInkFrom(shown, 0);
        // OK must start at or under the text's bottom edge and also end inside the box.
        s.buttonsBelow = ok.getY() >= placed.getBottom() && ok.getBottom() <= content.getHeight();
        seen.push_back(s);
        return 1;
    });
    SMessageDialog* box = SMessageDialog::Get();
    EXPECT_TRUE(box->ShowMessage("ERR_BROWSER_FAILURE", kErrTypeReport, storeText, SString(u"-2146697212")));
    EXPECT_TRUE(box->ShowMessage(juce::String(longText), "OK", ""));
    EXPECT_TRUE(box->ShowMessage(juce::String("Short."), "OK", ""));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "The store could not be reached. " + storeText.GetJuceString());
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_TRUE(s.whole);
        EXPECT_TRUE(s.buttonsBelow);
    }
}

TEST_F(MessageDialogTest, QuestionsOfferCancel)
{
    SMessageDialog* box = SMessageDialog::Get();
    Answer([](juce::Component&) { return 0; });
    // The answer comes back as the result: 0 gives false, 1 gives true. The five calls are
    // recorded in order, so m_Shown[2] is the unknown key and [3] and [4] the two worded by the
    // caller.
    EXPECT_FALSE(box->ShowMessage("ERR_FILE_EXISTS", kErrTypeQuestion));
    Answer([](juce::Component&) { return 1; });
    EXPECT_TRUE(box->ShowMessage("ERR_FILE_EXISTS", kErrTypeQuestion));
    // A key without an entry is shown as the key itself.
    EXPECT_TRUE(box->ShowMessage("NO_SUCH_KEY", kErrTypeReport));
    // An empty third argument means no Cancel button; the next call names one and gets it.
    EXPECT_TRUE(box->ShowMessage(juce::String("Replace it?"), "Replace", ""));
    EXPECT_TRUE(box->ShowMessage(juce::String("Replace it?"), "Replace", "Keep"));
    ASSERT_EQ(m_Shown.size(), 5u);
    EXPECT_TRUE(m_Shown[0].cancel);
    EXPECT_EQ(m_Shown[0].text, "A file of that name already exists.");
    EXPECT_FALSE(m_Shown[2].cancel);
    EXPECT_EQ(m_Shown[2].text, "NO_SUCH_KEY");
    EXPECT_FALSE(m_Shown[3].cancel);
    EXPECT_TRUE(m_Shown[4].cancel);
    EXPECT_EQ(m_Shown[4].text, "Replace it?");
}

TEST_F(MessageDialogTest, DontShowAgainIsRememberedInTheSetting)
{
    SMessageDialog* box = SMessageDialog::Get();
    Answer(&TickAndOK);
    // ShowMessageOnce returns true when the message was shown and confirmed, false when a stored
    // choice suppressed it.
    EXPECT_TRUE(box->ShowMessageOnce("PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure));
    EXPECT_TRUE(box->ShowMessageOnce("SMO_ENABLE_INTERNET_WIN", kTellEnableInternet));
    ASSERT_EQ(m_Shown.size(), 2u);
    EXPECT_TRUE(m_Shown[0].dontShow);
    EXPECT_FALSE(m_Shown[0].cancel);
    // Two ticks set two bits, 256 + 4 = 260. Bit 8 belongs to the preview message and bit 2 to the
    // internet one, as the clearing below shows.
    EXPECT_EQ(StoredFlags(), (1 << 8) | (1 << 2));
    EXPECT_TRUE(SMessageDialogBase::IsDontShowSet(kTellPreviewOpenFailure));

    EXPECT_FALSE(box->ShowMessageOnce("PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure));
    EXPECT_FALSE(box->ShowMessageOnce("SMO_ENABLE_INTERNET_WIN", kTellEnableInternet));
    EXPECT_EQ(m_Shown.size(), 2u);

    // A new start forgets the once-per-run choice only.
    box->ClearOncePerRunFlags();
    EXPECT_EQ(StoredFlags(), 1 << 2);
    // TickAndOK still answers, so this call sets bit 8 again; SetShow below has to clear it before
    // the unticked case.
    EXPECT_TRUE(box->ShowMessageOnce("PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure));
    EXPECT_FALSE(box->ShowMessageOnce("SMO_ENABLE_INTERNET_WIN", kTellEnableInternet));

    // Not ticked: shown again next time.
    SMessageDialogBase::SetShow(kTellPreviewOpenFailure);
    Answer([](juce::Component&) { return 1; });
    EXPECT_TRUE(box->ShowMessageOnce("PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure));
    EXPECT_TRUE(box->ShowMessageOnce("PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure));
    EXPECT_EQ(StoredFlags(), 1 << 2);
}

TEST_F(MessageDialogTest, OutOfRangeSettingsSuppressNothing)
{
    SMessageDialog* box = SMessageDialog::Get();
    // Both values have bit 2 set, which alone would suppress the message. The bits outside the
    // accepted range (8192 is bit 13, and -1 has every bit) make the whole setting count as
    // nothing, and the tick then stores bit 2 alone.
    for (int32_t stored : {8192 | (1 << 2), -1}) {
        SUserPrefs::Get()->SetTellUserOnceFlags(stored);
        m_Shown.clear();
        Answer(&TickAndOK);
        EXPECT_TRUE(box->ShowMessageOnce("SMO_ENABLE_INTERNET_WIN", kTellEnableInternet)) << stored;
        EXPECT_EQ(m_Shown.size(), 1u) << stored;
        EXPECT_EQ(StoredFlags(), 1 << 2) << stored;
    }
}

TEST_F(MessageDialogTest, ASecondMessageWaitsForTheFirst)
{
    SMessageDialog* box = SMessageDialog::Get();
    // Starts as true, so the false expected later can only come from the nested call.
    bool nestedResult = true;
    bool first = true;
    // While the first message shows, something in its modal loop asks for two more.
    Answer([&](juce::Component&) {
        // The responder also runs for the two queued messages; without this guard they would ask
        // for more in turn.
        if (first) {
            first = false;
            // A queued question cannot wait for its answer, so it returns false at once, while the
            // queued error report returns true.
            nestedResult = box->ShowMessage("ERR_DISK_FULL", kErrTypeQuestion);
            EXPECT_TRUE(box->ShowError(-34, SString(u"exFT")));
            EXPECT_EQ(box->GetQueuedCount(), 2u);
            // Still the first message on the screen.
            EXPECT_EQ(m_Shown.size(), 1u);
        }
        return 1;
    });
    // Returns after the queue has emptied: the two waiting messages were shown in the order they
    // were asked for, and nothing is left showing.
    EXPECT_TRUE(box->ShowMessage("ERR_FILE_EXISTS", kErrTypeReport));
    EXPECT_FALSE(nestedResult);
    ASSERT_EQ(m_Shown.size(), 3u);
    EXPECT_EQ(m_Shown[0].text, "A file of that name already exists.");
    EXPECT_EQ(m_Shown[1].text, "The disk is full.");
    EXPECT_TRUE(m_Shown[1].cancel);
    EXPECT_EQ(m_Shown[2].text, "The disk is full.\n\n(Error -34 exFT)");
    EXPECT_EQ(box->GetQueuedCount(), 0u);
    EXPECT_FALSE(box->IsShowing());
}

namespace {
// Shows real windows and clicks into them: CTest runs these one at a time.
class MessageDialogOnScreen : public MessageDialogTest {};
} // namespace

TEST_F(MessageDialogOnScreen, RealWindowTickedAndConfirmedByClicks)
{
    TF_REQUIRE_DISPLAY();
    // SetUp installed a responder; without its removal no window would open for the clicks.
    SModalDialog::SetResponder({});
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    SMessageDialog* box = SMessageDialog::Get();
    auto child = [box](const char* id) { return box->findChildWithID(id); };
    auto* tick = dynamic_cast<juce::Button*>(child("dontShow"));
    ASSERT_NE(tick, nullptr);

    // The box is the content of a dialog window only while it shows, so the window is looked up at
    // the moment of need and is null otherwise.
    auto window = [box] { return box->isShowing() ? box->findParentComponentOfClass<juce::DialogWindow>() : nullptr; };
    juce::File onceShot, errorShot;

    // A person ticks the box and presses OK.
    tf::test::UiScript once;
    // The script is set up first because the call that shows the box does not return until the box
    // is answered. The screenshot waits for the tick to register, and OK is clicked after it.
    once.Click(input, *tick)
        .Then([&] { return tick->getToggleState(); },
              [&] { onceShot = tf::test::SaveScreenshot(*window(), "message_box_once"); })
        .Click(input, *child("ok"));
    EXPECT_TRUE(box->ShowMessageOnce("PREVIEW_NEEDS_INTERNET", kTellPreviewNeedsInternet));
    EXPECT_TRUE(once.Done());
    EXPECT_TRUE(SMessageDialogBase::IsDontShowSet(kTellPreviewNeedsInternet));
    EXPECT_GT(onceShot.getSize(), 1000);
    // Once closed, the box is detached from its window and can be shown again, as the next two
    // messages do.
    EXPECT_EQ(box->getParentComponent(), nullptr);

    // An error report, confirmed by a click on OK.
    tf::test::UiScript error;
    // Waits for the box to settle before the picture is taken, then clicks OK.
    error.Then(tf::test::Settled(*box), [&] { errorShot = tf::test::SaveScreenshot(*window(), "message_box_error"); })
        .Click(input, *child("ok"));
    EXPECT_TRUE(box->ShowError(-43, SString(u"pdSF")));
    EXPECT_TRUE(error.Done());
    EXPECT_GT(errorShot.getSize(), 1000);
    EXPECT_FALSE(child("cancel")->isVisible());

    // A question, answered by a click on Cancel.
    tf::test::UiScript question;
    // Cancel in a real window must give the same false as an answer of 0 from a responder.
    question.Click(input, *child("cancel"));
    EXPECT_FALSE(box->ShowMessage("ERR_FILE_EXISTS", kErrTypeQuestion));
    EXPECT_TRUE(question.Done());
    EXPECT_FALSE(watchdog.Fired());
}
