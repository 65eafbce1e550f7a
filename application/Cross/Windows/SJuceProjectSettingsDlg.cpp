/*
 * Builds the fixed-size content of a modal dialog that asks for one time, and turns the user's
 * answer into the dialog's result. A caller puts the current time in with SetTime, calls RunModal,
 * and reads GetTime once that has returned true. Clicks and the Return key meet in EndModal, which
 * ends the enclosing window's modal state, and the number given there comes back through RunModal
 * as a bool.
 */
#include "SJuceProjectSettingsDlg.h"

#include "SModalDialog.h"
#include "SStringPak.h"
#include "SText.h"

SJuceProjectSettingsDlg::SJuceProjectSettingsDlg()
    : m_pStrings(SText::Get() != nullptr ? SText::Get()->GetStringPak("Common Strings") : nullptr)
{
    m_Heading.setComponentID("heading");
    m_Heading.setText("Settings", juce::dontSendNotification);
    m_Heading.setFont(juce::Font(15.0f, juce::Font::bold));
    m_Heading.setBounds(20, 15, 460, 20);
    addAndMakeVisible(m_Heading);

    m_Explanation.setComponentID("explanation");
    m_Explanation.setText("The start time for a project can be set to match the timecode displayed in a video "
                          "file. The entered time must be earlier than any elements or markers in the project.",
                          juce::dontSendNotification);
    m_Explanation.setFont(juce::Font(14.0f));
    m_Explanation.setJustificationType(juce::Justification::topLeft);
    m_Explanation.setBounds(20, 50, 460, 50);
    addAndMakeVisible(m_Explanation);

    m_Caption.setComponentID("caption");
    m_Caption.setText("Starting Timecode:", juce::dontSendNotification);
    m_Caption.setBounds(20, 115, 150, 20);
    addAndMakeVisible(m_Caption);

    m_Time.setComponentID("time");
    m_Time.SetTime(STime(0.0));
    m_Time.setSelectAllWhenFocused(true);
    // Attached after the first SetTime, so the starting value cannot reach TimeChanged.
    m_Time.SetTimeListener(this);
    m_Time.setBounds(170, 115, 85, 20);
    addAndMakeVisible(m_Time);

    m_Cancel.setComponentID("cancel");
    // Without an SText there is no string pack, and the English text stands in.
    m_Cancel.setButtonText(m_pStrings ? m_pStrings->GetJuceString("BUTTON_CANCEL") : juce::String("Cancel"));
    m_Cancel.setBounds(265, 150, 100, 25);
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);

    m_OK.setComponentID("ok");
    m_OK.setButtonText(m_pStrings ? m_pStrings->GetJuceString("BUTTON_OK") : juce::String("OK"));
    m_OK.setBounds(380, 150, 100, 25);
    m_OK.addListener(this);
    addAndMakeVisible(m_OK);

    setSize(kWidth, kHeight);
}

SJuceProjectSettingsDlg::~SJuceProjectSettingsDlg()
{
    // The field is a member and is destroyed after this body, so it has to drop its pointer to the
    // listener while the dialog is still whole.
    m_Time.SetTimeListener(nullptr);
}

void SJuceProjectSettingsDlg::SetTime(const STime& time)
{
    m_Time.SetTime(time);
}

STime SJuceProjectSettingsDlg::GetTime() const
{
    return m_Time.GetTime();
}

bool SJuceProjectSettingsDlg::RunModal(juce::Component* centreAround)
{
    if (centreAround == nullptr && juce::Desktop::getInstance().getNumComponents() > 0)
        centreAround = juce::Desktop::getInstance().getComponent(0);
    return SModalDialog::Run(*this, juce::String(), centreAround, &m_Time) > 0;
}

void SJuceProjectSettingsDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_Cancel)
        EndModal(0);
    else if (button == &m_OK)
        ValidateAndClose();
}

void SJuceProjectSettingsDlg::TimeChanged(STimeEdit*, const STime&, bool returnKeyPressed)
{
    // Edits without Return change only the field, which GetTime reads later.
    if (returnKeyPressed)
        ValidateAndClose();
}

void SJuceProjectSettingsDlg::ValidateAndClose()
{
    EndModal(1);
}

void SJuceProjectSettingsDlg::EndModal(int result)
{
    // Outside a DialogWindow there is no modal state to end, and the call does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}
