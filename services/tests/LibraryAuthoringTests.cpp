#include "LibraryBlockingTestSupport.h"
#include "SCueBlockingInfo.h"
#include "SLibraryBlocking.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <set>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// Templates whose place holders show up in the output with markers around them.
const char* const kHeader = "[LIB LIBRARYNAME FILE PWXFILENAME]\nCUETEMPLATELIST[END]";
const char* const kCue = "(CUE LIBRARYNAME/CUENAME id=CUEID t=TEMPONUM FORMATNAME SAMPLERATE CUEFILENAME "
                         "{LAYERSTEMPLATELIST})";
const char* const kLayer = "<LIBRARYNAME LAYERDESC LAYERFILENAME>";

class LibraryAuthoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A library folder of tones: two single-layer cues of one name, a
        // multi-layer cue of that name too, a cue of three layers with a text
        // file beside them and a tone one level too deep, and an empty folder.
        WriteTone(Source() / "Theme.wav", 1.0);
        WriteTone(Source() / "Theme.aif", 0.5);
        WriteTone(Source() / "Theme" / "only.wav", 0.75);
        WriteTone(Source() / "Rise" / "a-full-strings.wav", 2.0); // before "a-full.wav" by whole name
        WriteTone(Source() / "Rise" / "a-full.wav", 2.0);
        WriteTone(Source() / "Rise" / "c-drums.aiff", 2.0);
        WriteText(Source() / "Rise" / "notes.txt", "not audio");
        WriteTone(Source() / "Rise" / "deeper" / "hidden.wav", 0.2);
        std::filesystem::create_directories(Source() / "Empty");
        WriteText(Templates() / "KDX Header Template.txt", kHeader);
        WriteText(Templates() / "KDX Cue Template.txt", kCue);
        WriteText(Templates() / "KDX Layer Template.txt", kLayer);
    }

    std::filesystem::path Source() const { return m_Dir / "Cinematic"; }
    std::filesystem::path Templates() const { return m_Dir / "templates"; }

    struct Expected {
        const char* name;
        std::vector<std::pair<const char*, int>> layers; // file name, layer
    };

    ScopedTempDir m_Dir;
};

TEST_F(LibraryAuthoringTest, FolderOfTonesBecomesABlockFileThatReopensWithItsCuesAndLayers)
{
    SLibraryBlocking authored;
    ASSERT_EQ(authored.CreateLibraryFromFolder(Spec(Source(), true)), 4);
    // Authoring stores absolute paths; saving beside the folder makes them relative.
    EXPECT_EQ(authored.GetCountOf(SString(u"//AudioFile[@relative='No']")), 6u);
    const SFileSpec file = Spec(m_Dir / "Cinematic.pwx");
    ASSERT_TRUE(authored.Save(&file, false));

    SLibraryBlocking reopened(&file);
    ASSERT_TRUE(reopened.Open(&file));
    EXPECT_EQ(U8(reopened.GetLibraryName()), "Cinematic");
    pvector<SCueBlockingInfo> cues(true, false);
    ASSERT_EQ(reopened.GetBlocking(cues), 4);

    // Single-layer cues first (in name order), then one cue per sub-folder;
    // names are made unique across both.
    const std::vector<Expected> expected = {
        {"Theme", {{"Theme.aif", 0}}},
        {"Theme 2", {{"Theme.wav", 0}}},
        {"Rise", {{"a-full.wav", 0}, {"a-full-strings.wav", 1}, {"c-drums.aiff", 2}}},
        {"Theme 3", {{"only.wav", 0}}},
    };
    std::vector<SCueAudioFileInfo> files;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCueBlockingInfo& cue = *cues[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(U8(cue.GetName()), expected[i].name);
        EXPECT_EQ(cue.GetGUID().Length(), 36u);
        EXPECT_FALSE(cue.Exists(SString(u"@UID")));
        EXPECT_EQ(cue.GetBlockingVersion(), 1);
        EXPECT_EQ(cue.GetSlop(), 44100);
        EXPECT_EQ(cue.GetNumBlocks(), 0u); // blocks are set by hand later
        ASSERT_EQ(cue.GetSoundFiles(files), static_cast<int32_t>(expected[i].layers.size()));
        for (size_t l = 0; l < files.size(); ++l) {
            EXPECT_EQ(U8(files[l].m_File.GetFileName()), expected[i].layers[l].first);
            EXPECT_EQ(files[l].m_Layer, expected[i].layers[l].second);
            EXPECT_EQ(U8(files[l].m_Name), U8(files[l].m_File.GetFileNameNoExtension()));
            EXPECT_TRUE(files[l].m_File.Exists());
        }
    }
    EXPECT_EQ(reopened.GetCountOf(SString(u"//AudioFile[@relative='Yes']")), 6u);
}

TEST_F(LibraryAuthoringTest, DescriptionFileIsFilledFromTheTemplates)
{
    SLibraryBlocking library;
    ASSERT_EQ(library.CreateLibraryFromFolder(Spec(Source(), true)), 4);
    pvector<SCueBlockingInfo> cues(true, false);
    library.GetBlocking(cues);
    for (size_t i = 0; i < cues.size(); ++i)
        cues[i]->SetID(SString(static_cast<int32_t>(100 + i)));

    const SFileSpec output = Spec(m_Dir / "Orchestra.kdx");
    const SFileSpec templates = Spec(Templates(), true);
    ASSERT_TRUE(library.CreateLibraryKDXFile(output, &templates));
    EXPECT_EQ(ReadFileBytes(m_Dir / "Orchestra.kdx"),
              "[LIB Orchestra FILE Orchestra.pwx]\n"
              "(CUE Orchestra/Theme id=100 t=60 44k 44100 Theme 44k {})"
              "(CUE Orchestra/Theme 2 id=101 t=60 44k 44100 Theme 2 44k {})"
              "(CUE Orchestra/Rise id=102 t=60 48k 48000 Rise.kds "
              "{<Orchestra a-full-strings a-full-strings><Orchestra c-drums c-drums>})"
              "(CUE Orchestra/Theme 3 id=103 t=60 44k 44100 Theme 3 44k {})[END]\n");
}

TEST_F(LibraryAuthoringTest, DescriptionFileFailuresWriteNothing)
{
    WriteText(m_Dir / "Old.kdx", "earlier description");
    const SFileSpec output = Spec(m_Dir / "Old.kdx");
    const SFileSpec templates = Spec(Templates(), true);

    SLibraryBlocking empty;
    ASSERT_TRUE(empty.Open());
    EXPECT_FALSE(empty.CreateLibraryKDXFile(output, &templates)); // no cues

    SLibraryBlocking library;
    ASSERT_GT(library.CreateLibraryFromFolder(Spec(Source(), true)), 0);
    std::filesystem::remove(Templates() / "KDX Layer Template.txt");
    EXPECT_FALSE(library.CreateLibraryKDXFile(output, &templates));
    std::filesystem::create_directories(m_Dir / "locked");
    std::filesystem::permissions(m_Dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    WriteText(Templates() / "KDX Layer Template.txt", kLayer);
    if (::geteuid() != 0) {
        EXPECT_FALSE(library.CreateLibraryKDXFile(Spec(m_Dir / "locked" / "New.kdx"), &templates));
    }

    // A write that fails half-way (the file size limit holds for root too).
    WriteText(Templates() / "KDX Header Template.txt", std::string(300000, 'h') + kHeader);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = library.CreateLibraryKDXFile(output, &templates);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);

    EXPECT_EQ(ReadFileBytes(m_Dir / "Old.kdx"), "earlier description");
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "locked" / "New.kdx"));
    // No partial or temporary file is left beside the output.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Cinematic", "templates", "locked", "Old.kdx"}));
}

TEST_F(LibraryAuthoringTest, FolderWithoutAudioGivesAnEmptyLibrary)
{
    SLibraryBlocking library;
    EXPECT_EQ(library.CreateLibraryFromFolder(Spec(Source() / "Empty", true)), 0);
    EXPECT_EQ(U8(library.GetLibraryName()), "Empty");
    EXPECT_EQ(library.GetCountOf(SString(u"/Libraries/Library")), 1u);
    EXPECT_EQ(library.CreateLibraryFromFolder(Spec(m_Dir / "missing", true)), 0);
}

} // namespace
