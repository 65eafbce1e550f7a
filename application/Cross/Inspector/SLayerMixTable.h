// SLayerMixTable: the table of a mood point's layers on the mood point page:
// one row per layer with its name, a level slider and the level in decibels.
// A moved slider changes the table's own copy of the levels at once (the
// decibel column follows); when the slider is let go the listener is told
// once. The table never writes to the model.
//
// Levels are gains (1.0 unchanged); a slider's position is the square root
// of its level, and a level is the square of the position, exactly 1.0 for
// positions strictly between 0.98 and 1.02 (SVolumeConv). The mood point and
// the listener are not owned. Interface thread only.
#pragma once

#include "SLayerMix.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SMixParam;

class SLayerMixTable : public juce::TableListBox, public juce::TableListBoxModel, public juce::Slider::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A layer slider was let go.
        virtual void LayerMixChanged(juce::Slider* slider) = 0;
    };

    // A layer's level slider; the layer number is 1-based, 0 until the
    // table assigns it.
    class SMixSlider : public juce::Slider {
    public:
        explicit SMixSlider(SLayerMixTable& table);
        uint32_t GetLayer() const { return m_Layer; }
        void SetLayer(uint32_t layer) { m_Layer = layer; }

    private:
        uint32_t m_Layer = 0;
    };

    enum eColumn : int { kLayerColumn = 1, kMixColumn = 2, kDBColumn = 3 };

    explicit SLayerMixTable(Listener* listener);
    ~SLayerMixTable() override;

    // Shows the mood point's levels (null: no rows).
    void SetMixParam(SMixParam* point);
    SMixParam* GetMixParam() const { return m_pMixParam; }
    const SLayerMix& GetLevels() const { return m_Levels; }
    // The text of a cell of column 1 or 3 for the row.
    juce::String GetCellText(int row, int column) const;

    // ---- juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int column, bool selected, juce::Component* existing) override;

    // ---- juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

private:
    Listener* m_pListener;
    SMixParam* m_pMixParam = nullptr;
    SLayerMix m_Levels;
};
