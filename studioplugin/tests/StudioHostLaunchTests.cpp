// The plug-in module starts the real program: the stand-in Studio host
// (studio_host) loads the module from the build's program folder with no
// program running, and InitializeGenerator starts "TenorfieldPro6 /Plugin"
// beside it, detached in a session of its own with nothing of the host's
// inherited, then waits for its connection as long as the program runs.
#include "ProgramTestSupport.h"
#include "TestProcess.h"
#include "TestSupport.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tf::test {
namespace {

// The process that answers on the program's single-instance socket; 0 when
// none did within timeoutMs.
pid_t WaitForInstanceProcess(int timeoutMs)
{
    const std::string socket = WInstanceChannel::SocketPath(WRuntimeFolder::Path());
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        WLocalSocket probe = WLocalSocket::Connect(socket);
        uid_t uid = 0;
        pid_t pid = 0;
        if (probe.IsOpen() && probe.GetPeer(uid, pid))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

std::vector<std::string> ProcessArguments(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

// The session id, the sixth field of /proc/<pid>/stat (after the parenthesised name).
pid_t ProcessSession(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return session;
}

TEST(StudioHostLaunchOnScreen, InitializeStartsTheProgramBesideTheModule)
{
    ScopedTempDir home;
    std::filesystem::create_directories(ProgramRuntimeFolder(home.path()));
    std::filesystem::permissions(ProgramRuntimeFolder(home.path()), std::filesystem::perms::owner_all);
    TurnOffAutomaticUpdates(home.path());
    TurnOffStoreConnect(home.path());
    ScopedEnv homeVar("HOME", home.path().string());
    ScopedEnv data("XDG_DATA_HOME", (home.path() / ".local/share").string());
    ScopedEnv config("XDG_CONFIG_HOME", (home.path() / ".config").string());
    ScopedEnv cache("XDG_CACHE_HOME", (home.path() / ".cache").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(home.path()).string());
    ASSERT_EQ(WaitForInstanceProcess(0), 0) << "a program runs already";

    TestProcess host({std::string(TF_BINARY_DIR) + "bin/studio_host", "init:1"}, true);
    ASSERT_TRUE(host.Started());
    const pid_t program = WaitForInstanceProcess(120000);
    ASSERT_GT(program, 0) << "the program did not start";
    // Ended by its process id whatever the checks find.
    struct EndProgram {
        pid_t pid;
        ~EndProgram() { ::kill(pid, SIGKILL); }
    } endProgram{program};

    const std::vector<std::string> arguments = ProcessArguments(program);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(std::filesystem::weakly_canonical(arguments[0]),
              std::filesystem::weakly_canonical(std::string(TF_BINARY_DIR) + "bin/TenorfieldPro6"));
    EXPECT_EQ(arguments[1], "/Plugin");
    EXPECT_EQ(ProcessSession(program), program);
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(program) + "/fd/0"), "/dev/null");

    // The call returns once the program has connected (S_OK), or, when the
    // program goes before it connects, once the wait for it has ended: the
    // connection then had no answer.
    ::kill(program, SIGTERM);
    const std::string line = host.ReadLine(60000);
    EXPECT_TRUE(line == "call init hr=0x00000000" || line == "call init hr=0x8004F001") << line;
}

} // namespace
} // namespace tf::test
