// The program's start and end as a person meets them: the steps of a start in the order the log shows them, a
// clean end on a termination request, the settings made private to the user while a machine-wide tree that the
// user cannot write is only read, the layout kept from one start to the next, and a library database that cannot
// be opened ending the start, a weekly update check that does not hold the start up, and a library on a volume
// mounted before the start found by it while the start goes on.
#include "../../tools/StarterLibraryWriter.h"
#include "OnlinePeer.h"
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "SAppPrefs.h"
#include "SUserPrefs.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "WMountTable.h"
#include "XDisplaySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

const char* const kProgramStartDone = "Main window init done";

// A line of addresses as "%#x" writes them: "0x" and hexadecimal digits, or "0" for none, separated by blanks.
bool IsAddressLine(const std::string& line)
{
    static const std::regex address("(0x[0-9a-f]+|0)( (0x[0-9a-f]+|0))*");
    return std::regex_match(line, address);
}

// The start-up and shutdown lines of the log ("TNR ...", "Main window ...", the panels' addresses, the
// separator), in order.
std::vector<std::string> ProgramStartSteps(const fs::path& home)
{
    std::vector<std::string> steps;
    for (const std::string& line : ProgramLogLines(home))
        if (line.find("TNR ") != std::string::npos || line.rfind("Main window", 0) == 0 ||
            line.rfind("-----", 0) == 0 || IsAddressLine(line))
            steps.push_back(line);
    return steps;
}

// A fixture line matches exactly, by what stands after a leading "* " or before a trailing "*", or, made of
// "%#x" alone, as that many addresses.
bool ProgramStepMatches(const std::string& pattern, const std::string& line)
{
    if (pattern.rfind("%#x", 0) == 0)
        return IsAddressLine(line) &&
               std::count(line.begin(), line.end(), ' ') == std::count(pattern.begin(), pattern.end(), ' ');
    if (pattern.rfind("* ", 0) == 0)
        return line.size() >= pattern.size() - 2 &&
               line.compare(line.size() - (pattern.size() - 2), std::string::npos, pattern, 2, std::string::npos) == 0;
    if (!pattern.empty() && pattern.back() == '*')
        return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == line;
}

// A folder bind-mounted onto itself in a mount namespace of the calling thread's own (which the programs it
// starts inherit): to the program, a volume mounted at that folder. Needs the right to mount.
class ScopedVolume {
public:
    explicit ScopedVolume(const fs::path& folder) : m_Folder(fs::canonical(folder))
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_Why = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            return;
        }
        if (mount(m_Folder.c_str(), m_Folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_Why = std::string("cannot mount: ") + std::strerror(errno);
            return;
        }
        m_bMounted = true;
        const std::string point = m_Folder.string() + "/";
        for (const WMountEntry& volume : WMountTable::ReadVolumes())
            m_bVolume = m_bVolume || volume.mountPoint == point;
        if (!m_bVolume)
            m_Why = "the temporary folders' file system counts as no volume here";
    }
    ~ScopedVolume()
    {
        if (m_bMounted)
            umount2(m_Folder.c_str(), MNT_DETACH);
    }
    bool IsVolume() const { return m_bVolume; }
    const std::string& Why() const { return m_Why; }

private:
    fs::path m_Folder;
    bool m_bMounted = false;
    bool m_bVolume = false;
    std::string m_Why;
};

// One value of the program's library database, read beside the running program; empty when there is none.
std::string ProgramDatabaseValue(const fs::path& home, const std::string& sql)
{
    const fs::path file = ProgramDataFolder(home) / "Libraries" / "Local.ovdb";
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

fs::path UserSettingsFolder(const fs::path& home)
{
    return home / ".config" / "Orvalon Software" / "Tenorfield6.1";
}

class ProgramStartOnScreen : public ProgramOnScreenTest {
protected:
    // Waits for the log line `until` (the start's end by default) before the termination request.
    bool StartAndQuit(const std::vector<std::pair<std::string, std::string>>& extra = {},
                      const char* until = kProgramStartDone)
    {
        fs::remove(ProgramDataFolder(m_Home.path()) / "logfile.txt"); // each start's own lines
        RunningProgram program(m_Home.path(), extra);
        if (!program.Started())
            return false;
        const bool started = WaitForProgram(program, [&] { return ProgramLogHas(m_Home.path(), until); });
        EXPECT_TRUE(started) << "the start did not finish";
        EXPECT_EQ(program.Terminate(), 0) << "the program did not end cleanly";
        return started;
    }
};

TEST_F(ProgramStartOnScreen, ANormalStartLogsItsStepsInOrderAndEndsCleanly)
{
    // The store's connection is a message the start's end posts: a termination request sent before it is
    // handled ends the program without it.
    ASSERT_TRUE(StartAndQuit({}, "TNR store connect"));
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

// A library on a volume that was mounted before the start: the search at start finds it on its worker while the
// start goes on to its main window; its licence is asked on screen once the window is up, and accepting it adds
// the library. The user has not opened the Albums page.
TEST_F(ProgramStartOnScreen, ALibraryOnANewlyMountedVolumeIsFoundAtStartWhileTheStartGoesOn)
{
    const fs::path drive = m_Home.path() / "media" / "HARBOUR";
    SStarterLibrary library = SStarterLibrary::Library();
    library.id = 77;
    library.name = "Harbour Library";
    library.blockingFileName = "Harbour";
    library.signature = "HarbourSig";
    library.licenceCode = "HB";
    library.licence = "The Harbour Library licence";
    SStarterCue cue = SStarterLibrary::Cues().front();
    cue.id = 7701;
    cue.name = "Harbour Lights";
    cue.multiLayer = false;
    ASSERT_TRUE(tf::starter::WriteLibraryFolder(drive, library, {{cue, nullptr}}));
    ScopedVolume volume(drive);
    if (!volume.IsVolume())
        GTEST_SKIP() << volume.Why();

    RunningProgram program(m_Home.path());
    ASSERT_TRUE(program.Started());
    const bool asked = WaitForWindow(program, u"Licence Agreement") != 0;
    std::string log;
    if (!asked) {
        SaveScreenPicture(kTestScreen, "ProgramStart_NoLicenceQuestion");
        for (const std::string& line : ProgramLogLines(m_Home.path()))
            log += line + "\n";
    }
    ASSERT_TRUE(asked) << "the library on the new volume was not found; the program's log:\n" << log;
    // The question waits for the user while the start has gone on to its end.
    EXPECT_TRUE(ProgramLogHas(m_Home.path(), kProgramStartDone));
    EXPECT_TRUE(ProgramLogHas(m_Home.path(), "TNR parsing command line done"));
    EXPECT_NE(m_Desktop.FindTopWindow(SString(u"Tenorfield Pro"), true), 0u);
    EXPECT_EQ(ProgramDatabaseValue(m_Home.path(), "SELECT IsOwned FROM UserLibInfo WHERE LibID = 77"), "");

    // Accept, as a person clicks it. The box is placed once it shows, and its window may be made again meanwhile:
    // the box is looked for on every poll, and its place is taken when one window has kept it for a few polls.
    int x = -1, y = -1, stablePolls = 0;
    WWindow placed = 0;
    ASSERT_TRUE(WaitForProgram(program, [&] {
        const WWindow now = m_Desktop.FindTopWindow(SString(u"Licence Agreement"), true);
        int nowX = 0, nowY = 0;
        if (now == 0 || !m_Desktop.GetPosition(now, nowX, nowY)) {
            stablePolls = 0;
            return false;
        }
        stablePolls = now == placed && nowX == x && nowY == y ? stablePolls + 1 : 0;
        placed = now;
        x = nowX;
        y = nowY;
        return stablePolls >= 4;
    }));
    Click(placed, 430, 367);
    const bool added = WaitForProgram(program, [this] {
        return ProgramDatabaseValue(m_Home.path(), "SELECT IsOwned FROM UserLibInfo WHERE LibID = 77") == "1";
    });
    if (!added)
        SaveScreenPicture(kTestScreen, "ProgramStart_LibraryNotAdded");
    EXPECT_TRUE(added) << "accepting the licence did not add the library";
    EXPECT_EQ(ProgramDatabaseValue(m_Home.path(), "SELECT CueName FROM Cues WHERE CueID = 7701"), "Harbour Lights");
    // The program asks whether to copy the audio next; the session's end closes that question too.
    EXPECT_EQ(program.Terminate(), 0) << "the program did not end cleanly";
}

} // namespace
} // namespace tf::test
