/*
 * Holds at most one asynchronous store browser and acts on its completion. When the held browser
 * reports that it is done, its result is copied out, the browser is deleted, and only then does
 * the callback choose the next step, which may put a new browser in the freed slot. The start-up
 * kinds form a chain from cart check to login to pending installs, and its end is announced
 * through SAccountMgr. Completions from a browser that is not the held one are ignored.
 */
#include "SAsyncListener.h"

#include "SAccountMgr.h"
#include "SPurchaseBrowser.h"

SAsyncListener::~SAsyncListener()
{
    // The browser's destructor asks this slot to forget it; the slot is empty by then.
    std::unique_ptr<SPurchaseBrowser> browser = std::move(m_pAsyncBrowser);
    browser.reset();
}

bool SAsyncListener::IsStartupType(EBrowserType type)
{
    return type == kBrowserStartupAsyncCartCheck || type == kBrowserAsyncLogin || type == kBrowserAsyncPendingInstalls;
}

bool SAsyncListener::AddBrowser(std::unique_ptr<SPurchaseBrowser> browser)
{
    // The browser is passed by value, so one that is refused here is deleted together with the
    // parameter.
    if (m_pAsyncBrowser || !browser)
        return false;
    m_pAsyncBrowser = std::move(browser);
    return true;
}

// The pointer is only compared, never followed, so a browser that is not the held one is left
// alone.
void SAsyncListener::AbortRemoveBrowser(SPurchaseBrowser* browser)
{
    if (browser != nullptr && browser == m_pAsyncBrowser.get())
        m_pAsyncBrowser.reset();
}

void SAsyncListener::ForgetBrowser(SPurchaseBrowser* browser)
{
    // This is called from the browser's destructor, so ownership is given up with release; a reset
    // would delete the browser a second time.
    if (browser != nullptr && browser == m_pAsyncBrowser.get())
        (void)m_pAsyncBrowser.release();
}

bool SAsyncListener::StartupCheckRunning() const
{
    return m_pAsyncBrowser && IsStartupType(m_pAsyncBrowser->GetBrowserType());
}

void SAsyncListener::CancelInstances()
{
    if (!m_pAsyncBrowser)
        return;
    // Cancel comes first, while the browser still exists to take it.
    m_pAsyncBrowser->Cancel();
    m_pAsyncBrowser.reset();
}

bool SAsyncListener::OnAsyncBrowserCompleted(SPurchaseBrowser* browser)
{
    if (browser == nullptr || browser != m_pAsyncBrowser.get())
        return true;
    // The type and the save fields must be read before the reset below, which deletes the browser
    // and leaves the pointer dangling.
    const bool wasStartup = IsStartupType(browser->GetBrowserType());
    SPurchaseBrowserBase::SSaveFields fields;
    browser->GetSaveFields(fields);
    browser->m_bPageHandled = true;
    // The slot is freed before the callback, because AddBrowser refuses a new browser while one is
    // held.
    m_pAsyncBrowser.reset();
    AsyncCallback(fields);
    // The transition waits until the callback has started no further start-up browser. A cart
    // check that leads on to the pending-installs check does not trigger it; the end of that
    // second check does.
    if (wasStartup && !StartupCheckRunning())
        SAccountMgr::AsyncStartupTransition();
    return true;
}

void SAsyncListener::AsyncCallback(const SPurchaseBrowserBase::SSaveFields& fields)
{
    if (fields.m_bCanceled)
        return;
    SAccountMgr* account = SAccountMgr::Get();
    switch (fields.m_eBrowserType) {
    case kBrowserStartupAsyncCartCheck:
        if (!account->IsLoggedIn())
            account->TryAsyncLogin();
        else
            SPurchaseBrowserBase::AsyncListPendingInstalls();
        break;
    case kBrowserAsyncLogin:
        // A login that did not succeed asks the user through the login window; a
        // refused one first forgets the password that no longer works.
        if (fields.m_result != SPurchaseBrowserBase::kResultLoggedIn) {
            if (fields.m_result == SPurchaseBrowserBase::kResultLoginRefused ||
                fields.m_result == SPurchaseBrowserBase::kResultLoginNotSuccessful)
                account->ClearPassword();
            account->Login(kLoginNeither);
        }
        // Asked again instead of relying on the result, because the login window may have
        // succeeded where the asynchronous login failed.
        if (account->IsLoggedIn())
            SPurchaseBrowserBase::AsyncListPendingInstalls();
        break;
    case kBrowserAsyncPendingInstalls:
        // What remains uninstalled stays in the pending list for the user to install.
        if (fields.m_result == SPurchaseBrowserBase::kResultPendingListed && account->FilterInstalledItems())
            account->ProcessPendingInstalls(nullptr);
        break;
    default:
        break;
    }
}
