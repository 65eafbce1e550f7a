// SPrefsGeneral: the first page of the preferences: start-up options, the two
// answers of the video import, the search's default length, the frame rate in
// which the program shows times, and the audio output (device, buffer size and
// the devices that the driver blacklist keeps from loading).
//
// Every control writes its setting when it changes; what must follow a
// change is told directly (the control bar, the services' start-up object,
// the device manager) or broadcast (47 after the device was switched).
//
// The devices are those of the current sound engine's mixer, taken from the
// control bar at each display; the engine is not owned and may be null, in
// which case device and buffer changes only store their settings. A device's
// menu item id is its index in the device manager's list + 1; a buffer item's
// id is its size in samples. Only 256, 512 and 1024 samples are offered, as far
// as the device supports them. The size can be chosen only where the program
// chooses it: on ALSA devices (and on an ASIO driver, which this platform has
// not); a JACK server fixes its own.
//
// User-interface thread only. Opening a device runs inside the menu's
// notification, under the wait cursor.
#pragma once

#include "SPrefsPanelBase.h"
#include "STimeEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CDevice;
class SJuceSoundEngine;

class SPrefsGeneral : public SPrefsPanelBase,
                      public juce::Button::Listener,
                      public STimeEdit::Listener,
                      public juce::ComboBox::Listener {
public:
    SPrefsGeneral();
    ~SPrefsGeneral() override;

    void PanelDisplayed() override;

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed) override;

    // The frame-rate menu: code to item id (any other code gives "30 fps") and
    // item id to code (any other id gives 30).
    static int FramerateToMenuIndex(long code);
    static long MenuIndexToFramerate(int itemId);
    // Whether the size is one the buffer menu offers.
    static bool IsDesiredBufferSize(int samples);

    SJuceSoundEngine* GetCurrentSoundEngine() const { return m_pSoundEngine; }

    juce::Button& GetShowTimelineBox() { return m_ShowTimeline; }
    juce::Button& GetWideLayoutBox() { return m_WideLayout; }
    juce::Button& GetImportAudioBox() { return m_ImportAudio; }
    juce::Button& GetImportLocationBox() { return m_ImportLocation; }
    juce::Label& GetWideLayoutNote() { return m_WideNote; }
    STimeEdit& GetDefaultLengthField() { return m_DefaultLength; }
    juce::ComboBox& GetFrameRateMenu() { return m_FrameRate; }
    juce::ComboBox& GetDeviceMenu() { return m_Devices; }
    juce::ComboBox& GetBufferMenu() { return m_Buffers; }
    juce::Label& GetUsingLabel() { return m_Using; }
    juce::Label& GetSamplesLabel() { return m_SamplesPerBuffer; }
    juce::Button& GetShowBlacklistButton() { return m_ShowBlacklist; }

private:
    void PopulateSoundDevices();
    void PopulateDeviceOptions(CDevice& device);
    static bool IsASIO(const CDevice& device);
    // Whether the program, not the driver's server, chooses the device's buffer size.
    static bool CanChooseBufferSize(const CDevice& device);
    void OnDeviceChanged();
    void OnBufferSamplesChanged();
    void OnDefaultLengthChanged();
    void OnFramerateChanged();
    void OnShowTimelineClicked();
    void OnWideLayoutClicked();
    void OnClearBlacklistedDriversClicked();
    void EnableBufferSampleChooser(bool enable);
    void VideoAudioImportButtonClicked();
    void VideoAudioLocationButtonClicked();

    void AddHeading(juce::Label& heading, const char* text, int y, int width);
    void AddCheckBox(juce::DrawableButton& box, juce::Label& label, const char* text, int x, int y);

    SJuceSoundEngine* m_pSoundEngine = nullptr;

    juce::Label m_StartupHeading, m_StartupText;
    juce::DrawableButton m_ShowTimeline{"Show Timeline", juce::DrawableButton::ImageFitted};
    juce::Label m_ShowTimelineLabel;
    juce::DrawableButton m_WideLayout{"Wide Layout", juce::DrawableButton::ImageFitted};
    juce::Label m_WideLayoutLabel, m_WideNote;
    juce::Label m_OptionsHeading, m_OptionsText;
    juce::DrawableButton m_ImportAudio{"Export Audio", juce::DrawableButton::ImageFitted};
    juce::Label m_ImportAudioLabel;
    juce::DrawableButton m_ImportLocation{"Videoexport Location", juce::DrawableButton::ImageFitted};
    juce::Label m_ImportLocationLabel;
    juce::Label m_LengthText, m_LengthLabel;
    STimeEdit m_DefaultLength;
    juce::Label m_FrameRateText, m_FrameRateLabel;
    juce::ComboBox m_FrameRate;
    juce::Label m_DeviceText, m_DeviceLabel;
    juce::ComboBox m_Devices;
    juce::Label m_Using;
    juce::ComboBox m_Buffers;
    juce::Label m_SamplesPerBuffer;
    juce::Label m_BlacklistLabel;
    juce::TextButton m_ShowBlacklist{"Show"};
};
