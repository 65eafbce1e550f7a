#include "ExportMarkerSupport.h"
#include "ExportTestSupport.h"
#include "GeneratedCueSupport.h"
#include "SExportFileSegmentNaming.h"
#include "SSeqElementBlock.h"
#include "SSequenceExportList.h"

#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

// Whether any message shown holds the text.
bool Shown(const MessageLog& log, const std::string& text)
{
    return std::any_of(log.keys.begin(), log.keys.end(),
                       [&text](const std::string& key) { return key.find(text) != std::string::npos; });
}

TEST(ExportFileSegmentNaming, TemplatesAreFilledFromTheNames)
{
    struct Case {
        const char16_t* format;
        const char16_t* source;
        const char16_t* block;
        const char16_t* track;
        bool blockLabel;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"", u"Rock One", u"Intro", u"", false, u"Rock One - Intro [01;05;12]"},
        // A block named like the source (in another case) is not repeated.
        {u"", u"Rock One", u"rock one", u"", false, u"Rock One -  [01;05;12]"},
        {u"", u"", u"Intro", u"", false, u"Source Name - Intro [01;05;12]"},
        // The preferences' preview: every fallback.
        {u"", u"", u"", u"", true, u"Source Name - Block Name [01;05;12]"},
        {u"#sn - #bn", u"Rock One", u"Intro", u"", false, u"Rock One - Intro"},
        {u"#Sn #SN", u"Rock One", u"Intro", u"", false, u"#Sn Rock One"},
        {u"#TN/#BN", u"", u"Bass", u"bass", false, u"bass/"},
        {u"#DM:#DS:#DF #MN", u"", u"", u"", false, u"02:03:04 Marker Name"},
        // Text put in by one tag is searched by the later ones.
        {u"#SN", u"#BN", u"Intro", u"", false, u"Intro"},
    };
    for (const Case& c : cases) {
        SExportFileSegmentNaming naming;
        naming.SetSourceName(SString(c.source));
        naming.SetBlockName(SString(c.block));
        naming.SetTrackName(SString(c.track));
        naming.SetStartTimes(1, 5, 12);
        naming.SetDurationTimes(2, 3, 4);
        EXPECT_EQ(naming.GetFormattedFilename(SString(c.format), c.blockLabel), SString(c.expected))
            << SString(c.format);
    }
    SExportFileSegmentNaming naming(SString(u"#SN/#BN"));
    EXPECT_FALSE(naming.IsValid());
    naming.SetFormatStringToDefault();
    EXPECT_TRUE(naming.IsValid());
    EXPECT_EQ(SExportFileSegmentNaming().GetFCPFormatString(), SString(u"#MN_#SN_[#DM;#DS;#DF]"));
}

TEST(ExportSettings, QualityAndFileTypeTables)
{
    const struct {
        int32_t quality;
        uint32_t rate;
        const char16_t* text;
    } rates[] = {{0, 22050, u"22k"}, {1, 32000, u"32k"}, {2, 44100, u"44k"},
                 {3, 48000, u"48k"}, {4, 96000, u"96k"}, {7, 48000, u""}};
    for (const auto& r : rates) {
        EXPECT_EQ(SExportSettings::SampleRateForQuality(r.quality), r.rate) << r.quality;
        EXPECT_EQ(SExportSettings::QualityText(r.quality), SString(r.text)) << r.quality;
    }
    EXPECT_EQ(SExportSettings::ExtensionForFileType(0), SString(u"wav"));
    EXPECT_EQ(SExportSettings::ExtensionForFileType(1), SString(u"aiff"));
    EXPECT_TRUE(SExportSettings::ExtensionForFileType(2).IsEmpty());
}

TEST_F(ExportTest, ElementAndTrackNamesAreCleaned)
{
    SSoundFile* tone = OpenTone("tone.wav", 10.0);
    ASSERT_NE(tone, nullptr);
    tone->SetDisplayName(SString(u"AC/DC v1.2"));
    SSeqTrack* track = AudioTracks().front();
    track->SetName(SString(u"Lead"));
    SElementPtr element = AddFile(*track, tone, 65.5, 4.0);
    element->SetName(SString(u"Intro"));
    SExportSettings settings;
    const SString name = m_pController->ExportSuggestedFileName(element.get(), settings);
    EXPECT_EQ(name.Find(SString(u"AC-DC v1_2 - Intro [01;05;")), 0) << name;

    // A track under a named parent carries the parent's name first.
    SSeqTrack* group = AddAudioTrack(u"Cue 1");
    auto layer = boost::dynamic_pointer_cast<SSeqTrack>(
        group->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio));
    layer->SetName(SString(u"Bass"));
    EXPECT_EQ(m_pController->ExportSuggestedFileName(static_cast<const SSeqTrack*>(layer.get()), settings),
              SString(u"Cue 1 Bass"));
}

TEST_F(ExportTest, StrictNamingPrefixNeedsOneCueThroughout)
{
    SAppPrefs::Get()->SetStrictExportNaming(true);
    const SString appPrefix = SAppInfo::Get()->GetExportFilePrefix();
    SSoundFile* first = OpenTone("a.wav", 10.0);
    SSoundFile* second = OpenTone("b.wav", 10.0);
    ASSERT_TRUE(first && second);
    first->SetCueID(512);
    second->SetCueID(512);
    SSeqTrack* one = AudioTracks().front();
    SSeqTrack* two = AddAudioTrack(u"Two");
    AddFile(*one, first, 0.0, 4.0);
    AddFile(*two, second, 0.0, 4.0);
    const SString expected = appPrefix + SString(u"512");
    EXPECT_EQ(m_pController->StrictNamingPrefixForTrack(one), expected);
    EXPECT_EQ(m_pController->StrictNamingPrefixForFullSoundTrack(), expected);

    second->SetCueID(77);
    EXPECT_TRUE(m_pController->StrictNamingPrefixForFullSoundTrack().IsEmpty());
    second->SetCueID(0);
    EXPECT_TRUE(m_pController->StrictNamingPrefixForTrack(two).IsEmpty());
    SAppPrefs::Get()->SetStrictExportNaming(false);
    EXPECT_TRUE(m_pController->StrictNamingPrefixForTrack(one).IsEmpty());
}

// Each track, layer or block into a file: which tracks are exported by their
// enabled and solo states.
TEST_F(ExportTest, SegmentListFollowsEnabledAndSoloRules)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    SSeqTrack* one = AudioTracks().front();
    one->SetName(SString(u"One"));
    SSeqTrack* two = AddAudioTrack(u"Two");
    SSeqTrack* empty = AddAudioTrack(u"Empty");
    (void)empty;
    AddFile(*one, tone, 0.0, 4.0);
    SElementPtr block = AddFile(*two, tone, 5.0, 3.0);
    SExportSettings settings;
    const auto names = [&](int32_t type, bool suffix) {
        SSequenceExportList list(m_pController.get());
        m_pController->ExportBuildSegmentList(list, type, settings, suffix);
        std::vector<std::string> out;
        for (const SSequenceExportItem& item : list.GetItems())
            out.push_back(item.name.ToUTF8());
        return out;
    };
    EXPECT_EQ(names(kExportTypeEachTrack, false), (std::vector<std::string>{"One.wav", "Two.wav"}));
    settings.SetFileType(kExportFileAIFF);
    EXPECT_EQ(names(kExportTypeEachTrack, true), (std::vector<std::string>{"Onex.aiff", "Twox.aiff"}));
    settings.SetFileType(kExportFileWAV);
    two->SetSolo(true);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(names(kExportTypeEachTrack, false), (std::vector<std::string>{"Two.wav"}));
    two->SetSolo(false);
    one->SetEnabled(false);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(names(kExportTypeLayers, false), (std::vector<std::string>{"Two.wav"}));
    one->SetEnabled(true);

    // Selected blocks: the audio elements only, markers aside.
    block->SetSelected(true);
    auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(m_pProject->GetMasterMarkerTrack());
    markers->CreateElement(SElementBase::kMarkerElement, STime(2.0))->SetSelected(true);
    SBroadcast::Get()->BroadcastAllWaiting();
    SSequenceExportList list(m_pController.get());
    ASSERT_EQ(m_pController->ExportBuildSegmentList(list, kExportTypeSelectedBlocks, settings, false), 1u);
    EXPECT_EQ(list.GetItems().front().track, two);
    EXPECT_EQ(list.GetItems().front().range.GetStart(), STime(5.0));
    EXPECT_EQ(list.GetItems().front().range.GetEnd(), STime(8.0));

    // No exportable track: the information says so.
    settings.SetExportType(kExportTypeEachTrack);
    one->SetEnabled(false);
    two->SetEnabled(false);
    EXPECT_EQ(m_pController->ExportInfoString(settings), SString(u"EXPORT_INFO_NO_FILES_CREATED"));
}

// A cue's group track (named after the cue) with three layer tracks: one
// file for the group when each track is exported, one per layer (and none
// for the group, the layer named under it) when the layers are; strict
// naming puts the cue's prefix before every name.
TEST_F(ExportTest, GroupTracksAndLayersIntoFiles)
{
    GeneratedCueFiles files(OneBlockCue(11, "Three", 3), 1.0);
    ASSERT_TRUE(files.IsReady());
    files.File()->SetCueID(512);
    boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, files.File()));
    group->CreateLayerTracks();
    m_pProject->GetTrack()->AddChildTrack(group);
    group->AddElement(SSeqElementBlock::MakeFromCueBlocking(*files.Blocking(), 1, false), STime(0.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_TRUE(SAppPrefs::Get()->SetStrictExportNaming(true));
    const SString prefix = SAppInfo::Get()->GetExportFilePrefix() + SString(u"512 ");

    SExportSettings settings;
    for (const int32_t type : {kExportTypeEachTrack, kExportTypeLayers}) {
        SSequenceExportList list(m_pController.get());
        m_pController->ExportBuildSegmentList(list, type, settings, false);
        std::vector<SString> names;
        for (const SSequenceExportItem& item : list.GetItems()) {
            names.push_back(item.name);
            EXPECT_EQ(item.range.GetEnd(), STime(4.0));
        }
        if (type == kExportTypeEachTrack) {
            EXPECT_EQ(names, std::vector<SString>{prefix + SString(u"Three.wav")});
        } else {
            ASSERT_EQ(names.size(), 3u);
            for (const SString& name : names)
                EXPECT_EQ(name.Find(prefix + SString(u"Three Layer ")), 0) << name;
        }
    }
}

// A render that fails at the second of three files: the first stays, the
// second's partial file goes, the third is not rendered; a cancel is not
// shown, any other code is, and the post-export actions do not run.
TEST_F(ExportTest, AFailedRenderRemovesItsFileAndStopsTheList)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    ThreeTracks(tone, 4.0);
    for (const int16_t code : {static_cast<int16_t>(kUserCanceledErr), static_cast<int16_t>(-34)}) {
        std::filesystem::remove_all(Out(""));
        std::filesystem::create_directories(Out(""));
        m_Messages.keys.clear();
        m_pController->renders.clear();
        m_pController->postExport.clear();
        m_pController->failAt = 2;
        m_pController->failCode = code;
        SExportSettings settings;
        settings.SetExportType(kExportTypeEachTrack);
        settings.SetEmbedProject(false);
        EXPECT_FALSE(m_pController->ExportIntoMultiFile(settings));
        EXPECT_EQ(m_pController->renders.size(), 2u);
        EXPECT_EQ(OutFiles(), std::vector<std::string>{"A.wav"}) << code;
        EXPECT_TRUE(m_pController->postExport.empty());
        EXPECT_EQ(Shown(m_Messages, "-34 exMF"), code == -34);
        EXPECT_EQ(m_Messages.keys.size(), code == -34 ? 1u : 0u);
    }
}

// A render that reports success without a file is a failure: the export
// says so and hands no file on.
TEST_F(ExportTest, ARenderWithoutAFileIsNoSuccess)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    m_pController->writeNothing = true;
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    SExportSettings settings;
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(false);
    EXPECT_FALSE(m_pController->ExportFullSoundTrack(settings));
    EXPECT_EQ(m_pController->renders.size(), 1u);
    EXPECT_TRUE(m_pController->postExport.empty());
    EXPECT_TRUE(Shown(m_Messages, "-20 exFT")) << ::testing::PrintToString(m_Messages.keys);
    EXPECT_TRUE(OutFiles().empty());
}

// Files that are there already: never deleted, the export takes a unique
// name; only a writable audio file the user chose in a save box is replaced.
TEST_F(ExportTest, ExistingFilesAreKeptUnlessTheUserChoseThem)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    SSeqTrack* track = AudioTracks().front();
    track->SetName(SString(u"Lead"));
    AddFile(*track, tone, 0.0, 4.0);
    WriteFileBytes(Out("Lead.wav"), "not ours");
    chmod(Out("Lead.wav").c_str(), 0444);
    SExportSettings settings;
    settings.SetExportType(kExportTypeEachTrack);
    settings.SetEmbedProject(false);
    ASSERT_TRUE(m_pController->ExportIntoMultiFile(settings));
    EXPECT_EQ(ReadFileBytes(Out("Lead.wav")), "not ours");
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Lead (2).wav", "Lead.wav"}));
    ASSERT_EQ(m_pController->postExport.size(), 1u);
    EXPECT_EQ(m_pController->postExport.front().front().GetFileName(), SString(u"Lead (2).wav"));

    // ExportRange itself refuses to replace what is not a writable audio file.
    SFileSpec text = Spec("out/notes.txt");
    WriteFileBytes(Out("notes.txt"), "keep");
    EXPECT_EQ(m_pController->ExportRange(SBitFlags(), SRangeTime(STime(0.0), STime(1.0)), text, nullptr, settings),
              kFileBusyErr);
    EXPECT_EQ(ReadFileBytes(Out("notes.txt")), "keep");

    // A writable audio file chosen in the save box is replaced.
    writeAudioFile(Out("Chosen.wav"), makeSine(100, 8000, 440.0, 0.3), "wav");
    const std::string before = ReadFileBytes(Out("Chosen.wav"));
    m_Chooser.answer = Spec("out/Chosen.wav");
    settings.SetExportType(kExportTypeFullSoundtrack);
    ASSERT_TRUE(m_pController->ExportFullSoundTrack(settings));
    EXPECT_NE(ReadFileBytes(Out("Chosen.wav")), before);
    EXPECT_FALSE(std::filesystem::exists(Out("Chosen (2).wav")));
    EXPECT_EQ(m_pProject->GetExportSpec().GetFileName(), SString(u"Chosen.wav"));
}

TEST_F(ExportTest, DispatchByOperationAndType)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    SSeqTrack* track = AudioTracks().front();
    AddFile(*track, tone, 0.0, 4.0)->SetSelected(true);
    SBroadcast::Get()->BroadcastAllWaiting();
    SAppPrefs::Get()->SetEmbedProjectDataInExportedFiles(false);

    // The dialog cancelled: nothing is created and nothing is set.
    SExportSettings settings;
    settings.SetDestination(Spec("new/deeper/x.wav"));
    m_pController->dialogAnswer = kExportBoxCancelled;
    m_pController->Export(settings, false);
    EXPECT_EQ(m_pController->dialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(Path("new")));
    EXPECT_FALSE(settings.GetExported());

    // A plug-in asks: the full soundtrack to its destination, whatever the
    // type, without a dialog; the destination's folder and parents are not
    // made for it, a user's export makes them.
    m_pController->dialogAnswer = kExportBoxExport;
    settings.SetOperation(kExportOperationPlugin);
    settings.SetExportType(kExportTypeCurrentSelection);
    settings.SetDestination(Spec("out/Host Mix.wav"));
    settings.SetEmbedProject(true);
    m_pController->Export(settings, false);
    EXPECT_EQ(m_pController->dialogs, 1);
    EXPECT_TRUE(settings.GetSkipDialog());
    EXPECT_TRUE(settings.GetExported());
    ASSERT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(m_pController->renders[0].track, m_pProject->GetTrack().get()) << "the whole project";
    EXPECT_TRUE(std::filesystem::exists(Out("Host Mix.wav")));
    // The machine-wide setting is the flag's value again, and stays as it was.
    EXPECT_FALSE(settings.GetEmbedProject());
    EXPECT_FALSE(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles());
    EXPECT_TRUE(m_pController->GetExportedFilesList().empty());

    SExportSettings user;
    user.SetExportType(kExportTypeEachTrack);
    user.SetDestination(Spec("new/deeper/x.wav"));
    m_pController->Export(user, false);
    EXPECT_TRUE(std::filesystem::is_directory(Path("new/deeper")));
    EXPECT_EQ(m_pController->renders.size(), 2u);
}

// A plug-in's destination is a suggestion: an audio file in a folder that is
// there; a read-only file of that name stays and the written name goes back.
TEST_F(ExportTest, PluginDestinationsAreSuggestions)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    const auto plugin = [this](const SFileSpec& destination, SResult& result) {
        SExportSettings settings;
        settings.SetOperation(kExportOperationPlugin);
        settings.SetEmbedProject(false);
        settings.SetDestination(destination);
        settings.SetResult(&result);
        m_pController->Export(settings, false);
        return settings.GetDestination();
    };
    SResult result;
    plugin(SFileSpec(), result);
    EXPECT_EQ(result.GetCode(), SExportControllerBase::kInvalidPluginDestination);
    SResult missing;
    plugin(Spec("nowhere/mix.wav"), missing);
    EXPECT_EQ(missing.GetCode(), SExportControllerBase::kInvalidPluginDestination);
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
    EXPECT_TRUE(m_pController->renders.empty());

    WriteFileBytes(Out("mix.exe"), "program");
    SResult ok;
    EXPECT_EQ(plugin(Spec("out/mix.exe"), ok).GetFileName(), SString(u"mix.wav"));
    EXPECT_EQ(ReadFileBytes(Out("mix.exe")), "program");

    chmod(Out("mix.wav").c_str(), 0444);
    const std::string kept = ReadFileBytes(Out("mix.wav"));
    EXPECT_EQ(plugin(Spec("out/mix.wav"), ok).GetFileName(), SString(u"mix (2).wav"));
    EXPECT_EQ(ReadFileBytes(Out("mix.wav")), kept);
    EXPECT_EQ(ok.GetCode(), 0);
}

// Embedding failures are warnings with their code: the file stays, the export
// succeeds, the post-export actions run.
TEST_F(ExportTest, EmbeddingFailureIsAWarning)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    m_pController->writeText = true;
    SExportSettings settings;
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(true);
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    ASSERT_TRUE(m_pController->ExportFullSoundTrack(settings));
    EXPECT_TRUE(std::filesystem::exists(Out("Songx.wav")));
    ASSERT_EQ(m_pController->GetExportWarnings().size(), 1u);
    EXPECT_EQ(m_pController->GetExportWarnings()[0].context, SString(u"exEP"));
    EXPECT_NE(m_pController->GetExportWarnings()[0].code, 0);
    EXPECT_TRUE(Shown(m_Messages, std::to_string(m_pController->GetExportWarnings()[0].code) + " exEP"));
    EXPECT_EQ(m_pController->postExport.size(), 1u);
}

// A positive offset: the embedded project has every element that much later
// and the offset as its left edge; the project itself is unchanged.
TEST_F(ExportTest, EmbeddedProjectIsMovedByTheOffset)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 2.0, 4.0);
    writeAudioFile(Out("mix.wav"), makeSine(4000, 8000, 440.0, 0.3), "wav");
    ASSERT_EQ(m_pController->EmbedProjectFile(Spec("out/mix.wav"), STime(10.0), nullptr, nullptr), 0);
    EXPECT_EQ(AudioTracks().front()->GetElement(0)->GetStart(), STime(2.0));
    EXPECT_EQ(m_pProject->GetLeftEdgeOffset(), STime(0.0));

    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(opened.OpenEmbeddedProj(Spec("out/mix.wav"), saveType), 0);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(opened.GetLeftEdgeOffset(), STime(10.0));
    SElementVector elements;
    opened.GetAllAudioElementsInProject(elements);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->GetStart(), STime(12.0));
}

TEST_F(ExportTest, TimelineExportMakesNamesUniqueAndReportsFailures)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    tone->SetDisplayName(SString(u"Theme"));
    SSeqTrack* track = AudioTracks().front();
    AddFile(*track, tone, 0.0, 4.0);
    AddFile(*track, tone, 10.0, 4.0);
    WriteFileBytes(Out("Theme.wav"), "earlier");
    SExportSettings settings;
    settings.SetEmbedProject(false);
    m_pController->ExportTimeline(settings);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Theme (2).wav", "Theme (3).wav", "Theme.wav"}));
    EXPECT_EQ(ReadFileBytes(Out("Theme.wav")), "earlier");
    EXPECT_EQ(m_pController->postExport.size(), 1u);
    EXPECT_TRUE(settings.GetExported());

    m_pController->renders.clear();
    m_pController->failAt = 1;
    m_pController->failCode = -34;
    m_pController->ExportTimeline(settings);
    EXPECT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(OutFiles().size(), 3u);
    EXPECT_TRUE(Shown(m_Messages, "-34 exTL"));
    EXPECT_EQ(m_pController->postExport.size(), 1u) << "no post-export actions after a failure";
}

TEST_F(ExportTest, QuickExportOfTheFirstTrack)
{
    SString name;
    EXPECT_EQ(m_pController->QuickExportToFolder(Spec("out/"), &name), kFileNotFoundErr);
    EXPECT_TRUE(OutFiles().empty());

    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    tone->SetDisplayName(SString(u"Theme"));
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    WriteFileBytes(Out("Theme.aiff"), "earlier");
    ASSERT_EQ(m_pController->QuickExportToFolder(Spec("out/"), &name), 0);
    EXPECT_EQ(name, SString(u"Theme (2).aiff"));
    EXPECT_EQ(ReadFileBytes(Out("Theme.aiff")), "earlier");
    ASSERT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(m_pController->renders[0].track, AudioTracks().front());
}

TEST_F(ExportTest, RangeAndChooserEdges)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    tone->SetDisplayName(SString(u"Theme"));
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);

    SExportSettings settings;
    SResult result;
    settings.SetResult(&result);
    SFileSpec file = Spec("out/range.wav");
    EXPECT_EQ(m_pController->ExportRange(SBitFlags(), SRangeTime(STime(2.0), STime(1.0)), file, nullptr, settings),
              SExportControllerBase::kRangeEndsBeforeStart);
    EXPECT_EQ(result.GetCode(), SExportControllerBase::kRangeEndsBeforeStart);
    EXPECT_FALSE(std::filesystem::exists(Out("range.wav")));
    EXPECT_EQ(m_pController->ExportRange(SBitFlags(), SRangeTime(STime(1.0), STime(1.0)), file, nullptr, settings), 0);

    // Suggested names: "x" and the file type's extension, the remembered
    // export file left alone.
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    settings.SetUseSuggestedNames(true);
    settings.SetFileType(kExportFileAIFF);
    ASSERT_TRUE(m_pController->ExportFullSoundTrack(settings));
    EXPECT_TRUE(std::filesystem::exists(Out("Songx.aiff")));
    EXPECT_EQ(m_pProject->GetExportSpec().GetFileName(), SString(u"Song.wav"));

    // The save box cancelled: nothing is written; it showed the suggestion.
    settings.SetUseSuggestedNames(false);
    m_Chooser.answer = SFileSpec();
    const size_t renders = m_pController->renders.size();
    EXPECT_FALSE(m_pController->ExportFullSoundTrack(settings));
    EXPECT_EQ(m_pController->renders.size(), renders);
    ASSERT_EQ(m_Chooser.suggested.size(), 1u);
    EXPECT_EQ(std::filesystem::path(m_Chooser.suggested[0]).filename(), "Song.aiff");
    // The remembered place stays for the next export.
    EXPECT_EQ(m_pProject->GetExportSpec().GetPath(), Spec("out/Song.wav").GetPath());
}

// The selection is rendered from a copy holding the selected elements only.
TEST_F(ExportTest, SelectionRendersACopyOfTheSelectedElements)
{
    SSeqTrack* track = SecondOfTwoSelected();
    ASSERT_NE(track, nullptr);
    SExportSettings settings;
    settings.SetExportType(kExportTypeCurrentSelection);
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(false);
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    ASSERT_TRUE(m_pController->ExportCurrentSelection(settings));
    ASSERT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(m_pController->renders[0].elements, 1u);
    EXPECT_EQ(m_pController->renders[0].range.GetStart(), STime(6.0));
    EXPECT_EQ(m_pController->renders[0].range.GetEnd(), STime(9.0));
    EXPECT_NE(m_pController->renders[0].track, m_pProject->GetTrack().get());
    EXPECT_EQ(track->GetNumElements(), 2u) << "the project is untouched";
}

// Markers go into every written file at positions from the rendered range's
// start, after the embedded project; a marker failure is a warning with its
// code and the export goes on.
TEST_F(ExportTest, MarkersFollowTheRenderedRange)
{
    ASSERT_NE(SecondOfTwoSelected(), nullptr);
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    SExportSettings settings;
    settings.SetExportType(kExportTypeCurrentSelection);
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(true);
    settings.SetExportMarkers(true);
    settings.SetMarkerTarget(kExportMarkerTargetVegas);
    settings.SetMarkerResolution(kExportMarkersFile);
    ASSERT_TRUE(m_pController->ExportCurrentSelection(settings));
    EXPECT_TRUE(m_pController->GetExportWarnings().empty());
    EXPECT_EQ(ChunkMarkersOf(Out("Songx.wav")), (ReadMarkers{{0, "Cue"}, {144000, "Cue"}}));
    SProjectData reopened;
    eProjectSaveType saveType = kSaveTypeNone;
    EXPECT_EQ(reopened.OpenEmbeddedProj(Spec("out/Songx.wav"), saveType), 0);

    m_pController->writeText = true;
    ASSERT_TRUE(m_pController->ExportCurrentSelection(settings));
    std::vector<SString> contexts;
    for (const SExportWarning& warning : m_pController->GetExportWarnings()) {
        contexts.push_back(warning.context);
        EXPECT_NE(warning.code, 0);
    }
    EXPECT_EQ(contexts, (std::vector<SString>{SString(u"exEP"), SString(u"exMK")}));
    EXPECT_TRUE(Shown(m_Messages, " exMK"));
    EXPECT_EQ(m_pController->postExport.size(), 2u);
}

// An imported editor project: the folder comes from the host settings (the
// source's folder with a subfolder, a chosen folder, or a set folder); a
// file of the suggested name there is kept and the export takes a new name.
TEST_F(ExportTest, ImportedProjectsExportBesideTheirSource)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    tone->SetDisplayName(SString(u"Theme"));
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    std::filesystem::create_directories(Path("editor"));
    m_pProject->GetExternalSourceInfo()->SetSourceFile(Spec("editor/cut.fcpxml"));
    const auto exportOnce = [this]() {
        SExportSettings settings;
        settings.SetOperation(kExportOperationImported);
        settings.SetEmbedProject(false);
        return m_pController->ExportFullSoundTrack(settings);
    };

    ASSERT_TRUE(SUserPrefs::Get()->SetFCPExportFolderType(0));
    ASSERT_TRUE(exportOnce());
    EXPECT_TRUE(std::filesystem::exists(Path("editor/Tenorfield Pro/Theme.wav")));

    ASSERT_TRUE(SUserPrefs::Get()->SetFCPExportFolderType(2));
    ASSERT_TRUE(SUserPrefs::Get()->SetFCPExportFolderPath(SString::FromUTF8(Out("").string())));
    m_pProject->SetExportSpec(SFileSpec());
    WriteFileBytes(Out("Theme.wav"), "not ours");
    ASSERT_TRUE(exportOnce());
    EXPECT_EQ(ReadFileBytes(Out("Theme.wav")), "not ours");
    EXPECT_TRUE(std::filesystem::exists(Out("Theme (2).wav")));

    ASSERT_TRUE(SUserPrefs::Get()->SetFCPExportFolderType(1));
    m_Chooser.answer = SFileSpec();
    const size_t renders = m_pController->renders.size();
    EXPECT_FALSE(exportOnce());
    EXPECT_EQ(m_pController->renders.size(), renders);
    ASSERT_FALSE(m_Chooser.titles.empty());
    EXPECT_EQ(m_Chooser.titles.back(), "Choose where to save the exported file(s)");

    // A source whose folder is not there: no folder is made from the
    // imported path; the user is asked where the file goes.
    ASSERT_TRUE(SUserPrefs::Get()->SetFCPExportFolderType(0));
    m_pProject->GetExternalSourceInfo()->SetSourceFile(Spec("gone/deeper/cut.fcpxml"));
    m_Chooser.titles.clear();
    EXPECT_FALSE(exportOnce());
    EXPECT_FALSE(std::filesystem::exists(Path("gone")));
    EXPECT_EQ(m_Chooser.titles, std::vector<std::string>{"Choose where to save the exported file(s)"});
    EXPECT_EQ(m_pController->renders.size(), renders);
    std::filesystem::create_directories(Path("chosen"));
    m_Chooser.answer = Spec("chosen/");
    ASSERT_TRUE(exportOnce());
    EXPECT_TRUE(std::filesystem::exists(Path("chosen/Theme.wav")));
    EXPECT_FALSE(std::filesystem::exists(Path("gone")));
}

// A cue of three layers on its group track, for the layer cases below: its
// block at 2 s to 6 s, copied into each layer track.
class LayeredCueExportTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_pFiles = std::make_unique<GeneratedCueFiles>(OneBlockCue(11, "Three", 3), 1.0);
        ASSERT_TRUE(m_pFiles->IsReady());
        m_pGroup.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_pFiles->File()));
        m_pGroup->CreateLayerTracks();
        m_pProject->GetTrack()->AddChildTrack(m_pGroup);
        m_pGroup->AddElement(SSeqElementBlock::MakeFromCueBlocking(*m_pFiles->Blocking(), 1, false), STime(2.0));
        SBroadcast::Get()->BroadcastAllWaiting();
        ASSERT_EQ(Layers(*m_pGroup).size(), 3u);
        for (SSeqTrackEdit* layer : Layers(*m_pGroup))
            ASSERT_EQ(layer->GetNumElements(), 1u);
    }
    void TearDown() override
    {
        m_pGroup.reset();
        ExportTest::TearDown();
        m_pFiles.reset();
    }
    static std::vector<SSeqTrackEdit*> Layers(const SSeqTrack& group)
    {
        SSeqTrackBaseVector tracks;
        group.GetChildTracks(tracks, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack, false);
        std::vector<SSeqTrackEdit*> layers;
        for (const SSeqTrackBasePtr& track : tracks)
            if (auto* layer = dynamic_cast<SSeqTrackEdit*>(track.get()))
                layers.push_back(layer);
        return layers;
    }

    std::unique_ptr<GeneratedCueFiles> m_pFiles;
    boost::shared_ptr<SSeqTrack> m_pGroup;
};

// A positive offset moves every element of the embedded project, the layer
// elements of a cue with its group element.
TEST_F(LayeredCueExportTest, AnEmbeddedProjectWithAnOffsetKeepsTheLayers)
{
    writeAudioFile(Out("mix.wav"), makeSine(4000, 8000, 440.0, 0.3), "wav");
    ASSERT_EQ(m_pController->EmbedProjectFile(Spec("out/mix.wav"), STime(10.0), nullptr, nullptr), 0);
    for (SSeqTrackEdit* layer : Layers(*m_pGroup))
        EXPECT_EQ(layer->GetNumElements(), 1u) << "the project is unchanged";

    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(opened.OpenEmbeddedProj(Spec("out/mix.wav"), saveType), 0);
    SBroadcast::Get()->BroadcastAllWaiting();
    SSeqTrackBaseVector groups;
    opened.GetTrack()->GetChildTracks(groups, SSeqTrackBase::kUsageGroup, SSeqTrackBase::kAnyTrack, false);
    ASSERT_EQ(groups.size(), 1u);
    const auto* group = dynamic_cast<SSeqTrack*>(groups[0].get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNumElements(), 1u);
    EXPECT_EQ(group->GetElement(0)->GetStart(), STime(12.0));
    const auto layers = Layers(*group);
    ASSERT_EQ(layers.size(), 3u);
    for (SSeqTrackEdit* layer : layers) {
        ASSERT_EQ(layer->GetNumElements(), 1u);
        EXPECT_EQ(layer->GetElement(0)->GetStart(), STime(12.0));
        EXPECT_EQ(layer->GetElement(0)->GetEnd(), group->GetElement(0)->GetEnd());
    }
}

// A selection of one layer element alone exports that element: the group
// element over it is left out, the element itself stays.
TEST_F(LayeredCueExportTest, ASelectedLayerElementAloneIsExported)
{
    Layers(*m_pGroup)[1]->GetElement(0)->SetSelected(true);
    SBroadcast::Get()->BroadcastAllWaiting();
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    SExportSettings settings;
    settings.SetExportType(kExportTypeCurrentSelection);
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(false);
    ASSERT_TRUE(m_pController->ExportCurrentSelection(settings));
    ASSERT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(m_pController->renders[0].elements, 1u);
    EXPECT_EQ(m_pController->renders[0].range.GetStart(), STime(2.0));
    EXPECT_EQ(m_pController->renders[0].range.GetEnd(), m_pGroup->GetElement(0)->GetEnd());
    for (SSeqTrackEdit* layer : Layers(*m_pGroup))
        EXPECT_EQ(layer->GetNumElements(), 1u) << "the project is unchanged";
}

} // namespace
