// The main window's place on the screen: kept inside the work area of its
// screen, and maximised again when it was maximised when the program ended.
// The window manager maximises a window by giving it the whole work area
// (frame included); that is what tells a maximised window here, since the
// window manager does not tell JUCE.
#include "SMasterWindow.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// How long the window waits for the window manager to frame it before it
// checks its place once more with the frame counted (in steps of 100 ms).
constexpr int kFrameChecks = 20;
constexpr int kFrameCheckMs = 100;

juce::BorderSize<int> MasterWindowFrame(const juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}

bool MasterWindowHasFrameSize(const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr && static_cast<bool>(peer->getFrameSizeIfPresent());
}

} // namespace

juce::Rectangle<int> SMasterWindow::WorkAreaFor(const juce::Rectangle<int>& bounds)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(bounds);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : bounds;
}

juce::Rectangle<int> SMasterWindow::KeepInsideWorkArea(juce::Rectangle<int> bounds,
                                                       const juce::Rectangle<int>& workArea,
                                                       const juce::BorderSize<int>& frame)
{
    if (workArea.isEmpty())
        return bounds;
    juce::Rectangle<int> outer = frame.addedTo(bounds);
    outer.setSize(std::min(outer.getWidth(), workArea.getWidth()), std::min(outer.getHeight(), workArea.getHeight()));
    return frame.subtractedFrom(outer.constrainedWithin(workArea));
}

bool SMasterWindow::IsMaximisedOnScreen() const
{
    if (!isShowing() || isMinimised())
        return false;
    const juce::Rectangle<int> outer = MasterWindowFrame(*this).addedTo(getBounds());
    const juce::Rectangle<int> area = WorkAreaFor(outer);
    // A pixel or two short still counts: window managers round.
    return outer.getWidth() >= area.getWidth() - 2 && outer.getHeight() >= area.getHeight() - 2;
}

void SMasterWindow::NoteNormalBounds()
{
    if (isShowing() && !IsMaximisedOnScreen())
        m_NormalBounds = getBounds();
}

void SMasterWindow::moved()
{
    juce::DocumentWindow::moved();
    NoteNormalBounds();
}

void SMasterWindow::resized()
{
    juce::DocumentWindow::resized();
    NoteNormalBounds();
}

void SMasterWindow::RestorePlacement()
{
    const juce::Rectangle<int> normal = getBounds();
    setBounds(KeepInsideWorkArea(normal, WorkAreaFor(normal), MasterWindowFrame(*this)));
    m_NormalBounds = getBounds();
    if (m_Layout.IsMasterWindowMaximised()) {
        // The whole work area at once (a screen without a window manager
        // shows it so), and the window manager asked to maximise the window,
        // which frames it inside that area. Un-maximised, it returns to the
        // stored bounds.
        setBounds(MasterWindowFrame(*this).subtractedFrom(WorkAreaFor(normal)));
        setFullScreen(true);
        return;
    }
    if (MasterWindowHasFrameSize(*this))
        return;
    // The window manager frames the window after it shows: once the frame is
    // known, the window is kept inside the work area with the frame counted.
    auto checks = std::make_shared<int>(kFrameChecks);
    auto check = std::make_shared<std::function<void()>>();
    juce::Component::SafePointer<SMasterWindow> self(this);
    *check = [self, checks, weak = std::weak_ptr<std::function<void()>>(check)] {
        if (self == nullptr || !self->isShowing() || self->IsMaximisedOnScreen())
            return;
        if (MasterWindowHasFrameSize(*self)) {
            const juce::Rectangle<int> bounds = self->getBounds();
            const juce::Rectangle<int> inside =
                KeepInsideWorkArea(bounds, WorkAreaFor(bounds), MasterWindowFrame(*self));
            if (inside != bounds)
                self->setBounds(inside);
            return;
        }
        if (--*checks > 0)
            if (auto again = weak.lock())
                juce::Timer::callAfterDelay(kFrameCheckMs, [again] { (*again)(); });
    };
    juce::Timer::callAfterDelay(kFrameCheckMs, [check] { (*check)(); });
}
