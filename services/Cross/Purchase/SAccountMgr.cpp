#include "SAccountMgr.h"

#include "SBroadcast.h"
#include "SBrowserCookie.h"
#include "SCueInfo.h"
#include "SLogFile.h"
#include "SPurchaseBrowser.h"
#include "SStringObfuscator.h"
#include "SUserPrefs.h"

std::unique_ptr<SAccountMgr> SAccountMgr::s_pInstance;

namespace {

// The settings value in which an older version kept the password in the clear.
constexpr const char16_t* kAccountOldPasswordValue = u"online_login_password";

void AccountBroadcast(eBroadcastMessage message)
{
    SBroadcast::Get()->BroadcastGlobal(message, nullptr, nullptr);
}

} // namespace

SAccountMgr* SAccountMgr::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SAccountMgr());
    return s_pInstance.get();
}

void SAccountMgr::Destroy()
{
    s_pInstance.reset();
}

SAccountMgr::SAccountMgr()
{
    SUserPrefs* prefs = SUserPrefs::Get();
    const SString stored = prefs->GetOnlineLoginName();
    if (!stored.IsEmpty() && stored.Length() < kScrambledNameLength)
        StoreUsername(stored);
    // A password an older version left in the settings file goes to the keyring (the
    // setter clears the file's value, also when no keyring takes it).
    const SString oldPassword = prefs->GetStringValue(SString(kAccountOldPasswordValue));
    if (!oldPassword.IsEmpty())
        prefs->SetOnlineLoginPassword(oldPassword);
    m_username = SStringObfuscator::Recover(prefs->GetOnlineLoginName());
    m_password = prefs->GetOnlineLoginPassword();
}

SAccountMgr::~SAccountMgr() = default;

bool SAccountMgr::ShowMessage(const char* key, EErrType type, const SString& a, const SString& b) const
{
    if (m_pReporter != nullptr)
        return m_pReporter->ShowMessage(key, type, a, b);
    SLogFile::Get()->Log(SString(u"Not shown (no message reporter): ") + SString::FromUTF8(key) + SString(u" ") + a +
                         SString(u" ") + b);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Login

bool SAccountMgr::SilentLogin()
{
    if (m_bLoggedIn)
        return true;
    if (m_username.IsEmpty() || !GetRememberPassword() || m_password.IsEmpty())
        return false;
    SPurchaseBrowserBase::CancelAsyncInstances();
    SPurchaseBrowser browser;
    return browser.Login(m_username, m_password) == SPurchaseBrowserBase::kResultLoggedIn;
}

bool SAccountMgr::TryAsyncLogin()
{
    if (m_username.IsEmpty() || !GetRememberPassword() || m_password.IsEmpty())
        return false;
    return SPurchaseBrowserBase::AsyncLogin(m_username, m_password);
}

bool SAccountMgr::StartupAsyncLogin()
{
    if (SBrowserCookie::IsCookiePresent()) {
        // The store knows this browser by its cookie: the cart check's answer tells
        // who is logged in, and the start-up chain goes on from there.
        const bool started = SPurchaseBrowserBase::AsyncCartCheck(true);
        AsyncStartupTransition();
        return started;
    }
    if (m_username.IsEmpty() || !GetRememberPassword() || m_password.IsEmpty())
        return false;
    const bool started = SPurchaseBrowserBase::AsyncLogin(m_username, m_password);
    AsyncStartupTransition();
    return started;
}

void SAccountMgr::Logout()
{
    if (SPurchaseBrowserBase::IsStartupCheckRunning())
        return;
    SPurchaseBrowserBase::CancelAsyncInstances();
    SBrowserCookie::DeleteLoginCookie();
    m_firstName = SString();
    m_bLoggedIn = false;
    if (m_eLoginPhase != kLoginPhaseIdle)
        SetLoginPhase(kLoginPhaseIdle);
    m_cart.ClearCart();
    m_numItemsInCart = 0;
    m_numSaved = 0;
    AccountBroadcast(kMsgCartChanged);
}

void SAccountMgr::AsyncStartupTransition()
{
    AccountBroadcast(kMsgLoginChanged);
    AccountBroadcast(kMsgCartChanged);
}

void SAccountMgr::BrowserCompleteNotify(SPurchaseBrowserBase*)
{
    m_bLoginRunning = false;
}

bool SAccountMgr::IsLoginRunning() const
{
    return m_eLoginPhase == kLoginPhaseLoggingIn || m_eLoginPhase == kLoginPhaseGettingLicenses ||
           m_eLoginPhase == kLoginPhaseCheckingDownloads;
}

void SAccountMgr::SetLoginPhase(ELoginPhase phase)
{
    if (phase == m_eLoginPhase)
        return;
    m_eLoginPhase = phase;
    SBroadcast::Get()->BroadcastGlobal(kMsgLoginChanged, false, nullptr, nullptr);
}

void SAccountMgr::UpdateServerLogin(const SString& email, const SString& firstName)
{
    const bool loggedIn = !email.IsEmpty();
    if (email == m_serverEmail && loggedIn == m_bLoggedIn)
        return;
    m_bLoggedIn = loggedIn;
    if (email != m_serverEmail)
        m_serverEmail = email;
    if (firstName != m_firstName)
        m_firstName = firstName;
    if (loggedIn && m_eLoginPhase == kLoginPhaseIdle)
        m_eLoginPhase = kLoginPhaseDone;
    AccountBroadcast(kMsgLoginChanged);
}

// ---------------------------------------------------------------------------------------------------------
// Credentials and settings

void SAccountMgr::StoreUsername(const SString& name)
{
    SUserPrefs::Get()->SetOnlineLoginName(SStringObfuscator::Hide(name));
}

void SAccountMgr::SetUsername(const SString& name)
{
    if (name == m_username)
        return;
    m_username = name;
    StoreUsername(name);
}

void SAccountMgr::SetPassword(const SString& password)
{
    if (!GetRememberPassword() || password == m_password)
        return;
    SetPasswordInternal(password);
}

void SAccountMgr::SetPasswordInternal(const SString& password)
{
    m_password = password;
    SUserPrefs::Get()->SetOnlineLoginPassword(password);
}

void SAccountMgr::ClearPassword()
{
    SetPasswordInternal(SString());
}

void SAccountMgr::ClearLoginInfo()
{
    if (!m_username.IsEmpty()) {
        m_username = SString();
        StoreUsername(SString());
    }
    SetPassword(SString());
}

void SAccountMgr::SetEmail(const SString& email)
{
    if (email != m_serverEmail)
        m_serverEmail = email;
}

void SAccountMgr::SetUserFirstname(const SString& name)
{
    if (name != m_firstName)
        m_firstName = name;
}

bool SAccountMgr::GetRememberPassword()
{
    return SUserPrefs::Get()->GetOnlineRememberPassword();
}

bool SAccountMgr::GetDownloadAutomatically()
{
    return SUserPrefs::Get()->GetOnlineDownloadAutomatically();
}

void SAccountMgr::SetRememberPassword(bool remember)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (prefs->GetOnlineRememberPassword() == remember)
        return;
    prefs->SetOnlineRememberPassword(remember);
    AccountBroadcast(kMsgStorePrefsChanged);
    // A password is kept only while the user wants it remembered.
    if (!remember) {
        if (SAccountMgr* account = GetExisting())
            account->m_password = SString();
        prefs->ResetOnlineLoginPassword();
    }
}

void SAccountMgr::SetDownloadAutomatically(bool automatically)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (prefs->GetOnlineDownloadAutomatically() == automatically)
        return;
    prefs->SetOnlineDownloadAutomatically(automatically);
    AccountBroadcast(kMsgStorePrefsChanged);
}

// ---------------------------------------------------------------------------------------------------------
// Cart

void SAccountMgr::SetNumItemsInCart(unsigned long items, unsigned long saved, bool force)
{
    const bool changed = items != m_numItemsInCart || saved != m_numSaved;
    m_numItemsInCart = items;
    m_numSaved = saved;
    if (changed || force)
        AccountBroadcast(kMsgCartChanged);
}

bool SAccountMgr::SaveCartContents(const char* json)
{
    const bool result = m_cart.SetCartContents(json);
    AccountBroadcast(kMsgCartChanged);
    return result;
}
