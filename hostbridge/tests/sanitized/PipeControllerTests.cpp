// The plug-in pipe's controllers in one process, with a raw socket as the
// other end where a test needs an end that misbehaves: records that arrive a
// byte at a time are put together whole in both directions, a record left
// half-sent fails its request in time and drops the connection, a controller
// destroyed while its thread waits (for a server, for data, inside a record)
// goes cleanly, one server owns the name, and peers of another user or a
// folder that is not the user's are refused (the last as root).
#include "PipeTestSupport.h"
#include "SPipeMessage.h"
#include "SPipeMessageTwo.h"
#include "TestSupport.h"
#include "WLocalSocket.h"
#include "WPipeController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

class PipeControllerTest : public ::testing::Test {
protected:
    std::string PipePath() const { return m_Runtime.str() + "tenorfield/" + WPipeController::kPipeName; }

    // A raw end listening where the pipe's server would.
    WLocalSocket RawServer()
    {
        fs::create_directories(m_Runtime / "tenorfield");
        fs::permissions(m_Runtime / "tenorfield", fs::perms::owner_all);
        return WLocalSocket::Listen(PipePath());
    }

    ScopedTempDir m_Runtime;
    ScopedEnv m_Env{"XDG_RUNTIME_DIR", m_Runtime.path().string()};
};

// Sends bytes one at a time, pausing now and then so that they arrive in many pieces.
bool PipeTrickle(const WLocalSocket& socket, const void* data, size_t size, size_t stopAfter = SIZE_MAX)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size && i < stopAfter; ++i) {
        if (!socket.SendAll(bytes + i, 1, 2000))
            return false;
        if (i % 97 == 96)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

TEST_F(PipeControllerTest, RecordsSentAByteAtATimeArriveWhole)
{
    // Client side: the answer arrives in pieces and is taken whole.
    for (ePipeMsgType kind : {ePipeMsgOne, ePipeMsgTwo}) {
        SCOPED_TRACE(kind);
        WLocalSocket listener = RawServer();
        ASSERT_TRUE(listener.IsOpen());
        WPipeController client(eControlClient, kind);
        ASSERT_TRUE(client.WaitToConnect(5000));
        WLocalSocket server = listener.Accept(5000);
        ASSERT_TRUE(server.IsOpen());

        SPipeMessage answerOne(1, eMsgOpenFile, u"s0", u"/music/cue.seq", u"s2");
        SPipeMessageTwo answerTwo(1, eMsgOpenFile, u"s0", u"/music/cue.seq");
        answerTwo.AddMarker(3.5, u"Hit");
        const void* answer = kind == ePipeMsgOne ? answerOne.GetBytes() : answerTwo.GetBytes();
        const size_t size = client.GetRecordSize();
        std::thread host([&] {
            std::vector<uint8_t> request(size);
            ASSERT_TRUE(server.ReceiveAll(request.data(), size, 5000));
            EXPECT_TRUE(PipeTrickle(server, answer, size));
        });
        const bool answered = kind == ePipeMsgOne
                                  ? client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default"))
                                  : client.SendRequest(SPipeMessageTwo(1, eMsgInit, u"Default", u"Default"));
        host.join();
        ASSERT_TRUE(answered);
        if (kind == ePipeMsgOne) {
            EXPECT_EQ(std::memcmp(client.GetReceivedMsg().GetBytes(), answer, size), 0);
        } else {
            EXPECT_EQ(std::memcmp(client.GetReceivedMsgTwo().GetBytes(), answer, size), 0);
        }
        fs::remove(PipePath());
    }

    // Server side: a request that arrives in pieces is answered.
    WPipeController server(eControlServer, ePipeMsgOne);
    WLocalSocket raw = WLocalSocket::Connect(server.GetPipePath());
    ASSERT_TRUE(raw.IsOpen());
    const SPipeMessage request(1, eMsgInfo, u"Default", u"/out/cue.wav", u"Default");
    ASSERT_TRUE(PipeTrickle(raw, request.GetBytes(), SPipeMessage::kSize));
    std::vector<uint8_t> answer(SPipeMessage::kSize);
    ASSERT_TRUE(raw.ReceiveAll(answer.data(), answer.size(), 5000));
    SPipeMessage got;
    ASSERT_TRUE(SPipeMessage::ReadReceived(answer.data(), answer.size(), got));
    EXPECT_EQ(got.GetType(), eMsgInfo);
    EXPECT_EQ(std::u16string(got.GetMessageString(eMsgStr1)), u"Default");
    // Answered once: the server's record is type 0 again.
    EXPECT_EQ(server.GetReceivedMsg().GetType(), eMsgNone);
}

TEST_F(PipeControllerTest, AHalfSentAnswerFailsTheRequestAndDropsTheConnection)
{
    WLocalSocket listener = RawServer();
    ASSERT_TRUE(listener.IsOpen());
    WPipeController client(eControlClient, ePipeMsgOne);
    client.SetAnswerTimeout(300);
    PipeDisconnects disconnects;
    disconnects.Attach(client);
    ASSERT_TRUE(client.WaitToConnect(5000));
    WLocalSocket server = listener.Accept(5000);
    ASSERT_TRUE(server.IsOpen());

    // A whole first answer, so that the received record has something to lose.
    std::thread first([&] {
        std::vector<uint8_t> request(SPipeMessage::kSize);
        ASSERT_TRUE(server.ReceiveAll(request.data(), request.size(), 5000));
        const SPipeMessage answer(1, eMsgInfo, u"Default", u"first", u"Default");
        EXPECT_TRUE(server.SendAll(answer.GetBytes(), SPipeMessage::kSize, 2000));
    });
    ASSERT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
    first.join();
    EXPECT_EQ(std::u16string(client.GetReceivedMsg().GetMessageString(eMsgStr1)), u"first");

    // Then half an answer and silence.
    std::thread half([&] {
        std::vector<uint8_t> request(SPipeMessage::kSize);
        ASSERT_TRUE(server.ReceiveAll(request.data(), request.size(), 5000));
        const SPipeMessage answer(1, eMsgInfo, u"Default", u"second", u"Default");
        EXPECT_TRUE(server.SendAll(answer.GetBytes(), SPipeMessage::kSize / 2, 2000));
    });
    EXPECT_FALSE(client.SendRequest(SPipeMessage(1, eMsgInfo, u"Default", u"Default", u"Default")));
    half.join();
    // The old answer is not passed off as the new one.
    EXPECT_EQ(client.GetReceivedMsg().GetType(), eMsgNone);
    EXPECT_EQ(std::u16string(client.GetReceivedMsg().GetMessageString(eMsgStr1)), u"Default");
    // The stream is out of step: the client lets it go, once, and the host sees it end.
    ASSERT_TRUE(disconnects.WaitFor(1));
    EXPECT_TRUE(disconnects.AllNull());
    char byte = 0;
    EXPECT_FALSE(server.ReceiveAll(&byte, 1, 2000));
    // It connects again to the host still listening.
    EXPECT_TRUE(client.WaitToConnect(5000));
    EXPECT_EQ(disconnects.Count(), 1);
}

TEST_F(PipeControllerTest, ControllersDestroyedWhileTheirThreadWaitsGoCleanly)
{
    // No server: the client's thread is between attempts.
    for (int i = 0; i < 5; ++i) {
        WPipeController client(eControlClient, ePipeMsgTwo);
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 30));
    }
    // Connected, both threads waiting for data; then the client goes, then the server.
    {
        auto server = std::make_unique<WPipeController>(eControlServer, ePipeMsgOne);
        PipeDisconnects serverDisconnects;
        serverDisconnects.Attach(*server);
        {
            WPipeController client(eControlClient, ePipeMsgOne);
            ASSERT_TRUE(client.WaitToConnect(5000));
        }
        // The server saw its client go.
        EXPECT_TRUE(serverDisconnects.WaitFor(1));
        server.reset();
    }
    // A server in the middle of a record, and a client in the middle of an answer.
    {
        auto server = std::make_unique<WPipeController>(eControlServer, ePipeMsgTwo);
        WLocalSocket raw = WLocalSocket::Connect(server->GetPipePath());
        ASSERT_TRUE(raw.IsOpen());
        const SPipeMessageTwo request(1, eMsgInfo, u"Default", u"Default");
        ASSERT_TRUE(raw.SendAll(request.GetBytes(), 1000, 2000));
        server.reset();
        char byte = 0;
        EXPECT_FALSE(raw.ReceiveAll(&byte, 1, 2000)); // closed, nothing answered
    }
    fs::remove(PipePath());
    {
        WLocalSocket listener = RawServer();
        auto client = std::make_unique<WPipeController>(eControlClient, ePipeMsgOne);
        ASSERT_TRUE(client->WaitToConnect(5000));
        WLocalSocket server = listener.Accept(5000);
        const SPipeMessage answer;
        ASSERT_TRUE(server.SendAll(answer.GetBytes(), 100, 2000));
        client.reset();
    }
}

TEST_F(PipeControllerTest, OneServerOwnsTheNameAndAStaleSocketIsTakenOver)
{
    {
        WPipeController first(eControlServer, ePipeMsgOne);
        ASSERT_TRUE(fs::is_socket(PipePath()));
        // A second server, in this process or another, cannot take the name.
        WPipeController second(eControlServer, ePipeMsgOne);
        EXPECT_FALSE(second.IsThreadRunning());
        EXPECT_FALSE(second.Init());
        // The runtime folder is the user's alone.
        EXPECT_EQ(fs::status(m_Runtime / "tenorfield").permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // A server that went leaves no socket behind.
    EXPECT_FALSE(fs::exists(PipePath()));

    // A socket left by a server that was killed: nobody listens, the next server takes its place.
    {
        WLocalSocket stale = RawServer();
        ASSERT_TRUE(stale.IsOpen());
    }
    ASSERT_TRUE(fs::is_socket(PipePath()));
    {
        WPipeController server(eControlServer, ePipeMsgOne);
        EXPECT_TRUE(server.IsThreadRunning());
        WPipeController client(eControlClient, ePipeMsgOne);
        EXPECT_TRUE(client.WaitToConnect(5000));
    }

    // Something other than a socket in its place is left alone and refused.
    fs::create_directories(m_Runtime / "tenorfield");
    WriteFileBytes(PipePath(), "not a socket");
    WPipeController refused(eControlServer, ePipeMsgOne);
    EXPECT_FALSE(refused.IsThreadRunning());
    EXPECT_EQ(ReadFileBytes(PipePath()), "not a socket");

    // A controller of neither role starts nothing.
    WPipeController none(eControlNone, ePipeMsgOne);
    EXPECT_FALSE(none.IsThreadRunning());
    EXPECT_FALSE(none.WaitToConnect(10));
    EXPECT_FALSE(none.SendRequest(SPipeMessage()));
}

// What a host's death looks like from the client for a moment: its listening
// socket is still there, but the process behind it has ended. The client
// takes no connection from it (it would read as connected and then end
// unserved, reporting the same death twice); a live host there is found.
TEST_F(PipeControllerTest, AHostWhoseProcessHasEndedIsNotConnectedTo)
{
    WLocalSocket listener = RawServer();
    ASSERT_TRUE(listener.IsOpen());
    // Listening again from a child that then ends makes that child the peer of whatever connects.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(::listen(listener.GetFd(), 16) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    WPipeController client(eControlClient, ePipeMsgOne);
    PipeDisconnects disconnects;
    disconnects.Attach(client);
    // A few tries, each refused.
    EXPECT_FALSE(client.WaitToConnect(350));
    EXPECT_FALSE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
    EXPECT_EQ(disconnects.Count(), 0);

    // This process listens there now: a live host, connected to.
    ASSERT_EQ(::listen(listener.GetFd(), 16), 0);
    EXPECT_TRUE(client.WaitToConnect(5000));
}

TEST_F(PipeControllerTest, AFolderThatIsNotTheUsersIsRefused)
{
    // A link in the folder's place, to a folder someone else chose: never followed.
    ScopedTempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), m_Runtime / "tenorfield");
    {
        WPipeController server(eControlServer, ePipeMsgOne);
        EXPECT_EQ(server.GetPipePath().rfind(m_Runtime.str(), 0), std::string::npos) << server.GetPipePath();
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    }
    fs::remove(m_Runtime / "tenorfield");

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    // Another user's folder: nothing of the pipe goes into it.
    fs::create_directory(m_Runtime / "tenorfield");
    ASSERT_EQ(::chown((m_Runtime / "tenorfield").c_str(), 65534, 65534), 0);
    WPipeController server(eControlServer, ePipeMsgOne);
    EXPECT_EQ(server.GetPipePath().rfind(m_Runtime.str(), 0), std::string::npos) << server.GetPipePath();
    EXPECT_TRUE(fs::is_empty(m_Runtime / "tenorfield"));
}

// Runs body in a child process of the user "nobody"; its exit status.
template <typename Body> int PipeAsNobody(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(PipeControllerTest, PeersOfAnotherUserAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    // The folder opened to everyone, as if its protection had failed: the peer check still holds.
    {
        WPipeController server(eControlServer, ePipeMsgOne);
        fs::permissions(m_Runtime.path(), fs::perms::all);
        fs::permissions(m_Runtime / "tenorfield", fs::perms::all);
        fs::permissions(PipePath(), fs::perms::all);
        const std::string path = server.GetPipePath();
        const int status = PipeAsNobody([&] {
            WLocalSocket socket = WLocalSocket::Connect(path);
            if (!socket.IsOpen())
                return 4;
            const SPipeMessage request(1, eMsgInit, u"Default", u"Default", u"Default");
            socket.SendAll(request.GetBytes(), SPipeMessage::kSize, 2000);
            char byte = 0;
            // Refused: closed without an answer.
            return socket.ReceiveAll(&byte, 1, 5000) ? 5 : 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(server.IsConnected());
    }

    // A server of another user at the pipe's path: the client never takes it for the host.
    WLocalSocket socket = RawServer();
    ASSERT_TRUE(socket.IsOpen());
    fs::permissions(m_Runtime / "tenorfield", fs::perms::all);
    // The kernel records who listens when listen is called: the child listens again as nobody, then says so.
    const int listenFd = socket.GetFd();
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listenFd, 4) != 0)
            ::_exit(90);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(91);
        WLocalSocket listener(listenFd);
        for (int i = 0; i < 100; ++i) {
            WLocalSocket accepted = listener.Accept(100);
            (void)accepted;
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    socket.Close();
    {
        WPipeController client(eControlClient, ePipeMsgOne);
        EXPECT_FALSE(client.WaitToConnect(500));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace
} // namespace tf::test
