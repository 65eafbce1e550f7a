// The element clipboard outlives the document it was copied from: its
// copies hold their sound files, so that closing that project and sweeping
// the files nobody uses leaves them open, and a paste into another project
// plays them. Run under the sanitizers, this also shows that nothing is
// touched after it was freed on the way.
#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SCommandController.h"
#include "SProjectData.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SUserPrefs.h"
#include "SoundFileSupport.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ClipboardLifetimeController : public SApplicationController {
public:
    void OnPeriodicalAction() override {}
    SProjectController* NewDocument(long) override { return nullptr; }
    SProjectController* OpenDocument(const SFileSpec&) override { return nullptr; }
};

TEST(ClipboardLifetimeTest, ACopyPastedAfterItsProjectClosedPlaysItsFile)
{
    tf::test::ScopedHome home;
    tf::test::ScopedTempDir dir;
    juce::MessageManager::getInstance();
    const SString key(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");
    SUserPrefs::Get()->SetPath(key);
    SAppPrefs::Get()->SetPath(key);
    SApplicationController::SetInstance(new ClipboardLifetimeController);
    SApplicationController* application = SApplicationController::Get();

    const SFileSpec spec = tf::test::WriteNoiseWav(dir.path() / "copied.wav", 44100, 11);
    ASSERT_EQ(SSoundFileMgr::Get()->ImportSpec(spec, false), 0);
    SSoundFile* file = SSoundFileMgr::Get()->GetSoundFile(spec);
    ASSERT_NE(file, nullptr);
    {
        auto source = std::make_unique<SProjectData>();
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        ASSERT_TRUE(source->GetTrack()->AddChildTrack(track));
        ASSERT_NE(track->InsertSoundFile(file, SRangeTime(STime(1.0), STime(2.0))), nullptr);
        SBroadcast::Get()->BroadcastAllWaiting();
        application->PrepareElementClipboard(track.get());
        SElementPtr copy = track->GetElement(0)->MakeCopy();
        application->AddClipboardElement(copy, STime(0.0));
    }
    // The documents give their files up, as the last one's closing does.
    SBroadcast::Get()->BroadcastAllWaiting();
    SSoundFileMgr::Get()->CloseAllSoundFiles(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), false, true);
    SSoundFileMgr::Get()->CloseFilesNoLongerReferenced();
    ASSERT_EQ(SSoundFileMgr::Get()->GetSoundFile(spec), file) << "the clipboard's copy keeps the file";
    ASSERT_TRUE(file->IsFileOpen());

    {
        SProjectData target;
        SCommandController commands(&target);
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        ASSERT_TRUE(target.GetTrack()->AddChildTrack(track));
        ASSERT_TRUE(commands.InsertTrack(application->GetElementClipboard(), track.get(), false, STime(4.0), false,
                                         false, track.get(), false));
        SBroadcast::Get()->BroadcastAllWaiting();
        const SElementPtr pasted = track->GetElementAtTime(STime(4.5));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->GetSourceFile(), file);
        track->BuildSoundClipVector();
        EXPECT_FALSE(track->GetSoundClipVector().empty()) << "the pasted element plays";
        EXPECT_TRUE(file->IsFileOpen());
        application->ClearClipboard();
    }

    SApplicationController::Destroy();
    SSoundFileMgr::Destroy();
    SBroadcast::Destroy();
    SUserPrefs::Destroy();
    SAppPrefs::Destroy();
}

} // namespace
