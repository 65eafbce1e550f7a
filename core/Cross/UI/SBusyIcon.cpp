/*
 * Loads the pictures once at construction; the timer then advances an index that paint reads. Stop
 * leaves the index alone, so a later Start goes on from the same picture.
 */
#include "SBusyIcon.h"

#include "SImage.h"

SBusyIcon::SBusyIcon()
{
    for (int i = 0; i < kFrameCount; ++i)
        m_Frames[size_t(i)] = SImage::GetDrawable(UI_ImageEnum(UI_Busy01 + i));
}

SBusyIcon::~SBusyIcon()
{
    // No tick may come while the frames go.
    stopTimer();
}

void SBusyIcon::Start()
{
    m_Animating = true;
    startTimerHz(12);
}

void SBusyIcon::Stop()
{
    m_Animating = false;
    stopTimer();
}

void SBusyIcon::paint(juce::Graphics& g)
{
    if (m_FrameIndex < 0 || m_FrameIndex >= kFrameCount || !m_Frames[size_t(m_FrameIndex)])
        return;
    m_Frames[size_t(m_FrameIndex)]->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void SBusyIcon::timerCallback()
{
    // From 11 the increment gives 12, which wraps to 0.
    if (++m_FrameIndex >= kFrameCount)
        m_FrameIndex = 0;
    repaint();
}
