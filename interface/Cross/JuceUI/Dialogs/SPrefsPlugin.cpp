/*
 * Fills one page of controls from the stored export settings of the selected host and writes
 * changes back to that host. PanelDisplayed picks the host; LoadFromPrefs then reads its values
 * into the held members, replaces unknown ones by defaults and sets the controls from the members.
 * In the other direction, comboBoxChanged and buttonClicked pass a user's action to a handler that
 * updates the held member first and the stored value second. m_Host decides which host's settings
 * are read and written, so it has to be set before either happens.
 */
#include "SPrefsPlugin.h"

#include "SAppInfo.h"
#include "SColorScheme.h"
#include "SFileChooser.h"
#include "SImage.h"
#include "SLocation.h"
#include "SUserPrefs.h"

namespace {

// The three folder buttons share this id and the same parent, which is what makes JUCE switch off
// the other two when one is switched on.
constexpr int kPrefsPluginRadioGroup = 14;

// The stored values of one host; false for a host without settings.
bool PrefsPluginRead(ePlugInType host, int32_t& folder, SString& path, int32_t& rate, int32_t& type)
{
    const SUserPrefs* prefs = SUserPrefs::Get();
    switch (host) {
    case kPlugInPremierePro:
        folder = prefs->GetPremProFolderOption();
        path = prefs->GetPremProExportFolder();
        rate = prefs->GetPremProSampleRate();
        type = prefs->GetPremProFileType();
        return true;
    case kPlugInAfterEffects:
        folder = prefs->GetAfterEffectsFolderOption();
        path = prefs->GetAfterEffectsExportFolder();
        rate = prefs->GetAfterEffectsSampleRate();
        type = prefs->GetAfterEffectsFileType();
        return true;
    case kPlugInVegas:
        folder = prefs->GetSonyVegasFolderOption();
        path = prefs->GetSonyVegasExportFolder();
        rate = prefs->GetSonyVegasSampleRate();
        type = prefs->GetSonyVegasFileType();
        return true;
    default:
        // The output arguments keep the values the caller gave them, so LoadFromPrefs does not
        // copy them into its members in this case.
        return false;
    }
}

// Like the three write helpers below, this stores nothing for a host outside the three named here.
// A new host with settings needs a branch in each of them and a case in PrefsPluginRead.
void PrefsPluginWriteFolderOption(ePlugInType host, int32_t value)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (host == kPlugInPremierePro)
        prefs->SetPremProFolderOption(value);
    else if (host == kPlugInAfterEffects)
        prefs->SetAfterEffectsFolderOption(value);
    else if (host == kPlugInVegas)
        prefs->SetSonyVegasFolderOption(value);
}

void PrefsPluginWriteExportFolder(ePlugInType host, const SString& value)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (host == kPlugInPremierePro)
        prefs->SetPremProExportFolder(value);
    else if (host == kPlugInAfterEffects)
        prefs->SetAfterEffectsExportFolder(value);
    else if (host == kPlugInVegas)
        prefs->SetSonyVegasExportFolder(value);
}

void PrefsPluginWriteSampleRate(ePlugInType host, int32_t value)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (host == kPlugInPremierePro)
        prefs->SetPremProSampleRate(value);
    else if (host == kPlugInAfterEffects)
        prefs->SetAfterEffectsSampleRate(value);
    else if (host == kPlugInVegas)
        prefs->SetSonyVegasSampleRate(value);
}

void PrefsPluginWriteFileType(ePlugInType host, int32_t value)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (host == kPlugInPremierePro)
        prefs->SetPremProFileType(value);
    else if (host == kPlugInAfterEffects)
        prefs->SetAfterEffectsFileType(value);
    else if (host == kPlugInVegas)
        prefs->SetSonyVegasFileType(value);
}

} // namespace

// The address given to the link here is only a starting one; SetLearnMoreURL replaces it when a
// host with a page id is loaded.
SPrefsPlugin::SPrefsPlugin()
    : m_LearnMore("Learn More...", juce::URL(SLocation::BuildHttpLink(SString()).GetJuceString()))
{
    AddLabel(*this, m_HostLabel, "Settings for:", {20, 20, 150, 16});
    // The item ids are the ePlugInType values themselves, so OnHostChanged can cast the selected
    // id straight back to a host.
    m_HostMenu.addItem("Adobe Premiere Pro", kPlugInPremierePro);
    m_HostMenu.addItem("Adobe After Effects", kPlugInAfterEffects);
    m_HostMenu.addItem("Pinnacle Studio", kPlugInStudio);
    m_HostMenu.addItem("VEGAS Pro/Movie Studio", kPlugInVegas);
    m_HostMenu.setBounds(110, 15, 300, 25);
    m_HostMenu.addListener(this);
    addAndMakeVisible(m_HostMenu);
    m_LearnMore.setBounds(435, 15, 80, 20);
    addAndMakeVisible(m_LearnMore);

    m_FolderGroup.setBounds(0, 50, 575, 150);
    // Both groups cover the same area, so only one of them may be visible at a time. The groups
    // are added hidden, and ShowFolderPage or ShowNonePage chooses between them.
    m_NoneGroup.setBounds(0, 50, 575, 150);
    m_ExportGroup.setBounds(0, 200, 575, 160);
    addChildComponent(m_FolderGroup);
    addChildComponent(m_NoneGroup);
    addChildComponent(m_ExportGroup);

    AddLabel(m_FolderGroup, m_FolderHeading, "Default Music Export Folder", {20, 15, 200, 16});
    AddSeparator(m_FolderGroup, 200, 555, 29);
    AddRadio(m_ProjectFolder, m_ProjectFolderLabel, "<My Project Folder>/Tenorfield Pro/", 42);
    AddRadio(m_AlwaysAsk, m_AlwaysAskLabel, "Always ask", 62);
    AddRadio(m_AlwaysUse, m_AlwaysUseLabel, "Always use:", 82);
    m_ProjectFolder.setToggleState(true, juce::dontSendNotification);
    m_FolderField.setText("/Some/Path/Here", false);
    // The path can't be typed; it changes through the folder chooser or a load from the settings.
    m_FolderField.setReadOnly(true);
    m_FolderField.setBounds(50, 101, 360, 20);
    m_FolderGroup.addAndMakeVisible(m_FolderField);
    m_Choose.setBounds(435, 99, 120, 25);
    m_Choose.addListener(this);
    m_FolderGroup.addAndMakeVisible(m_Choose);

    AddLabel(m_NoneGroup, m_NoSettings, "No Settings", {200, 90, 150, 16});

    AddLabel(m_ExportGroup, m_ExportHeading, "Export File Settings", {20, 5, 200, 16});
    AddSeparator(m_ExportGroup, 150, 555, 19);
    AddLabel(m_ExportGroup, m_SoundFormatLabel, "Sound Format:", {30, 31, 120, 16});
    // JUCE keeps id 0 for "nothing selected", so the ids in this menu and the file type menu are
    // the enum value plus 1. The change handlers subtract the 1 again.
    m_SoundFormat.addItem("Audio CD (44k)", kExportQuality44k + 1);
    m_SoundFormat.addItem("Digital Video (48k)", kExportQuality48k + 1);
    // Selected before the listener is added and without notification, so building the page stores
    // nothing.
    m_SoundFormat.setSelectedId(kExportQuality48k + 1, juce::dontSendNotification);
    m_SoundFormat.setBounds(130, 26, 200, 25);
    m_SoundFormat.addListener(this);
    m_ExportGroup.addAndMakeVisible(m_SoundFormat);
    AddLabel(m_ExportGroup, m_FileTypeLabel, "File Type:", {30, 61, 120, 16});
    m_FileType.addItem("AIFF", kExportFileAIFF + 1);
    m_FileType.addItem("WAVE", kExportFileWAV + 1);
    m_FileType.setSelectedId(kExportFileWAV + 1, juce::dontSendNotification);
    m_FileType.setBounds(130, 56, 100, 25);
    m_FileType.addListener(this);
    m_ExportGroup.addAndMakeVisible(m_FileType);

    ShowFolderPage();
    setSize(575, 360);
}

SPrefsPlugin::~SPrefsPlugin()
{
    m_HostMenu.removeListener(this);
    m_SoundFormat.removeListener(this);
    m_FileType.removeListener(this);
    // The casts give the list a single element type, as the radio buttons and the Choose button
    // are of different classes.
    for (juce::Button* button : {static_cast<juce::Button*>(&m_ProjectFolder), static_cast<juce::Button*>(&m_AlwaysAsk),
                                 static_cast<juce::Button*>(&m_AlwaysUse), static_cast<juce::Button*>(&m_Choose)})
        button->removeListener(this);
}

void SPrefsPlugin::AddRadio(juce::DrawableButton& button, juce::Label& label, const char* text, int y)
{
    SImage::SetupCheckboxImages(button);
    button.setRadioGroupId(kPrefsPluginRadioGroup);
    button.setBounds(30, y, 16, 16);
    button.addListener(this);
    m_FolderGroup.addAndMakeVisible(button);
    // The label starts at the button's right edge (30 + 16 = 46) and is centred on its height: for
    // y = 42 the button spans 42 to 58 and the label 41 to 59.
    AddLabel(m_FolderGroup, label, text, {46, y - 1, 300, 18});
}

const char* SPrefsPlugin::PageIdOfHost(ePlugInType host)
{
    switch (host) {
    case kPlugInPremierePro:
        return "adobeproinfo";
    case kPlugInAfterEffects:
        return "adobeaeinfo";
    case kPlugInStudio:
        return "avidstudioinfo";
    case kPlugInVegas:
        return "sonyvegasinfo";
    default:
        return "";
    }
}

// The stored number is cast to the enum unchecked, so it can be anything. This and the three
// checks below accept just the listed values and turn the rest into a default in place; nothing is
// written to the settings here.
void SPrefsPlugin::ValidatePluginEnum(ePlugInType& host)
{
    if (host != kPlugInStudio && host != kPlugInPremierePro && host != kPlugInAfterEffects && host != kPlugInVegas)
        host = kPlugInPremierePro;
}

void SPrefsPlugin::ValidateFolderEnum(eExportFolderType& option)
{
    if (option != kExportFolderProject && option != kExportFolderAsk && option != kExportFolderAlwaysUse)
        option = kExportFolderProject;
}

void SPrefsPlugin::ValidateQualityEnum(ExportQuality& quality)
{
    if (quality != kExportQuality44k && quality != kExportQuality48k)
        quality = kExportQuality48k;
}

void SPrefsPlugin::ValidateFileTypeEnum(ExportFileType& type)
{
    if (type != kExportFileWAV && type != kExportFileAIFF)
        type = kExportFileWAV;
}

bool SPrefsPlugin::HostHasSettings() const
{
    // These are the same three hosts that PrefsPluginRead accepts, and the two lists have to stay
    // in step.
    return m_Host == kPlugInPremierePro || m_Host == kPlugInAfterEffects || m_Host == kPlugInVegas;
}

void SPrefsPlugin::PanelDisplayed()
{
    auto host = static_cast<ePlugInType>(SUserPrefs::Get()->GetAppLinkSelectedOption());
    ValidatePluginEnum(host);
    m_Host = host;
    // If this changes the selection, JUCE calls comboBoxChanged later, and OnHostChanged then
    // stores the host and loads once more. With an unchanged selection no call comes, which is why
    // the page is also loaded directly below.
    m_HostMenu.setSelectedId(m_Host, juce::sendNotificationAsync);
    LoadFromPrefs();
}

void SPrefsPlugin::LoadFromPrefs()
{
    int32_t folder = 0, rate = 0, type = 0;
    SString path;
    // For a host without settings the held values of the previous host stay in the members. They
    // still go through the checks and into the controls below, but those controls are hidden by
    // ShowNonePage.
    if (PrefsPluginRead(m_Host, folder, path, rate, type)) {
        m_SoundFormat48 = static_cast<ExportQuality>(rate);
        m_FileTypeValue = static_cast<ExportFileType>(type);
        m_FolderOption = static_cast<eExportFolderType>(folder);
        m_ExportFolder.SetPath(path, true);
        ShowFolderPage();
    } else {
        ShowNonePage();
    }
    // The checks come before the controls are set, because the menu ids and the radio button are
    // derived from the held values. An unknown sample rate, for instance, becomes
    // kExportQuality48k and selects the id kExportQuality48k + 1.
    ValidateQualityEnum(m_SoundFormat48);
    ValidateFileTypeEnum(m_FileTypeValue);
    ValidateFolderEnum(m_FolderOption);
    SetLearnMoreURL();
    SelectFolderOption(m_FolderOption);
    m_FolderField.setText(m_ExportFolder.GetPath().GetJuceString(), true);
    // Silent, since a notification would run the change handlers and write the loaded or defaulted
    // value back to the settings.
    m_SoundFormat.setSelectedId(m_SoundFormat48 + 1, juce::dontSendNotification);
    m_FileType.setSelectedId(m_FileTypeValue + 1, juce::dontSendNotification);
}

void SPrefsPlugin::SetLearnMoreURL()
{
    // Without a page id there is no address to build, and the link keeps the one it had.
    if (*PageIdOfHost(m_Host) == 0)
        return;
    SAppInfo* app = SAppInfo::Get();
    // The text from GetURL serves as the format string, so the order of these arguments has to
    // match the order of its placeholders.
    const SString address =
        SString::Formatted(SLocation::GetURL(kUrlBackendTracking).c_str(), SString(PageIdOfHost(m_Host)),
                           app->GetPlatformTag(), app->GetTag(), app->GetVersionString(), app->GetCompany());
    // Taken as it stands: the address's fields are not name=value pairs.
    m_LearnMore.setURL(juce::URL::createWithoutParsing(address.GetJuceString()));
}

void SPrefsPlugin::ShowFolderPage()
{
    m_FolderGroup.setVisible(true);
    m_ExportGroup.setVisible(true);
    m_NoneGroup.setVisible(false);
}

void SPrefsPlugin::ShowNonePage()
{
    m_NoneGroup.setVisible(true);
    m_FolderGroup.setVisible(false);
    m_ExportGroup.setVisible(false);
}

void SPrefsPlugin::SelectFolderOption(eExportFolderType option)
{
    // An option that is neither "ask" nor "always use" falls to the project folder button, the
    // same default as in ValidateFolderEnum.
    juce::Button& button = option == kExportFolderAsk         ? static_cast<juce::Button&>(m_AlwaysAsk)
                           : option == kExportFolderAlwaysUse ? static_cast<juce::Button&>(m_AlwaysUse)
                                                              : static_cast<juce::Button&>(m_ProjectFolder);
    // Switching one button on switches the others of the radio group off. No click is reported, so
    // a load does not store the option again.
    button.setToggleState(true, juce::dontSendNotification);
    EnableBrowse(option == kExportFolderAlwaysUse);
}

void SPrefsPlugin::EnableBrowse(bool enable)
{
    // The folder only matters for "Always use", so the field and its button are greyed out for the
    // other two options.
    m_FolderField.setEnabled(enable);
    m_Choose.setEnabled(enable);
}

void SPrefsPlugin::SaveFolderOptionToPrefs()
{
    PrefsPluginWriteFolderOption(m_Host, m_FolderOption);
}

void SPrefsPlugin::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &m_HostMenu)
        OnHostChanged();
    else if (box == &m_SoundFormat)
        OnQualityChanged();
    else if (box == &m_FileType)
        OnFileTypeChanged();
}

void SPrefsPlugin::buttonClicked(juce::Button* button)
{
    // Handled before the toggle test, because this is a plain push button whose toggle state says
    // nothing about the click.
    if (button == &m_Choose) {
        OnBnClickedBrowse();
        return;
    }
    // JUCE also reports a click for the radio button that a new choice switches off. Without this
    // test that button's handler would store the option being left.
    if (!button->getToggleState())
        return;
    if (button == &m_ProjectFolder)
        OnBnClickedProjectFolder();
    else if (button == &m_AlwaysAsk)
        OnBnClickedAlwaysAsk();
    else if (button == &m_AlwaysUse)
        OnBnClickedAlwaysUse();
}

void SPrefsPlugin::OnHostChanged()
{
    const int id = m_HostMenu.getSelectedId();
    // Id 0 means that no item is selected, so there is no host to switch to.
    if (id == 0)
        return;
    // The host is changed before the load, which reads and shows the settings of m_Host. The old
    // host needs no saving, as its changes were stored when they were made.
    m_Host = static_cast<ePlugInType>(id);
    SUserPrefs::Get()->SetAppLinkSelectedOption(m_Host);
    LoadFromPrefs();
}

void SPrefsPlugin::OnBnClickedProjectFolder()
{
    m_FolderOption = kExportFolderProject;
    SaveFolderOptionToPrefs();
    EnableBrowse(false);
}

void SPrefsPlugin::OnBnClickedAlwaysAsk()
{
    m_FolderOption = kExportFolderAsk;
    SaveFolderOptionToPrefs();
    EnableBrowse(false);
}

void SPrefsPlugin::OnBnClickedAlwaysUse()
{
    m_FolderOption = kExportFolderAlwaysUse;
    SaveFolderOptionToPrefs();
    EnableBrowse(true);
}

void SPrefsPlugin::OnBnClickedBrowse()
{
    SFileChooser chooser;
    const SFileSpec folder = chooser.ChooseFolder(nullptr, SString(), SFileSpec(), true, true);
    // An empty path means no folder was chosen; the held, shown and stored folders all stay as
    // they were.
    if (folder.GetPath().IsEmpty())
        return;
    m_ExportFolder = folder;
    m_FolderField.setText(m_ExportFolder.GetPath().GetJuceString(), true);
    PrefsPluginWriteExportFolder(m_Host, m_ExportFolder.GetPath());
}

void SPrefsPlugin::OnQualityChanged()
{
    // Undoes the offset of the menu ids: the item with id kExportQuality44k + 1 gives back
    // kExportQuality44k.
    m_SoundFormat48 = static_cast<ExportQuality>(m_SoundFormat.getSelectedId() - 1);
    PrefsPluginWriteSampleRate(m_Host, m_SoundFormat48);
}

void SPrefsPlugin::OnFileTypeChanged()
{
    m_FileTypeValue = static_cast<ExportFileType>(m_FileType.getSelectedId() - 1);
    PrefsPluginWriteFileType(m_Host, m_FileTypeValue);
}

bool SPrefsPlugin::OnPluginActivated(long)
{
    // The argument is not looked at: whichever host was activated, the page keeps its selected
    // host and reads that one's settings again.
    LoadFromPrefs();
    return true;
}
