// A cue opened by the sound-file manager from a library (its block file and
// its WAV files, one per layer) fitted on the timeline as a vantrel element.
#include "VantrelCueFixture.h"

#include "SErrorCodes.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"

#include <gtest/gtest.h>

using namespace tf::test;
using namespace vantreltest;

namespace {

class VantrelOpenCueTest : public VantrelCueFixture {};

TEST_F(VantrelOpenCueTest, AnOpenedCueIsFittedToFortyFiveSeconds)
{
    SSoundFile* file = nullptr;
    ASSERT_EQ(
        m_Mgr->OpenCue(2, &file, SSoundFileMgr::kLayersRequired, SSoundFileFlags::kDocumentUsage, SStretchSettings()),
        kNoErr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->HasBlocking());
    EXPECT_EQ(file->NumberOfChildLayers(), 2u);

    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    SSeqElementVantrelPtr e = SSeqElementVantrel::Make(STime(45.0), file, false);
    track.AddElement(e, STime(0.0));
    Tick();
    ASSERT_TRUE(e->HasKiru());
    EXPECT_EQ(e->GetVersionIndex(), 0);
    EXPECT_EQ(e->GetName(false).ToUTF8(), "Intro 1");
    EXPECT_GT(e->GetLength(), STime(44.5));
    EXPECT_LE(e->GetLength(), STime(45.5));
    // The track plays the version: its clips cover the element from the file.
    const SSoundClipVector& clips = track.GetSoundClipVector();
    ASSERT_EQ(clips.size(), e->GetNumSoundClips());
    STime at(0.0);
    for (const SSoundClip& clip : clips) {
        EXPECT_EQ(clip.GetSourceFile(), file);
        EXPECT_EQ(clip.GetStart(), at);
        EXPECT_LE(clip.GetSourceRange().GetEnd(), file->GetFileLength());
        at = clip.GetStop();
    }
    EXPECT_EQ(at, e->GetEnd());
    track.ClearElements();
    Tick();
}

} // namespace
