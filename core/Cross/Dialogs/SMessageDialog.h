// SMessageDialog: the one modal message box of the system, a process-wide
// singleton reused for every message (each show sets all texts and
// visibilities anew). The box grows downwards with its text, so that every
// word of a message shows (up to a height that a screen holds).
//
// A message asked for while another is showing (from a timer or callback that
// runs inside the first one's modal loop) is queued and shown after the first
// has closed, never inside it; the call that queued it returns false at once.
// Once-messages that the user silenced in the meantime are dropped from the
// queue.
//
// Get creates the box on first use, Destroy deletes it (at shutdown). UI
// thread only. Tests answer through SModalDialog::SetResponder; the children
// carry the IDs "icon", "message", "dontShow", "dontShowCaption", "ok" and
// "cancel".
#pragma once

#include "SMessageDialogBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>

class SMessageDialog : public SMessageDialogBase, public juce::Component, public juce::Button::Listener {
public:
    static SMessageDialog* Get();
    static void Destroy();

    ~SMessageDialog() override;

    using SMessageDialogBase::ShowMessage;
    bool ShowMessage(const char* key, EErrType type, const SString& a = SString::s_BlankString,
                     const SString& b = SString::s_BlankString,
                     const SString& suffix = SString::s_BlankString) override;
    bool ShowMessageOnce(const char* key, EErrorBitFlag flag, const SString& a = SString::s_BlankString,
                         const SString& b = SString::s_BlankString) override;
    long ConvertErrorCode(long code) override { return code; }
    bool IsModalWindowOpen() const override;
    double InterfaceScale() const override;
    void BlockInterface(bool block) override;
    // An already localized text with the caller's button texts; no Cancel
    // button when its text is empty. True when OK was pressed.
    bool ShowMessage(const juce::String& text, const juce::String& okText, const juce::String& cancelText);

    // Whether a message is on the screen, and how many wait behind it.
    bool IsShowing() const { return m_bShowing; }
    size_t GetQueuedCount() const { return m_Queue.size(); }

    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    struct Message {
        juce::String text;
        juce::String okText;
        juce::String cancelText; // empty: no Cancel button
        juce::String caption;    // the don't-show caption; empty: no check box
        EErrorBitFlag flag = EErrorBitFlag(0);
        bool once = false;
    };

    // The message's text, wrapped at word bounds over as many lines as it
    // needs; never shrunk or cut short with an ellipsis as a label's text is.
    class WrappedText : public juce::Label {
    public:
        // The height in pixels that text needs at width.
        static int HeightFor(const juce::String& text, const juce::Font& font, int width);
        void paint(juce::Graphics& g) override;
    };

    static constexpr int kBoxWidth = 500;
    static constexpr int kBoxMinHeight = 145;
    static constexpr int kMessageWidth = 375;
    static constexpr int kMessageMinHeight = 64;
    static constexpr int kMessageMaxHeight = 600;

    SMessageDialog();
    // Shows the message now, or queues it while another one shows.
    bool Present(const Message& message);
    bool ShowNow(const Message& message);
    void Apply(const Message& message);
    juce::String Compose(const char* key, const SString& a, const SString& b, const SString& suffix) const;

    juce::ImageComponent m_Icon;
    WrappedText m_Message;
    int m_MessageHeight = kMessageMinHeight;
    juce::DrawableButton m_DontShow{"Don't Show", juce::DrawableButton::ImageFitted};
    juce::Label m_DontShowCaption;
    juce::TextButton m_OK;
    juce::TextButton m_Cancel;

    bool m_bShowing = false;
    std::deque<Message> m_Queue;

    static std::unique_ptr<SMessageDialog> s_pInstance;
    friend struct std::default_delete<SMessageDialog>;

    // The modal stand-in of BlockInterface, and how many blocks hold it.
    std::unique_ptr<juce::Component> m_pInterfaceBlocker;
    int m_InterfaceBlocks = 0;
};
