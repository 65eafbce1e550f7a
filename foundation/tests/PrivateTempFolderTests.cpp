#include "SPrivateTempFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Made under the parent, only the user's, fresh files with their stem and
// suffix, gone with what it holds when it goes.
TEST(PrivateTempFolder, HoldsFreshFilesUntilItGoes)
{
    ScopedTempDir parent;
    std::string path, first, second;
    {
        const SPrivateTempFolder folder("tf-job", parent.path().string());
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), parent.path());
        EXPECT_EQ(fs::path(path).filename().string().rfind("tf-job-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        first = folder.MakeFile("sound-", ".wav");
        second = folder.MakeFile("sound-", ".wav");
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_NE(first, second);
        for (const std::string& file : {first, second}) {
            EXPECT_EQ(fs::path(file).parent_path(), fs::path(path));
            EXPECT_EQ(fs::path(file).extension(), ".wav");
            EXPECT_EQ(fs::path(file).filename().string().rfind("sound-", 0), 0u);
            EXPECT_EQ(fs::file_size(file), 0u);
        }
        WriteFileBytes(first, "data");
        const std::string inner = folder.MakeFolder("inner");
        ASSERT_EQ(inner, path + "/inner");
        ASSERT_EQ(::stat(inner.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(folder.MakeFolder("inner").empty());
        WriteFileBytes(fs::path(inner) / "more", "data");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(parent.path()));
}

// Without a parent argument the folder lies in $TMPDIR.
// A kept folder outlives the object with its files.
TEST(PrivateTempFolder, AKeptFolderStays)
{
    ScopedTempDir parent;
    std::string file;
    {
        SPrivateTempFolder folder("tf-report", parent.path().string());
        ASSERT_TRUE(folder.IsValid());
        file = folder.MakeFile("report-", ".htm");
        ASSERT_FALSE(file.empty());
        folder.Keep();
    }
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(PrivateTempFolder, LiesInTheTemporaryFolder)
{
    ScopedTempDir tmp;
    tf::test::ScopedEnv env("TMPDIR", tmp.path().c_str());
    std::string path;
    {
        const SPrivateTempFolder folder("tf-job");
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), tmp.path());
    }
    EXPECT_FALSE(fs::exists(path));
}

// A parent that is not there, or names that would leave the folder: nothing
// is made.
TEST(PrivateTempFolder, RefusesWhatItCannotKeepPrivate)
{
    ScopedTempDir parent;
    const SPrivateTempFolder missing("tf-job", (parent.path() / "gone").string());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(missing.MakeFile("a-", ".wav").empty());
    EXPECT_FALSE(SPrivateTempFolder("../tf-job", parent.path().string()).IsValid());

    const SPrivateTempFolder folder("tf-job", parent.path().string());
    ASSERT_TRUE(folder.IsValid());
    EXPECT_TRUE(folder.MakeFile("../a-", ".wav").empty());
    EXPECT_TRUE(folder.MakeFile("a-", "/../b.wav").empty());
    EXPECT_TRUE(folder.MakeFolder("..").empty());
    EXPECT_TRUE(folder.MakeFolder("a/b").empty());
    EXPECT_TRUE(missing.MakeFolder("a").empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(parent.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// Folders of a prefix that no living object holds (an operation that was
// killed left them) are removed with their files; a folder in use, a link of
// such a name, and folders of other names stay.
TEST(PrivateTempFolder, StaleFoldersOfAPrefixAreRemoved)
{
    ScopedTempDir parent;
    const fs::path stale = parent.path() / "tf-job-Ab12Cd";
    fs::create_directories(stale / "inner");
    WriteFileBytes(stale / "inner" / "sound.wav", "left behind");
    const SPrivateTempFolder live("tf-job", parent.path().string());
    ASSERT_TRUE(live.IsValid());
    const fs::path elsewhere = parent.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, parent.path() / "tf-job-link00");
    for (const char* name : {"tf-job-toolong1", "tf-other-Ab12Cd", "tf-job"})
        fs::create_directories(parent.path() / name);

    EXPECT_EQ(SPrivateTempFolder::RemoveStale("tf-job", parent.path().string()), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::is_directory(live.Path()));
    EXPECT_TRUE(fs::is_symlink(parent.path() / "tf-job-link00"));
    EXPECT_TRUE(fs::is_directory(elsewhere));
    for (const char* name : {"tf-job-toolong1", "tf-other-Ab12Cd", "tf-job"})
        EXPECT_TRUE(fs::is_directory(parent.path() / name)) << name;
    EXPECT_EQ(SPrivateTempFolder::RemoveStale("../tf-job", parent.path().string()), 0);
}

} // namespace
