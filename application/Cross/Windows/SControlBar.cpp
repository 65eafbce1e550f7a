#include "SControlBar.h"

#include "SColorScheme.h"

SControlBar::SControlBar(juce::StretchableLayoutManager* layout, int itemIndex)
    : juce::StretchableLayoutResizerBar(layout, itemIndex, false)
{
    setName("SControlBar");
}

void SControlBar::paint(juce::Graphics& g)
{
    g.fillAll(kControlBarColor);
    // A grip in the middle shows where to drag.
    g.setColour(kControlBarColor.brighter(isMouseOverOrDragging() ? 0.6f : 0.3f));
    const int cx = getWidth() / 2;
    for (int i = -1; i <= 1; ++i)
        g.fillRect(cx - 15, getHeight() / 2 + 4 * i - 1, 30, 2);
}
