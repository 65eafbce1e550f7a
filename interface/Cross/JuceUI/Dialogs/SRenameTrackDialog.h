// SRenameTrackDialog: asks for a new name of the selected track. The caller
// fills in the current name, shows the dialog and, when it was confirmed
// (OK or Return), reads the name back; an emptied field gives an empty name.
// Names are at most 100 characters.
//
// Made by its caller for one Show. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SRenameTrackDialog : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener {
public:
    static constexpr int kMaxNameLength = 100;

    SRenameTrackDialog();
    ~SRenameTrackDialog() override;

    void SetTrackName(const juce::String& name);
    juce::String GetTrackName() const;
    // Runs the dialog modally, centred on the screen; true when confirmed.
    bool Show();

    void buttonClicked(juce::Button* button) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    juce::TextEditor& GetNameEditor() { return m_Name; }
    juce::Button& GetOKButton() { return m_OK; }
    juce::Button& GetCancelButton() { return m_Cancel; }

private:
    void EndModal(int result);

    juce::Label m_Message;
    juce::TextEditor m_Name;
    juce::TextButton m_Cancel;
    juce::TextButton m_OK;
};
