/*
 * Shows one check box with a description and stores its state in the application preferences when
 * it is clicked. LoadFromPrefs is the single place that fills the controls, used both at display
 * and on a change of the application mode.
 */
#include "SPrefsNetwork.h"

#include "SAppPrefs.h"
#include "SColorScheme.h"
#include "SImage.h"
#include "SText.h"

// The description and the box's label get short texts here that LoadFromPrefs replaces from the
// string pack.
SPrefsNetwork::SPrefsNetwork() : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsNetwork"))
{
    m_Heading.setText("Network", juce::dontSendNotification);
    m_Heading.setBounds(20, 20, 100, 16);
    addAndMakeVisible(m_Heading);
    // A rectangle one unit high serves as the line beside the heading, from x 80 to 555.
    m_Separator.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(80.0f, 34.0f, 475.0f, 1.0f)));
    m_Separator.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_Separator);

    // Children of the group are placed relative to it: the box at y 124 appears at y 174 of the
    // page.
    m_Group.setBounds(0, 50, 575, 310);
    addAndMakeVisible(m_Group);
    m_Description.setText("Description", juce::dontSendNotification);
    m_Description.setFont(juce::Font(14.0f));
    m_Description.setJustificationType(juce::Justification::topLeft);
    m_Description.setBounds(30, 0, 515, 110);
    m_Group.addAndMakeVisible(m_Description);
    SImage::SetupCheckboxImages(m_StrictNaming);
    m_StrictNaming.setBounds(30, 124, 16, 16);
    m_StrictNaming.addListener(this);
    m_Group.addAndMakeVisible(m_StrictNaming);
    m_StrictNamingLabel.setText("Add prefix", juce::dontSendNotification);
    m_StrictNamingLabel.setBounds(46, 124, 400, 16);
    m_Group.addAndMakeVisible(m_StrictNamingLabel);
    setSize(575, 360);
}

SPrefsNetwork::~SPrefsNetwork()
{
    m_StrictNaming.removeListener(this);
}

void SPrefsNetwork::PanelDisplayed()
{
    LoadFromPrefs();
}

// Sets the box silently, so a reload does not store the value again.
void SPrefsNetwork::LoadFromPrefs()
{
    m_StrictNaming.setToggleState(SAppPrefs::Get()->GetStrictExportNaming(), juce::dontSendNotification);
    m_Description.setText(m_pStrings->GetString("TEXT_NETWORK_DESC").GetJuceString(), juce::dontSendNotification);
    m_StrictNamingLabel.setText(m_pStrings->GetString("TEXT_NETWORK_ADD_PREFIX").GetJuceString(),
                                juce::dontSendNotification);
    m_Group.setVisible(true);
}

// Refreshes box and texts even while the page is showing.
bool SPrefsNetwork::OnAppModeChange()
{
    LoadFromPrefs();
    return true;
}

void SPrefsNetwork::OnAddPrefixClicked()
{
    SAppPrefs::Get()->SetStrictExportNaming(m_StrictNaming.getToggleState());
}

void SPrefsNetwork::buttonClicked(juce::Button* button)
{
    if (button == &m_StrictNaming)
        OnAddPrefixClicked();
}
