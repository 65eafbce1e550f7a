/*
 * Builds one row per layer from the controller's preview mix and turns slider moves back into
 * layer levels. Rows count from 0 and layers from 1, so row i always edits layer i + 1. Sliders
 * show the display scale times 100, while the mix holds actual levels.
 */
#include "SMixControl.h"

#include "SMixParam.h"
#include "SSoundFile.h"
#include "STempestoController.h"
#include "SVolumeConv.h"

#include <algorithm>
#include <cmath>

SMixControl::SMixControl(STempestoController* controller) : m_pController(controller)
{
    const SMixParam* param = m_pController != nullptr ? m_pController->GetMixParam() : nullptr;
    // The panel then keeps no rows and no size.
    if (param == nullptr)
        return;
    m_Mix = param->GetLayerMix();
    const uint32_t layers = std::min(m_Mix.GetLayersUsed(), SLayerMix::kMaxLayers);
    // The extra row makes room for the top margin of 10: 3 layers give 6 rows or 120 pixels, 8
    // layers give 180.
    setSize(kWidth, kRowHeight * static_cast<int>(std::max(layers, kMinRows) + 1));
    const SSoundFile* source = param->GetSourceFile();
    for (uint32_t i = 0; i < layers; ++i) {
        const int y = 10 + kRowHeight * static_cast<int>(i);
        auto label = std::make_unique<juce::Label>();
        const juce::String name =
            source != nullptr ? source->GetLayerName(i + 1).GetJuceString() : juce::String(static_cast<int>(i));
        label->setText(name, juce::dontSendNotification);
        label->setBounds(10, y, 135, 15);
        addAndMakeVisible(*label);

        auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider->setComponentID("layer" + juce::String(static_cast<int>(i + 1)));
        // An interval of 0 leaves the slider continuous, without steps.
        slider->setRange(1.0, 141.0, 0.0);
        slider->setValue(SVolumeConv::GetDisplayFromActualScale(m_Mix.GetLayerValue(i + 1)) * 100.0f,
                         juce::dontSendNotification);
        slider->setBounds(150, y, 140, 20);
        slider->addListener(this);
        addAndMakeVisible(*slider);
        m_Labels.push_back(std::move(label));
        m_Sliders.push_back(std::move(slider));
    }
}

SMixControl::~SMixControl()
{
    for (auto& slider : m_Sliders)
        slider->removeListener(this);
}

void SMixControl::sliderValueChanged(juce::Slider* slider)
{
    bool changed = false;
    for (size_t i = 0; i < m_Sliders.size(); ++i) {
        if (m_Sliders[i].get() != slider)
            continue;
        const uint32_t layer = static_cast<uint32_t>(i) + 1;
        const float level = SVolumeConv::GetActualFromDisplayScale(static_cast<float>(slider->getValue() / 100.0));
        // The tolerance absorbs rounding from converting to the display scale and back, so that a
        // slider which did not really move does not mark the mix as changed.
        if (std::fabs(level - m_Mix.GetLayerValue(layer)) > 1e-5f) {
            m_Mix.SetLayerValue(layer, level);
            m_bMixChanged = true;
            changed = true;
        }
    }
    // The whole mix is handed over, not just the layer that moved.
    if (changed && m_pController != nullptr)
        m_pController->SetCustomMixInfo(m_Mix);
}
