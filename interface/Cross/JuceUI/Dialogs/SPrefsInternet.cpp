/*
 * Lays out the page with texts from a string pack and connects two check boxes and two buttons to
 * the preferences, the library manager and the update manager. PanelDisplayed loads the boxes
 * silently; after that each click goes through buttonClicked to its handler. The date line is
 * refreshed both at display and after an update run started here.
 */
#include "SPrefsInternet.h"

#include "SDateTime.h"
#include "SImage.h"
#include "SLibraryMgr.h"
#include "SMessageDialog.h"
#include "SText.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"

// The string pack is loaded in the initialiser list because the body takes nearly all its texts
// from it. It is kept as a member since later messages and the date line use it too.
SPrefsInternet::SPrefsInternet() : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsInternet"))
{
    const auto text = [this](const char* key) { return m_pStrings->GetJuceString(key); };

    AddLabel(*this, m_PreviewsHeading, text("TEXT_PREVIEWS_SECTION"), {20, 15, 200, 16});
    AddSeparator(*this, 130, 555, 29);
    AddLabel(*this, m_PreviewsText, text("TEXT_PREVIEWS_BODY"), {30, 41, 515, 12}, 12.0f);
    SImage::SetupCheckboxImages(m_DownloadPreviews);
    m_DownloadPreviews.setBounds(30, 58, 16, 16);
    m_DownloadPreviews.addListener(this);
    addAndMakeVisible(m_DownloadPreviews);
    AddLabel(*this, m_DownloadPreviewsLabel, text("CHECK_DOWNLOAD_PREVIEWS"), {46, 58, 200, 16});
    m_ClearCache.setButtonText(text("BUTTON_CLEAR_CACHE"));
    m_ClearCache.setBounds(40, 79, 150, 25);
    m_ClearCache.addListener(this);
    addAndMakeVisible(m_ClearCache);

    AddLabel(*this, m_UpdatesHeading, text("TEXT_UPDATES_SECTION"), {20, 125, 200, 16});
    AddSeparator(*this, 125, 555, 139);
    AddLabel(*this, m_UpdatesText, text("TEXT_UPDATES_BODY"), {30, 146, 450, 26}, 12.0f);
    SImage::SetupCheckboxImages(m_AutoCheck);
    m_AutoCheck.setBounds(30, 177, 16, 16);
    m_AutoCheck.addListener(this);
    addAndMakeVisible(m_AutoCheck);
    AddLabel(*this, m_AutoCheckLabel, text("CHECK_SHOW_REMINDER"), {46, 177, 200, 16});
    AddLabel(*this, m_CheckNowText, text("TEXT_UPDATE_NOW_BUTTON_LABEL"), {30, 203, 515, 12}, 12.0f);
    m_CheckNow.setButtonText(text("BUTTON_CHECK_UPDATES_NOW"));
    m_CheckNow.setBounds(40, 220, 150, 25);
    m_CheckNow.addListener(this);
    addAndMakeVisible(m_CheckNow);
    // Stands in until ShowLastUpdateTime finds a valid date; if none is stored, this text stays
    // visible.
    AddLabel(*this, m_LastUpdate, "Last update occurred on: Month xx, Year", {30, 250, 515, 12}, 12.0f);
    setSize(575, 360);
}

// The page is registered as listener with all four clickable controls, and each is released here
// before the members go.
SPrefsInternet::~SPrefsInternet()
{
    m_DownloadPreviews.removeListener(this);
    m_ClearCache.removeListener(this);
    m_AutoCheck.removeListener(this);
    m_CheckNow.removeListener(this);
}

// Loads without notification, so showing the page does not write the same values back.
void SPrefsInternet::PanelDisplayed()
{
    SUserPrefs* prefs = SUserPrefs::Get();
    m_DownloadPreviews.setToggleState(prefs->GetOKToUseInternet(), juce::dontSendNotification);
    m_AutoCheck.setToggleState(prefs->GetAutoUpdate(), juce::dontSendNotification);
    ShowLastUpdateTime();
}

void SPrefsInternet::buttonClicked(juce::Button* button)
{
    if (button == &m_DownloadPreviews)
        OnDownloadPreviewCheck();
    else if (button == &m_ClearCache)
        OnClearPreviewButton();
    else if (button == &m_AutoCheck)
        OnCheckForUpdatesCheck();
    else if (button == &m_CheckNow)
        OnCheckNowButton();
}

void SPrefsInternet::OnDownloadPreviewCheck()
{
    SUserPrefs::Get()->SetOKToUseInternet(m_DownloadPreviews.getToggleState());
}

void SPrefsInternet::OnCheckForUpdatesCheck()
{
    SUserPrefs::Get()->SetAutoUpdate(m_AutoCheck.getToggleState());
}

// The date is read again after the run, so that a time stored by it appears without reopening the
// page.
void SPrefsInternet::OnCheckNowButton()
{
    // The run shows its own dialogs and messages; its result is not the page's.
    SUpdateMgr::Get()->PerformUpdate(nullptr);
    ShowLastUpdateTime();
}

// The message comes after the cache has been cleared, because its text reports the deletion as
// done.
void SPrefsInternet::OnClearPreviewButton()
{
    SLibraryMgr::Get()->ClearPreviewCache();
    SMessageDialog::Get()->ShowMessage(m_pStrings->GetJuceString("MSGBOX_PREVIEW_FILES_DELETED"), "OK", juce::String());
}

// Returns early on an invalid time and leaves the label alone, so a date shown earlier is not
// wiped either.
void SPrefsInternet::ShowLastUpdateTime()
{
    const SDateTime last(SUserPrefs::Get()->GetLastUpdateTime());
    if (!last.IsValid())
        return;
    m_LastUpdate.setText(m_pStrings->GetJuceString("TEXT_LAST_UPDATE_ON", last.GetDateString(), SString()),
                         juce::dontSendNotification);
}
