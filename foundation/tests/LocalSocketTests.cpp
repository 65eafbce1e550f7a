// The per-user runtime folder and the local sockets in it: the folder is the
// user's alone (made 0700, tightened when found open, refused when it is a
// link or another user's), a listening socket is its owner's, a silent peer
// cannot hold its partner past the deadline, and the kernel's word on who is
// at the other end tells this user from another (the last only as root).
#include "TestSupport.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

fs::perms LocalSocketPerms(const fs::path& path)
{
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

TEST(RuntimeFolderTest, TheFolderIsTheUsersAloneOrNotUsedAtAll)
{
    ScopedTempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());

    // Made private on first use.
    const std::string folder = WRuntimeFolder::Path();
    EXPECT_EQ(folder, runtime.str() + "tenorfield/");
    EXPECT_EQ(LocalSocketPerms(runtime / "tenorfield"), fs::perms::owner_all);

    // Found open to others: closed again, and still used.
    fs::permissions(runtime / "tenorfield", fs::perms::all);
    EXPECT_EQ(WRuntimeFolder::Path(), folder);
    EXPECT_EQ(LocalSocketPerms(runtime / "tenorfield"), fs::perms::owner_all);

    // A link in its place (to a folder someone else chose) is never followed.
    ScopedTempDir elsewhere;
    fs::remove(runtime / "tenorfield");
    fs::create_directory_symlink(elsewhere.path(), runtime / "tenorfield");
    EXPECT_TRUE(WRuntimeFolder::MakePrivateFolder(runtime.path().string(), "tenorfield").empty());

    // Names that would leave the parent are refused.
    EXPECT_TRUE(WRuntimeFolder::MakePrivateFolder(runtime.path().string(), "../x").empty());
    EXPECT_TRUE(WRuntimeFolder::MakePrivateFolder("relative", "x").empty());
}

TEST(RuntimeFolderTest, AnotherUsersFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    ScopedTempDir runtime;
    fs::create_directory(runtime / "tenorfield");
    ASSERT_EQ(::chown((runtime / "tenorfield").c_str(), 65534, 65534), 0);
    fs::permissions(runtime / "tenorfield", fs::perms::owner_all);
    EXPECT_TRUE(WRuntimeFolder::MakePrivateFolder(runtime.path().string(), "tenorfield").empty());
    // A session without a runtime folder of its own falls back to the user's folder in /tmp.
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_EQ(WRuntimeFolder::Path(), "/tmp/tenorfield-0/");
}

TEST(LocalSocketTest, ListeningConnectingAndTheDeadlines)
{
    ScopedTempDir folder;
    const std::string path = (folder / "test.sock").string();
    WLocalSocket listener = WLocalSocket::Listen(path);
    ASSERT_TRUE(listener.IsOpen()) << std::strerror(errno);
    EXPECT_EQ(LocalSocketPerms(path), fs::perms::owner_read | fs::perms::owner_write);
    // Nothing is taken over: a second listener on the same path fails.
    EXPECT_FALSE(WLocalSocket::Listen(path).IsOpen());
    // No one knocking: Accept gives up at its time-out.
    EXPECT_FALSE(listener.Accept(20).IsOpen());

    WLocalSocket client = WLocalSocket::Connect(path);
    ASSERT_TRUE(client.IsOpen());
    WLocalSocket server = listener.Accept(1000);
    ASSERT_TRUE(server.IsOpen());
    EXPECT_TRUE(server.IsPeerSameUser());
    EXPECT_TRUE(client.IsPeerSameUser());
    uid_t uid = 1;
    pid_t pid = 0;
    ASSERT_TRUE(server.GetPeer(uid, pid));
    EXPECT_EQ(pid, ::getpid());

    const std::string text(100000, 'x'); // more than the socket buffer holds at once
    std::thread reader([&] {
        std::string got(text.size(), '\0');
        EXPECT_TRUE(server.ReceiveAll(got.data(), got.size(), 5000));
        EXPECT_EQ(got, text);
    });
    EXPECT_TRUE(client.SendAll(text.data(), text.size(), 5000));
    reader.join();

    // A peer that says nothing more: the read ends at its deadline, not later.
    char byte = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.ReceiveAll(&byte, 1, 50));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    // A peer that went away: the read fails at once.
    client.Close();
    EXPECT_FALSE(server.ReceiveAll(&byte, 1, 5000));

    // Nobody listening any more.
    listener.Close();
    ::unlink(path.c_str());
    EXPECT_FALSE(WLocalSocket::Connect(path).IsOpen());
    EXPECT_FALSE(WInstanceChannel::IsProgramRunning(folder.str()));
}

// The kernel names the process that called listen() as the peer of every
// connection the socket takes; here that is a child that then ends, while this
// process holds the listening socket on, as a dying host's exit does for a moment.
TEST(LocalSocketTest, APeerWhoseProcessHasEndedIsToldFromALiveOne)
{
    ScopedTempDir folder;
    const std::string path = folder.str() + "ending";
    WLocalSocket listener = WLocalSocket::Listen(path);
    ASSERT_TRUE(listener.IsOpen());
    // This process listens: its connections' peer runs.
    {
        WLocalSocket client = WLocalSocket::Connect(path);
        ASSERT_TRUE(client.IsOpen());
        EXPECT_FALSE(client.IsPeerEnding());
        WLocalSocket server = listener.Accept(1000);
        ASSERT_TRUE(server.IsOpen());
        EXPECT_FALSE(server.IsPeerEnding());
    }

    const std::string otherPath = folder.str() + "unheard";
    for (const bool reaped : {false, true}) {
        SCOPED_TRACE(reaped ? "reaped" : "a zombie");
        ::unlink(otherPath.c_str());
        WLocalSocket unheard = WLocalSocket::Listen(otherPath, 4);
        ASSERT_TRUE(unheard.IsOpen());
        // Listening again from the child makes the child the peer of what connects.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(::listen(unheard.GetFd(), 4) == 0 ? 0 : 1);
        int status = 0;
        if (reaped) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            // Until it is reaped the child stays a zombie: wait for that state.
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
        }
        WLocalSocket client = WLocalSocket::Connect(otherPath);
        ASSERT_TRUE(client.IsOpen());
        uid_t uid = 0;
        pid_t pid = 0;
        ASSERT_TRUE(client.GetPeer(uid, pid));
        EXPECT_EQ(pid, child);
        EXPECT_TRUE(client.IsPeerSameUser());
        EXPECT_TRUE(client.IsPeerEnding());
        if (!reaped) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
    }
}

TEST(LocalSocketTest, APeerOfAnotherUserIsToldApart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    ScopedTempDir folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string path = (folder / "test.sock").string();
    WLocalSocket listener = WLocalSocket::Listen(path);
    ASSERT_TRUE(listener.IsOpen());
    ::chmod(path.c_str(), 0666); // as if the folder's protection had failed

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        WLocalSocket socket = WLocalSocket::Connect(path);
        // The server runs as root: not this user, so nothing is sent to it.
        ::_exit(!socket.IsOpen() ? 4 : socket.IsPeerSameUser() ? 5 : 0);
    }
    WLocalSocket server = listener.Accept(5000);
    ASSERT_TRUE(server.IsOpen());
    uid_t uid = 0;
    pid_t pid = 0;
    ASSERT_TRUE(server.GetPeer(uid, pid));
    EXPECT_EQ(uid, 65534u);
    EXPECT_EQ(pid, child);
    EXPECT_FALSE(server.IsPeerSameUser());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

} // namespace
} // namespace tf::test
