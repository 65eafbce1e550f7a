// The library manager's questions shown as real windows on the test display and answered with real clicks;
// each dialog leaves a picture of itself in build/screenshots/.
#include "GuiTestSupport.h"
#include "LibraryDialogsTestSupport.h"
#include "SBroadcast.h"
#include "SCueInfo.h"
#include "SLanguageTypes.h"
#include "SLibraryMgrDlgs.h"
#include "SText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Constructed with the program's static objects, before a fixture creates its JUCE initialiser,
// and it outlives each of them.
static tf::test::WindowManagerAtoms s_LibraryAtoms;

using tf::test::DialogAnswer;
using tf::test::InDialog;

namespace {

// Each test sets up a dialog object and hands DialogAnswer a callable that runs it. The look
// callback reads the children by component ID while the dialog is still modal and before the first
// click, so it sees the opening state. The answer and the dialog's getters are checked after it
// has closed. The readers below are static, so lambdas without a capture can call them.
class LibraryDialogsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        // The tests compare with English wording, so the language is fixed here. A failure is
        // fatal in SetUp, and googletest then leaves out the test body.
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    }
    // googletest calls this before it destroys the fixture, so both singletons go while m_Juce is
    // still alive. It also runs when SetUp failed.
    void TearDown() override
    {
        SBroadcast::Destroy();
        SText::Destroy();
    }

    // Tries the child as a label, then as a button. With no open dialog, no such child or a child
    // of another kind, the casts give null and the text is empty, so a comparison fails instead of
    // crashing.
    static juce::String TextOf(const juce::String& id)
    {
        if (auto* label = dynamic_cast<juce::Label*>(InDialog(id)))
            return label->getText();
        if (auto* button = dynamic_cast<juce::Button*>(InDialog(id)))
            return button->getButtonText();
        return {};
    }
    // False for a hidden child and for an absent one alike. isVisible reads the child's own flag,
    // not whether its parents are on the screen.
    static bool Shows(const juce::String& id) { return InDialog(id) != nullptr && InDialog(id)->isVisible(); }
    // A missing button reads as unticked, so a true result also proves that the button is there.
    static bool Ticked(const juce::String& id)
    {
        auto* button = dynamic_cast<juce::Button*>(InDialog(id));
        return button != nullptr && button->getToggleState();
    }

    // googletest makes a new fixture for each test, so JUCE starts before SetUp and shuts down
    // after TearDown every time.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

} // namespace

// One dialog object is shown four times, so what one showing leaves behind is there for the next.
TEST_F(LibraryDialogsOnScreen, RemoveLibraryOffersTheAudioFilesOnlyWhenThereAreAny)
{
    // Offered: the box starts ticked; the person clears it and removes the library alone.
    SLibraryRemoveDlg dlg;
    dlg.SetLibraryName(SString(u"Coastal Suites"));
    const bool removed = DialogAnswer(
        [&] { return dlg.Show(); }, {"check", "remove"}, "library_remove_dialog",
        [] {
            EXPECT_EQ(TextOf("message"), "Do you want to remove \"Coastal Suites\" from your libraries?");
            EXPECT_EQ(TextOf("checkText"), "Also delete the audio files of \"Coastal Suites\" from the hard disk");
            EXPECT_TRUE(Ticked("check"));
            EXPECT_EQ(TextOf("cancel"), "Cancel");
            EXPECT_TRUE(Shows("icon"));
        });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(dlg.GetRemoveFiles());

    // Clicking the text beside the box ticks it again.
    EXPECT_TRUE(DialogAnswer([&] { return dlg.Show(); }, {"check", "checkText", "remove"}));
    // The previous showing ended with false. If the text toggles the box as the box itself does,
    // two clicks bring back the opening state, so true here also needs the box to open ticked
    // again.
    EXPECT_TRUE(dlg.GetRemoveFiles());

    // Not offered: no box, and the answer keeps the hidden box's tick.
    dlg.SetOfferRemoveFiles(false);
    EXPECT_TRUE(DialogAnswer([&] { return dlg.Show(); }, {"remove"}, nullptr,
                             [] {
                                 EXPECT_FALSE(Shows("check"));
                                 EXPECT_FALSE(Shows("checkText"));
                             }));
    EXPECT_TRUE(dlg.GetRemoveFiles());

    EXPECT_FALSE(DialogAnswer([&] { return dlg.Show(); }, {"cancel"}));
}

TEST_F(LibraryDialogsOnScreen, CopyAfterAddingIsAnsweredByEitherButton)
{
    SLibraryCopyCDDlg dlg;
    dlg.SetLibraryName(SString(u"Coastal Suites"));
    EXPECT_TRUE(DialogAnswer([&] { return dlg.Show(); }, {"copy"}, "library_copy_dialog",
                             [] {
                                 EXPECT_EQ(TextOf("message"), "\"Coastal Suites\" was added to your libraries.");
                                 EXPECT_EQ(TextOf("dont_copy"), "Don't Copy");
                                 auto* window = juce::Component::getCurrentlyModalComponent();
                                 // A failed ASSERT returns from this lambda, not from the test. It
                                 // guards the next line against a null window, and the click on
                                 // the button still follows.
                                 ASSERT_NE(window, nullptr);
                                 // The title belongs to the window and not to a child of its
                                 // content, so it is read as the modal component's name.
                                 EXPECT_EQ(window->getName(), "Library Added");
                             }));
    EXPECT_FALSE(DialogAnswer([&] { return dlg.Show(); }, {"dont_copy"}));
}

TEST_F(LibraryDialogsOnScreen, FormatRowsFollowTheChoicesUpToFour)
{
    // chosen is the index expected after the dialog has closed, also when it was cancelled.
    struct Case {
        std::vector<SString> choices;
        std::vector<juce::String> clicks;
        bool answer;
        long chosen;
        int rowsShown;
    };
    const std::vector<SString> six{SString(u"48k"), SString(u"44k"), SString(u"22k"),
                                   SString(u"96k"), SString(u"32k"), SString(u"16k")};
    // With six choices the rows are 0 to 3, so "32k" and "16k" get none. Cancelling keeps the
    // selection: choice1, then cancel, answers false with index 1. An empty list still shows one
    // row and ends at index 0, so the index alone does not prove that a format was chosen.
    const Case cases[] = {
        {{SString(u"48k")}, {"add_text"}, true, 0, 1},  {six, {"choice2", "add_text"}, true, 2, 4},
        {six, {"choiceText3", "add_text"}, true, 3, 4}, // the text beside a radio button selects it
        {six, {"choice1", "cancel"}, false, 1, 4},      {{}, {"cancel"}, false, 0, 1},
    };
    // The first case takes the picture; later ones pass nullptr, which skips it.
    bool pictured = false;
    for (const Case& c : cases) {
        // A new dialog for each case, so that no selection carries over and the index starts at
        // -1.
        SLibraryFormatDlg dlg;
        EXPECT_EQ(dlg.GetChosenIndex(), -1);
        dlg.SetName(SString(u"Library drive"));
        dlg.SetChoices(c.choices);
        const bool answer =
            DialogAnswer([&] { return dlg.Show(); }, c.clicks, pictured ? nullptr : "library_format_dialog",
                         [&] {
                             int shown = 0;
                             for (int row = 0; row < 4; ++row)
                                 shown += Shows("choice" + juce::String(row)) ? 1 : 0;
                             EXPECT_EQ(shown, c.rowsShown);
                             EXPECT_TRUE(Ticked("choice0"));
                             if (!c.choices.empty()) {
                                 EXPECT_EQ(TextOf("choiceText0"), "Library drive: 48k");
                             }
                         });
        pictured = true;
        // front() needs at least one click in every case, so a new case must not leave its list
        // empty.
        EXPECT_EQ(answer, c.answer) << c.clicks.front();
        EXPECT_EQ(dlg.GetChosenIndex(), c.chosen) << c.clicks.front();
    }
}

TEST_F(LibraryDialogsOnScreen, LicenceIsShownReadOnlyAndAcceptedOrDeclined)
{
    SLicenseAgreementDlg dlg;
    dlg.SetLibraryName(SString(u"Coastal Suites"));
    dlg.SetLicenseAgreement(SString(u"You may use this music in your own films.\r\nNothing else."));
    EXPECT_FALSE(DialogAnswer([&] { return dlg.Show(); }, {"decline"}, "library_licence_dialog",
                              [] {
                                  EXPECT_EQ(TextOf("message"), "Licence Agreement for Coastal Suites");
                                  auto* licence = dynamic_cast<juce::TextEditor*>(InDialog("licence"));
                                  ASSERT_NE(licence, nullptr);
                                  EXPECT_TRUE(licence->isReadOnly());
                                  // Comparing the beginning keeps the check independent of how the
                                  // editor holds the \r\n.
                                  EXPECT_TRUE(licence->getText().startsWith("You may use this music"));
                                  EXPECT_EQ(TextOf("accept"), "Accept");
                              }));
    // Typing into the licence changes nothing; then the person accepts.
    EXPECT_TRUE(DialogAnswer([&] { return dlg.Show(); }, {"licence", "accept"}));
    // The agreement must come back exactly as it was set, line ending included, after being shown
    // twice.
    EXPECT_EQ(dlg.GetLicenseAgreement(), u"You may use this music in your own films.\r\nNothing else.");
}

TEST_F(LibraryDialogsOnScreen, MediaRequestOkLooksAgainAndCancelGivesUpWhateverTheBox)
{
    // Supplies both names the dialog prints: the library in the message, the cue beside the box.
    // The dialogs get its address, so it is declared before them and outlives them.
    struct NamedCue : SCueInfo {
        NamedCue()
        {
            SetName(SString(u"Harbour Lights"));
            SetLibraryName(SString(u"Coastal Suites"));
        }
    } cue;
    struct Case {
        bool copyAtMount;
        std::vector<juce::String> clicks;
        bool answer;
        bool copyAfter;
    };
    // The tick is kept whichever button closes the dialog. In the last case the box opens ticked,
    // one click clears it, and cancel answers false with the copy setting now false.
    const Case cases[] = {
        {true, {"ok"}, true, true},      {false, {"ok"}, true, false},      {false, {"check", "ok"}, true, true},
        {true, {"cancel"}, false, true}, {false, {"cancel"}, false, false}, {true, {"check", "cancel"}, false, false},
    };
    bool pictured = false;
    for (const Case& c : cases) {
        SRequestMediaDlg dlg;
        dlg.SetCue(&cue);
        dlg.SetCopyAtMount(c.copyAtMount);
        EXPECT_EQ(DialogAnswer([&] { return dlg.Show(); }, c.clicks, pictured ? nullptr : "library_media_dialog",
                               [&] {
                                   EXPECT_EQ(TextOf("message"), "Please insert the disc or connect the drive of "
                                                                "\"Coastal Suites\", then press OK.");
                                   EXPECT_EQ(TextOf("checkText"),
                                             "Copy \"Harbour Lights\" to the hard disk when the disc is in");
                                   EXPECT_EQ(Ticked("check"), c.copyAtMount);
                               }),
                  c.answer);
        pictured = true;
        EXPECT_EQ(dlg.GetCopyAtMount(), c.copyAfter);
        EXPECT_FALSE(dlg.IsVolumeInserted());
    }

    // A library volume mounted while the dialog shows is noted; the dialog stays until answered.
    SRequestMediaDlg dlg;
    EXPECT_TRUE(DialogAnswer([&] { return dlg.ShowTest(nullptr); }, {"ok"}, nullptr,
                             [&] {
                                 // SetCopyAtMount was not called on this dialog, so a new one must
                                 // open ticked.
                                 EXPECT_TRUE(Ticked("check"));
                                 // Sent from the look step, while the dialog is modal. The next
                                 // line expects the flag at once, so the message has to be handled
                                 // before this call returns. The click on ok afterwards works only
                                 // if the dialog is still open.
                                 SBroadcast::Get()->BroadcastGlobal(kMsgCDMounted, false, nullptr, nullptr);
                                 EXPECT_TRUE(dlg.IsVolumeInserted());
                             }));
    EXPECT_TRUE(dlg.GetCopyAtMount());
}

// Show answers false both ways, so IsCancelled is what tells the two apart.
TEST_F(LibraryDialogsOnScreen, SupportFolderRequestAnswersNoAndTellsCancelFromClosing)
{
    SRequestSupportFolderDlg dlg;
    dlg.SetFolder(SFileSpec(SString(u"/media/music/Tenorfield Pro Files/"), true));
    EXPECT_FALSE(DialogAnswer([&] { return dlg.Show(); }, {"cancel"}, "library_folder_dialog",
                              [] {
                                  EXPECT_EQ(
                                      TextOf("message"),
                                      "The storage folder /media/music/Tenorfield Pro Files/ cannot be found. Connect "
                                      "the drive that holds it; its music is offline until then.");
                              }));
    EXPECT_TRUE(dlg.IsCancelled());

    // The window's close box: no answer, not cancelled.
    EXPECT_FALSE(DialogAnswer([&] { return dlg.Show(); }, {}, nullptr, [] { tf::test::CloseDialog(); }));
    // The same object was cancelled just before, so this also needs the flag to be cleared for a
    // new showing.
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST_F(LibraryDialogsOnScreen, ClosingAnyDialogAnswersAsItsNoButton)
{
    SLibraryRemoveDlg remove;
    SLibraryCopyCDDlg copy;
    SLibraryFormatDlg format;
    format.SetChoices({SString(u"48k")});
    SLicenseAgreementDlg licence;
    SRequestMediaDlg media;
    media.SetCopyAtMount(true);
    // The list's type is spelled out because pointers to five different classes give no common
    // type to deduce; each converts to the base, and Show is called through it.
    for (SCrossPlatformDlg* dlg : std::initializer_list<SCrossPlatformDlg*>{&remove, &copy, &format, &licence, &media})
        EXPECT_FALSE(DialogAnswer([&] { return dlg->Show(); }, {}, nullptr, [] { tf::test::CloseDialog(); }));
    // Closing answers false yet leaves index 0, the row that opens ticked, just as the copy tick
    // set above survives.
    EXPECT_EQ(format.GetChosenIndex(), 0);
    EXPECT_TRUE(media.GetCopyAtMount());
}
