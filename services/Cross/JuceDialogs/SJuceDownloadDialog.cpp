/*
 * Builds a fixed-size panel of four text lines and two buttons and turns the button pressed into a
 * yes or no answer. The constructor fills the lines with placeholder text, which the setters
 * replace. Show passes the component to SModalDialog, and buttonClicked ends that run through the
 * enclosing window with the code that Show tests.
 */
#include "SJuceDownloadDialog.h"

#include "SModalDialog.h"
#include "SText.h"

// The string pak is owned by the dialog and stays null when SText has no instance.
SJuceDownloadDialog::SJuceDownloadDialog()
    : m_pStrings(SText::Get() != nullptr ? SText::Get()->GetStringPak("Common Strings") : nullptr)
{
    setSize(kWidth, kHeight);
    AddLabel(m_Welcome, "welcome", "Now installing your purchase...", {20, 15, 460, 20});
    AddLabel(m_Pack, "pack", "No pack", {20, 50, 230, 20});
    AddLabel(m_Progress, "progress", "Progress %", {250, 50, 230, 20});
    AddLabel(m_Task, "task", "Task text", {20, 85, 460, 20});
    // Looks a caption up in the string pak and uses the English fallback without one, so the
    // buttons are labelled either way.
    const auto text = [this](const char* key, const char* fallback) {
        return m_pStrings ? m_pStrings->GetString(key).GetJuceString() : juce::String(fallback);
    };
    m_Cancel.setButtonText(text("BUTTON_CANCEL", "Cancel"));
    m_Cancel.setComponentID("cancel");
    m_Cancel.setBounds(265, 120, 100, 25);
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);
    m_Resume.setButtonText(text("BUTTON_RESUME", "Resume"));
    m_Resume.setComponentID("resume");
    m_Resume.setBounds(380, 120, 100, 25);
    m_Resume.addListener(this);
    addAndMakeVisible(m_Resume);
}

SJuceDownloadDialog::~SJuceDownloadDialog()
{
    m_Cancel.removeListener(this);
    m_Resume.removeListener(this);
}

void SJuceDownloadDialog::AddLabel(juce::Label& label, const char* id, const char* text, juce::Rectangle<int> bounds)
{
    label.setComponentID(id);
    label.setText(text, juce::dontSendNotification);
    label.setBounds(bounds);
    addAndMakeVisible(label);
}

void SJuceDownloadDialog::SetWelcomeText(const SString& text)
{
    m_Welcome.setText(text.GetJuceString(), juce::dontSendNotification);
}

void SJuceDownloadDialog::SetPackName(const SString& text)
{
    m_Pack.setText(text.GetJuceString(), juce::dontSendNotification);
}

void SJuceDownloadDialog::SetProgressMessage(const SString& text)
{
    m_Progress.setText(text.GetJuceString(), juce::dontSendNotification);
}

void SJuceDownloadDialog::SetTaskMessage(const SString& text)
{
    m_Task.setText(text.GetJuceString(), juce::dontSendNotification);
}

bool SJuceDownloadDialog::Show(juce::Component* parent)
{
    // Resume ends the run with 1 and gives true; Cancel ends it with 0 and gives false, as would a
    // negative code.
    return SModalDialog::Run(*this, m_Title, parent) > 0;
}

void SJuceDownloadDialog::buttonClicked(juce::Button* button)
{
    // The window, not this content, runs the modal loop.
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    // Outside a dialog window there is no modal loop to end, so the click has no effect.
    if (window == nullptr)
        return;
    if (button == &m_Cancel)
        window->exitModalState(0);
    else if (button == &m_Resume)
        window->exitModalState(1);
}
