// Undo steps of one track when other tracks come and go without a step: the
// video's audio imported and removed, the timeline preview's track taken
// away and put back. Undo and redo must change the step's own track and
// leave every other track as it stands. Also the changes that make no step
// (the video's audio, timing control, protect) mark the document, and a
// closing document takes its video-audio track with it.
#include "CVideoExport.h"
#include "EditCommandsSupport.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SSeqElementVantrel.h"
#include "VideoFixtures.h"

#include <functional>
#include <vector>

namespace {

using tf::test::EditCommandsFixture;

class EditCommandsUndoTest : public EditCommandsFixture {
protected:
    void SetUp() override
    {
        EditCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        CVideoExport::RegisterWithEngine();
        // No question: the sound goes to "Tenorfield Pro" of the documents folder.
        SLocation::Get()->SetFolder(kFolderDocuments, Folder(m_Dir.path() / "Documents"));
        SMessageDialogBase::SetDontShow(kTellVideoAudioLocation, true);
    }
    void TearDown() override
    {
        SMessageDialogBase::SetShow(kTellVideoAudioLocation);
        SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec());
        EditCommandsFixture::TearDown();
    }

    // A short video with sound, the project's reference video.
    SFileSpec SetVideo()
    {
        const std::string path = (m_Dir.path() / "scene.avi").string();
        EXPECT_TRUE(tf::test::MakeTestVideo(path, tf::test::TestVideo{}));
        const SFileSpec video(SString::FromUTF8(path));
        Project().SetRefVideo(video);
        return video;
    }
    bool ImportVideoAudio()
    {
        const bool imported = Commands().ImportVideoAudio(Project().GetRefVideo());
        Tick();
        return imported;
    }
    // The preview track of the timeline preview, made from a one-file track.
    bool ShowPreview()
    {
        if (m_pPreviewSource == nullptr) {
            m_pPreviewSource = std::make_unique<SSeqTrack>(SSeqTrackBase::kUsageAudio, nullptr);
            AddFile(*m_pPreviewSource, Wav("preview.wav", 2.0), 0.0);
        }
        const bool shown = Commands().InsertTrackForPreview(m_pPreviewSource.get());
        Tick();
        return shown;
    }
    // Every track of the tree, depth first: the objects and their printed forms.
    std::vector<SSeqTrackBasePtr> Tracks()
    {
        SSeqTrackBaseVector tracks;
        Project().GetTrack()->GetChildTracks(tracks, 0, SSeqTrackBase::kAnyTrack, true);
        return tracks;
    }
    static std::vector<std::string> Printed(const std::vector<SSeqTrackBasePtr>& tracks)
    {
        std::vector<std::string> printed;
        for (const SSeqTrackBasePtr& track : tracks)
            printed.push_back(SProjectTreePrinter::PrintTrack(*track));
        return printed;
    }
    static std::string Print(const SSeqTrackBasePtr& track) { return SProjectTreePrinter::PrintTrack(*track); }
    // The tracks that come and go without a step: the video-audio tracks
    // and the preview track.
    std::vector<SSeqTrackBasePtr> StepLess()
    {
        std::vector<SSeqTrackBasePtr> tracks = Commands().GetVideoAudioTracks();
        if (const SSeqTrackBasePtr preview = Project().GetPreviewTrack())
            tracks.push_back(preview);
        return tracks;
    }
    // The printed forms of every other track, depth first.
    std::vector<std::string> PrintedOrdinary()
    {
        const std::vector<SSeqTrackBasePtr> stepLess = StepLess();
        const auto isStepLess = [&](const SSeqTrackBase* track) {
            for (; track != nullptr; track = track->GetParentTrack())
                for (const SSeqTrackBasePtr& other : stepLess)
                    if (other.get() == track)
                        return true;
            return false;
        };
        std::vector<std::string> printed;
        for (const SSeqTrackBasePtr& track : Tracks())
            if (!isStepLess(track.get()))
                printed.push_back(Print(track));
        return printed;
    }
    // Where the program puts them: the video's audio first, the preview last.
    void ExpectStepLessInPlace(const std::vector<SSeqTrackBasePtr>& stepLess)
    {
        const SSeqTrackBaseVector& children = Project().GetTrack()->GetChildTracks();
        for (const SSeqTrackBasePtr& track : stepLess) {
            ASSERT_FALSE(children.empty());
            if (track->IsUsage(SSeqTrackBase::kUsagePreview))
                EXPECT_EQ(children.back(), track) << Tree();
            else
                EXPECT_EQ(children.front(), track) << Tree();
        }
    }

    std::unique_ptr<SSeqTrack> m_pPreviewSource;
};

// What comes before the tracks of the step (may be nothing) and the change
// without a step between the edit and its undo.
class EditCommandsUndoChangeTest;
struct Change {
    const char* name;
    std::function<void(EditCommandsUndoChangeTest&)> before;
    std::function<void(EditCommandsUndoChangeTest&)> change;
};

class EditCommandsUndoChangeTest : public EditCommandsUndoTest, public ::testing::WithParamInterface<Change> {
public:
    // The fixture's helpers for the table's functions.
    using EditCommandsUndoTest::ImportVideoAudio;
    using EditCommandsUndoTest::SetVideo;
    using EditCommandsUndoTest::ShowPreview;
    STNRCommandController& TheCommands() { return Commands(); }
    void Deliver() { Tick(); }
};

TEST_P(EditCommandsUndoChangeTest, UndoAndRedoChangeOnlyTheStepsTrack)
{
    GetParam().before(*this);
    ASSERT_FALSE(HasFailure());
    const boost::shared_ptr<SSeqTrack> a = AddTrack("A");
    const boost::shared_ptr<SSeqTrack> b = AddTrack("B");
    AddElement(*a, 0.0, 3.0);
    const SElementPtr shortened = AddElement(*b, 0.0, 4.0);
    Tick();
    const std::string aAsItWas = Print(a);
    const std::string bAsItWas = Print(b);

    ASSERT_TRUE(Commands().ElementExtendRight(shortened, STime(-1.0)));
    Tick();
    ASSERT_EQ(b->GetLength(), STime(3.0));
    const std::string bShortened = Print(b);

    GetParam().change(*this);
    ASSERT_FALSE(HasFailure());
    // The step's track goes back and forth; every other track stays the
    // object it is, as it is.
    const std::vector<SSeqTrackBasePtr> others = [&] {
        std::vector<SSeqTrackBasePtr> tracks;
        for (const SSeqTrackBasePtr& track : Tracks())
            if (track != b && track->GetParentTrack() != b.get())
                tracks.push_back(track);
        return tracks;
    }();
    const std::vector<std::string> othersPrinted = Printed(others);

    ASSERT_TRUE(Undo().Undo());
    Tick();
    EXPECT_EQ(Print(b), bAsItWas);
    EXPECT_EQ(Print(a), aAsItWas);
    EXPECT_EQ(b->GetLength(), STime(4.0));
    EXPECT_EQ(a->GetLength(), STime(3.0));
    std::vector<SSeqTrackBasePtr> now = Tracks();
    for (size_t i = 0; i < others.size(); ++i) {
        EXPECT_NE(std::find(now.begin(), now.end(), others[i]), now.end()) << i;
        EXPECT_EQ(Print(others[i]), othersPrinted[i]) << i;
    }

    ASSERT_TRUE(Undo().Redo());
    Tick();
    EXPECT_EQ(Print(b), bShortened);
    EXPECT_EQ(Print(a), aAsItWas);
    now = Tracks();
    for (size_t i = 0; i < others.size(); ++i) {
        EXPECT_NE(std::find(now.begin(), now.end(), others[i]), now.end()) << i;
        EXPECT_EQ(Print(others[i]), othersPrinted[i]) << i;
    }
}

// A step over the whole tree (a track added) keeps the tracks that changed
// without a step after it as they stand now, on undo and on redo.
TEST_P(EditCommandsUndoChangeTest, AWholeTreeStepLeavesTheTracksChangedWithoutAStep)
{
    GetParam().before(*this);
    ASSERT_FALSE(HasFailure());
    AddElement(*AddTrack("A"), 0.0, 3.0);
    Tick();
    const std::vector<std::string> beforeStep = PrintedOrdinary();

    ASSERT_TRUE(Commands().AddTrack());
    Tick();
    const std::vector<std::string> afterStep = PrintedOrdinary();
    ASSERT_NE(afterStep, beforeStep);

    GetParam().change(*this);
    ASSERT_FALSE(HasFailure());
    const std::vector<SSeqTrackBasePtr> stepLess = StepLess();
    const std::vector<std::string> stepLessPrinted = Printed(stepLess);
    const auto expectStepLessAsTheyAre = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<SSeqTrackBasePtr> now = StepLess();
        EXPECT_EQ(now, stepLess);
        EXPECT_EQ(Printed(now), stepLessPrinted);
        ExpectStepLessInPlace(now);
    };
    ExpectStepLessInPlace(stepLess);

    ASSERT_TRUE(Undo().Undo());
    Tick();
    EXPECT_EQ(PrintedOrdinary(), beforeStep);
    expectStepLessAsTheyAre("undone");

    ASSERT_TRUE(Undo().Redo());
    Tick();
    EXPECT_EQ(PrintedOrdinary(), afterStep);
    expectStepLessAsTheyAre("redone");
}

INSTANTIATE_TEST_SUITE_P(
    WithoutAStep, EditCommandsUndoChangeTest,
    ::testing::Values(Change{"VideoAudioImported", [](EditCommandsUndoChangeTest& t) { t.SetVideo(); },
                             [](EditCommandsUndoChangeTest& t) {
                                 ASSERT_TRUE(t.ImportVideoAudio());
                                 ASSERT_EQ(t.TheCommands().GetVideoAudioTracks().size(), 1u);
                             }},
                      Change{"VideoAudioRemoved",
                             [](EditCommandsUndoChangeTest& t) {
                                 t.SetVideo();
                                 ASSERT_TRUE(t.ImportVideoAudio());
                             },
                             [](EditCommandsUndoChangeTest& t) {
                                 ASSERT_TRUE(t.TheCommands().RemoveVideoAudioTrack());
                                 t.Deliver();
                                 ASSERT_TRUE(t.TheCommands().GetVideoAudioTracks().empty());
                             }},
                      Change{"PreviewTrackGone", [](EditCommandsUndoChangeTest& t) { ASSERT_TRUE(t.ShowPreview()); },
                             [](EditCommandsUndoChangeTest& t) {
                                 t.TheCommands().DeletePreviewTrack();
                                 t.Deliver();
                             }},
                      Change{"PreviewTrackMade", [](EditCommandsUndoChangeTest&) {},
                             [](EditCommandsUndoChangeTest& t) { ASSERT_TRUE(t.ShowPreview()); }},
                      Change{"PreviewTrackMadeAgain",
                             [](EditCommandsUndoChangeTest& t) { ASSERT_TRUE(t.ShowPreview()); },
                             [](EditCommandsUndoChangeTest& t) { ASSERT_TRUE(t.ShowPreview()); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// A duplicate is a track of its own: a step on the copy, undone, changes
// the copy and leaves the original alone.
TEST_F(EditCommandsUndoTest, UndoOnADuplicateLeavesTheOriginal)
{
    const boost::shared_ptr<SSeqTrack> a = AddTrack("A");
    AddElement(*a, 0.0, 3.0);
    Tick();
    Commands().DeselectSelectedTracks();
    a->SetSelected(true);
    ASSERT_TRUE(Commands().DuplicateSelectedTracks());
    Tick();
    const boost::shared_ptr<SSeqTrack> copy = Track("A.1");
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, a);
    const std::string original = Print(a);
    const std::string copied = Print(copy);
    SElementVector elements;
    copy->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement);
    ASSERT_EQ(elements.size(), 1u);
    ASSERT_TRUE(Commands().ElementExtendRight(elements.front(), STime(-1.0)));
    Tick();
    ASSERT_EQ(copy->GetLength(), STime(2.0));

    ASSERT_TRUE(Undo().Undo());
    Tick();
    EXPECT_EQ(Print(copy), copied);
    EXPECT_EQ(Print(a), original);
    EXPECT_EQ(copy->GetLength(), STime(3.0));
}

// A whole-tree step that itself takes the video-audio track away brings
// it back when undone, while the preview made after it stays.
TEST_F(EditCommandsUndoTest, AStepThatRemovesTheVideoAudioTrackPutsItBack)
{
    SetVideo();
    ASSERT_TRUE(ImportVideoAudio());
    AddElement(*AddTrack("A"), 0.0, 3.0);
    Tick();
    const SSeqTrackBasePtr video = Commands().GetVideoAudioTracks().front();
    Commands().DeselectSelectedTracks();
    video->SetSelected(true);
    const std::string selected = Print(video);
    ASSERT_TRUE(Commands().RemoveSelectedTracks());
    Tick();
    ASSERT_TRUE(Commands().GetVideoAudioTracks().empty());
    ASSERT_TRUE(ShowPreview());
    const SSeqTrackBasePtr preview = Project().GetPreviewTrack();
    const std::string previewPrinted = Print(preview);

    ASSERT_TRUE(Undo().Undo());
    Tick();
    const SSeqTrackBaseVector back = Commands().GetVideoAudioTracks();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Print(back.front()), selected);
    EXPECT_EQ(Project().GetPreviewTrack(), preview);
    EXPECT_EQ(Print(preview), previewPrinted);
    ExpectStepLessInPlace({back.front(), preview});

    ASSERT_TRUE(Undo().Redo());
    Tick();
    EXPECT_TRUE(Commands().GetVideoAudioTracks().empty());
    EXPECT_EQ(Project().GetPreviewTrack(), preview);
    EXPECT_EQ(Print(preview), previewPrinted);
}

TEST_F(EditCommandsUndoTest, ChangesWithoutAStepMarkTheDocument)
{
    SetVideo();
    const boost::shared_ptr<SSeqTrack> cue = AddTrack("Cue");
    const SElementPtr placeholder = AddElement(*cue, 0.0, 4.0);
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(placeholder.get());
    ASSERT_NE(vantrel, nullptr);
    Tick();
    const int steps = Steps();

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"import of the video's audio", [&] { ASSERT_TRUE(ImportVideoAudio()); }},
        {"removal of the video's audio", [&] { ASSERT_TRUE(Commands().RemoveVideoAudioTrack()); }},
        {"timing control",
         [&] {
             SelectOnly({placeholder});
             Commands().SetTimingControlOnSelection(true);
             ASSERT_TRUE(vantrel->IsTimingControlEnabled());
         }},
        {"protect",
         [&] {
             Commands().SetSectionLockOnElement(*vantrel, true);
             ASSERT_TRUE(vantrel->IsSectionLockOn());
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Undo().MarkSaved();
        ASSERT_FALSE(Undo().HasUnsavedChanges());
        change();
        Tick();
        EXPECT_TRUE(Undo().HasUnsavedChanges());
    }
    // None of them is an undo step.
    EXPECT_EQ(Steps(), steps);

    // The same state again is no change.
    Undo().MarkSaved();
    Commands().SetTimingControlOnSelection(true);
    Commands().SetSectionLockOnElement(*vantrel, true);
    EXPECT_FALSE(Undo().HasUnsavedChanges());
}

TEST_F(EditCommandsUndoTest, AClosingDocumentTakesItsVideoAudioTrackAway)
{
    SetVideo();
    ASSERT_TRUE(ImportVideoAudio());
    const SSeqTrackBasePtr video = Commands().GetVideoAudioTracks().front();
    ASSERT_EQ(video->GetParentTrack(), Project().GetTrack().get());
    // The controllers go; the project stays behind for a look.
    m_pDoc.reset();
    for (const SSeqTrackBasePtr& track : m_pData->GetTrack()->GetChildTracks())
        EXPECT_NE(track->GetFullUsage(), STNRCommandController::kVideoAudioTrackUsage);
    EXPECT_EQ(video->GetParentTrack(), nullptr);
}

} // namespace
