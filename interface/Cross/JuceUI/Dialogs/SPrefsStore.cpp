/*
 * Shows the state of the store account and forwards clicks to the account manager. The controls
 * are filled in two halves: LoadFromPrefs sets the option boxes, and UpdateLogin sets the login
 * label and button. PanelDisplayed runs both, while each broadcast handler runs the half it
 * concerns. A click on an option box therefore comes back to this page as a broadcast after the
 * value has been stored.
 */
#include "SPrefsStore.h"

#include "SAccountMgr.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SImage.h"

SPrefsStore::SPrefsStore()
{
    AddLabel(*this, m_Heading, "Store", {20, 20, 100, 16});
    AddSeparator(*this, 60, 555, 34);
    // Placeholder text, replaced by UpdateLogin when the page is first displayed.
    AddLabel(*this, m_LoginState, "Login state here", {30, 56, 500, 16});
    m_Login.setButtonText("Log In");
    m_Login.setBounds(30, 92, 120, 25);
    m_Login.addListener(this);
    addAndMakeVisible(m_Login);
    m_ForgotPassword.setButtonText("Forgot Password");
    // The link gets an empty URL, so it has no page of its own to open and the click is handled in
    // OnForgotPasswordClicked.
    m_ForgotPassword.setURL(juce::URL());
    m_ForgotPassword.setBounds(425, 92, 120, 20);
    m_ForgotPassword.addListener(this);
    addAndMakeVisible(m_ForgotPassword);

    AddLabel(*this, m_OptionsHeading, "Options", {20, 140, 100, 16});
    AddSeparator(*this, 80, 555, 156);
    SImage::SetupCheckboxImages(m_RememberPassword);
    m_RememberPassword.setBounds(30, 176, 16, 16);
    m_RememberPassword.addListener(this);
    addAndMakeVisible(m_RememberPassword);
    AddLabel(*this, m_RememberPasswordLabel, "Remember password", {46, 176, 200, 16});
    SImage::SetupCheckboxImages(m_DownloadAutomatically);
    m_DownloadAutomatically.setBounds(30, 202, 16, 16);
    m_DownloadAutomatically.addListener(this);
    addAndMakeVisible(m_DownloadAutomatically);
    AddLabel(*this, m_DownloadAutomaticallyLabel, "Download purchases automatically", {46, 202, 300, 16});
    setSize(575, 360);
}

SPrefsStore::~SPrefsStore()
{
    m_Login.removeListener(this);
    m_ForgotPassword.removeListener(this);
    m_RememberPassword.removeListener(this);
    m_DownloadAutomatically.removeListener(this);
}

void SPrefsStore::PanelDisplayed()
{
    LoadFromPrefs();
    UpdateLogin();
}

void SPrefsStore::LoadFromPrefs()
{
    // Silent, because a notification would count as a click, and the click handlers store the
    // option and broadcast the change that leads back here.
    m_RememberPassword.setToggleState(SAccountMgr::GetRememberPassword(), juce::dontSendNotification);
    m_DownloadAutomatically.setToggleState(SAccountMgr::GetDownloadAutomatically(), juce::dontSendNotification);
}

void SPrefsStore::UpdateLogin()
{
    const SAccountMgr* account = SAccountMgr::Get();
    m_LoginState.setText(account->GetLoggedInAs().GetJuceString(), juce::dontSendNotification);
    m_Login.setButtonText(account->IsLoggedIn() ? "Log Out" : "Log In");
}

void SPrefsStore::OnLoginClicked()
{
    // The account manager broadcasts the change of login (35), which updates the page.
    SAccountMgr* account = SAccountMgr::Get();
    // The account is asked at the time of the click; the button's text is not used to choose
    // between the two actions.
    if (account->IsLoggedIn())
        account->Logout();
    else
        account->Login(kLoginCloseAndFetch);
}

void SPrefsStore::OnForgotPasswordClicked()
{
    SAccountMgr::Get()->ForgotUsernamePassword();
}

void SPrefsStore::OnRememberPasswordClicked()
{
    SAccountMgr::SetRememberPassword(m_RememberPassword.getToggleState());
    // Sent after the value is stored, since listeners such as OnStorePrefsChanged read it back
    // from the account manager.
    SBroadcast::Get()->BroadcastGlobal(kMsgStorePrefsChanged, nullptr, nullptr);
}

void SPrefsStore::OnDownloadAutomaticallyClicked()
{
    SAccountMgr::SetDownloadAutomatically(m_DownloadAutomatically.getToggleState());
    SBroadcast::Get()->BroadcastGlobal(kMsgStorePrefsChanged, nullptr, nullptr);
}

bool SPrefsStore::OnLoginChanged()
{
    // The options are not reloaded here, as they have a broadcast of their own.
    UpdateLogin();
    return true;
}

bool SPrefsStore::OnStorePrefsChanged()
{
    LoadFromPrefs();
    return true;
}

void SPrefsStore::buttonClicked(juce::Button* button)
{
    if (button == &m_Login)
        OnLoginClicked();
    else if (button == &m_ForgotPassword)
        OnForgotPasswordClicked();
    else if (button == &m_RememberPassword)
        OnRememberPasswordClicked();
    else if (button == &m_DownloadAutomatically)
        OnDownloadAutomaticallyClicked();
}
