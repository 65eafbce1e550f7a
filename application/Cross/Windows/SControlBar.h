// SControlBar: the bar between the main window's two panel strips, 44 pixels
// high, which the user drags to move the boundary between the strips. The
// transport and panel buttons join it with the main window's commands.
// Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SControlBar : public juce::StretchableLayoutResizerBar {
public:
    static constexpr int kHeight = 44;

    // Item itemIndex of layout, dragged up and down.
    SControlBar(juce::StretchableLayoutManager* layout, int itemIndex);
    ~SControlBar() override = default;

    // The panel the switchable area of the upper strip shows (3 the inspector).
    int GetPanelMode() const { return m_PanelMode; }
    void SyncPanelButtons() {}

    void paint(juce::Graphics& g) override;

private:
    int m_PanelMode = 3;
};
