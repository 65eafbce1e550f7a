// SJuceProjectSettingsDlg: the small modal dialog in which the user sets a
// project's starting timecode, the time the project's start shows, so that
// the timeline can match the timecode burnt into a video.
//
// The dialog only collects the time; whoever runs it decides what to do with
// it (STNRCommandController::EditProjectSettings refuses a start later than
// the project's first element or marker). It ends with 1 for OK (the OK
// button or Return in the time field) and 0 for Cancel or the window's close
// button. Children carry component IDs for tests and scripted runs:
// "heading", "explanation", "caption", "time", "cancel" and "ok".
//
// The component is the dialog's content and is not owned by the dialog
// window. Interface thread only.
#pragma once

#include "SStringPak.h"
#include "STime.h"
#include "STimeEdit.h"

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class SJuceProjectSettingsDlg : public juce::Component, public juce::Button::Listener, public STimeEdit::Listener {
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 190;

    SJuceProjectSettingsDlg();
    ~SJuceProjectSettingsDlg() override;

    void SetTime(const STime& time);
    STime GetTime() const;

    // Runs the dialog centred over centreAround (the desktop's first window
    // when null); true exactly when it ended with OK.
    bool RunModal(juce::Component* centreAround);

    void buttonClicked(juce::Button* button) override;
    void TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed) override;

    STimeEdit& GetTimeField() { return m_Time; }

private:
    // Ends the modal loop with OK.
    void ValidateAndClose();
    void EndModal(int result);

    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_Heading;
    juce::Label m_Explanation;
    juce::Label m_Caption;
    STimeEdit m_Time;
    juce::TextButton m_Cancel;
    juce::TextButton m_OK;

    JUCE_DECLARE_NON_COPYABLE(SJuceProjectSettingsDlg)
};
