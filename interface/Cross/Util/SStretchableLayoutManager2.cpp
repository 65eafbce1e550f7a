/*
 * Moves a divider by working out new sizes for its two neighbours and writing every item's size
 * back to JUCE as its preferred size. A drag runs from ResizerBar::mouseDrag into setItemPosition,
 * which limits the position and refits the layout; hasBeenMoved then has the parent lay out its
 * components again. After a move the preferred sizes are the current sizes, and
 * getCurrentSizeOfItems reads them as such.
 */
#include "SStretchableLayoutManager2.h"

#include <algorithm>
#include <cmath>
#include <vector>

SStretchableLayoutManager2::ResizerBar::ResizerBar(SStretchableLayoutManager2* layout, int itemIndex, bool isVertical)
    : juce::StretchableLayoutResizerBar(layout, itemIndex, isVertical), m_pLayout(layout), m_ItemIndex(itemIndex),
      m_bVertical(isVertical)
{
}

void SStretchableLayoutManager2::ResizerBar::mouseDown(const juce::MouseEvent&)
{
    // The drag distance counts from the press, so it must be added to the position held then;
    // adding it to the current position would count earlier movement again.
    m_MouseDownPos = m_pLayout->getItemCurrentPosition(m_ItemIndex);
}

void SStretchableLayoutManager2::ResizerBar::mouseDrag(const juce::MouseEvent& e)
{
    const int desired = m_MouseDownPos + (m_bVertical ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY());
    if (m_pLayout->getItemCurrentPosition(m_ItemIndex) != desired) {
        m_pLayout->setItemPosition(m_ItemIndex, desired);
        hasBeenMoved();
    }
}

SStretchableLayoutManager2::Limits SStretchableLayoutManager2::LimitsOf(int item) const
{
    Limits limits;
    getItemLayout(item, limits.min, limits.max, limits.preferred);
    return limits;
}

int SStretchableLayoutManager2::getNumItems() const
{
    int count = 0;
    double min = 0.0, max = 0.0, preferred = 0.0;
    // getItemLayout returns false for an index without an item, so a gap in the numbering would
    // end the count early.
    while (getItemLayout(count, min, max, preferred))
        ++count;
    return count;
}

int SStretchableLayoutManager2::getCurrentSizeOfItems(int first, int last) const
{
    int total = 0;
    for (int i = first; i <= last; ++i)
        total += juce::roundToInt(LimitsOf(i).preferred);
    return total;
}

void SStretchableLayoutManager2::setItemPosition(int item, int newPosition)
{
    const int n = getNumItems();
    // A divider needs a neighbour on both sides; this also turns away layouts of fewer than three
    // items.
    if (item < 1 || item > n - 2)
        return;

    const Limits left = LimitsOf(item - 1);
    const Limits right = LimitsOf(item + 1);
    // The position just past the last item is the length of the whole strip.
    const int total = getItemCurrentPosition(n);
    const int divider = getItemCurrentAbsoluteSize(item);

    // The left neighbour within its limits...
    const int before = getCurrentSizeOfItems(0, item - 2);
    const int leftMin = juce::roundToInt(left.min);
    const int leftMax = juce::roundToInt(left.max);
    // Example: sizes 100, 5 and 200, with limits 50 to 150 on the left and 50 to 300 on the right.
    // A request for 180 is cut to 150 here, and the right item ends up with 305 - 5 - 150 = 150.
    int position = newPosition < before + leftMin ? before + leftMin : std::min(newPosition, before + leftMax);

    // ...then the right one within its own, which wins.
    const int after = getCurrentSizeOfItems(item + 2, n - 1);
    const int space = total - divider;
    const int rightMin = juce::roundToInt(right.min);
    const int rightMax = juce::roundToInt(right.max);
    // Too far left would stretch the right neighbour past its maximum, so the divider is pushed
    // right; otherwise it is held back far enough to leave that neighbour its minimum.
    if (position < space - after - rightMax)
        position = space - after - rightMax;
    else
        position = std::min(position, space - after - rightMin);

    // Every item keeps its size but the two neighbours. JUCE keeps its
    // current sizes to itself: the new sizes become the preferred ones and
    // the layout is fitted to their sum, which gives each item exactly its
    // preferred size while all lie within their limits.
    std::vector<int> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sizes[static_cast<size_t>(i)] = getItemCurrentAbsoluteSize(i);
    // The step for the right neighbour may have moved the position outside the left one's limits,
    // so they are applied again. The inner max is needed because std::clamp requires a lower bound
    // not above the upper.
    sizes[static_cast<size_t>(item - 1)] = std::clamp(position - before, leftMin, std::max(leftMin, leftMax));
    sizes[static_cast<size_t>(item + 1)] = total - divider - position - after;
    int fitted = 0;
    for (int i = 0; i < n; ++i) {
        const Limits limits = LimitsOf(i);
        setItemLayout(i, limits.min, limits.max, sizes[static_cast<size_t>(i)]);
        fitted += sizes[static_cast<size_t>(i)];
    }
    // No components are passed, so this only updates JUCE's stored sizes; nothing on screen moves
    // until the parent's next layout.
    layOutComponents(nullptr, 0, 0, 0, fitted, fitted, false, false);
}
