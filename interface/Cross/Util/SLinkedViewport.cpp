/*
 * Passes this viewport's new scroll offset to the linked viewports, one axis each, leaving their
 * other axis alone.
 */
#include "SLinkedViewport.h"

void SLinkedViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    if (auto* link = m_VerticalLink.getComponent())
        link->setViewPosition(newVisibleArea.getX(), link->getViewPositionY());
    if (auto* link = m_HorizontalLink.getComponent())
        link->setViewPosition(link->getViewPositionX(), newVisibleArea.getY());
}
