/*
 * Builds a fixed-layout settings page and moves values between its controls and the stores behind
 * them. The constructor only lays out and wires the controls. PanelDisplayed then loads the
 * current values and finds the sound engine, which the device handlers rely on. User changes
 * arrive through the listener callbacks, which compare the sender's address and pass on to one
 * handler per setting. Values set by code into the boxes and menus go in without notification, so
 * loading them does not run the handlers that store them.
 */
#include "SPrefsGeneral.h"

#include "CDeviceManager.h"
#include "SAppInfo.h"
#include "SBroadcast.h"
#include "SColorScheme.h"
#include "SControlBarBase.h"
#include "SImage.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SMessageDialog.h"
#include "SOrvalonCore.h"
#include "SUserPrefs.h"

#include <array>

namespace {

// One row of the frame-rate menu. The code is the value exchanged with the preferences and is not
// always the number in the text: "59.94 fps (HD)" has code 60 and "60 fps (HD)" has 61, just as
// "29.97 fps (NTSC)" has 30 and "30 fps" has 31.
struct SPrefsGeneralRate {
    int itemId;
    const char* text;
    long code;
};

// The menu's items in their order; the ids are fixed.
constexpr std::array<SPrefsGeneralRate, 12> kPrefsGeneralRates = {{{1, "60 fps (HD)", 61},
                                                                   {2, "59.94 fps (HD)", 60},
                                                                   {3, "50 fps (HD)", 50},
                                                                   {4, "30 fps", 31},
                                                                   {5, "29.97 fps (NTSC)", 30},
                                                                   {6, "25 fps (PAL)", 25},
                                                                   {7, "24 fps", 24},
                                                                   {8, "23.98 fps (Film)", 23},
                                                                   {9, "20 fps", 20},
                                                                   {10, "15 fps", 15},
                                                                   {11, "12 fps", 12},
                                                                   {12, "10 fps", 10}}};

// The two fallbacks name different rows: item 4 is "30 fps" with code 31, while code 30 belongs to
// item 5, "29.97 fps (NTSC)". An unknown code and an unknown id therefore do not lead to the same
// rate.
constexpr int kPrefsGeneralFallbackItem = 4;
constexpr long kPrefsGeneralFallbackCode = 30;
// Shorter lengths are raised to this value both when the page loads and when the user edits the
// field.
constexpr double kPrefsGeneralMinimumLength = 5.0; // seconds
// Fills the field only until the first PanelDisplayed puts the stored length there.
constexpr double kPrefsGeneralStartLength = 30.0;  // seconds

} // namespace

// Positions are absolute and belong to the size set at the end, so a control added in the middle
// means moving those below it. Apart from the location flag no stored value is read here; the rest
// waits for PanelDisplayed.
SPrefsGeneral::SPrefsGeneral()
{
    const juce::Font small(12.0f, juce::Font::plain);

    AddHeading(m_StartupHeading, "Startup Options", 15, 150);
    AddLabel(*this, m_StartupText, "Configure the application when it is started.", {30, 36, 515, 16});
    AddCheckBox(m_ShowTimeline, m_ShowTimelineLabel, "Show Timeline With New Document", 30, 58);
    AddCheckBox(m_WideLayout, m_WideLayoutLabel, "Allow Wide Layout", 30, 80);
    AddLabel(*this, m_WideNote, "", {46, 98, 500, 30});

    AddHeading(m_OptionsHeading, "Options", 140, 80);
    AddLabel(*this, m_OptionsText, "Settings for importing audio from video", {30, 161, 515, 16});
    AddCheckBox(m_ImportAudio, m_ImportAudioLabel, "Automatically import audio from video", 30, 183);
    AddCheckBox(m_ImportLocation, m_ImportLocationLabel,
                "Save imported audio to '<Documents>/Orvalon/Tenorfield Pro' folder", 30, 205);

    AddLabel(*this, m_LengthText, "The default length used in Search.", {30, 235, 515, 16});
    AddLabel(*this, m_LengthLabel, "Default Length", {40, 258, 120, 20});
    m_DefaultLength.setBounds(170, 258, 120, 22);
    // The start value goes in before the listener is attached, so it cannot reach
    // OnDefaultLengthChanged and overwrite the stored length.
    m_DefaultLength.SetTime(STime(kPrefsGeneralStartLength));
    m_DefaultLength.SetTimeListener(this);
    addAndMakeVisible(m_DefaultLength);

    AddLabel(*this, m_FrameRateText, "Choose a preferred frame rate for timings throughout the application.",
             {30, 290, 515, 16});
    AddLabel(*this, m_FrameRateLabel, "Display Frame Rate", {40, 313, 125, 20});
    for (const auto& rate : kPrefsGeneralRates)
        m_FrameRate.addItem(rate.text, rate.itemId);
    // Selected silently and before the listener is added; a notification here would set the
    // application's frame rate while the page is merely being built.
    m_FrameRate.setSelectedId(kPrefsGeneralFallbackItem, juce::dontSendNotification);
    m_FrameRate.setBounds(170, 311, 200, 24);
    m_FrameRate.addListener(this);
    addAndMakeVisible(m_FrameRate);

    AddLabel(*this, m_DeviceText, "Configure the playback device.", {30, 348, 515, 16});
    AddLabel(*this, m_DeviceLabel, "Playback device", {40, 371, 125, 20});
    m_Devices.setTextWhenNoChoicesAvailable("No devices detected");
    m_Devices.setBounds(170, 369, 375, 24);
    m_Devices.addListener(this);
    addAndMakeVisible(m_Devices);
    AddLabel(*this, m_Using, "using", {120, 403, 45, 20});
    m_Buffers.setTextWhenNoChoicesAvailable("No devices detected");
    m_Buffers.setBounds(170, 401, 120, 24);
    m_Buffers.addListener(this);
    addAndMakeVisible(m_Buffers);
    AddLabel(*this, m_SamplesPerBuffer, "samples per buffer", {296, 403, 150, 20});

    AddLabel(*this, m_BlacklistLabel, "Disabled playback devices", {40, 445, 200, 20});
    m_ShowBlacklist.setBounds(250, 443, 100, 25);
    m_ShowBlacklist.addListener(this);
    addAndMakeVisible(m_ShowBlacklist);

    // Gives the body texts the smaller font in one pass. The two section headings are left out on
    // purpose of the list and keep the font they have; a new body label has to be added here as
    // well.
    for (juce::Label* label :
         {&m_StartupText, &m_ShowTimelineLabel, &m_WideLayoutLabel, &m_WideNote, &m_OptionsText, &m_ImportAudioLabel,
          &m_ImportLocationLabel, &m_LengthText, &m_LengthLabel, &m_FrameRateText, &m_FrameRateLabel, &m_DeviceText,
          &m_DeviceLabel, &m_Using, &m_SamplesPerBuffer, &m_BlacklistLabel})
        label->setFont(small);

    // These two boxes report through buttonClicked, while the import boxes below call their
    // handlers directly through onClick and so do not appear in buttonClicked.
    m_ShowTimeline.addListener(this);
    m_WideLayout.addListener(this);
    m_ImportAudio.onClick = [this] { VideoAudioImportButtonClicked(); };
    m_ImportLocation.onClick = [this] { VideoAudioLocationButtonClicked(); };
    // The location flag is read once; the import flag at every display.
    m_ImportLocation.setToggleState(SMessageDialogBase::IsDontShowSet(kTellVideoAudioLocation),
                                    juce::dontSendNotification);
    // Nothing is known about a device yet; PopulateDeviceOptions enables the chooser once a
    // suitable one is shown.
    EnableBufferSampleChooser(false);

    setSize(575, 540);
}

// Detaches the page from every control it registered with, before the members are destroyed. The
// import boxes need no such step, since their onClick functions are destroyed along with them.
SPrefsGeneral::~SPrefsGeneral()
{
    m_ShowTimeline.removeListener(this);
    m_WideLayout.removeListener(this);
    m_ShowBlacklist.removeListener(this);
    m_FrameRate.removeListener(this);
    m_Devices.removeListener(this);
    m_Buffers.removeListener(this);
    m_DefaultLength.SetTimeListener(nullptr);
}

// The line starts where the label ends and runs to x 555, near the label's lower edge. For
// "Startup Options" with y 15 and width 150 it goes from x 170 to 555 at y 29.
void SPrefsGeneral::AddHeading(juce::Label& heading, const char* text, int y, int width)
{
    AddLabel(*this, heading, text, {20, y, width, 16});
    AddSeparator(*this, 20 + width, 555, y + 14);
}

// The box is a 16 by 16 image and its text a separate label directly to its right: a box at x 30
// gets its label at x 46.
void SPrefsGeneral::AddCheckBox(juce::DrawableButton& box, juce::Label& label, const char* text, int x, int y)
{
    SImage::SetupCheckboxImages(box);
    box.setBounds(x, y, 16, 16);
    addAndMakeVisible(box);
    AddLabel(*this, label, text, {x + 16, y, 480, 16});
}

// Searches the table by code, so 24 gives item 7 and 60 gives item 2. The first match wins, which
// is unambiguous as long as the codes stay unique.
int SPrefsGeneral::FramerateToMenuIndex(long code)
{
    for (const auto& rate : kPrefsGeneralRates)
        if (rate.code == code)
            return rate.itemId;
    return kPrefsGeneralFallbackItem;
}

// The reverse search: item 1 gives 61 and item 5 gives 30. An empty selection has id 0 in JUCE,
// matches no row and takes the fallback code.
long SPrefsGeneral::MenuIndexToFramerate(int itemId)
{
    for (const auto& rate : kPrefsGeneralRates)
        if (rate.itemId == itemId)
            return rate.code;
    return kPrefsGeneralFallbackCode;
}

bool SPrefsGeneral::IsDesiredBufferSize(int samples)
{
    return samples == 256 || samples == 512 || samples == 1024;
}

// Compares the type name without regard to case. The result decides both the suffix in the device
// menu and whether the buffer size can be chosen.
bool SPrefsGeneral::IsASIO(const CDevice& device)
{
    return device.type().equalsIgnoreCase("ASIO");
}

bool SPrefsGeneral::CanChooseBufferSize(const CDevice& device)
{
    return IsASIO(device) || device.type().equalsIgnoreCase("ALSA");
}

// Brings every control up to date except the location box, which the constructor has set. The
// engine is fetched first because PopulateSoundDevices works on m_pSoundEngine.
void SPrefsGeneral::PanelDisplayed()
{
    if (SControlBarBase* bar = SControlBarBase::Get())
        m_pSoundEngine = bar->GetCurrentSoundEngine();

    SUserPrefs* prefs = SUserPrefs::Get();
    m_ShowTimeline.setToggleState(prefs->GetShowTimelineWithNewDoc(), juce::dontSendNotification);
    m_WideLayout.setToggleState(prefs->GetAllowWideLayout(), juce::dontSendNotification);

    // Both numbers stay 0 when there is no control bar, and the note then shows 0 for each.
    int minimum = 0, current = 0;
    if (SControlBarBase* bar = SControlBarBase::Get()) {
        minimum = bar->GetWideLayoutMinimum();
        current = bar->GetCurrentWidth();
    }
    m_WideNote.setText("Wide layout displays separate video panel and requires window to be at least " +
                           juce::String(minimum) + " pixels wide. Current width is " + juce::String(current) + ".",
                       juce::dontSendNotification);

    // A stored length below the minimum is corrected in the preferences too, not just on screen:
    // 3.0 is shown as 5.0 and saved as 5.0.
    double length = prefs->GetZVDefaultLength();
    if (length < kPrefsGeneralMinimumLength) {
        length = kPrefsGeneralMinimumLength;
        prefs->SetZVDefaultLength(length);
    }
    m_DefaultLength.SetTime(STime(length));

    // Silent, because a notification would send the rate just read back through
    // OnFramerateChanged.
    m_FrameRate.setSelectedId(FramerateToMenuIndex(prefs->GetFrameRate()), juce::dontSendNotification);
    PopulateSoundDevices();
    m_ImportAudio.setToggleState(SMessageDialogBase::IsDontShowSet(kTellAutoImportVideoAudio),
                                 juce::dontSendNotification);
}

// Rebuilds the device menu from the manager's list and, for the device in use, the buffer menu as
// well. Without an engine it returns before touching either menu.
void SPrefsGeneral::PopulateSoundDevices()
{
    if (m_pSoundEngine == nullptr)
        return;
    CDeviceManager& manager = m_pSoundEngine->deviceManager();
    // Clearing drops the selection to id 0. With a notification OnDeviceChanged would run and
    // store index -1 as the sound device.
    m_Devices.clear(juce::dontSendNotification);
    CDevice* const current = manager.currentDevice();
    bool anyCurrent = false;
    const auto& devices = manager.devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        CDevice& device = *devices[i];
        // JUCE reserves id 0 for "nothing selected", so ids start at 1: the device at index 0 gets
        // id 1, and OnDeviceChanged subtracts the 1 again.
        const int id = static_cast<int>(i) + 1;
        m_Devices.addItem(IsASIO(device) ? device.name() + " (ASIO)" : device.name(), id);
        // The device in use is recognised by its address, so two devices with the same name are
        // still told apart.
        if (&device == current) {
            m_Devices.setSelectedId(id, juce::dontSendNotification);
            PopulateDeviceOptions(device);
            anyCurrent = true;
        }
    }
    // With no device in use no menu entry is selected, and there is nothing a buffer size could
    // apply to.
    if (!anyCurrent)
        EnableBufferSampleChooser(false);
}

// Refills the buffer menu for one device, using the size itself as the item id. If the device
// supports 256, 480 and 512, only 256 and 512 are listed. Called both when the page loads and when
// another device is picked.
void SPrefsGeneral::PopulateDeviceOptions(CDevice& device)
{
    m_Buffers.clear(juce::dontSendNotification);
    for (const int size : device.bufferSizesSupported())
        if (IsDesiredBufferSize(size))
            m_Buffers.addItem(juce::String(size), size);
    // A device may be running at a size the menu does not offer, such as 480; the menu then stays
    // without a selection instead of showing a wrong size.
    if (m_Buffers.indexOfItemId(device.currentBufferSize()) >= 0)
        m_Buffers.setSelectedId(device.currentBufferSize(), juce::dontSendNotification);
    // The sizes are listed even for a device whose size cannot be chosen here; the menu is then
    // disabled but can still show the current size.
    EnableBufferSampleChooser(CanChooseBufferSize(device));
}

// The menu and the words on both sides read as one phrase, such as "using 512 samples per buffer",
// so they are enabled and greyed together.
void SPrefsGeneral::EnableBufferSampleChooser(bool enable)
{
    m_Using.setEnabled(enable);
    m_Buffers.setEnabled(enable);
    m_SamplesPerBuffer.setEnabled(enable);
}

void SPrefsGeneral::buttonClicked(juce::Button* button)
{
    if (button == &m_ShowTimeline)
        OnShowTimelineClicked();
    else if (button == &m_WideLayout)
        OnWideLayoutClicked();
    else if (button == &m_ShowBlacklist)
        OnClearBlacklistedDriversClicked();
}

// The code that fills these menus suppresses notifications, so a call here stands for a choice
// made in a menu.
void SPrefsGeneral::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &m_FrameRate)
        OnFramerateChanged();
    else if (box == &m_Devices)
        OnDeviceChanged();
    else if (box == &m_Buffers)
        OnBufferSamplesChanged();
}

// Ignores the time passed in; OnDefaultLengthChanged reads the field itself because it may also
// have to correct it.
void SPrefsGeneral::TimeChanged(STimeEdit* edit, const STime&, bool)
{
    if (edit == &m_DefaultLength)
        OnDefaultLengthChanged();
}

// Stores only a real difference, so a click that leaves the value as it was causes no write.
void SPrefsGeneral::OnShowTimelineClicked()
{
    SUserPrefs* prefs = SUserPrefs::Get();
    const bool ticked = m_ShowTimeline.getToggleState();
    if (ticked != prefs->GetShowTimelineWithNewDoc())
        prefs->SetShowTimelineWithNewDoc(ticked);
}

// The preference is stored before the control bar is told, so a bar that looks it up during the
// call finds the new value.
void SPrefsGeneral::OnWideLayoutClicked()
{
    const bool ticked = m_WideLayout.getToggleState();
    SUserPrefs::Get()->SetAllowWideLayout(ticked);
    if (SControlBarBase* bar = SControlBarBase::Get())
        bar->AllowWideLayoutPrefChanged(ticked);
}

// The setting has no preference of its own: it is the "don't show" flag of the message
// kTellAutoImportVideoAudio. Ticked sets the flag, unticked makes the message appear again.
void SPrefsGeneral::VideoAudioImportButtonClicked()
{
    if (m_ImportAudio.getToggleState())
        SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
    else
        SMessageDialogBase::SetShow(kTellAutoImportVideoAudio);
}

// Works like the import box, with the flag of kTellVideoAudioLocation.
void SPrefsGeneral::VideoAudioLocationButtonClicked()
{
    if (m_ImportLocation.getToggleState())
        SMessageDialogBase::SetDontShow(kTellVideoAudioLocation, true);
    else
        SMessageDialogBase::SetShow(kTellVideoAudioLocation);
}

// A length of 2 seconds is replaced by 5 in the field and stored as 5, so the field and the
// preference agree.
void SPrefsGeneral::OnDefaultLengthChanged()
{
    double length = m_DefaultLength.GetTime().GetDoubleValue();
    if (length < kPrefsGeneralMinimumLength) {
        length = kPrefsGeneralMinimumLength;
        m_DefaultLength.SetTime(STime(length));
    }
    SUserPrefs::Get()->SetZVDefaultLength(length);
}

// Goes through the core object instead of writing the preference here; PanelDisplayed later reads
// the rate from the preferences.
void SPrefsGeneral::OnFramerateChanged()
{
    SOrvalonCore::Get()->SetAppFrameRate(MenuIndexToFramerate(m_FrameRate.getSelectedId()));
}

// Stores the chosen index first, then switches the device if an engine is present. The index is
// therefore kept even when there is no engine or the device fails to open.
void SPrefsGeneral::OnDeviceChanged()
{
    juce::MouseCursor::showWaitCursor();
    const int index = m_Devices.getSelectedId() - 1;
    SUserPrefs::Get()->SetSoundDevice(index);
    if (m_pSoundEngine != nullptr && index >= 0) {
        CDeviceManager& manager = m_pSoundEngine->deviceManager();
        const auto& devices = manager.devices();
        // The menu was filled earlier, so the index is checked against the list as it is now.
        if (static_cast<size_t>(index) < devices.size()) {
            CDevice& device = *devices[static_cast<size_t>(index)];
            // The buffer menu is refilled before the switch and so already describes the chosen
            // device if an error message follows.
            PopulateDeviceOptions(device);
            int error = 0;
            juce::String errorText;
            if (manager.setCurrentDevice(&device, error, errorText)) {
                // Sent only after a successful switch; listeners must not reinitialise on a device
                // that did not open.
                SBroadcast::Get()->BroadcastGlobal(kMsgReinitSoundEngine, nullptr, nullptr);
            } else {
                // The wait cursor is taken down before the message appears, so the user does not
                // face the box with a busy cursor. The call at the end covers the other paths.
                juce::MouseCursor::hideWaitCursor();
                SMessageDialog::Get()->ShowMessage(
                    "Error " + juce::String(error) + " setting audio device. " + errorText, "OK", juce::String());
            }
        }
    }
    juce::MouseCursor::hideWaitCursor();
}

// The item id is the size in samples and needs no conversion. It is stored in any case and applied
// at once only when a device is in use.
void SPrefsGeneral::OnBufferSamplesChanged()
{
    const int size = m_Buffers.getSelectedId();
    SUserPrefs::Get()->SetSoundBufferSize(size);
    if (m_pSoundEngine != nullptr)
        if (CDevice* device = m_pSoundEngine->deviceManager().currentDevice())
            device->setBufferSize(size);
}

// With no disabled devices it shows a plain notice. Otherwise it lists them and asks; OK clears
// the whole blacklist, Cancel leaves it unchanged.
void SPrefsGeneral::OnClearBlacklistedDriversClicked()
{
    std::vector<SString> names;
    SLibraryMgr* library = SLibraryMgr::Get();
    library->QueryBlacklistDrivers(names);
    const juce::String title = SAppInfo::Get()->GetName().GetJuceString();
    // The boxes open from the button's click: they wait for the user without a loop of their own there, and OK
    // acts once the box has closed.
    if (names.empty()) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, title,
                                               "No playback devices have been disabled.", {}, this);
        return;
    }
    juce::String text = "Tenorfield Pro will attempt to load the following playback devices during startup:\n\n";
    for (const SString& name : names)
        text << name.GetJuceString() << "\n";
    // Given a callback, the box returns at once and reports later, with 0 for Cancel. The callback
    // captures nothing and fetches the library manager itself, so it does not depend on this page
    // still existing when the box closes.
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, text, {}, {}, this,
                                       juce::ModalCallbackFunction::create([](int ok) {
                                           if (ok != 0)
                                               SLibraryMgr::Get()->RemoveAllBlacklistDrivers();
                                       }));
}
