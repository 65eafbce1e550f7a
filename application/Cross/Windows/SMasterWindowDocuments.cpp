// The main window's documents and tabs, its panel focus and switchable area,
// its answers to the documents' notifications, and closing the program.
#include "SApplicationController.h"
#include "SBackgroundUpdater.h"
#include "SBroadcast.h"
#include "SColorScheme.h"
#include "SCommandController.h"
#include "SControlBar.h"
#include "SCueInfo.h"
#include "SFCPXComponent.h"
#include "SFileChooser.h"
#include "SFileSpec.h"
#include "SFocusable.h"
#include "SHorizontalWindowStrip.h"
#include "SJuceTimelineView.h"
#include "SLog.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SProjectController.h"
#include "SRangeTime.h"
#include "SSoundFileFlags.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "SStretchSettings.h"
#include "STabCloseButton.h"
#include "SVerticalStripContainer.h"
#include "SVideoComponent.h"
#include "SWindowPanel.h"
#include "WSystemUtilities.h"

#include <algorithm>
#include <iostream>

// ---- Documents ------------------------------------------------------------------

void SMasterWindow::AddDocumentTab(SJuceTimelineView* view)
{
    // Callers push the view onto m_Documents first. Both lists then grow at the end, which keeps
    // document i at tab i + 1, with tab 0 belonging to no document. Every lookup between the two
    // lists relies on this offset.
    SStorePreviewTimelineTabs& tabs = m_pPreviewTabs->GetTabs();
    // The last argument leaves the view's ownership with m_Documents, so removing the tab does not
    // delete it.
    tabs.addTab(view->GetTabTitle(), kBackgroundColor, view, false);
    const int tab = tabs.getNumTabs() - 1;
    // The tab button takes ownership of the close button, which goes away with the tab.
    if (juce::TabBarButton* button = tabs.getTabbedButtonBar().getTabButton(tab))
        button->setExtraComponent(new STabCloseButton(view), juce::TabBarButton::afterText);
    tabs.SelectTab(tab);
    // JUCE expects a component to be showing before it takes keyboard focus, hence the test after
    // the tab is selected.
    if (view->isShowing())
        view->grabKeyboardFocus();
}

// Returns null when there are no preview tabs; the view made here is then destroyed on return. The
// document number goes up in either case, whereas OpenDocument uses one up only on success.
SJuceTimelineView* SMasterWindow::NewDocument(const SProjectData* templateProject)
{
    auto view = std::make_unique<SJuceTimelineView>(m_DocumentNumber, this);
    SJuceTimelineView* result = nullptr;
    if (m_pPreviewTabs) {
        view->InitNewProject(templateProject);
        result = view.get();
        m_Documents.push_back(std::move(view));
        AddDocumentTab(result);
    }
    ++m_DocumentNumber;
    return result;
}

SJuceTimelineView* SMasterWindow::OpenDocument(const SFileSpec& file)
{
    if (!file.IsValid() || !m_pPreviewTabs)
        return nullptr;
    // Until the project has opened, only this local pointer owns the view. A failed open therefore
    // destroys it and leaves no tab, no list entry and no number used.
    auto view = std::make_unique<SJuceTimelineView>(m_DocumentNumber, this);
    if (!view->OpenProject(file))
        return nullptr;
    SJuceTimelineView* result = view.get();
    m_Documents.push_back(std::move(view));
    AddDocumentTab(result);
    ++m_DocumentNumber;
    return result;
}

bool SMasterWindow::OpenDocumentWithChooser()
{
    SFileChooser chooser;
    const SFileSpec file = chooser.ChooseTNRProject(nullptr);
    // A choice that yields no valid file and a project that fails to open both give false, so the
    // caller cannot tell them apart.
    return file.IsValid() && OpenDocument(file) != nullptr;
}

bool SMasterWindow::OpenDocumentFile(const juce::File& file)
{
    return OpenDocument(SFileSpec(SString(file.getFullPathName()))) != nullptr;
}

bool SMasterWindow::OpenProject(const juce::String& path)
{
    if (path.isEmpty())
        return false;
    if (OpenDocument(SFileSpec(SString(path))) == nullptr)
        return false;
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->BroadcastAllWaiting();
    return true;
}

// Closes one document by its index in m_Documents, not its tab number. False means nothing was
// closed: a bad index, no tabs, or a refusal in AskSaveChanges. With force set the question is
// skipped.
bool SMasterWindow::CloseDocument(int index, bool force)
{
    if (index < 0 || index >= int(m_Documents.size()) || !m_pPreviewTabs)
        return false;
    SJuceTimelineView* view = m_Documents[size_t(index)].get();
    if (!force && !view->AskSaveChanges())
        return false;
    // The question ran a modal loop: the document may have gone meanwhile.
    index = IndexOfDocument(view);
    if (index < 0)
        return false;
    SStorePreviewTimelineTabs& tabs = m_pPreviewTabs->GetTabs();
    // Read before the tab is removed, because removal can change the current tab and the choice of
    // the next one depends on this.
    const bool wasCurrent = tabs.getCurrentTabIndex() == index + 1;
    // The focus pointer does not own the view and would dangle after the erase. It is cleared
    // directly, so OnFocusLost is not called on a view about to be destroyed.
    if (m_pFocusedPanel == view)
        m_pFocusedPanel = nullptr;
    view->DestroyProject();
    // The tab goes before the list entry because it refers to the view without owning it; erasing
    // first would leave the tab pointing at a deleted component.
    tabs.removeTab(index + 1);
    m_Documents.erase(m_Documents.begin() + index);
    if (wasCurrent) {
        // The document that moved into the closed one's place is selected, or the new last one.
        // Closing index 2 of 3 leaves two, so min(2, 1) picks index 1 at tab 2; closing index 0 of
        // 3 picks index 0, formerly the second.
        if (!m_Documents.empty())
            SelectDocumentTab(std::min(index, int(m_Documents.size()) - 1), true);
        else
            tabs.SelectTab(0);
    }
    // With no document left, commands go to the window itself first and the application is left
    // without an active project.
    if (m_Documents.empty()) {
        m_CommandManager.setFirstCommandTarget(this);
        if (SApplicationController* application = SApplicationController::Get())
            application->SetActiveProject(nullptr);
    }
    return true;
}

bool SMasterWindow::CloseCurrentDocument(bool force)
{
    return CloseDocument(GetCurrentDocumentIndex(), force);
}

bool SMasterWindow::CloseAllDocuments()
{
    // Every document with changes is asked first (the current one first, its
    // tab shown), and only when none is kept do the tabs close: a question
    // cancelled halfway keeps every document open, not just the rest.
    std::vector<SJuceTimelineView*> order;
    // GetCurrentDocumentIndex falls back to 0 when tab 0 is showing, so with tabs and at least one
    // document this entry exists. The front() call in the loop below depends on that.
    if (SJuceTimelineView* current = GetDocument(GetCurrentDocumentIndex()))
        order.push_back(current);
    for (const auto& view : m_Documents)
        if (view.get() != order.front())
            order.push_back(view.get());
    for (SJuceTimelineView* view : order) {
        // Earlier questions may have let a document go. The lookup compares addresses only, so a
        // stale pointer is skipped before anything is called on it.
        const int index = IndexOfDocument(view);
        if (index < 0 || !view->HasUnsavedChanges())
            continue;
        SelectDocumentTab(index, false);
        if (!view->AskSaveChanges())
            return false;
    }
    // Changes have been settled above, so closing is forced and asks nothing more. Each pass
    // removes one document, and the index fallback to 0 keeps the loop going even when tab 0 is
    // current.
    while (!m_Documents.empty())
        if (!CloseCurrentDocument(true))
            return false;
    return true;
}

// Gives -1 without documents or tabs, and document 0 when the current tab belongs to no document.
// With three documents, tab 2 gives 1, while tab 0 gives 0. Use GetCurrentTimelineView to learn
// whether a document is really in front.
int SMasterWindow::GetCurrentDocumentIndex() const
{
    if (m_Documents.empty() || !m_pPreviewTabs)
        return -1;
    const int tab = m_pPreviewTabs->GetTabs().getCurrentTabIndex();
    return tab >= 1 && tab <= int(m_Documents.size()) ? tab - 1 : 0;
}

// Unlike GetCurrentDocumentIndex this has no fallback: null is returned while tab 0 is current.
// HasCurrentDocument and the timeline panel lookups rest on that difference.
SJuceTimelineView* SMasterWindow::GetCurrentTimelineView() const
{
    if (!m_pPreviewTabs)
        return nullptr;
    const int tab = m_pPreviewTabs->GetTabs().getCurrentTabIndex();
    return tab >= 1 && tab <= int(m_Documents.size()) ? m_Documents[size_t(tab - 1)].get() : nullptr;
}

bool SMasterWindow::HasCurrentDocument() const
{
    return GetCurrentTimelineView() != nullptr;
}

SJuceTimelineView* SMasterWindow::GetDocument(int index) const
{
    return index >= 0 && index < int(m_Documents.size()) ? m_Documents[size_t(index)].get() : nullptr;
}

// Compares pointers without dereferencing the argument, so it also serves to check whether a view
// still exists after a modal question. Null or an unknown view gives -1.
int SMasterWindow::IndexOfDocument(const SJuceTimelineView* view) const
{
    for (size_t i = 0; i < m_Documents.size(); ++i)
        if (m_Documents[i].get() == view)
            return int(i);
    return -1;
}

void SMasterWindow::SelectDocumentTab(int index, bool focus)
{
    if (index < 0 || index >= int(m_Documents.size()) || !m_pPreviewTabs)
        return;
    m_pPreviewTabs->GetTabs().SelectTab(index + 1);
    if (focus && m_Documents[size_t(index)]->isShowing())
        m_Documents[size_t(index)]->grabKeyboardFocus();
}

void SMasterWindow::SetDocumentTabName(SJuceTimelineView* view, const juce::String& text)
{
    const int index = IndexOfDocument(view);
    if (index >= 0 && m_pPreviewTabs)
        m_pPreviewTabs->GetTabs().setTabName(index + 1, text);
}

void SMasterWindow::AddRecentFile(const SFileSpec& file)
{
    if (file.IsValid())
        m_RecentFiles.addFile(juce::File(file.GetPath().GetJuceString()));
}

// ---- Panels ---------------------------------------------------------------------

void SMasterWindow::SetPanel(int number, std::unique_ptr<juce::Component> panel)
{
    // The narrow video panel has no slot of its own; it shares the one of the ordinary video
    // panel, here and in GetPanel.
    if (number == kPanelVideoNarrow)
        number = kPanelVideo;
    // The timeline is refused because GetPanel answers for it with the current document's view,
    // which m_Documents owns.
    if (number < 0 || number >= kPanelNone || number == kPanelTimeline)
        return;
    // Must run before the slot is overwritten: the assignment below destroys the old panel, and
    // the focus pointer would be left pointing at it.
    if (m_pFocusedPanel != nullptr && m_pFocusedPanel == FocusableOf(number))
        m_pFocusedPanel = nullptr;
    m_Panels[size_t(number)] = std::move(panel);
}

juce::Component* SMasterWindow::GetPanel(int number) const
{
    if (number == kPanelVideoNarrow)
        number = kPanelVideo;
    if (number == kPanelTimeline)
        return GetCurrentTimelineView();
    return number >= 0 && number < kPanelNone ? m_Panels[size_t(number)].get() : nullptr;
}

SFocusable* SMasterWindow::FocusableOf(int number) const
{
    if (number == kPanelTimeline)
        return GetCurrentTimelineView();
    // The cast gives null both for an empty slot and for a panel that cannot take this focus, so
    // callers must test the result.
    return dynamic_cast<SFocusable*>(GetPanel(number));
}

void SMasterWindow::ShowStoreTab(bool focus)
{
    juce::Component* store = GetPanel(kPanelStore);
    if (store == nullptr)
        return;
    FocusPanel(kPanelStore);
    if (focus && store->isShowing())
        store->grabKeyboardFocus();
}

// Moves the window's own notion of focus, separate from JUCE's keyboard focus. A negative id, or
// one without a focusable panel, takes the focus from the previous panel and gives it to none.
void SMasterWindow::FocusPanel(int id)
{
    if (s_bShuttingDown)
        return;
    SFocusable* focus = nullptr;
    if (id > kPanelNone)
        std::cout << "Invalid panel focused??" << std::endl;
    else if (id >= 0)
        focus = FocusableOf(id);
    // The id is stored even if the early return below follows, since different ids can lead to the
    // same focusable, for instance none.
    m_FocusedPanelId = id;
    if (focus == m_pFocusedPanel)
        return;
    SFocusable* previous = m_pFocusedPanel;
    // The pointer is switched before either callback, so a panel that asks who has the focus sees
    // the new state. The old panel hears of its loss before the new one hears of its gain.
    m_pFocusedPanel = focus;
    if (previous != nullptr)
        previous->OnFocusLost();
    if (focus != nullptr)
        focus->OnFocusGained();
}

bool SMasterWindow::IsStoreFocused() const
{
    // The null test matters: with nothing focused and no store panel, both sides would be null and
    // compare equal. The two checks below repeat it for the same reason.
    return m_pFocusedPanel != nullptr && m_pFocusedPanel == FocusableOf(kPanelStore);
}

bool SMasterWindow::IsBinFocused() const
{
    return m_pFocusedPanel != nullptr && m_pFocusedPanel == FocusableOf(kPanelBin);
}

bool SMasterWindow::IsStoreOrFcpxFocused() const
{
    return IsStoreFocused() || (m_pFocusedPanel != nullptr && m_pFocusedPanel == FocusableOf(kPanelFcpxImport));
}

bool SMasterWindow::IsFcpxImportShown() const
{
    SWindowPanel* frame = GetSwitchablePanelFrame();
    // Without the test for a missing panel, a frame with no content would match it, null against
    // null.
    return frame != nullptr && GetPanel(kPanelFcpxImport) != nullptr &&
           frame->getContentComponent() == GetPanel(kPanelFcpxImport);
}

// Null means the strip has no frame to reuse, which tells ShowInSwitchableArea to add one and
// HidePanelArea that there is none to remove.
SWindowPanel* SMasterWindow::GetSwitchablePanelFrame() const
{
    SHorizontalWindowStrip* strip = m_pContent ? m_pContent->GetStrip(0) : nullptr;
    if (strip == nullptr)
        return nullptr;
    // The switchable area is the third frame of three, or the second of two
    // unless that one holds the video.
    if (strip->GetNumPanels() == 3)
        return strip->GetPanel(2);
    if (strip->GetNumPanels() == 2 && strip->GetPanel(1)->GetPanelId() != kPanelVideo)
        return strip->GetPanel(1);
    return nullptr;
}

SWindowPanel* SMasterWindow::GetVideoPanelFrame() const
{
    SHorizontalWindowStrip* strip = m_pContent ? m_pContent->GetStrip(0) : nullptr;
    if (strip == nullptr || strip->GetNumPanels() < 2)
        return nullptr;
    SWindowPanel* frame = strip->GetPanel(1);
    return frame->GetPanelId() == kPanelVideo ? frame : nullptr;
}

// Reuses the switchable frame if there is one, changing its title, id and content in place;
// otherwise a new frame is added at the end. A number without a panel still gets its frame, left
// empty.
void SMasterWindow::ShowInSwitchableArea(int number, const juce::String& title)
{
    SHorizontalWindowStrip* strip = m_pContent ? m_pContent->GetStrip(0) : nullptr;
    if (strip == nullptr)
        return;
    juce::Component* panel = GetPanel(number);
    if (SWindowPanel* frame = GetSwitchablePanelFrame()) {
        frame->setName(title);
        frame->SetPanelId(number);
        // The content is set as non-owned because m_Panels or m_Documents owns the component;
        // swapping it out must not delete it.
        if (panel != nullptr)
            frame->setContentNonOwned(panel, false);
        else
            frame->clearContentComponent();
        frame->repaint();
        strip->resized();
        FollowSwitchableArea(number);
        return;
    }
    auto* frame = new SWindowPanel(strip, title, kBackgroundColor, false, number);
    if (panel != nullptr)
        frame->setContentNonOwned(panel, false);
    // Appending puts the frame where GetSwitchablePanelFrame looks: after one frame it becomes the
    // second, after a second frame holding the video it becomes the third.
    strip->InsertPanel(strip->GetNumPanels(), 0, frame);
    strip->ApplySavedWidths();
    FollowSwitchableArea(number);
}

void SMasterWindow::ShowInspector()
{
    ShowInSwitchableArea(kPanelInspector, "Inspector");
}

void SMasterWindow::ShowMarkers()
{
    ShowInSwitchableArea(kPanelMarkers, "Markers");
}

void SMasterWindow::ShowFcpxImport()
{
    // The import panel is brought up to date before it is shown; if the slot is empty or holds
    // another type, this step is skipped.
    if (auto* import = dynamic_cast<SFCPXComponent*>(GetPanel(kPanelFcpxImport)))
        import->UpdateMarkers();
    ShowInSwitchableArea(kPanelFcpxImport, "Final Cut Pro X Import");
}

void SMasterWindow::HidePanelArea(bool keepVideo)
{
    if (SWindowPanel* frame = GetSwitchablePanelFrame()) {
        // The focus is dropped while the frame still has its content, as the panel can no longer
        // be found through the frame after the next step.
        if (SFocusable* focus = dynamic_cast<SFocusable*>(frame->getContentComponent()); focus == m_pFocusedPanel)
            m_pFocusedPanel = nullptr;
        // The content is detached before the frame is removed, leaving the panel itself alive for
        // the next time it is shown.
        frame->clearContentComponent();
        frame->GetStrip()->RemovePanel(frame);
    }
    SControlBar* bar = GetControlBar();
    // The video goes too only if the caller does not keep it, it is not popped out, and the layout
    // is narrow or there is no control bar to ask.
    if (!keepVideo && !IsVideoPoppedOut() && (bar == nullptr || bar->IsNarrowLayout()))
        if (SVideoComponent* video = GetVideoPanel())
            video->SetPanelAndVisorVisible(false);
}

// ---- Notifications ----------------------------------------------------------------

bool SMasterWindow::OnInsertCue(SCueInfo* cue, const SRangeTime& range)
{
    // A missing cue or a range of zero or negative length inserts nothing, yet still returns true,
    // as does every other path here.
    if (cue == nullptr || range.GetLength() <= STime(0.0))
        return true;
    SApplicationController* application = SApplicationController::Get();
    // Each link may be null, the application, its project or the project's commands; the insertion
    // is then silently left out.
    SProjectController* project = application != nullptr ? application->GetOrOpenProject() : nullptr;
    if (SCommandController* commands = project != nullptr ? project->GetCommandController() : nullptr)
        commands->InsertCue(*cue, SStretchSettings(), false, nullptr, range.GetStart(), range.GetLength(), false,
                            nullptr, SSoundFileFlags(0));
    return true;
}

bool SMasterWindow::OnInsertTrack(SSeqTrack* track, const STime& time)
{
    if (track == nullptr)
        return true;
    SApplicationController* application = SApplicationController::Get();
    SProjectController* project = application != nullptr ? application->GetOrOpenProject() : nullptr;
    if (SCommandController* commands = project != nullptr ? project->GetCommandController() : nullptr)
        commands->InsertTrack(track, nullptr, false, time, false, false, nullptr, true);
    return true;
}

bool SMasterWindow::OnAppModeChange()
{
    SLog::Get()->Log("Main window app mode change");
    // The returned project is not used; the call is made for its effect on the application.
    if (SApplicationController* application = SApplicationController::Get())
        application->GetOrOpenProject();
    return true;
}

bool SMasterWindow::OnDocumentClosed(SProjectController* controller)
{
    // Acts only if the focused panel is a document view of this very controller. The cast gives
    // null for other panels and for no focus; the tab and the list entry are left alone.
    if (auto* view = dynamic_cast<SJuceTimelineView*>(m_pFocusedPanel);
        view != nullptr && &view->GetProjectController() == controller)
        m_pFocusedPanel = nullptr;
    return true;
}

// ---- Closing --------------------------------------------------------------------

bool SMasterWindow::Quit()
{
    if (!CloseAllDocuments())
        return false;
    // Update work still under way: the user confirms, then it is told to stop.
    SBackgroundUpdater* updater = SBackgroundUpdater::Get();
    // The reporter is set before the blocking call, so that it is in place when the updater has
    // something to ask.
    updater->SetMessageReporter(SMessageDialog::Get());
    if (!updater->ExitUpdatesBlocking(true))
        return false;
    // State is saved only once both steps that can stop the closing have passed, and before the
    // message loop is told to end.
    SaveStateForShutdown();
    WSystemUtilities::QuitMessageLoop();
    return true;
}
