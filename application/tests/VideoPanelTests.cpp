// The video panel with a document playing on JACK: adding a video sets the project's range and markers, a video
// that fails to open keeps the previous one, its sound imported onto one locked track that a second import
// replaces (asking about an existing file), the playhead back where it was, and removal.
#include "AudioTestFiles.h"
#include "CDeviceManager.h"
#include "CVideoExport.h"
#include "ExternalVideoWindow.h"
#include "ImportVideoAudioComponent.h"
#include "JackDevice.h"
#include "MainWindowTestSupport.h"
#include "MenuTestSupport.h"
#include "SControlBar.h"
#include "SElementsRulerItem.h"
#include "SFileChooser.h"
#include "SGoToDlg.h"
#include "SJuceTimelineView.h"
#include "SJuceTimelineViewElementsTitle.h"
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
#include "SText.h"
#include "STimeDisplayComponent.h"
#include "STimelineViewElementsTitle.h"
#include "SVideoComponent.h"
#include "ScreenPictureSupport.h"
#include "VideoFixtures.h"
#include "VlcComponent.h"

#include <gtest/gtest.h>

#include <cmath>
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
        TF_REQUIRE_JACK();
        m_pJackServer = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        CDeviceManager::Destroy();
        MainWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CVideoExport::RegisterWithEngine();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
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
    // The main window with a new document, and its video panel, which serves that document.
    void OpenDocument(SVideoComponent*& panel)
    {
        SMasterWindow& window = Open();
        m_pView = window.NewDocument(nullptr);
        ASSERT_NE(m_pView, nullptr);
        Deliver();
        panel = window.GetVideoPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetCurrentDocument(), &Doc());
    }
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
        ModalWatchdog watchdog;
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
    SVideoComponent* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDocument(shown));
    SMasterWindow& window = *m_Window;
    SVideoComponent& panel = *shown;
    SSoundController& sound = *Doc().GetSoundController();

    // Added without its sound: the range and the two markers.
    Choose(m_Video);
    SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, false);
    {
        FakeInput input;
        ModalWatchdog watchdog;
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
    EXPECT_EQ(m_Messages,
              std::vector<std::string>{"\"broken.avi\" cannot be used as the video: it is not a video file, or it is "
                                       "damaged."});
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

// The panel's menu opens from its button's click and waits for an entry without holding that click, and the test's
// loop beneath it, until it closes; the panel says it shows meanwhile. Escape closes it with nothing done.
TEST_F(VideoPanelOnScreen, TheMenuWaitsForAnEntryWithoutHoldingItsButtonsClick)
{
    SVideoComponent* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDocument(shown));
    SMasterWindow& window = *m_Window;
    window.GetControlBar()->ShowVideo();
    SVideoComponent& panel = *shown;
    ASSERT_TRUE(PumpUntil([&] { return panel.GetMenuButton().isShowing(); }));
    FakeInput input;
    UiScript script;
    script.Click(input, panel.GetMenuButton());
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && PopupMenuShowing(); }));
    EXPECT_TRUE(panel.IsMenuShowing());
    ASSERT_TRUE(PumpUntil([&] { return input.Focus(window); }));
    input.Keys("\x1b");
    ASSERT_TRUE(PumpUntil([&] { return !PopupMenuShowing() && !panel.IsMenuShowing(); }));
    EXPECT_FALSE(Project().GetRefVideo().IsValid());
}

// A file that is no video is refused at once, by its name and with the
// reason, before its sound is asked about (the question would stay open
// here: nobody answers it); the project keeps no video.
TEST_F(VideoPanelOnScreen, ANonVideoIsRefusedByNameBeforeItsSoundIsAskedAbout)
{
    SVideoComponent* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDocument(shown));
    SVideoComponent& panel = *shown;
    const std::filesystem::path noise = m_Dir.path() / "noise.mp4";
    std::string bytes(64 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    WriteFileBytes(noise, bytes);
    const std::filesystem::path text = m_Dir.path() / "notes.mov";
    std::ofstream(text) << "These are my notes, not a movie.\n";
    const std::filesystem::path sound = m_Dir.path() / "voice.mp4";
    writeAudioFile(sound, makeSine(48000, 48000, 440.0, 0.3), "wav");
    struct Case {
        std::filesystem::path file;
        const char* message;
    };
    const Case cases[] = {
        {noise, "\"noise.mp4\" cannot be used as the video: it is not a video file, or it is damaged."},
        {text, "\"notes.mov\" cannot be used as the video: it is not a video file, or it is damaged."},
        {sound, "\"voice.mp4\" cannot be used as the video: it holds no picture (it may be a sound file)."},
    };
    SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        m_Messages.clear();
        Choose(c.file.string());
        ModalWatchdog watchdog(15000);
        panel.ChooseAndSetVideo();
        EXPECT_FALSE(watchdog.Fired()) << "the sound of a file that is no video was asked about";
        EXPECT_EQ(m_Messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(Project().GetRefVideo().IsValid());
        EXPECT_EQ(MarkersNamed("Video Start"), 0);
    }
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

// The number of the frame the screen shows over the player's picture; -1 when none reads there.
int VideoPanelFrame(VlcComponent& player)
{
    const auto area = player.pictureArea() + player.getScreenPosition();
    const std::vector<uint32_t> pixels = ScreenPixels(area);
    if (area.isEmpty() || pixels.size() != size_t(area.getWidth()) * size_t(area.getHeight()))
        return -1;
    return FrameNumberOf([&](int x, int y) { return pixels[size_t(y) * size_t(area.getWidth()) + size_t(x)]; },
                         area.getWidth(), area.getHeight());
}

// The frame of a 25 fps video at a time.
int VideoPanelFrameAt(const STime& t)
{
    return int(std::floor(t.GetDoubleValue() * 25.0 + 1e-6));
}

// A numbered video of 12 s (frames 0 to 299), its sound imported (a document
// plays only with a track), in the panel of the main window.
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
        video.numbered = true;
        ASSERT_TRUE(MakeTestVideo(m_Twelve, video));
    }
    // The main window with a document, the video panel showing the video.
    VlcComponent* OpenWithVideo()
    {
        SVideoComponent* panel = nullptr;
        OpenDocument(panel);
        if (HasFatalFailure())
            return nullptr;
        SMasterWindow& window = *m_Window;
        window.GetControlBar()->ShowVideo();
        Choose(m_Twelve);
        SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
        panel->ChooseAndSetVideo();
        EXPECT_EQ(Project().GetRefVideo().GetPath().ToUTF8(), m_Twelve);
        EXPECT_EQ(Doc().GetTNRCommandController()->GetVideoAudioTracks().size(), 1u);
        auto* player = dynamic_cast<VlcComponent*>(Doc().GetSoundController()->GetVlcComp());
        if (player == nullptr || !PumpUntil([&] { return panel->isShowing() && player->isShowing(); }, 60000))
            return nullptr;
        return player;
    }
    // The same for a test that works the window through input.
    void OpenWithVideo(const FakeInput& input, VlcComponent*& player)
    {
        ASSERT_TRUE(input.IsOpen());
        player = OpenWithVideo();
        ASSERT_NE(player, nullptr);
    }
    // Waits until the screen over the player shows the frame at the
    // playhead, and the control bar's read-out the playhead's time.
    bool ShowsThePlayhead(SSoundController& sound, VlcComponent& player)
    {
        return PumpUntil(
            [&] {
                Deliver();
                const STime playhead = sound.GetTime();
                return !sound.IsPlaying() && VideoPanelFrame(player) == VideoPanelFrameAt(playhead) &&
                       m_Window->GetControlBar()->GetTimeDisplay().GetTime() == playhead;
            },
            60000);
    }
    std::string Told(SSoundController& sound, VlcComponent& player)
    {
        return "the playhead at " + std::to_string(sound.GetTime().GetDoubleValue()) + " s (frame " +
               std::to_string(VideoPanelFrameAt(sound.GetTime())) + "), the panel shows frame " +
               std::to_string(VideoPanelFrame(player)) + ", the read-out " +
               std::to_string(m_Window->GetControlBar()->GetTimeDisplay().GetTime().GetDoubleValue()) + " s";
    }
    // Located at 2 s and then at 10 s, stopped: frames 50 and 250 on the screen.
    testing::AssertionResult FollowsLocate(SSoundController& sound, VlcComponent& player)
    {
        for (const double seconds : {2.0, 10.0}) {
            sound.SetTime(STime(seconds), true);
            if (!PumpUntil([&] { return VideoPanelFrame(player) == int(seconds * 25.0); }, 60000))
                return testing::AssertionFailure()
                       << "located at " << seconds << " s, the panel shows frame " << VideoPanelFrame(player) << " ("
                       << (player.showsStill() ? "a still" : "a played picture") << ")";
        }
        return testing::AssertionSuccess();
    }
    // Playing from 1 s: the frames on the screen move on with the sound.
    testing::AssertionResult FollowsPlay(SSoundController& sound, VlcComponent& player)
    {
        sound.SetTime(STime(1.0), true);
        if (!sound.Play(false))
            return testing::AssertionFailure() << "the document did not play";
        int first = -1;
        const bool shown = PumpUntil(
            [&] {
                first = VideoPanelFrame(player);
                return sound.GetTime().GetDoubleValue() > 2.0 && first > 25;
            },
            60000);
        const bool moved = shown && PumpUntil([&] { return VideoPanelFrame(player) > first + 20; }, 60000);
        // What was seen, before the stop changes it.
        const std::string seen =
            "the sound at " + std::to_string(sound.GetTime().GetDoubleValue()) + " s (" +
            (sound.IsPlaying() ? "playing" : "not playing") + "), libVLC at " + std::to_string(player.getTime()) +
            " s (" + (player.isPlaying() ? "playing" : "not playing") + "), the panel shows frame " +
            std::to_string(VideoPanelFrame(player)) + " (" + (player.showsStill() ? "a still" : "a played picture") +
            "), pictures played " + std::to_string(player.playedPicturesShown()) + ", painted " +
            std::to_string(player.playedPicturesPainted());
        sound.Stop();
        PumpUntil([&] { return !sound.IsPlaying(); });
        if (!shown)
            return testing::AssertionFailure() << "no played frame after 1 s: " << seen;
        if (!moved)
            return testing::AssertionFailure() << "the frames stopped at " << first << ": " << seen;
        return testing::AssertionSuccess();
    }

    std::string m_Twelve;
};

TEST_F(VideoPictureOnScreen, ThePanelShowsTheFrameAtThePlayheadThroughPopOutAndEveryVisorFlag)
{
    VlcComponent* player = OpenWithVideo();
    ASSERT_NE(player, nullptr);
    SMasterWindow& window = *m_Window;
    SControlBar& bar = *window.GetControlBar();
    SVideoComponent& panel = *window.GetVideoPanel();
    SSoundController& sound = *Doc().GetSoundController();

    EXPECT_TRUE(FollowsLocate(sound, *player)) << "after Choose Video";
    EXPECT_TRUE(FollowsPlay(sound, *player)) << "after Choose Video";

    // Every call that changes the video's always-on-top wish or its place, in
    // the order a user meets them: the same checks after each.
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
        change();
        player = dynamic_cast<VlcComponent*>(sound.GetVlcComp());
        ASSERT_NE(player, nullptr) << name;
        ASSERT_TRUE(PumpUntil([&] { return player->isShowing() && player->getWidth() > 50; }, 60000)) << name;
        EXPECT_TRUE(FollowsLocate(sound, *player)) << name;
        EXPECT_TRUE(FollowsPlay(sound, *player)) << name;
        if (HasFailure())
            SaveScreenPicture(kTestScreen, juce::String("VideoPanel_screen_") + name);
    }
    EXPECT_FALSE(panel.IsPoppedOut());
}

// Twenty locates as a user makes them: clicks on the ruler, Go To, stops of
// playback and frame steps. After each the panel shows exactly the frame at
// the playhead, and the read-out the playhead's time.
TEST_F(VideoPictureOnScreen, EveryLocateShowsThePlayheadsFrameAndTheReadOutItsTime)
{
    FakeInput input;
    VlcComponent* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithVideo(input, player));
    SMasterWindow& window = *m_Window;
    SControlBar& bar = *window.GetControlBar();
    SSoundController& sound = *Doc().GetSoundController();
    window.FocusPanel(SMasterWindow::kPanelNone);
    window.FocusPanel(SMasterWindow::kPanelTimeline);
    Deliver();
    ASSERT_EQ(bar.GetFocusedPlayer(), static_cast<STransportInterface*>(m_pView));
    SJuceTimelineViewElementsTitle& rulerHost = m_pView->GetRulerHost();
    m_pView->GetElementsHost().ZoomToRange(STime(0.0), STime(12.0));
    Deliver();
    STimelineViewElementsTitle& ruler = rulerHost.GetView();
    ASSERT_NE(ruler.GetRulerItem(), nullptr);

    // Clicks on the ruler.
    for (const double seconds : {3.3, 7.9, 1.25, 10.6, 5.55}) {
        const juce::Point<int> at(ruler.TimeToPos(STime(seconds)), ruler.GetRulerItem()->GetMiddle());
        // The ruler runs far beyond the window: the click goes where it shows.
        input.Aim(rulerHost);
        UiScript script;
        script
            .Then([&] { return input.CanReach(m_pView->GetElementsViewport()); }, [&] { input.MoveTo(rulerHost, at); })
            .Then([&] { return rulerHost.getMouseXYRelative() == at; }, [&] { input.Button(true); })
            .Then([&] { return rulerHost.isMouseButtonDown(true); }, [&] { input.Button(false); })
            .Then([&] { return !rulerHost.isMouseButtonDown(true); });
        EXPECT_TRUE(PumpUntil([&] { return script.Done(); }, 60000)) << script.Stopped();
        EXPECT_TRUE(ShowsThePlayhead(sound, *player)) << "ruler click at " << seconds << " s: " << Told(sound, *player);
    }
    // Go To, typed into its time field and confirmed with Return (the box for real).
    SModalDialog::SetResponder({});
    const auto goToField = []() -> juce::Component* {
        auto* box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        auto* dialog = box != nullptr ? dynamic_cast<SGoToDlg*>(box->getContentComponent()) : nullptr;
        return dialog != nullptr ? &dialog->GetTimeField() : nullptr;
    };
    STimeDisplayComponent& readOut = bar.GetTimeDisplay();
    int goTo = 0;
    for (const char* typed : {"00:00:04:10\n", "00:00:09:03\n", "00:00:00:07\n", "00:00:06:24\n", "00:00:02:01\n"}) {
        ModalWatchdog watchdog(60000);
        UiScript script;
        if (goTo++ % 2 == 0) {
            // Ctrl+G in the main window.
            script.Then([&] { return input.CanReach(m_pView->GetElementsViewport()) && input.Focus(rulerHost); },
                        [&] {
                            input.Ctrl(true);
                            input.Keys("g");
                            input.Ctrl(false);
                        });
        } else {
            // A double click on the read-out.
            script.Click(input, readOut)
                .Then([&] { return !readOut.isMouseButtonDown(); })
                .Then([&] { return readOut.isMouseOver(); },
                      [&] {
                          input.Button(true);
                          input.Button(false);
                      });
        }
        script.ClickWhenShown(input, goToField)
            .Then(
                [&] {
                    juce::Component* field = goToField();
                    return field != nullptr && input.Focus(*field) && field->hasKeyboardFocus(true);
                },
                [&input, typed] { input.Keys(typed); })
            .Then([&] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        EXPECT_TRUE(PumpUntil([&] { return script.Done(); }, 60000)) << script.Stopped();
        EXPECT_FALSE(watchdog.Fired()) << typed;
        EXPECT_TRUE(ShowsThePlayhead(sound, *player)) << "Go To " << typed << ": " << Told(sound, *player);
    }
    // Playback from a few places, stopped with the Play button.
    for (const double from : {1.0, 3.7, 6.2, 8.45, 2.9}) {
        sound.SetTime(STime(from), true);
        UiScript play;
        play.Click(input, bar.GetButton(SControlBar::kPlay));
        EXPECT_TRUE(PumpUntil([&] { return play.Done() && sound.GetTime().GetDoubleValue() > from + 0.5; }, 60000))
            << play.Stopped();
        UiScript stop;
        stop.Click(input, bar.GetButton(SControlBar::kPlay));
        EXPECT_TRUE(PumpUntil([&] { return stop.Done() && !sound.IsPlaying(); }, 60000)) << stop.Stopped();
        EXPECT_TRUE(ShowsThePlayhead(sound, *player))
            << "stopped after playing from " << from << " s: " << Told(sound, *player);
    }
    // Frame steps forward and back.
    for (const int command : {0x2408, 0x2408, 0x2407, 0x2408, 0x2407}) {
        EXPECT_TRUE(m_pView->perform(juce::ApplicationCommandTarget::InvocationInfo(command)));
        EXPECT_TRUE(ShowsThePlayhead(sound, *player)) << "frame step " << command << ": " << Told(sound, *player);
    }
}

// The boxes a user meets with a video open (the Export dialog, the file-exists
// question of Import Video's Audio, "Save changes?") show their own pixels
// where they cover the video panel, and a click on their buttons reaches them.
TEST_F(VideoPictureOnScreen, BoxesShowOverTheVideoAndTakeTheirClicks)
{
    FakeInput input;
    VlcComponent* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithVideo(input, player));
    SMasterWindow& window = *m_Window;
    ASSERT_TRUE(PumpUntil([&] { return VideoPanelFrame(*player) >= 0; }, 60000));
    // The boxes for real.
    SModalDialog::SetResponder({});
    const juce::Rectangle<int> picture = player->pictureArea() + player->getScreenPosition();

    // Over the video (moved there when it opened elsewhere), the box's window
    // shows what the box paints; then its button is clicked.
    const auto box = [] { return juce::Component::getCurrentlyModalComponent(); };
    // A button of the box by its text or its component ID.
    const auto button = [box](const juce::String& name) -> juce::Component* {
        juce::Component* modal = box();
        auto* dialog = dynamic_cast<juce::DialogWindow*>(modal);
        for (juce::Component* parent : {modal, dialog != nullptr ? dialog->getContentComponent() : nullptr})
            if (parent != nullptr)
                for (juce::Component* found : parent->getChildren())
                    if (auto* b = dynamic_cast<juce::Button*>(found);
                        b != nullptr && (b->getButtonText() == name || b->getComponentID() == name))
                        return b;
        return nullptr;
    };
    const auto answer = [&](const char* name, const juce::String& click, const std::function<void()>& open) {
        ModalWatchdog watchdog(60000);
        UiScript script;
        auto settled = std::make_shared<juce::uint32>(0);
        bool covered = false;
        script
            .Then(
                [&] {
                    juce::Component* modal = box();
                    return modal != nullptr && modal->isShowing() && button(click) != nullptr;
                },
                [&] {
                    juce::Component* modal = box();
                    auto* top = modal->getTopLevelComponent();
                    if (!top->getScreenBounds().intersects(picture))
                        top->setCentrePosition(picture.getCentre());
                })
            .Then([&] {
                // Painted and shown for a moment: the screen has caught up.
                juce::Component* modal = box();
                if (modal == nullptr || !modal->isShowing())
                    return false;
                const auto now = juce::Time::getMillisecondCounter();
                if (*settled == 0)
                    *settled = now;
                if (now - *settled < 300)
                    return false;
                juce::Component* top = modal->getTopLevelComponent();
                const auto area = top->getScreenBounds().getIntersection(picture);
                if (area.getWidth() < 20 || area.getHeight() < 20)
                    return false;
                // Where the box paints itself opaque, the screen shows its pixels.
                const juce::Image own = top->createComponentSnapshot(area - top->getScreenPosition());
                const std::vector<uint32_t> shown = ScreenPixels(area);
                size_t opaque = 0, same = 0;
                for (int y = 0; y < area.getHeight() && !shown.empty(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x) {
                        const juce::Colour painted = own.getPixelAt(x, y);
                        if (painted.getAlpha() != 255)
                            continue;
                        ++opaque;
                        same +=
                            (painted.getARGB() & 0xFFFFFFu) == shown[size_t(y) * size_t(area.getWidth()) + size_t(x)]
                                ? 1
                                : 0;
                    }
                covered = opaque * 2 > shown.size() && same * 100 >= opaque * 99;
                if (!covered)
                    SaveScreenPicture(top->getScreenBounds().getUnion(picture),
                                      juce::String("VideoPanel_box_over_video_") + name);
                return true;
            })
            .ClickWhenShown(input, [button, click] { return button(click); });
        open();
        EXPECT_TRUE(script.Done()) << name << ": " << script.Stopped();
        EXPECT_FALSE(watchdog.Fired()) << name << ": the click on " << click << " did not close it";
        EXPECT_TRUE(covered) << name << ": the video's picture shows through the box";
        EXPECT_EQ(box(), nullptr) << name;
    };

    answer("export", "cancel",
           [&] { EXPECT_TRUE(window.perform(juce::ApplicationCommandTarget::InvocationInfo(0x200C))); });
    answer("import_exists", "Cancel", [&] { EXPECT_FALSE(window.ImportVideoAudio()); });
    ASSERT_TRUE(m_pView->HasUnsavedChanges());
    answer("save_changes", "No", [&] { EXPECT_TRUE(window.CloseDocument(0, false)); });
    m_pView = nullptr;
}

TEST_F(VideoPanelOnScreen, MinimisingHidesThePlayerAndRestoringShowsItLater)
{
    VideoPanelWindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no window manager (openbox) to minimise with";
    SVideoComponent* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDocument(shown));
    SMasterWindow& window = *m_Window;
    window.GetControlBar()->ShowVideo();
    SVideoComponent& panel = *shown;
    ASSERT_TRUE(panel.LoadVideoFile(SFileSpec(SString::FromUTF8(m_Video.c_str()))));
    juce::Component* player = Doc().GetSoundController()->GetVlcComp();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return panel.isShowing() && player->isVisible(); }));

    window.setMinimised(true);
    ASSERT_TRUE(PumpUntil([&] { return window.isMinimised(); }));
    EXPECT_TRUE(PumpUntil([&] { return !player->isVisible(); }));
    const auto asked = juce::Time::getMillisecondCounter();
    window.setMinimised(false);
    ASSERT_TRUE(PumpUntil([&] { return !window.isMinimised(); }));
    EXPECT_FALSE(player->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return player->isVisible(); }));
    EXPECT_GE(juce::Time::getMillisecondCounter() - asked, uint32_t(SVideoComponent::kReshowDelayMs));
}

} // namespace
} // namespace tf::test
