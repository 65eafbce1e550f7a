/*
 * Checks what SFileChooser asks for and what it remembers, without showing a box. A responder
 * installed by the fixture takes the place of the person: it records each request in m_Asked and
 * returns the files that ChooseFiles was given. One test goes through the operations and compares
 * kind, filter, title and file types; another makes choices in a fixed order, where each step
 * builds on the folders left by the one before. The responder and the remembered folders are
 * static, so they are reset around each test. The last test covers the prefix put before file
 * names.
 */
#include "SAppInfo.h"
#include "SFileChooser.h"
#include "SLanguageTypes.h"
#include "SText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
class FileChooserTest : public ::testing::Test {
protected:
    // The strings are opened first because the expected titles and filters are English texts. The
    // remembered folders are then dropped, and the empty answer makes every question a cancel
    // until a test says otherwise.
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SFileChooser::ForgetLocations();
        ChooseFiles({});
    }
    // The responder holds a pointer to this fixture and would outlive it, so it is taken out here.
    void TearDown() override
    {
        SFileChooser::SetResponder({});
        SFileChooser::ForgetLocations();
        SText::Destroy();
    }

    // The person picks these files (none: cancels); every question is kept.
    void ChooseFiles(juce::Array<juce::File> files)
    {
        // The files are copied into the responder, which gives the same answer to every question
        // until ChooseFiles is called again.
        SFileChooser::SetResponder([this, files](const SFileChooserRequest& request) {
            m_Asked.push_back(request);
            return files;
        });
    }

    // Builds a path in the temporary folder without creating the file; the chooser is expected to
    // take the responder's answer as it stands.
    juce::File File(const char* name) const { return juce::File(m_Dir.str()).getChildFile(name); }

    // Declared before m_Juce, so the home is in place when JUCE starts and goes away after JUCE
    // has shut down.
    tf::test::ScopedHome m_Home; // the documents folder the boxes open in is this home's
    juce::ScopedJuceInitialiser_GUI m_Juce;
    tf::test::ScopedTempDir m_Dir;
    std::vector<SFileChooserRequest> m_Asked;
};

// Stands for a title or name that the caller does not give, which makes the operation use its own.
const SString kNone;
} // namespace

TEST_F(FileChooserTest, EveryOperationAsksWithItsFilter)
{
    using Kind = SFileChooserRequest::eKind;
    const char* const audio = "*.kds;*.wav;*.aif;*.aiff;*.mp3;*.au";
    const char* const videos = "*.avi;*.mov;*.dv;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv;*.asf;*.vfw;*.flv;*.3gp";
    std::vector<SFileSpec> files;
    // What the box lists at first (its first file type) and its title: the caller's, else the operation's own.
    struct Case {
        // Appears in failure messages alone, to tell which row went wrong.
        const char* operation;
        std::function<void(SFileChooser&)> call;
        Kind kind;
        // The pattern may depend on the proposed name: DesignateFile turns "/tmp/Mix.WAV" into
        // "*.wav" and no name into "*", while DesignateBlockingFile asks for "*.kds" even for a
        // name ending in .pwx.
        const char* wildcard;
        const char* title;
    } const cases[] = {
        {"ChooseFolder",
         [](SFileChooser& c) { c.ChooseFolder(nullptr, SString(u"Library folder"), SFileSpec(), true, true); },
         Kind::kChooseFolder, "*", "Library folder"},
        {"ChooseFile", [](SFileChooser& c) { c.ChooseFile(nullptr, kNone); }, Kind::kOpenFile, "*", "Open File"},
        {"ChooseTNRProject", [](SFileChooser& c) { c.ChooseTNRProject(nullptr); }, Kind::kOpenFile,
         "*.seq;*.wav;*.aif;*.aiff", "Open Project"},
        {"ChooseMovieFile", [](SFileChooser& c) { c.ChooseMovieFile(nullptr); }, Kind::kOpenFile, videos,
         "Choose Video"},
        {"ChooseAudioFile", [](SFileChooser& c) { c.ChooseAudioFile(nullptr, kNone); }, Kind::kOpenFile, audio,
         "Import Audio"},
        {"ChooseMultipleAudioFiles",
         [&files](SFileChooser& c) { c.ChooseMultipleAudioFiles(nullptr, files, SString(u"Add Audio")); },
         Kind::kOpenFiles, audio, "Add Audio"},
        {"ChooseUpdatePacks", [&files](SFileChooser& c) { c.ChooseUpdatePacks(nullptr, files); }, Kind::kOpenFiles,
         "*.ovdl;*.ovup", "Install Library Updates"},
        {"ChooseEnablerFile", [](SFileChooser& c) { c.ChooseEnablerFile(nullptr); }, Kind::kOpenFile,
         "*.ovdb;*.kdi;*.kdx;*.ovdl", "Add Orvalon Library"},
        {"ChooseTextFile", [](SFileChooser& c) { c.ChooseTextFile(nullptr); }, Kind::kOpenFile, "*.txt",
         "Open Text File"},
        {"DesignateFile", [](SFileChooser& c) { c.DesignateFile(nullptr, SString(u"/tmp/Mix.WAV"), 0, kNone); },
         Kind::kSaveFile, "*.wav", "Save As"},
        {"DesignateFile empty", [](SFileChooser& c) { c.DesignateFile(nullptr, kNone, 0, SString(u"Save")); },
         Kind::kSaveFile, "*", "Save"},
        {"DesignateMovieFile",
         [](SFileChooser& c) { c.DesignateMovieFile(nullptr, SString(u"Cut.mov"), SString(u"Movie")); },
         Kind::kSaveFile, videos, "Movie"},
        {"DesignateAudioFile", [](SFileChooser& c) { c.DesignateAudioFile(nullptr, SString(u"Audio")); },
         Kind::kSaveFile, "*.wav", "Audio"},
        {"DesignateTNRProject", [](SFileChooser& c) { c.DesignateTNRProject(nullptr, SString(u"Promo"), kNone); },
         Kind::kSaveFile, "*.seq", "Save Project"},
        {"DesignateBlockingFile",
         [](SFileChooser& c) { c.DesignateBlockingFile(nullptr, SString(u"/tmp/Lib.pwx"), kNone); }, Kind::kSaveFile,
         "*.kds", "Save Block File"},
        {"DesignateWaveFile", [](SFileChooser& c) { c.DesignateWaveFile(nullptr, SString(u"/tmp/a.wav"), kNone); },
         Kind::kSaveFile, "*.wav", "Save WAV File"},
        {"DesignateAIFFFile", [](SFileChooser& c) { c.DesignateAIFFFile(nullptr, SString(u"/tmp/a.aif"), kNone); },
         Kind::kSaveFile, "*.aif;*.aiff", "Save AIFF File"},
        {"DesignateXMLFile", [](SFileChooser& c) { c.DesignateXMLFile(nullptr, SString(u"/tmp/a.xml"), kNone); },
         Kind::kSaveFile, "*.xml", "Save XML File"},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so the count of 1 below proves that the operation asked exactly
        // once. Each question is cancelled, so no row leaves a folder behind for the next.
        m_Asked.clear();
        SFileChooser chooser;
        c.call(chooser);
        ASSERT_EQ(m_Asked.size(), 1u) << c.operation;
        EXPECT_EQ(m_Asked[0].kind, c.kind) << c.operation;
        EXPECT_EQ(m_Asked[0].wildcard, c.wildcard) << c.operation;
        EXPECT_EQ(m_Asked[0].title, c.title) << c.operation;
        // Save boxes must warn before an existing file is replaced; boxes that open files or
        // folders have nothing to overwrite.
        EXPECT_EQ(m_Asked[0].warnAboutOverwriting, c.kind == Kind::kSaveFile) << c.operation;
        // Every file box offers all files too, as its last type; a folder box lists folders alone.
        if (c.kind == Kind::kChooseFolder) {
            EXPECT_TRUE(m_Asked[0].types.empty());
        } else {
            // An assertion that ends the test, because back() on an empty list is undefined.
            ASSERT_FALSE(m_Asked[0].types.empty()) << c.operation;
            EXPECT_EQ(m_Asked[0].types.back().patterns, juce::StringArray("*")) << c.operation;
        }
    }

    // The types of a list, as the box offers them: trimmed, "*.*" as "*", "All Files" added where none lists all.
    const auto movies =
        SFileChooser::TypeChoices(SString(u"Video Files (*.mov)  \t\t |*.mov;*.mp4|All Files (*.*)|*.*||"));
    // Two pairs give two types: the list has its own "*.*" entry, so no second "All Files" is
    // added, and the empty parts after the last bar make no type.
    ASSERT_EQ(movies.size(), 2u);
    EXPECT_EQ(movies[0].description, "Video Files (*.mov)");
    EXPECT_EQ(movies[0].patterns, juce::StringArray("*.mov", "*.mp4"));
    EXPECT_EQ(movies[1].patterns, juce::StringArray("*"));
    const auto projects = SFileChooser::TypeChoices(SString(u"Tenorfield Project Files (*.seq) | *.seq; ||"));
    // One pair goes in and two types come out, the second being the added "All Files". In " *.seq;
    // " the blanks and the empty pattern after the semicolon are dropped.
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].patterns, juce::StringArray("*.seq"));
    EXPECT_EQ(projects[1].description, "All Files (*.*)");
    // An empty list stays empty and does not gain "All Files"; the folder box above has no types
    // either.
    EXPECT_TRUE(SFileChooser::TypeChoices(SString()).empty());

    // The lists themselves, as the pairs of descriptions and patterns.
    m_Asked.clear();
    SFileChooser chooser;
    chooser.DesignateFile(nullptr, SString(u"/tmp/Mix.WAV"), 0, kNone);
    chooser.ChooseUpdatePacks(nullptr, files);
    chooser.ChooseEnablerFile(nullptr);
    ASSERT_EQ(m_Asked.size(), 3u);
    // The upper-case ".WAV" of the name selects the WAV list, so case does not matter here. The
    // request carries the list untrimmed, as the blanks in the third one show; TypeChoices does
    // the tidying.
    EXPECT_EQ(m_Asked[0].filterList, u"WAV File (*.wav)|*.wav||");
    EXPECT_EQ(m_Asked[1].filterList, u"All Library Update Files|*.ovdl;*.ovup|Orvalon Library Package Files "
                                     u"(*.ovdl)|*.ovdl|Orvalon Package Files (*.ovup)|*.ovup||");
    EXPECT_EQ(m_Asked[2].filterList,
              u"All Library and Package Files (*.ovdb, *.kdi, *.kdx, *.ovdl)|*.ovdb; *.kdi; *.kdx; *.ovdl|Library "
              u"Files (*.ovdb, *.kdi, *.kdx)|*.ovdb; *.kdi; *.kdx|Package Files (*.ovdl)| *.ovdl||");

    // No dialog at all for these.
    m_Asked.clear();
    // These two return an invalid file at once, and the responder confirms below that it was not
    // asked.
    EXPECT_FALSE(chooser.ChoosePartwellFile(nullptr).IsValid());
    EXPECT_FALSE(chooser.DesignatePartwellFile(nullptr, SString(u"/tmp/x"), kNone).IsValid());
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(FileChooserTest, RememberedLocations)
{
    SFileChooser chooser;
    // Starts with an old entry, so the check for an empty vector shows that a cancel clears it.
    std::vector<SFileSpec> files{SFileSpec(SString(u"/tmp/old.wav"))};

    // Cancelling changes nothing and leaves the caller's vector empty.
    EXPECT_FALSE(chooser.ChooseMultipleAudioFiles(nullptr, files, kNone));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(chooser.ChooseAudioFile(nullptr, kNone).IsValid());
    // A cancelled box must not store a folder, so the audio folder is still unset.
    EXPECT_EQ(SFileChooser::getDefaultAudioPathFile(), juce::File());
    // Before any choice a box opens in the user's documents folder, made when missing.
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    EXPECT_EQ(m_Asked.back().start, documents);
    EXPECT_TRUE(documents.isDirectory());

    // This folder is named but never created; remembering a location does not depend on its being
    // there.
    const juce::File sub = File("cues");
    // The picks lie in two folders, so the next question shows which one counts: the last file is
    // in "cues", and that is where the next audio box starts.
    ChooseFiles({File("a.wav"), File("b.wav"), sub.getChildFile("c.wav")});
    EXPECT_TRUE(chooser.ChooseMultipleAudioFiles(nullptr, files, kNone));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].GetPath().GetJuceString(), sub.getChildFile("c.wav").getFullPathName());
    // Back to cancelling: the next call is made just to see the folder it would start in, and must
    // not store a new one.
    ChooseFiles({});
    chooser.ChooseAudioFile(nullptr, kNone);
    EXPECT_EQ(m_Asked.back().start, sub);

    // Saving a project remembers its folder; opening one does not change it.
    ChooseFiles({File("Promo.seq")});
    SFileSpec saved = chooser.DesignateTNRProject(nullptr, SString(u"Promo"), kNone);
    EXPECT_EQ(saved.GetPath().GetJuceString(), File("Promo.seq").getFullPathName());
    ChooseFiles({sub.getChildFile("Other.seq")});
    chooser.DesignateTNRProject(nullptr, SString(u"Trailer"), kNone);
    // The start of a save box is the remembered folder plus the proposed name with its extension:
    // "Trailer" gives Trailer.seq beside the Promo.seq saved before. The answer, Other.seq, then
    // moves the project folder to "cues".
    EXPECT_EQ(m_Asked.back().start, File("Trailer.seq"));
    chooser.ChooseTNRProject(nullptr);
    EXPECT_EQ(m_Asked.back().start, sub);
    ChooseFiles({File("Opened.seq")});
    chooser.ChooseTNRProject(nullptr);
    // Opened.seq lies in the temporary folder, yet the project folder stays at "cues", where the
    // last save went. The general start folder checked next is kept apart and does follow the
    // opened file.
    EXPECT_EQ(SFileChooser::getDefaultProjectPathFile(), sub);
    EXPECT_EQ(SFileChooser::getDefaultInitDirectoryFile(), juce::File(m_Dir.str()));

    // A folder comes back as a folder path.
    ChooseFiles({sub});
    const SFileSpec folder = chooser.ChooseFolder(nullptr, kNone, SFileSpec(), true, true);
    // getFullPathName gives no slash at the end, so the expected path adds the one that marks a
    // folder.
    EXPECT_EQ(folder.GetPath().GetJuceString(), sub.getFullPathName() + "/");
}

TEST(SFileChooserBase, PrefixReplacesGeneratedNames)
{
    // The setting belongs to the whole application and decides which generated names are
    // recognised; the "TNR_" rows below rely on it.
    SAppInfo::Get()->SetExportFilePrefix(kExportFilePrefixTNR);
    const SString p(u"Spot");
    struct Case {
        // "TNR_" with a number above zero is replaced, with or without a space after it:
        // "TNR_12Opening" becomes "Spot Opening", and leading zeros are allowed, as in 007. With 0
        // or no number the name is kept whole and the prefix goes before it.
        const char16_t* name;
        const char16_t* result;
    } const cases[] = {
        {u"TNR_12 Opening", u"Spot Opening"},      {u"Opening", u"Spot Opening"},
        {u"TNR_0 Opening", u"Spot TNR_0 Opening"}, {u"TNR_12Opening", u"Spot Opening"},
        {u"TNR_007 Opening", u"Spot Opening"},     {u"TNR_", u"Spot TNR_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SFileChooserBase::AddPrefixToFileName(p, SString(c.name)), SString(c.result))
            << SString(c.name).ToUTF8();
    // Without a prefix the name comes back unchanged; even the generated part stays.
    EXPECT_EQ(SFileChooserBase::AddPrefixToFileName(SString(), SString(u"TNR_12 Opening")), u"TNR_12 Opening");
}
