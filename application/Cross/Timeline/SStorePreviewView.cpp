/*
 * Builds the two-row clip preview timeline, a ruler above one element lane, and keeps its playhead
 * and time range current. The constructor runs Initialize, which creates both items, hands them to
 * the view and keeps plain pointers to them. The preview project is looked up lazily through the
 * main window and cached. Moving the playhead only marks columns for repainting; Draw paints the
 * line over the items and records its column, so that the next move knows what to erase.
 */
#include "SStorePreviewView.h"

#include "SDraw.h"
#include "SElementsRulerItem.h"
#include "SMasterWindow.h"
#include "SStoreComponent.h"
#include "SStorePreviewItem.h"
#include "STNRTempestoController.h"
#include "STimelineColors.h"

SStorePreviewView::SStorePreviewView()
{
    Initialize();
    SetBackgroundColor(STimelineColors::Entry(14));
}

SStorePreviewView::~SStorePreviewView()
{
    // The items belong to the view and go with RemoveAll, so the plain pointers are cleared first
    // and cannot be followed to an item being destroyed.
    m_pRuler = nullptr;
    m_pLane = nullptr;
    RemoveAll();
}

SProjectController* SStorePreviewView::GetPreviewProject() const
{
    if (m_pProject == nullptr)
        if (SMasterWindow* window = SMasterWindow::GetMainWindow())
            if (SStoreComponent* store = window->GetStorePanel()) {
                m_pProject = store->GetTempesto().GetProjectController();
                // Only fills gaps: a controller or transport the ruler already has stays. While
                // Initialize runs, m_pRuler is still null, which is why Initialize passes both to
                // the new ruler itself.
                if (m_pRuler != nullptr && m_pRuler->GetPreviewController() == nullptr)
                    m_pRuler->SetPreviewController(m_pProject);
                if (m_pRuler != nullptr && m_pRuler->GetPreviewTransport() == nullptr)
                    m_pRuler->SetPreviewTransport(store);
            }
    return m_pProject;
}

void SStorePreviewView::SetPreviewProject(SProjectController* project)
{
    m_pProject = project;
    if (m_pRuler != nullptr)
        m_pRuler->SetPreviewController(project);
}

void SStorePreviewView::SetPreviewTransport(STransportInterface* transport)
{
    if (m_pRuler != nullptr)
        m_pRuler->SetPreviewTransport(transport);
}

void SStorePreviewView::Initialize()
{
    SetMaxRange(STime(0.0), STime(kInitialMaxSeconds));
    auto* ruler = new SElementsRulerItem;
    ruler->SetPreviewController(GetPreviewProject());
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        ruler->SetPreviewTransport(window->GetStorePanel());
    AddItem(ruler);
    InitializeItem(ruler);
    m_pRuler = ruler;
    auto* lane = new SStorePreviewItem;
    AddItem(lane);
    InitializeItem(lane);
    m_pLane = lane;
    ArrangeItems();
}

int32_t SStorePreviewView::GetViewDimension() const
{
    return GetVisibleViewRect().Width();
}

void SStorePreviewView::Draw(SDraw& d, const SRect& clip) const
{
    STimelineView::Draw(d, clip);
    // The column counts as unknown until the line is really drawn.
    m_LastPlayheadX = -1;
    const int32_t x = TimeToPos(m_PlayheadTime);
    const SRect view = GetViewRect();
    d.Line(x, view.Top(), x, view.Bottom(), STimelineColors::Entry(19));
    m_LastPlayheadX = x;
}

void SStorePreviewView::InvalidatePlayheadBand(int32_t x)
{
    const SRect view = GetViewRect();
    // The right side is exclusive, hence the + 1: for x = 100 the columns 98 to 102 are repainted.
    Invalidate(SRect(x - kPlayheadRepaint, view.Top(), x + kPlayheadRepaint + 1, view.Bottom()));
}

void SStorePreviewView::SetPlayheadTime(const STime& t)
{
    m_PlayheadTime = t;
    if (m_pRuler != nullptr)
        m_pRuler->SetPlayheadTime(t);
    InvalidatePlayheadBand(TimeToPos(t));
    if (m_LastPlayheadX >= 0)
        InvalidatePlayheadBand(m_LastPlayheadX);
    // Until the next Draw no line column is known, so several moves in a row do not repaint the
    // same old band again.
    m_LastPlayheadX = -1;
}

void SStorePreviewView::SetProjectLength(const STime& length)
{
    // A project of 200 seconds ends the range at 800 seconds.
    const STime end = length + STime::M2S(kTailMinutes);
    if (end != GetMaxEndTime()) {
        SetMaxRange(GetMaxStartTime(), end);
        AdjustSize();
        Invalidate();
    }
    // Done even when the range is unchanged, since the lane's content may differ at equal length.
    if (m_pLane != nullptr)
        m_pLane->Invalidate();
}
