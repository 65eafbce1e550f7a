#include "SFileSpecFilter.h"
#include "SFolder.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::vector<SFileSpec>& list, size_t from = 0)
{
    std::vector<std::string> names;
    for (size_t i = from; i < list.size(); ++i)
        names.push_back(list[i].IsFolder() ? "[" + list[i].GetPath().ToUTF8() + "]" : list[i].GetFileName().ToUTF8());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.wav", "b.WAV", "c.aif", ".hidden.wav", "d/e.wav", "d/f.mp3", ".git/g.wav"}) {
            fs::create_directories((m_Dir / name).parent_path());
            WriteFileBytes(m_Dir / name, "x");
        }
    }
    ScopedTempDir m_Dir;
};

} // namespace

TEST_F(FolderTest, CountsAndListsWithTheExtensionFilter)
{
    SFolder folder(FolderSpecOf(m_Dir.path()));
    folder.SetFilter(u"wav");
    EXPECT_EQ(folder.CountEntries(false), 4u);
    EXPECT_EQ(folder.CountFiles(false), 2u);
    EXPECT_EQ(folder.CountFolders(false), 1u);
    EXPECT_EQ(folder.CountEntries(true), 6u);
    EXPECT_EQ(folder.CountFiles(true), 3u);

    std::vector<SFileSpec> list(3); // what the list held before is kept
    EXPECT_EQ(folder.GetFiles(list, false), 5u);
    EXPECT_EQ(Sorted(Names(list, 3)), (std::vector<std::string>{"a.wav", "b.WAV"}));

    const std::string d = "[" + (m_Dir / "d").string() + "/]";
    list.clear();
    folder.GetEntries(list, true);
    const auto names = Names(list);
    EXPECT_EQ(Sorted(names),
              (std::vector<std::string>{"[" + (m_Dir / "d").string() + "/]", "a.wav", "b.WAV", "e.wav"}));
    // The sub-folder's content follows the sub-folder.
    const auto at = std::find(names.begin(), names.end(), d);
    ASSERT_NE(at, names.end());
    EXPECT_EQ(*(at + 1), "e.wav");

    list.clear();
    EXPECT_EQ(folder.GetFolders(list, true), 1u);
    EXPECT_TRUE(list[0].IsFolder());
}

TEST_F(FolderTest, LooksEntriesUpByIndexAndName)
{
    SFolder folder(FolderSpecOf(m_Dir.path()));
    SFileSpec spec;
    EXPECT_TRUE(folder.GetFolder(spec, 0));
    EXPECT_EQ(spec.GetPath().ToUTF8(), (m_Dir / "d").string() + "/");
    EXPECT_FALSE(folder.GetFolder(spec, 1));
    EXPECT_FALSE(spec.IsValid());
    EXPECT_TRUE(folder.GetFile(spec, 2));
    EXPECT_FALSE(folder.GetEntry(spec, 4));

    WriteFileBytes(m_Dir / "Track.WAV", "t");
    const SFileSpec found = folder.Contains(SString(u"track.wav"), false);
    EXPECT_EQ(found.GetFileName().ToUTF8(), "Track.WAV");
    EXPECT_FALSE(folder.Contains(SString(u"e.wav"), false).IsValid());
    EXPECT_TRUE(folder.Contains(SString(u"E.WAV"), true).IsValid());
    EXPECT_TRUE(folder.Contains(FileSpecOf(m_Dir / "d/e.wav"), true));
    EXPECT_FALSE(folder.Contains(FileSpecOf(m_Dir / ".hidden.wav"), true));

    SFolder missing(FolderSpecOf(m_Dir / "missing"));
    EXPECT_EQ(missing.CountEntries(true), 0u);
}

// A name that is not valid UTF-8 counts like any other, the lists tell that
// they left it out, and deleting the tree removes it by its raw bytes.
TEST_F(FolderTest, NamesThatAreNotUTF8AreCountedAndDeleted)
{
    const std::string bad = "take\xff\xfe.wav";
    WriteFileBytes(m_Dir / bad, "x");
    fs::create_directories(m_Dir / "bad\xc0" / "inner");
    WriteFileBytes(m_Dir / "bad\xc0" / "inner" / "deep.wav", "x");
    SFolder folder(FolderSpecOf(m_Dir.path()));
    folder.SetFilter(u"wav");
    EXPECT_EQ(folder.CountFiles(false), 3u);
    EXPECT_EQ(folder.CountFolders(false), 2u);
    EXPECT_EQ(folder.CountFiles(true), 5u);
    std::vector<SFileSpec> files;
    EXPECT_EQ(folder.GetFiles(files, false), 2u);
    EXPECT_EQ(folder.GetUnnamedCount(), 2u) << "the file and the folder met on the way";
    files.clear();
    folder.GetFiles(files, true);
    // The file, its folder, the folder inside and the file there: no path of those is UTF-8.
    EXPECT_EQ(folder.GetUnnamedCount(), 4u);

    int32_t budget = 100;
    ASSERT_EQ(SFolderBase::DeleteAllRecursive(FolderSpecOf(m_Dir.path()), budget, false, nullptr), 0);
    for (const auto& entry : fs::directory_iterator(m_Dir.path()))
        EXPECT_EQ(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(FolderTest, CreatePathToFolderMakesEveryMissingLevel)
{
    EXPECT_TRUE(SFolder(FolderSpecOf(m_Dir / "d/x/y/z")).CreatePathToFolder());
    EXPECT_TRUE(fs::is_directory(m_Dir / "d/x/y/z"));
    EXPECT_TRUE(SFolder(FolderSpecOf(m_Dir / "d/x")).CreatePathToFolder());

    errno = 0;
    EXPECT_FALSE(SFolder(FolderSpecOf(m_Dir / "a.wav")).CreatePathToFolder());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(SFolder(FolderSpecOf(m_Dir / "a.wav/below")).CreatePathToFolder());
    EXPECT_TRUE(fs::is_regular_file(m_Dir / "a.wav"));
}

TEST(FileSpecFilter, ExtensionFilterKeepsListedExtensionsInOrder)
{
    const std::vector<SFileSpec> all{FileSpecOf("/m/x.wav"), FileSpecOf("/m/z.mp3"), FileSpecOf("/m/y.Aif"),
                                     FileSpecOf("/m/noext")};
    std::vector<SFileSpec> list = all;
    SFileSpecExtensionFilter({SString(u"WAV"), SString(u"AIF")}).Filter(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"x.wav", "y.Aif"}));

    list = all;
    SFileSpecExtensionFilter().Filter(list);
    EXPECT_TRUE(list.empty());

    list = all;
    SFileSpecFileTypeFilter({0x57415645u}).Filter(list);
    SFileSpecResolveFilter().Filter(list);
    EXPECT_EQ(list.size(), all.size());
}
