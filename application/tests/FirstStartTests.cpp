// The program's first start for a new user: it is started as scripts/run.sh starts it, with a home folder
// of its own, and must come up with the starter library installed (catalogue, block file, audio, owned).
#include "SSQLDatabase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The program, started with the test's home folders; stopped (and waited for) when the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& home)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = std::string(TF_BINARY_DIR) + "bin/TenorfieldPro6";
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&m_Pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            m_Pid = -1;
    }
    ~RunningProgram()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(m_Pid, &status, WNOHANG) == 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
        }
    }
    bool Started() const { return m_Pid > 0; }
    bool StillRunning() const
    {
        int status = 0;
        return m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == 0;
    }

private:
    pid_t m_Pid = -1;
};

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
