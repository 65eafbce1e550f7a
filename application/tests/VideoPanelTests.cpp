// The video panel with a document playing on JACK: adding a video sets the project's range and markers, a video
// that fails to open keeps the previous one, its sound imported onto one locked track that a second import
// replaces (asking about an existing file), the playhead back where it was, and removal.
#include "CDeviceManager.h"
#include "CVideoExport.h"
#include "ExternalVideoWindow.h"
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
#include "ScreenPictureSupport.h"
#include "VideoFixtures.h"
#include "VlcComponent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>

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
    // The store panel has the focus from the start; the timeline takes it as a click on it does.
    window.FocusPanel(SMasterWindow::kPanelNone);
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

// What the screen shows over the panel's player.
std::vector<uint32_t> VideoPanelPicture(juce::Component& player)
{
    return ScreenPixels(player.getScreenBounds());
}

// More colours than the flat grey of a visor without a picture.
bool VideoPanelIsPicture(const std::vector<uint32_t>& pixels)
{
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 50u;
}

// A video of 12 s whose picture differs from second to second, its sound
// imported (a document plays only with a track), in the panel of the main
// window.
class VideoPictureOnScreen : public VideoPanelOnScreen {
protected:
    void SetUp() override
    {
        VideoPanelOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Twelve = (m_Dir.path() / "twelve.avi").string();
        TestVideo video;
        video.seconds = 12.0;
        video.size = "320x240";
        ASSERT_TRUE(MakeTestVideo(m_Twelve, video));
    }
    // Locates the document at seconds and waits until the player shows a
    // picture other than the one seen last.
    bool ShowsPictureAt(SSoundController& sound, VlcComponent& player, double seconds)
    {
        sound.SetTime(STime(seconds), true);
        std::vector<uint32_t> now;
        const bool shown = PumpUntil(
            [&] {
                now = VideoPanelPicture(player);
                return std::abs(double(player.getTime()) - seconds) < 0.3 && VideoPanelIsPicture(now) && now != m_Last;
            },
            8000);
        m_Last = now;
        return shown;
    }
    // Located at 2 s and then at 10 s, stopped: a picture each time, and they differ.
    bool FollowsLocate(SSoundController& sound, VlcComponent& player)
    {
        const bool early = ShowsPictureAt(sound, player, 2.0);
        const bool late = ShowsPictureAt(sound, player, 10.0);
        return early && late;
    }
    // Playing from 1 s: a picture after 2 s, and a different one a second later.
    bool FollowsPlay(SSoundController& sound, VlcComponent& player)
    {
        sound.SetTime(STime(1.0), true);
        if (!sound.Play(false))
            return false;
        std::vector<uint32_t> first, later;
        const bool shown = PumpUntil(
            [&] {
                first = VideoPanelPicture(player);
                return sound.GetTime().GetDoubleValue() > 2.0 && VideoPanelIsPicture(first);
            },
            8000);
        const double at = sound.GetTime().GetDoubleValue();
        const bool moved = PumpUntil(
            [&] {
                later = VideoPanelPicture(player);
                return sound.GetTime().GetDoubleValue() > at + 1.0 && VideoPanelIsPicture(later) && later != first;
            },
            8000);
        sound.Stop();
        PumpUntil([&] { return !sound.IsPlaying(); });
        m_Last = later;
        return shown && moved;
    }

    std::string m_Twelve;
    std::vector<uint32_t> m_Last;
};

TEST_F(VideoPictureOnScreen, ThePanelShowsTheFrameAtThePlayheadThroughPopOutAndEveryVisorFlag)
{
    SMasterWindow& window = Open();
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    Deliver();
    SControlBar& bar = *window.GetControlBar();
    bar.ShowVideo();
    SVideoComponent& panel = *window.GetVideoPanel();
    Choose(m_Twelve);
    SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
    panel.ChooseAndSetVideo();
    ASSERT_EQ(Project().GetRefVideo().GetPath().ToUTF8(), m_Twelve);
    ASSERT_EQ(Doc().GetTNRCommandController()->GetVideoAudioTracks().size(), 1u);
    SSoundController& sound = *Doc().GetSoundController();
    auto* player = dynamic_cast<VlcComponent*>(sound.GetVlcComp());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return panel.isShowing() && player->isShowing(); }, 5000));

    EXPECT_TRUE(FollowsLocate(sound, *player)) << "after Choose Video";
    EXPECT_TRUE(FollowsPlay(sound, *player)) << "after Choose Video";

    // Every call that changes the visor's always-on-top flag, in the order a
    // user meets them: the same checks after each.
    juce::Component dialog;
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"panel's visor on top", [&] { panel.SetVisorAlwaysOnTop(true); }},
        {"panel's visor not on top", [&] { panel.SetVisorAlwaysOnTop(false); }},
        {"video loaded again", [&] { ASSERT_TRUE(panel.LoadVideo()); }},
        {"video window reset", [&] { sound.ResetVideoWindow(); }},
        {"popped out", [&] { bar.PopOutVideo(); }},
        {"popped-out window behind a modal dialog",
         [&] {
             dialog.setSize(200, 100);
             dialog.addToDesktop(0);
             dialog.setVisible(true);
             dialog.enterModalState(false);
             ASSERT_NE(window.GetVideoWindow(), nullptr);
             window.GetVideoWindow()->Tick();
             dialog.exitModalState(0);
             dialog.removeFromDesktop();
         }},
        {"popped-out window floating again", [&] { window.GetVideoWindow()->Tick(); }},
        {"back in the main window",
         [&] {
             bar.ClosePoppedOutVideo();
             bar.ShowVideo();
         }},
    };
    for (const auto& [name, change] : changes) {
        // Held weakly: a player that goes is never mistaken for a new one
        // made at its address.
        const juce::Component::SafePointer<VlcComponent> before(player);
        const unsigned long visor = player->visorWindow();
        change();
        // The same player keeps its visor's window (a video opened again has a player of its own).
        player = dynamic_cast<VlcComponent*>(sound.GetVlcComp());
        ASSERT_NE(player, nullptr) << name;
        if (before.getComponent() == player) {
            EXPECT_EQ(player->visorWindow(), visor) << name;
        }
        ASSERT_TRUE(PumpUntil([&] { return player->isShowing() && player->getWidth() > 50; }, 5000)) << name;
        EXPECT_TRUE(FollowsLocate(sound, *player)) << name;
        EXPECT_TRUE(FollowsPlay(sound, *player)) << name;
    }
    EXPECT_FALSE(panel.IsPoppedOut());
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
