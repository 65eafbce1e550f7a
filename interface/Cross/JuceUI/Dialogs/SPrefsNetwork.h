// SPrefsNetwork: the preferences page of strict export naming, a machine-wide
// switch ("strict_export_naming", on by default) that makes the export put its
// prefix in front of the names of the files it writes. The switch is reloaded
// at every display and when the application mode changes (message 33).
//
// User-interface thread only; broadcasts are delivered there too.
#pragma once

#include "SMessageListener.h"
#include "SPrefsPanelBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SPrefsNetwork : public SPrefsPanelBase, public SMessageListener, private juce::Button::Listener {
public:
    SPrefsNetwork();
    ~SPrefsNetwork() override;

    void PanelDisplayed() override;
    void LoadFromPrefs();
    void OnAddPrefixClicked();

    juce::Button& GetStrictNamingBox() { return m_StrictNaming; }
    juce::Label& GetDescription() { return m_Description; }
    juce::Label& GetStrictNamingLabel() { return m_StrictNamingLabel; }

protected:
    bool OnAppModeChange() override;

private:
    void buttonClicked(juce::Button* button) override;

    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_Heading;
    juce::DrawableRectangle m_Separator;
    juce::Component m_Group;
    juce::Label m_Description;
    juce::DrawableButton m_StrictNaming{"Add Prefix", juce::DrawableButton::ImageFitted};
    juce::Label m_StrictNamingLabel;
};
