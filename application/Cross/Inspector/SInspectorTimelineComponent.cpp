/*
 * Turns the current document's selection into one visible information page plus a property strip
 * below it. The document messages end in UpdateSelection, which fills the strip and the page that
 * fits the selection and then calls ShowPage; that empties the other pages before it switches
 * visibility. The pages take the selected things and the document by pointer, so their contents
 * must be dropped before an undo step or after a close. m_pDocument decides whose change and undo
 * messages count, and m_ShownPage remembers the page on show.
 */
#include "SInspectorTimelineComponent.h"

#include "SApplicationController.h"
#include "SProjectData.h"
#include "STNRProjectController.h"

SInspectorTimelineComponent::SInspectorTimelineComponent()
{
    // Setting the size here runs resized() once, so every child has bounds before the inspector
    // lays this component out: the strip gets 90 of the 300 rows and the summary the other 210.
    setBounds(0, 0, 400, 300);
    addAndMakeVisible(m_Strip);
    addChildComponent(m_Summary);
    addChildComponent(m_FilePage);
    addChildComponent(m_VantrelPage);
    // Added after the strip, this page lies in front of it in the rows where resized() lets the
    // two overlap.
    addChildComponent(m_MoodPage);
    addChildComponent(m_HitFilePage);
    m_Summary.setVisible(true);
    m_ShownPage = kSummaryPage;
}

SInspectorTimelineComponent::~SInspectorTimelineComponent() = default;

juce::Component* SInspectorTimelineComponent::PageOf(int page)
{
    switch (page) {
    case kSummaryPage:
        return &m_Summary;
    case kVantrelPage:
        return &m_VantrelPage;
    case kFilePage:
        return &m_FilePage;
    case kMoodPage:
        return &m_MoodPage;
    case kHitFilePage:
        return &m_HitFilePage;
    default:
        return nullptr;
    }
}

// The early return means that calling this with the page already shown changes no visibility.
// Otherwise all five pages are hidden first, so two are never visible together.
void SInspectorTimelineComponent::ShowInfoPage(int page)
{
    if (page == m_ShownPage)
        return;
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&m_Summary, &m_FilePage, &m_VantrelPage, &m_MoodPage, &m_HitFilePage})
        c->setVisible(false);
    // A number outside 1 to 5 leaves here with every page hidden, before m_ShownPage is written.
    if (page < kSummaryPage || page > kHitFilePage)
        return;
    if (juce::Component* shown = PageOf(page))
        shown->setVisible(true);
    m_ShownPage = page;
}

// The page numbers start at 1, so 0 matches none of the tests and empties all five pages.
void SInspectorTimelineComponent::ForgetElements(int keep)
{
    if (keep != kSummaryPage)
        m_Summary.ShowNoSelection();
    if (keep != kFilePage)
        m_FilePage.ClearElement();
    if (keep != kVantrelPage)
        m_VantrelPage.ClearElement();
    if (keep != kMoodPage)
        m_MoodPage.Reset();
    if (keep != kHitFilePage)
        m_HitFilePage.Reset();
}

void SInspectorTimelineComponent::ShowNothing(const STime& length)
{
    // The reset comes before SetStartAndLength, so that it cannot wipe the length given for the
    // empty selection.
    m_Strip.Reset();
    ForgetElements(0);
    m_Strip.SetStartAndLength(STime(0.0), length);
    ShowInfoPage(kSummaryPage);
}

// The page must be filled before this call: passing its number as the one to keep spares what it
// was just given, while the other four let go of theirs.
void SInspectorTimelineComponent::ShowPage(int page)
{
    ForgetElements(page);
    ShowInfoPage(page);
}

// Works by precedence: each branch for elements returns before the markers are looked at, and each
// for markers before the mixes. With one element and three markers selected, only the element
// shows.
void SInspectorTimelineComponent::UpdateSelection(STNRProjectController* document)
{
    // Hidden before any branch is taken, so a branch that leaves the strip alone, such as a list,
    // does not keep the fade rows of an earlier selection.
    m_Strip.ShowFades(false);
    SProjectData* project = document != nullptr ? document->GetProjectData() : nullptr;
    if (project == nullptr) {
        ShowNothing(STime(0.0));
        return;
    }
    if (!project->HasSelectedElements() && !project->HasSelectedMarkers() && !project->HasSelectedMixes()) {
        // With nothing selected, the strip shows the end of the project's last element as its
        // length, starting from 0.
        ShowNothing(project->GetLatestElementEnd());
        return;
    }

    // Copies: the commands that the pages issue may change the lists.
    const SElementVector elements = project->GetSelectedElements();
    const SElementVector markers = project->GetSelectedMarkers();
    const SConstParamVector mixes = project->GetSelectedMixes();
    // A list shows in the summary alone: the strip edits one thing, and
    // keeps none of an earlier selection.
    if (elements.size() > 1 || (elements.empty() && markers.size() > 1) ||
        (elements.empty() && markers.empty() && mixes.size() > 1))
        m_Strip.Reset();

    if (elements.size() == 1) {
        const SElementPtr& element = elements.front();
        const auto type = element->GetType();
        if (type == SElementBase::kVantrelElement || type == SElementBase::kFileElement ||
            type == SElementBase::kBlockElement)
            m_Strip.SetElement(element, document, true);
        if (type == SElementBase::kVantrelElement) {
            m_VantrelPage.SetElement(element.get(), document);
            ShowPage(kVantrelPage);
        } else if (type == SElementBase::kFileElement) {
            m_FilePage.SetElement(element.get(), document);
            ShowPage(kFilePage);
        } else if (type == SElementBase::kBlockElement) {
            // Block elements share one type, so the hit file test decides the page: hit files have
            // their own, other blocks show in the summary.
            if (element->IsHitFile()) {
                m_HitFilePage.SetElement(element, document);
                ShowPage(kHitFilePage);
            } else {
                m_Summary.ShowElement(element.get(), document);
                ShowPage(kSummaryPage);
            }
        }
        return;
    }
    if (elements.size() > 1) {
        m_Summary.ShowElementList(elements, document);
        ShowPage(kSummaryPage);
        return;
    }
    // Reached only with no element selected, since both element branches have returned.
    if (markers.size() == 1) {
        m_Strip.SetElement(markers.front(), document, true);
        m_Summary.ShowElement(markers.front().get(), document);
        ShowPage(kSummaryPage);
        return;
    }
    if (markers.size() > 1) {
        m_Summary.ShowElementList(markers, document);
        ShowPage(kSummaryPage);
        return;
    }
    if (mixes.size() == 1) {
        m_Strip.SetMixParam(mixes.front(), document, false);
        m_MoodPage.SetMixParam(mixes.front(), document);
        ShowPage(kMoodPage);
        return;
    }
    if (mixes.size() > 1) {
        m_Summary.ShowMixList(mixes, document);
        ShowPage(kSummaryPage);
    }
}

// At a height of 300 the strip takes rows 210 to 299, the ordinary pages end at 210 and the mood
// page at 256. The max with 0 keeps the heights from going negative when the component is lower
// than the strip.
void SInspectorTimelineComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    m_Strip.setBounds(0, h - 90, w, 90);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&m_Summary, &m_FilePage, &m_VantrelPage, &m_HitFilePage})
        c->setBounds(0, 0, w, std::max(0, h - 90));
    // The mood point page reaches into the strip's fade rows, which are
    // hidden while a mood point shows.
    m_MoodPage.setBounds(0, 0, w, std::max(0, h - 44));
}

bool SInspectorTimelineComponent::OnFramerateChanged()
{
    SApplicationController* application = SApplicationController::Get();
    // Asks the application for its active project instead of using m_pDocument. With no active
    // project the page stays as it is; one of another controller type casts to null and empties
    // it.
    if (auto* active = application != nullptr ? application->GetActiveProject() : nullptr)
        UpdateSelection(dynamic_cast<STNRProjectController*>(active));
    return true;
}

bool SInspectorTimelineComponent::OnDocumentClosed(SProjectController* controller)
{
    // The closed document may be the current one, whose address is no
    // longer a document's.
    if (controller != nullptr && controller == m_pDocument)
        m_pDocument = nullptr;
    // Runs for whichever document closes. If it was another one, m_pDocument stays set and the
    // next change message of that document fills the page again.
    UpdateSelection(nullptr);
    return true;
}

bool SInspectorTimelineComponent::OnDocumentChanged(SProjectController* controller, const SBitFlags&)
{
    if (controller != nullptr && controller == m_pDocument)
        UpdateSelection(m_pDocument);
    return true;
}

bool SInspectorTimelineComponent::OnUndoRedoStatus(SProjectController* controller, uint32_t status)
{
    if (controller == nullptr || controller != m_pDocument)
        return true;
    // The step puts copies in place of the elements: the pages let go of
    // theirs before it and show the selection of the tree it left.
    if (status == 1) {
        m_Strip.Reset();
        ForgetElements(0);
    } else {
        UpdateSelection(m_pDocument);
    }
    return true;
}

bool SInspectorTimelineComponent::OnDocumentSwitchCurrent(SProjectController* controller)
{
    auto* document = dynamic_cast<STNRProjectController*>(controller);
    // A null controller, or one of another type, falls back to the application's active project;
    // if that does not fit either, the document becomes null and the page is emptied.
    if (document == nullptr) {
        SApplicationController* application = SApplicationController::Get();
        document =
            dynamic_cast<STNRProjectController*>(application != nullptr ? application->GetActiveProject() : nullptr);
    }
    m_pDocument = document;
    UpdateSelection(m_pDocument);
    return true;
}
