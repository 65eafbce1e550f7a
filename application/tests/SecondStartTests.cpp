// One program per user, and what reaches it from outside: the command line of
// a start (plug-in arguments, quoted paths, packages), the instance lock and
// socket with a later start handing its arguments over, the host plug-ins'
// request records, and what the socket refuses (another user, unknown or
// oversized records). The program itself is started for the road a person
// takes: a second start while one runs.
#include "AudioTestFiles.h"
#include "MovieTestSupport.h"
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "REVODatabase.h"
#include "SCommandLine.h"
#include "SDocumentData.h"
#include "SFileSpec.h"
#include "TNRApp.h"
#include "TestSupport.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WSingleInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

TEST(CommandLineTest, TheFirstArgumentDecidesWhatAStartAsksFor)
{
    const struct {
        std::vector<const char*> arguments;
        bool parsed;
        SCommandLine::eRequest request;
        ePluginControllerType host;
        const char* firstToken;
    } cases[] = {
        {{}, false, SCommandLine::kRequestNothing, kPluginControllerNone, ""},
        {{"", "\"\""}, false, SCommandLine::kRequestNothing, kPluginControllerNone, ""},
        {{"/Plugin"}, true, SCommandLine::kRequestPlugin, kPluginControllerStudio, "/Plugin"},
        {{"/plugin_premiere"}, true, SCommandLine::kRequestPlugin, kPluginControllerAdobe, "/plugin_premiere"},
        {{"/PLUGIN_AFTEREFFECTS"}, true, SCommandLine::kRequestPlugin, kPluginControllerAdobe, "/PLUGIN_AFTEREFFECTS"},
        {{"/Plugin_Vegas", "/tmp/a.seq"}, true, SCommandLine::kRequestPlugin, kPluginControllerVegas, "/Plugin_Vegas"},
        {{"\"/Plugin_Vegas\""}, true, SCommandLine::kRequestPlugin, kPluginControllerVegas, "/Plugin_Vegas"},
        // Only the whole argument counts.
        {{"/Plugin_VegasPro"}, true, SCommandLine::kRequestFile, kPluginControllerNone, "/Plugin_VegasPro"},
        {{"/tmp/a.seq", "/Plugin"}, true, SCommandLine::kRequestFile, kPluginControllerNone, "/tmp/a.seq"},
        // A quoted path with spaces names its file; one pair of quotes goes, no more.
        {{"\"/home/u/My Projects/Cue One.seq\""},
         true,
         SCommandLine::kRequestFile,
         kPluginControllerNone,
         "/home/u/My Projects/Cue One.seq"},
        {{"/home/u/My Projects/Cue One.seq"},
         true,
         SCommandLine::kRequestFile,
         kPluginControllerNone,
         "/home/u/My Projects/Cue One.seq"},
        {{"\"\"/tmp/q.seq\"\""}, true, SCommandLine::kRequestFile, kPluginControllerNone, "\"/tmp/q.seq\""},
        {{"\"/tmp/half.seq"}, true, SCommandLine::kRequestFile, kPluginControllerNone, "\"/tmp/half.seq"},
        // Packages, in any letter case, go to the update manager.
        {{"/tmp/Update 2.OVUP"}, true, SCommandLine::kRequestPackage, kPluginControllerNone, "/tmp/Update 2.OVUP"},
        {{"\"/tmp/buy.ovdl\""}, true, SCommandLine::kRequestPackage, kPluginControllerNone, "/tmp/buy.ovdl"},
        {{"/tmp/ovup.seq"}, true, SCommandLine::kRequestFile, kPluginControllerNone, "/tmp/ovup.seq"},
    };
    for (const auto& c : cases) {
        juce::StringArray arguments;
        for (const char* argument : c.arguments)
            arguments.add(juce::CharPointer_UTF8(argument));
        SCommandLine commandLine;
        const std::string what = arguments.joinIntoString(" | ").toStdString();
        EXPECT_EQ(commandLine.Parse(arguments), c.parsed) << what;
        EXPECT_EQ(commandLine.GetRequest(), c.request) << what;
        EXPECT_EQ(commandLine.IsPlugin(), c.request == SCommandLine::kRequestPlugin) << what;
        EXPECT_EQ(commandLine.GetHostType(), c.host) << what;
        EXPECT_EQ(commandLine.GetFirstToken().toStdString(), c.firstToken) << what;
    }
}

TEST(CommandLineTest, TheTextFormAndRelativePaths)
{
    SCommandLine commandLine;
    EXPECT_FALSE(commandLine.Parse(juce::String(" \t ")));
    ASSERT_TRUE(commandLine.Parse(juce::String("\"/home/u/My Projects/Cue One.seq\" /tmp/other.seq")));
    EXPECT_EQ(commandLine.GetTokens().size(), 2);
    EXPECT_EQ(commandLine.GetFirstToken().toStdString(), "/home/u/My Projects/Cue One.seq");

    // A later start in another folder names the same files as the running program sees them.
    const juce::File folder("/home/u/Work");
    const juce::StringArray resolved = SCommandLine::Resolve(
        juce::StringArray("Cue One.seq", "\"sub dir/two.seq\"", "\"/abs/three.seq\"", "/Plugin", "../up.seq"), folder);
    EXPECT_EQ(resolved, juce::StringArray("/home/u/Work/Cue One.seq", "/home/u/Work/sub dir/two.seq",
                                          "\"/abs/three.seq\"", "/Plugin", "/home/u/up.seq"));
}

TEST(CommandLineTest, APluginRequestAsksForTheConnectionOfItsHost)
{
    const std::pair<int64_t, ePluginControllerType> cases[] = {
        {-1, kPluginControllerNone}, {0, kPluginControllerNone},         {1, kPluginControllerNone},
        {2, kPluginControllerAdobe}, {3, kPluginControllerAdobe},        {4, kPluginControllerAdobe},
        {5, kPluginControllerAdobe}, {6, kPluginControllerNone},         {7, kPluginControllerVegas},
        {8, kPluginControllerNone},  {INT64_MIN, kPluginControllerNone},
    };
    for (const auto& [lParam, host] : cases)
        EXPECT_EQ(TNRApp::PluginRequestHostType(lParam), host) << "lParam " << lParam;
}

// The records a serving instance received, and its refusals; waited for without sleeping.
class SecondStartInbox {
public:
    void Add(const WInstanceRecord& record)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Records.push_back(record);
        m_Changed.notify_all();
    }
    void Refuse(const std::string& why)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Refusals.push_back(why);
        m_Changed.notify_all();
    }
    bool WaitForRefusals(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Refusals.size() >= count; });
    }
    std::vector<WInstanceRecord> Records()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Records;
    }
    std::vector<std::string> Refusals()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Refusals;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<WInstanceRecord> m_Records;
    std::vector<std::string> m_Refusals;
};

// Runs tools/instance_peer against folder; true when it ends with success (the record was accepted, the
// program runs). The peer gives up by itself after its time-outs.
bool SecondStartPeer(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = {std::string(TF_BINARY_DIR) + "bin/instance_peer", "--folder", folder};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return movietest::Run(args);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(m_Dir / "rt");
        fs::permissions(m_Dir / "rt", fs::perms::owner_all);
        m_Folder = (m_Dir / "rt").string() + "/";
    }
    // The first instance, serving into the inbox.
    std::unique_ptr<WSingleInstance> StartFirst()
    {
        auto first = std::make_unique<WSingleInstance>(m_Folder);
        EXPECT_EQ(first->Claim({}, 1000), WSingleInstance::kRolePrimary);
        EXPECT_TRUE(first->StartServing([this](const WInstanceRecord& r) { m_Inbox.Add(r); },
                                        [this](const std::string& why) { m_Inbox.Refuse(why); }));
        return first;
    }

    ScopedTempDir m_Dir;
    std::string m_Folder;
    SecondStartInbox m_Inbox;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheFirstAndEnds)
{
    std::unique_ptr<WSingleInstance> first = StartFirst();
    EXPECT_TRUE(WInstanceChannel::IsProgramRunning(m_Folder));
    EXPECT_EQ(fs::status(WInstanceChannel::SocketPath(m_Folder)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A later start in this process (the lock is per open file, so it is refused here too)...
    const std::vector<std::u16string> arguments = {u"\"/tmp/My Projects/Cue One.seq\"", u"x"};
    WSingleInstance second(m_Folder);
    EXPECT_EQ(second.Claim(WInstanceChannel::EncodeCommandLine(arguments), 5000), WSingleInstance::kRoleHandedOver);
    EXPECT_FALSE(second.IsListening());
    // ...and later starts in processes of their own, the peer speaking for them.
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"args", "/tmp/Caf\xC3\xA9 \xF0\x9F\x8E\xB5.seq"}));
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"args"}));
    // The hidden window's messages arrive as records.
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"message", "1", "7"}));
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"message", "0", "-3"}));
    // Only the arguments that started each one: nothing has been added or lost.
    const std::vector<WInstanceRecord> records = m_Inbox.Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].arguments, arguments);
    EXPECT_EQ(records[1].arguments, std::vector<std::u16string>{u"/tmp/Caf\u00e9 \U0001F3B5.seq"});
    EXPECT_EQ(records[2].type, WInstanceRecord::kCommandLine);
    EXPECT_TRUE(records[2].arguments.empty());
    EXPECT_EQ(records[3].type, WInstanceRecord::kWindowMessage);
    EXPECT_EQ(std::make_pair(records[3].wParam, records[3].lParam), std::make_pair(int64_t(1), int64_t(7)));
    EXPECT_EQ(std::make_pair(records[4].wParam, records[4].lParam), std::make_pair(int64_t(0), int64_t(-3)));
    EXPECT_TRUE(m_Inbox.Refusals().empty());

    // The first one gone (as after a crash: the socket file stays), the next start is the first.
    first.reset();
    EXPECT_FALSE(WInstanceChannel::IsProgramRunning(m_Folder));
    WLocalSocket stale = WLocalSocket::Listen(WInstanceChannel::SocketPath(m_Folder));
    ASSERT_TRUE(stale.IsOpen());
    stale.Close(); // the socket file is left behind
    WSingleInstance next(m_Folder);
    EXPECT_EQ(next.Claim(WInstanceChannel::EncodeCommandLine({}), 1000), WSingleInstance::kRolePrimary);
    EXPECT_TRUE(next.IsListening());
}

TEST_F(SingleInstanceTest, RecordsOfUnknownTypesOrOverTheCapAreRefused)
{
    std::unique_ptr<WSingleInstance> first = StartFirst();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an unknown type", std::string("\x03\0\0\0\0\0\0\0", 8)},
        {"a payload over the cap", std::string("\x01\0\0\0\x01\0\x04\0", 8) + std::string(64, 'x')},
        {"a message of the wrong size", std::string("\x02\0\0\0\x04\0\0\0\x01\0\0\0", 12)},
    };
    size_t refusals = 0;
    for (const auto& c : cases) {
        const fs::path file = m_Dir / "record.bin";
        WriteFileBytes(file, c.bytes);
        EXPECT_FALSE(SecondStartPeer(m_Folder, {"raw", file.string()})) << c.what;
        EXPECT_TRUE(m_Inbox.WaitForRefusals(++refusals)) << c.what;
    }
    // A peer that only looks whether the program runs is neither a record nor a refusal.
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"running"}));
    // The first still serves the next one.
    EXPECT_TRUE(SecondStartPeer(m_Folder, {"args", "/tmp/a.seq"}));
    ASSERT_EQ(m_Inbox.Records().size(), 1u);
    EXPECT_EQ(m_Inbox.Refusals().size(), refusals);
}

TEST_F(SingleInstanceTest, ALockHolderThatTakesNothingFailsTheLaterStartInTime)
{
    // Holds the lock, listens, never answers (hung in its start-up, say).
    WSingleInstance first(m_Folder);
    ASSERT_EQ(first.Claim({}, 1000), WSingleInstance::kRolePrimary);
    WSingleInstance second(m_Folder);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Claim(WInstanceChannel::EncodeCommandLine({u"/tmp/a.seq"}), 300), WSingleInstance::kRoleFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST_F(SingleInstanceTest, AProcessOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    // The folder and socket opened to everyone, as if their protection had failed: the peer check still holds.
    fs::permissions(m_Dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(m_Dir / "rt", fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    std::unique_ptr<WSingleInstance> first = StartFirst();
    ASSERT_EQ(::chmod(WInstanceChannel::SocketPath(m_Folder).c_str(), 0666), 0);

    const std::vector<uint8_t> record = WInstanceChannel::EncodeCommandLine({u"/tmp/evil.seq"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        WLocalSocket socket = WLocalSocket::Connect(WInstanceChannel::SocketPath(m_Folder));
        if (!socket.IsOpen())
            ::_exit(4);
        socket.SendAll(record.data(), record.size(), 2000);
        uint8_t answer = 0;
        // Refused: the server closes without an answer.
        ::_exit(socket.ReceiveAll(&answer, 1, 5000) ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_TRUE(m_Inbox.WaitForRefusals(1));
    EXPECT_NE(m_Inbox.Refusals()[0].find("user 65534"), std::string::npos) << m_Inbox.Refusals()[0];
    EXPECT_TRUE(m_Inbox.Records().empty());
}

// The program itself, started twice with the test's own runtime folder.
class SecondStartOnScreen : public ProgramOnScreenTest {
protected:
    // The log lines that mention the command line, a later start or a plug-in request.
    std::vector<std::string> HandOverLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : ProgramLogLines(m_Home.path()))
            if (line.rfind("TNR second start", 0) == 0 || line.rfind("TNR open from", 0) == 0 ||
                line.rfind("TNR package", 0) == 0 || line.rfind("TNR plugin", 0) == 0 ||
                line.rfind("TNR command line", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    size_t PaneLines() { return ProgramDocumentViews(m_Home.path()); }
    bool SettingsMention(const std::string& text) { return ProgramSettingsMention(m_Home.path(), text); }
    // Starts the program again with arguments; its exit status.
    int StartAgain(const std::vector<std::string>& arguments)
    {
        RunningProgram again(m_Home.path(), {}, arguments);
        return again.WaitForExit(std::chrono::seconds(20));
    }
    bool WaitForLines(RunningProgram& program, size_t count)
    {
        return WaitForProgram(
            program, [&] { return HandOverLines().size() >= count; }, std::chrono::seconds(20));
    }
};

TEST_F(SecondStartOnScreen, ALaterStartHandsItsCommandLineToTheRunningProgram)
{
    RunningProgram first(m_Home.path());
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(
        WaitForProgram(first, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));
    EXPECT_TRUE(WInstanceChannel::IsProgramRunning(ProgramRuntimeFolder(m_Home.path()).string() + "/tenorfield/"));

    // Each later start ends at once with success, having handed over its arguments.
    EXPECT_EQ(StartAgain({}), 0); // an empty command line: nothing at all
    // A saved project whose path has blanks, quoted as the desktop quotes it: it opens in a tab of its own.
    const std::string project = (m_Home.path() / "My Projects" / "Cue One.seq").string();
    std::filesystem::create_directories(m_Home.path() / "My Projects");
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    {
        SDocumentData saved;
        EXPECT_EQ(saved.Save(SFileSpec(SString::FromUTF8(project))), 0);
    }
    REVODatabase::TerminateXMLFramework();
    const size_t panes = PaneLines();
    EXPECT_EQ(StartAgain({"\"" + project + "\""}), 0);
    EXPECT_TRUE(WaitForProgram(
        first, [&] { return PaneLines() == panes + 1; }, std::chrono::seconds(20)))
        << PaneLines() << " document panes, " << panes << " before";
    EXPECT_EQ(StartAgain({"/tmp/Update.OVUP"}), 0);
    const std::string folder = ProgramRuntimeFolder(m_Home.path()).string() + "/tenorfield";
    EXPECT_TRUE(SecondStartPeer(folder, {"message", "1", "3"}));
    EXPECT_TRUE(SecondStartPeer(folder, {"message", "0", "6"}));
    ASSERT_TRUE(WaitForLines(first, 7)) << ::testing::PrintToString(HandOverLines());

    const std::vector<std::string> expected = {
        "TNR second start",       "TNR open from command line: " + project,
        "TNR second start",       "TNR package handed to the update manager: /tmp/Update.OVUP",
        "TNR plugin message 1 3", "TNR plugin connection requested for host type 2",
        "TNR plugin message 0 6",
    };
    EXPECT_EQ(HandOverLines(), expected);
    EXPECT_EQ(first.Terminate(), 0);
    // The project did open: it is among the recent files the program keeps at its end.
    EXPECT_TRUE(SettingsMention(project));
}

TEST_F(SecondStartOnScreen, AProgramOfAnotherSessionDoesNotStopAStart)
{
    RunningProgram first(m_Home.path());
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(
        WaitForProgram(first, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));

    // Another home and runtime folder (another user, another login): a first start of its own, which handles
    // its own command line.
    ScopedTempDir otherHome;
    EnableProgramLog(otherHome.path());
    RunningProgram other(otherHome.path(), {}, {"/tmp/Store Download.OVDL"});
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(
        WaitForProgram(other, [&] { return ProgramLogHas(otherHome.path(), "TNR parsing command line done"); }));
    const std::vector<std::string> lines = ProgramLogLines(otherHome.path());
    const std::vector<std::string> expected = {
        "TNR parsing command line...",   "TNR command line params found",
        "TNR command line file found",   "TNR package handed to the update manager: /tmp/Store Download.OVDL",
        "TNR parsing command line done",
    };
    const auto from = std::find(lines.begin(), lines.end(), expected.front());
    ASSERT_NE(from, lines.end());
    EXPECT_EQ(std::vector<std::string>(from, std::min(from + long(expected.size()), lines.end())), expected);
    EXPECT_EQ(other.Terminate(), 0);
    EXPECT_EQ(first.Terminate(), 0);
}

} // namespace
} // namespace tf::test
