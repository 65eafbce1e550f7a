// The account manager's logins with windows: the login window, changing the login,
// the forgot-password page and the start-up login with its welcome window.
#include "SAccountMgr.h"

#include "SLogFile.h"
#include "SLoginDialog.h"
#include "SPurchaseBrowser.h"
#include "SStoreConnect.h"
#include "STimer.h"

// Shows the login window, filled with the stored name and password, and returns what the window
// reports. It does nothing and returns false while a start-up check runs.
bool SAccountMgr::Login(ELoginAttribute attribute, juce::Component* parent)
{
    if (SPurchaseBrowserBase::IsStartupCheckRunning())
        return false;
    // kLoginNeither leaves asynchronous browsers alone; SAsyncListener::AsyncCallback logs in this
    // way from inside the start-up chain.
    if (attribute != kLoginNeither)
        SPurchaseBrowserBase::CancelAsyncInstances();
    // A password the user did not ask to keep is dropped first, so that the window does not open
    // with it filled in.
    if (!GetRememberPassword() && !m_password.IsEmpty())
        SetPasswordInternal(SString());
    // kLoginCloseAndFetch turns on both flags below, the other two attributes one each, and
    // kLoginNeither none.
    SLoginDialog dialog(m_username, m_password, GetRememberPassword(), parent);
    return ShowLoginDialog(dialog, attribute == kLoginCloseAfterLogin || attribute == kLoginCloseAndFetch,
                           attribute == kLoginFetchAfterLogin || attribute == kLoginCloseAndFetch);
}

// m_bLoginRunning is true just while Show runs, so it has to be reset before the result is
// returned.
bool SAccountMgr::ShowLoginDialog(SLoginDialogBase& dialog, bool closeAfterLogin, bool fetchAfterLogin)
{
    m_bLoginRunning = true;
    const bool loggedIn = dialog.Show(closeAfterLogin, fetchAfterLogin);
    m_bLoginRunning = false;
    return loggedIn;
}

void SAccountMgr::ChangeLogin(juce::Component* parent)
{
    if (SPurchaseBrowserBase::IsStartupCheckRunning())
        return;
    // The old account is logged out before the window opens, so closing the window without a login
    // leaves the user logged out.
    if (m_bLoggedIn)
        Logout();
    SPurchaseBrowserBase::CancelAsyncInstances();
    if (!GetRememberPassword() && !m_password.IsEmpty())
        SetPasswordInternal(SString());
    SLoginDialog dialog(m_username, m_password, GetRememberPassword(), parent);
    ShowLoginDialog(dialog, false, true);
}

void SAccountMgr::ForgotUsernamePassword()
{
    SPurchaseBrowser browser;
    browser.OpenForgotPasswordPage(nullptr);
}

// Runs the start-up steps in order: silent login, welcome window if that failed, licences, pending
// installs. m_eLoginPhase follows them, and GetZVWelcomeText turns it into the text shown.
bool SAccountMgr::StartupStoreConnect(juce::Component* parent)
{
    const STimer timer;
    SetLoginPhase(kLoginPhaseLoggingIn);
    SilentLogin();
    if (m_bLoggedIn)
        SLogFile::Get()->Log(SString::Formatted(u"Login time: %0.2f sec", timer.GetElapsedMilliseconds() / 1000.0));
    // No login runs while the welcome window asks for one.
    if (!m_bLoggedIn && m_eLoginPhase != kLoginPhaseIdle)
        SetLoginPhase(kLoginPhaseIdle);
    if (!m_bLoggedIn && SStoreConnectBase::ShouldShow()) {
        SStoreConnect window;
        window.Show(parent);
    }
    // Tested afresh, because the user may have logged in through the welcome window.
    if (m_bLoggedIn) {
        SetLoginPhase(kLoginPhaseGettingLicenses);
        const STimer licenceTimer;
        {
            // Each fetch has a browser of its own, destroyed at the end of its block before the
            // next step begins.
            SPurchaseBrowser browser;
            browser.GetAllMusicLicenses();
        }
        SLogFile::Get()->Log(
            SString::Formatted(u"License fetch time: %0.2f sec", licenceTimer.GetElapsedMilliseconds() / 1000.0));
        SetLoginPhase(kLoginPhaseCheckingDownloads);
        const STimer pendingTimer;
        long pendingResult = SPurchaseBrowserBase::kResultNoResult;
        {
            SPurchaseBrowser browser;
            pendingResult = browser.ListPendingInstalls().GetCode();
        }
        SLogFile::Get()->Log(SString::Formatted(u"Pending downloads fetch time: %0.2f sec",
                                                pendingTimer.GetElapsedMilliseconds() / 1000.0));
        // The phase is done before the install list is offered, so the welcome text no longer says
        // that downloads are being checked while the user decides.
        SetLoginPhase(kLoginPhaseDone);
        if (pendingResult < SPurchaseBrowserBase::kResultConnectionProblem && m_bHasPendingInstalls)
            ProcessPendingInstalls(parent);
    }
    if (!m_bLoggedIn && m_eLoginPhase != kLoginPhaseIdle)
        SetLoginPhase(kLoginPhaseIdle);
    return m_bLoggedIn;
}
