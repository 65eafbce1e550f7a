// The main window's video panel and level meter: the video in the switchable
// area or in a frame of its own, popped out into its own window and back,
// and the video's sound track through the current document.
#include "ExternalVideoWindow.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SHorizontalWindowStrip.h"
#include "SJuceTimelineView.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SVUMeterComponent.h"
#include "SVerticalStripContainer.h"
#include "SVideoComponent.h"
#include "SWindowPanel.h"

// Null when the slot is empty or holds another class, so callers test the result before using it.
SVideoComponent* SMasterWindow::GetVideoPanel() const
{
    return dynamic_cast<SVideoComponent*>(GetPanel(kPanelVideo));
}

SVUMeterComponent* SMasterWindow::GetVUMeter() const
{
    return dynamic_cast<SVUMeterComponent*>(GetPanel(kPanelVUMeter));
}

// Keeps the video in step with the panel the switchable area now shows. It matters only in the
// narrow layout, where the video shares that area; in the wide layout the video has a frame of its
// own and this returns at once. A missing control bar counts as narrow.
void SMasterWindow::FollowSwitchableArea(int number)
{
    SVideoComponent* video = GetVideoPanel();
    SControlBar* bar = GetControlBar();
    if (video == nullptr || (bar != nullptr && !bar->IsNarrowLayout()))
        return;
    // A popped out video stays visible whatever the area shows. Switching the area to the
    // inspector, for example, hides a docked video but leaves one in its own window alone.
    if (number == kPanelVideoNarrow || IsVideoPoppedOut()) {
        video->SetPanelAndVisorVisible(true);
        video->ShowVideoWindow();
    } else {
        video->SetPanelAndVisorVisible(false);
    }
}

void SMasterWindow::ShowVideoNarrow()
{
    SVideoComponent* video = GetVideoPanel();
    if (video == nullptr)
        return;
    // The narrow video has its own panel number, distinct from kPanelVideo, and HideNarrowVideo
    // uses it to tell whether the area still holds the video.
    ShowInSwitchableArea(kPanelVideoNarrow, "Video");
    video->SetTitleVisible(true);
    video->SetPanelAndVisorVisible(true);
    video->SetVisorAlwaysOnTop(false);
}

// Puts the video into its own frame in strip 0. An existing frame is filled again, so a second
// call adds no second frame; otherwise one is made and the saved widths are applied once it is in
// the strip.
void SMasterWindow::ShowVideoWide()
{
    SVideoComponent* video = GetVideoPanel();
    SHorizontalWindowStrip* strip = m_pContent ? m_pContent->GetStrip(0) : nullptr;
    if (video == nullptr || strip == nullptr)
        return;
    if (SWindowPanel* frame = GetVideoPanelFrame()) {
        frame->setName("Video");
        // Non-owned, because the panel list owns the video and the frame must not delete it. The
        // false keeps the frame from resizing itself to the video.
        frame->setContentNonOwned(video, false);
        strip->resized();
    } else {
        auto* created = new SWindowPanel(strip, "Video", kBackgroundColor, false, kPanelVideo);
        created->setContentNonOwned(video, false);
        strip->InsertPanel(1, 0, created);
        strip->ApplySavedWidths();
    }
    video->SetTitleVisible(true);
    video->SetPanelAndVisorVisible(true);
    video->ShowVideoWindow();
}

void SMasterWindow::HideNarrowVideo()
{
    // The area may be showing some other panel by now, and that one stays open. The video itself
    // is hidden in either case.
    if (SWindowPanel* frame = GetSwitchablePanelFrame(); frame != nullptr && frame->GetPanelId() == kPanelVideoNarrow)
        HidePanelArea(true);
    if (SVideoComponent* video = GetVideoPanel())
        video->SetPanelAndVisorVisible(false);
}

void SMasterWindow::HideWideVideo()
{
    if (SWindowPanel* frame = GetVideoPanelFrame()) {
        // The frame lets go of the video before it leaves the strip, and is not touched after
        // RemovePanel.
        frame->clearContentComponent();
        frame->GetStrip()->RemovePanel(frame);
    }
    if (SVideoComponent* video = GetVideoPanel())
        video->SetPanelAndVisorVisible(false);
}

// Moves the one video panel into a window of its own; no second panel is made. The order is: out
// of its frame, out of any earlier window, into the new window, then shown, placed and raised.
void SMasterWindow::PopOutVideo()
{
    SVideoComponent* video = GetVideoPanel();
    if (video == nullptr)
        return;
    // A frame that still shows the panel lets it go first.
    if (auto* frame = video->findParentComponentOfClass<SWindowPanel>())
        frame->clearContentComponent();
    DestroyVideoWindow();
    m_pVideoWindow = std::make_unique<ExternalVideoWindow>(video, this);
    m_pVideoWindow->GetVideoContent()->addAndMakeVisible(video);
    // Captures nothing and looks up the control bar and the main window when the window closes, so
    // it holds no pointer that could go stale. The bar goes first; the main window does the work
    // itself only when there is no bar.
    m_pVideoWindow->SetCloseCallback([] {
        if (SControlBar* bar = SControlBar::GetInstance())
            bar->ClosePoppedOutVideo();
        else if (SMasterWindow* window = GetMainWindow())
            window->ClosePoppedOutVideo();
    });
    video->SetPanelAndVisorVisible(true);
    video->ShowVideoWindow();
    video->SetTitleVisible(false);
    // Width 0 means no place has been saved yet. The window then opens centred at 40% of the
    // primary screen's work area: 1920 x 1040 gives 768 x 416.
    if (m_SavedVideoBounds.getWidth() == 0) {
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        m_pVideoWindow->centreWithSize(int(area.getWidth() * 0.4), int(area.getHeight() * 0.4));
    } else {
        m_pVideoWindow->setBounds(m_SavedVideoBounds);
        video->setBounds(0, 0, m_SavedVideoBounds.getWidth(), m_SavedVideoBounds.getHeight());
    }
    video->SetPoppedOut(true);
    m_pVideoWindow->setAlwaysOnTop(true);
    video->SetVisorAlwaysOnTop(true);
}

// Takes the video out of the window before the window goes, as the panel outlives it and is used
// again when docked. Does nothing without a window, so PopOutVideo can call it every time.
void SMasterWindow::DestroyVideoWindow()
{
    if (!m_pVideoWindow)
        return;
    if (SVideoComponent* video = GetVideoPanel(); video != nullptr && m_pVideoWindow->GetVideoContent() != nullptr)
        m_pVideoWindow->GetVideoContent()->removeChildComponent(video);
    m_pVideoWindow.reset();
}

// Leaves the video hidden and without a parent; ShowVideoNarrow or ShowVideoWide docks it again.
void SMasterWindow::ClosePoppedOutVideo()
{
    SVideoComponent* video = GetVideoPanel();
    if (video != nullptr) {
        video->SetVisorAlwaysOnTop(false);
        video->SetPoppedOut(false);
    }
    if (m_pVideoWindow) {
        // The place is read while the window still exists, for the next PopOutVideo. A minimised
        // window's place is not kept, so the one saved earlier stands.
        juce::ComponentPeer* peer = m_pVideoWindow->getPeer();
        if (peer == nullptr || !peer->isMinimised())
            m_SavedVideoBounds = m_pVideoWindow->getScreenBounds();
    }
    DestroyVideoWindow();
    if (video != nullptr)
        video->SetPanelAndVisorVisible(false);
}

// False when there is no current document, or when it lacks its command controller or project
// data; otherwise the command's own result.
bool SMasterWindow::ImportVideoAudio()
{
    SJuceTimelineView* view = GetCurrentTimelineView();
    STNRCommandController* commands =
        view != nullptr ? view->GetProjectController().GetTNRCommandController() : nullptr;
    SProjectData* project = view != nullptr ? view->GetProjectController().GetProjectData() : nullptr;
    if (commands == nullptr || project == nullptr)
        return false;
    return commands->ImportVideoAudio(project->GetRefVideo());
}

bool SMasterWindow::RemoveVideoAudioTrack()
{
    SJuceTimelineView* view = GetCurrentTimelineView();
    STNRCommandController* commands =
        view != nullptr ? view->GetProjectController().GetTNRCommandController() : nullptr;
    return commands != nullptr && commands->RemoveVideoAudioTrack();
}
