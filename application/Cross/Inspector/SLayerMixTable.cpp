/*
 * Shows and edits a private copy of a mood point's layer levels, with the table acting as its own
 * model and as the listener of the sliders in its rows. SetMixParam copies the levels and
 * refreshes the rows, and refreshComponentForCell places each level on a slider. Dragging writes
 * back into the copy, from which the decibel cells are painted, and the end of a drag is passed to
 * the listener.
 */
#include "SLayerMixTable.h"

#include "SColorScheme.h"
#include "SMixParam.h"
#include "SSoundFile.h"
#include "SVolumeConv.h"

namespace {
// The highest slider position, not a gain: 1.41 squared is 1.9881, so a layer can be raised to
// nearly twice its level, about 6 dB.
constexpr double kLayerMixTableTop = 1.41;
constexpr float kLayerMixTableDBFont = 14.0f;
} // namespace

SLayerMixTable::SMixSlider::SMixSlider(SLayerMixTable& table)
{
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRange(0.0, kLayerMixTableTop, 0.0);
    setValue(1.0, juce::dontSendNotification);
    // With the wheel disabled, scrolling over a slider does not alter a level and can move the
    // list instead.
    setScrollWheelEnabled(false);
    addListener(&table);
}

SLayerMixTable::SLayerMixTable(Listener* listener) : m_pListener(listener)
{
    setModel(this);
    juce::TableHeaderComponent& header = getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("Layer", kLayerColumn, 100, 80, 150, flags);
    header.addColumn("Mix", kMixColumn, 100, 80, -1, flags);
    header.addColumn("dB", kDBColumn, 35, 30, 40, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    setOutlineThickness(1);
    setWantsKeyboardFocus(false);
}

// The listener and model bases are destroyed before the list box base that owns the row
// components, so the model is detached here, while all of them still exist.
SLayerMixTable::~SLayerMixTable()
{
    // The sliders in the rows listen to the table: they go first.
    setModel(nullptr);
    updateContent();
}

void SLayerMixTable::SetMixParam(SMixParam* point)
{
    m_pMixParam = point;
    // The copy must be in place before updateContent, which asks for the row count and refreshes
    // the sliders from it. Levels dragged but not taken over by the listener are replaced.
    m_Levels = point != nullptr ? point->GetLayerMix() : SLayerMix();
    updateContent();
    resized();
    repaint();
}

int SLayerMixTable::getNumRows()
{
    return m_pMixParam != nullptr ? int(m_Levels.GetLayersUsed()) : 0;
}

void SLayerMixTable::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : kComboBoxBackground);
}

juce::String SLayerMixTable::GetCellText(int row, int column) const
{
    // Rows count from 0 and layers from 1: row 2 is layer 3, named "Layer 3" when there is no
    // source file.
    const auto layer = uint32_t(row + 1);
    if (column == kLayerColumn) {
        const SSoundFile* file = m_pMixParam != nullptr ? m_pMixParam->GetSourceFile() : nullptr;
        if (file != nullptr)
            return file->GetLayerName(layer).GetJuceString();
        return "Layer " + juce::String(int(layer));
    }
    if (column == kDBColumn)
        return SVolumeConv::GetDBJuceStringFromActualScale(m_Levels.GetLayerValue(layer), false);
    return {};
}

void SLayerMixTable::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    // The list box may ask for rows past the last one to fill its area, and those have no layer.
    if (row < 0 || row >= int(m_Levels.GetLayersUsed()))
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    if (column == kLayerColumn) {
        g.drawText(GetCellText(row, column), 1, 0, width - 1, height, juce::Justification::centredLeft, true);
    } else if (column == kDBColumn) {
        g.setFont(kLayerMixTableDBFont);
        g.drawText(GetCellText(row, column), 1, 0, width - 1, height, juce::Justification::centredRight, true);
    }
}

// The list box hands over the cell's old component, which must be returned or deleted here. A
// slider is reused, and as it may now serve another row, its layer and value are set each time.
juce::Component* SLayerMixTable::refreshComponentForCell(int row, int column, bool, juce::Component* existing)
{
    if (column != kMixColumn)
        return existing;
    auto* slider = dynamic_cast<SMixSlider*>(existing);
    if (slider == nullptr) {
        delete existing;
        slider = new SMixSlider(*this);
    }
    const auto layer = uint32_t(row + 1);
    slider->SetLayer(layer);
    // Sent without notification, so a refresh does not write back into m_Levels. A level of 0.25
    // puts the slider at 0.5.
    slider->setValue(SVolumeConv::GetDisplayFromActualScale(m_Levels.GetLayerValue(layer)), juce::dontSendNotification);
    return slider;
}

void SLayerMixTable::sliderValueChanged(juce::Slider* slider)
{
    if (auto* mix = dynamic_cast<SMixSlider*>(slider)) {
        // A position of 0.5 stores 0.25, and 0.99 stores exactly 1.0.
        m_Levels.SetLayerValue(mix->GetLayer(), SVolumeConv::GetActualFromDisplayScale(float(mix->getValue())));
        repaint();
    }
}

void SLayerMixTable::sliderDragEnded(juce::Slider* slider)
{
    if (m_pListener != nullptr)
        m_pListener->LayerMixChanged(slider);
}
