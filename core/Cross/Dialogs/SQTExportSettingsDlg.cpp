#include "SQTExportSettingsDlg.h"

#include "SModalDialog.h"
#include "SSoundDesc.h"
#include "SText.h"

#include <string>

namespace {

constexpr uint32_t kPcm = MakeFourCharCode("twos");
constexpr uint32_t kLittlePcm = MakeFourCharCode("sowt");
constexpr uint32_t kIma = MakeFourCharCode("ima4");

} // namespace

SQTExportSettingsDlg::SQTExportSettingsDlg(const SQTExporterInstance& instance)
    : m_pStrings(SText::Get() ? SText::Get()->GetStringPak("SQTExportSettingsDlg") : nullptr),
      m_HasFormat(instance.subtype != MakeFourCharCode("mpg4") && instance.subtype != MakeFourCharCode("OggS")),
      m_HasQuality(instance.subtype == MakeFourCharCode("OggS"))
{
    const auto row = [this](juce::Label& label, const char* key, juce::Component& control, const char* id) {
        label.setText(Text(key), juce::dontSendNotification);
        label.setJustificationType(juce::Justification::centredRight);
        control.setComponentID(id);
        addAndMakeVisible(label);
        addAndMakeVisible(control);
    };
    if (m_HasFormat) {
        row(m_FormatLabel, "LABEL_FORMAT", m_Format, "format");
        m_Format.addItem(Text("FORMAT_PCM"), 1);
        m_Format.addItem(Text("FORMAT_IMA"), 2);
        m_Format.setSelectedId(instance.dataFormat == kIma ? 2 : 1, juce::dontSendNotification);
    }
    row(m_RateLabel, "LABEL_RATE", m_Rate, "rate");
    for (const long rate : kRates) {
        const SString number = SString::FromUTF8(std::to_string(rate));
        m_Rate.addItem(m_pStrings ? m_pStrings->GetJuceString("TEXT_RATE", number) : juce::String(rate) + " Hz",
                       int(rate));
    }
    m_Rate.setSelectedId(int(instance.sampleRate), juce::dontSendNotification);
    if (m_Rate.getSelectedId() == 0) // a rate not offered stays as it is
        m_Rate.setText(juce::String(instance.sampleRate) + " Hz", juce::dontSendNotification);
    row(m_ChannelsLabel, "LABEL_CHANNELS", m_Channels, "channels");
    m_Channels.addItem(Text("CHANNELS_MONO"), 1);
    m_Channels.addItem(Text("CHANNELS_STEREO"), 2);
    m_Channels.setSelectedId(instance.channels == 1 ? 1 : 2, juce::dontSendNotification);
    if (m_HasQuality) {
        row(m_QualityLabel, "LABEL_QUALITY", m_Quality, "quality");
        m_Quality.setRange(0, 100, 1);
        m_Quality.setSliderStyle(juce::Slider::LinearHorizontal);
        m_Quality.setTextBoxStyle(juce::Slider::TextBoxRight, false, 50, 20);
        m_Quality.setValue(double(instance.vorbisQuality), juce::dontSendNotification);
    }
    m_Ok.setComponentID("ok");
    m_Ok.setButtonText(Text("BUTTON_OK"));
    m_Ok.addListener(this);
    addAndMakeVisible(m_Ok);
    m_Cancel.setComponentID("cancel");
    m_Cancel.setButtonText(Text("BUTTON_CANCEL"));
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);
    const int rows = 2 + (m_HasFormat ? 1 : 0) + (m_HasQuality ? 1 : 0);
    setSize(400, 20 + rows * 35 + 50);
}

SQTExportSettingsDlg::~SQTExportSettingsDlg() = default;

juce::String SQTExportSettingsDlg::Text(const char* key) const
{
    return m_pStrings ? m_pStrings->GetJuceString(key) : juce::String(key);
}

void SQTExportSettingsDlg::resized()
{
    int y = 20;
    const auto place = [&y](juce::Label& label, juce::Component& control) {
        label.setBounds(10, y, 120, 24);
        control.setBounds(140, y, 240, 24);
        y += 35;
    };
    if (m_HasFormat)
        place(m_FormatLabel, m_Format);
    place(m_RateLabel, m_Rate);
    place(m_ChannelsLabel, m_Channels);
    if (m_HasQuality)
        place(m_QualityLabel, m_Quality);
    m_Ok.setBounds(280, y + 10, 100, 25);
    m_Cancel.setBounds(165, y + 10, 100, 25);
}

void SQTExportSettingsDlg::Store(SQTExporterInstance& instance) const
{
    if (m_HasFormat) {
        const bool ima = m_Format.getSelectedId() == 2;
        // PCM keeps the byte order it had.
        if (ima)
            instance.dataFormat = kIma;
        else if (instance.dataFormat == kIma)
            instance.dataFormat = kPcm;
        else if (instance.dataFormat != kLittlePcm)
            instance.dataFormat = kPcm;
    }
    if (m_Rate.getSelectedId() != 0)
        instance.sampleRate = m_Rate.getSelectedId();
    instance.channels = short(m_Channels.getSelectedId() == 1 ? 1 : 2);
    if (m_HasQuality)
        instance.vorbisQuality = long(m_Quality.getValue());
}

bool SQTExportSettingsDlg::Show(SQTExporterInstance& instance, const juce::String& title)
{
    // Escape cancels, as Cancel does.
    if (SModalDialog::Run(*this, title, nullptr, &m_Ok, true) <= 0)
        return false;
    Store(instance);
    return true;
}

void SQTExportSettingsDlg::Install()
{
    SQTExportComponent::SetUserBox([](SQTExporterInstance& instance, const SString& title) {
        SQTExportSettingsDlg dialog(instance);
        return dialog.Show(instance, title.GetJuceString());
    });
}

void SQTExportSettingsDlg::buttonClicked(juce::Button* button)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(button == &m_Ok ? 1 : 0);
}
