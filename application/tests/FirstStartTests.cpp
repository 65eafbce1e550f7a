// The program's first start for a new user: it is started as scripts/run.sh starts it, with a home folder
// of its own, and must come up with the starter library installed (catalogue, block file, audio, owned).
#include "ProgramTestSupport.h"
#include "SSQLDatabase.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using tf::test::RunningProgram;

namespace {

size_t CountOwnedStarterCues(const fs::path& database)
{
    if (!fs::exists(database))
        return 0;
    SSQLDatabase db;
    if (db.Open(SFileSpec(SString::FromUTF8(database.string()))) != 0)
        return 0;
    return db.QueryRowCount("SELECT COUNT(*) FROM UserCueInfo JOIN Links ON Links.LinkCueID = UserCueInfo.CueID "
                            "JOIN UserLibInfo ON UserLibInfo.LibID = Links.LinkLibID WHERE UserLibInfo.IsOwned = 1 "
                            "AND UserCueInfo.LocationID > 0",
                            {});
}

} // namespace

TEST(FirstStartOnScreen, ANewUsersFirstStartInstallsTheStarterLibrary)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    tf::test::ScopedTempDir home;
    const fs::path data = home.path() / ".local/share" / "Orvalon Software Inc";
    RunningProgram program(home.path());
    ASSERT_TRUE(program.Started());

    // Twelve cues owned and at hand, their audio in the user's sound folder, the block file in place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t located = 0;
    while (std::chrono::steady_clock::now() < deadline && program.StillRunning()) {
        located = CountOwnedStarterCues(data / "Libraries" / "Local.ovdb");
        if (located == 12)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(program.StillRunning()) << "the program ended during its start";
    EXPECT_EQ(located, 12u);
    EXPECT_TRUE(fs::exists(data / "Encoding" / "TFStarter.pwx"));
    size_t audio = 0;
    if (fs::is_directory(data / "Sound Files"))
        for (const auto& entry : fs::directory_iterator(data / "Sound Files"))
            audio += entry.path().extension() == ".kds" ? 1 : 0;
    EXPECT_EQ(audio, 24u); // the main mix of each cue and the three layers of four of them
}

namespace {

// The cue status icons' colours in the results table: owned and at hand, owned with files missing.
const juce::Colour kReadyGreen(0xff5dbb63);
const juce::Colour kMissingAmber(0xffddaa2d);

struct IconPixels {
    int ready = 0;
    int missing = 0;
};

// The screen as a user sees it (the X server's picture of it), kept as build/screenshots/<name>.png.
juce::Image GrabScreen(const juce::String& name, juce::File& file)
{
    const juce::Image screen = tf::test::ScreenPicture(tf::test::kTestScreen);
    if (screen.isValid())
        file = tf::test::SaveScreenshotImage(screen, name);
    return screen;
}

IconPixels CountIconPixels(const juce::Image& screen)
{
    IconPixels pixels;
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    const juce::Image::BitmapData data(screen, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < screen.getHeight(); ++y)
        for (int x = 0; x < screen.getWidth(); ++x) {
            const juce::Colour colour = data.getPixelColour(x, y);
            pixels.ready += near(colour, kReadyGreen) ? 1 : 0;
            pixels.missing += near(colour, kMissingAmber) ? 1 : 0;
        }
    return pixels;
}

// Starts the program, waits until its twelve starter cues are owned at a location and the screen has settled
// (two pictures a second apart alike), and gives the icon pixels of the settled screen, kept in picture.
IconPixels SettledStart(const fs::path& home, const juce::String& name, juce::File& picture)
{
    RunningProgram program(home);
    EXPECT_TRUE(program.Started());
    const fs::path data = home / ".local/share" / "Orvalon Software Inc";
    EXPECT_TRUE(tf::test::WaitForProgram(program, [&] {
        return CountOwnedStarterCues(data / "Libraries" / "Local.ovdb") == 12;
    })) << "the starter cues are owned and located";
    IconPixels last{-1, -1};
    IconPixels now;
    EXPECT_TRUE(tf::test::WaitForProgram(program, [&] {
        const juce::Image screen = GrabScreen(name, picture);
        if (!screen.isValid())
            return false;
        now = CountIconPixels(screen);
        // The cues' green icons show only in the results table: the splash, whose bars have the amber of a missing
        // file, can stay alike for a second on a busy machine, but it is no settled screen.
        const bool settled = now.ready == last.ready && now.missing == last.missing && now.ready > 0;
        last = now;
        if (!settled)
            std::this_thread::sleep_for(std::chrono::seconds(1)); // the interval between two pictures
        return settled;
    })) << "the screen settles";
    EXPECT_TRUE(program.StillRunning());
    EXPECT_EQ(program.Terminate(), 0);
    return now;
}

} // namespace

TEST(FirstStartOnScreen, TheStarterCuesStayGreenAtTheSecondStart)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    tf::test::ScopedTempDir home;
    juce::File first, second;
    const IconPixels atFirst = SettledStart(home.path(), "FirstStart_first", first);
    const IconPixels atSecond = SettledStart(home.path(), "FirstStart_second", second);
    // Twelve cues whose files are at hand show green both times; the second start shows no amber "Missing Sound
    // Files" icon that the first did not (an amber icon has some forty pixels of that colour).
    EXPECT_GT(atSecond.ready, 0) << "pictures: " << first.getFullPathName() << ", " << second.getFullPathName();
    EXPECT_LE(atSecond.missing, atFirst.missing + 10)
        << "pictures: " << first.getFullPathName() << ", " << second.getFullPathName();
    EXPECT_GE(atSecond.ready, atFirst.ready - 10)
        << "pictures: " << first.getFullPathName() << ", " << second.getFullPathName();
    if (!HasFailure()) {
        first.deleteFile();
        second.deleteFile();
    }
}
