/*
 * Scans the JUCE desktop on a timer and adds itself as a listener to each top-level window it does
 * not know yet. When such a window hides or is deleted, the callbacks take its screen area and
 * have the other showing windows repaint the part they share with it. The list holds safe
 * pointers, which turn null when a window dies, and each scan drops those first.
 */
#include "SWindowRepainter.h"

#include <algorithm>

namespace {
// How often the desktop is looked at for new windows.
constexpr int kWatchIntervalMs = 40;
} // namespace

SWindowRepainter::SWindowRepainter() = default;

SWindowRepainter::~SWindowRepainter()
{
    Stop();
}

void SWindowRepainter::Start()
{
    // Scan at once, so windows that are already open are watched before the first tick.
    WatchNewWindows();
    startTimer(kWatchIntervalMs);
}

void SWindowRepainter::Stop()
{
    stopTimer();
    for (auto& window : m_Watched)
        if (window != nullptr)
            window->removeComponentListener(this);
    m_Watched.clear();
}

void SWindowRepainter::timerCallback()
{
    WatchNewWindows();
}

void SWindowRepainter::WatchNewWindows()
{
    m_Watched.erase(std::remove_if(m_Watched.begin(), m_Watched.end(), [](const auto& w) { return w == nullptr; }),
                    m_Watched.end());
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* window = desktop.getComponent(i);
        if (window == nullptr ||
            std::any_of(m_Watched.begin(), m_Watched.end(), [window](const auto& w) { return w == window; }))
            continue;
        window->addComponentListener(this);
        m_Watched.emplace_back(window);
    }
}

void SWindowRepainter::componentVisibilityChanged(juce::Component& component)
{
    // The callback comes for showing as well as hiding; only hiding uncovers anything.
    if (!component.isVisible())
        RepaintBelow(component);
}

void SWindowRepainter::componentBeingDeleted(juce::Component& component)
{
    RepaintBelow(component);
    component.removeComponentListener(this);
    m_Watched.erase(std::remove_if(m_Watched.begin(), m_Watched.end(),
                                   [&component](const auto& w) { return w == nullptr || w == &component; }),
                    m_Watched.end());
}

void SWindowRepainter::RepaintBelow(juce::Component& closing)
{
    if (!closing.isOnDesktop())
        return;
    const juce::Rectangle<int> covered = closing.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* window = desktop.getComponent(i);
        if (window == nullptr || window == &closing || !window->isShowing())
            continue;
        const juce::Rectangle<int> part = window->getScreenBounds().getIntersection(covered);
        if (part.isEmpty())
            continue;
        // The shared part is in screen coordinates and repaint wants the window's own: unscaled, x
        // 150 in a window at x 100 becomes 50.
        window->repaint(window->getLocalArea(nullptr, part));
        ++m_Repaints;
    }
}
