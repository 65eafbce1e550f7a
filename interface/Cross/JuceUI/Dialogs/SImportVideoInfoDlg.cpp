/*
 * Builds a fixed-size tips dialog and ties it to the stored don't-show-again flag. Show reads that
 * flag before anything appears, runs the modal loop and writes the flag afterwards. In between,
 * ticking the box changes only m_bDontShow, and OK ends the loop with result 1.
 */
#include "SImportVideoInfoDlg.h"

#include "SImage.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SModalDialog.h"

SImportVideoInfoDlg::SImportVideoInfoDlg()
    : m_DontShow("Don't Show Again", juce::DrawableButton::ImageFitted),
      m_Link("Visit Orvalon Website", juce::URL(SLocation::BuildHttpLink(u"/support/codecs").GetJuceString())),
      m_OK("OK")
{
    m_Text.setComponentID("message");
    m_DontShow.setComponentID("dontShow");
    m_Link.setComponentID("link");
    m_OK.setComponentID("ok");

    m_Text.setText("Tenorfield Pro 6 supports a variety of common video codecs. The exact support will vary based "
                   "on your platform and installed software. If your video file cannot be opened or does not play "
                   "properly, please try recreating it using a different codec. For more information and "
                   "solutions, please visit the Orvalon website.",
                   juce::dontSendNotification);
    m_Text.setJustificationType(juce::Justification::topLeft);
    m_Text.setBounds(20, 15, 460, 80);
    addAndMakeVisible(m_Text);

    SImage::SetupCheckboxImages(m_DontShow);
    m_DontShow.setBounds(20, 120, 16, 16);
    m_DontShow.addListener(this);
    addAndMakeVisible(m_DontShow);

    // The box is 16 pixels wide from x 20, so its separate label starts at 36.
    m_DontShowLabel.setText("Don't show this again", juce::dontSendNotification);
    m_DontShowLabel.setBounds(36, 119, 160, 16);
    addAndMakeVisible(m_DontShowLabel);

    m_Link.setBounds(310, 118, 170, 20);
    addAndMakeVisible(m_Link);

    m_OK.setBounds(380, 155, 100, 25);
    m_OK.addListener(this);
    addAndMakeVisible(m_OK);

    setSize(500, 195);
}

SImportVideoInfoDlg::~SImportVideoInfoDlg()
{
    // The buttons are members and outlive this body, so they are detached from their listener
    // first.
    m_DontShow.removeListener(this);
    m_OK.removeListener(this);
}

bool SImportVideoInfoDlg::Show()
{
    // For the caller, a skipped dialog looks the same as one closed without OK: both give false.
    if (SMessageDialogBase::IsDontShowSet(kTellVideoImportTips))
        return false;
    juce::Component* centreAround =
        juce::TopLevelWindow::getNumTopLevelWindows() > 0 ? juce::TopLevelWindow::getTopLevelWindow(0) : nullptr;
    const int result = SModalDialog::Run(*this, "Video Tips", centreAround, &m_OK);
    // Also when the window's close button ended it.
    if (m_bDontShow)
        SMessageDialogBase::SetDontShow(kTellVideoImportTips, true);
    return result > 0;
}

void SImportVideoInfoDlg::DontShowClicked()
{
    // Only the member changes here. Show stores it after the modal loop, so a box ticked and then
    // unticked before closing records nothing.
    m_bDontShow = m_DontShow.getToggleState();
}

void SImportVideoInfoDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_DontShow) {
        DontShowClicked();
    } else if (button == &m_OK) {
        // With no DialogWindow among the parents, a click on OK does nothing.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(1);
    }
}
