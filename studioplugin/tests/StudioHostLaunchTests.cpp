// The plug-in module starts the real program: the stand-in Studio host
// (studio_host) loads the module from the build's program folder with no
// program running, and InitializeGenerator starts "TenorfieldPro6 /Plugin"
// beside it, detached in a session of its own with nothing of the host's
// inherited and not the host's child, then waits for its connection; and the
// host has its project rendered through the program into its folder; and a
// program started for another host answers the Studio host as well.
#include "PluginHostPeer.h"
#include "ProgramTestSupport.h"
#include "StudioProjectTestSupport.h"
#include "TestProcess.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

// The fields of /proc/<pid>/stat after the parenthesised name, the state first; empty once the process is gone.
std::string ProcessStatFields(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() ? std::string() : stat.substr(name + 2);
}

// The session id, the fourth of those fields.
pid_t ProcessSession(pid_t pid)
{
    std::istringstream fields(ProcessStatFields(pid));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return session;
}

// The children of the process's main thread, as the kernel lists them.
std::string ProcessChildren(pid_t pid)
{
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/children");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test's own home and XDG folders, the program's runtime folder made, its
// first-start windows turned off.
class StudioHostLaunchOnScreen : public ::testing::Test {
protected:
    StudioHostLaunchOnScreen()
        : m_HomeVar("HOME", m_Home.path().string()), m_Data("XDG_DATA_HOME", (m_Home.path() / ".local/share").string()),
          m_Config("XDG_CONFIG_HOME", (m_Home.path() / ".config").string()),
          m_Cache("XDG_CACHE_HOME", (m_Home.path() / ".cache").string()),
          m_Runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string())
    {
        std::filesystem::create_directories(ProgramRuntimeFolder(m_Home.path()));
        std::filesystem::permissions(ProgramRuntimeFolder(m_Home.path()), std::filesystem::perms::owner_all);
        TurnOffAutomaticUpdates(m_Home.path());
        TurnOffStoreConnect(m_Home.path());
    }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_EQ(WaitForInstanceProcess(0), 0) << "a program runs already";
        EnableProgramLog(m_Home.path());
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : ProgramLogLines(m_Home.path()))
                std::printf("program: %s\n", line.c_str());
    }
    // The host's folder, and its project in projectText: a 45 s tone whose
    // file and track names are not ASCII.
    void WriteHostProject(const std::filesystem::path& folder, const std::filesystem::path& projectText)
    {
        std::filesystem::create_directories(folder);
        WriteStudioToneProject(m_Home.path(), projectText, 45.0);
    }

    ScopedTempDir m_Home;
    ScopedEnv m_HomeVar;
    ScopedEnv m_Data;
    ScopedEnv m_Config;
    ScopedEnv m_Cache;
    ScopedEnv m_Runtime;
};

// Ends the program by its process id whatever the checks find.
struct StudioHostEndProgram {
    pid_t pid;
    ~StudioHostEndProgram()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        // The program is no child of the test: its end is read from /proc. Its windows stay on the screen until
        // it has ended, and the next test on the display must not find them there.
        WDesktop::WaitUntil([this] { return !Runs(); }, 20000);
    }
    // A zombie has closed its connections already.
    bool Runs() const
    {
        const std::string fields = ProcessStatFields(pid);
        return !fields.empty() && fields[0] != 'Z' && fields[0] != 'X';
    }
};

TEST_F(StudioHostLaunchOnScreen, InitializeStartsTheProgramBesideTheModuleAsNoChildOfTheHost)
{
    TestProcess host({std::string(TF_BINARY_DIR) + "bin/studio_host", "init:1", "sleep:60000"}, true);
    ASSERT_TRUE(host.Started());
    const pid_t program = WaitForInstanceProcess(kHangLimitMs);
    ASSERT_GT(program, 0) << "the program did not start";
    StudioHostEndProgram endProgram{program};
    // The call returns once the program has answered the connection.
    EXPECT_EQ(host.ReadLine(kHangLimitMs), "call init hr=0x00000000");

    const std::vector<std::string> arguments = ProcessArguments(program);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(std::filesystem::weakly_canonical(arguments[0]),
              std::filesystem::weakly_canonical(std::string(TF_BINARY_DIR) + "bin/TenorfieldPro6"));
    EXPECT_EQ(arguments[1], "/Plugin");
    // A session of its own: neither the host's nor the test's.
    EXPECT_NE(ProcessSession(program), ProcessSession(host.Pid()));
    EXPECT_NE(ProcessSession(program), ProcessSession(::getpid()));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(program) + "/fd/0"), "/dev/null");
    // Neither the program nor a process that started it is left a child of
    // the host, which still runs: none can stay its zombie.
    EXPECT_EQ(ProcessChildren(host.Pid()), "");
}

TEST_F(StudioHostLaunchOnScreen, WithoutTheProgramsWindowTheHostHasItsProjectRenderedIntoItsFolder)
{
    const auto folder = m_Home.path() / "Stüdio";
    const auto projectText = m_Home.path() / "project.xml";
    ASSERT_NO_FATAL_FAILURE(WriteHostProject(folder, projectText));

    const std::string target = (folder / "mix.wav").string();
    TestProcess host({std::string(TF_BINARY_DIR) + "bin/studio_host", "init:0", "folder:" + folder.string() + "/",
                      "project:@" + projectText.string(), "samples:2160000", "duration", "render:" + target,
                      "progress-until:90000", "release"},
                     true);
    ASSERT_TRUE(host.Started());
    std::vector<std::string> lines;
    std::vector<std::string> callbacks;
    for (std::string line = host.ReadLine(150000); !line.empty() && line.rfind("unload ", 0) != 0;
         line = host.ReadLine(150000))
        (line.rfind("callback ", 0) == 0 ? callbacks : lines).push_back(line);
    StudioHostEndProgram endProgram{WaitForInstanceProcess(0)};
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "call init hr=0x00000000", "call folder hr=0x00000000", "call project hr=0x00000000",
                         "call samples hr=0x00000000", "call duration hr=0x00000000 45", "call render hr=0x00000000",
                         "call progress-until hr=0x00000000 100.00", "call release hr=0x00000000"}))
        << ::testing::PrintToString(callbacks);
    // The whole 45 s at the host's target.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(juce::String::fromUTF8(target.c_str()))), true));
    ASSERT_NE(reader, nullptr) << target;
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 45.0, 0.01);
}

TEST_F(StudioHostLaunchOnScreen, AProgramStartedForPremiereAnswersTheStudioHostsInitialize)
{
    // A Premiere host has started the program for new music.
    PluginHostPeer premiere({"--host", "2", "--type", "1"});
    ASSERT_TRUE(premiere.Ready()) << premiere.ReadyLine();
    RunningProgram program(m_Home.path(), {}, {"/Plugin_Premiere"});
    ASSERT_TRUE(program.Started());
    ASSERT_FALSE(premiere.NextLine("record type=1", kHangLimitMs).empty())
        << "the program did not ask the Premiere host";
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));

    // The Studio host finds it running, starts none and is answered, well
    // within the module's limit for a program that never connects.
    TestProcess host({std::string(TF_BINARY_DIR) + "bin/studio_host", "init:1", "close"}, true);
    ASSERT_TRUE(host.Started());
    EXPECT_EQ(host.ReadLine(kHangLimitMs), "call init hr=0x00000000");
    EXPECT_EQ(host.ReadLine(kHangLimitMs), "call close hr=0x00000000");
    // Started by a plug-in, the program began no store login: it would have
    // been queued on the message thread before the Studio requests it answered.
    EXPECT_FALSE(ProgramLogHas(m_Home.path(), "TNR store connect"));
    EXPECT_TRUE(program.StillRunning());
    EXPECT_EQ(program.Terminate(), 0);
}

} // namespace
} // namespace tf::test
