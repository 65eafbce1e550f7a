// The program's start and end as a person meets them: the steps of a start in the order the log shows them, a
// clean end on a termination request, the settings made private to the user while a machine-wide tree that the
// user cannot write is only read, the layout kept from one start to the next, and a library database that cannot
// be opened ending the start, and a weekly update check that does not hold the start up.
#include "OnlinePeer.h"
#include "ProgramTestSupport.h"
#include "SAppPrefs.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

const char* const kProgramStartDone = "Main window init done";

// The start-up and shutdown lines of the log ("TNR ...", "Main window ...", the separator), in order.
std::vector<std::string> ProgramStartSteps(const fs::path& home)
{
    std::vector<std::string> steps;
    for (const std::string& line : ProgramLogLines(home))
        if (line.find("TNR ") != std::string::npos || line.rfind("Main window", 0) == 0 || line.rfind("-----", 0) == 0)
            steps.push_back(line);
    return steps;
}

// A fixture line matches exactly, or by what stands after a leading "* " or before a trailing "*".
bool ProgramStepMatches(const std::string& pattern, const std::string& line)
{
    if (pattern.rfind("* ", 0) == 0)
        return line.size() >= pattern.size() - 2 &&
               line.compare(line.size() - (pattern.size() - 2), std::string::npos, pattern, 2, std::string::npos) == 0;
    if (!pattern.empty() && pattern.back() == '*')
        return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == line;
}

fs::path UserSettingsFolder(const fs::path& home)
{
    return home / ".config" / "Orvalon Software" / "Tenorfield6.1";
}

class ProgramStartOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        EnableProgramLog(m_Home.path());
    }
    bool StartAndQuit(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        fs::remove(ProgramDataFolder(m_Home.path()) / "logfile.txt"); // each start's own lines
        RunningProgram program(m_Home.path(), extra);
        if (!program.Started())
            return false;
        const bool started =
            WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), kProgramStartDone); });
        EXPECT_TRUE(started) << "the start did not finish";
        EXPECT_EQ(program.Terminate(), 0) << "the program did not end cleanly";
        return started;
    }

    ScopedHome m_Home; // the test's own settings live where the program's do
};

TEST_F(ProgramStartOnScreen, ANormalStartLogsItsStepsInOrderAndEndsCleanly)
{
    ASSERT_TRUE(StartAndQuit());
    std::vector<std::string> expected;
    std::ifstream fixture(std::string(TF_TEST_DATA_DIR) + "startup_log.txt");
    for (std::string line; std::getline(fixture, line);)
        if (!line.empty())
            expected.push_back(line);
    const std::vector<std::string> steps = ProgramStartSteps(m_Home.path());
    ASSERT_EQ(steps.size(), expected.size()) << ::testing::PrintToString(steps);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(ProgramStepMatches(expected[i], steps[i])) << "line " << i << ": " << steps[i];
    // The test's user has the weekly check off: the start asked no update server.
    for (const std::string& line : ProgramLogLines(m_Home.path()))
        EXPECT_EQ(line.find("Automatic update check"), std::string::npos) << line;

    // The user's settings are the user's alone.
    const fs::path settings = UserSettingsFolder(m_Home.path());
    ASSERT_TRUE(fs::is_directory(settings));
    for (const auto& entry : fs::recursive_directory_iterator(settings)) {
        if (entry.path().parent_path().filename() == "machine" || entry.path().filename() == "machine")
            continue;
        const auto perms = entry.status().permissions() & fs::perms::all;
        EXPECT_EQ(perms, entry.is_directory() ? fs::perms::owner_all : (fs::perms::owner_read | fs::perms::owner_write))
            << entry.path();
    }
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ProgramStartOnScreen, AMachineTreeTheUserCannotWriteIsOnlyRead)
{
    const fs::path machine = m_Home.path() / "machine-wide";
    ScopedEnv machineEnv("TENORFIELD_MACHINE_CONFIG", machine.string());
    // An installed machine: its settings written once, then closed to the user.
    SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    ASSERT_TRUE(SAppPrefs::Get()->SetAffiliate(SString(u"Orvalon")));
    ASSERT_TRUE(SAppPrefs::Get()->SetFirstRun(false));
    SAppPrefs::Destroy();
    // The start alone: a first document's engine would probe the audio
    // drivers, whose crash guard is a machine-wide value, and the test runs
    // as root, whom the folder's modes do not stop.
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    ASSERT_TRUE(SUserPrefs::Get()->SetShowTimelineWithNewDoc(false));
    SUserPrefs::Destroy();
    const std::string before = ReadFileBytes(machine / "values.txt");
    ASSERT_FALSE(before.empty());
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(machine / "values.txt", readOnly);
    fs::permissions(machine, readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

    EXPECT_TRUE(StartAndQuit({{"TENORFIELD_MACHINE_CONFIG", machine.string()}}));
    EXPECT_EQ(ReadFileBytes(machine / "values.txt"), before);
    EXPECT_EQ(fs::status(machine / "values.txt").permissions() & fs::perms::all, readOnly);
    fs::permissions(machine, fs::perms::owner_all);
}

TEST_F(ProgramStartOnScreen, TheLayoutOfOneStartIsTheNextOnes)
{
    ASSERT_TRUE(StartAndQuit());
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    const std::string first = SUserPrefs::Get()->GetJuceWindowPositions().ToUTF8();
    SUserPrefs::Destroy();
    ASSERT_FALSE(first.empty());

    // A layout moved by the user between starts comes back as it was left, twice over.
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    const std::string moved = "40 30 1500 950 2 1 0 0 2 500 0 1400";
    ASSERT_TRUE(SUserPrefs::Get()->SetJuceWindowPositions(SString::FromUTF8(moved)));
    SUserPrefs::Destroy();
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(StartAndQuit());
        EXPECT_TRUE(ProgramLogHas(m_Home.path(), "Main window set bounds: 40 30 1500 950"));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        EXPECT_EQ(SUserPrefs::Get()->GetJuceWindowPositions().ToUTF8(), moved) << "run " << run;
        SUserPrefs::Destroy();
    }
}

// The weekly check against a loopback update server that stays silent: the start goes on to its main window while
// the server holds its answer, and a termination request during the check still ends the program cleanly, with
// the check dates as they were.
TEST_F(ProgramStartOnScreen, TheWeeklyCheckDoesNotHoldUpTheStart)
{
    OnlinePeer peer;
    peer.Hold("updatesystem5.zip.sig");
    {
        ProgramUserSettings settings(m_Home.path());
        ASSERT_TRUE(settings.SetBooleanValue(SString(u"auto_update"), true));
    }
    std::ofstream(ProgramDataFolder(m_Home.path()) / "debugoptions.txt")
        << "logging = on\nserver = testing\ntesting_host = 127.0.0.1:" << peer.Port()
        << "\ntesting_ca = " << peer.Certificate() << "\n";

    RunningProgram program(m_Home.path());
    ASSERT_TRUE(program.Started());
    const std::string check = "Automatic update check: " + peer.Url("/updatesystem5.zip");
    EXPECT_TRUE(WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), kProgramStartDone); }))
        << "the start waited for the update server";
    EXPECT_TRUE(ProgramLogHas(m_Home.path(), check));
    EXPECT_EQ(peer.RequestsFor("/updatesystem5.zip.sig"), 0);
    EXPECT_EQ(program.Terminate(), 0) << "the program did not end cleanly";
    EXPECT_EQ(peer.RequestsFor("/updatesystem5.zip.sig"), 0);

    ProgramUserSettings settings(m_Home.path());
    EXPECT_EQ(settings.GetDoubleValue(SString(u"last_update_time")), SPrefs::kMissingDouble);
}

TEST_F(ProgramStartOnScreen, AnUnopenableLibraryDatabaseEndsTheStart)
{
    // A folder where the database belongs: SQLite cannot open it, and nothing may remove it.
    const fs::path database = ProgramDataFolder(m_Home.path()) / "Libraries" / "Local.ovdb";
    fs::create_directories(database);
    std::ofstream(database / "keep") << "the user's";

    RunningProgram program(m_Home.path());
    ASSERT_TRUE(program.Started());
    // The user is told in a box; the session ends while it is up, which closes it as its button does.
    ASSERT_TRUE(WaitForProgram(
        program, [this] { return ProgramLogHas(m_Home.path(), "Failed to initialize Library Database. Abort."); }));
    EXPECT_EQ(program.Terminate(), 0) << "the program did not end cleanly";
    const std::vector<std::string> steps = ProgramStartSteps(m_Home.path());
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "TNR Core init failed"), steps.end());
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "TNR create main window"), steps.end());
    EXPECT_EQ(steps.back(), "TNR App shutting down");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "TNR App shutting down"), 1);
    // The services were shut down: the version last used is recorded.
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    EXPECT_FALSE(SUserPrefs::Get()->GetApplicationVersionLastUsed().IsEmpty());
    SUserPrefs::Destroy();
    EXPECT_TRUE(fs::exists(database / "keep"));
}

} // namespace
} // namespace tf::test
