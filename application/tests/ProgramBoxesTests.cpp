// The program's boxes take what a person types as soon as they show, in the program itself: the export's save box
// (the desktop's own file box) saves the soundtrack under the name typed into it without a click, and the Rename
// Track box, opened by a quick click on its item of the Tracks menu, renames the track typed into. The program runs
// with a window manager and is driven through the X server; a failure leaves the screen's picture in the build
// folder.
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenPictureSupport.h"
#include "WDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

class ProgramBoxesOnScreen : public ProgramMainWindowOnScreen {
protected:
    ProgramBoxesOnScreen() { m_ScreenPrefix = "ProgramBoxes_"; }

    // Waits for a box titled so to show with the keyboard; keeps the screen and fails when it does not.
    bool BoxShowsWithTheKeyboard(const char16_t* title, const char* screen)
    {
        if (WaitForFocusedBox(title))
            return true;
        SaveScreenPicture(kTestScreen, juce::String(m_ScreenPrefix) + screen);
        ADD_FAILURE() << "the box " << SString(title).ToUTF8() << " did not show with the keyboard";
        return false;
    }

    // The sound files in the user's documents folder, by name.
    std::vector<std::string> SoundFilesInDocuments() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_Home.path() / "Documents", error))
            if (entry.path().extension() == ".wav")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

using L = ProgramMainWindowLayout;

TEST_F(ProgramBoxesOnScreen, TheExportSaveBoxSavesUnderTheNameTypedAtOnce)
{
    ASSERT_TRUE(StartProgram());
    InsertHarbourCue();
    ASSERT_FALSE(HasFailure());

    // The timeline takes the keyboard (a click into a lane), and Ctrl+E opens the Export dialog for the document;
    // Return in it confirms, which opens the save box for the soundtrack.
    Click(m_Main, L::kFirstLaneX, L::kFirstLaneY);
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+e"}));
    ASSERT_TRUE(BoxShowsWithTheKeyboard(u"Export Soundtrack", "NoExportDialog"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    ASSERT_TRUE(BoxShowsWithTheKeyboard(u"Save WAV File", "NoSaveBox"));

    // A person sees the box up with its window focused and types a name, without a click, then Return.
    ASSERT_NO_FATAL_FAILURE(Keys({"c", "1", "period", "w", "a", "v", "Return"}));
    const fs::path typed = m_Home.path() / "Documents" / "c1.wav";
    const bool written = WaitForProgram(*m_pProgram, [&] { return fs::is_regular_file(typed); });
    if (!written)
        SaveScreenPicture(kTestScreen, juce::String(m_ScreenPrefix) + "NoFileUnderTheTypedName");
    EXPECT_TRUE(written) << "the soundtrack was not saved under the name typed";
    EXPECT_EQ(SoundFilesInDocuments(), std::vector<std::string>{"c1.wav"});
}

// The places of the Tracks menu in a fresh main window: its title in the menu bar and its Rename Track item.
constexpr int kTracksTitleX = 155;
constexpr int kMenuBarY = 9;
constexpr int kRenameTrackItemX = 209;
constexpr int kRenameTrackItemY = 109;

TEST_F(ProgramBoxesOnScreen, RenameTrackFromTheTracksMenuTakesTheNameTypedAtOnce)
{
    ASSERT_TRUE(StartProgram());
    InsertHarbourCue();
    ASSERT_FALSE(HasFailure());

    // The first track selected by a click into its lane, then Tracks > Rename Track... with the mouse, the item
    // clicked as soon as the menu is up.
    Click(m_Main, L::kFirstLaneX, L::kFirstLaneY);
    const ProgramPicture named = WaitForPicture("FirstTrackSelected", [](const ProgramPicture&) { return true; });
    Click(m_Main, kTracksTitleX, kMenuBarY);
    const bool menuOpen = WaitForProgram(*m_pProgram, [&] {
        return m_Desktop.FindTopWindow(SString(u"menu"), true, XDefaultRootWindow(m_Display)) != 0;
    });
    if (!menuOpen)
        SaveScreenPicture(kTestScreen, juce::String(m_ScreenPrefix) + "NoTracksMenu");
    ASSERT_TRUE(menuOpen) << "a click on its title did not open the Tracks menu";
    Click(m_Main, kRenameTrackItemX, kRenameTrackItemY);
    ASSERT_TRUE(BoxShowsWithTheKeyboard(u"Rename Track", "NoRenameTrackBox"));

    // The track's name is selected in the box: the name typed at once replaces it, and Return renames the track.
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+s", "t", "i", "n", "g", "s", "Return"}));
    ASSERT_TRUE(WaitUntilBoxGone(u"Rename Track")) << "Return did not close the Rename Track box";
    WaitForPicture("RenamedFromTheMenu",
                   [&](const ProgramPicture& p) { return p.AlikeIn(named, L::kFirstName) < 0.95; });
}

} // namespace
} // namespace tf::test
