#include "AudioTestFiles.h"
#include "CReaderPool.h"
#include "SAppInfo.h"
#include "SCueInfo.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SResult.h"
#include "SStretchSettings.h"
#include "SText.h"
#include "STimeParser.h"

#include <gtest/gtest.h>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// A record filled as the library database would fill it.
class TestCue : public SCueInfo {
public:
    TestCue(long id, long library, const SString& name)
    {
        SetID(id);
        SetLibraryID(library);
        SetName(name);
        SetOwned(true);
        SetOnline(true);
        SetType(kTypeMusic);
    }
    using SCueInfo::SetCompanyName;
    using SCueInfo::SetDescription;
    using SCueInfo::SetLibraryName;
    using SCueInfo::SetName;
    using SCueInfo::SetPath;
    using SCueInfo::SetPreviewURL;
    using SCueInfo::SetTempoHigh;
    using SCueInfo::SetTempoLow;
};

SStretchSettings Settings(float ratio, int32_t pitch = 0)
{
    SStretchSettings s;
    s.SetTempoChange(ratio);
    s.SetPitchChange(pitch);
    return s;
}

SFileSpec CueInfoSpec(const fs::path& path, bool folder = false)
{
    return SFileSpec(SString::FromUTF8(path.string()), folder);
}

std::string Str(const SFileSpec& spec)
{
    return fs::path(spec.GetPath().ToUTF8()).lexically_normal().string();
}

} // namespace

class CueInfoFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Modified());
        SLocation::Get()->SetFolder(kFolderSoundFilesModified, CueInfoSpec(Modified(), true));
        SLocation::Get()->SetFolder(kFolderPreviews, CueInfoSpec(m_Dir / "Previews", true));
    }
    void TearDown() override
    {
        SLibraryMgr::Destroy();
        SLocation::Destroy();
        SText::Destroy();
    }
    fs::path Modified() const { return m_Dir / "Sound Files Modified"; }

    ScopedTempDir m_Dir;
};

TEST_F(CueInfoFilesTest, StretchFoldersAreNamedFromLibraryAndCue)
{
    struct Case {
        long library;
        long cue;
        float ratio;
        int32_t pitch;
        const char* folder; // below the modified folder; null: the file itself
    };
    const Case cases[] = {
        {3, 42, 0.95f, 0, "3_42/950"},    {3, 42, 1.1f, -2, "3_42/1100[-2]"}, {3, 43, 0.95f, 0, "3_43/950"},
        {0, 42, 1.2f, 6, "0_42/1200[6]"}, {3, 42, 1.0f, 0, nullptr},          {3, 42, 1.0f, 1, "3_42/1000[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.library << "/" << c.cue << " " << c.ratio << " " << c.pitch);
        // Two cues of one name (and names that are no folder names) never share a folder.
        TestCue cue(c.cue, c.library, SString(u".."));
        const SFileSpec file = CueInfoSpec(m_Dir / "lib" / "hero.kds");
        const SFileSpec stretched = cue.GetStretchedPath(file, Settings(c.ratio, c.pitch));
        if (c.folder)
            EXPECT_EQ(Str(stretched), (Modified() / c.folder / "hero.kds").lexically_normal().string());
        else
            EXPECT_EQ(Str(stretched), Str(file));
    }
    EXPECT_FALSE(fs::exists(Modified() / "3_42")); // naming creates nothing

    TestCue invalid(0, 3, SString(u"Nobody"));
    SFileSpec folder;
    EXPECT_FALSE(invalid.GetPathToThisCueStretchFolder(folder));
    EXPECT_TRUE(folder.GetPath().IsEmpty());
    EXPECT_FALSE(invalid.GetStretchedPath(CueInfoSpec(m_Dir / "x.kds"), Settings(1.1f)).Exists());
}

TEST_F(CueInfoFilesTest, FolderNamesReadBackAsSettings)
{
    struct Case {
        const char* name;
        bool valid;
        int32_t thousandths;
        int32_t pitch;
    };
    const Case cases[] = {
        {"1100[-2]", true, 1100, -2}, {"950", true, 950, 0},   {"1000[3]", true, 1000, 3}, {"1000", false, 0, 0},
        {"..", false, 0, 0},          {"", false, 0, 0},       {"5000", false, 0, 0},      {"1100[-9]", false, 0, 0},
        {"1100[", false, 0, 0},       {"1100[2", false, 0, 0}, {"950x", false, 0, 0},      {"1100[2]x", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SStretchSettings read;
        EXPECT_EQ(SCueInfo::ParseStretchFolderName(SString::FromUTF8(c.name), read), c.valid);
        if (c.valid) {
            EXPECT_EQ(read.GetLongTempoChange(), c.thousandths);
            EXPECT_EQ(read.GetPitchChange(), c.pitch);
            EXPECT_EQ(SCueInfo::GetStretchFolderName(read).ToUTF8(), c.name);
        }
    }
    TestCue cue(42, 3, SString(u"Hero"));
    fs::create_directories(Modified() / "3_42" / "1100[-2]");
    fs::create_directories(Modified() / "3_42" / "950");
    fs::create_directories(Modified() / "3_42" / "junk");
    std::vector<SStretchSettings> stored;
    cue.GetStretchedSettings(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), Settings(1.1f, -2)) != stored.end());
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), Settings(0.95f)) != stored.end());
}

TEST_F(CueInfoFilesTest, DeletionReachesOnlyTheCuesOwnFolder)
{
    const auto touch = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        writeBytes(path, "x");
    };
    touch(Modified() / "3_42" / "950" / "hero.kds");
    touch(Modified() / "3_42" / "1100[-2]" / "hero.kds");
    touch(Modified() / "3_43" / "950" / "other.kds");
    touch(m_Dir / "elsewhere" / "keep.txt");
    TestCue hero(42, 3, SString(u"Hero")), other(43, 3, SString(u"Hero")), invalid(0, 3, SString(u""));

    EXPECT_FALSE(invalid.DeleteStretchedFiles());
    EXPECT_FALSE(hero.DeleteStretchedFiles(Settings(1.0f))); // no setting: the cue's own folder is not one
    EXPECT_TRUE(fs::exists(Modified() / "3_42" / "950"));
    EXPECT_TRUE(hero.DeleteStretchedFiles(Settings(0.95f)));
    EXPECT_FALSE(fs::exists(Modified() / "3_42" / "950"));
    EXPECT_TRUE(fs::exists(Modified() / "3_42" / "1100[-2]" / "hero.kds"));
    EXPECT_TRUE(hero.DeleteStretchedFiles());
    EXPECT_FALSE(fs::exists(Modified() / "3_42"));
    EXPECT_TRUE(fs::exists(Modified() / "3_43" / "950" / "other.kds")); // the namesake keeps its music

    // A link in place of a cue's folder is refused; what it points at stays.
    fs::create_directory_symlink(m_Dir / "elsewhere", Modified() / "3_42");
    EXPECT_FALSE(hero.DeleteStretchedFiles());
    EXPECT_TRUE(fs::exists(m_Dir / "elsewhere" / "keep.txt"));
    fs::remove(Modified() / "3_42");

    EXPECT_TRUE(SCueInfo::DeleteALLStretchedFiles());
    EXPECT_TRUE(fs::exists(Modified()));
    EXPECT_TRUE(fs::is_empty(Modified()));
    EXPECT_TRUE(fs::exists(m_Dir / "elsewhere" / "keep.txt"));
}

TEST_F(CueInfoFilesTest, CueFilePathMakesAndReusesTheStretchedCopy)
{
    AudioData tone = makeSine(44100 * 2, 44100, 440.0, 0.5);
    tone.channels.push_back(tone.channels[0]);
    const fs::path library = m_Dir / "lib";
    fs::create_directories(library);
    writeLibraryFile(library / "hero.kds", tone);
    writeBytes(library / "broken.kds", "not audio");
    TestCue cue(42, 3, SString(u"Hero"));
    cue.SetPath(CueInfoSpec(library / "hero.kds"));

    SFileSpec out;
    EXPECT_TRUE(cue.GetCueFilePath(out, false, SStretchSettings()));
    EXPECT_EQ(Str(out), (library / "hero.kds").string());         // unchanged: the cue's own file
    EXPECT_FALSE(cue.GetCueFilePath(out, false, Settings(1.1f))); // missing copy and no preparing
    EXPECT_FALSE(fs::exists(Modified() / "3_42"));

    SResult result;
    ASSERT_TRUE(cue.GetCueFilePath(out, true, Settings(1.1f), nullptr, &result));
    const fs::path copy = Modified() / "3_42" / "1100" / "hero.kds";
    EXPECT_EQ(Str(out), copy.string());
    {
        CAudioFileFacts facts;
        int error = 0;
        ASSERT_TRUE(CReaderPool::probeFile(jpath(copy), facts, error));
        EXPECT_NEAR(double(facts.numFrames), 2.0 * 44100 / 1.10001, 4410.0);
    }
    const auto written = fs::last_write_time(copy);
    EXPECT_TRUE(cue.GetCueFilePath(out, true, Settings(1.1f))); // found, not made again
    EXPECT_EQ(fs::last_write_time(copy), written);

    // Settings from outside beyond the dialog's range, and a copy that cannot be made.
    EXPECT_FALSE(cue.GetCueFilePath(out, true, Settings(3.0f), nullptr, &result));
    EXPECT_EQ(result.GetCode(), 18);
    cue.SetPath(CueInfoSpec(library / "broken.kds"));
    SResult failed;
    EXPECT_FALSE(cue.GetCueFilePath(out, true, Settings(0.9f), nullptr, &failed));
    EXPECT_EQ(failed.GetCode(), 18);
    EXPECT_FALSE(fs::exists(Modified() / "3_42" / "900" / "broken.kds"));
    TestCue invalid(0, 3, SString(u"Hero"));
    EXPECT_FALSE(invalid.GetCueFilePath(out, true, SStretchSettings()));
}

// A folder is no cue file: neither the stretch folder of an owned cue that has no file yet, nor a folder where
// the stretched copy should be.
TEST_F(CueInfoFilesTest, CueFilePathIsNeverAFolder)
{
    fs::create_directories(Modified() / "3_42" / "1100" / "hero.kds");
    TestCue cue(42, 3, SString(u"Hero"));
    SFileSpec out;
    EXPECT_FALSE(cue.GetCueFilePath(out, false, Settings(1.1f)));
    EXPECT_FALSE(cue.GetCueFilePath(out, false, SStretchSettings()));
    fs::create_directories(m_Dir / "lib");
    writeBytes(m_Dir / "lib" / "hero.kds", "audio");
    cue.SetPath(CueInfoSpec(m_Dir / "lib" / "hero.kds"));
    EXPECT_FALSE(cue.GetCueFilePath(out, false, Settings(1.1f)));
}

TEST_F(CueInfoFilesTest, PreviewStaysInThePreviewsFolder)
{
    TestCue cue(42, 3, SString(u"Hero"));
    cue.SetPreviewURL(SString(u"https://example.com/previews/hero_42.mp3"));
    EXPECT_EQ(Str(cue.GetPreviewLocal()), (m_Dir / "Previews" / "hero_42.mp3").string());
    cue.SetPreviewURL(SString(u"https://example.com/previews/.."));
    EXPECT_NE(Str(cue.GetPreviewLocal()).find("Previews"), std::string::npos);
    EXPECT_EQ(fs::path(Str(cue.GetPreviewLocal())).parent_path().filename(), "Previews");
}

TEST_F(CueInfoFilesTest, TitleTempoAndTheInfoPage)
{
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    SAppInfo::Get()->SetExportFilePrefix(kExportFilePrefixTNR);
    TestCue cue(1234, 3, SString(u"Hero Rising"));
    EXPECT_EQ(cue.GetTitle().ToUTF8(), "Hero Rising (TNR_1234)");
    EXPECT_EQ(TestCue(0, 3, SString(u"Nobody")).GetTitle().ToUTF8(), "Nobody");

    STimeParser::SetActualFrameRate(30);
    EXPECT_EQ(SCueInfo::FramesPerBeatText(120.0f).ToUTF8(), "00:15.0");
    struct Case {
        float low, high;
        int lines; // frames-per-beat lines
    };
    for (const Case& c : {Case{0.0f, 120.0f, 0}, Case{120.0f, 120.05f, 1}, Case{90.0f, 120.0f, 2}}) {
        SCOPED_TRACE(c.low);
        cue.SetTempoLow(SString(static_cast<double>(c.low)));
        cue.SetTempoHigh(SString(static_cast<double>(c.high)));
        const std::string info = cue.GetTempoInfo(false).ToUTF8();
        const std::string head = SLibraryMgr::TempoDisplayString(c.low, c.high, true).ToUTF8() + "\n";
        EXPECT_EQ(info.substr(0, head.size()), head);
        size_t count = 0;
        for (size_t at = info.find("Frames Per Beat"); at != std::string::npos;
             at = info.find("Frames Per Beat", at + 1))
            ++count;
        EXPECT_EQ(int(count), c.lines);
        if (c.lines == 2) {
            EXPECT_NE(info.back(), '\n'); // the second line has no line feed
        }
    }

    // Values are escaped, and a value naming a place-holder stays as it is.
    cue.SetName(SString(u"<b>Hero</b> & \"Co\""));
    cue.SetDescription(SString(u"!TITLE and !LIBRARY\nsecond line"));
    cue.SetLibraryName(SString(u"Lib <script>"));
    const std::string page = cue.GetCombinedInfoHTML(SString(u"Arial"), SString(u"12")).ToUTF8();
    EXPECT_NE(page.find("font: 12px Arial"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Hero&lt;/b&gt; &amp; &quot;Co&quot; (TNR_1234)"), std::string::npos);
    EXPECT_NE(page.find("!TITLE and !LIBRARY<br>second line"), std::string::npos);
    EXPECT_NE(page.find("Lib &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("!TEMPO"), std::string::npos); // every place-holder filled
    EXPECT_NE(page.find("<span class='label'>Tempo:</span>"), std::string::npos);

    struct FontCase {
        const char16_t* family;
        const char16_t* size;
        const char* font;
    };
    for (const FontCase& f : {FontCase{u"Arial", u"", "font: Arial }"}, FontCase{u"", u"", "margin: 4px;  }"},
                              FontCase{u"x}</style><script>", u"", "font: x/stylescript }"}}) {
        const std::string short_ =
            TestCue(0, 0, SString(u"")).GetCombinedInfoHTML(SString(f.family), SString(f.size)).ToUTF8();
        EXPECT_NE(short_.find(f.font), std::string::npos) << short_.substr(0, 120);
    }
    std::vector<SString> pairs;
    TestCue(0, 0, SString(u"")).GetCombinedInfoVector(pairs);
    EXPECT_EQ(pairs.size(), 6u);
    cue.GetCombinedInfoVector(pairs);
    ASSERT_EQ(pairs.size(), 16u);
    EXPECT_EQ(pairs[10].ToUTF8(), "Title:");
    EXPECT_EQ(pairs[12].ToUTF8(), "Album:");
    EXPECT_EQ(pairs[13].ToUTF8(), "Lib <script>"); // the pairs are plain text
}
