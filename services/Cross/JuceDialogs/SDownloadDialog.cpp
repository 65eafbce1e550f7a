#include "SDownloadDialog.h"

#include "SModalDialog.h"
#include "SStringPak.h"
#include "SText.h"

#include <memory>

namespace {

// The window's content: two buttons at the bottom right that end the modal loop.
class SDownloadDialogContent : public juce::Component {
public:
    SDownloadDialogContent()
    {
        std::unique_ptr<SStringPak> strings;
        if (SText* text = SText::Get())
            strings = text->GetStringPak("Common Strings");
        const auto label = [&](const char* key, const char* fallback) {
            return strings ? juce::String(strings->GetString(key).ToUTF8()) : juce::String(fallback);
        };
        setSize(SDownloadDialog::kWidth, SDownloadDialog::kHeight);
        m_OK.setButtonText(label("BUTTON_OK", "OK"));
        m_OK.setComponentID("ok");
        m_OK.setBounds(308, 263, 75, 23);
        m_OK.onClick = [this] { End(1); };
        m_Cancel.setButtonText(label("BUTTON_CANCEL", "Cancel"));
        m_Cancel.setComponentID("cancel");
        m_Cancel.setBounds(389, 263, 75, 23);
        m_Cancel.onClick = [this] { End(2); };
        addAndMakeVisible(m_OK);
        addAndMakeVisible(m_Cancel);
    }

private:
    // The window, not this content, runs the modal loop.
    void End(int result)
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(result);
    }

    juce::TextButton m_OK;
    juce::TextButton m_Cancel;
};

} // namespace

bool SDownloadDialog::Show(juce::Component*)
{
    SDownloadDialogContent content;
    // Escape closes it, as its buttons do.
    SModalDialog::Run(content, "Dialog", nullptr, nullptr, true);
    return true;
}
