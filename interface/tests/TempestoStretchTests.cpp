// Tempo changes of the previewed cue: the stretch arithmetic, the tempo menu
// over real stretched copies of a starter cue, and the new-tempo form on the
// test display answered with real keys and clicks.
#include "TempestoTestSupport.h"

#include "../../services/tests/LibraryDialogsTestSupport.h"
#include "GuiTestSupport.h"
#include "SMenuItemInfo.h"
#include "SNewTempoComponent.h"
#include "SSoundFile.h"
#include "SSoundStretchDlg.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Checks a cue's tempo change at three levels. The ratio tests use the dialog object alone,
// without showing it. The menu tests go through the controller with a cue loaded and the JACK
// device open, and a responder answers the form in place of a user. The screen tests show the real
// form: they queue their steps in a script first, and the steps are played while Show() waits for
// the form to close. The common measure is the ratio in thousandths, where 1000 is the original
// tempo.
static tf::test::WindowManagerAtoms s_StretchAtoms;

namespace tf::test {
namespace {

TEST(StretchRatioTest, RatiosAreKeptWithinEightyToOneHundredTwentyPercent)
{
    struct Constrain {
        float in, out;
        bool allowable;
    };
    // The limits themselves are in range: 0.8 and 1.2 come back unchanged and count as allowable,
    // while 0.5 and 1.3 are pulled to the nearer limit.
    for (const Constrain c : {Constrain{0.5f, 0.8f, false}, Constrain{1.3f, 1.2f, false}, Constrain{1.0f, 1.0f, true},
                              Constrain{0.8f, 0.8f, true}, Constrain{1.2f, 1.2f, true}}) {
        EXPECT_EQ(SSoundStretchDlgBase::ConstrainRatio(c.in), c.out) << c.in;
        EXPECT_EQ(SSoundStretchDlgBase::IsRatioAllowable(c.in), c.allowable) << c.in;
    }

    // Each setter of the form: what it stores and whether the value was in range.
    struct Set {
        const char* what;
        std::function<bool(SSoundStretchDlg&)> set;
        // The ratio the settings hold after the call, already limited: 800 to 1200.
        int thousandths;
        // What the setter must return. False still means that a value was stored, namely the
        // nearest limit.
        bool allowable;
        float tempo;
    };
    // The rows assume an original of 100 beats and 60 seconds. A tempo gives new / old, so 150
    // asks for 1.5 and is held at 1.2. A length gives old / new: 60 / 50 = 1.2 is just allowed, 60
    // / 40 = 1.5 is not, and 60 / 75 = 0.8 is the lower limit. The ratio 1.0567 is cut to 1056
    // thousandths, not rounded to 1057.
    const Set sets[] = {
        {"ratio 0.5", [](SSoundStretchDlg& d) { return d.SetRatioStretch(0.5f); }, 800, false, 80.0f},
        {"ratio 1.3", [](SSoundStretchDlg& d) { return d.SetRatioStretch(1.3f); }, 1200, false, 120.0f},
        {"ratio 1.0567", [](SSoundStretchDlg& d) { return d.SetRatioStretch(1.0567f); }, 1056, true, 106.0f},
        {"tempo 150", [](SSoundStretchDlg& d) { return d.SetTempoStretch(150.0f); }, 1200, false, 120.0f},
        {"tempo 120", [](SSoundStretchDlg& d) { return d.SetTempoStretch(120.0f); }, 1200, true, 120.0f},
        {"tempo 85", [](SSoundStretchDlg& d) { return d.SetTempoStretch(85.0f); }, 850, true, 85.0f},
        {"length 50 s", [](SSoundStretchDlg& d) { return d.SetLengthStretch(STime(50.0)); }, 1200, true, 120.0f},
        {"length 40 s", [](SSoundStretchDlg& d) { return d.SetLengthStretch(STime(40.0)); }, 1200, false, 120.0f},
        {"length 75 s", [](SSoundStretchDlg& d) { return d.SetLengthStretch(STime(75.0)); }, 800, true, 80.0f},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.what);
        // A new dialog for each row, so that no row starts from the ratio the one before it left.
        SSoundStretchDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetRatioStretch(), SStretchSettings().GetTempoChange());
        // The originals have to be in place before the setter runs, because a tempo or a length
        // becomes a ratio only by comparison with them.
        dialog.SetTempoOriginal(100.0f);
        dialog.SetLengthOriginal(STime(60.0));
        EXPECT_EQ(s.set(dialog), s.allowable);
        EXPECT_EQ(dialog.GetStretchSettings().GetLongTempoChange(), s.thousandths);
        // Three decimals with the small bias above the last one.
        EXPECT_FLOAT_EQ(dialog.GetRatioStretch(), static_cast<float>(s.thousandths) / 1000.0f + 0.00001f);
        // The tempo is given in whole beats: 1056 thousandths of 100 is about 105.6 and reads as
        // 106.
        EXPECT_EQ(dialog.GetTempoStretch(), s.tempo);
        // A faster cue is a shorter one, so the length is divided by the ratio. The bias shows
        // here too: 60 / 1.20001 is a little under 50 seconds.
        EXPECT_NEAR(dialog.GetLengthStretch().GetDoubleValue(), 60.0 / dialog.GetRatioStretch(), 1e-9);
    }

    SSoundStretchDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetRatioOriginal(), 1.0f);
    // An original of 20 beats is still too slow for the tempo to be edited; 20.5 is enough.
    dialog.SetTempoOriginal(20.0f);
    EXPECT_FALSE(dialog.IsTempoEditable());
    dialog.SetTempoOriginal(20.5f);
    EXPECT_TRUE(dialog.IsTempoEditable());
    dialog.SetPitch(-3);
    EXPECT_EQ(dialog.GetStretchSettings().GetPitchChange(), -3);
}

TEST(StretchRatioTest, RatioTextTakesDigitsALeadingMinusAndOnePoint)
{
    // Half-typed texts have to pass, or the next key could not be typed: "-" and "1." are steps on
    // the way to a number. Only the form is checked here, not the range, so "-1.2" passes.
    for (const char* good : {"", "1", "1.05", ".5", "-", "-1.2", "1."})
        EXPECT_TRUE(SNewTempoComponent::IsRatioText(good)) << good;
    for (const char* bad : {"1..", "1.0.5", "1-", "--1", "1,0", "a"})
        EXPECT_FALSE(SNewTempoComponent::IsRatioText(bad)) << bad;
}

// Answers the message box's questions and writes them down.
class AnsweringMessages : public MessageLog {
public:
    bool ShowMessage(const char* key, EErrType type, const SString& a, const SString& b, const SString& c) override
    {
        // Logged before answering, so that keys also lists the questions that were refused. The
        // base's own result is not used.
        MessageLog::ShowMessage(key, type, a, b, c);
        // A report has nothing to decide and is answered with true whatever answer holds.
        return type == kErrTypeReport || answer;
    }
    bool answer = true;
};

class TempestoStretchTest : public TempestoJackFixture {
protected:
    void SetUp() override
    {
        TempestoJackFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The base SetUp has already given the controller the fixture's own log, so this has to
        // come after it to take its place. The base TearDown drops the controller while m_Answers
        // still exists.
        m_pController->SetMessageReporter(&m_Answers);
    }
    // The menu as "id text*" (ticked) and "-" for separators.
    std::vector<std::string> Menu() const
    {
        std::vector<SMenuItemInfo> items;
        m_pController->GetStretchMenuItems(items);
        std::vector<std::string> shown;
        for (const SMenuItemInfo& item : items) {
            if (item.m_bSeparator) {
                shown.push_back("-");
                continue;
            }
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(item.m_bEnabled) << item.m_ID;
            EXPECT_FALSE(item.m_Text.IsEmpty()) << item.m_ID;
            shown.push_back(std::to_string(item.m_ID) + (item.m_bChecked ? "*" : ""));
        }
        return shown;
    }
    // A new tempo through the form, answered by typing the ratio and saving.
    bool NewTempo(const char* ratio, int semitones)
    {
        // Takes the place of the form's modal loop: it is handed the form's content and title, and
        // what it returns is the dialog's result, 1 for saved and 0 for cancelled.
        SModalDialog::SetResponder([ratio, semitones](juce::Component& content, const juce::String& title) {
            EXPECT_TRUE(title.startsWith("New Tempo - Slow Tide")) << title;
            auto* form = dynamic_cast<SNewTempoComponent*>(&content);
            if (form == nullptr)
                return 0;
            form->SetStretchRatio(ratio);
            // Setting the text alone is not the whole of a user's entry; this call stands for the
            // Return key that follows it.
            form->textEditorReturnKeyPressed(*dynamic_cast<juce::TextEditor*>(content.findChildWithID("ratio")));
            // Item ids are the semitones plus 7, so -2 is item 5 and 0 is item 7; JUCE keeps id 0
            // for no selection. The synchronous notification lets the form take the pitch before
            // the responder returns.
            dynamic_cast<juce::ComboBox*>(content.findChildWithID("pitch"))
                ->setSelectedId(semitones + 7, juce::sendNotificationSync);
            return 1;
        });
        const bool inserted = m_pController->PerformStretchAction(STempestoController::kMenuNewTempo, STime(15.0));
        // Cleared at once, so that no later dialog is answered with this ratio.
        SModalDialog::SetResponder({});
        return inserted;
    }
    SStretchSettings Playing() const
    {
        const SSoundFile* file = m_pController->GetPreviewElement()->GetSourceFile();
        // An element without a source file counts as unstretched and gives the default settings.
        return file != nullptr ? SStretchSettings(*file) : SStretchSettings();
    }

    AnsweringMessages m_Answers;
};

TEST_F(TempestoStretchTest, MenuOffersTheStoredTempiWithTheOneInUseTicked)
{
    // Nothing previewed: only the clean-up of every cue.
    EXPECT_EQ(Menu(), (std::vector<std::string>{"4"}));

    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Slow Tide"), STime(15.0)));
    // The original is entry 10 and ticked. Entry 2 is missing here and joins the menu below, when
    // a stretched copy is playing.
    EXPECT_EQ(Menu(), (std::vector<std::string>{"1", "-", "10*", "-", "3", "4"}));

    // Two new tempi; the second plays.
    ASSERT_TRUE(NewTempo("1.100", 0));
    EXPECT_EQ(Playing().GetLongTempoChange(), 1100);
    ASSERT_TRUE(NewTempo("0.900", -2));
    EXPECT_EQ(Playing().GetLongTempoChange(), 900);
    EXPECT_EQ(Playing().GetPitchChange(), -2);
    EXPECT_TRUE(m_pController->IsPlayable());
    std::vector<SStretchSettings> stored;
    m_pController->GetCueInfo().GetStretchedSettings(stored);
    ASSERT_EQ(stored.size(), 2u);
    // The order of the stored tempi is not assumed. Entry 11 is stored[0] and 12 is stored[1], so
    // the tempo in use is looked for first and the tick expected on its entry.
    const long second = stored[0] == Playing() ? 11 : 12;
    std::vector<std::string> expected{"1", "2", "-", "10", "11", "12", "-", "3", "4"};
    // Positions 4 and 5 of the expected list hold entries 11 and 12.
    expected[second == 11 ? 4 : 5] += "*";
    EXPECT_EQ(Menu(), expected);
    EXPECT_EQ(m_pController->GetSelectedStretchId(), second);

    // The other stored tempo, then back to the original: no stretch plays.
    const long first = second == 11 ? 12 : 11;
    ASSERT_TRUE(m_pController->PerformStretchAction(first, STime(15.0)));
    EXPECT_EQ(Playing().GetLongTempoChange(), 1100);
    ASSERT_TRUE(m_pController->PerformStretchAction(STempestoController::kMenuOriginalTempo, STime(15.0)));
    EXPECT_FALSE(Playing().IsStretchedOrPitched());
    // A separator's id and an id that no entry has are both refused with false.
    EXPECT_FALSE(m_pController->PerformStretchAction(STempestoController::kMenuSeparator, STime(15.0)));
    EXPECT_FALSE(m_pController->PerformStretchAction(99, STime(15.0)));

    // Deleting the tempo in use goes back to the original first.
    ASSERT_TRUE(m_pController->PerformStretchAction(first, STime(15.0)));
    Menu();
    ASSERT_TRUE(m_pController->PerformStretchAction(STempestoController::kMenuDeleteTempo, STime(15.0)));
    EXPECT_FALSE(Playing().IsStretchedOrPitched());
    // The vector still holds two settings from the earlier call, so a size of 1 also shows that
    // the call replaces the contents instead of adding to them. What is left is the 900 tempo,
    // since the deleted one was 1100.
    m_pController->GetCueInfo().GetStretchedSettings(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].GetLongTempoChange(), 900);

    // Every tempo of every cue: asked first; Cancel keeps them.
    m_Answers.answer = false;
    // The question is not a report, so the reporter returns false, and the action passes the
    // refusal on as its own result.
    EXPECT_FALSE(m_pController->PerformStretchAction(STempestoController::kMenuDeleteAllTempos, STime(15.0)));
    m_pController->GetCueInfo().GetStretchedSettings(stored);
    EXPECT_EQ(stored.size(), 1u);
    m_Answers.answer = true;
    EXPECT_TRUE(m_pController->PerformStretchAction(STempestoController::kMenuDeleteAllTempos, STime(15.0)));
    m_pController->GetCueInfo().GetStretchedSettings(stored);
    EXPECT_TRUE(stored.empty());
    // Two questions in all, the refused one and the accepted one. Deleting the single tempo
    // further up asked nothing.
    EXPECT_EQ(m_Answers.keys,
              (std::vector<std::string>{"TEMPESTO_DELETE_ALL_TEMPOS||", "TEMPESTO_DELETE_ALL_TEMPOS||"}));
    EXPECT_EQ(Menu(), (std::vector<std::string>{"1", "-", "10*", "-", "3", "4"}));

    // A form that is cancelled changes nothing.
    SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 0; });
    // The responder's 0 stands for Cancel: no copy is made and the original keeps playing.
    EXPECT_FALSE(m_pController->PerformStretchAction(STempestoController::kMenuNewTempo, STime(15.0)));
    SModalDialog::SetResponder({});
    EXPECT_FALSE(Playing().IsStretchedOrPitched());
}

// The form on the screen, typed into and clicked as a person would.
class NewTempoFormOnScreen : public ::testing::Test {
protected:
    // Counts the text changes an editor reports (after the form's own check).
    struct Changes : juce::TextEditor::Listener {
        void textEditorTextChanged(juce::TextEditor&) override { ++count; }
        int count = 0;
    };

    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        m_Dialog.SetTitle(SString(u"Night Avenue"));
        // Round originals keep the expected values easy to follow: with 100 beats, a ratio of 1.05
        // is a tempo of 105.
        m_Dialog.SetTempoOriginal(100.0f);
        m_Dialog.SetLengthOriginal(STime(60.0));
    }
    // Null while the form is not up, and also when the component of that id is not a text editor,
    // so a waiting condition has to test it before use.
    static juce::TextEditor* Editor(const char* id) { return dynamic_cast<juce::TextEditor*>(InDialog(id)); }
    static juce::String Text(const char* id)
    {
        auto* editor = Editor(id);
        return editor != nullptr ? editor->getText() : juce::String("(none)");
    }
    // Types keys into the editor that has the keyboard, then waits until the
    // form has seen as many text changes and the editor shows the text.
    void Keys(const char* keys, Changes& changes, int changesAfter, const char* id, const char* text)
    {
        m_Script.Then([id] { return Editor(id) != nullptr && Editor(id)->hasKeyboardFocus(true); },
                      [this, keys] { m_Input.Keys(keys); });
        // The text alone cannot tell that a refused key has been dealt with, because it reads the
        // same before and after; the number of changes can. The changes object is held by
        // reference and must outlive the script.
        m_Script.Then([&changes, changesAfter, id, text] { return changes.count >= changesAfter && Text(id) == text; });
    }
    void Focus(const char* id)
    {
        m_Script.ClickWhenShown(m_Input, [id] { return InDialog(id); });
        // The click and the focus are separate events, so keys typed straight after the click
        // could go to the editor that had the keyboard before.
        m_Script.Then([id] { return Editor(id) != nullptr && Editor(id)->hasKeyboardFocus(true); });
    }

    // Declared first, so that JUCE is started before the members below are built and shut down
    // only after they are gone.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    SSoundStretchDlg m_Dialog{nullptr};
    FakeInput m_Input;
    ModalWatchdog m_Watchdog;
    UiScript m_Script;
};

TEST_F(NewTempoFormOnScreen, KeystrokesAreCheckedAndClampedAndSaveGivesTheStretch)
{
    ASSERT_TRUE(m_Input.IsOpen());
    Changes ratioChanges;
    juce::File shot;
    m_Script.Then([] { return OpenDialog() != nullptr && OpenDialog()->isShowing() && Editor("ratio") != nullptr; },
                  [&] {
                      EXPECT_EQ(OpenDialog()->getName(), "New Tempo - Night Avenue");
                      auto* content = OpenDialog()->getContentComponent();
                      EXPECT_EQ(content->getWidth(), SNewTempoComponent::kWidth);
                      EXPECT_EQ(content->getHeight(), SNewTempoComponent::kHeight);
                      EXPECT_EQ(InDialog("save")->getBounds(), juce::Rectangle<int>(218, 223, 136, 25));
                      EXPECT_EQ(Text("tempo"), "100");
                      EXPECT_EQ(Text("ratio"), "1.000");
                      auto* original = dynamic_cast<juce::Label*>(InDialog("originalTempo"));
                      EXPECT_EQ(original != nullptr ? original->getText() : juce::String(), "100");
                      // The editor exists only while the form is shown, so the listener is added
                      // from a step of the script and not before Show().
                      Editor("ratio")->addListener(&ratioChanges);
                  });
    // A tempo beyond the range, left with Return: clamped, the ratio follows.
    Focus("tempo");
    // The false keeps the change message back, so the form does not react to the empty text before
    // 150 is typed.
    m_Script.Then([] { return true; }, [] { Editor("tempo")->setText("", false); });
    m_Script.Then([] { return Editor("tempo")->hasKeyboardFocus(true); }, [this] { m_Input.Keys("150\n"); });
    // 150 of 100 would be 1.5; it is held at 1.2, and both fields are rewritten to match, 1.200
    // and 120.
    m_Script.Then([] { return Text("ratio") == "1.200" && Text("tempo") == "120"; });
    // The ratio editor keeps a number's form: a second point and a minus
    // after the first place are taken back.
    Focus("ratio");
    // Waits for the form's own update of the ratio to be over, then empties the field silently and
    // starts the count at 0, so the numbers below stand for typed keys only.
    m_Script.Then([] { return Text("ratio") == "1.200"; },
                  [&ratioChanges] {
                      Editor("ratio")->setText("", false);
                      ratioChanges.count = 0;
                  });
    // Each key is sent by itself and counted as one change, even when it is taken back: the six
    // keys 1 . . 0 - 5 give six changes but only the text 1.05.
    Keys("1", ratioChanges, 1, "ratio", "1");
    Keys(".", ratioChanges, 2, "ratio", "1.");
    Keys(".", ratioChanges, 3, "ratio", "1.");
    Keys("0", ratioChanges, 4, "ratio", "1.0");
    Keys("-", ratioChanges, 5, "ratio", "1.0");
    Keys("5", ratioChanges, 6, "ratio", "1.05");
    m_Script.Then([] { return Editor("ratio")->hasKeyboardFocus(true); }, [this] { m_Input.Keys("\n"); });
    // The tempo follows the ratio once Return is pressed: 1.05 of 100 is 105.
    m_Script.Then([] { return Text("tempo") == "105"; },
                  [&] {
                      EXPECT_EQ(Text("ratio"), "1.05");
                      shot = SaveScreenshot(*OpenDialog(), "NewTempoForm");
                  });
    m_Script.ClickWhenShown(m_Input, [] { return InDialog("save"); });

    // The steps queued above are played while this call waits; the click on the save button is
    // what ends it.
    const bool saved = m_Dialog.Show();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(m_Script.Done()) << "picture: " << shot.getFullPathName();
    EXPECT_FALSE(m_Watchdog.Fired());
    EXPECT_EQ(m_Dialog.GetStretchSettings().GetLongTempoChange(), 1050);
    EXPECT_EQ(m_Dialog.GetStretchSettings().GetPitchChange(), 0);
    EXPECT_EQ(m_Dialog.GetTempoStretch(), 105.0f);
}

TEST_F(NewTempoFormOnScreen, TheTempoFieldTakesTheKeysTypedAtOnce)
{
    ASSERT_TRUE(m_Input.IsOpen());
    juce::File shot;
    // The box's window gets the keyboard as a window manager gives it, and nothing in it is clicked: the tempo
    // field has the keys, its text selected, so that the tempo typed replaces it and Return applies it.
    m_Script.Then(
        [this] { return OpenDialog() != nullptr && m_Input.CanReach(*OpenDialog()) && m_Input.Focus(*OpenDialog()); },
        [this] { m_Input.Keys("110\n"); });
    // 110 of 100 gives 1.100. The ratio field changes only when the typed tempo has been applied,
    // so waiting for it also shows that Return arrived.
    m_Script.Then([] { return Text("ratio") == "1.100"; },
                  [&shot] { shot = SaveScreenshot(*OpenDialog(), "NewTempoFormTypedAtOnce"); });
    m_Script.ClickWhenShown(m_Input, [] { return InDialog("save"); });

    EXPECT_TRUE(m_Dialog.Show());
    EXPECT_TRUE(m_Script.Done()) << m_Script.Stopped() << ", picture: " << shot.getFullPathName();
    EXPECT_FALSE(m_Watchdog.Fired());
    EXPECT_EQ(m_Dialog.GetTempoStretch(), 110.0f);
}

TEST_F(NewTempoFormOnScreen, EscapeLeavesWithoutANewTempo)
{
    ASSERT_TRUE(m_Input.IsOpen());
    juce::File shot;
    // With the keyboard on a button (an editor keeps Escape), Escape reaches the window.
    m_Script.ClickWhenShown(m_Input, [] { return InDialog("originalTempo"); });
    m_Script.Then([] { return InDialog("cancel") != nullptr; },
                  [&shot] {
                      shot = SaveScreenshot(*OpenDialog(), "NewTempoFormEscape");
                      InDialog("cancel")->grabKeyboardFocus();
                  });
    // The false asks whether the button itself has the keyboard, not one of its children. Escape
    // is sent only after that, since the focus may arrive later than the request for it.
    m_Script.Then([] { return InDialog("cancel")->hasKeyboardFocus(false); }, [this] { m_Input.Keys("\x1b"); });
    EXPECT_FALSE(m_Dialog.Show());
    EXPECT_TRUE(m_Script.Done()) << "picture: " << shot.getFullPathName();
    EXPECT_FALSE(m_Watchdog.Fired());
}

TEST_F(NewTempoFormOnScreen, CancelLeavesWithoutANewTempo)
{
    ASSERT_TRUE(m_Input.IsOpen());
    m_Script.ClickWhenShown(m_Input, [] { return InDialog("cancel"); });
    EXPECT_FALSE(m_Dialog.Show());
    EXPECT_TRUE(m_Script.Done());
    EXPECT_FALSE(m_Watchdog.Fired());
    // 1000 is the unchanged ratio of 1.0, so leaving by the button stored no stretch.
    EXPECT_EQ(m_Dialog.GetStretchSettings().GetLongTempoChange(), 1000);
}

} // namespace
} // namespace tf::test
