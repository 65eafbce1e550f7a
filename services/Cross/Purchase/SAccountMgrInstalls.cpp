// Offering the purchased items waiting to be installed, installing them through the
// update manager and reporting them back to the store.
#include "SAccountMgr.h"

#include "SProgressBoxBase.h"
#include "SPurchaseBrowser.h"
#include "SUpdateDlgBase.h"
#include "SUpdateMgr.h"

// Hands each pending item's link to SUpdateMgr in turn, then empties the list and starts a cart
// check. Without pending items it returns before any of that.
void SAccountMgr::GetNewPurchases()
{
    if (!m_bHasPendingInstalls)
        return;
    SUpdateMgr* updates = SUpdateMgr::Get();
    // Installing may change the list (a package already downloaded is dropped): walk a copy of the links.
    std::vector<SString> links;
    for (const SPurchaseItemInfo& item : m_pendingInstalls)
        links.push_back(item.m_itemUrl);
    bool installed = false;
    for (size_t i = 0; i < links.size(); ++i) {
        // SaveDownloadInfo, GetCurrentDownload and GetItemInfo work on the entry at this index, so
        // it has to be set before the install starts.
        m_currentDownload = static_cast<unsigned long>(i);
        // The call stands left of the ||, so a success on an earlier link does not short-circuit
        // the later installs away.
        installed = updates->InstallFromURL(links[i], true, nullptr) || installed;
    }
    if (installed)
        updates->AfterInstallScan();
    ClearPendingInstalls();
    SPurchaseBrowserBase::AsyncCartCheck(false);
}

bool SAccountMgr::GetPendingInstalls(juce::Component* parent)
{
    if (!m_bLoggedIn) {
        ShowMessage("ERR_NOT_LOGGED_IN", kErrTypeReport);
        return false;
    }
    long result = SPurchaseBrowserBase::kResultNoResult;
    {
        // The inner block destroys this browser before ProcessPendingInstalls shows its list.
        SPurchaseBrowser browser;
        result = browser.ListPendingInstalls().GetCode();
    }
    // The flag can still be set from an earlier listing, so the result code has to show a usable
    // answer as well.
    if (result < SPurchaseBrowserBase::kResultConnectionProblem && m_bHasPendingInstalls)
        return ProcessPendingInstalls(parent);
    ShowMessage("PENDING_DOWNLOADS_NONE", kErrTypeReport);
    return false;
}

bool SAccountMgr::ProcessPendingInstalls(juce::Component* parent)
{
    if (!m_bHasPendingInstalls)
        return false;
    const std::vector<SPurchaseItemInfo> items = m_pendingInstalls;
    const bool install = SUpdateMgr::Get()->DisplayPendingList(items, parent) == EChoiceUpdate;
    if (install)
        GetNewPurchases();
    // Declined items are forgotten here too. The return value tells that the user chose to
    // install, not that an install succeeded.
    ClearPendingInstalls();
    return install;
}

void SAccountMgr::RemovePendingInstalls(SProgressBoxBase* progress)
{
    SPurchaseBrowser browser;
    const size_t count = m_pendingInstalls.size();
    for (size_t i = 0; i < count; ++i) {
        // The count shown starts at 1: the first of three items reads "(1/3)".
        if (progress != nullptr)
            progress->SetProgressMessage(
                SString::Formatted(u"Updating account (%d/%d)", static_cast<long>(i + 1), static_cast<long>(count)));
        const SString code = m_pendingInstalls[i].GetRemovalCode();
        if (!code.IsEmpty())
            browser.RemoveFromPendingList(code, SString(SPurchaseBrowserBase::kPendingRemoved));
    }
}
