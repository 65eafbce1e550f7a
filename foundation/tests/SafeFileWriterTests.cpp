#include "SErrorCodes.h"
#include "SSafeFileWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tf::test::ReadFileBytes;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Every name in the folder except the target's.
std::vector<std::string> OthersIn(const fs::path& folder, const std::string& target)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != target)
            names.push_back(entry.path().filename().string());
    return names;
}

// Runs fn in a child process; its exit status (0 when fn returned true).
template <typename Fn> int InChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

// A save killed at any moment leaves the old file or the new one, whole; the
// temporaries of killed saves are removed by the next save of the same file.
TEST(SafeFileWriterTest, SavesKilledAtAnyPointLeaveAWholeFile)
{
    const ScopedTempDir dir;
    const fs::path target = dir / "big.bin";
    constexpr size_t kSize = 1u << 20;
    WriteFileBytes(target, std::string(kSize, 'A'));
    std::mt19937 random(12345);
    size_t killedMidSave = 0;
    for (int round = 0; round < 30; ++round) {
        // The child says when its first save has begun, so that a slow start on a busy machine never
        // turns every kill into a kill before any save.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            // Saves without end, each version one letter repeated, in pieces.
            const std::string piece(64 * 1024, static_cast<char>('B' + round % 20));
            for (;;) {
                SSafeFileWriter save;
                if (save.Begin(target.string()) != 0)
                    ::_exit(2);
                if (started[1] >= 0) {
                    const char one = 1;
                    if (::write(started[1], &one, 1) != 1)
                        ::_exit(5);
                    ::close(started[1]);
                    started[1] = -1;
                }
                for (size_t done = 0; done < kSize; done += piece.size())
                    if (save.Write(piece.data(), piece.size()) != 0)
                        ::_exit(3);
                if (save.Commit() != 0)
                    ::_exit(4);
            }
        }
        ::close(started[1]);
        char one = 0;
        const ssize_t got = ::read(started[0], &one, 1);
        ::close(started[0]);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed with " << WEXITSTATUS(status);
        ASSERT_EQ(got, 1) << "the saving child never began a save";

        const std::string bytes = ReadFileBytes(target);
        ASSERT_EQ(bytes.size(), kSize) << "round " << round;
        ASSERT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << "torn file in round " << round;
        killedMidSave += OthersIn(dir.path(), "big.bin").empty() ? 0 : 1;
    }
    // Nearly every kill lands inside a save; the leftovers never pile up.
    EXPECT_GT(killedMidSave, 0u);
    EXPECT_LE(OthersIn(dir.path(), "big.bin").size(), 1u);
    ASSERT_EQ(SSafeFileWriter::WriteWhole(target.string(), std::string("new")), 0);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_TRUE(OthersIn(dir.path(), "big.bin").empty());
}

TEST(SafeFileWriterTest, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    const ScopedTempDir dir;
    const fs::path target = dir / "doc.xml";
    WriteFileBytes(target, "old");
    // A file size limit makes the write fail half-way (EFBIG) as a full disk would.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        return SSafeFileWriter::WriteWhole(target.string(), std::string(5000, 'x')) == EFBIG;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_TRUE(OthersIn(dir.path(), "doc.xml").empty());

    // A save marked failed, or dropped unfinished, replaces nothing either.
    {
        SSafeFileWriter save;
        ASSERT_EQ(save.Begin(target.string()), 0);
        ASSERT_EQ(save.Write("new", 3), 0);
        save.MarkFailed();
        EXPECT_EQ(save.Commit(), EIO);
    }
    {
        SSafeFileWriter save;
        ASSERT_EQ(save.Begin(target.string()), 0);
        ASSERT_EQ(save.Write("new", 3), 0);
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_TRUE(OthersIn(dir.path(), "doc.xml").empty());

    EXPECT_EQ(SSafeFileWriter::WriteWhole((dir / "missing/doc.xml").string(), std::string("x")), ENOENT);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(SSafeFileWriter::WriteWhole((dir / "folder").string(), std::string("x")), EISDIR);
}

// Only temporaries of the same file whose save is no longer running are removed.
TEST(SafeFileWriterTest, ASaveRemovesOnlyTheDeadTemporariesOfItsOwnFile)
{
    const ScopedTempDir dir;
    const fs::path target = dir / "values.txt";
    SSafeFileWriter running;
    ASSERT_EQ(running.Begin(target.string()), 0);
    ASSERT_EQ(running.Write("running", 7), 0);
    const std::string live = fs::path(running.TemporaryPath()).filename().string();
    const std::vector<std::string> kept = {".values.txt.abc.tmp", ".other.txt.AbCd1234.tmp", "values.txt.AbCd1234.tmp",
                                           ".values.txt.AbCd12345.tmp"};
    for (const std::string& name : kept)
        WriteFileBytes(dir / name, "keep");
    WriteFileBytes(dir / ".values.txt.Dead0001.tmp", "dead");

    ASSERT_EQ(SSafeFileWriter::WriteWhole(target.string(), std::string("second")), 0);
    EXPECT_FALSE(fs::exists(dir / ".values.txt.Dead0001.tmp"));
    EXPECT_TRUE(fs::exists(dir / live)) << "the temporary of a running save stays";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(running.Commit(), 0);
    EXPECT_EQ(ReadFileBytes(target), "running");
}

// What a refused write tells the user: the system error turned into the code
// whose text names the reason (a read-only volume cannot be made by a test
// without mounting one, so the table stands for it too).
TEST(SafeFileWriterTest, TheReasonOfARefusedWriteIsNamed)
{
    const struct {
        int system;
        int32_t code;
    } cases[] = {
        {ENOSPC, kDiskFullErr},       {EDQUOT, kDiskFullErr},    {EFBIG, kDiskFullErr}, {EACCES, kWritePermissionErr},
        {EPERM, kWritePermissionErr}, {EROFS, kVolumeLockedErr}, {EIO, kWriteErr},      {0, kWriteErr}};
    for (const auto& c : cases)
        EXPECT_EQ(ErrorCodeFromErrno(c.system, kWriteErr), c.code) << c.system;
}

TEST(SafeFileWriterTest, PermissionsAndLinks)
{
    const ScopedTempDir dir;
    const fs::path target = dir / "file";
    WriteFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(SSafeFileWriter::WriteWhole(target.string(), std::string("new")), 0);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the old file's permissions stay";

    SSafeFileWriter::Options options;
    options.mode = 0600;
    ASSERT_EQ(SSafeFileWriter::WriteWhole(target.string(), "x", 1, options), 0);
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Through a link the file it names is replaced; without following, the link.
    fs::create_symlink(target, dir / "link");
    ASSERT_EQ(SSafeFileWriter::WriteWhole((dir / "link").string(), std::string("via link")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(target), "via link");
    options.followLink = false;
    ASSERT_EQ(SSafeFileWriter::WriteWhole((dir / "link").string(), "own", 3, options), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(target), "via link");
}

TEST(SafeFileWriterTest, LongNamesStillGetATemporary)
{
    const ScopedTempDir dir;
    const std::string name(255, 'n');
    ASSERT_EQ(SSafeFileWriter::WriteWhole((dir / name).string(), std::string("long")), 0);
    EXPECT_EQ(ReadFileBytes(dir / name), "long");
    EXPECT_EQ(OthersIn(dir.path(), name).size(), 0u);
}
