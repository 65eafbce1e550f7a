#include "CShellFileOp.h"
#include "SFileOps.h"
#include "SFolder.h"
#include "WPosixFiles.h"

#include "FileAccessSupport.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

class FileOpsTest : public ::testing::Test {
protected:
    fs::path File(const std::string& relative, const std::string& content = "x")
    {
        const fs::path p = m_Dir / relative;
        fs::create_directories(p.parent_path());
        WriteFileBytes(p, content);
        return p;
    }
    fs::path Folder(const std::string& relative)
    {
        const fs::path p = m_Dir / relative;
        fs::create_directories(p);
        return p;
    }
    static std::vector<SFileSpec> Specs(std::initializer_list<fs::path> paths)
    {
        std::vector<SFileSpec> list;
        for (const auto& p : paths)
            list.push_back(FileSpecOf(p));
        return list;
    }
    ScopedTempDir m_Dir;
    int m_Owner = 0; // stands for an owner window
};

} // namespace

TEST_F(FileOpsTest, AFolderSpecListsItsFilesOnlyAndAnInvalidSpecNothing)
{
    File("src/a.wav");
    File("src/b.txt");
    File("src/sub/c.wav");
    SFileOps ops(FolderSpecOf(m_Dir / "src"));
    std::vector<std::string> names;
    for (const SFileSpec& s : ops.GetList())
        names.push_back(s.GetFileName().ToUTF8());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.txt"}));

    SFileOps none{SFileSpec()};
    EXPECT_TRUE(none.GetList().empty());
    EXPECT_EQ(none.CopyNoUI(FolderSpecOf(m_Dir / "dst")), 0);
    EXPECT_EQ(none.Delete(nullptr), 0);
    EXPECT_EQ(none.DeleteIncludeDirectories(nullptr), 0);
    EXPECT_FALSE(fs::exists(m_Dir / "dst"));
}

TEST_F(FileOpsTest, CopyNoUIReportsAnyFailedItemAndMakesCopiesWritable)
{
    const fs::path a = File("src/a.wav", "A"), c = File("src/c.wav", "C");
    fs::permissions(a, fs::perms::owner_read | fs::perms::group_read);
    Folder("dst");
    const SFileSpec dst = FolderSpecOf(m_Dir / "dst");

    // The failure in the middle is not hidden by the success after it.
    EXPECT_EQ(SFileOps(Specs({a, m_Dir / "src/missing.wav", c})).CopyNoUI(dst), -1);
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/a.wav"), "A");
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/c.wav"), "C");
    EXPECT_NE(fs::status(m_Dir / "dst/a.wav").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(SFileOps(Specs({a, c, m_Dir / "src/missing.wav"})).CopyNoUI(dst), -1);
    EXPECT_EQ(SFileOps(Specs({a, c})).CopyNoUI(dst), 0);

    EXPECT_EQ(SFileOps(Specs({a})).CopyRenameNoUI(FileSpecOf(m_Dir / "dst/renamed.wav")), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/renamed.wav"), "A");
    EXPECT_EQ(SFileOps(Specs({c})).DuplicateInPlace(u"twin.wav"), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "src/twin.wav"), "C");
    EXPECT_EQ(SFileOps(Specs({m_Dir / "src/missing.wav"})).DuplicateInPlace(u"x.wav"), -1);
}

TEST_F(FileOpsTest, ACopyOfSomethingThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // A named pipe would hold an open for reading until someone writes to it.
    const fs::path pipe = m_Dir / "src/pipe.wav";
    Folder("src");
    ScopedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    EXPECT_EQ(WPosixFiles::CopyFile(pipe.string(), (m_Dir / "src/copy.wav").string()), EINVAL);
    EXPECT_EQ(SFileOps(Specs({pipe})).DuplicateInPlace(u"twin.wav"), -1);
    EXPECT_FALSE(fifo.Released()) << "the copy waited for a writer of the pipe";
    EXPECT_FALSE(fs::exists(m_Dir / "src/copy.wav"));
    EXPECT_FALSE(fs::exists(m_Dir / "src/twin.wav"));
    EXPECT_EQ(WPosixFiles::CopyFile(Folder("src/sub").string(), (m_Dir / "src/copy.wav").string()), EISDIR);

    EXPECT_FALSE(WPosixFiles::IsRegularFile(pipe.string()));
    EXPECT_FALSE(WPosixFiles::IsRegularFile((m_Dir / "src").string()));
    EXPECT_FALSE(WPosixFiles::IsRegularFile((m_Dir / "src/missing.wav").string()));
    EXPECT_TRUE(WPosixFiles::IsRegularFile(File("src/a.wav").string()));
    // A copy of a regular file still reads it whole (the descriptor waits again once it is known to be a file).
    EXPECT_EQ(
        WPosixFiles::CopyFile(File("src/b.wav", std::string(200000, 'b')).string(), (m_Dir / "src/copy.wav").string()),
        0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "src/copy.wav"), std::string(200000, 'b'));
}

TEST_F(FileOpsTest, FailedCopyLeavesTheOldTargetIntact)
{
    // A target whose folder is mounted read-only: the copy fails, and the
    // file already there keeps its content.
    const fs::path a = File("src/a.wav", "new");
    File("ro/a.wav", "old");
    Folder("ro-view");
    ScopedMount readOnly(m_Dir / "ro", m_Dir / "ro-view");
    if (!readOnly.ok())
        GTEST_SKIP() << "mounting is not permitted here";
    EXPECT_EQ(SFileOps(Specs({a})).CopyNoUI(FolderSpecOf(m_Dir / "ro-view")), -1);
    EXPECT_EQ(ReadFileBytes(m_Dir / "ro-view/a.wav"), "old");
    EXPECT_NE(SFileOps(Specs({a})).Copy(FolderSpecOf(m_Dir / "ro-view"), u"Copying", &m_Owner), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "ro-view/a.wav"), "old");
}

TEST_F(FileOpsTest, ShellCopyCreatesTheFolderCopiesTreesAndStopsAtTheFirstFailure)
{
    const fs::path a = File("src/a.wav", "A");
    File("src/tree/inner/deep.txt", "D");
    File("dst/new/a.wav", "old");
    // A file destination means its folder.
    EXPECT_EQ(SFileOps(Specs({a, m_Dir / "src/tree"})).Copy(FileSpecOf(m_Dir / "dst/new/any.name"), u"Copy", nullptr),
              0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/new/a.wav"), "A");
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/new/tree/inner/deep.txt"), "D");

    const fs::path c = File("src/c.wav", "C");
    EXPECT_NE(SFileOps(Specs({a, m_Dir / "src/missing.wav", c})).Copy(FolderSpecOf(m_Dir / "dst2"), u"", nullptr), 0);
    EXPECT_TRUE(fs::exists(m_Dir / "dst2/a.wav"));
    EXPECT_FALSE(fs::exists(m_Dir / "dst2/c.wav"));
}

TEST_F(FileOpsTest, MoveReplacesAtomicallyAndTakesTheNewFolderPermissions)
{
    const fs::path a = File("src/a.wav", "A");
    const fs::path target = File("dst/target.wav", "old");
    fs::permissions(m_Dir / "dst", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(a, fs::perms::owner_read);
    EXPECT_EQ(SFileOps(Specs({a})).Move(FileSpecOf(target), u"", nullptr), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFileBytes(target), "A");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A move that cannot happen (a folder onto a file) leaves the existing
    // destination where it was.
    Folder("src/folder-not-file");
    EXPECT_EQ(SFileOps(Specs({m_Dir / "src/folder-not-file"})).Move(FileSpecOf(target), u"", nullptr), -1);
    EXPECT_EQ(ReadFileBytes(target), "A");
}

TEST_F(FileOpsTest, MoveIntoAFolderStopsAtTheFirstFailure)
{
    const fs::path a = File("src/a.wav", "A"), c = File("src/c.wav", "C");
    File("dst/a.wav", "old");
    const SFileSpec dst = FolderSpecOf(m_Dir / "dst");
    EXPECT_EQ(SFileOps(Specs({a, m_Dir / "src/missing.wav", c})).Move(dst, u"", nullptr), -1);
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/a.wav"), "A");
    EXPECT_TRUE(fs::exists(c));
    EXPECT_FALSE(fs::exists(m_Dir / "dst/c.wav"));

    // With an owner window the shell operation moves the rest.
    EXPECT_EQ(SFileOps(Specs({c})).Move(dst, u"Moving", &m_Owner), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "dst/c.wav"), "C");
    EXPECT_EQ(SFileOps(Specs({})).Move(dst, u"", nullptr), 0);
}

TEST_F(FileOpsTest, VantrelMoveMovesOnOneFileSystemAndCopiesAcrossThem)
{
    const fs::path a = File("src/a.wav", "A");
    Folder("same");
    EXPECT_EQ(SFileOps(Specs({a})).VantrelMove(FolderSpecOf(m_Dir / "same"), u"", nullptr), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "same/a.wav"), "A");
    EXPECT_FALSE(fs::exists(a));

    Folder("other");
    ScopedMount other(m_Dir / "other");
    if (!other.ok())
        GTEST_SKIP() << "mounting is not permitted here";
    const fs::path b = File("src/b.wav", "B");
    EXPECT_EQ(SFileOps(Specs({b})).VantrelMove(FolderSpecOf(m_Dir / "other/in"), u"", nullptr), 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "other/in/b.wav"), "B");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(SFileOps(Specs({m_Dir / "src/missing.wav"})).VantrelMove(FolderSpecOf(m_Dir / "other"), u"", nullptr),
              ENOENT);
}

TEST_F(FileOpsTest, DeleteSkipsFoldersAndReportsFiles)
{
    const fs::path a = File("a.wav"), folder = Folder("folder");
    File("folder/inside.wav");
    const fs::path notAFile = Folder("looks-like-a-file.wav");
    File("looks-like-a-file.wav/x");
    EXPECT_EQ(SFileOps(Specs({a, m_Dir / "missing.wav"})).Delete(nullptr), 0);
    EXPECT_FALSE(fs::exists(a));

    std::vector<SFileSpec> list{FolderSpecOf(folder), FileSpecOf(notAFile)};
    EXPECT_EQ(SFileOps(list).Delete(nullptr), -1);
    EXPECT_TRUE(fs::exists(m_Dir / "folder/inside.wav"));
    EXPECT_TRUE(fs::exists(notAFile));
}

TEST_F(FileOpsTest, TreeDeletionRemovesReadOnlyContentButNeverFollowsLinks)
{
    File("tree/ro.wav");
    File("tree/sub/deeper/f.txt");
    File("outside/keep.txt", "keep");
    fs::create_directory_symlink(m_Dir / "outside", m_Dir / "tree/sub/link-to-outside");
    fs::create_symlink(m_Dir / "outside/keep.txt", m_Dir / "tree/file-link");
    fs::permissions(m_Dir / "tree/ro.wav", fs::perms::owner_read);
    fs::permissions(m_Dir / "tree/sub/deeper", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(SFileOps(std::vector<SFileSpec>{FolderSpecOf(m_Dir / "tree")}).DeleteIncludeDirectories(nullptr), 0);
    EXPECT_FALSE(fs::exists(m_Dir / "tree"));
    EXPECT_EQ(ReadFileBytes(m_Dir / "outside/keep.txt"), "keep");

    // A link given itself is removed as a link.
    fs::create_directory_symlink(m_Dir / "outside", m_Dir / "link");
    EXPECT_EQ(SFileOps(std::vector<SFileSpec>{FolderSpecOf(m_Dir / "link")}).DeleteIncludeDirectories(nullptr), 0);
    EXPECT_FALSE(fs::is_symlink(m_Dir / "link"));
    EXPECT_TRUE(fs::exists(m_Dir / "outside/keep.txt"));
}

TEST_F(FileOpsTest, TreeDeletionRefusesHomeRootAndMountPoints)
{
    EXPECT_TRUE(WPosixFiles::IsProtectedFolder("/"));
    EXPECT_TRUE(WPosixFiles::IsProtectedFolder("/proc"));

    const fs::path home = Folder("users/me");
    File("users/me/precious.txt");
    {
        ScopedEnv env("HOME", home.string());
        for (const fs::path& p : {home, m_Dir / "users"}) {
            EXPECT_TRUE(WPosixFiles::IsProtectedFolder(p.string()));
            EXPECT_EQ(SFileOps(std::vector<SFileSpec>{FolderSpecOf(p)}).DeleteIncludeDirectories(nullptr), -1);
        }
        EXPECT_TRUE(fs::exists(home / "precious.txt"));
    }

    Folder("tree/mnt");
    File("tree/own.txt");
    ScopedMount mount(m_Dir / "tree/mnt");
    if (!mount.ok())
        GTEST_SKIP() << "mounting is not permitted here";
    WriteFileBytes(m_Dir / "tree/mnt/on-other-fs.txt", "y");
    EXPECT_EQ(SFileOps(std::vector<SFileSpec>{FolderSpecOf(m_Dir / "tree/mnt")}).DeleteIncludeDirectories(nullptr), -1);
    // Inside a tree, the mounted file system is left alone and reported.
    EXPECT_EQ(SFileOps(std::vector<SFileSpec>{FolderSpecOf(m_Dir / "tree")}).DeleteIncludeDirectories(nullptr), -1);
    EXPECT_FALSE(fs::exists(m_Dir / "tree/own.txt"));
    EXPECT_TRUE(fs::exists(m_Dir / "tree/mnt/on-other-fs.txt"));
}

TEST_F(FileOpsTest, DeleteAllRecursiveStopsWhenTheBudgetRunsOut)
{
    File("lib/a.wav");
    File("lib/b.wav");
    File("lib/sub/c.wav");
    File("lib/sub/.hidden");
    const SFileSpec lib = FolderSpecOf(m_Dir / "lib");

    int32_t budget = 3; // sub (1), c.wav (2), then a.wav and b.wav exceed it
    EXPECT_EQ(SFolderBase::DeleteAllRecursive(lib, budget, true, nullptr), -1);
    EXPECT_TRUE(fs::exists(m_Dir / "lib/a.wav"));
    EXPECT_TRUE(fs::exists(m_Dir / "lib/b.wav"));

    budget = 15;
    EXPECT_EQ(SFolderBase::DeleteAllRecursive(lib, budget, false, nullptr), 0);
    EXPECT_TRUE(fs::is_empty(m_Dir / "lib"));
    budget = 15;
    EXPECT_EQ(SFolderBase::DeleteAllRecursive(lib, budget, true, nullptr), 0);
    EXPECT_FALSE(fs::exists(m_Dir / "lib"));

    const fs::path file = File("plain.wav");
    budget = 15;
    EXPECT_EQ(SFolderBase::DeleteAllRecursive(FileSpecOf(file), budget, true, nullptr), -50);
    EXPECT_EQ(SFolderBase::DeleteAllRecursive(FolderSpecOf(m_Dir / "missing"), budget, true, nullptr), -50);
    EXPECT_EQ(budget, 15);
    EXPECT_TRUE(fs::exists(file));
}

TEST(ShellFileOp, ListsAreZeroTerminatedPathsEndedByAFurtherZero)
{
    CShellFileOp op;
    op.AddFile(CShellFileOp::kSourceList, SString(u"/a/b.wav"));
    op.AddFile(CShellFileOp::kSourceList, SString(u"/c"));
    const std::u16string expected(u"/a/b.wav\0/c\0\0", 13);
    EXPECT_EQ(std::u16string(op.GetFileList(CShellFileOp::kSourceList), expected.size()), expected);
    EXPECT_EQ(op.GetListLength(CShellFileOp::kSourceList), 12);
    EXPECT_EQ(op.GetFileList(CShellFileOp::kDestinationList)[0], u'\0');

    op.ClearFiles(CShellFileOp::kSourceList);
    EXPECT_EQ(op.GetListLength(CShellFileOp::kSourceList), 0);
    EXPECT_EQ(op.GetFileList(CShellFileOp::kSourceList)[0], u'\0');
    EXPECT_NE(op.DeleteFiles(), 0); // nothing to delete is a bad request
    EXPECT_FALSE(op.AnyOperationsAborted());
}
