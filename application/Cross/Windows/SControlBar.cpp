/*
 * Draws and runs the transport and tool strip, which is also a horizontal resizer bar. Clicks and
 * keys go out to one focused player, to the current project's commands or to the main window.
 * State comes back through the On... messages, which make RefreshTransport and RefreshEditButtons
 * ask the player and commands again instead of keeping a copy. The panel buttons exist in a narrow
 * and a wide set; m_bNarrow says which set shows, and a layout change copies the toggle states
 * from one to the other. Code that changes m_bNarrow must therefore also carry the toggles over
 * and call SetLayoutButtonsVisible.
 */
#include "SControlBar.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "SProjectData.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimeDisplayComponent.h"
#include "STransportInterface.h"
#include "SUserPrefs.h"
#include "SVUMeterComponent.h"
#include "SWindowPanel.h"

namespace {

struct ControlBarButtonSpec {
    const char* name;
    UI_ImageEnum images;
    const char* tooltip;
    // Picks the toggle or the plain image setup in the constructor. The play button is set up
    // separately there, so this flag has no effect on it.
    bool toggle;
    juce::Rectangle<int> bounds; // the edit tools' fixed places; the others are placed by resized
};

// Rows are looked up by eButton value, so their order must match that enum. Range tests depend on
// it too: kAddMarker to kNext are the edit tools, kInspector onwards the panel buttons, kVideoWide
// onwards the wide set.
const ControlBarButtonSpec kControlBarButtons[SControlBar::kButtonCount] = {
    {"Add Marker", UI_AddMarker2, "Add Marker", false, {4, 7, 30, 31}},
    {"Add Hit File", UI_HitFile, "Add Hit File", false, {33, 7, 30, 31}},
    {"Vantrel Extend", UI_Extend, "Vantrel Extend", false, {63, 7, 28, 31}},
    {"Timing Control", UI_Timing, "Timing Control", true, {91, 7, 30, 31}},
    {"Cut Video To Music", UI_CutToMusic, "Cut Video To Music", false, {121, 7, 29, 31}},
    {"Razor", UI_Razor, "Razor", false, {150, 7, 29, 31}},
    {"Previous", UI_PrevAdj, "Previous Adjustment Point", false, {192, 7, 30, 31}},
    {"Add Mood", UI_MoodAdj, "Add Mood", false, {222, 7, 28, 31}},
    {"Add Volume", UI_VolumeAdj, "Add Volume Point", false, {250, 7, 29, 31}},
    {"Next", UI_NextAdj, "Next Adjustment Point", false, {279, 7, 30, 31}},
    {"Rewind", UI_Rewind, "Rewind", false, {}},
    {"Play", UI_Play, "Play/Pause", true, {}},
    {"Fast Forward", UI_Fastforward, "Fast Forward", false, {}},
    {"Inspector", UI_Inspector, "Show/Hide Inspector Window", true, {}},
    {"Markers", UI_MarkerWindow, "Show/Hide Markers Window", true, {}},
    {"Video", UI_VideoWindow, "Show/Hide Video Window", true, {}},
    {"Video Popout", UI_VideoPopoutNarrow, "Break Out/Close Video Window", true, {}},
    {"Video Wide", UI_VideoBtnWide, "Show/Hide Video Window", true, {}},
    {"Video Popout Wide", UI_VideoPopoutWide, "Break Out/Close Video Window", true, {}},
    {"Inspector Wide", UI_Inspector, "Show/Hide Inspector Window", true, {}},
    {"Markers Wide", UI_MarkerBtnWide, "Show/Hide Markers Window", true, {}},
};

// Relies on the wide buttons standing last in the enum: a button added after kVideoWide counts as
// wide and is hidden in the narrow layout.
bool ControlBarIsWideButton(int index)
{
    return index >= SControlBar::kVideoWide;
}

// The play button: play images while off, pause images while on.
void ControlBarSetupPlayButton(juce::DrawableButton& button)
{
    auto image = [](UI_ImageEnum id) { return SImage::GetDrawable(id); };
    // These drawables die when the function returns. That is fine because setImages takes its own
    // copies.
    const auto play = image(UI_Play), playOver = image(UI_PlayHover), playDown = image(UI_PlayPressed),
               playOff = image(UI_PlayDisabled), pause = image(UI_Pause), pauseOver = image(UI_PauseHover),
               pauseDown = image(UI_PausePressed), pauseOff = image(UI_PauseDisabled);
    button.setImages(play.get(), playOver.get(), playDown.get(), playOff.get(), pause.get(), pauseOver.get(),
                     pauseDown.get(), pauseOff.get());
    button.setEdgeIndent(0);
    // A click flips the toggle before buttonClicked runs, so the button may briefly disagree with
    // the player. RefreshTransport puts it right afterwards.
    button.setClickingTogglesState(true);
}

} // namespace

// Builds the buttons and the time display first, because the two refresh calls at the end reach
// into both. No player or project has been announced through the bar's messages at that point.
SControlBar::SControlBar(juce::StretchableLayoutManager* layout, int itemIndex)
    : juce::StretchableLayoutResizerBar(layout, itemIndex, false)
{
    setName("SControlBar");
    for (int i = 0; i < kButtonCount; ++i) {
        const ControlBarButtonSpec& spec = kControlBarButtons[i];
        auto button = std::make_unique<juce::DrawableButton>(spec.name, juce::DrawableButton::ImageFitted);
        if (i == kPlay)
            ControlBarSetupPlayButton(*button);
        else if (spec.toggle)
            SImage::SetupSVGToggleButton(spec.images, *button);
        else
            SImage::SetupSVGButton(spec.images, *button);
        button->setTooltip(spec.tooltip);
        // Keeps keyboard focus off the buttons, by tabbing as well as by clicking, so that space
        // and the arrow keys are not caught by the button last used.
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        button->addListener(this);
        // Rows with empty bounds are the transport and panel buttons, whose place depends on the
        // bar's width. They have no size until resized runs.
        if (!spec.bounds.isEmpty())
            button->setBounds(spec.bounds);
        // The wide set is added hidden, so the bar opens showing the narrow set.
        // SetLayoutButtonsVisible swaps them later.
        if (ControlBarIsWideButton(i))
            addChildComponent(*button);
        else
            addAndMakeVisible(*button);
        m_Buttons[i] = std::move(button);
    }
    m_pTimeDisplay = std::make_unique<STimeDisplayComponent>();
    addAndMakeVisible(*m_pTimeDisplay);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
    RefreshEditButtons();
    RefreshTransport();
}

SControlBar::~SControlBar()
{
    // The player can outlive the bar. Left registered, the bar would be called back after its
    // destruction when that component is deleted.
    if (m_FocusedPlayerComponent != nullptr)
        m_FocusedPlayerComponent->removeComponentListener(this);
    removeKeyListener(this);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

// Gives null when there is no instance, or when the registered one is not an SControlBar.
SControlBar* SControlBar::GetInstance()
{
    return dynamic_cast<SControlBar*>(SControlBarBase::Get());
}

// The raw interface pointer cannot tell that its object has gone, but the safe component pointer
// can. A null component alone is ambiguous, as the player may not be a component at all, so the
// flag recorded in WatchFocusedPlayer separates "was never a component" from "has been deleted".
STransportInterface* SControlBar::GetFocusedPlayer() const
{
    if (m_bFocusedPlayerIsComponent && m_FocusedPlayerComponent == nullptr)
        return nullptr;
    return m_pFocusedPlayer;
}

SJuceSoundEngine* SControlBar::GetCurrentSoundEngine()
{
    // The store panel's preview player stands in without a focused player;
    // it joins here with the store panel.
    STransportInterface* player = GetFocusedPlayer();
    return player != nullptr ? player->GetSoundEngine() : nullptr;
}

// Null without a current project; callers must check the result.
STNRCommandController* SControlBar::CurrentCommands() const
{
    return m_pCurrentProject != nullptr ? m_pCurrentProject->GetTNRCommandController() : nullptr;
}

// ---- Transport -----------------------------------------------------------------

void SControlBar::PlayFromStart()
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->Play(true);
}

// Passes false for fromStart, whereas a click or the space bar passes the state of the shift key.
void SControlBar::PlayStop()
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->TogglePlay(false);
}

void SControlBar::Stop()
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->Stop();
}

void SControlBar::SkipBack()
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->GoToPrevious();
}

void SControlBar::SkipForward()
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->GoToNext();
}

void SControlBar::SetPlayerVolume(float volume)
{
    if (STransportInterface* player = GetFocusedPlayer())
        player->SetVolume(volume);
}

// Moves the meter's volume position without touching the player. The meter belongs to the main
// window, so nothing happens while either is missing.
void SControlBar::SetVUMeterLevel(float position)
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (auto* meter = window != nullptr ? window->GetVUMeter() : nullptr)
        meter->SetVolume(position);
}

// Makes the meter show the focused player's own volume, or 1.0 when no player has the focus.
void SControlBar::HandOverVolume()
{
    STransportInterface* player = GetFocusedPlayer();
    SetVUMeterLevel(player != nullptr ? player->GetVolume() : 1.0f);
}

void SControlBar::RefreshTransport()
{
    STransportInterface* player = GetFocusedPlayer();
    // These starting values are what the bar shows without a player: three disabled buttons, play
    // off and time zero.
    bool playing = false, available = false;
    STime time(0.0);
    if (player != nullptr)
        player->GetTransportState(playing, available, time);
    for (eButton b : {kRewind, kPlay, kFastForward})
        GetButton(b).setEnabled(available);
    SetToggle(kPlay, playing);
    m_pTimeDisplay->SetTime(player != nullptr ? time : STime(0.0));
}

// Asks the command controller afresh for what the selection and playhead allow. It must be called
// after a change to either, since nothing here polls.
void SControlBar::RefreshEditButtons()
{
    STNRCommandController* commands = CurrentCommands();
    SProjectData* project = m_pCurrentProject != nullptr ? m_pCurrentProject->GetProjectData() : nullptr;
    if (commands == nullptr || project == nullptr) {
        // Walks the enum from kAddMarker to kNext, so the edit tools must stay contiguous.
        for (int b = kAddMarker; b <= kNext; ++b)
            GetButton(eButton(b)).setEnabled(false);
        SetToggle(kTimingControl, false);
        return;
    }
    GetButton(kAddMarker).setEnabled(commands->CanAddMarker());
    GetButton(kAddHitFile).setEnabled(commands->CanAddHitFile());
    GetButton(kVantrelExtend).setEnabled(commands->CanVantrelExtend());
    GetButton(kTimingControl).setEnabled(commands->IsTimingControlAllowedOnSelection());
    SetToggle(kTimingControl, commands->IsTimingControlEnabledOnSelection());
    // A project that ends at zero has no length to cut the video to.
    GetButton(kCutVideoToMusic).setEnabled(project->GetProjectEnd() > STime(0.0));
    GetButton(kRazor).setEnabled(commands->CanRazorAtPlayhead());
    const bool singleTrack = commands->HasSingleSelectedTrack();
    for (eButton b : {kPrevious, kAddVolume, kNext})
        GetButton(b).setEnabled(singleTrack);
    GetButton(kAddMood).setEnabled(commands->CanAddMood());
}

// ---- Panel switching -------------------------------------------------------------

void SControlBar::SetToggle(eButton button, bool on)
{
    // Sent without notification: a notifying change would come back through buttonClicked and
    // switch the panels a second time.
    GetButton(button).setToggleState(on, juce::dontSendNotification);
}

// Inspector, markers and narrow video share one area, so turning one on turns the others off. The
// narrow toggles are kept up to date in the wide layout too, but kVideoWide is left alone there
// because the wide video can stand beside the inspector.
void SControlBar::ShowInspector()
{
    SetToggle(kInspector, true);
    SetToggle(kMarkers, false);
    SetToggle(kVideo, false);
    if (!m_bNarrow) {
        SetToggle(kInspectorWide, true);
        SetToggle(kMarkersWide, false);
    }
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ShowInspector();
    m_PanelMode = kModeInspector;
}

void SControlBar::ShowMarkers()
{
    SetToggle(kInspector, false);
    SetToggle(kMarkers, true);
    SetToggle(kVideo, false);
    if (!m_bNarrow) {
        SetToggle(kInspectorWide, false);
        SetToggle(kMarkersWide, true);
    }
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ShowMarkers();
    m_PanelMode = kModeMarkers;
}

// The import panel has no button of its own, so the buttons for the shared area go off. kVideoWide
// keeps its state.
void SControlBar::ShowFcpxImport()
{
    for (eButton b : {kInspector, kMarkers, kVideo, kInspectorWide, kMarkersWide})
        SetToggle(b, false);
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ShowFcpxImport();
    m_PanelMode = kModeFcpxImport;
}

// With keepVideo the window is asked to leave the video in place. ToNarrowLayout uses this, and
// kVideoWide is not cleared here, so its state survives to be copied.
void SControlBar::HidePanelArea(bool keepVideo)
{
    for (eButton b : {kInspector, kMarkers, kVideo, kInspectorWide, kMarkersWide})
        SetToggle(b, false);
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->HidePanelArea(keepVideo);
    m_PanelMode = kModeNone;
}

// Acts only while the import panel is shown; otherwise it would close whichever other panel had
// taken the shared area. The toggles need no change, since ShowFcpxImport has already cleared
// them.
void SControlBar::CloseFcpxImport()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window == nullptr || !window->IsFcpxImportShown())
        return;
    window->HidePanelArea(false);
    m_PanelMode = kModeNone;
}

void SControlBar::ShowVideo()
{
    if (m_bNarrow)
        ShowVideoNarrow();
    else
        ShowVideoWide();
}

void SControlBar::ShowVideoNarrow()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    // The popped-out window is closed before the video is docked, which also clears the popout
    // toggle.
    if (window != nullptr && window->IsVideoPoppedOut())
        ClosePoppedOutVideo();
    SetToggle(kInspector, false);
    SetToggle(kMarkers, false);
    SetToggle(kVideo, true);
    if (window != nullptr)
        window->ShowVideoNarrow();
    m_PanelMode = kModeVideo;
}

// Leaves m_PanelMode as it is, because that records the shared area, and the wide video has a
// frame apart from it.
void SControlBar::ShowVideoWide()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window != nullptr && window->IsVideoPoppedOut())
        ClosePoppedOutVideo();
    if (m_bNarrow) {
        SetToggle(kInspector, false);
        SetToggle(kMarkers, false);
        SetToggle(kVideo, true);
    } else {
        SetToggle(kVideoWide, true);
    }
    if (window != nullptr)
        window->ShowVideoWide();
}

// In the narrow layout hiding the video empties the shared area, so the mode goes to none. In the
// wide layout the inspector or markers may still be open, so the mode stays.
void SControlBar::HideVideo()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (m_bNarrow) {
        SetToggle(kVideo, false);
        if (window != nullptr)
            window->HideNarrowVideo();
        m_PanelMode = kModeNone;
    } else {
        SetToggle(kVideoWide, false);
        if (window != nullptr)
            window->HideWideVideo();
    }
}

// The docked video is hidden before the separate window opens. In the narrow layout this also sets
// the panel mode to none, through HideVideo.
void SControlBar::PopOutVideo()
{
    SetToggle(m_bNarrow ? kVideo : kVideoWide, false);
    SetToggle(m_bNarrow ? kVideoPopout : kVideoPopoutWide, true);
    HideVideo();
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->PopOutVideo();
}

// Closes the separate window without docking the video again; ShowVideoNarrow and ShowVideoWide do
// that after calling this.
void SControlBar::ClosePoppedOutVideo()
{
    SetToggle(m_bNarrow ? kVideoPopout : kVideoPopoutWide, false);
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ClosePoppedOutVideo();
}

// Sets the toggles from the frames the main window really has, for when these were not created
// through the buttons. Without a window the toggles stay as they were.
void SControlBar::SyncPanelButtons()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window == nullptr)
        return;
    SetToggle(kVideoWide, window->HasVideoPanelFrame());
    SetToggle(kVideoPopoutWide, false);
    const bool switchable = window->HasSwitchablePanelFrame();
    SetToggle(kInspector, switchable);
    SetToggle(kInspectorWide, switchable);
}

void SControlBar::SetLayoutButtonsVisible()
{
    // A button shows when exactly one of "is wide" and "bar is narrow" holds. In the narrow layout
    // kVideo gives false != true, so it shows, while kVideoWide gives true != true and is hidden.
    for (int i = kInspector; i < kButtonCount; ++i)
        GetButton(eButton(i)).setVisible(ControlBarIsWideButton(i) != m_bNarrow);
}

// Needs no choice between panels: the narrow layout shows at most one in the shared area, and the
// wide layout has room for it.
void SControlBar::ToWideLayout()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    // A narrow video sitting in the switchable frame is relabelled as the wide video, so the same
    // frame carries on instead of being closed and reopened.
    if (SWindowPanel* frame = window != nullptr ? window->GetSwitchablePanelFrame() : nullptr)
        if (frame->GetPanelId() == SMasterWindow::kPanelVideoNarrow)
            frame->SetPanelId(SMasterWindow::kPanelVideo);
    m_bNarrow = false;
    SetToggle(kVideoWide, IsOn(kVideo));
    SetToggle(kVideoPopoutWide, IsOn(kVideoPopout));
    SetToggle(kInspectorWide, IsOn(kInspector));
    SetToggle(kMarkersWide, IsOn(kMarkers));
    SetLayoutButtonsVisible();
}

// Goes from two panel areas to one, so something may have to close. The relabelling of the video
// frame mirrors ToWideLayout.
void SControlBar::ToNarrowLayout()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (SWindowPanel* frame = window != nullptr ? window->GetVideoPanelFrame() : nullptr)
        if (frame->GetPanelId() == SMasterWindow::kPanelVideo)
            frame->SetPanelId(SMasterWindow::kPanelVideoNarrow);
    m_bNarrow = true;
    // When video and a side panel are both open, the video wins. With kVideoWide and kMarkersWide
    // on, the markers are hidden and the copies below give kMarkers off and kVideo on. This has to
    // come before those copies, or two narrow buttons would be lit for one area.
    if (IsOn(kVideoWide) && (IsOn(kInspectorWide) || IsOn(kMarkersWide))) {
        HidePanelArea(true);
        SetToggle(kInspectorWide, false);
        SetToggle(kMarkersWide, false);
    }
    SetToggle(kInspector, IsOn(kInspectorWide));
    SetToggle(kMarkers, IsOn(kMarkersWide));
    SetToggle(kVideo, IsOn(kVideoWide));
    SetToggle(kVideoPopout, IsOn(kVideoPopoutWide));
    SetLayoutButtonsVisible();
}

// resized changes the layout only when the width crosses the limit, so a bar that is already wide
// would not react to the preference by itself. No new layout pass is needed, as resized places
// both button sets.
void SControlBar::AllowWideLayoutPrefChanged(bool allowed)
{
    if (!m_bNarrow && !allowed)
        ToNarrowLayout();
    else if (m_bNarrow && allowed && getWidth() > kWideLayoutMinimum)
        ToWideLayout();
}

// The cross-cast finds the player interface of the panel being deleted, so the panel must still be
// intact when this is called. A panel that is not the focused player leaves the focus alone.
void SControlBar::OnPanelDeleted(juce::Component* panel)
{
    if (panel == nullptr || dynamic_cast<STransportInterface*>(panel) != m_pFocusedPlayer)
        return;
    WatchFocusedPlayer(nullptr);
    RefreshTransport();
}

// The one place that sets a new player. It moves the listener from the old component to the new
// one and keeps the interface pointer, component pointer and flag in step, as GetFocusedPlayer
// needs all three. Null clears them.
void SControlBar::WatchFocusedPlayer(STransportInterface* player)
{
    if (m_FocusedPlayerComponent != nullptr)
        m_FocusedPlayerComponent->removeComponentListener(this);
    m_pFocusedPlayer = player;
    auto* component = dynamic_cast<juce::Component*>(player);
    m_FocusedPlayerComponent = component;
    m_bFocusedPlayerIsComponent = component != nullptr;
    if (component != nullptr)
        component->addComponentListener(this);
}

// Comes from the component's base destructor, when the player's derived part is already gone. The
// pointers are therefore cleared before RefreshTransport, which would otherwise call into the dead
// player.
void SControlBar::componentBeingDeleted(juce::Component& component)
{
    if (&component != m_FocusedPlayerComponent.getComponent())
        return;
    component.removeComponentListener(this);
    m_FocusedPlayerComponent = nullptr;
    m_pFocusedPlayer = nullptr;
    m_bFocusedPlayerIsComponent = false;
    RefreshTransport();
}

// ---- Messages ------------------------------------------------------------------

bool SControlBar::OnPlayerFocused(STransportInterface* player)
{
    // A repeat of the same player needs no work. Null is let through, as it is how the focus is
    // cleared.
    if (player != nullptr && player == GetFocusedPlayer())
        return true;
    WatchFocusedPlayer(player);
    RefreshTransport();
    SetVUMeterLevel(player != nullptr ? player->GetVolume() : 1.0f);
    return true;
}

bool SControlBar::OnPlayStateChanged()
{
    RefreshTransport();
    return true;
}

bool SControlBar::OnDocumentClosed(SProjectController* controller)
{
    if (controller != nullptr && controller == m_pCurrentProject) {
        // Cleared before the refresh, so RefreshEditButtons takes its disabling path and does not
        // ask a closing project.
        m_pCurrentProject = nullptr;
        RefreshEditButtons();
    }
    // The closed document's view may have been the focused player.
    RefreshTransport();
    return true;
}

bool SControlBar::OnDocumentChanged(SProjectController* controller, const SBitFlags&)
{
    if (controller != nullptr && controller == m_pCurrentProject)
        RefreshEditButtons();
    return true;
}

// A controller of another kind, or null, casts to null, which turns the edit tools off. The
// pointer is not owned and stays in use until OnDocumentClosed or the next switch.
bool SControlBar::OnDocumentSwitchCurrent(SProjectController* controller)
{
    m_pCurrentProject = dynamic_cast<STNRProjectController*>(controller);
    RefreshEditButtons();
    HandOverVolume();
    return true;
}

// What can be done at the playhead, such as a razor cut, depends on where it stands, so a jump
// needs the edit buttons checked again.
bool SControlBar::OnPlayheadLocate(SProjectController*, const STime&)
{
    RefreshEditButtons();
    return true;
}

// Updates just the time readout; the edit buttons are not asked again here.
bool SControlBar::OnPlayheadPosChanged(SProjectController*, const STime& time)
{
    m_pTimeDisplay->SetTime(time);
    return true;
}

// ---- Component -----------------------------------------------------------------

void SControlBar::paint(juce::Graphics& g)
{
    g.fillAll(kControlBarColor);
    if (isMouseOverOrDragging())
        g.fillAll(juce::Colours::yellow.withAlpha(0.05f));
}

void SControlBar::resized()
{
    const int width = getWidth();
    // Compares the last width with the new one, so the layout changes on crossing
    // kWideLayoutMinimum and not on every resize. Going wide also needs the user's preference;
    // going narrow does not.
    if (m_LastWidth < kWideLayoutMinimum && width >= kWideLayoutMinimum && m_bNarrow &&
        SUserPrefs::Get()->GetAllowWideLayout())
        ToWideLayout();
    else if (m_LastWidth >= kWideLayoutMinimum && width < kWideLayoutMinimum && !m_bNarrow)
        ToNarrowLayout();
    m_LastWidth = width;
    // The transport is placed around the centre. At a width of 1000, half is 500: rewind starts at
    // 397, play at 427, fast forward at 455 and the time display at 500.
    const int half = width / 2;
    GetButton(kRewind).setBounds(half - 103, 7, 30, 31);
    GetButton(kPlay).setBounds(half - 73, 7, 28, 31);
    GetButton(kFastForward).setBounds(half - 45, 7, 30, 31);
    m_pTimeDisplay->setBounds(half, 7, 127, 31);
    // Both sets are placed from the right edge whichever one shows, and they overlap: kInspector
    // and kVideoWide both start at width - 132. Only the visibility set by SetLayoutButtonsVisible
    // keeps them apart.
    GetButton(kInspector).setBounds(width - 132, 7, 30, 31);
    GetButton(kMarkers).setBounds(width - 102, 7, 28, 31);
    GetButton(kVideo).setBounds(width - 74, 7, 30, 31);
    GetButton(kVideoPopout).setBounds(width - 40, 7, 30, 31);
    GetButton(kVideoWide).setBounds(width - 132, 7, 30, 31);
    GetButton(kVideoPopoutWide).setBounds(width - 102, 7, 30, 31);
    GetButton(kInspectorWide).setBounds(width - 63, 7, 30, 31);
    GetButton(kMarkersWide).setBounds(width - 33, 7, 29, 31);
}

// The flag on matters to kTimingControl alone; the other tools are single actions. The buttons are
// not refreshed here, so new states arrive with the document and playhead messages.
void SControlBar::RunEditTool(int index, bool on)
{
    STNRCommandController* commands = CurrentCommands();
    if (commands == nullptr)
        return;
    switch (index) {
    case kAddMarker:
        commands->AddMarkerAtPlayhead(0);
        break;
    case kAddHitFile:
        commands->AddHitFileAtPlayhead();
        break;
    case kRazor:
        commands->RazorAtPlayhead();
        break;
    case kPrevious:
        commands->SelectPreviousParamPoint();
        break;
    case kNext:
        commands->SelectNextParamPoint();
        break;
    case kAddMood:
        commands->AddMoodAtPlayhead();
        break;
    case kAddVolume:
        commands->AddVolumePointAtPlayhead();
        break;
    case kVantrelExtend:
        commands->VantrelExtend();
        break;
    case kTimingControl:
        commands->SetTimingControlOnSelection(on);
        break;
    case kCutVideoToMusic:
        commands->ExportCutVideo(0, 0);
        break;
    default:
        break;
    }
}

void SControlBar::buttonClicked(juce::Button* button)
{
    // Stays -1 for a button that is not in the array, which falls through both the range test and
    // the switch.
    int index = -1;
    for (int i = 0; i < kButtonCount; ++i)
        if (m_Buttons[i].get() == button)
            index = i;
    const bool on = button->getToggleState();
    if (index >= kAddMarker && index <= kNext) {
        RunEditTool(index, on);
        return;
    }
    STransportInterface* player = GetFocusedPlayer();
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    switch (index) {
    case kRewind:
        if (player != nullptr)
            player->GoToPrevious();
        break;
    case kPlay:
        if (player != nullptr)
            player->TogglePlay(juce::ModifierKeys::currentModifiers.isShiftDown());
        // Brings the play button back to the player's real state, for instance when the player did
        // not start.
        RefreshTransport();
        break;
    case kFastForward:
        if (player != nullptr)
            player->GoToNext();
        break;
    case kInspector:
    case kInspectorWide:
        if (on)
            ShowInspector();
        else
            HidePanelArea(false);
        break;
    case kMarkers:
    case kMarkersWide:
        if (on)
            ShowMarkers();
        else
            HidePanelArea(false);
        break;
    case kVideo:
    case kVideoWide:
        if (on && m_bNarrow) {
            ShowVideoNarrow();
        } else if (on) {
            ShowVideoWide();
        } else if (m_bNarrow) {
            SetToggle(kVideo, false);
            if (window != nullptr)
                window->HideNarrowVideo();
            m_PanelMode = kModeNone;
        } else {
            SetToggle(kVideoWide, false);
            if (window != nullptr)
                window->HideWideVideo();
        }
        break;
    case kVideoPopout:
    case kVideoPopoutWide:
        if (on)
            PopOutVideo();
        else
            ClosePoppedOutVideo();
        break;
    default:
        break;
    }
}

// Called as the bar's own key listener. Space and the arrows count as handled even without a
// player, so they do not travel on to other components; other keys return false and do. Shift with
// space asks the player to play from the start.
bool SControlBar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    STransportInterface* player = GetFocusedPlayer();
    if (key.getKeyCode() == juce::KeyPress::spaceKey) {
        if (player != nullptr)
            player->TogglePlay(key.getModifiers().isShiftDown());
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey) {
        if (player != nullptr)
            player->GoToPrevious();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::rightKey) {
        if (player != nullptr)
            player->GoToNext();
        return true;
    }
    return false;
}
