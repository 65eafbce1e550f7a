// The application controller's shared state: the switches kept in the user settings, the waveform switch with its
// broadcast, the element clipboard, and the switch of the active document with its announcements.
#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SMessageListener.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <vector>

namespace tf::test {
namespace {

// The program's controller as far as this class's own work goes; documents are the program's business.
class ControllerUnderTest : public SApplicationController {
public:
    void OnPeriodicalAction() override {}
    // Counts the call and returns null, so a test can see that the controller asked for a document
    // without one being built.
    SProjectController* NewDocument(long) override
    {
        ++newDocuments;
        return nullptr;
    }
    SProjectController* OpenDocument(const SFileSpec&) override { return nullptr; }
    int newDocuments = 0;
};

// Keeps messages in the order they arrive. The tests only construct it, before the switches whose
// messages they check.
class MessageLog : public SMessageListener {
public:
    bool OnMessage(int32_t message, SMessageId* id, void*, void*) override
    {
        // Only the id's address is kept, so an entry may be compared with a live object but should
        // not be followed later.
        seen.push_back({message, id});
        return true;
    }
    struct Entry {
        int32_t message;
        SMessageId* id;
    };
    std::vector<Entry> seen;
};

class ApplicationControllerTest : public ::testing::Test {
protected:
    // Both settings objects get the same key before a test body reads or writes a setting.
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        const SString key(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");
        SUserPrefs::Get()->SetPath(key);
        SAppPrefs::Get()->SetPath(key);
    }
    // Runs after the test body's locals have gone and before m_Home is destroyed, so the shared
    // objects end while m_Home still exists.
    void TearDown() override
    {
        SApplicationController::Destroy();
        SBroadcast::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SText::Destroy();
        // The height type is static and would outlive the test: the settings test leaves it at
        // large.
        SViewExtras::SetHeightType(kTimelineHeightMedium);
    }
    ControllerUnderTest& Make()
    {
        // The tests never delete this object; Destroy in TearDown is the counterpart, and the
        // returned reference is good only until then.
        auto* controller = new ControllerUnderTest();
        SApplicationController::SetInstance(controller);
        return *controller;
    }

    ScopedHome m_Home;
};

TEST_F(ApplicationControllerTest, SwitchesComeFromAndGoToTheUserSettings)
{
    // Stored before Make, because the auto-snap value is checked before Init is called.
    ASSERT_TRUE(SUserPrefs::Get()->SetAutoSnap(false));
    ASSERT_TRUE(SUserPrefs::Get()->SetTrackHeightType(2));
    ControllerUnderTest& controller = Make();
    EXPECT_FALSE(controller.IsAutoSnap());
    EXPECT_TRUE(controller.IsAutoScroll());
    EXPECT_TRUE(controller.Init());
    // The stored 2 has become the large height by the time Init returns.
    EXPECT_EQ(SViewExtras::GetHeightType(), kTimelineHeightLarge);
    // Each call flips its switch and stores it: snap goes from false to true, scroll from true to
    // false.
    controller.OnAutoSnap();
    controller.OnAutoScroll();
    EXPECT_TRUE(controller.IsAutoSnap());
    EXPECT_TRUE(SUserPrefs::Get()->GetAutoSnap());
    EXPECT_FALSE(SUserPrefs::Get()->GetAutoScroll());
    EXPECT_NE(controller.GetTempesto(), nullptr);
    // Asked for a project with none active, the controller opens a new document.
    EXPECT_EQ(controller.GetOrOpenProject(), nullptr);
    EXPECT_EQ(controller.newDocuments, 1);
}

TEST_F(ApplicationControllerTest, HidingWaveformsTwiceComesBackAndBroadcastsEachTime)
{
    ControllerUnderTest& controller = Make();
    MessageLog log;
    // Read rather than assumed, so the test holds for either starting value: true goes to false
    // and back to true.
    const bool before = SUserPrefs::Get()->GetShowWave();
    controller.HideWaveForms();
    // Delivering after each switch keeps the count of two independent of how equal waiting
    // messages are treated.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(SUserPrefs::Get()->GetShowWave(), !before);
    // Despite its name, this state equals the show setting, not its opposite.
    EXPECT_EQ(controller.GetHideWaveformsState(), !before);
    controller.HideWaveForms();
    EXPECT_EQ(SUserPrefs::Get()->GetShowWave(), before);
    SBroadcast::Get()->BroadcastAllWaiting();
    int broadcasts = 0;
    for (const auto& entry : log.seen)
        broadcasts += entry.message == kMsgShowWaveData ? 1 : 0;
    EXPECT_EQ(broadcasts, 2);
}

TEST_F(ApplicationControllerTest, TheClipboardTakesTheShapeOfItsSourceAndEmpties)
{
    ControllerUnderTest& controller = Make();
    EXPECT_FALSE(controller.IsPasteDataAvailable());
    SElementPtr none;
    controller.AddClipboardElement(none, STime(0.0)); // no clipboard track yet: nothing happens
    SSeqTrack group(1u, nullptr);
    controller.PrepareElementClipboard(&group);
    ASSERT_NE(controller.GetElementClipboard(), nullptr);
    EXPECT_EQ(controller.GetElementClipboard()->GetUsage(), 1u);
    // The clipboard track exists but holds no element, so there is still nothing to paste.
    EXPECT_FALSE(controller.IsPasteDataAvailable());
    SSeqTrack audio(2u, nullptr);
    // Preparing again without clearing changes the clipboard's usage from 1 to 2.
    controller.PrepareElementClipboard(&audio);
    EXPECT_EQ(controller.GetElementClipboard()->GetUsage(), 2u);
    EXPECT_TRUE(controller.ClearClipboard());
    EXPECT_EQ(controller.GetElementClipboard(), nullptr);

    // The caller owns the returned track. An empty list still gives a track, of usage 2, rather
    // than null.
    std::unique_ptr<SSeqTrack> empty(controller.CreateTrackForSameCueElements({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetUsage(), 2u);
    EXPECT_EQ(empty->GetNumElements(), 0u);
}

TEST_F(ApplicationControllerTest, SwitchingTheActiveDocumentAnnouncesItOnce)
{
    ControllerUnderTest& controller = Make();
    MessageLog log;
    SProjectData project;
    SProjectController document(&project);
    controller.SetActiveProject(&document);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(controller.GetActiveProject(), &document);
    EXPECT_EQ(SBroadcast::Get()->GetActiveMessageId(), &document);
    // Stops the test here on a wrong count, since the lines below index both entries. The switch
    // comes before the start and length.
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0].message, kMsgDocumentSwitchCurrent);
    EXPECT_EQ(log.seen[0].id, &document);
    EXPECT_EQ(log.seen[1].message, kMsgTempestoStartAndLength);

    log.seen.clear();
    // Setting the document that is already active must queue nothing.
    controller.SetActiveProject(&document);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(log.seen.empty());

    // Clearing announces the switch alone, with a null id and no start and length. It also makes
    // the controller let go of the document before that local is destroyed.
    controller.SetActiveProject(nullptr);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(SBroadcast::Get()->GetActiveMessageId(), nullptr);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].message, kMsgDocumentSwitchCurrent);
    EXPECT_EQ(log.seen[0].id, nullptr);
}

} // namespace
} // namespace tf::test
