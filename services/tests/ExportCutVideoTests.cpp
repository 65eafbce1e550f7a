// The cut-video export: one audio file of the soundtrack or of the selected
// music, with the markers for the chosen editor, rendered from a copy of the
// project.
#include "ExportMarkerSupport.h"
#include "ExportTestSupport.h"
#include "GeneratedCueSupport.h"
#include "SErrorCodes.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementVantrel.h"

#include <gtest/gtest.h>

#include <set>

using namespace tf::test;

namespace {

// Fixture that presets a confirmed dialog, a save path and marker settings, so a test changes only
// the input it is about and then calls ExportCutVideo. Results are read from three places: what
// the controller recorded in renders, the files on disk and the message keys.
class ExportCutVideoTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_pController->cutVideoAnswer = kExportBoxExport;
        m_Chooser.answer = Spec("out/Cut.wav");
        m_Settings.SetEmbedProject(false);
        m_Settings.SetExportMarkers(true);
        m_Settings.SetMarkerTarget(kExportMarkerTargetVegas);
        m_Settings.SetMarkerResolution(kExportMarkersFile);
    }
    // A multiset drops chunk order but keeps repeats, so count() tells how often an id occurs. Ids
    // are four characters, hence the trailing space in "cue ".
    static std::multiset<std::string> ChunkIds(const std::filesystem::path& path)
    {
        std::multiset<std::string> ids;
        for (const auto& chunk : ChunksOf(path))
            ids.insert(chunk.first);
        return ids;
    }
    // Matches part of a key, so a test can look for just an error code; with no messages the
    // result is false.
    bool Shown(const std::string& text) const
    {
        return std::any_of(m_Messages.keys.begin(), m_Messages.keys.end(),
                           [&text](const std::string& key) { return key.find(text) != std::string::npos; });
    }

    // The export also writes to this object: the folder and the exported flag are read back from
    // it. Its state carries over between calls within one test.
    SExportSettings m_Settings;
};

} // namespace

// Only the selected music: the unselected element is left out and the file
// spans the selected one; the whole soundtrack: both. The project is the
// same afterwards.
TEST_F(ExportCutVideoTest, SelectedOrWholeSoundtrackFromACopy)
{
    SSeqTrack* track = SecondOfTwoSelected();
    ASSERT_NE(track, nullptr);
    // The printed tree serves as the snapshot; comparing the text again at the end shows whether
    // the export touched the project.
    const std::string before = SProjectTreePrinter::PrintProject(*m_pProject);
    struct Case {
        ExportType type;
        size_t elements;
        double start, end;
        // Counted from the start of the rendered range, not of the project: (9.0 - 6.0) * 48000 =
        // 144000 for the selection, 9.0 * 48000 = 432000 for the whole soundtrack.
        int64_t lastMarker; // samples at 48 kHz from the file's start
    };
    const Case cases[] = {
        {kExportTypeCurrentSelection, 1, 6.0, 9.0, 144000},
        {kExportTypeFullSoundtrack, 2, 0.0, 9.0, 432000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Without removing the last round's file and clearing renders, the second case could pass
        // on results of the first.
        std::filesystem::remove(Out("Cut.wav"));
        m_pController->renders.clear();
        m_Settings.SetExportType(c.type);
        m_pController->ExportCutVideo(m_Settings);
        ASSERT_EQ(m_pController->renders.size(), 1u);
        const auto& render = m_pController->renders[0];
        EXPECT_EQ(render.elements, c.elements);
        EXPECT_EQ(render.range.GetStart(), STime(c.start));
        EXPECT_EQ(render.range.GetEnd(), STime(c.end));
        // Compares addresses only: a different track object means the render did not run on the
        // project's own track.
        EXPECT_NE(render.track, m_pProject->GetTrack().get());
        const ReadMarkers markers = ChunkMarkersOf(Out("Cut.wav"));
        // Must stop the test here, since front() and back() on an empty list are undefined.
        ASSERT_FALSE(markers.empty());
        EXPECT_EQ(markers.front(), (ReadMarker{0, "Cue"}));
        EXPECT_EQ(markers.back(), (ReadMarker{c.lastMarker, "Cue"}));
        EXPECT_EQ(m_Settings.GetExportFolder(), Spec("out/").GetPath());
        EXPECT_TRUE(m_Settings.GetExported());
    }
    EXPECT_EQ(SProjectTreePrinter::PrintProject(*m_pProject), before);
    EXPECT_EQ(track->GetNumElements(), 2u);
    EXPECT_TRUE(m_pController->postExport.empty()) << "no post-export actions";
    EXPECT_TRUE(m_Messages.keys.empty());
}

// A selected cue on a group track takes its layers along; a piece on another
// track that is not selected stays out. Timing control is on in the rendered
// copy only.
TEST_F(ExportCutVideoTest, ASelectedGroupElementExportsItsLayers)
{
    GeneratedCueFiles files(OneBlockCue(11, "Three", 3), 1.0);
    ASSERT_TRUE(files.IsReady());
    boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, files.File()));
    group->CreateLayerTracks();
    m_pProject->GetTrack()->AddChildTrack(group);
    auto cue = SSeqElementVantrel::Make(STime(4.0), files.File(), false);
    group->AddElement(cue, STime(2.0));
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    // Starts at 0.0 and lasts to 12.0, well beyond the cue at 2.0 to 6.0, so if it slipped into
    // the export both the range and the element count would be wrong.
    AddFile(*AudioTracks().front(), tone, 0.0, 12.0);
    cue->SetSelected(true);
    // Delivers waiting broadcasts before the snapshot, so changes they cause are not mistaken for
    // changes by the export.
    SBroadcast::Get()->BroadcastAllWaiting();
    const std::string before = SProjectTreePrinter::PrintProject(*m_pProject);
    // Precondition: only if timing control is off here does finding it on in the copy show that
    // the export enabled it.
    ASSERT_FALSE(cue->IsTimingControlEnabled());

    size_t layerElements = 0;
    bool timingControl = false;
    // Inspects the copied tree while the render is under way. The counters are captured by
    // reference and checked once ExportCutVideo has returned.
    m_pController->onRender = [&](SSeqTrack* copy) {
        SSeqTrackBaseVector tracks;
        copy->GetChildTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack,
                             true);
        for (const SSeqTrackBasePtr& t : tracks) {
            SElementVector elements;
            t->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement);
            for (const SElementPtr& e : elements) {
                if (e->ElementIsOnLayerTrack())
                    ++layerElements;
                // The cast gives null for other element kinds, which leave the flag as it is.
                if (auto* v = dynamic_cast<SSeqElementVantrel*>(e.get()))
                    timingControl = v->IsTimingControlEnabled();
            }
        }
    };
    m_Settings.SetExportType(kExportTypeCurrentSelection);
    m_pController->ExportCutVideo(m_Settings);
    ASSERT_EQ(m_pController->renders.size(), 1u);
    EXPECT_EQ(m_pController->renders[0].elements, 4u) << "the cue and its three layers";
    EXPECT_EQ(layerElements, 3u);
    EXPECT_TRUE(timingControl);
    EXPECT_EQ(m_pController->renders[0].range.GetStart(), STime(2.0));
    EXPECT_EQ(m_pController->renders[0].range.GetEnd(), STime(6.0));
    EXPECT_FALSE(cue->IsTimingControlEnabled());
    EXPECT_EQ(SProjectTreePrinter::PrintProject(*m_pProject), before);
}

// Each marker target writes its markers: XMP read back by exempi, chunks
// from the file's bytes, the marker list and the FCPX document beside it.
TEST_F(ExportCutVideoTest, MarkersOfTheChosenTarget)
{
    ASSERT_NE(SecondOfTwoSelected(), nullptr);
    m_Settings.SetExportType(kExportTypeCurrentSelection);
    // The selection runs from 6.0 to 9.0, so its end marker lies at 3 s * 48000 = 144000 samples.
    const ReadMarkers expected{{0, "Cue"}, {144000, "Cue"}};
    for (const ExportMarkerTarget target :
         {kExportMarkerTargetPremiere, kExportMarkerTargetFCPX, kExportMarkerTargetAvid, kExportMarkerTargetVegas}) {
        SCOPED_TRACE(target);
        // Empties the folder for each target, so a marker file left by an earlier one cannot
        // satisfy the check.
        std::filesystem::remove_all(Path("out"));
        std::filesystem::create_directories(Path("out"));
        m_Settings.SetMarkerTarget(target);
        m_pController->ExportCutVideo(m_Settings);
        EXPECT_TRUE(m_pController->GetExportWarnings().empty());
        const auto beside = [this](const char* name) { return ReadFileBytes(Out(name)); };
        switch (target) {
        case kExportMarkerTargetPremiere: {
            const XmpMarkersRead xmp = XmpMarkersOf(Out("Cut.wav"));
            EXPECT_TRUE(xmp.found);
            EXPECT_EQ(xmp.markers, expected);
            // Premiere gets XMP without cue chunks; the default branch checks the reverse for
            // Vegas.
            EXPECT_EQ(ChunkIds(Out("Cut.wav")).count("cue "), 0u);
            break;
        }
        case kExportMarkerTargetFCPX:
            EXPECT_NE(beside("Cut.fcpxml").find("<marker"), std::string::npos);
            break;
        case kExportMarkerTargetAvid:
            // 144000 samples are 3 s, and a whole second leaves the frame field at 00 whatever the
            // frame rate.
            EXPECT_NE(beside("Cut.txt").find("00:00:03:00"), std::string::npos) << beside("Cut.txt");
            break;
        default:
            EXPECT_EQ(ChunkMarkersOf(Out("Cut.wav")), expected);
            EXPECT_FALSE(XmpMarkersOf(Out("Cut.wav")).found);
        }
    }
}

// A cancelled dialog or save box, a target or file type the export does not
// know, and nothing to export write nothing; nothing to export is said
// before the save box. A failed render is reported with "exMV".
TEST_F(ExportCutVideoTest, NothingIsWrittenUnlessTheUserExports)
{
    SSeqTrack* track = SecondOfTwoSelected();
    ASSERT_NE(track, nullptr);
    m_pController->cutVideoAnswer = kExportBoxCancelled;
    m_pController->ExportCutVideo(m_Settings);
    EXPECT_EQ(m_pController->cutVideoDialogs, 1);
    // No suggested name means the save box was never reached.
    EXPECT_TRUE(m_Chooser.suggested.empty());

    m_pController->cutVideoAnswer = kExportBoxExport;
    // An empty file spec stands for a cancelled save box; the box itself was opened, so suggested
    // grows to one.
    m_Chooser.answer = SFileSpec();
    m_pController->ExportCutVideo(m_Settings);
    EXPECT_EQ(m_Chooser.suggested.size(), 1u);

    m_Chooser.answer = Spec("out/Cut.wav");
    m_Settings.SetMarkerTarget(static_cast<ExportMarkerTarget>(4));
    m_pController->ExportCutVideo(m_Settings);
    m_Settings.SetMarkerTarget(kExportMarkerTargetVegas);
    m_Settings.SetFileType(static_cast<ExportFileType>(2));
    m_pController->ExportCutVideo(m_Settings);
    m_Settings.SetFileType(kExportFileWAV);
    // Still one from the step before: both unknown values are turned down ahead of the save box.
    // The checks below cover all four attempts, as nothing was cleared in between.
    EXPECT_EQ(m_Chooser.suggested.size(), 1u);
    EXPECT_TRUE(m_pController->renders.empty());
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_TRUE(m_Messages.keys.empty());
    EXPECT_FALSE(m_Settings.GetExported());

    // Element 1 was the only selected one, so the current selection is now empty.
    track->GetElement(1)->SetSelected(false);
    m_Settings.SetExportType(kExportTypeCurrentSelection);
    m_pController->ExportCutVideo(m_Settings);
    EXPECT_EQ(m_Chooser.suggested.size(), 1u) << "no save box for nothing";
    EXPECT_TRUE(m_pController->renders.empty());
    EXPECT_TRUE(Shown("SM_NOTHING_TO_EXPORT"));

    // Drops the earlier message, so the last check sees only what the failed render reports.
    m_Messages.keys.clear();
    track->GetElement(1)->SetSelected(true);
    // No render has been recorded so far, so the failure hits the first one; it is still counted
    // in renders.
    m_pController->failAt = 1;
    m_pController->failCode = kWriteErr;
    m_pController->ExportCutVideo(m_Settings);
    EXPECT_EQ(m_pController->renders.size(), 1u);
    EXPECT_TRUE(OutFiles().empty()) << "the partial file is removed";
    EXPECT_TRUE(Shown(" exMV"));
}
