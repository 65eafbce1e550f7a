// STimelineHostOwner: what the four JUCE hosts of a document's timeline panes
// need of the document view that holds them, and nothing more.
//
// The document view derives from it (as well as from juce::Component) and
// passes itself to each host's constructor. Two calls cross this seam:
//  - ShowTimelineMenu: show the document's context menu number `menu`
//    (0 "Add Track", 1 "Add Track" over empty header rows, 2 "Add Marker",
//    3 marker menu, 6 to 12 the element menus) for the pane `host` at
//    `point`, in the pane's content pixels, and carry out the chosen entry.
//    The elements pane asks 50 ms after a right press, the ruler pane 50 ms
//    after a right or Ctrl+left press, the header pane at once.
//  - SetZoomDisplay: show the zoom value (0 ... 100) on the zoom control
//    without notifying anyone, and record it. The hosts call it only when
//    they find their owner among their parent components (a host placed
//    outside its document view leaves the display alone).
// Interface thread only; the owner outlives the hosts it made.
#pragma once

#include "SPoint.h"

#include <cstdint>

namespace juce {
class Component;
}

class STimelineHostOwner {
public:
    virtual ~STimelineHostOwner() = default;

    virtual void ShowTimelineMenu(int32_t menu, const SPoint& point, juce::Component& host) = 0;
    virtual void SetZoomDisplay(uint32_t zoom) = 0;
};
