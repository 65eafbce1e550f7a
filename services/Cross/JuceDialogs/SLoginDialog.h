// SLoginDialog: the store's login window ("Login"), 315 x 280: the e-mail and
// password fields, a busy indicator and status line, OK and Cancel, the
// remember-password check box and the forgot-login link. The logic is
// SLoginDialogBase's; this class lays out the children and runs the window modally
// (SModalDialog, so that tests answer it as every other dialog).
//
// Children carry component IDs for tests and scripted runs: "email", "password",
// "status", "busy", "ok", "cancel", "remember", "forgot".
//
// User-interface thread only.
#pragma once

#include "SBusyIcon.h"
#include "SLoginDialogBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SLoginDialog : public SLoginDialogBase,
                     public juce::Component,
                     public juce::Button::Listener,
                     public juce::TextEditor::Listener {
public:
    SLoginDialog(const SString& username, const SString& password, bool rememberPassword, juce::Component* parent);
    ~SLoginDialog() override;

    void buttonClicked(juce::Button* button) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    // The window asked to close (also when a test answers it in place of a window).
    bool IsCloseRequested() const { return m_bCloseRequested; }

protected:
    bool ShowWindow() override;
    void SetStatusText(const SString& text) override;
    void SetBusy(bool busy) override;
    void SetOkayText(const SString& text) override;
    void SetCancelText(const SString& text) override;
    void SetOkayEnable(bool enable) override;
    void SetCancelEnable(bool enable) override;
    void DisableUserPassFields() override;

private:
    void Close(EDialogOp op);

    juce::Component* m_pParent;
    bool m_bCloseRequested = false;
    juce::Label m_Heading;
    juce::TextEditor m_Email;
    juce::TextEditor m_Password;
    SBusyIcon m_Busy;
    juce::Label m_Status;
    juce::TextButton m_Okay;
    juce::TextButton m_Cancel;
    juce::DrawableButton m_Remember;
    juce::Label m_RememberLabel;
    juce::HyperlinkButton m_Forgot;

    JUCE_DECLARE_NON_COPYABLE(SLoginDialog)
};
