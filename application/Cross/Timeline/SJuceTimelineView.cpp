/*
 * Builds a document's timeline panel from four linked viewports and a zoom bar, and acts as the
 * document's player for the transport. Zoom changes from the slider, a pinch or an opened document
 * go through ApplyZoom to the elements pane and the view controller; the zoom buttons act on the
 * pane, which reports back. Transport calls are passed to the project's command controllers.
 * Construction initializes the project, then wires the panes, then initializes their views; the
 * destructor detaches the panel from the application before it releases the panes.
 */
#include "SJuceTimelineView.h"

#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCommandController.h"
#include "SControlBar.h"
#include "SImage.h"
#include "SInspectorComponent.h"
#include "SMasterWindow.h"
#include "SSoundController.h"
#include "STNRCommandController.h"
#include "STNRViewController.h"
#include "SVolumeConv.h"

#include <algorithm>
#include <cmath>

namespace {

// The pictures of a zoom button: normal, and over/down.
void TimelineViewSetZoomImages(juce::DrawableButton& button, const char* normal, const char* down)
{
    // DrawableButton copies the pictures it is given, so these may go when the function returns.
    // One picture serves for both over and down.
    const auto up = SImage::GetDrawable(juce::String(normal), true);
    const auto pressed = SImage::GetDrawable(juce::String(down), true);
    button.setImages(up.get(), pressed.get(), pressed.get());
}

} // namespace

SJuceTimelineView::SJuceTimelineView(int number, SMasterWindow* window)
    : STransportInterface(ePlayerPanelTimeline), m_nDocumentNumber(number), m_pMasterWindow(window)
{
    // This already runs resized, which places the viewports and zoom controls. The code below
    // reads this size back through getWidth and getHeight.
    setSize(800, 600);
    setWantsKeyboardFocus(true);

    juce::DrawableButton* buttons[] = {&m_zoomInButton, &m_zoomOutButton, &m_zoomAllButton};
    // The rows must stay in the order of the buttons array, as both are read with the same index.
    const char* images[][2] = {
        {"ZoomIn", "ZoomInPressed"}, {"ZoomOut", "ZoomOutPressed"}, {"ZoomAll", "ZoomAllPressed"}};
    for (size_t i = 0; i < 3; ++i) {
        juce::DrawableButton& button = *buttons[i];
        TimelineViewSetZoomImages(button, images[i][0], images[i][1]);
        button.setEdgeIndent(0);
        button.addListener(this);
        // The buttons and the slider take no keyboard focus, so keys keep going to the timeline
        // after a click on them.
        button.setWantsKeyboardFocus(false);
        button.setMouseClickGrabsKeyboardFocus(false);
        button.setTooltip(button.getName());
        addAndMakeVisible(button);
        // The slider is added after the first button, which puts it second in the child order. An
        // interval of 0 lets it take fractional values.
        if (i == 0) {
            m_zoomSlider.setRange(1.0, 100.0, 0.0);
            m_zoomSlider.setSliderStyle(juce::Slider::LinearHorizontal);
            m_zoomSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
            m_zoomSlider.addListener(this);
            m_zoomSlider.setWantsKeyboardFocus(false);
            addAndMakeVisible(m_zoomSlider);
        }
    }

    // The project must be initialized before Wire hands its controller to the panes.
    m_projectController.Initialize();

    const int scrollBar = m_elementsViewport.getScrollBarThickness();
    // The corner's bounds are set here alone: it keeps its size and place when the panel is
    // resized.
    m_cornerViewport.setBounds(0, 0, kHeaderWidth, kRulerHeight);
    // The viewed components are members, so false keeps the viewport from deleting them.
    m_cornerViewport.setViewedComponent(&m_corner, false);
    m_corner.setSize(kHeaderWidth, kRulerHeight);
    m_cornerViewport.setScrollBarsShown(false, false, false, false);
    m_rulerViewport.setBounds(kHeaderWidth, 0, getWidth() - kHeaderWidth, kRulerHeight);
    m_rulerViewport.setViewedComponent(&m_ruler, false);
    m_ruler.setSize(1200, kRulerHeight);
    // No bar is shown, but sideways scrolling stays allowed, which the link to the elements needs.
    // The header viewport does the same for up and down.
    m_rulerViewport.setScrollBarsShown(false, false, false, true);
    m_headerViewport.setBounds(0, kRulerHeight, kHeaderWidth, getHeight() - kRulerHeight - scrollBar);
    m_headerViewport.setViewedComponent(&m_headers, false);
    m_headers.setSize(kHeaderWidth, 800);
    m_headerViewport.setScrollBarsShown(false, false, true, false);
    m_elementsViewport.setBounds(kHeaderWidth, kRulerHeight, getWidth() - kHeaderWidth, getHeight() - kRulerHeight);
    m_elementsViewport.setViewedComponent(&m_elements, false);
    m_elements.setSize(1200, 800);
    m_elementsViewport.setScrollBarsShown(true, true, true, true);
    for (juce::Viewport* viewport :
         {static_cast<juce::Viewport*>(&m_cornerViewport), static_cast<juce::Viewport*>(&m_rulerViewport),
          static_cast<juce::Viewport*>(&m_headerViewport), static_cast<juce::Viewport*>(&m_elementsViewport)})
        addAndMakeVisible(viewport);

    // The ruler and the elements scroll together sideways, the headers and
    // the elements up and down.
    m_rulerViewport.SetVerticalLink(&m_elementsViewport);
    m_headerViewport.SetHorizontalLink(&m_elementsViewport);
    m_elementsViewport.SetVerticalLink(&m_rulerViewport);
    m_elementsViewport.SetHorizontalLink(&m_headerViewport);

    SJuceTimelineViewElements::Wire(&m_projectController, m_elements, m_ruler, m_headers, m_corner);
    m_headers.GetView().Initialize();
    m_ruler.GetView().Initialize();

    // Without a main window the panel registers no commands and gets no shortcut keys.
    if (m_pMasterWindow != nullptr) {
        juce::ApplicationCommandManager& commands = m_pMasterWindow->GetCommandManager();
        commands.registerAllCommandsForTarget(this);
        addKeyListener(commands.getKeyMappings());
    }
}

SJuceTimelineView::~SJuceTimelineView()
{
    // Cleared only if this project is the active one, so closing a panel in the background leaves
    // another document's project active.
    if (SApplicationController* application = SApplicationController::Get();
        application != nullptr && application->GetActiveProject() == &m_projectController)
        application->SetActiveProject(nullptr);
    if (SBroadcast::IsInstance())
        DeleteFocusedMessage();
    // The transport bar lets go of this player before anyone hears of the
    // closed document, and before the project and its engine go.
    if (!SMasterWindow::IsShuttingDown())
        if (SControlBar* bar = SControlBar::GetInstance())
            bar->OnPanelDeleted(this);
    // The main window forgets this panel's focus on the closed-document
    // message, which goes out at once.
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->Broadcast(kMsgDocumentClosed, false, &m_projectController, nullptr, nullptr);
    // The command manager holds a plain pointer to its first target, which would dangle once this
    // panel is gone.
    if (m_pMasterWindow != nullptr && m_pMasterWindow->GetCommandManager().getFirstCommandTarget(0) == this)
        m_pMasterWindow->GetCommandManager().setFirstCommandTarget(nullptr);
    // The panes let go while the project controller, a member, is still alive.
    ReleasePanes();
    m_headers.GetView().RemoveAll();
}

// The flag makes this run once, so an earlier call and the destructor's do not release the panes
// twice.
void SJuceTimelineView::ReleasePanes()
{
    if (m_bPanesReleased)
        return;
    m_bPanesReleased = true;
    m_corner.GetView().PreDestroy();
    m_ruler.PreDestroy();
    m_headers.PreDestroy();
    m_elements.PreDestroy();
}

juce::Button& SJuceTimelineView::GetZoomButton(int which)
{
    switch (which) {
    case 0:
        return m_zoomOutButton;
    case 1:
        return m_zoomInButton;
    default:
        return m_zoomAllButton;
    }
}

void SJuceTimelineView::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int scrollBar = m_elementsViewport.getScrollBarThickness();
    m_rulerViewport.setBounds(kHeaderWidth, 0, w - kHeaderWidth, kRulerHeight);
    // The headers end above the elements' horizontal scroll bar, so both panes show the same
    // height of rows and can scroll together to the last one.
    m_headerViewport.setBounds(0, kRulerHeight, kHeaderWidth, h - kRulerHeight - scrollBar);
    m_elementsViewport.setBounds(kHeaderWidth, kRulerHeight, w - kHeaderWidth, h - kRulerHeight);
    // The zoom controls stand in the strip below the headers with gaps of 5: 5 to 22, 27 to 186,
    // 191 to 208 and 213 to 230. At a height of 600 they take rows 585 to 597.
    m_zoomOutButton.setBounds(5, h - 15, 17, 12);
    m_zoomSlider.setBounds(27, h - 15, 159, 12);
    m_zoomInButton.setBounds(191, h - 15, 17, 12);
    m_zoomAllButton.setBounds(213, h - 15, 17, 12);
}

// ---- Zoom -------------------------------------------------------------------

void SJuceTimelineView::ApplyZoom(int zoom)
{
    // Values outside 0 to 100 are pulled in before they are stored or passed on, which also makes
    // the unsigned conversion below valid.
    m_Zoom = std::clamp(zoom, 0, 100);
    m_elements.SetZoom(uint32_t(m_Zoom));
    m_projectController.GetViewController().SetRootTrackViewValue(uint32_t(m_Zoom));
}

// Takes over a zoom without calling m_elements.SetZoom, unlike ApplyZoom, so a report from the
// pane is not sent back to it. The slider is moved without notification for the same reason.
void SJuceTimelineView::OnZoomChanged(int zoom, bool moveSlider)
{
    if (moveSlider)
        m_zoomSlider.setValue(double(zoom), juce::dontSendNotification);
    m_Zoom = std::clamp(zoom, 0, 100);
    m_projectController.GetViewController().SetRootTrackViewValue(uint32_t(m_Zoom));
}

void SJuceTimelineView::sliderValueChanged(juce::Slider* slider)
{
    if (slider != &m_zoomSlider)
        return;
    // A slider dragged to its end reads a hair below it: 99.99996 is 100.
    ApplyZoom(int(m_zoomSlider.getValue() + 0.00005));
}

void SJuceTimelineView::buttonClicked(juce::Button* button)
{
    // The pane reports its new zoom back through SetZoomDisplay.
    if (button == &m_zoomInButton)
        m_elements.ZoomIn();
    else if (button == &m_zoomOutButton)
        m_elements.ZoomOut();
    else if (button == &m_zoomAllButton)
        m_elements.ZoomToProject();
}

void SJuceTimelineView::mouseMagnify(const juce::MouseEvent&, float scaleFactor)
{
    // A pinch moves the zoom by three quarters of its percentage change; it
    // may reach 0 although the slider stops at 1.
    const float change = (scaleFactor - 1.0f) * 100.0f;
    // A scale of 1.2 is a change of 20 and a step of 15, so a slider at 50 goes to 65.
    const float step = float(double(change) * 0.75);
    const double wanted = std::clamp(m_zoomSlider.getValue() + double(step), 0.0, 100.0);
    m_zoomSlider.setValue(wanted, juce::dontSendNotification);
    const int zoom = int(wanted);
    ApplyZoom(zoom);
    // Puts the slider on the whole number that was applied, as the wanted value may have a
    // fraction.
    m_zoomSlider.setValue(double(zoom), juce::dontSendNotification);
}

bool SJuceTimelineView::OnDocumentOpened(SProjectController* controller)
{
    // The panel hears of other documents too; their messages are passed over, and true is returned
    // either way.
    if (controller != &m_projectController)
        return true;
    const int zoom = int(m_projectController.GetViewController().GetRootTrackViewValue());
    // The slider is set silently and ApplyZoom called directly, so the stored zoom is applied
    // once, even a 0, which the slider cannot show.
    m_zoomSlider.setValue(double(zoom), juce::dontSendNotification);
    ApplyZoom(zoom);
    return true;
}

bool SJuceTimelineView::OnDocumentChanged(SProjectController* controller, const SBitFlags&)
{
    if (controller == &m_projectController)
        UpdateTabTitle();
    return true;
}

// ---- Focus and commands -----------------------------------------------------

void SJuceTimelineView::OnFocusGained()
{
    // The inspector is reached through the main window and skipped if either is missing.
    if (SInspectorComponent* inspector = m_pMasterWindow != nullptr ? m_pMasterWindow->GetInspector() : nullptr)
        inspector->ShowTimelinePage();
    PlayerFocused();
    if (SCommandController* commands = m_projectController.GetCommandController())
        commands->DeletePreviewTrack();
    if (SApplicationController* application = SApplicationController::Get())
        application->SetActiveProject(&m_projectController);
    // From here on the command manager asks this panel first; the destructor takes that back.
    if (m_pMasterWindow != nullptr)
        m_pMasterWindow->GetCommandManager().setFirstCommandTarget(this);
}

// Commands this panel does not handle go on to the main window; a null window ends the chain.
juce::ApplicationCommandTarget* SJuceTimelineView::getNextCommandTarget()
{
    return m_pMasterWindow;
}

// ---- Transport ----------------------------------------------------------------

void SJuceTimelineView::Play(bool fromStart)
{
    // Without a command controller the call does nothing, as in the other transport methods.
    if (SCommandController* commands = m_projectController.GetCommandController()) {
        if (fromStart)
            commands->PlayFromStart();
        else
            commands->StartPlaying(false);
    }
}

void SJuceTimelineView::TogglePlay(bool fromStart)
{
    if (SCommandController* commands = m_projectController.GetCommandController()) {
        if (fromStart)
            commands->PlayFromStart();
        else
            commands->TogglePlaying();
    }
}

void SJuceTimelineView::Stop()
{
    StopPlaying();
}

// Shared by Stop, so both names end playback in the same way.
void SJuceTimelineView::StopPlaying()
{
    if (SCommandController* commands = m_projectController.GetCommandController())
        commands->StopPlaying();
}

void SJuceTimelineView::GoToPrevious()
{
    if (STNRCommandController* commands = m_projectController.GetTNRCommandController())
        commands->PlayheadToPreviousSnap();
}

void SJuceTimelineView::GoToNext()
{
    if (STNRCommandController* commands = m_projectController.GetTNRCommandController())
        commands->PlayheadToNextSnap();
}

void SJuceTimelineView::SetVolume(float volume)
{
    // The transport works in display scale and the document stores the actual one. GetVolume
    // converts back, so a value set here returns in the same scale.
    m_documentData.SetSoundTrackVolume(SVolumeConv::GetActualFromDisplayScale(volume), true);
}

void SJuceTimelineView::GetTransportState(bool& isPlaying, bool& canPlay, STime& time)
{
    SCommandController* commands = m_projectController.GetCommandController();
    isPlaying = commands != nullptr && commands->IsPlaying();
    // The timeline reports that it can play even when there is no command controller.
    canPlay = true;
    // The time comes from the view controller, so it is valid while nothing plays.
    time = m_projectController.GetViewController().GetPlayTime();
}

float SJuceTimelineView::GetVolume()
{
    return SVolumeConv::GetDisplayFromActualScale(m_documentData.GetSoundTrackVolume());
}

// Null while the project has no sound controller, so callers must check the result.
SJuceSoundEngine* SJuceTimelineView::GetSoundEngine()
{
    SSoundController* sound = m_projectController.GetSoundController();
    return sound != nullptr ? sound->GetSoundEngine() : nullptr;
}
