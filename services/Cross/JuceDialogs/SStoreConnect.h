// SStoreConnect: the start-up welcome window ("Welcome to Tenorfield Pro 6"),
// 550 x 300: the existing user's half (e-mail, password, forgot link, log-in button,
// busy indicator), the new user's half (create account), "Don't show again" and
// "Continue without logging in". Run modally through SModalDialog.
//
// Children carry component IDs for tests and scripted runs: "email", "password",
// "forgot", "busy", "login", "create", "dontShow", "continue".
//
// User-interface thread only.
#pragma once

#include "SBusyIcon.h"
#include "SStoreConnectBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SStoreConnect : public SStoreConnectBase,
                      public juce::Component,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener {
public:
    SStoreConnect();
    ~SStoreConnect() override;

    void SetUsername(const SString& name) override;
    void SetPassword(const SString& password) override;
    SString GetUsername() override;
    SString GetPassword() override;
    bool GetDontShowAgain() override;

    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    // The window asked to close (also when a test answers it in place of a window).
    bool IsCloseRequested() const { return m_bCloseRequested; }

protected:
    bool ShowInternal() override;

private:
    void LogIn();
    void SetWorking(bool working);
    void EndWindow();

    bool m_bCloseRequested = false;
    juce::Label m_Heading;
    juce::Label m_Introduction;
    juce::Label m_LeftCaption;
    juce::Label m_EmailCaption;
    juce::TextEditor m_Email;
    juce::Label m_PasswordCaption;
    juce::TextEditor m_Password;
    juce::HyperlinkButton m_Forgot;
    SBusyIcon m_Busy;
    juce::TextButton m_LogIn;
    juce::Label m_RightCaption;
    juce::TextButton m_Create;
    juce::DrawableButton m_DontShow;
    juce::Label m_DontShowLabel;
    juce::TextButton m_Continue;

    JUCE_DECLARE_NON_COPYABLE(SStoreConnect)
};
