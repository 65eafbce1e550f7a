/*
 * Checks how a controller ties a project to the message system: while it lives, it is the message
 * id of the project and its tracks, and a document-opened message carrying that id makes the audio
 * track build its sound clips. One test follows the id through the tree and checks that it is gone
 * with the controller. The other adds an element with change events suspended, so that the clip
 * list stays empty until the message arrives.
 */
#include "AudioTestFiles.h"
#include "ElementTestSupport.h"
#include "SParamTrack.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundFile.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

class ProjectControllerTest : public BroadcastTest {
protected:
    // The pointer is not owning. The vector goes at the end of the call, but the project's tree
    // still holds the track.
    static SSeqTrack* FirstAudio(const SProjectData& project)
    {
        SSeqTrackBaseVector tracks;
        project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        return tracks.empty() ? nullptr : dynamic_cast<SSeqTrack*>(tracks.front().get());
    }
};

TEST_F(ProjectControllerTest, TheControllerIsTheMessageIdOfItsProjectWhileItLives)
{
    {
        SProjectController alone(nullptr);
        EXPECT_EQ(alone.GetProjectData(), nullptr);
    }
    SProjectData project;
    {
        SProjectController controller(&project);
        EXPECT_EQ(controller.GetProjectData(), &project);
        EXPECT_EQ(project.GetMessageID(), &controller);
        EXPECT_EQ(project.GetTrack()->GetMessageID(), &controller);
        EXPECT_EQ(FirstAudio(project)->GetMessageID(), &controller);
        EXPECT_EQ(FirstAudio(project)->GetVolumeTrack()->GetMessageID(), &controller);
        // A track that joins the project later takes the id too.
        const SSeqTrackBasePtr added =
            project.GetTrack()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio);
        EXPECT_EQ(added->GetMessageID(), &controller);
    }
    EXPECT_EQ(project.GetMessageID(), nullptr);
    EXPECT_EQ(FirstAudio(project)->GetMessageID(), nullptr);
}

TEST_F(ProjectControllerTest, OnlyItsOwnDocumentOpenedBuildsTheClips)
{
    ScopedTempDir dir;
    const auto path = dir.path() / "tone.wav";
    writeAudioFile(path, makeConstant(1, 44100 * 4, 44100, 16, 0.25), "wav");
    SSoundFile file;
    ASSERT_EQ(file.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);

    SProjectData project;
    SProjectData other;
    SProjectController controller(&project);
    SProjectController otherController(&other);
    SSeqTrack* audio = FirstAudio(project);
    {
        // Put in place without the change events that would build the clips.
        SChangesSuspender suspend;
        auto element = TestElement::Make(0, 3);
        element->SetSourceFile(&file);
        element->SetClips(2, 0.5);
        audio->AddElement(element, STime(1.0));
    }
    ASSERT_TRUE(audio->GetSoundClipVector().empty());

    // The id belongs to the other project, so this one must not react.
    B()->Broadcast(kMsgDocumentOpened, false, &otherController, nullptr, nullptr);
    EXPECT_TRUE(audio->GetSoundClipVector().empty());
    B()->Broadcast(kMsgDocumentOpened, false, &controller, nullptr, nullptr);
    ASSERT_EQ(audio->GetSoundClipVector().size(), 2u);
    EXPECT_EQ(audio->GetSoundClipVector()[0].GetStart(), STime(1.0));
    // The element starts at 1 s and lasts 3 s. Two equal clips are 1.5 s each, so the second
    // starts at 2.5 s.
    EXPECT_EQ(audio->GetSoundClipVector()[1].GetStart(), STime(2.5));
}

} // namespace
