// SJuceDownloadDialog: a JUCE window with the download monitor's content: a
// welcome line, the pack's name, the progress line and the task line, with a
// Cancel and a Resume button. Show runs it modally; Resume ends it with true,
// Cancel or closing the window with false.
//
// Children carry component IDs for tests: "welcome", "pack", "progress", "task",
// "cancel" and "resume". User-interface thread only; the caller owns the
// component, the window does not.
#pragma once

#include "SString.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SJuceDownloadDialog : public juce::Component, public juce::Button::Listener {
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 160;

    SJuceDownloadDialog();
    ~SJuceDownloadDialog() override;

    void SetTitle(const juce::String& title) { m_Title = title; }
    const juce::String& GetTitle() const { return m_Title; }
    void SetWelcomeText(const SString& text);
    void SetPackName(const SString& text);
    void SetProgressMessage(const SString& text);
    void SetTaskMessage(const SString& text);

    // Runs modally, centred on the parent (the screen without one); true only when
    // the user chose Resume.
    bool Show(juce::Component* parent);

    void buttonClicked(juce::Button* button) override;

private:
    void AddLabel(juce::Label& label, const char* id, const char* text, juce::Rectangle<int> bounds);

    std::unique_ptr<SStringPak> m_pStrings;
    juce::String m_Title;
    juce::Label m_Welcome;
    juce::Label m_Pack;
    juce::Label m_Progress;
    juce::Label m_Task;
    juce::TextButton m_Cancel;
    juce::TextButton m_Resume;

    JUCE_DECLARE_NON_COPYABLE(SJuceDownloadDialog)
};
