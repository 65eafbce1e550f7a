/*
 * Lays out a one-field dialog and runs it modally. The caller uses SetTrackName, Show and
 * GetTrackName in that order; the buttons and the Return key finish through EndModal, whose result
 * Show turns into true or false.
 */
#include "SRenameTrackDialog.h"

#include "SModalDialog.h"

SRenameTrackDialog::SRenameTrackDialog() : m_Cancel("Cancel"), m_OK("OK")
{
    // The ids let code look the controls up with JUCE's findChildWithID.
    m_Message.setComponentID("message");
    m_Name.setComponentID("answer");
    m_Cancel.setComponentID("cancel");
    m_OK.setComponentID("ok");

    m_Message.setText("Please provide a new name for the selected track.", juce::dontSendNotification);
    m_Message.setBounds(20, 15, 360, 16);
    addAndMakeVisible(m_Message);

    m_Name.setMultiLine(false);
    m_Name.setInputRestrictions(kMaxNameLength);
    m_Name.setBounds(20, 50, 360, 20);
    m_Name.addListener(this);
    addAndMakeVisible(m_Name);

    m_Cancel.setBounds(160, 90, 100, 25);
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);

    m_OK.setBounds(280, 90, 100, 25);
    m_OK.addListener(this);
    addAndMakeVisible(m_OK);

    setSize(400, 130);
}

SRenameTrackDialog::~SRenameTrackDialog()
{
    m_Name.removeListener(this);
    m_Cancel.removeListener(this);
    m_OK.removeListener(this);
}

void SRenameTrackDialog::SetTrackName(const juce::String& name)
{
    m_Name.setText(name, true);
}

juce::String SRenameTrackDialog::GetTrackName() const
{
    return m_Name.getText();
}

bool SRenameTrackDialog::Show()
{
    // A result above 0 counts as confirmed: OK and Return give 1, Cancel gives 0.
    return SModalDialog::Run(*this, "Rename Track", nullptr, &m_Name) > 0;
}

void SRenameTrackDialog::EndModal(int result)
{
    // The result goes to the enclosing dialog window, as that is what runs modally. Outside such a
    // window the call does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void SRenameTrackDialog::buttonClicked(juce::Button* button)
{
    if (button == &m_Cancel)
        EndModal(0);
    else if (button == &m_OK)
        EndModal(1);
}

void SRenameTrackDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &m_Name)
        EndModal(1);
}
