// SStretchableLayoutManager2: a stretchable layout (items side by side or
// stacked, with JUCE's minimum, maximum and preferred sizes) whose dividers
// move only their two neighbours: dragging the divider at item i resizes
// items i - 1 and i + 1 and leaves every other item as it was. The left (or
// upper) neighbour is held within its limits first, then the right (or lower)
// one; where both cannot be met the right one's limits win.
//
// Items are numbered 0 to n - 1 without gaps and every size is in pixels (no
// proportional sizes). JUCE's own layout never gives an item less than its
// minimum: where the right neighbour's limits would leave the left one below
// its minimum, the left one keeps its minimum and the items overrun the
// space until the next layout of the strip.
//
// JUCE's StretchableLayoutManager::setItemPosition is not virtual: call this
// class's setItemPosition on an object of this type, and drag its dividers
// with ResizerBar, which does. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SStretchableLayoutManager2 : public juce::StretchableLayoutManager {
public:
    // A divider bar of such a layout: a JUCE resizer bar whose drags go
    // through SStretchableLayoutManager2::setItemPosition.
    class ResizerBar : public juce::StretchableLayoutResizerBar {
    public:
        ResizerBar(SStretchableLayoutManager2* layout, int itemIndex, bool isVertical);
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;

    private:
        SStretchableLayoutManager2* m_pLayout;
        int m_ItemIndex;
        bool m_bVertical;
        int m_MouseDownPos = 0;
    };

    SStretchableLayoutManager2() = default;
    ~SStretchableLayoutManager2() = default;

    // Moves the divider at item to newPosition (from the start of the
    // layout), within the neighbours' limits. Nothing for the first and the
    // last item or an item out of range.
    void setItemPosition(int item, int newPosition);

    int getNumItems() const;

protected:
    // The preferred sizes of items first to last, both included; 0 when first > last.
    int getCurrentSizeOfItems(int first, int last) const;

private:
    struct Limits {
        double min = 0.0;
        double max = 0.0;
        double preferred = 0.0;
    };
    Limits LimitsOf(int item) const;
};
