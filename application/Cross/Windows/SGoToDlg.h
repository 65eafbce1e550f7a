// SGoToDlg: asks for a time (the go-to-time command moves the playhead
// there): a prompt, a time field, Cancel and OK, 300 x 130 pixels.
//
// The settings of SGoToDlgBase are copied into the controls when it runs.
// OK, and Return in the time field, accept the time unless it lies above the
// maximum (when there is one): then a message names the maximum and the
// dialog stays open. Cancel or the close button end it with false, the
// settings keeping the last time typed.
//
// Made by its caller for one run. Interface thread only.
#pragma once

#include "SGoToDlgBase.h"
#include "STimeEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SGoToDlg : public SGoToDlgBase,
                 public juce::Component,
                 public juce::Button::Listener,
                 public STimeEdit::Listener {
public:
    explicit SGoToDlg(juce::Component* owner = nullptr);
    ~SGoToDlg() override;

    using SGoToDlgBase::Show;
    // Runs modally over the first window of the desktop; true after OK.
    bool Show(juce::Component* parent) override;

    void buttonClicked(juce::Button* button) override;
    void TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed) override;
    void resized() override;

    STimeEdit& GetTimeField() { return m_TimeField; }
    juce::Button& GetOKButton() { return m_OK; }
    juce::Button& GetCancelButton() { return m_Cancel; }
    juce::Label& GetHeadingLabel() { return m_HeadingLabel; }
    juce::Label& GetPrefixLabel() { return m_PrefixLabel; }

    // The message shown for a time above the maximum.
    static juce::String ExceededText(const STime& maximum);

private:
    void ValidateAndClose();
    void EndModal(int result);

    juce::Label m_HeadingLabel;
    juce::Label m_PrefixLabel;
    STimeEdit m_TimeField;
    juce::TextButton m_Cancel;
    juce::TextButton m_OK;
};
