// The shared fixture folders of the test programs: made once for a recipe,
// whole or not at all, however many processes ask at once.
#include "FixtureCache.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A recipe of this run alone, so that folders of earlier runs are not found.
std::string FixtureCacheRecipe(const std::string& what)
{
    return what + " " + std::to_string(::getpid()) + " " + std::to_string(std::random_device()());
}

// Appends one line to the file: the makers count themselves in it.
void FixtureCacheCountMaker(const fs::path& counter)
{
    const int fd = ::open(counter.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "made\n", 5), 5);
    ::close(fd);
}

TEST(FixtureCacheTest, ProcessesAskingAtOnceGetOneWholeFolderMadeOnce)
{
    tf::test::ScopedTempDir dir;
    const fs::path counter = dir / "makers.txt";
    const std::string recipe = FixtureCacheRecipe("four processes");
    const auto make = [&](const fs::path& folder) {
        FixtureCacheCountMaker(counter);
        // Several files, so that a reader of a half-made folder would miss one.
        for (int i = 0; i < 20; ++i)
            tf::test::WriteFileBytes(folder / ("part" + std::to_string(i)), std::string(4096, char('a' + i)));
        return true;
    };
    pid_t children[4];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto folder = tf::test::SharedFixture("fixture-cache-test", recipe, make);
            bool whole = folder.has_value();
            for (int i = 0; whole && i < 20; ++i)
                whole = tf::test::ReadFileBytes(*folder / ("part" + std::to_string(i))).size() == 4096;
            ::_exit(whole ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process found no whole folder";
    }
    EXPECT_EQ(tf::test::ReadFileBytes(counter), "made\n") << "the folder was made more than once";

    // Asked again, it is the same folder, not made again; another recipe makes another.
    const auto again = tf::test::SharedFixture("fixture-cache-test", recipe, make);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(tf::test::ReadFileBytes(counter), "made\n");
    const auto other = tf::test::SharedFixture("fixture-cache-test", recipe + " changed", make);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(*other, *again);
    EXPECT_EQ(tf::test::ReadFileBytes(counter), "made\nmade\n");
    fs::remove_all(*again);
    fs::remove_all(*other);
}

TEST(FixtureCacheTest, AFailedMakeLeavesNothingAndTheNextAskMakesItAgain)
{
    const std::string name = "fixture-cache-fail-" + std::to_string(::getpid());
    const std::string recipe = FixtureCacheRecipe("fails first");
    int calls = 0;
    const auto make = [&](const fs::path& folder) {
        tf::test::WriteFileBytes(folder / "half", "x");
        return ++calls > 1;
    };
    EXPECT_FALSE(tf::test::SharedFixture(name, recipe, make).has_value());
    const fs::path root = fs::path(TF_BINARY_DIR) / "test-cache";
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().rfind(name, 0) == 0) {
            EXPECT_EQ(entry.path().extension(), ".lock") << "left over: " << entry.path();
        }
    }
    const auto folder = tf::test::SharedFixture(name, recipe, make);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tf::test::ReadFileBytes(*folder / "half"), "x");
    fs::remove_all(*folder);
}

// Files handed out are copies: a test that changes its own leaves the shared one as it was.
TEST(FixtureCacheTest, SharedFilesAreCopiesKeyedOnTheirInputsContents)
{
    tf::test::ScopedTempDir dir;
    const fs::path input = dir / "input.txt";
    tf::test::WriteFileBytes(input, "first");
    const std::string unique = FixtureCacheRecipe("copy");
    int runs = 0;
    // "cp <unique> <input> <output>", run here without the program.
    const auto copy = [&](const fs::path& output) {
        return tf::test::SharedCommandOutput({"cp", unique, input.string(), output.string()}, 3,
                                             [&](const std::vector<std::string>& line) {
                                                 ++runs;
                                                 std::error_code error;
                                                 fs::copy_file(line[2], line[3], error);
                                                 return !error;
                                             });
    };
    const fs::path out = dir / "out.txt";
    ASSERT_TRUE(copy(out));
    EXPECT_EQ(tf::test::ReadFileBytes(out), "first");
    tf::test::WriteFileBytes(out, "changed by the test");
    const fs::path again = dir / "again.txt";
    ASSERT_TRUE(copy(again));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tf::test::ReadFileBytes(again), "first");

    // The same command on an input of other contents runs again.
    tf::test::WriteFileBytes(input, "second");
    ASSERT_TRUE(copy(again));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(tf::test::ReadFileBytes(again), "second");
}

} // namespace
