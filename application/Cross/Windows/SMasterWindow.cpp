/*
 * Builds the main window in numbered parts, starts it up, gives the strips their panel frames and
 * takes everything down in a fixed order. CreateNextPart makes one part per call, and the later
 * parts rely on the earlier ones: panels, then bounds, then the content, then a first document.
 * Init follows to show the window, register the commands and deliver waiting messages. The window
 * keeps the panels, tabs and content itself and lends them out as non-owned content, so the
 * teardown order matters. SaveStateForShutdown stores the layout while the content still exists,
 * and the destructor copes with being run with or without it.
 */
#include "SMasterWindow.h"

#include "ExternalVideoWindow.h"
#include "SBinComponent.h"
#include "SBroadcast.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SCueIcon.h"
#include "SFocusable.h"
#include "SHorizontalWindowStrip.h"
#include "SImage.h"
#include "SJuceTimelineView.h"
#include "SLogFile.h"
#include "SMainMenuModel.h"
#include "SMarkersComponent.h"
#include "SMessageDialog.h"
#include "SPrefsDialog.h"
#include "SStatusBarComponent.h"
#include "SStoreBinTabComponent.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "STNRApplicationController.h"
#include "STrackGroup.h"
#include "STrackItem.h"
#include "SUpdateDialog.h"
#include "SUserPrefs.h"
#include "SVUMeterComponent.h"
#include "SVerticalStripContainer.h"
#include "SWindowPanel.h"

#include <algorithm>

namespace {

void MasterWindowLog(const char* text)
{
    SLogFile::Get()->Log(text);
}

struct MasterWindowPlace {
    const char* title;
    int panelId;
};

// The panel of each place of the strips.
MasterWindowPlace MasterWindowPanelAt(int column, int strip, int count)
{
    if (strip == 0) {
        if (column == 0)
            return {"Store & Bin", 0};
        // With three panels in the top strip the second place is the video; with two, the
        // inspector takes that place.
        if (column == 1 && count == 3)
            return {"Video", 2};
        if ((column == 1 && count == 2) || column == 2)
            return {"Inspector", 3};
        return {"Inspector", 9};
    }
    if (column == 0)
        return {"Store Preview & Timeline", strip == 1 ? 8 : 9};
    return {"VU Meter", 9};
}

} // namespace

// Makes all parts at once. The delegated constructor has finished by the time the loop runs, so an
// exception thrown by a part still runs the destructor.
SMasterWindow::SMasterWindow() : SMasterWindow(InParts{})
{
    while (CreateNextPart()) {
    }
}

SMasterWindow::SMasterWindow(InParts)
    : juce::DocumentWindow("Tenorfield Pro", kControlBarColor, juce::DocumentWindow::allButtons, true)
{
    MasterWindowLog("Main window create...");
    s_pMainWindow = this;
    // Stays true through all the parts and is cleared only at the end of Init.
    s_bInitializing = true;
    s_bShuttingDown = false;

    // The preference is written at once, so only this run counts as the first; m_bFirstUIRun keeps
    // the answer for the layout, which is initialized in a later part.
    if (SUserPrefs::Get()->GetFirstRunUI() != 1) {
        m_bFirstUIRun = true;
        SUserPrefs::Get()->SetFirstRunUI(1);
    }

    MasterWindowLog("Main window set title bar");
    setUsingNativeTitleBar(true);

    MasterWindowLog("Main window create menu");
    m_pMenuModel = std::make_unique<SMainMenuModel>(*this);
    MasterWindowLog("Main window initialize menu");
}

bool SMasterWindow::CreateNextPart()
{
    // The switch sees the count before the increment, while the cases see it after: the first two
    // calls therefore pass 0 and 1 to CreatePanels.
    switch (m_CreatedParts++) {
    case 0:
    case 1:
        CreatePanels(m_CreatedParts - 1);
        return true;
    case 2: {
        MasterWindowLog("Main window init position");
        m_Layout.Initialize(m_bFirstUIRun);
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
        // std::clamp requires each minimum to be no greater than its maximum, so the layout has to
        // deliver the limits in that order.
        m_Layout.GetMasterWindowMinMax(minWidth, minHeight, maxWidth, maxHeight);
        // A stored size outside the limits is brought within them before it is used.
        const int width = std::clamp(m_Layout.GetMasterWindowWidth(), minWidth, maxWidth);
        const int height = std::clamp(m_Layout.GetMasterWindowHeight(), minHeight, maxHeight);
        m_Layout.SaveMasterWindowBounds(m_Layout.GetMasterWindowX(), m_Layout.GetMasterWindowY(), width, height);
        SLogFile::Get()->Log(SString::Formatted(u"Main window set bounds: %d %d %d %d", m_Layout.GetMasterWindowX(),
                                                m_Layout.GetMasterWindowY(), width, height));
        const juce::Rectangle<int> stored(m_Layout.GetMasterWindowX(), m_Layout.GetMasterWindowY(), width, height);
        // The layout was given the stored position above; only the window itself gets the bounds
        // fitted to the work area.
        setBounds(KeepInsideWorkArea(stored, WorkAreaFor(stored), {}));
        // The bounds to store if the window is later closed while maximised.
        m_NormalBounds = getBounds();
        setResizable(true, false);
        SLogFile::Get()->Log(
            SString::Formatted(u"Main window set max bounds: %d %d %d %d", minWidth, minHeight, maxWidth, maxHeight));
        setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
        return true;
    }
    case 3: {
        MasterWindowLog("Main window create vertical strip");
        // Takes the window's current size, so the bounds must have been set by the part before.
        m_pContent = std::make_unique<SVerticalStripContainer>(getWidth(), getHeight());
        // m_pContent stays the owner, so the window must let go of the content before that pointer
        // is reset.
        setContentNonOwned(m_pContent.get(), false);

        if (STNRApplicationController* controller = STNRApplicationController::GetTNR())
            controller->SetMainWindow(this, GetPanel(kPanelStore));
        else
            MasterWindowLog("Main window app controller pointer invalid");
        return true;
    }
    case 4:
        if (SUserPrefs::Get()->GetShowTimelineWithNewDoc()) {
            MasterWindowLog("Main window create new document");
            NewDocument(nullptr);
        }
        MasterWindowLog("Main window create done");
        return false;
    default:
        // Every further call raises the count again; putting it back keeps it at the value
        // SaveStateForShutdown tests for.
        m_CreatedParts = kWholeParts;
        return false;
    }
}

SMasterWindow::~SMasterWindow()
{
    // The timeline items' shared images let go of their drawings (components of
    // the framework, which must not outlive it).
    STrackItem::PurgeMarkImages();
    STrackGroup::PurgeMoodIcon();
    if (STNRApplicationController* controller = STNRApplicationController::GetTNR())
        if (controller->GetMainWindow() == this)
            controller->SetMainWindow(nullptr, nullptr);
    m_pFocusedPanel = nullptr;
    // The preferences pages go while the panels they ask for still exist.
    m_pPrefsDialog.reset();
    m_pUpdateDialog.reset();
    DestroyVideoWindow();
    // The tabs go first, so that no tab shows a view that is gone; then the
    // documents, last first.
    m_pPreviewTabs.reset();
    m_pStoreBinTabs.reset();
    while (!m_Documents.empty()) {
        // The project is destroyed while its document is still in the list; the document itself
        // goes with pop_back.
        m_Documents.back()->DestroyProject();
        m_Documents.pop_back();
    }
    // The strips store their layout as they go, so the content goes while the
    // window and its layout still exist; the layout is stored after that.
    clearContentComponent();
    // After SaveStateForShutdown the content is already gone, so this block is skipped and the
    // layout is not shut down a second time.
    if (m_pContent) {
        m_pContent->GetMenuBar().setModel(nullptr);
        m_pContent.reset();
        if (s_bShuttingDown)
            m_Layout.Shutdown();
    }
    // The panels go after the content, whose frames show them without owning them.
    for (auto& panel : m_Panels)
        panel.reset();
    s_pMainWindow = nullptr;
    s_bInitializing = false;
    s_bShuttingDown = false;
}

void SMasterWindow::Init()
{
    MasterWindowLog("Main window init...");
    if (m_bInitialized)
        return;
    MasterWindowLog("Main window set props");
    setVisible(true);
    RestorePlacement();
    toFront(true);

    MasterWindowLog("Main window set recently used files");
    m_RecentFiles.setMaxNumberOfItems(kMaxRecentFiles);
    m_RecentFiles.restoreFromString(SUserPrefs::Get()->GetRecentlyUsedFiles().GetJuceString());

    MasterWindowLog("Main window register commands");
    m_CommandManager.registerAllCommandsForTarget(this);
    addKeyListener(m_CommandManager.getKeyMappings());
    // A document made by the last part exists before the commands are registered, so it becomes
    // the first command target here.
    if (!m_Documents.empty())
        m_CommandManager.setFirstCommandTarget(m_Documents.back().get());

    MasterWindowLog("Main window init control bar");
    if (SControlBar* bar = GetControlBar())
        bar->SyncPanelButtons();
    InitPanels();

    // Handling messages can raise new ones, so the delivery is repeated until nothing is reported,
    // but ten times at most, so that a chain of messages cannot hold up the start. s_bInitializing
    // is still true meanwhile.
    for (int i = 0; i < 10 && SBroadcast::Get()->BroadcastAllWaiting(); ++i) {
    }
    s_bInitializing = false;
    m_bInitialized = true;
    MasterWindowLog("Main window init done");
}

SWindowPanel* SMasterWindow::CreatePanel(SHorizontalWindowStrip* strip, int column, int stripNumber, int panelCount)
{
    const MasterWindowPlace place = MasterWindowPanelAt(column, stripNumber, panelCount);
    // Each panel is shown in one frame only: a layout that names a panel's
    // place twice gets no second frame for it.
    m_Frames.erase(std::remove_if(m_Frames.begin(), m_Frames.end(), [](const auto& f) { return f == nullptr; }),
                   m_Frames.end());
    // The title identifies the panel. Column 0 of strips 1 and 2, for example, both give "Store
    // Preview & Timeline": the second request returns null, which the caller must expect.
    for (const auto& frame : m_Frames)
        if (frame->getName() == place.title)
            return nullptr;
    auto* frame = new SWindowPanel(strip, place.title, kBackgroundColor, false, place.panelId);
    // The tabs may not exist yet, in which case the frame is returned without content. They are
    // lent, not given, so they outlive a frame that is removed.
    if (juce::String(place.title) == "Store & Bin" && m_pStoreBinTabs)
        frame->setContentNonOwned(m_pStoreBinTabs.get(), false);
    if (juce::String(place.title) == "Store Preview & Timeline" && m_pPreviewTabs)
        frame->setContentNonOwned(m_pPreviewTabs.get(), false);
    else if (place.panelId == kPanelVideo || place.panelId == kPanelVUMeter || place.panelId == kPanelInspector) {
        if (juce::Component* panel = GetPanel(place.panelId))
            frame->setContentNonOwned(panel, false);
    }
    m_Frames.emplace_back(frame);
    return frame;
}

void SMasterWindow::SaveStateForShutdown()
{
    // A window that was never whole has no layout of its own to store.
    if (m_bStateSaved || m_CreatedParts < kWholeParts)
        return;
    // Set before the content goes, so it already holds while the strips store their layout.
    s_bShuttingDown = true;
    SUserPrefs::Get()->SetRecentlyUsedFiles(SString(m_RecentFiles.toString()));
    // A maximised window stores the bounds it had before, and that it was maximised.
    const bool maximised = IsMaximisedOnScreen();
    // Without remembered normal bounds a maximised window falls back to its current ones.
    const auto bounds = maximised && !m_NormalBounds.isEmpty() ? m_NormalBounds : getBounds();
    m_Layout.SaveMasterWindowBounds(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    m_Layout.SaveMasterWindowMaximised(maximised);
    // The strips store their positions and widths as they go; the layout is
    // stored after them.
    clearContentComponent();
    m_pContent.reset();
    m_Layout.Shutdown();
    m_pFocusedPanel = nullptr;
    m_FocusedPanelId = kPanelNone;
    SImage::Destroy();
    SCueIcon::Destroy();
    SMessageDialog::Destroy();
    // From here on a repeated call returns at once, so the layout is stored and the shared images
    // are released only once.
    m_bStateSaved = true;
}

void SMasterWindow::OnPeriodicalAction()
{
    ++m_PeriodicActions;
    // Each part is looked up anew and tested on every call, because the content, and the control
    // bar with it, can be missing.
    if (SVUMeterComponent* meter = GetVUMeter())
        meter->UpdateLevels();
    if (SBinComponent* bin = GetBinPanel())
        bin->OnPeriodic();
    if (SControlBar* bar = GetControlBar())
        bar->RefreshEditButtons();
}

SControlBar* SMasterWindow::GetControlBar() const
{
    // Null before the content part has run and again after SaveStateForShutdown, so callers have
    // to test the result.
    return m_pContent ? m_pContent->GetControlBar() : nullptr;
}

void SMasterWindow::closeButtonPressed()
{
    // The window is not deleted here; closing it takes the same way as quitting the program.
    Quit();
}
