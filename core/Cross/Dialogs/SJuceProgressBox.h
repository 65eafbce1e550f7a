// SJuceProgressBox: the window of a progress box: a task line, a progress line,
// a bar and, for operations that may be cancelled, a Cancel button, in a small
// dialog window that stays modal to the rest of the interface while the
// operation runs.
//
// The operation runs on the user-interface thread; each update pumps the
// message loop for up to 5 ms, which repaints the window and delivers the
// user's clicks. A click on Cancel (or on the window's close button, when the
// operation may be cancelled) closes the window and marks the owning
// SProgressBoxBase as cancelled at once, so the operation sees it at its next
// poll even when the click fell between two updates.
//
// The box owns its window from Begin to Finish (or to the cancel). It is owned
// by an SProgressBox, or used alone (ShowTest). User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class SProgressBoxBase;

class SJuceProgressBox : public juce::Component, public juce::Button::Listener {
public:
    SJuceProgressBox();
    ~SJuceProgressBox() override;

    // Opens the window; owner (may be null) hears of a cancel.
    void Begin(SProgressBoxBase* owner, bool canCancel);
    // Fills the bar and closes the window.
    void Finish();

    // The bar's fraction, 0 to 1; 0 while the bar is indeterminate.
    double GetCurrentValue() const;
    // A percentage; values outside 0 to 100 are held at the nearer end.
    void SetCurrentValue(double percent);
    // Steps count up to this; 0 or less makes stepping indeterminate.
    void SetMaximumValue(int32_t maximum);
    void StepCurrentValue(int32_t step = 1);
    // An indeterminate bar moves without showing an amount.
    void SetIndeterminate(bool indeterminate);
    bool IsIndeterminate() const { return m_bIndeterminate; }

    void SetTitle(const juce::String& title) { m_Title = title; }
    void SetTaskMessage(const juce::String& message);
    void SetProgressMessage(const juce::String& message);

    // Shows the box with a Cancel button modally; true when it ended by Finish
    // (result above 0), false when it was cancelled.
    bool ShowTest();

    // The open window, null before Begin and after Finish or a cancel.
    juce::DialogWindow* GetWindow() const { return m_Window.get(); }
    juce::Button& GetCancelButton() { return m_Cancel; }

    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    class Window;

    // Stores the fraction, lets the interface run for up to 5 ms and cancels
    // when the Cancel button is held down.
    void Update(double fraction);
    void Cancel();
    void CloseWindow(int result);

    SProgressBoxBase* m_pOwner = nullptr;
    juce::String m_Title;
    juce::Label m_Task;
    juce::Label m_Progress;
    double m_Fraction = 0.45; // what the bar shows: 0 to 1, -1 for indeterminate
    juce::ProgressBar m_Bar{m_Fraction};
    juce::TextButton m_Cancel{"Cancel"};
    int32_t m_Maximum = 0;
    int32_t m_StepCount = 0;
    bool m_bIndeterminate = false;
    bool m_bCanCancel = false;
    std::unique_ptr<juce::DialogWindow> m_Window;
    std::unique_ptr<juce::DialogWindow> m_Closed; // closed, waiting to be deleted

    JUCE_DECLARE_NON_COPYABLE(SJuceProgressBox)
};
