// The main window's sends to a video editor's plug-in (plugin_host_peer):
// only the document whose music was sent closes, only once the host has the
// file, and not before its unsaved changes were asked about; a failed send
// and a send from the music-search window close no document.
#include "AudioTestFiles.h"
#include "MainWindowTestSupport.h"
#include "PluginHostPeer.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SJuceTimelineView.h"
#include "SLocation.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SPluginManager.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SText.h"
#include "TestSupport.h"
#include "WAvidStudioPluginController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// Answers every modal alert box (1 yes, 2 no, 0 cancel) and keeps its title.
class HostsAlertAnswerer : public juce::Timer {
public:
    explicit HostsAlertAnswerer(int answer) : m_Answer(answer) { startTimer(20); }
    ~HostsAlertAnswerer() override { stopTimer(); }
    void timerCallback() override
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent())) {
            texts.push_back(alert->getName().toStdString());
            alert->exitModalState(m_Answer);
        }
    }
    std::vector<std::string> texts;

private:
    int m_Answer;
};

class MainWindowHostsOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        SLocation::Get()->InitializeFolders();
        OpenStringsAndKeepMessages(m_Messages);
    }
    void TearDown() override
    {
        SPluginManager::Destroy();
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        MainWindowFixture::TearDown();
        SLocation::Destroy();
    }
    const char* ScreenshotPrefix() const override { return "MainWindowHosts_"; }

    bool Perform(juce::CommandID id) { return m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(id)); }
    // A document whose project holds a second of a tone from 0 s, and a
    // placeholder after it (an unsaved change).
    SJuceTimelineView* DocumentWithContent()
    {
        SJuceTimelineView* view = m_Window->NewDocument(nullptr);
        if (view == nullptr)
            return nullptr;
        const auto tone = m_Home.path() / ("tone" + std::to_string(m_Window->GetNumDocuments()) + ".wav");
        writeAudioFile(tone, makeSine(8000, 8000, 440.0, 0.3), "wav");
        SSoundFile* file = nullptr;
        if (SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString::FromUTF8(tone.string())), &file,
                                           SSoundFileMgr::kLayersOptional, SSoundFileFlags(1), SStretchSettings()) != 0)
            return nullptr;
        SSeqTrackBaseVector tracks;
        view->GetProjectController().GetProjectData()->GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        auto* track = tracks.empty() ? nullptr : dynamic_cast<SSeqTrack*>(tracks.front().get());
        if (track == nullptr)
            return nullptr;
        track->AddElement(SSeqElementFile::Make(STime(1.0), file), STime(0.0));
        if (!view->GetProjectController().GetTNRCommandController()->AddPlaceholder())
            return nullptr;
        SBroadcast::Get()->BroadcastAllWaiting();
        return view;
    }
    std::vector<SJuceTimelineView*> Documents() const
    {
        std::vector<SJuceTimelineView*> views;
        for (int index = 0; index < m_Window->GetNumDocuments(); ++index)
            views.push_back(m_Window->GetDocument(index));
        return views;
    }
    // A Premiere Pro host asking for new music, connected.
    SAdobePluginController* Connect()
    {
        SApplicationController::Get()->CreateNewPluginConnection(kPluginControllerAdobe);
        return SPluginManager::Get()->GetAdobePluginController();
    }

    ScopedTempDir m_Runtime;
    ScopedEnv m_RuntimeEnv{"XDG_RUNTIME_DIR", m_Runtime.path().string()};
    std::vector<std::string> m_Messages;
};

TEST_F(MainWindowHostsOnScreen, OnlyTheDocumentSentClosesAndOnlyOnceTheHostHasItsMusic)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* kept = DocumentWithContent();
    ASSERT_NE(kept, nullptr);
    SJuceTimelineView* sent = DocumentWithContent();
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(window.GetCurrentTimelineView(), sent);
    ASSERT_TRUE(sent->HasUnsavedChanges());
    const std::string folder = (m_Home.path() / "Film").string() + "/";
    {
        // The host's dialog is not there: the music never reaches it, nothing closes.
        PluginHostPeer peer({"--host", "2", "--string1", folder});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        ASSERT_NE(Connect(), nullptr);
        HostsAlertAnswerer answerer(2);
        EXPECT_TRUE(Perform(0x200E));
        EXPECT_EQ(m_Messages, std::vector<std::string>{"Error: Plug-in connection failure"});
        EXPECT_EQ(Documents(), (std::vector<SJuceTimelineView*>{kept, sent}));
        EXPECT_TRUE(answerer.texts.empty());
        EXPECT_NE(SPluginManager::Get()->GetAdobePluginController(), nullptr);
        SPluginManager::Get()->CloseConnection(SPluginManager::Get()->GetControllerType());
    }
    m_Messages.clear();
    PluginHostPeer peer({"--window", "--host", "2", "--string1", folder});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    ASSERT_NE(Connect(), nullptr);
    // The other document is selected now: the active one is what is sent.
    window.SelectDocumentTab(1, true);
    ASSERT_EQ(window.GetCurrentTimelineView(), sent);
    HostsAlertAnswerer answerer(2);
    EXPECT_TRUE(Perform(0x200E));
    const std::string record = peer.NextLine("record type=5");
    ASSERT_FALSE(record.empty());
    EXPECT_TRUE(std::filesystem::exists(PluginHostPeer::Field(record, "s1"))) << record;
    EXPECT_EQ(peer.NextLine("message"), "message \"TNR: Close Premiere dialog\" 32 0 0 0 0 0");
    // Asked about its changes (answered "No"), then closed; the other stays.
    EXPECT_EQ(answerer.texts.size(), 1u) << ::testing::PrintToString(answerer.texts);
    EXPECT_EQ(Documents(), std::vector<SJuceTimelineView*>{kept});
    EXPECT_EQ(SPluginManager::Get()->GetAdobePluginController(), nullptr);
    EXPECT_TRUE(m_Messages.empty()) << ::testing::PrintToString(m_Messages);
}

TEST_F(MainWindowHostsOnScreen, WithClipPreviewSelectedASendClosesNoDocument)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* first = DocumentWithContent();
    SJuceTimelineView* second = DocumentWithContent();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(window.GetPreviewTimelineTabs(), nullptr);
    window.GetPreviewTimelineTabs()->GetTabs().SelectTab(0);
    PumpUntil([&] { return SApplicationController::Get()->GetActiveProject() == nullptr; });
    ASSERT_EQ(window.GetCurrentTimelineView(), nullptr);
    ASSERT_EQ(window.GetCurrentDocumentIndex(), 0) << "document 0 stands for Clip Preview";

    PluginHostPeer peer({"--window", "--kind", "1", "--host", "4", "--title", "Tenorfield Pro Plug-In"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SApplicationController::Get()->CreateNewPluginConnection(kPluginControllerVegas);
    ASSERT_NE(SPluginManager::Get()->GetSonyVegasPluginController(), nullptr);
    HostsAlertAnswerer answerer(2);
    EXPECT_TRUE(Perform(0x2012));
    // The music-search window's music went (or nothing did): no document was sent, none closes.
    EXPECT_EQ(Documents(), (std::vector<SJuceTimelineView*>{first, second}));
    EXPECT_TRUE(answerer.texts.empty());
}

TEST_F(MainWindowHostsOnScreen, CancelPlugInOperationClosesTheHostsDialog)
{
    Open();
    PluginHostPeer peer({"--window", "--host", "3"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    ASSERT_NE(Connect(), nullptr);
    ASSERT_EQ(SPluginManager::Get()->GetPluginType(), kPlugInAfterEffects);
    EXPECT_TRUE(Perform(0x2013));
    // The cancel reaches the manager as a queued broadcast.
    PumpUntil([] {
        SBroadcast::Get()->BroadcastAllWaiting();
        return SPluginManager::Get()->GetAdobePluginController() == nullptr;
    });
    EXPECT_EQ(peer.NextLine("closed"), "closed");
    EXPECT_EQ(SPluginManager::Get()->GetPluginType(), kPlugInNone);
    EXPECT_EQ(SPluginManager::Get()->GetControllerType(), kPluginControllerNone);
}

TEST_F(MainWindowHostsOnScreen, CancelPlugInOperationCancelsTowardsAConnectedStudioHost)
{
    Open();
    // A Studio host whose pipe is connected: the manager holds its controller.
    SPluginManager* manager = SPluginManager::Get();
    WAvidStudioPluginController::SetConnectedState(true);
    manager->SetPluginType(kPlugInStudio);
    manager->SetRunningState(true);
    manager->Init();
    WAvidStudioPluginController::SetConnectedState(false);
    ASSERT_NE(manager->GetPinnacleController(), nullptr);
    manager->SetProjectSendState(u"Wait");
    EXPECT_TRUE(Perform(0x2013));
    // The host's next result request gets the cancel, and the program leaves the host's mode.
    EXPECT_TRUE(PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        return manager->GetProjectSendState() == SString(u"OK||||-Cancel");
    }));
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
    EXPECT_FALSE(manager->IsRunning());
}

} // namespace
} // namespace tf::test
