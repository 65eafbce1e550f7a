// The program's first start for a new user: it is started as scripts/run.sh starts it, with a home folder
// of its own, and must come up with the starter library installed (catalogue, block file, audio, owned).
#include "ProgramTestSupport.h"
#include "SSQLDatabase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
