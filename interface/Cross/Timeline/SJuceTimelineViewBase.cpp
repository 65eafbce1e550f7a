/*
 * Gives timeline hosts their scrolling, by reading and setting the view position of the viewport
 * around them, and translates JUCE's modifier state into the timeline's key flags.
 */
#include "SJuceTimelineViewBase.h"

void SJuceTimelineViewBase::OnScrollToPos(int32_t x, int32_t y)
{
    ScrollToPosition({x, y});
}

juce::Point<int> SJuceTimelineViewBase::GetScrollPosition() const
{
    const juce::Viewport* viewport = GetViewport();
    return viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();
}

juce::Rectangle<int> SJuceTimelineViewBase::GetViewArea() const
{
    const juce::Viewport* viewport = GetViewport();
    return viewport != nullptr ? viewport->getViewArea() : juce::Rectangle<int>();
}

void SJuceTimelineViewBase::ScrollToPosition(const juce::Point<int>& p)
{
    if (juce::Viewport* viewport = GetViewport())
        viewport->setViewPosition(p);
}

void SJuceTimelineViewBase::ScrollBy(int dx, int dy)
{
    if (juce::Viewport* viewport = GetViewport())
        viewport->setViewPosition(viewport->getViewPosition() + juce::Point<int>(dx, dy));
}

SBitFlags SJuceTimelineViewBase::ConvertKeyFlags(const juce::ModifierKeys& keys)
{
    SBitFlags flags;
    // Ctrl with Shift is reported by bit 4 alone: returning here leaves out the single-key bits
    // and the mouse buttons as well.
    if (keys.isCtrlDown() && keys.isShiftDown()) {
        flags.SetBit(kKeyFlagCtrlShift, true);
        return flags;
    }
    // Ctrl with the left button gives bits 2, 3, 5 and 7, that is 4 + 8 + 32 + 128 = 172.
    if (keys.isCtrlDown()) {
        flags.SetBit(kKeyFlagCtrl, true);
        flags.SetBit(kKeyFlagCtrlSecond, true);
        flags.SetBit(kKeyFlagCtrlThird, true);
    }
    if (keys.isShiftDown())
        flags.SetBit(kKeyFlagShift, true);
    if (keys.isLeftButtonDown())
        flags.SetBit(kKeyFlagLeftButton, true);
    if (keys.isRightButtonDown())
        flags.SetBit(kKeyFlagRightButton, true);
    return flags;
}
