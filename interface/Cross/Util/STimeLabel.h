// STimeLabel: a label that shows a time in the program's clock notation and,
// when made editable, lets the user type a new one.
//
// The time shows with hours unless SetUseHours(false) leaves them out below
// one hour. An edited text is read by the time parser (a leading "+" or "-"
// is relative to the shown time); text it cannot read brings the shown time
// back and tells nobody, a time above the maximum (when one is set) becomes
// the maximum. The listener then hears the stored time. A mouse press is
// passed to the listener whatever the editable state.
//
// Editable labels are drawn in the hyperlink colour, others in the text
// colour. The listener is not owned (null allowed). Interface thread only.
#pragma once

#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STimeLabel : public juce::Label {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnTimeLabelMouseDown(const juce::MouseEvent&) {}
        virtual void OnTimeLabelEdited(STimeLabel*, const STime&) {}
    };

    enum EEditableState { eNotEditable = 0, eEditOnSingleClick = 1, eEditOnDoubleClick = 2 };

    STimeLabel();
    ~STimeLabel() override;

    // Shows the time (without notification) and stores it.
    void SetTime(const STime& time);
    const STime& GetTime() const { return m_Time; }
    // Shows the stored time again in the new form when the value changes.
    void SetUseHours(bool useHours);
    bool GetUseHours() const { return m_bUseHours; }
    // The largest time an edit may produce; 0 or less: no limit.
    void SetMaximum(const STime& maximum) { m_Maximum = maximum; }
    // Any value but the two editable ones makes the label read-only.
    void SetEditable(EEditableState state);
    void SetEditListener(Listener* listener) { m_pListener = listener; }

    void mouseDown(const juce::MouseEvent& e) override;

protected:
    void textWasEdited() override;

private:
    STime m_Time;
    STime m_Maximum;
    bool m_bUseHours = true;
    Listener* m_pListener = nullptr;
};
