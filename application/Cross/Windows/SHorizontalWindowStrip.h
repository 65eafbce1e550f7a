// SHorizontalWindowStrip: one horizontal strip of the main window: panel
// frames side by side, separated by 4-pixel bars that the user drags to
// share the width. It takes the panels' widths from the saved window layout
// when it is built and saves their positions when it goes.
//
// The main window makes the frames (SMasterWindow::CreatePanel); a place for
// which it makes none is left out, and a strip always holds at least one
// frame. Widths read from the layout are held within each column's limits, so
// positions stored out of order never give a negative width.
//
// Owns its frames, bars and layout. Interface thread only.
#pragma once

#include "SStretchableLayoutManager2.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SWindowPanel;

class SHorizontalWindowStrip : public juce::Component {
public:
    static constexpr int kBarWidth = 4;

    SHorizontalWindowStrip(int x, int y, int width, int height, int panelCount, int stripIndex);
    ~SHorizontalWindowStrip() override;

    // At index (held to 0 ... count); a null panel asks the main window for
    // the frame of that place, and nothing happens when none comes back.
    void InsertPanel(int index, int ignored, SWindowPanel* panel);
    void MovePanel(SWindowPanel* reference, bool before, SWindowPanel* panel);
    // Takes the panel out and deletes it.
    void RemovePanel(SWindowPanel* panel);
    // Takes the panel out; the caller owns it from now on.
    void DetachPanel(SWindowPanel* panel);
    SWindowPanel* GetPanel(int index) const;
    int GetNumPanels() const { return int(m_Panels.size()); }
    int GetStripIndex() const { return m_StripIndex; }
    void ApplySavedWidths();

    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    void BuildLayout(int x, int y, int width, int height);
    void TakeOutPanel(SWindowPanel* panel);
    void HandOverWidth(size_t index);
    void RecordWidths();
    void SaveLayout();
    void ClampWidth(size_t index);

    std::vector<int> m_Widths;
    int m_StripIndex;
    std::unique_ptr<SStretchableLayoutManager2> m_pLayout;
    std::vector<std::unique_ptr<SStretchableLayoutManager2::ResizerBar>> m_Bars;
    std::vector<std::unique_ptr<SWindowPanel>> m_Panels;
    int m_LaidOutCount = 0;
};
