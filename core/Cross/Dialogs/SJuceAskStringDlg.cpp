/*
 * Asks for one line of text in a modal window. The constructor builds the children with fixed
 * places, the setters fill them, and Show hands the component to SModalDialog and waits. Done,
 * Return and Cancel all end in EndModal, whose result Show turns into its answer; the text stays
 * in the field, so GetAskValue can read it after Show has returned.
 */
#include "SJuceAskStringDlg.h"

#include "SModalDialog.h"
#include "SText.h"

SJuceAskStringDlg::SJuceAskStringDlg() : m_pStrings(SText::Get()->GetStringPak("Common Strings"))
{
    m_Message.setComponentID("message");
    m_Answer.setComponentID("answer");
    m_Done.setComponentID("done");
    m_Cancel.setComponentID("cancel");

    m_Message.setText("message", juce::dontSendNotification);
    m_Message.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(m_Message);

    m_Answer.setMultiLine(false);
    m_Answer.setInputRestrictions(kDefaultMaxLength);
    m_Answer.addListener(this);
    addAndMakeVisible(m_Answer);

    // Without the string pack the buttons show the keys themselves, so the dialog stays usable.
    auto text = [this](const char* key) {
        return m_pStrings != nullptr ? m_pStrings->GetJuceString(key) : juce::String(key);
    };
    m_Done.setButtonText(text("BUTTON_DONE"));
    m_Done.addListener(this);
    addAndMakeVisible(m_Done);
    m_Cancel.setButtonText(text("BUTTON_CANCEL"));
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);

    setSize(500, 160);
}

SJuceAskStringDlg::~SJuceAskStringDlg() = default;

void SJuceAskStringDlg::resized()
{
    m_Message.setBounds(20, 15, 460, 50);
    m_Answer.setBounds(20, 80, 460, 20);
    m_Done.setBounds(380, 120, 100, 25);
    m_Cancel.setBounds(265, 120, 100, 25);
}

void SJuceAskStringDlg::SetMessage(const juce::String& message)
{
    m_Message.setText(message, juce::dontSendNotification);
}

juce::String SJuceAskStringDlg::GetMessageW() const
{
    return m_Message.getText();
}

void SJuceAskStringDlg::SetAskValue(const juce::String& value)
{
    // The false keeps listeners from being told of a change the program made itself.
    m_Answer.setText(value, false);
}

juce::String SJuceAskStringDlg::GetAskValue() const
{
    return m_Answer.getText();
}

bool SJuceAskStringDlg::Show(juce::Component* centreAround)
{
    // 0 leaves the limit already on the field, which is the constructor's 100 unless an earlier
    // Show set another.
    if (m_MaxAnswerLength > 0)
        m_Answer.setInputRestrictions(static_cast<int>(m_MaxAnswerLength));
    return SModalDialog::Run(*this, m_Title, centreAround, &m_Answer) > 0;
}

void SJuceAskStringDlg::EndModal(int result)
{
    // Outside a dialog window there is no modal state to end, and the call does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void SJuceAskStringDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_Done)
        EndModal(1);
    else if (button == &m_Cancel)
        EndModal(0);
}

void SJuceAskStringDlg::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &m_Answer)
        EndModal(1);
}
