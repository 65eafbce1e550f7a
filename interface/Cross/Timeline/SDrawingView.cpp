/*
 * Answers a timeline's questions about its visible area from the JUCE viewport around its
 * component, and passes repaint, layout and scroll requests on to that component. The viewport is
 * looked up anew on each call, so moving the component to another parent needs no notice here. The
 * component must stay alive while it is set, or be replaced through SetView first.
 */
#include "SDrawingView.h"

#include "SDraw.h"
#include "SJuceTimelineViewBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Viewport* SDrawingView::FindViewport() const
{
    return m_pView != nullptr ? m_pView->findParentComponentOfClass<juce::Viewport>() : nullptr;
}

SRect SDrawingView::GetViewRect() const
{
    const juce::Viewport* viewport = FindViewport();
    return viewport != nullptr ? SDraw::SRectFromJuce(viewport->getViewArea()) : SRect();
}

SRect SDrawingView::GetVisibleViewRect() const
{
    const juce::Viewport* viewport = FindViewport();
    if (viewport == nullptr)
        return SRect();
    const juce::Rectangle<int> area = viewport->getViewArea();
    return SRect(0, 0, area.getWidth(), area.getHeight());
}

void SDrawingView::Invalidate(const SRect& r)
{
    if (m_pView != nullptr)
        m_pView->repaint(SDraw::JuceRect(r));
}

void SDrawingView::Invalidate()
{
    if (m_pView != nullptr)
        m_pView->repaint();
}

void SDrawingView::AdjustSize()
{
    // The cast yields null for a null pointer or a component of another type, and the request is
    // then dropped.
    if (auto* host = dynamic_cast<SJuceTimelineViewBase*>(m_pView))
        host->OnAdjustSize();
}

SPoint SDrawingView::LocatePtInCurView(const SPoint& p) const
{
    const juce::Viewport* viewport = FindViewport();
    if (viewport == nullptr)
        return p;
    const juce::Point<int> position = viewport->getViewPosition();
    return SPoint(p.X() - position.x, p.Y() - position.y);
}

void SDrawingView::BringPtIntoView(int32_t x, int32_t y)
{
    auto* host = dynamic_cast<SJuceTimelineViewBase*>(m_pView);
    const juce::Viewport* viewport = FindViewport();
    if (host == nullptr || viewport == nullptr)
        return;
    const juce::Rectangle<int> area = viewport->getViewArea();
    // Each axis starts from the current position, so scrolling one leaves the other where it is.
    int32_t newX = area.getX();
    int32_t newY = area.getY();
    bool scroll = false;
    if (x != -1 && (x < area.getX() || x > area.getRight())) {
        // With 0 to 500 visible, x = 620 scrolls the left edge to 610; x = 500 still counts as
        // visible.
        newX = x - 10;
        scroll = true;
    }
    if (y != -1 && (y < area.getY() || y > area.getBottom())) {
        newY = y;
        scroll = true;
    }
    if (scroll)
        host->OnScrollToPos(newX, newY);
}

int32_t SDrawingView::GetViewLeft() const
{
    // Local bounds start at 0, so the left edge is 0 and GetViewRight equals the width.
    return m_pView != nullptr ? m_pView->getLocalBounds().getX() : 0;
}

int32_t SDrawingView::GetViewRight() const
{
    return m_pView != nullptr ? m_pView->getLocalBounds().getX() + m_pView->getWidth() : 0;
}

int32_t SDrawingView::GetViewWidth() const
{
    return m_pView != nullptr ? m_pView->getWidth() : 0;
}

int32_t SDrawingView::GetViewHeight() const
{
    return m_pView != nullptr ? m_pView->getHeight() : 0;
}
