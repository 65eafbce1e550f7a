// The video panel with a document playing on JACK: adding a video sets the project's range and markers, a video
// that fails to open keeps the previous one, its sound imported onto one locked track that a second import
// replaces (asking about an existing file), the playhead back where it was, and removal.
#include "CDeviceManager.h"
#include "CVideoExport.h"
#include "ImportVideoAudioComponent.h"
#include "MainWindowTestSupport.h"
#include "SControlBar.h"
#include "SFileChooser.h"
#include "SJuceTimelineView.h"
#include "SLocation.h"
#include "SMediaController.h"
#include "SMessageDialog.h"
#include "SMessageDialogBase.h"
#include "SModalDialog.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimeDisplayComponent.h"
#include "SVideoComponent.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

// The two Xlib calls the window manager's start-up check makes, declared as
// Xlib declares them (its header's macros break JUCE's).
extern "C" {
int XGetWindowProperty(Display*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                       unsigned long*, unsigned long*, unsigned char**);
int XFree(void*);
}

namespace tf::test {
namespace {

// openbox on the test's display while the test runs, when none manages it yet
// (minimising needs a window manager). Ended by its process id.
class VideoPanelWindowManager {
public:
    VideoPanelWindowManager()
    {
        if (::access("/usr/bin/openbox", X_OK) != 0)
            return;
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once it manages windows: it sets the root window's supporting-WM property.
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const unsigned long check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
        for (int i = 0; i < 100 && !m_bRunning; ++i) {
            unsigned long type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, XDefaultRootWindow(display), check, 0, 1, 0, 0, &type, &format, &count,
                                   &after, &data) == 0 &&
                count > 0)
                m_bRunning = true;
            if (data != nullptr)
                XFree(data);
            if (!m_bRunning)
                ::usleep(50000);
        }
        XCloseDisplay(display);
    }
    ~VideoPanelWindowManager()
    {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
    }
    bool Running() const { return m_bRunning; }

private:
    pid_t m_Pid = -1;
    bool m_bRunning = false;
};

class VideoPanelOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        const char* server = std::getenv("TF_JACK_SERVER");
        if (server == nullptr || *server == 0)
            GTEST_SKIP() << "no JACK server (scripts/test.sh starts one)";
        m_pJackServer = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", server);
        CDeviceManager::Destroy();
        MainWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CVideoExport::RegisterWithEngine();
        SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec(SString((m_Dir.path() / "Documents/").string()), true));
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String&) {
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Messages.push_back(text->getText().toStdString());
            return 1;
        });
        // No tips, no question: the sound is imported into "Tenorfield Pro" of the documents folder.
        SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, false);
        SMessageDialogBase::SetDontShow(kTellVideoAudioLocation, true);
        m_Video = (m_Dir.path() / "scene.avi").string();
        m_Other = (m_Dir.path() / "other.avi").string();
        ASSERT_TRUE(MakeTestVideo(m_Video, TestVideo{}));
        TestVideo longer;
        longer.seconds = 3.0;
        ASSERT_TRUE(MakeTestVideo(m_Other, longer));
    }
    void TearDown() override
    {
        if (m_Window && HasFailure())
            SaveScreenshot(*m_Window, juce::String("VideoPanel_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Window.reset();
        SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec());
        SModalDialog::SetResponder({});
        SFileChooser::SetResponder({});
        SMessageDialog::Destroy();
        SSoundFileMgr::Destroy();
        SMediaMgr::Destroy();
        MainWindowFixture::TearDown();
        CDeviceManager::Destroy();
        m_pJackServer.reset();
    }
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }
    void Choose(const std::string& path)
    {
        SFileChooser::SetResponder(
            [path](const SFileChooserRequest&) { return juce::Array<juce::File>{juce::File(path)}; });
    }
    STNRProjectController& Doc() { return m_pView->GetProjectController(); }
    SProjectData& Project() { return *Doc().GetProjectData(); }
    int MarkersNamed(const char* name)
    {
        int count = 0;
        if (auto* markers = dynamic_cast<SSeqTrackEdit*>(Project().GetMasterMarkerTrack().get()))
            for (const SElementPtr& marker : markers->GetElements())
                count += marker->GetName(false).ToUTF8() == name ? 1 : 0;
        return count;
    }
    // Runs action while a person answers the question box with the button text.
    void Answer(const juce::String& text, const std::function<void()>& action)
    {
        FakeInput input;
        ModalWatchdog watchdog(15000);
        UiScript script;
        script.ClickWhenShown(input, [text]() -> juce::Component* {
            auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (box != nullptr)
                for (auto* child : box->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*>(child);
                        button && button->getButtonText() == text)
                        return button;
            return nullptr;
        });
        action();
        EXPECT_FALSE(watchdog.Fired()) << "the question was not answered with " << text;
    }

    std::unique_ptr<ScopedEnv> m_pJackServer;
    ScopedTempDir m_Dir;
    std::string m_Video, m_Other;
    std::vector<std::string> m_Messages;
    SJuceTimelineView* m_pView = nullptr;
};

TEST_F(VideoPanelOnScreen, AddingImportingReplacingAndAFailedVideo)
{
    SMasterWindow& window = Open();
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    Deliver();
    SVideoComponent& panel = *window.GetVideoPanel();
    ASSERT_EQ(panel.GetCurrentDocument(), &Doc());
    SSoundController& sound = *Doc().GetSoundController();

    // Added without its sound: the range and the two markers.
    Choose(m_Video);
    SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, false);
    {
        FakeInput input;
        ModalWatchdog watchdog(15000);
        UiScript script;
        script.ClickWhenShown(input, []() -> juce::Component* {
            auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
            auto* question =
                dialog != nullptr ? dynamic_cast<ImportVideoAudioComponent*>(dialog->getContentComponent()) : nullptr;
            return question != nullptr ? &question->GetNoButton() : nullptr;
        });
        panel.ChooseAndSetVideo();
        EXPECT_FALSE(watchdog.Fired());
    }
    EXPECT_EQ(Project().GetRefVideo().GetPath().ToUTF8(), m_Video);
    EXPECT_EQ(panel.GetVideoRange().GetStart(), STime(0.0));
    EXPECT_NEAR(panel.GetVideoRange().GetEnd().GetDoubleValue(), 2.0, 0.1);
    EXPECT_EQ(Project().GetRefVideoRange().GetEnd(), panel.GetVideoRange().GetEnd());
    EXPECT_EQ(MarkersNamed("Video Start"), 1);
    EXPECT_EQ(MarkersNamed("Video End"), 1);
    EXPECT_TRUE(Doc().GetTNRCommandController()->GetVideoAudioTracks().empty());

    // A file that is no video: reported; the project and the player keep the first one.
    const std::string broken = (m_Dir.path() / "broken.avi").string();
    std::ofstream(broken) << "not a video";
    Choose(broken);
    SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
    panel.ChooseAndSetVideo();
    EXPECT_EQ(m_Messages, std::vector<std::string>{"Failed to open video."});
    EXPECT_EQ(Project().GetRefVideo().GetPath().ToUTF8(), m_Video);
    EXPECT_EQ(sound.GetVideoFile().GetPath().ToUTF8(), m_Video);
    EXPECT_TRUE(Doc().GetTNRCommandController()->GetVideoAudioTracks().empty());

    // Replaced with its sound imported automatically; the playhead comes back.
    sound.SetTime(STime(1.0), true);
    ASSERT_NEAR(sound.GetTime().GetDoubleValue(), 1.0, 0.01);
    Choose(m_Other);
    panel.ChooseAndSetVideo();
    EXPECT_EQ(Project().GetRefVideo().GetPath().ToUTF8(), m_Other);
    SSeqTrackBaseVector tracks = Doc().GetTNRCommandController()->GetVideoAudioTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_TRUE(tracks[0]->IsLocked());
    EXPECT_EQ(Project().GetTrack()->GetChildTracks().front(), tracks[0]);
    EXPECT_NEAR(sound.GetTime().GetDoubleValue(), 1.0, 0.01);
    const juce::File wav = juce::File(SLocation::Get()->GetFolder(kFolderDocuments).GetPath().GetJuceString())
                               .getChildFile("Tenorfield Pro/other.wav");
    EXPECT_TRUE(wav.existsAsFile());

    // The file exists now: each answer of the question.
    Answer("Cancel", [&] { EXPECT_FALSE(window.ImportVideoAudio()); });
    EXPECT_EQ(Doc().GetTNRCommandController()->GetVideoAudioTracks(), tracks);
    // "Import Video's Audio..." of the menu goes the same way.
    Answer("Use existing File",
           [&] { EXPECT_TRUE(window.perform(juce::ApplicationCommandTarget::InvocationInfo(0x201D))); });
    SSeqTrackBaseVector second = Doc().GetTNRCommandController()->GetVideoAudioTracks();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], tracks[0]);
    Answer("Overwrite existing File", [&] { EXPECT_TRUE(window.ImportVideoAudio()); });
    EXPECT_EQ(Doc().GetTNRCommandController()->GetVideoAudioTracks().size(), 1u);

    // Without a documents folder there is nowhere to put it.
    SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec());
    EXPECT_FALSE(window.ImportVideoAudio());
    EXPECT_EQ(Doc().GetTNRCommandController()->GetVideoAudioTracks().size(), 1u);

    // "Close Video" of the menu.
    EXPECT_TRUE(window.perform(juce::ApplicationCommandTarget::InvocationInfo(0x201C)));
    EXPECT_FALSE(Project().GetRefVideo().IsValid());
    EXPECT_EQ(MarkersNamed("Video Start"), 0);
    EXPECT_TRUE(Doc().GetTNRCommandController()->GetVideoAudioTracks().empty());
}

TEST_F(VideoPanelOnScreen, EditToolsAndTransportFollowTheDocumentUntilItCloses)
{
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    EXPECT_FALSE(bar.GetButton(SControlBar::kAddMarker).isEnabled());
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    Deliver();
    window.FocusPanel(SMasterWindow::kPanelTimeline);
    Deliver();
    EXPECT_EQ(bar.GetFocusedPlayer(), static_cast<STransportInterface*>(m_pView));
    EXPECT_TRUE(bar.GetButton(SControlBar::kPlay).isEnabled());
    // No marker at the playhead yet: one can be added; once added, not a second.
    ASSERT_TRUE(bar.GetButton(SControlBar::kAddMarker).isEnabled());
    bar.GetButton(SControlBar::kAddMarker).setState(juce::Button::buttonNormal);
    bar.buttonClicked(&bar.GetButton(SControlBar::kAddMarker));
    bar.RefreshEditButtons();
    EXPECT_FALSE(bar.GetButton(SControlBar::kAddMarker).isEnabled());
    EXPECT_FALSE(bar.GetButton(SControlBar::kRazor).isEnabled());

    ASSERT_TRUE(window.CloseDocument(0, true));
    Deliver();
    // With the last document gone the "Clip Preview" tab comes forward, and its
    // focus hands the transport to the store's preview player, which has no cue.
    EXPECT_EQ(bar.GetFocusedPlayer(), dynamic_cast<STransportInterface*>(window.GetPanel(SMasterWindow::kPanelStore)));
    EXPECT_FALSE(bar.GetButton(SControlBar::kPlay).isEnabled());
    EXPECT_EQ(bar.GetTimeDisplay().GetTime(), STime(0.0));
    EXPECT_FALSE(bar.GetButton(SControlBar::kAddMarker).isEnabled());
}

TEST_F(VideoPanelOnScreen, MinimisingHidesThePlayerAndRestoringShowsItLater)
{
    VideoPanelWindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no window manager (openbox) to minimise with";
    SMasterWindow& window = Open();
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    Deliver();
    window.GetControlBar()->ShowVideo();
    SVideoComponent& panel = *window.GetVideoPanel();
    ASSERT_TRUE(panel.LoadVideoFile(SFileSpec(SString::FromUTF8(m_Video.c_str()))));
    juce::Component* player = Doc().GetSoundController()->GetVlcComp();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return panel.isShowing() && player->isVisible(); }));

    window.setMinimised(true);
    ASSERT_TRUE(PumpUntil([&] { return window.isMinimised(); }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return !player->isVisible(); }));
    const auto asked = juce::Time::getMillisecondCounter();
    window.setMinimised(false);
    ASSERT_TRUE(PumpUntil([&] { return !window.isMinimised(); }, 5000));
    EXPECT_FALSE(player->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return player->isVisible(); }, 3000));
    EXPECT_GE(juce::Time::getMillisecondCounter() - asked, uint32_t(SVideoComponent::kReshowDelayMs));
}

} // namespace
} // namespace tf::test
