// The main window's send to the Studio host (Export to Pinnacle Studio): the
// stand-in plug-in's server end connects the program's Studio exchange, and
// the command sends the active document, closing it only once it was sent.
#include "GuiTestSupport.h"
#include "MainWindowTestSupport.h"
#include "StudioPipeTestSupport.h"

#include "SAppInfo.h"
#include "SBroadcast.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "SPluginManager.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "STNRProjectController.h"
#include "TestSupport.h"
#include "WAvidStudioPluginController.h"

#include <gtest/gtest.h>

#include <optional>

namespace tf::test {
namespace {

class StudioSendOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        m_SavedState = SAppInfo::Get()->GetAppState();
        SAppInfo::Get()->SetAppState(kAppStateLibrariesDetected);
        m_Pipe.emplace();
        m_Pipe->SetTimeouts(3000, 10000);
        ASSERT_TRUE(m_Pipe->Create());
        ASSERT_TRUE(m_Pipe->Listen());
        Open();
    }
    void TearDown() override
    {
        SPluginManager::Destroy();
        m_Pipe.reset();
        SAppInfo::Get()->SetAppState(m_SavedState);
        MainWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "StudioSend_"; }
    std::u16string Reply(const SExtMusicGenRequest& request)
    {
        auto exchange = StartStudioExchange(*m_Pipe, request);
        PumpUntil([&] { return exchange.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        const StudioExchange result = exchange.get();
        EXPECT_TRUE(result.ok);
        return result.reply;
    }
    // A new document without changes (closing it asks nothing).
    SJuceTimelineView* Document()
    {
        SJuceTimelineView* view = m_Window->NewDocument(nullptr);
        SBroadcast::Get()->BroadcastAllWaiting();
        return view;
    }

    ScopedTempDir m_Runtime;
    ScopedEnv m_Env{"XDG_RUNTIME_DIR", m_Runtime.path().string()};
    std::optional<CExtMusicGenPipe> m_Pipe;
    eAppState m_SavedState = kAppStateInitializing;
};

TEST_F(StudioSendOnScreen, OnlyTheDocumentSentIsClosedAndOnlyOnceItWasSent)
{
    SJuceTimelineView* first = Document();
    SJuceTimelineView* second = Document();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(second->HasUnsavedChanges());

    // No Studio host yet: the send fails and closes nothing.
    EXPECT_FALSE(m_Window->SendToStudioHost());
    EXPECT_EQ(m_Window->GetNumDocuments(), 2);

    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerStudio);
    ASSERT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
    ASSERT_NE(manager->GetPinnacleController(), nullptr);
    manager->SetRunningState(true);

    // "Clip Preview" selected: no document is active, so nothing is sent and document 0 stays.
    m_Window->GetPreviewTimelineTabs()->GetTabs().SelectTab(0);
    SBroadcast::Get()->BroadcastAllWaiting();
    m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2011));
    EXPECT_EQ(m_Window->GetNumDocuments(), 2);
    EXPECT_EQ(manager->GetProjectSendState(), SString(u"Wait"));

    // The second document active: it is sent and it alone is closed.
    m_Window->SelectDocumentTab(m_Window->IndexOfDocument(second), true);
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_EQ(SApplicationController::Get()->GetActiveProject(),
              static_cast<SProjectController*>(&second->GetProjectController()));
    m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2011));
    EXPECT_EQ(m_Window->GetNumDocuments(), 1);
    EXPECT_EQ(m_Window->IndexOfDocument(first), 0);
    const SExtMusicGenResult result = SExtMusicGenWire::ParseResult(Reply(StudioRequest(kActionGetResult)));
    EXPECT_EQ(result.kind, SExtMusicGenResult::kResult);
    EXPECT_EQ(result.projectData.substr(0, 5), u"<?xml");
}

TEST_F(StudioSendOnScreen, ADocumentWithUnsavedChangesIsClosedAfterItsSendOnlyAsThePersonAnswers)
{
    SJuceTimelineView* edited = Document();
    ASSERT_NE(edited, nullptr);
    edited->GetProjectController().GetUndoController().NoteChangeWithoutStep();
    ASSERT_TRUE(edited->HasUnsavedChanges());
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerStudio);
    ASSERT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
    manager->SetRunningState(true);
    m_Window->SelectDocumentTab(m_Window->IndexOfDocument(edited), true);
    SBroadcast::Get()->BroadcastAllWaiting();

    // The send, while a person answers the save question with the button of that text.
    const auto sendAnswering = [&](const juce::String& answer) {
        FakeInput input;
        ModalWatchdog watchdog;
        UiScript script;
        script.ClickWhenShown(input, [&]() -> juce::Component* {
            auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return nullptr;
            for (auto* child : box->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(child);
                    button != nullptr && button->getButtonText() == answer)
                    return button;
            return nullptr;
        });
        m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2011));
        EXPECT_FALSE(watchdog.Fired()) << "the question was not answered with " << answer;
        EXPECT_TRUE(script.Done()) << "no question with " << answer << " came";
        // The project went to the host whatever the answer.
        EXPECT_EQ(SExtMusicGenWire::ParseResult(Reply(StudioRequest(kActionGetResult))).kind,
                  SExtMusicGenResult::kResult);
    };
    // Cancel: the document stays with its changes.
    sendAnswering("Cancel");
    EXPECT_EQ(m_Window->IndexOfDocument(edited), 0);
    EXPECT_TRUE(edited->HasUnsavedChanges());
    // No: sent again, and now closed without saving.
    sendAnswering("No");
    EXPECT_EQ(m_Window->GetNumDocuments(), 0);
}

} // namespace
} // namespace tf::test
