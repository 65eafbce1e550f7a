// SPrefsInternet: the preferences page of what the program does on the
// network for the user: whether it may download preview audio (and a button
// that empties the cache of downloaded previews), whether updates are looked
// for automatically, a button that looks for them at once, and the date of the
// last update. Each box is stored the moment it is clicked and reloaded at
// every display.
//
// User-interface thread only; the update run of "Check Now" runs there too.
#pragma once

#include "SPrefsPanelBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SPrefsInternet : public SPrefsPanelBase, public juce::Button::Listener {
public:
    SPrefsInternet();
    ~SPrefsInternet() override;

    void PanelDisplayed() override;
    void buttonClicked(juce::Button* button) override;

    void OnDownloadPreviewCheck();
    void OnCheckForUpdatesCheck();
    void OnCheckNowButton();
    // Empties the previews' cache and says so, whether or not anything was there.
    void OnClearPreviewButton();
    // The stored date of the last update, when one is known; else the label keeps its text.
    void ShowLastUpdateTime();

    juce::Button& GetDownloadPreviewsBox() { return m_DownloadPreviews; }
    juce::Button& GetAutoCheckBox() { return m_AutoCheck; }
    juce::Button& GetClearCacheButton() { return m_ClearCache; }
    juce::Button& GetCheckNowButton() { return m_CheckNow; }
    juce::Label& GetLastUpdateLabel() { return m_LastUpdate; }

private:
    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_PreviewsHeading;
    juce::Label m_PreviewsText;
    juce::DrawableButton m_DownloadPreviews{"Automatically Download", juce::DrawableButton::ImageFitted};
    juce::Label m_DownloadPreviewsLabel;
    juce::TextButton m_ClearCache;
    juce::Label m_UpdatesHeading;
    juce::Label m_UpdatesText;
    juce::DrawableButton m_AutoCheck{"Automatically Check", juce::DrawableButton::ImageFitted};
    juce::Label m_AutoCheckLabel;
    juce::Label m_CheckNowText;
    juce::TextButton m_CheckNow;
    juce::Label m_LastUpdate;
};
