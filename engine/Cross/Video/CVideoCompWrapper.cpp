#include "CVideoCompWrapper.h"

#include <atomic>

namespace {
// One update at a time across all wrappers: running the timers may paint.
std::atomic<bool> g_Updating{false};
} // namespace

CVideoCompWrapper::CVideoCompWrapper(CVideoPlayer& owner, juce::Component& hosted) : m_Owner(owner), m_Hosted(hosted)
{
    setOpaque(true);
    m_Hosted.setOpaque(true);
    setBounds(m_Hosted.getBounds());
    m_Hosted.setTopLeftPosition(0, 0);
    addAndMakeVisible(m_Hosted);
}

CVideoCompWrapper::~CVideoCompWrapper()
{
    cancelPendingUpdate();
    removeChildComponent(&m_Hosted);
}

void CVideoCompWrapper::resized()
{
    if (auto* first = getChildComponent(0))
        first->setBounds(getLocalBounds());
}

void CVideoCompWrapper::paintOverChildren(juce::Graphics&)
{
    triggerAsyncUpdate();
}

void CVideoCompWrapper::handleAsyncUpdate()
{
    bool expected = false;
    if (!g_Updating.compare_exchange_strong(expected, true))
        return;
    m_Hosted.repaint();
    g_Updating = false;
}

void CVideoCompWrapper::timerCallback()
{
    triggerAsyncUpdate();
}
