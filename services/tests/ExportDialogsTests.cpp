// The export dialogs shown by the document's export controller as real windows on the test display and
// answered with real input (clicks on the combo boxes' menus, the check boxes and the buttons, the Escape
// key); each dialog leaves a picture of itself in build/screenshots/.
#include "ExportTestSupport.h"
#include "GuiTestSupport.h"
#include "LibraryDialogsTestSupport.h"
#include "MenuTestSupport.h"
#include "SExportController.h"
#include "SExportCutVideoDlg.h"
#include "SExportDlg.h"
#include "SFileChooser.h"
#include "SJuceProgressBox.h"
#include "SLanguageTypes.h"
#include "SMediaController.h"
#include "SText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

// Plays a user at the export dialogs and checks what the answers leave in the settings. A test
// fills an SExportSettings, queues steps in a Person and then calls a controller function that
// returns when the dialog is answered; the queued steps run during that call. Choices reach the
// settings while the dialog is still open, so a step can wait for one to arrive before the next
// step acts. Steps capture the test's locals by reference and look up dialog children when they
// run, so those locals must outlive the call. The last tests follow Export through to the rendered
// files.
static tf::test::WindowManagerAtoms s_Atoms;

using namespace tf::test;

namespace {

// A missing child and a child of another type both give null, because dynamic_cast passes a null
// pointer through. The helpers below therefore need one check for both cases.
template <class Control> Control* Find(const juce::String& id)
{
    return dynamic_cast<Control*>(InDialog(id));
}
// The selected item's id of a combo box of the open dialog (-1: no such box).
int Selected(const juce::String& id)
{
    // JUCE uses id 0 for a box with nothing selected, so -1 keeps a missing box apart from an
    // empty one. The test with an unknown quality relies on that difference when it expects 0.
    auto* box = Find<juce::ComboBox>(id);
    return box != nullptr ? box->getSelectedId() : -1;
}
juce::String BoxText(const juce::String& id)
{
    // The placeholder text stops a missing box from passing a check that the text is empty.
    auto* box = Find<juce::ComboBox>(id);
    return box != nullptr ? box->getText() : juce::String("(no box)");
}
bool ItemEnabled(const juce::String& id, int item)
{
    // The item is addressed by its id, not by its position. A missing box or an unknown id also
    // gives false, so a false answer alone does not prove that the item is there.
    auto* box = Find<juce::ComboBox>(id);
    return box != nullptr && box->isItemEnabled(item);
}
std::vector<int> ItemIds(const juce::String& id)
{
    // The ids come in the order of the menu, so comparing the vector checks both which items are
    // offered and how they are arranged. A missing box gives an empty vector.
    std::vector<int> ids;
    if (auto* box = Find<juce::ComboBox>(id))
        for (int i = 0; i < box->getNumItems(); ++i)
            ids.push_back(box->getItemId(i));
    return ids;
}
bool Enabled(const juce::String& id)
{
    // JUCE reports a component as enabled when its parents are enabled too, so a disabled parent
    // makes this false. A missing child counts as disabled.
    return InDialog(id) != nullptr && InDialog(id)->isEnabled();
}
bool Visible(const juce::String& id)
{
    // This reads the child's own visible flag; it does not tell whether the window around it is on
    // the screen.
    return InDialog(id) != nullptr && InDialog(id)->isVisible();
}
bool Ticked(const juce::String& id)
{
    auto* button = Find<juce::Button>(id);
    return button != nullptr && button->getToggleState();
}

// Records the Escape keys that reach the window it listens to.
struct EscapeWatch : juce::KeyListener {
    // Returning false leaves the key unconsumed, so it still reaches the window's own handling.
    // Returning true would swallow the Escape and hide how the dialog reacts to it.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        // Once set, the flag stays set, so later keys cannot undo an Escape that a step is still
        // waiting for.
        seen = seen || key == juce::KeyPress::escapeKey;
        return false;
    }
    bool seen = false;
};

// A person at the dialog that the code under test opens: looks at it once it has settled (and takes its
// picture), chooses menu items of its combo boxes, clicks its children and presses keys, each step once the
// one before has shown its effect.
class Person {
public:
    // A fatal gtest assertion cannot be used in a constructor, so an input that fails to open is
    // recorded and the test carries on.
    Person() { EXPECT_TRUE(m_Input.IsOpen()); }

    // Queues the look behind a wait of 150 ms during which the dialog has to keep showing. A
    // window first seen at 1000 ms is looked at from 1150 ms on; if a poll in between finds no
    // window, the wait starts afresh.
    Person& Look(std::function<void()> look, const char* picture = nullptr)
    {
        // The start time is shared because the condition runs long after this function has
        // returned, and copies of the lambda must go on counting from the same moment. Zero means
        // that the wait has not begun.
        auto since = std::make_shared<juce::uint32>(0);
        m_Script.Then(
            [since] {
                auto* window = OpenDialog();
                if (window == nullptr || !window->isShowing() || window->getContentComponent() == nullptr) {
                    *since = 0;
                    return false;
                }
                const auto now = juce::Time::getMillisecondCounter();
                if (*since == 0)
                    *since = now;
                // The unsigned subtraction stays right when the millisecond counter wraps: from
                // 4294967200 to 54 it still gives 150.
                return now - *since >= 150;
            },
            [this, look = std::move(look), picture] {
                // The picture comes before the look, since a look may close the dialog, as the one
                // in Close does.
                if (picture != nullptr)
                    m_Shot = SaveScreenshot(*OpenDialog(), picture);
                look();
            });
        return *this;
    }
    // The child is named by id and looked up when the step runs, because the dialog does not exist
    // yet while the script is being written.
    Person& Click(const juce::String& id)
    {
        m_Script.ClickWhenShown(m_Input, [id] { return InDialog(id); });
        return *this;
    }
    // Opens the box's menu and clicks the item once the menu has been open long enough to take a click as a
    // choice (a menu takes a release within its first quarter second as the end of the click that opened it).
    Person& Choose(const juce::String& box, const juce::String& item)
    {
        // The first click opens the menu, the next step lets it age, and the last one clicks the
        // item. The menu item is found by its text, so the text must match the English string
        // exactly.
        Click(box);
        auto since = std::make_shared<juce::uint32>(0);
        m_Script.Then([item, since] {
            auto* shown = tf::test::ShownMenuItem(item);
            // An item that disappears sets the wait back to zero, so time gathered on an earlier
            // menu is not counted for a new one.
            if (shown == nullptr || !shown->isShowing()) {
                *since = 0;
                return false;
            }
            const auto now = juce::Time::getMillisecondCounter();
            if (*since == 0)
                *since = now;
            // 300 ms leaves 50 ms to spare beyond the quarter second in which the menu would
            // misread the release.
            return now - *since >= 300;
        });
        // The item is looked up again here instead of keeping the pointer from the wait, which
        // could be stale by the time of the click.
        m_Script.ClickWhenShown(m_Input, [item] { return tf::test::ShownMenuItem(item); });
        return *this;
    }
    // Waits until the condition holds (a step that never comes fails the test through the watchdog).
    Person& Until(
        std::function<bool()> ready, std::function<void()> look = [] {})
    {
        // The condition may be asked many times before it holds, so it should just read state;
        // checks belong in the look, which runs after it.
        m_Script.Then(std::move(ready), std::move(look));
        return *this;
    }
    // Keys into the dialog window, once the window has the keyboard; the watch hears an Escape arrive.
    Person& Press(EscapeWatch& watch, const char* keys)
    {
        // Focus is settled in the condition, which returns false and is tried again until the
        // window really has the keyboard. Keys sent earlier could go to another window or be lost.
        m_Script.Then(
            [this, &watch] {
                auto* window = OpenDialog();
                if (window == nullptr || !m_Input.CanReach(*window) || !m_Input.Focus(*window))
                    return false;
                // Passing true counts focus held by a child. The focus is thus left where it is
                // when a button inside already has it, which the Return test needs: Return has to
                // reach the Export button.
                if (!window->hasKeyboardFocus(true))
                    window->grabKeyboardFocus();
                if (!window->hasKeyboardFocus(true))
                    return false;
                // Removing the watch first keeps it registered once, even when the same watch is
                // used for several presses. The window holds a bare pointer to it, so the watch
                // must outlive the dialog.
                window->removeKeyListener(&watch);
                window->addKeyListener(&watch);
                return true;
            },
            [this, keys] { m_Input.Keys(keys); });
        return *this;
    }
    // Closing goes through Look and so waits until the dialog has settled, like any other look.
    Person& Close()
    {
        return Look([] { CloseDialog(); });
    }

    // Every step was taken and nothing had to be ended by force.
    void ExpectDone() const
    {
        // The script's own account of where it stopped is added to the failure, which tells which
        // step never came.
        EXPECT_TRUE(m_Script.Done()) << m_Script.Stopped();
        EXPECT_FALSE(m_Watchdog.Fired());
    }
    // Without a picture this is an empty file object whose size is 0, so the tests' size check
    // fails when no screenshot was made.
    const juce::File& Shot() const { return m_Shot; }

private:
    // Members are destroyed in reverse order, so the script goes before the input that its steps
    // use. The steps also hold a pointer to this Person, which must therefore stay at one address
    // while they can run.
    FakeInput m_Input;
    ModalWatchdog m_Watchdog;
    UiScript m_Script;
    juce::File m_Shot;
};

class ExportDialogsOnScreen : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        TF_REQUIRE_DISPLAY();
        // The tests pick menu items and compare titles by their English texts, so the database has
        // to be open before a dialog is built. A fatal failure here keeps the test body from
        // running, but TearDown still runs.
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        m_pExport = std::make_unique<SExportController>(m_pProject.get());
        // Messages go to a recorder instead of the screen; the render tests read it to prove that
        // nothing was reported.
        m_pExport->SetMessageReporter(&m_Messages);
    }
    void TearDown() override
    {
        // The controller was given a bare pointer to the project, so it goes before the base
        // fixture is torn down. Resetting is harmless when SetUp ended before creating it.
        m_pExport.reset();
        SMediaMgr::Destroy();
        ExportTest::TearDown();
        SText::Destroy();
    }

    // A track with a 4 s tone from 0 s; the element is selected when asked.
    SElementPtr OneElement(bool selected)
    {
        // The tone file is 30 s long while the element uses 4 s of it. Null is handed back for the
        // caller to assert on, since a fatal assertion cannot be used in a function that returns a
        // value.
        SSoundFile* tone = OpenTone("tone.wav", 30.0);
        if (tone == nullptr)
            return nullptr;
        SElementPtr element = AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
        element->SetSelected(selected);
        // Waiting notifications are delivered now, so the selection is known before a dialog asks
        // the project about it.
        SBroadcast::Get()->BroadcastAllWaiting();
        return element;
    }
    // The expected text comes from the controller itself, so the tests check that the dialog shows
    // the details for the current settings without repeating their wording.
    juce::String Details(SExportSettings& settings) { return m_pExport->ExportInfoString(settings).GetJuceString(); }
    static juce::String DetailsShown()
    {
        auto* details = Find<juce::TextEditor>("details");
        return details != nullptr ? details->getText() : juce::String();
    }

    // Declared before the controller, so JUCE is running before the controller is created and
    // until after it is gone.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SExportController> m_pExport;
};

TEST_F(ExportDialogsOnScreen, ExportDialogOpensOnWhatTheProjectAllowsAndStoresEachChoice)
{
    ASSERT_NE(OneElement(false), nullptr);
    // Apart from the export type, these values must survive the opening of the dialog. The type
    // asks for a selection that does not exist, to show that the dialog corrects the settings as
    // soon as it opens.
    SExportSettings settings;
    settings.SetExportType(kExportTypeCurrentSelection);
    settings.SetQuality(kExportQuality44k);
    settings.SetFileType(kExportFileAIFF);
    settings.SetExportMarkers(true);
    settings.SetMarkerResolution(kExportMarkersStrongBeat);
    settings.SetMarkerTarget(kExportMarkerTargetAvid);

    Person person;
    person
        .Look(
            [&] {
                EXPECT_EQ(OpenDialog()->getName(), "Export Soundtrack");
                // The window is as tall as the marker row needs; the bottom row keeps to its bottom edge.
                const int height = OpenDialog()->getContentComponent()->getHeight();
                EXPECT_EQ(height, SExportDlg::kHeightWithMarkers);
                // The button starts 35 pixels above the bottom edge and is 25 tall, which leaves
                // the margin of 10.
                EXPECT_EQ(InDialog("export")->getBottom(), height - 10);
                EXPECT_LT(InDialog("exportMarkers")->getBottom(), InDialog("export")->getY());
                // No selection: the selection's choices are disabled and the complete soundtrack is chosen.
                EXPECT_EQ(Selected("exportType"), 2);
                // Item ids are the export type plus one, which keeps clear of JUCE's 0 for no
                // selection: the complete soundtrack has the value 1 and shows as item 2.
                EXPECT_EQ(settings.GetExportType(), kExportTypeFullSoundtrack);
                EXPECT_FALSE(ItemEnabled("exportType", 3)) << "no reference video";
                // Items 4 and 7 need selected elements, while 5 and 6 below depend on neither a
                // selection nor a video.
                EXPECT_FALSE(ItemEnabled("exportType", 4));
                EXPECT_FALSE(ItemEnabled("exportType", 7));
                EXPECT_TRUE(ItemEnabled("exportType", 5));
                EXPECT_TRUE(ItemEnabled("exportType", 6));
                EXPECT_EQ(Selected("quality"), 3);
                EXPECT_EQ(Selected("fileType"), 2);
                EXPECT_TRUE(Visible("exportMarkers"));
                EXPECT_TRUE(Ticked("exportMarkers"));
                EXPECT_TRUE(Enabled("markerResolution"));
                EXPECT_TRUE(Enabled("markerTarget"));
                EXPECT_EQ(Selected("markerResolution"), 2);
                // A target keeps its id when another one is left out of the list: Avid is 3
                // although it stands second in the menu.
                EXPECT_EQ(Selected("markerTarget"), 3);
                // The platform tag is "WIN": Premiere, Avid and Vegas, not FCPX.
                EXPECT_EQ(ItemIds("markerTarget"), (std::vector<int>{1, 3, 4}));
                EXPECT_EQ(DetailsShown(), Details(settings));
                EXPECT_TRUE(DetailsShown().contains("(44k)")) << DetailsShown();
            },
            "ExportDlg")
        .Choose("quality", "DV (48 kHz)")
        .Until([&] { return settings.GetQuality() == kExportQuality48k && DetailsShown().contains("(48k)"); })
        .Choose("fileType", "WAVE")
        .Until([&] { return settings.GetFileType() == kExportFileWAV; })
        .Choose("markerTarget", "Sony Vegas")
        .Until([&] { return settings.GetMarkerTarget() == kExportMarkerTargetVegas; })
        .Choose("markerResolution", "Every beat")
        .Until([&] { return settings.GetMarkerResolution() == kExportMarkersBeat; })
        .Click("exportMarkers")
        .Until([&] { return !settings.GetExportMarkers(); },
               [] {
                   EXPECT_FALSE(Enabled("markerResolution"));
                   EXPECT_FALSE(Enabled("forCaption"));
                   EXPECT_FALSE(Enabled("markerTarget"));
               })
        .Choose("exportType", "Each track into its own file")
        .Until([&] { return settings.GetExportType() == kExportTypeEachTrack; },
               [&] { EXPECT_EQ(DetailsShown(), Details(settings)); })
        .Click("export");
    // The script above plays inside this call, and the click on Export ends it. Nothing queued
    // would happen before the dialog is shown.
    EXPECT_EQ(m_pExport->ShowExportDialog(settings, true), kExportBoxExport);
    person.ExpectDone();
    // The lower limit of 1000 bytes rules out a missing or empty picture.
    EXPECT_GT(person.Shot().getSize(), 1000);
    // The checks are repeated after the dialog is gone, to show that closing it with Export does
    // not alter what was chosen.
    EXPECT_EQ(settings.GetExportType(), kExportTypeEachTrack);
    EXPECT_EQ(settings.GetQuality(), kExportQuality48k);
    EXPECT_EQ(settings.GetFileType(), kExportFileWAV);
    EXPECT_FALSE(settings.GetExportMarkers());
    EXPECT_EQ(settings.GetMarkerResolution(), kExportMarkersBeat);
    EXPECT_EQ(settings.GetMarkerTarget(), kExportMarkerTargetVegas);
    EXPECT_FALSE(m_pExport->GetRefVideoFile().IsValid());
}

// The marker row makes the dialog 30 pixels taller; the file type row and the buttons move down with its
// bottom edge, also when the dialog is switched back and forth.
TEST_F(ExportDialogsOnScreen, MarkerRowMakesRoomForItselfAboveTheBottomRow)
{
    // This dialog is laid out directly and not shown, so the test needs neither a Person nor the
    // controller.
    SExportDlg dialog;
    // The third round repeats the first one after the row was hidden, which catches a layout that
    // shifts from its previous position instead of being worked out from the height.
    for (bool markers : {true, false, true}) {
        dialog.SetShowMarkersUI(markers);
        const int height = markers ? SExportDlg::kHeightWithMarkers : SExportDlg::kHeight;
        EXPECT_EQ(dialog.getWidth(), SExportDlg::kWidth);
        EXPECT_EQ(dialog.getHeight(), height);
        for (const char* id : {"exportMarkers", "markersCaption", "markerResolution", "forCaption", "markerTarget"})
            EXPECT_EQ(dialog.findChildWithID(id)->isVisible(), markers) << id;
        EXPECT_EQ(dialog.findChildWithID("fileTypeCaption")->getBounds(),
                  juce::Rectangle<int>(10, height - 32, 100, 18));
        EXPECT_EQ(dialog.findChildWithID("fileType")->getBounds(), juce::Rectangle<int>(90, height - 34, 80, 22));
        // Cancel ends at x = 380 and Export starts at 390, which leaves a gap of 10 between them.
        EXPECT_EQ(dialog.findChildWithID("cancel")->getBounds(), juce::Rectangle<int>(280, height - 35, 100, 25));
        EXPECT_EQ(dialog.findChildWithID("export")->getBounds(), juce::Rectangle<int>(390, height - 35, 100, 25));
    }
}

TEST_F(ExportDialogsOnScreen, ExportDialogWithoutTheMarkerRowAndWithAVideoKeepsTheChoicesAfterCancel)
{
    ASSERT_NE(OneElement(true), nullptr);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the project is told about it. Plain text is enough, since the test does not play the video.
    std::ofstream(Path("picture.avi")) << "a reference video";
    m_pProject->SetRefVideo(Spec("picture.avi"));
    SExportSettings settings;
    settings.SetExportType(kExportTypeSelectedBlocks);
    // No item of the quality box stands for this value, which checks that the dialog neither
    // replaces it nor picks an item for it.
    settings.SetQuality(static_cast<ExportQuality>(7));
    // The markers start switched on so that the look below can see the dialog without the marker
    // row switching them off.
    settings.SetExportMarkers(true);

    Person person;
    person
        .Look([&] {
            EXPECT_EQ(OpenDialog()->getContentComponent()->getHeight(), SExportDlg::kHeight);
            EXPECT_EQ(InDialog("export")->getBottom(), SExportDlg::kHeight - 10);
            for (const char* id : {"exportMarkers", "markersCaption", "markerResolution", "forCaption", "markerTarget"})
                EXPECT_FALSE(Visible(id)) << id;
            EXPECT_TRUE(Visible("fileType"));
            EXPECT_FALSE(settings.GetExportMarkers());
            // A video and a selection: every choice is offered and the settings' choice stays.
            EXPECT_EQ(Selected("exportType"), 7);
            for (int id : {2, 3, 4, 5, 6, 7})
                EXPECT_TRUE(ItemEnabled("exportType", id)) << id;
            // An unknown quality shows nothing and stays in the settings.
            EXPECT_EQ(Selected("quality"), 0);
            EXPECT_TRUE(BoxText("quality").isEmpty());
            EXPECT_EQ(settings.GetQuality(), 7);
        })
        .Choose("exportType", "Soundtrack and reference video as a movie")
        .Until([&] { return settings.GetExportType() == kExportTypeSoundtrackAndVideo; },
               [&] { EXPECT_EQ(DetailsShown(), Details(settings)); })
        .Click("cancel");
    // Cancel is reported through the result alone; it does not roll back what was chosen while the
    // dialog was open.
    EXPECT_EQ(m_pExport->ShowExportDialog(settings, false), kExportBoxCancelled);
    person.ExpectDone();
    EXPECT_EQ(settings.GetExportType(), kExportTypeSoundtrackAndVideo);
    EXPECT_EQ(settings.GetQuality(), 7);
    EXPECT_FALSE(settings.GetExportMarkers());
    // The controller names the project's video after the call, in contrast to the first test,
    // where no video was set and the file is invalid.
    EXPECT_EQ(m_pExport->GetRefVideoFile(), Spec("picture.avi"));
}

// The movie export cannot be chosen without a reference video: settings that hold it open on the complete
// soundtrack, as a selection's choices do without a selection.
TEST_F(ExportDialogsOnScreen, ExportDialogFallsBackToTheSoundtrackForChoicesThatCannotBeExported)
{
    ASSERT_NE(OneElement(false), nullptr);
    // The first three types lack a video or a selection here. The layers type needs neither and
    // shows that a valid choice is left alone.
    for (ExportType type :
         {kExportTypeSoundtrackAndVideo, kExportTypeCurrentSelection, kExportTypeSelectedBlocks, kExportTypeLayers}) {
        SCOPED_TRACE(type);
        SExportSettings settings;
        settings.SetExportType(type);
        // The expectation is an item id, so the type kept for layers is raised by one, and the
        // fallback is item 2, the complete soundtrack.
        const int expected = type == kExportTypeLayers ? kExportTypeLayers + 1 : 2;
        Person person;
        person.Look([&] { EXPECT_EQ(Selected("exportType"), expected); }).Click("cancel");
        EXPECT_EQ(m_pExport->ShowExportDialog(settings, false), kExportBoxCancelled);
        person.ExpectDone();
        // Taking one off the item id gives the type again: item 2 stands for the value 1.
        EXPECT_EQ(settings.GetExportType(), expected - 1);
    }
}

// A combo box opens on every click, not the first alone: the same boxes chosen from again and again.
TEST_F(ExportDialogsOnScreen, EveryClickOpensAComboBox)
{
    ASSERT_NE(OneElement(false), nullptr);
    SExportSettings settings;
    // The starting values differ from the first choices, and each round ends on them again.
    // Otherwise a wait could be met by the old value, and a menu that never opened might go
    // unnoticed.
    settings.SetQuality(kExportQuality44k);
    settings.SetFileType(kExportFileWAV);
    Person person;
    for (int round = 0; round < 2; ++round)
        person.Choose("quality", "DV (48 kHz)")
            .Until([&] { return settings.GetQuality() == kExportQuality48k; })
            .Choose("fileType", "AIFF")
            .Until([&] { return settings.GetFileType() == kExportFileAIFF; })
            .Choose("quality", "Audio CD (44.1 kHz)")
            .Until([&] { return settings.GetQuality() == kExportQuality44k; })
            .Choose("fileType", "WAVE")
            .Until([&] { return settings.GetFileType() == kExportFileWAV; });
    // Queued after both rounds, so the dialog stays open for all eight choices.
    person.Click("cancel");
    EXPECT_EQ(m_pExport->ShowExportDialog(settings, true), kExportBoxCancelled);
    person.ExpectDone();
}

// Escape does nothing and the close box cancels; Return exports (the Export button holds the keyboard).
TEST_F(ExportDialogsOnScreen, EscapeDoesNothingTheCloseBoxCancelsAndReturnExports)
{
    ASSERT_NE(OneElement(true), nullptr);
    // Pairs a dialog with the caption that takes the first click and with the call that shows it,
    // so the same three runs serve both dialogs.
    struct Dialog {
        const char* name;
        const char* caption;
        std::function<ExportBoxResult(SExportController&, SExportSettings&)> show;
    };
    const Dialog dialogs[] = {
        {"export", "exportCaption",
         [](SExportController& c, SExportSettings& s) { return c.ShowExportDialog(s, true); }},
        {"cut video", "markersCaption",
         [](SExportController& c, SExportSettings& s) { return c.ShowExportCutVideoDialog(s); }},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        // The three runs for a dialog share these settings, so a later run opens on whatever the
        // earlier ones left.
        SExportSettings settings;
        {
            // The watch shows that the Escape arrived; without it, a key that got lost would look
            // just like one the dialog ignored. It is declared before the call so that it outlives
            // the window listening through it.
            EscapeWatch watch;
            Person person;
            // Escape reaches the window and leaves it open: Export still answers.
            person.Click(dialog.caption)
                .Press(watch, "\x1b")
                .Until([&] { return watch.seen; }, [] { EXPECT_NE(OpenDialog(), nullptr); })
                .Click("export");
            EXPECT_EQ(dialog.show(*m_pExport, settings), kExportBoxExport);
            person.ExpectDone();
        }
        {
            EscapeWatch watch;
            Person person;
            // No button is clicked in this run, so the Export result can come from the Return key
            // alone. The watch is passed because Press needs one; its flag is not read.
            person.Click(dialog.caption).Press(watch, "\n");
            EXPECT_EQ(dialog.show(*m_pExport, settings), kExportBoxExport);
            person.ExpectDone();
        }
        Person person;
        person.Close();
        EXPECT_EQ(dialog.show(*m_pExport, settings), kExportBoxCancelled);
        person.ExpectDone();
    }
}

TEST_F(ExportDialogsOnScreen, CutVideoDialogOffersOnlySelectedElementsByTheSelection)
{
    // One element serves every case, and its selection is switched between the dialogs.
    SElementPtr element = OneElement(false);
    ASSERT_NE(element, nullptr);
    // The first two fields are what the dialog finds, the last two what it must show and store on
    // opening.
    struct Case {
        bool selection;
        ExportType type;
        bool ticked;
        ExportType opensWith;
    };
    // The box is ticked when there is a selection and the settings ask for it. The other rows end
    // on the complete soundtrack, even the one that came in with a file for each track, since the
    // check box has just two states.
    const Case cases[] = {
        {false, kExportTypeCurrentSelection, false, kExportTypeFullSoundtrack},
        {true, kExportTypeCurrentSelection, true, kExportTypeCurrentSelection},
        {true, kExportTypeEachTrack, false, kExportTypeFullSoundtrack},
        {true, kExportTypeFullSoundtrack, false, kExportTypeFullSoundtrack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.selection << " type " << c.type);
        element->SetSelected(c.selection);
        SBroadcast::Get()->BroadcastAllWaiting();
        // Stops the test if the selection did not reach the project, because the checks on the
        // dialog would then say nothing.
        ASSERT_EQ(m_pProject->HasSelectedElements(), c.selection);
        SExportSettings settings;
        settings.SetExportType(c.type);
        Person person;
        person
            .Look([&] {
                EXPECT_EQ(OpenDialog()->getName(), "Cut-Video-To-Music");
                EXPECT_EQ(Enabled("onlySelected"), c.selection);
                EXPECT_EQ(Enabled("onlySelectedCaption"), c.selection);
                EXPECT_EQ(Ticked("onlySelected"), c.ticked);
                EXPECT_EQ(settings.GetExportType(), c.opensWith);
            })
            .Click("cancel");
        EXPECT_EQ(m_pExport->ShowExportCutVideoDialog(settings), kExportBoxCancelled);
        person.ExpectDone();
        // Cancelling leaves the markers off; the next test shows Export switching them on.
        EXPECT_FALSE(settings.GetExportMarkers());
    }
}

TEST_F(ExportDialogsOnScreen, CutVideoDialogDisablesTheFileOptionsForTheAvidMarkerList)
{
    ASSERT_NE(OneElement(true), nullptr);
    const char* fileOptions[] = {"soundFormatCaption", "quality", "fileTypeCaption", "fileType"};
    // True when all four options are in the state asked for. A mixture gives false for both
    // questions, so a wait on this lasts until the last option has followed.
    const auto fileOptionsEnabled = [&](bool enabled) {
        for (const char* id : fileOptions)
            if (Enabled(id) != enabled)
                return false;
        return true;
    };
    SExportSettings settings;
    // Starting on Avid makes the first look see the file options disabled; the quality and file
    // type set below must still be shown in them.
    settings.SetMarkerTarget(kExportMarkerTargetAvid);
    settings.SetQuality(kExportQuality44k);
    settings.SetFileType(kExportFileAIFF);

    {
        // Choices made before a cancel stay in the settings; the markers are not switched on.
        Person cancelling;
        cancelling.Choose("markerResolution", "Blocks")
            .Until([&] { return settings.GetMarkerResolution() == kExportMarkersBlock; })
            .Click("onlySelected")
            .Until([&] { return settings.GetExportType() == kExportTypeCurrentSelection; })
            .Click("cancel");
        // The first dialog is answered in a block of its own, so its Person and script are gone
        // before the second one is built.
        EXPECT_EQ(m_pExport->ShowExportCutVideoDialog(settings), kExportBoxCancelled);
        cancelling.ExpectDone();
    }
    EXPECT_FALSE(settings.GetExportMarkers());
    EXPECT_EQ(settings.GetMarkerResolution(), kExportMarkersBlock);

    // Opens on what the cancelled run left: item 3 for the block markers and a ticked box. The
    // target then goes from Avid to Premiere, back to Avid and on to Vegas, so the file options
    // are seen switching both ways more than once.
    Person person;
    person
        .Look(
            [&] {
                EXPECT_TRUE(fileOptionsEnabled(false));
                EXPECT_EQ(Selected("quality"), 3);
                EXPECT_EQ(Selected("fileType"), 2);
                EXPECT_EQ(Selected("markerTarget"), 3);
                EXPECT_EQ(Selected("markerResolution"), 3);
                EXPECT_TRUE(Ticked("onlySelected"));
            },
            "ExportCutVideoDlg")
        .Choose("markerTarget", "Adobe Premiere")
        .Until([&] { return settings.GetMarkerTarget() == kExportMarkerTargetPremiere && fileOptionsEnabled(true); })
        .Choose("quality", "DV (48 kHz)")
        .Until([&] { return settings.GetQuality() == kExportQuality48k; })
        .Choose("fileType", "WAVE")
        .Until([&] { return settings.GetFileType() == kExportFileWAV; })
        .Choose("markerTarget", "Avid Media Composer")
        .Until([&] { return settings.GetMarkerTarget() == kExportMarkerTargetAvid && fileOptionsEnabled(false); })
        .Choose("markerTarget", "Sony Vegas")
        .Until([&] { return settings.GetMarkerTarget() == kExportMarkerTargetVegas && fileOptionsEnabled(true); })
        .Click("onlySelected")
        .Until([&] { return settings.GetExportType() == kExportTypeFullSoundtrack; })
        .Click("export");
    EXPECT_EQ(m_pExport->ShowExportCutVideoDialog(settings), kExportBoxExport);
    person.ExpectDone();
    EXPECT_GT(person.Shot().getSize(), 1000);
    // The markers were off after the cancelled run and no step touched them, so it is Export that
    // switches them on.
    EXPECT_TRUE(settings.GetExportMarkers());
    EXPECT_EQ(settings.GetQuality(), kExportQuality48k);
    EXPECT_EQ(settings.GetFileType(), kExportFileWAV);
    EXPECT_EQ(settings.GetMarkerTarget(), kExportMarkerTargetVegas);
    EXPECT_EQ(settings.GetExportType(), kExportTypeFullSoundtrack);
}

TEST(CutVideoFileOptions, MatterForEveryTargetButTheAvidMarkerList)
{
    // The targets are held as plain integers so that the table can include 4 and -1, which are
    // tried as values outside the named targets and must give false.
    const std::pair<int32_t, bool> cases[] = {
        {kExportMarkerTargetPremiere, true},
        {kExportMarkerTargetFCPX, true},
        {kExportMarkerTargetAvid, false},
        {kExportMarkerTargetVegas, true},
        {4, false},
        {-1, false},
    };
    for (const auto& [target, enabled] : cases)
        EXPECT_EQ(SExportCutVideoDlg::ShouldEnableFileOptions(target), enabled) << target;
}

// Tests the choice of a folder without showing a dialog; the text database is opened because the
// title of the folder box is compared in English.
class ExportControllerFolderTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    }
    void TearDown() override
    {
        // The responder is set for the whole process and captures the test's locals by reference.
        // Left in place, it would refer to variables that no longer exist.
        SFileChooser::SetResponder({});
        ExportTest::TearDown();
        SText::Destroy();
    }
};

TEST_F(ExportControllerFolderTest, SaveLocationIsTheFolderTheUserChoseInTheFolderBox)
{
    SExportController controller(m_pProject.get());
    std::vector<SFileChooserRequest> requests;
    // Captured by reference below, so changing this array later changes the next reply of the same
    // responder.
    juce::Array<juce::File> answer{juce::File(Path("out").string())};
    SFileChooser::SetResponder([&](const SFileChooserRequest& request) {
        requests.push_back(request);
        return answer;
    });
    // Starts on another folder, so the check below proves that the location was replaced.
    SFileSpec location = Spec("elsewhere/");
    EXPECT_TRUE(controller.ChooseSaveLocation(location));
    EXPECT_EQ(location, Spec("out/"));
    // Fatal on purpose: the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, SFileChooserRequest::kChooseFolder);
    EXPECT_EQ(requests[0].title, "Select the folder for the exported files");

    // Cancelled: the location is emptied and the answer is no.
    answer.clear();
    // The responder now returns the emptied array, which counts as a cancelled box.
    EXPECT_FALSE(controller.ChooseSaveLocation(location));
    EXPECT_FALSE(location.IsValid());

    // The owner's chooser answers in place of the system's.
    controller.SetFileChooser(&m_Chooser);
    m_Chooser.answer = Spec("out/");
    EXPECT_TRUE(controller.ChooseSaveLocation(location));
    EXPECT_EQ(location, Spec("out/"));
    // Still two, one for each of the earlier calls: the third question went to the owner's chooser
    // and not to the responder.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(m_Chooser.titles, std::vector<std::string>{"Select the folder for the exported files"});
}

// The whole road of a user's export: the dialog, then the render through the real engine in a progress window.
class ExportDialogRenderOnScreen : public ExportDialogsOnScreen {};

TEST_F(ExportDialogRenderOnScreen, ExportFromTheDialogRendersTheChosenFormat)
{
    ASSERT_NE(OneElement(false), nullptr);
    // The folder and base name come from this spec; with suggested names the file checked below is
    // Songx.wav rather than Song.wav.
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    SExportSettings settings;
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(false);
    Person person;
    person.Choose("quality", "Audio CD (44.1 kHz)")
        .Until([&] { return settings.GetQuality() == kExportQuality44k; })
        .Click("export");
    // Shows the dialog and then renders before returning, so the file can be read right after this
    // call.
    m_pExport->Export(settings, false);
    person.ExpectDone();
    EXPECT_TRUE(settings.GetExported());
    EXPECT_TRUE(m_Messages.keys.empty());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader is null when the file is missing or in a format that JUCE does not recognise, so
    // the assertion below covers both.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(Out("Songx.wav").string())));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    // Four seconds at 44100 samples per second make 176400 samples, with one sample of leeway for
    // rounding.
    EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), 4.0 * 44100, 1.0);
}

// The render's progress window lets the user stop it: nothing of the stopped file stays, nothing is shown.
TEST_F(ExportDialogRenderOnScreen, CancelInTheProgressWindowStopsTheRender)
{
    // Fifteen minutes of sound give the script time to reach the Cancel button before the render
    // is finished.
    SSoundFile* tone = OpenTone("long.wav", 900.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 900.0);
    m_pProject->SetExportSpec(Spec("out/Long.wav"));
    SExportSettings settings;
    settings.SetUseSuggestedNames(true);
    // Without the export dialog, Export goes straight to the render, and the script has no button
    // to answer first.
    settings.SetSkipDialog(true);
    settings.SetEmbedProject(false);

    // The parts that a Person bundles are used directly here, because the press and the release
    // have to be separate steps.
    FakeInput input;
    ModalWatchdog watchdog;
    UiScript script;
    // A click on the progress window's Cancel; the box takes a press that is still held as a cancel, so the
    // render may end before the release.
    juce::Component::SafePointer<juce::Component> cancel;
    // Tells a real press from a render that ended before the script got to the button.
    bool pressed = false;
    script
        .Then(
            [&] {
                auto* window = OpenDialog();
                // The cast fails for any window other than the progress box, so the step keeps
                // waiting until that one is open.
                auto* box =
                    window != nullptr ? dynamic_cast<SJuceProgressBox*>(window->getContentComponent()) : nullptr;
                cancel = box != nullptr ? &box->GetCancelButton() : nullptr;
                if (cancel == nullptr || !cancel->isShowing())
                    return false;
                // The pointer is not moved until the button is showing and can be reached, and the
                // next step waits until JUCE sees the pointer over it.
                input.Aim(*cancel);
                return input.CanReach(*cancel);
            },
            [&] { input.MoveTo(*cancel); })
        .Then([&] { return cancel != nullptr && cancel->isMouseOver(true); },
              [&] {
                  // The release follows once the button reports being held, or once it is hidden
                  // or deleted because the press has already ended the render. The safe pointer
                  // turns null on deletion, which keeps that check valid.
                  input.Button(true);
                  pressed = true;
              })
        .Then([&] { return cancel == nullptr || !cancel->isShowing() || cancel->isMouseButtonDown(true); },
              [&] { input.Button(false); });
    m_pExport->Export(settings, false);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(pressed);
    // The output folder must be empty, so the partly written file has to be removed when the
    // render stops.
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_TRUE(m_Messages.keys.empty());
}

} // namespace
