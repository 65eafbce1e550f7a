/*
 * Shows the settings of the base class in controls, runs them modally and closes with 1 for
 * accepted or 0 for cancelled. The time typed reaches the base through TimeChanged, and
 * ValidateAndClose checks that stored time, not the field. OK and Return both end there, so the
 * limit is tested in one place.
 */
#include "SGoToDlg.h"

#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "STimeParser.h"

SGoToDlg::SGoToDlg(juce::Component* owner) : SGoToDlgBase(owner)
{
    m_HeadingLabel.setText("Move playhead to time:", juce::dontSendNotification);
    m_PrefixLabel.setText("Prefix:", juce::dontSendNotification);
    m_PrefixLabel.setJustificationType(juce::Justification::centredRight);
    m_TimeField.SetTime(STime(0.0));
    m_TimeField.setSelectAllWhenFocused(true);
    m_TimeField.SetTimeListener(this);
    m_TimeField.setComponentID("time");
    m_Cancel.setButtonText("Cancel");
    m_Cancel.setComponentID("cancel");
    m_OK.setButtonText("OK");
    m_OK.setComponentID("ok");
    m_Cancel.addListener(this);
    m_OK.addListener(this);
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&m_HeadingLabel, &m_PrefixLabel, &m_TimeField, &m_Cancel, &m_OK})
        addAndMakeVisible(child);
    setSize(300, 130);
}

SGoToDlg::~SGoToDlg()
{
    m_TimeField.SetTimeListener(nullptr);
}

void SGoToDlg::resized()
{
    m_HeadingLabel.setBounds(20, 15, 260, 16);
    m_PrefixLabel.setBounds(20, 51, 80, 18);
    m_TimeField.setBounds(100, 50, 85, 20);
    m_Cancel.setBounds(100, 90, 80, 25);
    m_OK.setBounds(200, 90, 80, 25);
}

bool SGoToDlg::Show(juce::Component* /*parent*/)
{
    m_HeadingLabel.setText(m_Heading.GetJuceString(), juce::dontSendNotification);
    m_PrefixLabel.setText(m_Prefix.GetJuceString(), juce::dontSendNotification);
    // The settings may have changed since construction, so the controls are loaded anew on each
    // run.
    m_TimeField.SetTime(GetTime());
    m_Cancel.setVisible(m_bCancelVisible);
    // Centred over the program's first window, whoever the owner is.
    juce::Component* over =
        juce::Desktop::getInstance().getNumComponents() > 0 ? juce::Desktop::getInstance().getComponent(0) : nullptr;
    // Only the result 1 from ValidateAndClose counts as acceptance; 0 from Cancel gives false.
    return SModalDialog::Run(*this, m_Title.GetJuceString(), over, &m_TimeField) > 0;
}

juce::String SGoToDlg::ExceededText(const STime& maximum)
{
    return juce::String("Time entered exceeded the permitted maximum ") +
           STimeParser::GetString(maximum, STimeParser::kFramesDefault, true, false).GetJuceString();
}

void SGoToDlg::ValidateAndClose()
{
    // The maximum itself is accepted: with 60 s, 60 s passes and 61 s brings the message.
    // Returning without EndModal keeps the dialog open for another try.
    if (m_Maximum > STime(0.0) && GetTime() > m_Maximum) {
        SMessageDialog::Get()->ShowMessage(ExceededText(m_Maximum), "OK", juce::String());
        return;
    }
    EndModal(1);
}

// The modal state belongs to the enclosing dialog window, not to this component; outside such a
// window the call does nothing.
void SGoToDlg::EndModal(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void SGoToDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_Cancel) {
        EndModal(0);
    } else if (button == &m_OK) {
        // A time typed but not yet read (no Return, the focus still there) counts.
        m_TimeField.UpdateValue(false);
        ValidateAndClose();
    }
}

// Stores the time before any check, so one above the maximum stays in the settings even after it
// is refused.
void SGoToDlg::TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed)
{
    if (edit != &m_TimeField)
        return;
    SetTime(time);
    if (returnKeyPressed)
        ValidateAndClose();
}
