// SPrefsStore: the preferences page of the store account: whether the user is
// logged in and as whom, a button that logs in or out, the store's
// forgotten-password page, and the two store options (remember the password,
// download purchases automatically). Everything goes through the account
// manager; the page only shows and forwards, and follows its broadcasts (35
// login changed, 36 store options changed) for its whole life, so that it stays
// current when the login or the options change elsewhere.
//
// User-interface thread only; broadcasts are delivered there too.
#pragma once

#include "SMessageListener.h"
#include "SPrefsPanelBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SPrefsStore : public SPrefsPanelBase, private SMessageListener, private juce::Button::Listener {
public:
    SPrefsStore();
    ~SPrefsStore() override;

    void PanelDisplayed() override;
    // Both option boxes from the account manager, without notification.
    void LoadFromPrefs();
    // The login state label and the login button's text.
    void UpdateLogin();

    void OnLoginClicked();
    void OnForgotPasswordClicked();
    void OnRememberPasswordClicked();
    void OnDownloadAutomaticallyClicked();

    juce::Label& GetLoginStateLabel() { return m_LoginState; }
    juce::Button& GetLoginButton() { return m_Login; }
    juce::Button& GetForgotPasswordLink() { return m_ForgotPassword; }
    juce::Button& GetRememberPasswordBox() { return m_RememberPassword; }
    juce::Button& GetDownloadAutomaticallyBox() { return m_DownloadAutomatically; }

private:
    bool OnLoginChanged() override;
    bool OnStorePrefsChanged() override;
    void buttonClicked(juce::Button* button) override;

    juce::Label m_Heading;
    juce::Label m_LoginState;
    juce::TextButton m_Login;
    juce::HyperlinkButton m_ForgotPassword;
    juce::Label m_OptionsHeading;
    juce::DrawableButton m_RememberPassword{"Remember Password", juce::DrawableButton::ImageFitted};
    juce::Label m_RememberPasswordLabel;
    juce::DrawableButton m_DownloadAutomatically{"Download Automatically", juce::DrawableButton::ImageFitted};
    juce::Label m_DownloadAutomaticallyLabel;
};
