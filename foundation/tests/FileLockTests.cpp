#include "SFileLock.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// A lock that waits briefly, so that the tests need not wait 10 s.
class QuickLock : public SFileLock {
public:
    explicit QuickLock(int tries = 5, int intervalMs = 100) { SetWaitSchedule(tries, intervalMs); }
};

// A lock that renews its time stamp often, so that a test sees it within moments.
class RefreshingLock : public SFileLock {
public:
    RefreshingLock() { SetRefreshInterval(20); }
};

// Reaches the exclusive creation step on its own.
class CreationProbe : public SFileLock {
public:
    bool Create(const SFileSpec& lock) { return CreateLockFile(lock); }
};

void SetAge(const fs::path& p, int seconds)
{
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

} // namespace

TEST(FileLock, HoldsTheLockFileForItsLifetime)
{
    ScopedTempDir dir;
    const fs::path lock = dir / "library.db.lck";
    {
        QuickLock holder;
        EXPECT_TRUE(holder.IsFileReadWritable(FileSpecOf(dir / "library.db")));
        EXPECT_TRUE(fs::exists(lock));
        EXPECT_EQ(holder.GetLockSpec().GetPath().ToUTF8(), lock.string());

        QuickLock other;
        EXPECT_FALSE(other.IsFileReadWritable(FileSpecOf(dir / "library.db")));
        EXPECT_TRUE(other.IsBlocked());
    } // the blocked object leaves the holder's lock alone; the holder removes it
    EXPECT_FALSE(fs::exists(lock));

    QuickLock folder;
    EXPECT_FALSE(folder.IsFileReadWritable(FolderSpecOf(dir / "sub")));
    EXPECT_FALSE(folder.IsBlocked());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FileLock, StaleLocksAreTakenOverAndFreshOnesWaitedFor)
{
    ScopedTempDir dir;
    const fs::path lock = dir / "shared.xml.lck";
    WriteFileBytes(lock, "someone else");
    SetAge(lock, 181);
    {
        QuickLock lockObject;
        EXPECT_TRUE(lockObject.IsFileReadWritable(FileSpecOf(dir / "shared.xml")));
        EXPECT_NE(ReadFileBytes(lock), "someone else");
    }
    EXPECT_FALSE(fs::exists(lock));

    WriteFileBytes(lock, "someone else");
    SetAge(lock, 179);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        fs::remove(lock);
    });
    QuickLock waiter(20, 100);
    EXPECT_TRUE(waiter.IsFileReadWritable(FileSpecOf(dir / "shared.xml")));
    release.join();
    EXPECT_FALSE(waiter.IsBlocked());
}

// A holder that keeps its lock past the stale age is still alive: its lock file
// is renewed, so nobody takes it over and two holders never coexist.
TEST(FileLock, ALiveHolderKeepsItsLockFresh)
{
    ScopedTempDir dir;
    const fs::path lock = dir / "library.db.lck";
    RefreshingLock holder;
    ASSERT_TRUE(holder.IsFileReadWritable(FileSpecOf(dir / "library.db")));
    const std::string token = ReadFileBytes(lock);
    // As if the holder had held it for longer than the stale age.
    SetAge(lock, 300);
    const auto old = fs::last_write_time(lock);
    for (int i = 0; i < 500 && fs::last_write_time(lock) == old; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(fs::last_write_time(lock), old) << "the holder renews its time stamp";

    QuickLock other(3, 50);
    EXPECT_FALSE(other.IsFileReadWritable(FileSpecOf(dir / "library.db")));
    EXPECT_TRUE(other.IsBlocked());
    EXPECT_EQ(ReadFileBytes(lock), token) << "the holder's lock file is untouched";
}

TEST(FileLock, CreationNeverTakesOverAnExistingPath)
{
    // Whatever lies at the lock path when the creation runs, another
    // contender's lock or a link planted there, is left as it is.
    ScopedTempDir dir;
    const fs::path held = dir / "held.lck";
    WriteFileBytes(held, "another holder");
    const fs::path planted = dir / "planted.lck";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_symlink(elsewhere, planted);

    CreationProbe probe;
    EXPECT_FALSE(probe.Create(FileSpecOf(held)));
    EXPECT_EQ(ReadFileBytes(held), "another holder");
    EXPECT_FALSE(probe.Create(FileSpecOf(planted)));
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(probe.Create(FileSpecOf(dir / "free.lck")));
}

TEST(FileLock, NeverRemovesALockFileThatIsNotItsOwn)
{
    ScopedTempDir dir;
    const fs::path lock = dir / "f.lck";
    {
        QuickLock holder;
        ASSERT_TRUE(holder.IsFileReadWritable(FileSpecOf(dir / "f")));
        // Another holder replaced it meanwhile (it took it over as stale).
        fs::remove(lock);
        WriteFileBytes(lock, "the new holder");
    }
    EXPECT_EQ(ReadFileBytes(lock), "the new holder");
}

TEST(FileLock, OnlyOneOfTwoContendingProcessesHoldsIt)
{
    ScopedTempDir dir;
    const fs::path guarded = dir / "library.kdb";
    const fs::path lock = dir / "library.kdb.lck";
    // Both children start at one signal; each reports whether it got the lock,
    // then the winner holds it until the parent says so.
    int start[2], results[2], release[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c;
            (void)!::read(start[0], &c, 1);
            char got;
            {
                QuickLock contender(3, 100);
                got = contender.IsFileReadWritable(FileSpecOf(guarded)) ? '1' : '0';
                (void)!::write(results[1], &got, 1);
                (void)!::read(release[0], &c, 1);
            }
            ::_exit(0);
        }
    }
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    char got[2] = {0, 0};
    ASSERT_EQ(::read(results[0], &got[0], 1), 1);
    ASSERT_EQ(::read(results[0], &got[1], 1), 1);
    EXPECT_EQ((got[0] == '1') + (got[1] == '1'), 1) << got[0] << got[1];
    EXPECT_TRUE(fs::exists(lock));
    // The loser has gone (it released nothing); then the winner leaves.
    ASSERT_EQ(::write(release[1], "rr", 2), 2);
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
    }
    EXPECT_FALSE(fs::exists(lock));
}
