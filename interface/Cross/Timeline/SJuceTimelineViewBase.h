// SJuceTimelineViewBase: the base of the JUCE components that host timeline
// views (rulers, track headers, element panes, previews).
//
// Such a component is as large as its content and lives in a juce::Viewport:
// the nearest of its ancestors that is one (never the component itself),
// looked up on every call; without one the scrolling operations do nothing
// and the queries answer empty values. Each host sizes itself to its content
// in UpdateContentSize and may re-lay itself out in OnAdjustSize.
//
// ConvertKeyFlags turns JUCE's modifier keys and mouse buttons into the key
// flags that every timeline item receives with a mouse event:
//   bit 1 Shift, bits 2, 3 and 5 Ctrl, bit 4 alone for Ctrl with Shift,
//   bit 7 the left button, bit 8 the right button.
// Interface thread only.
#pragma once

#include "SBitFlags.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SJuceTimelineViewBase : public juce::Component {
public:
    // Key flag bits (bit n is the flag 1 << n). Ctrl sets three bits, which
    // items test under whichever number suits them.
    enum eKeyFlagBit : uint32_t {
        kKeyFlagShift = 1,
        kKeyFlagCtrl = 2,
        kKeyFlagCtrlSecond = 3,
        kKeyFlagCtrlShift = 4,
        kKeyFlagCtrlThird = 5,
        kKeyFlagLeftButton = 7,
        kKeyFlagRightButton = 8
    };

    SJuceTimelineViewBase() = default;
    ~SJuceTimelineViewBase() override = default;

    // Re-lays the host out; nothing here.
    virtual void OnAdjustSize() {}
    // Moves the viewport's view position to (x, y).
    virtual void OnScrollToPos(int32_t x, int32_t y);
    // Sizes the host to its content; the flag asks it to bring its linked views along.
    virtual void UpdateContentSize(bool linked) = 0;

    // The viewport's view position; (0, 0) without a viewport.
    juce::Point<int> GetScrollPosition() const;
    // The viewport's view area; empty without a viewport.
    juce::Rectangle<int> GetViewArea() const;
    void ScrollToPosition(const juce::Point<int>& p);
    void ScrollBy(int dx, int dy);
    // The viewport this component lives in, or null.
    juce::Viewport* GetViewport() const { return findParentComponentOfClass<juce::Viewport>(); }

    static SBitFlags ConvertKeyFlags(const juce::ModifierKeys& keys);
};
