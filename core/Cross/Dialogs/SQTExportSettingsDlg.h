// SQTExportSettingsDlg: the settings box of the export components. It shows
// what an open exporter will write and lets the user change it: the sound
// format (16-bit PCM or IMA 4:1, for the WAVE, AIFF and MOV exporters), the
// sample rate, the channels, and the Vorbis quality of the Ogg exporter; OK
// stores the choice into the exporter's instance, Cancel leaves it alone.
//
// Install() makes it the box SQTExportComponent::ShowUserBox shows. UI thread
// only. Tests answer through SModalDialog::SetResponder; the children carry
// the IDs "format", "rate", "channels", "quality", "ok" and "cancel".
#pragma once

#include "SQTExportComponent.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SQTExportSettingsDlg : public juce::Component, public juce::Button::Listener {
public:
    // The sample rates offered.
    static constexpr long kRates[] = {22050, 32000, 44100, 48000};

    explicit SQTExportSettingsDlg(const SQTExporterInstance& instance);
    ~SQTExportSettingsDlg() override;

    // Runs the dialog modally; true (and the instance changed) on OK.
    bool Show(SQTExporterInstance& instance, const juce::String& title);
    static void Install();

    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    juce::String Text(const char* key) const;
    void Store(SQTExporterInstance& instance) const;

    std::unique_ptr<SStringPak> m_pStrings;
    bool m_HasFormat;
    bool m_HasQuality;
    juce::Label m_FormatLabel, m_RateLabel, m_ChannelsLabel, m_QualityLabel;
    juce::ComboBox m_Format, m_Rate, m_Channels;
    juce::Slider m_Quality;
    juce::TextButton m_Ok, m_Cancel;

    JUCE_DECLARE_NON_COPYABLE(SQTExportSettingsDlg)
};
