/*
 * Drives a store login as a small state machine, leaving the display to virtual methods of the
 * derived class. Show sets the first state and runs the window; OnOkay then either logs in or
 * closes, depending on m_eNextOp, which LoginInternal sets after each attempt. The handlers return
 * an operation that tells the window to close or stay open. Name, password and login phase are
 * shared with the rest of the program through SAccountMgr.
 */
#include "SLoginDialogBase.h"

#include "SAccountMgr.h"
#include "SPurchaseBrowser.h"

namespace {

const SString kLoginTextLogIn(u"Log In");
const SString kLoginTextRetry(u"Retry Login");
const SString kLoginTextCancel(u"Cancel");
const SString kLoginTextClose(u"Close");
const SString kLoginTextLoggingIn(u"Logging in...");
// A format string rather than an SString, since SString::Formatted puts the account's first name
// in place of %s.
const char16_t* const kLoginTextSuccess = u"Login successful. Hi %s!";
const SString kLoginTextLicenses(u"Getting music licenses");
const SString kLoginTextPending(u"Checking pending downloads");
const SString kLoginTextNoUser(u"Missing info. Please enter username.");
const SString kLoginTextNoPassword(u"Missing info. Please enter password.");
const SString kLoginTextFailedMissing(u"Login failed. Missing username/password.");
const SString kLoginTextFailedInvalid(u"Login failed. Invalid username/password.");
const SString kLoginTextError(u"Error logging in.");

} // namespace

SLoginDialogBase::SLoginDialogBase(const SString& username, const SString& password, bool rememberPassword)
    : m_username(username), m_password(password), m_bRememberPassword(rememberPassword)
{
}

// The controls are reset before ShowWindow, which runs until the window is closed. The answer
// comes from m_result, not from how the window was closed, so closing it after a successful login
// still gives true.
bool SLoginDialogBase::Show(bool closeAfterLogin, bool fetchAfterLogin)
{
    m_bCloseAfterLogin = closeAfterLogin;
    m_bFetchAfterLogin = fetchAfterLogin;
    SetOkayEnable(true);
    SetOkayText(kLoginTextLogIn);
    SetCancelEnable(true);
    SetCancelText(kLoginTextCancel);
    SetStatusText(SAccountMgr::Get()->GetLoggedInAs());
    ShowWindow();
    // Installs found during the login wait until here, when the window is gone.
    if (m_bPendingFound)
        SAccountMgr::Get()->ProcessPendingInstalls(nullptr);
    return m_result == SPurchaseBrowserBase::kResultLoggedIn;
}

// Used by OK and Cancel alike, so edits reach the account even when the user gives up the login.
void SLoginDialogBase::PushValues() const
{
    SAccountMgr* account = SAccountMgr::Get();
    SAccountMgr::SetRememberPassword(m_bRememberPassword);
    account->SetUsername(m_username);
    account->SetPassword(m_password);
}

SLoginDialogBase::EDialogOp SLoginDialogBase::OnOkay()
{
    PushValues();
    // After a successful login the button only closes the window; before the first attempt or
    // after a failed one it logs in.
    if (m_eNextOp == kNextClose)
        return kDialogClose;
    return LoginInternal();
}

SLoginDialogBase::EDialogOp SLoginDialogBase::OnCancel()
{
    PushValues();
    return kDialogClose;
}

SLoginDialogBase::EDialogOp SLoginDialogBase::OnForgotLogin()
{
    SAccountMgr::Get()->ForgotUsernamePassword();
    return kDialogKeepOpen;
}

// Makes one login attempt and returns whether the window should close. Missing input returns
// before anything is disabled, so the user can correct it and press OK again.
SLoginDialogBase::EDialogOp SLoginDialogBase::LoginInternal()
{
    if (m_username.IsEmpty()) {
        SetStatusText(kLoginTextNoUser);
        return kDialogKeepOpen;
    }
    if (m_password.IsEmpty()) {
        SetStatusText(kLoginTextNoPassword);
        return kDialogKeepOpen;
    }
    SAccountMgr* account = SAccountMgr::Get();
    SetBusy(true);
    SetStatusText(kLoginTextLoggingIn);
    account->SetLoginPhase(kLoginPhaseLoggingIn);
    SetOkayEnable(false);
    SetCancelEnable(false);

    SString status;
    EDialogOp op = kDialogKeepOpen;
    {
        // The block ends this browser's life before the follow-up requests, which use browsers of
        // their own.
        SPurchaseBrowser browser;
        m_result = browser.Login(m_username, m_password).GetCode();
    }
    if (m_result == SPurchaseBrowserBase::kResultLoggedIn) {
        if (m_bFetchAfterLogin) {
            SetStatusText(kLoginTextLicenses);
            account->SetLoginPhase(kLoginPhaseGettingLicenses);
            SPurchaseBrowser licences;
            // The result is not looked at, so a failure here does not undo the login.
            licences.GetAllMusicLicenses();
            SetStatusText(kLoginTextPending);
            account->SetLoginPhase(kLoginPhaseCheckingDownloads);
            SPurchaseBrowser pending;
            const long listed = pending.ListPendingInstalls().GetCode();
            // Codes from kResultConnectionProblem upwards mean there is no usable list, and the
            // window then follows the caller's close setting.
            if (listed < SPurchaseBrowserBase::kResultConnectionProblem && account->HasPendingInstalls()) {
                // Overrides the caller, because Show handles the installs only once the window has
                // closed. Show(false, true) thus closes by itself when installs are pending, and
                // otherwise stays open with a Close button.
                m_bCloseAfterLogin = true;
                m_bPendingFound = true;
            }
        }
        account->SetLoginPhase(kLoginPhaseDone);
        status = SString::Formatted(kLoginTextSuccess, account->GetFirstName());
        if (m_bCloseAfterLogin) {
            op = kDialogClose;
        } else {
            // Cancel stays disabled in this state; OK, now reading Close, is the button left to
            // use.
            SetOkayText(kLoginTextClose);
            SetOkayEnable(true);
            DisableUserPassFields();
        }
        m_eNextOp = kNextClose;
    } else {
        // Two codes have a message of their own; any other failure gets the general one.
        if (m_result == SPurchaseBrowserBase::kResultLoginRefused)
            status = kLoginTextFailedInvalid;
        else if (m_result == SPurchaseBrowserBase::kResultLoginNotSuccessful)
            status = kLoginTextFailedMissing;
        else
            status = kLoginTextError;
        // The next OK tries again with the current field values, and both buttons, disabled above,
        // work again.
        m_eNextOp = kNextRetry;
        account->SetLoginPhase(kLoginPhaseIdle);
        SetOkayText(kLoginTextRetry);
        SetOkayEnable(true);
        SetCancelEnable(true);
    }
    // Reached by success and failure alike, so the busy icon is stopped and the final text
    // replaces the progress text on both paths.
    SetBusy(false);
    SetStatusText(status);
    return op;
}
