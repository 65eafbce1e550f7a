/*
 * Carries the stored login name and password into a login window and back again, and wraps the
 * preference that keeps the window from being offered. The window itself lies behind ShowInternal
 * and the virtual getters and setters. The login, account and password helpers do not depend on
 * Show having run, except that CreateAccount passes on the parent that Show stored.
 */
#include "SStoreConnectBase.h"

#include "SAccountMgr.h"
#include "SLocation.h"
#include "SPurchaseBrowser.h"
#include "SUserPrefs.h"

bool SStoreConnectBase::Show(juce::Component* parent)
{
    m_pParent = parent;
    SAccountMgr* account = SAccountMgr::Get();
    SetUsername(account->GetUsername());
    SetPassword(account->GetPassword());
    // The fields must be filled before this call, and a false result leaves the account manager
    // unchanged.
    if (!ShowInternal())
        return false;
    account->SetUsername(GetUsername());
    if (SAccountMgr::GetRememberPassword())
        account->SetPassword(GetPassword());
    // An unticked box writes nothing, so this path can switch the offer off but not back on.
    if (GetDontShowAgain())
        SetDontShowStore(true);
    return true;
}

bool SStoreConnectBase::ShouldShow()
{
    return !GetDontShowStore();
}

bool SStoreConnectBase::GetDontShowStore()
{
    return SUserPrefs::Get()->GetDontShowStoreConnect();
}

void SStoreConnectBase::SetDontShowStore(bool dontShow)
{
    SUserPrefs::Get()->SetDontShowStoreConnect(dontShow);
}

bool SStoreConnectBase::Login(const SString& name, const SString& password)
{
    SPurchaseBrowser browser;
    return browser.Login(name, password) == SPurchaseBrowserBase::kResultLoggedIn;
}

void SStoreConnectBase::CreateAccount()
{
    SPurchaseBrowser browser;
    browser.DisplayWebPage(SPurchaseBrowserBase::AppendAffiliateInfo(SLocation::GetURL(kUrlStoreRegister)), m_pParent);
}

void SStoreConnectBase::ForgotPassword()
{
    SAccountMgr::Get()->ForgotUsernamePassword();
}
