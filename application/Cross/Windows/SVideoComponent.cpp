/*
 * Shows the current document's reference video in a holder component and carries out the menu's
 * commands on it. Document messages set the remembered controller, and each use goes through
 * GetCurrentDocument(), which checks it against the main window's open documents. Both loading
 * paths hand the holder to the sound controller and keep m_VideoRange in step with what the player
 * has open. Transport calls take another route: they go to the main window's current timeline
 * view, not to the remembered document.
 */
#include "SVideoComponent.h"

#include "ImportVideoAudioComponent.h"
#include "SBroadcast.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SFileChooser.h"
#include "SImage.h"
#include "SImportVideoInfoDlg.h"
#include "SJuceSoundEngine.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SMessageDialogBase.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SStringPak.h"
#include "STNRProjectController.h"
#include "SText.h"

SVideoComponent::SVideoComponent(juce::Component* mainWindow)
    : STransportInterface(ePlayerPanelVideo), juce::ComponentMovementWatcher(mainWindow),
      m_MenuButton("Video Menu", juce::DrawableButton::ImageFitted)
{
    setName("Video");
    m_TitleBand.setFill(juce::FillType(kDarkBackgroundColor));
    addAndMakeVisible(m_TitleBand);
    m_Title.setText("Video", juce::dontSendNotification);
    m_Title.setColour(juce::Label::textColourId, kBrightTextColor);
    addAndMakeVisible(m_Title);
    SImage::SetupSVGButton(UI_VideoMenu, m_MenuButton);
    m_MenuButton.setTooltip("Video Options");
    m_MenuButton.setWantsKeyboardFocus(false);
    m_MenuButton.setMouseClickGrabsKeyboardFocus(false);
    m_MenuButton.addListener(this);
    addAndMakeVisible(m_MenuButton);
    addAndMakeVisible(m_Holder);
    // Calls resized() at once; no document is set yet, so CurrentSound() gives null there and only
    // the child components are placed.
    setSize(400, 400);
    // The registration is static, shared by all sound controllers, so it needs no document and can
    // be made here.
    SSoundController::SetVideoComponent(&m_Holder);
}

SVideoComponent::~SVideoComponent()
{
    if (GetCurrentDocument() != nullptr)
        if (SMasterWindow* window = SMasterWindow::GetMainWindow())
            window->RemoveVideoAudioTrack();
    DeleteFocusedMessage();
    m_MenuButton.removeListener(this);
    // Another component may have been registered since; only this panel's own holder is withdrawn,
    // so the engine is not left pointing at a destroyed member.
    if (SJuceSoundEngine::GetVideoComponent() == &m_Holder)
        SSoundController::SetVideoComponent(nullptr);
}

// ---- Current document ----------------------------------------------------------

STNRProjectController* SVideoComponent::GetCurrentDocument() const
{
    // A document whose view is gone is no longer current, whether or not its
    // closing message arrived yet.
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (m_pDocument == nullptr || window == nullptr)
        return nullptr;
    // The remembered pointer is only compared by address here, not followed, because the
    // controller it names may already be destroyed.
    for (int i = 0; i < window->GetNumDocuments(); ++i)
        if (&window->GetDocument(i)->GetProjectController() == m_pDocument)
            return m_pDocument;
    return nullptr;
}

// Looked up anew on each call and null without a current document, so callers test the result
// instead of storing it across calls that may close a document.
SSoundController* SVideoComponent::CurrentSound() const
{
    STNRProjectController* document = GetCurrentDocument();
    return document != nullptr ? document->GetSoundController() : nullptr;
}

// Asks the main window directly and does not look at m_pDocument, so a view can be present while
// GetCurrentDocument() gives null.
SJuceTimelineView* SVideoComponent::CurrentView() const
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    return window != nullptr ? window->GetCurrentTimelineView() : nullptr;
}

void SVideoComponent::StopCurrentView()
{
    if (SJuceTimelineView* view = CurrentView())
        view->Stop();
}

// ---- Menu ----------------------------------------------------------------------

juce::PopupMenu SVideoComponent::BuildVideoMenu() const
{
    STNRProjectController* document = GetCurrentDocument();
    const bool hasVideo = document != nullptr && document->GetProjectData() != nullptr &&
                          document->GetProjectData()->GetRefVideo().IsValid();
    juce::PopupMenu menu;
    // Adding and replacing share one id and one path, AddVideo(); only the label depends on
    // whether a video is set.
    menu.addItem(kMenuAddVideo, hasVideo ? "Replace Video..." : "Add Video...", true);
    menu.addItem(kMenuImportAudio, "Import Video's Audio...", hasVideo);
    menu.addItem(kMenuRemove, "Remove Video", hasVideo);
    return menu;
}

void SVideoComponent::ShowVideoMenu()
{
    m_bMenuShowing = true;
    // Opened from the button's click: the menu runs no loop of its own inside the click, and the chosen entry
    // (whose boxes wait for the user) is performed once the menu has closed.
    juce::Component::SafePointer<SVideoComponent> self(this);
    BuildVideoMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&m_MenuButton), [self](int result) {
        if (self == nullptr)
            return;
        // Cleared before the entry is performed, so IsMenuShowing() is already false while the
        // entry's dialogs are open.
        self->m_bMenuShowing = false;
        self->PerformMenuItem(result);
    });
}

void SVideoComponent::PerformMenuItem(int item)
{
    switch (item) {
    case kMenuRemove:
        RemoveVideo();
        break;
    case kMenuImportAudio:
        ImportVideoAudio();
        break;
    case kMenuAddVideo:
        AddVideo();
        break;
    // A menu dismissed without a choice reports 0, which is none of the ids 1 to 3, and ends here
    // with nothing done.
    default:
        break;
    }
}

void SVideoComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_MenuButton)
        ShowVideoMenu();
}

// ---- Adding, replacing and removing ------------------------------------------------

void SVideoComponent::AddVideo()
{
    StopCurrentView();
    // LoadVideoFile() sets this again from m_bPoppedOut once a video has opened.
    SetVisorAlwaysOnTop(false);
    SImportVideoInfoDlg tips;
    tips.Show();
    ChooseAndSetVideo();
}

int SVideoComponent::AskImportVideoAudio()
{
    return ImportVideoAudioComponent::RunModal();
}

// Works in stages, each of which can end the method: choose, check, ask about the sound, open,
// then replace the sound track. Nothing in the project changes before the new video has opened.
void SVideoComponent::ChooseAndSetVideo()
{
    STNRProjectController* document = GetCurrentDocument();
    if (document == nullptr)
        return;
    SFileChooser chooser;
    const SFileSpec file = chooser.ChooseMovieFile(nullptr);
    if (!file.Exists())
        return;
    // What is no video is refused before its sound is asked about.
    if (const SVideoFileCheck::Result check = SVideoFileCheck::Check(file); check != SVideoFileCheck::kVideo) {
        ReportUnusableVideo(file, check);
        return;
    }

    // When the question has been switched off, it is skipped and the sound is imported.
    bool import = SMessageDialogBase::IsDontShowSet(kTellAutoImportVideoAudio);
    if (!import) {
        const int answer = AskImportVideoAudio();
        import = (answer & ImportVideoAudioComponent::kImportBit) != 0;
        if ((answer & ImportVideoAudioComponent::kDontAskBit) != 0)
            SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
    }
    // The question may have run the message loop: the document may be gone.
    document = GetCurrentDocument();
    if (document == nullptr || !file.IsValid())
        return;
    // The old sound track is removed only after this succeeds, so a video that fails to open
    // leaves the previous video's track in place.
    if (!LoadVideoFile(file))
        return;
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window != nullptr)
        window->RemoveVideoAudioTrack();
    // By now the old track is gone in either case: without an import the new video simply has no
    // sound track.
    if (!import)
        return;
    SSoundController* sound = document->GetSoundController();
    // Read before the import, which stops playback and changes the project, so that the position
    // can be put back afterwards.
    const STime time = sound != nullptr ? sound->GetTime() : STime(0.0);
    ImportVideoAudio();
    // The engine takes up the new track from the project's messages; its
    // playable length counts only after them.
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->BroadcastAllWaiting();
    // Delivering the messages may have closed or switched the document, so it is compared again
    // before the sound controller is used. The position returns only if it still lies within the
    // playable length: 12 seconds is restored in a project of 15 seconds but not in one of 10.
    if (sound != nullptr && GetCurrentDocument() == document && sound->GetLength() >= time)
        sound->SetTime(time, true);
}

void SVideoComponent::RemoveVideo()
{
    STNRProjectController* document = GetCurrentDocument();
    if (document == nullptr)
        return;
    StopCurrentView();
    // The reference must be cleared before LoadVideo(), which then finds no valid file and closes
    // the player; in the other order it would open the same video again.
    if (SProjectData* project = document->GetProjectData())
        project->ClearVideoInfo();
    LoadVideo();
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->RemoveVideoAudioTrack();
}

void SVideoComponent::ImportVideoAudio()
{
    StopCurrentView();
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ImportVideoAudio();
}

// ---- Loading -------------------------------------------------------------------

bool SVideoComponent::LoadVideo()
{
    // Reads the reference video from the project and lets LoadVideoFile() open it, so a valid
    // reference gets the same error message and fallback as a newly chosen file.
    STNRProjectController* document = GetCurrentDocument();
    SProjectData* project = document != nullptr ? document->GetProjectData() : nullptr;
    SSoundController* sound = CurrentSound();
    if (project == nullptr || sound == nullptr)
        return false;
    // The holder is registered again before each load because the static registration may have
    // been changed since the constructor.
    SSoundController::SetVideoComponent(&m_Holder);
    const SFileSpec video = project->GetRefVideo();
    if (video.IsValid())
        return LoadVideoFile(video);
    const bool result = sound->SetVideoFile(SFileSpec());
    // A range from -1 to 0 stands for no video, the same value the member starts with.
    m_VideoRange = SRangeTime(STime(-1.0), STime(0.0));
    return result;
}

bool SVideoComponent::LoadVideoFile(const SFileSpec& file)
{
    STNRProjectController* document = GetCurrentDocument();
    SProjectData* project = document != nullptr ? document->GetProjectData() : nullptr;
    SSoundController* sound = CurrentSound();
    if (project == nullptr || sound == nullptr)
        return false;
    SSoundController::SetVideoComponent(&m_Holder);
    // The volume belongs to the project, not to the file: it is read first, applied to the player
    // after the open attempt, and stored back unchanged with the new video.
    const float volume = project->GetRefVideoVolume();
    const bool opened = sound->SetVideoFile(file);
    sound->SetVideoVolume(volume);
    if (opened) {
        m_VideoRange = SRangeTime(STime(0.0), sound->GetVideoLength());
        // Reached only after a successful open, since the length has to come from the opened
        // video; a 90 second video gets the range 0 to 90.
        project->SetVideoInfo(file, m_VideoRange, volume);
        resized();
        sound->ResetVideoWindow();
        sound->setVideoVisorAlwaysOnTop(m_bPoppedOut);
        return true;
    }
    SMessageDialog::Get()->ShowMessage(VideoText("ERR_VIDEO_NOT_OPENED", file.GetFileName()), VideoText("BUTTON_OK"),
                                       juce::String());
    // The project keeps its video; the player goes back to it.
    const SFileSpec previous = project->GetRefVideo();
    // A file that has just failed is not tried twice. When LoadVideo() passes the reference video
    // itself, both paths are equal, so the player is closed and the range returns to -1 to 0,
    // while the project still keeps its reference.
    if (previous.IsValid() && !(previous.GetPath() == file.GetPath()) && sound->SetVideoFile(previous)) {
        m_VideoRange = SRangeTime(STime(0.0), sound->GetVideoLength());
        sound->ResetVideoWindow();
    } else {
        sound->SetVideoFile(SFileSpec());
        m_VideoRange = SRangeTime(STime(-1.0), STime(0.0));
    }
    return false;
}

// If the string package cannot be had, the key itself is returned, so a message box shows
// "BUTTON_OK" rather than an empty text.
juce::String SVideoComponent::VideoText(const char* key, const SString& first, const SString& second)
{
    std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Cross\\Windows\\SVideoComponent");
    return strings ? strings->GetJuceString(key, first, second) : juce::String(key);
}

void SVideoComponent::ReportUnusableVideo(const SFileSpec& file, SVideoFileCheck::Result check)
{
    // Holds for each check result that has no case of its own below.
    const char* reason = "VIDEO_REASON_NOT_MEDIA";
    switch (check) {
    case SVideoFileCheck::kMissing:
        reason = "VIDEO_REASON_MISSING";
        break;
    case SVideoFileCheck::kNoPicture:
        reason = "VIDEO_REASON_NO_PICTURE";
        break;
    case SVideoFileCheck::kNoDecoder:
        reason = "VIDEO_REASON_NO_DECODER";
        break;
    default:
        break;
    }
    // The reason is looked up first and becomes the second field of the outer message; the file
    // name is the first.
    SMessageDialog::Get()->ShowMessage(
        VideoText("ERR_VIDEO_NOT_USABLE", file.GetFileName(), SString(VideoText(reason))), VideoText("BUTTON_OK"),
        juce::String());
}

// ---- Layout and visibility ---------------------------------------------------------

void SVideoComponent::SetTitleVisible(bool visible)
{
    m_Title.setVisible(visible);
}

void SVideoComponent::ShowVideoWindow()
{
    if (SSoundController* sound = CurrentSound())
        sound->SetVideoWindowVisible(true);
}

// Hiding also hides the video window, through setVisible(). Showing brings back the panel and the
// visor, but the video window needs ShowVideoWindow().
void SVideoComponent::SetPanelAndVisorVisible(bool visible)
{
    setVisible(visible);
    if (SSoundController* sound = CurrentSound())
        sound->SetVideoVisorVisible(visible);
}

void SVideoComponent::SetVisorAlwaysOnTop(bool onTop)
{
    if (SSoundController* sound = CurrentSound())
        sound->setVideoVisorAlwaysOnTop(onTop);
}

void SVideoComponent::setVisible(bool visible)
{
    // Only hiding is passed on to the video window; making the panel visible does not show that
    // window by itself.
    if (!visible)
        if (SSoundController* sound = CurrentSound())
            sound->SetVideoWindowVisible(false);
    juce::Component::setVisible(visible);
}

void SVideoComponent::resized()
{
    const int width = getWidth();
    m_TitleBand.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, float(width), 30.0f)));
    m_Title.setBounds(10, 5, 100, 18);
    m_MenuButton.setBounds(width - 40, 0, 30, 25);
    // The holder fills the space below the 30 pixel title band with a margin of 2 at the sides and
    // bottom: a panel of 400 by 400 gives it 396 by 368, ending at 398.
    m_Holder.setBounds(2, 30, width - 4, getHeight() - 32);
    if (SSoundController* sound = CurrentSound())
        sound->ResetVideoWindow();
}

// Moving the main window leaves the player's bounds within its parent unchanged, so JUCE would not
// call its resized(); it is called directly to let the player follow.
void SVideoComponent::componentMovedOrResized(bool, bool)
{
    if (SSoundController* sound = CurrentSound())
        if (juce::Component* player = sound->GetVlcComp())
            player->resized();
}

void SVideoComponent::componentVisibilityChanged()
{
    // A popped-out panel does not follow the main window, so minimising that window must not hide
    // its video.
    if (m_bPoppedOut)
        return;
    SSoundController* sound = CurrentSound();
    juce::Component* player = sound != nullptr ? sound->GetVlcComp() : nullptr;
    juce::ComponentPeer* peer = getPeer();
    if (peer == nullptr || player == nullptr)
        return;
    if (peer->isMinimised()) {
        player->setVisible(false);
        return;
    }
    juce::Component::SafePointer<juce::Component> later(player);
    // The player is shown again only after the delay. It may be destroyed meanwhile, together with
    // its document, so the callback holds a safe pointer and does nothing once that is null.
    juce::Timer::callAfterDelay(kReshowDelayMs, [later] {
        if (later != nullptr)
            later->setVisible(true);
    });
}

// ---- Messages ------------------------------------------------------------------

bool SVideoComponent::OnDocumentClosed(SProjectController* controller)
{
    // Closing some other document leaves the panel and its player as they are.
    if (controller == nullptr || controller != m_pDocument)
        return true;
    // The closing document's sound controller may already be gone with it.
    if (SSoundController* sound = CurrentSound())
        sound->SetVideoFile(SFileSpec());
    // Cleared only after the player has been closed, because CurrentSound() finds the controller
    // through this pointer.
    m_pDocument = nullptr;
    return true;
}

bool SVideoComponent::OnDocumentSwitchCurrent(SProjectController* controller)
{
    repaint();
    // Null for no controller or one of another type; LoadVideo() then returns early and leaves the
    // range as it was.
    m_pDocument = dynamic_cast<STNRProjectController*>(controller);
    STNRProjectController* document = GetCurrentDocument();
    if (document != nullptr && document->GetProjectData() != nullptr &&
        document->GetProjectData()->GetRefVideo().IsValid())
        if (SControlBar* bar = SControlBar::GetInstance())
            bar->ShowVideo();
    // One panel serves all documents, so each switch loads the new document's video, or closes the
    // player if it has none.
    LoadVideo();
    return true;
}

// ---- Transport -----------------------------------------------------------------

void SVideoComponent::OnFocusGained()
{
    PlayerFocused();
}

// This and the other transport calls do nothing when no timeline view is current.
void SVideoComponent::Play(bool fromStart)
{
    if (SJuceTimelineView* view = CurrentView())
        view->Play(fromStart);
}

void SVideoComponent::TogglePlay(bool fromStart)
{
    if (SJuceTimelineView* view = CurrentView())
        view->TogglePlay(fromStart);
}

void SVideoComponent::Stop()
{
    StopCurrentView();
}

void SVideoComponent::GoToPrevious()
{
    if (SJuceTimelineView* view = CurrentView())
        view->GoToPrevious();
}

void SVideoComponent::GoToNext()
{
    if (SJuceTimelineView* view = CurrentView())
        view->GoToNext();
}

void SVideoComponent::SetVolume(float volume)
{
    if (SJuceTimelineView* view = CurrentView())
        view->SetVolume(volume);
}

void SVideoComponent::GetTransportState(bool& isPlaying, bool& canPlay, STime& time)
{
    if (SJuceTimelineView* view = CurrentView()) {
        view->GetTransportState(isPlaying, canPlay, time);
        return;
    }
    // All three results are set on this path too, so a caller may pass uninitialised variables.
    isPlaying = false;
    canPlay = false;
    time = STime(0.0);
}

float SVideoComponent::GetVolume()
{
    SJuceTimelineView* view = CurrentView();
    return view != nullptr ? view->GetVolume() : 0.0f;
}

SJuceSoundEngine* SVideoComponent::GetSoundEngine()
{
    SJuceTimelineView* view = CurrentView();
    return view != nullptr ? view->GetSoundEngine() : nullptr;
}
