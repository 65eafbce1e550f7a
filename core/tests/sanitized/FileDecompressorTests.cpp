/*
 * Expands small archives, built on the spot, into a temporary folder and checks both the result
 * and what is on disk afterwards. Most cases go through the fixture's Expand, which writes the
 * archive, opens it, processes it and closes it; cases that need a damaged archive or a separate
 * look at Open and Process drive the decompressor directly. The listing of the destination folder
 * is the main evidence: a refused, damaged, cancelled or half-written entry must leave no file of
 * its own, while entries finished before it may stay.
 */
#include "FileSpecSupport.h"
#include "SFileDecompressor.h"
#include "SProgressBoxNonUI.h"
#include "TestSupport.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>

using tf::test::MakeZip;
using tf::test::ReadFileBytes;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;
using tf::test::ZipEntry;

namespace fs = std::filesystem;

namespace {

using tf::test::FileSpecOf;
using tf::test::FolderSpecOf;

// Every file and folder below root, as relative paths ("a/b.txt", "a/").
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        // A link to a folder is listed without the slash, as a plain name. The iterator does not
        // follow such links either, so nothing behind them appears.
        names.insert(entry.is_directory() && !entry.is_symlink() ? rel + "/" : rel);
    }
    return names;
}

// Records percentages and cancels at the n-th one (never when n is 0).
class PercentBox : public SProgressBoxNonUI {
public:
    explicit PercentBox(int cancelAt = 0) : m_CancelAt(cancelAt) {}
    void SetCurrentValue(long percent) override
    {
        values.push_back(percent);
        // The value is stored first, so the count includes the current call: with 1, the very
        // first percentage cancels.
        if (m_CancelAt != 0 && static_cast<int>(values.size()) == m_CancelAt)
            SetUserCanceled(true);
    }
    std::vector<long> values;

private:
    int m_CancelAt;
};

class FileDecompressorTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(m_Dest); }

    // Returns true only if the archive could be built, opened and processed. A cap of 0 leaves the
    // decompressor's own limit in place, and a null box means no progress is recorded.
    bool Expand(const std::vector<ZipEntry>& entries, SProgressBoxBase* box = nullptr, uint64_t cap = 0)
    {
        if (!MakeZip(m_Archive.string(), entries))
            return false;
        SFileDecompressor zip(FileSpecOf(m_Archive), FolderSpecOf(m_Dest));
        if (box)
            zip.SetProgressBox(box, u"Expanding");
        if (cap != 0)
            zip.SetMaxExpandedSize(cap);
        const bool ok = zip.Open() && zip.Process();
        zip.Close();
        return ok;
    }

    // Must stay the first member: the two paths below are initialized from it, in order of
    // declaration.
    ScopedTempDir m_Dir;
    fs::path m_Archive = m_Dir / "archive.zip";
    fs::path m_Dest = m_Dir / "dest";
};

} // namespace

TEST_F(FileDecompressorTest, ExpandsEveryEntryIntoItsFolderWithProgress)
{
    const std::string big(600000, 'b');
    PercentBox box;
    // Backslashes count as separators and "." parts vanish, so "./x/./y.bin" becomes "x/y.bin".
    // The literal with the UTF-8 name is split before "e.txt" because a hex escape would otherwise
    // take in the "e" as another digit.
    ASSERT_TRUE(Expand({{"top.txt", "top"},
                        {"a/b/c.txt", big},
                        {"a\\d.txt", "windows separator", true},
                        {"empty/", ""},
                        {"./x/./y.bin", std::string(1, '\0')},
                        {"Gr\xC3\xBC\xC3\x9F"
                         "e.txt",
                         "utf8", false, true}},
                       &box));
    EXPECT_EQ(Tree(m_Dest),
              (std::set<std::string>{"top.txt", "a/", "a/b/", "a/b/c.txt", "a/d.txt", "empty/", "x/", "x/y.bin",
                                     "Gr\xC3\xBC\xC3\x9F"
                                     "e.txt"}));
    EXPECT_EQ(ReadFileBytes(m_Dest / "a/b/c.txt"), big);
    EXPECT_EQ(ReadFileBytes(m_Dest / "a/d.txt"), "windows separator");
    ASSERT_FALSE(box.values.empty());
    EXPECT_EQ(box.values.back(), 100);
    EXPECT_TRUE(std::is_sorted(box.values.begin(), box.values.end()));

    // An existing file is replaced.
    ASSERT_TRUE(Expand({{"top.txt", "new"}}));
    EXPECT_EQ(ReadFileBytes(m_Dest / "top.txt"), "new");
}

TEST_F(FileDecompressorTest, CountsEntriesAndHandlesEmptyArchives)
{
    SFileDecompressor closed(FileSpecOf(m_Archive), FolderSpecOf(m_Dest));
    EXPECT_EQ(closed.GetNumFiles(), 0u);
    EXPECT_FALSE(closed.Open()) << "no archive yet";

    ASSERT_TRUE(MakeZip(m_Archive.string(), {}));
    // minizip refuses an archive without entries at once; either way nothing expands.
    SFileDecompressor none(FileSpecOf(m_Archive), FolderSpecOf(m_Dest));
    EXPECT_FALSE(none.Open() && none.Process());
    EXPECT_EQ(none.GetNumFiles(), 0u);

    PercentBox box;
    ASSERT_TRUE(Expand({{"one", ""}, {"two", ""}}, &box));
    // Both entries are empty, so there are no bytes to take a percentage of; each still reports
    // once, as 0.
    EXPECT_EQ(box.values, (std::vector<long>{0, 0}));
    EXPECT_EQ(ReadFileBytes(m_Dest / "two"), "");

    // A destination folder that does not exist fails the first entry.
    SFileDecompressor nowhere(FileSpecOf(m_Archive), FolderSpecOf(m_Dir / "missing"));
    // Opening reads the archive left by the Expand above, hence two entries, and does not need the
    // destination; only Process does.
    ASSERT_TRUE(nowhere.Open());
    EXPECT_EQ(nowhere.GetNumFiles(), 2u);
    EXPECT_FALSE(nowhere.Process());
    EXPECT_FALSE(fs::exists(m_Dir / "missing"));
}

TEST_F(FileDecompressorTest, NamesThatLeaveTheDestinationAreRefused)
{
    fs::create_directory(m_Dir / "outside");
    // The link lies inside the destination but leads out of it, so "link/evil.txt" has a
    // harmless-looking name and is refused only if the folders on disk are examined.
    fs::create_directory_symlink(m_Dir / "outside", m_Dest / "link");
    for (const std::string name : {"../evil.txt", "/abs.txt", "\\abs.txt", "C:/evil.txt", "c:evil.txt",
                                   "a/../../evil.txt", "..\\evil.txt", "ok/..", "link/evil.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Expand({{"first.txt", "1"}, {name, "evil"}}));
        EXPECT_TRUE(Tree(m_Dir / "outside").empty());
        EXPECT_FALSE(fs::exists(m_Dir / "evil.txt"));
        EXPECT_FALSE(fs::exists("/abs.txt"));
    }
    // A link under the name of an entry is replaced by the file, not written through.
    ASSERT_TRUE(Expand({{"link", "data"}}));
    EXPECT_FALSE(fs::is_symlink(m_Dest / "link"));
    EXPECT_TRUE(Tree(m_Dir / "outside").empty());

    // A NUL inside a stored name.
    ASSERT_TRUE(MakeZip(m_Archive.string(), {{"nulXname.txt", "x"}}));
    std::string bytes = ReadFileBytes(m_Archive);
    // The name is stored twice, in the entry's own header and in the central directory, and both
    // are patched. Overwriting the X keeps every length and offset valid, and a patched place no
    // longer matches, which ends the loop.
    for (size_t at = bytes.find("nulXname"); at != std::string::npos; at = bytes.find("nulXname", at))
        bytes[at + 3] = '\0';
    WriteFileBytes(m_Archive, bytes);
    SFileDecompressor zip(FileSpecOf(m_Archive), FolderSpecOf(m_Dest));
    ASSERT_TRUE(zip.Open());
    EXPECT_FALSE(zip.Process());
    // This is the file that would appear if the name were cut at the NUL.
    EXPECT_FALSE(fs::exists(m_Dest / "nul"));
}

TEST_F(FileDecompressorTest, SizeCapCorruptDataAndFailedWritesFailWithoutPartialFiles)
{
    // Over the cap: nothing is written at all.
    EXPECT_FALSE(Expand({{"a.txt", "small"}, {"big.bin", std::string(5000, 'x')}}, nullptr, 4000));
    EXPECT_TRUE(Tree(m_Dest).empty());

    // A damaged stored entry fails its checksum.
    ASSERT_TRUE(MakeZip(m_Archive.string(), {{"data.txt", "the quick brown fox", true}}));
    std::string bytes = ReadFileBytes(m_Archive);
    // Works because the entry is stored uncompressed: its text stands in the archive as is, while
    // the recorded checksum still belongs to the old text.
    bytes[bytes.find("quick")] = 'Q';
    WriteFileBytes(m_Archive, bytes);
    SFileDecompressor damaged(FileSpecOf(m_Archive), FolderSpecOf(m_Dest));
    ASSERT_TRUE(damaged.Open());
    EXPECT_FALSE(damaged.Process());
    EXPECT_TRUE(Tree(m_Dest).empty());

    // A folder of the entry's path is a file.
    WriteFileBytes(m_Dest / "sub", "a file");
    EXPECT_FALSE(Expand({{"sub/inner.txt", "x"}}));
    EXPECT_EQ(Tree(m_Dest), std::set<std::string>{"sub"});

    // A write that fails half-way: the file size limit holds for root too.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit is lowered, so it can be raised again afterwards.
    limited.rlim_cur = 300000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The archive is written under the limit too, but a million equal bytes compress far below
    // 300000, so only the expanded file runs into it.
    const bool expanded = Expand({{"fits.txt", "ok"}, {"huge.bin", std::string(1000000, 'h')}});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(expanded);
    EXPECT_EQ(Tree(m_Dest), (std::set<std::string>{"sub", "fits.txt"}));
}

TEST_F(FileDecompressorTest, CancelStopsBetweenEntriesAndKeepsWhatWasDone)
{
    PercentBox box(1);
    EXPECT_FALSE(Expand({{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}}, &box));
    EXPECT_EQ(Tree(m_Dest), std::set<std::string>{"one.txt"});

    // Within an entry: the cancel is noticed after the next block, and the entry's
    // file is not left behind.
    fs::remove_all(m_Dest);
    fs::create_directory(m_Dest);
    PercentBox inside(1);
    // The first report comes while the 9 MiB entry is still being written, so its unfinished file
    // has to be removed and after.txt never started.
    EXPECT_FALSE(Expand({{"huge.bin", std::string(9 << 20, 'h')}, {"after.txt", "x"}}, &inside));
    EXPECT_TRUE(Tree(m_Dest).empty());
}
