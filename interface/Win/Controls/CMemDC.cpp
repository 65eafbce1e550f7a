/*
 * Draws into an image and copies it to the target on destruction, so the object must live until
 * drawing is finished.
 */
#include "CMemDC.h"

CMemDC::CMemDC(juce::Graphics& target, juce::Rectangle<int> area, bool printing) : m_Target(target), m_Area(area)
{
    if (printing || area.isEmpty())
        return;
    m_Image = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    m_pDrawing = std::make_unique<juce::Graphics>(m_Image);
    // With the area at (10, 20), a point drawn there lands on the image's pixel (0, 0).
    m_pDrawing->setOrigin(-area.getPosition());
}

CMemDC::~CMemDC()
{
    if (m_pDrawing == nullptr)
        return;
    // Ends the image's context before the image is drawn.
    m_pDrawing.reset();
    m_Target.drawImageAt(m_Image, m_Area.getX(), m_Area.getY());
}
