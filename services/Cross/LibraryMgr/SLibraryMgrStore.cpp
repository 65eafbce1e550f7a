#include "SAccountMgr.h"
#include "SLibraryMgr.h"
#include "SPurchaseBrowser.h"

bool SLibraryMgr::PurchaseCue(const SCueInfo& cue, juce::Component* parent)
{
    const SFileSpec folder = GetDefaultFolder();
    if (!folder.IsValid() || !folder.Exists()) {
        SAccountMgr::Get()->ShowMessage("LIBUSERDATA_DEFAULT_SUPPORT_OFFLINE", kErrTypeReport, folder.GetPath(),
                                        Text("LIBMGR_PURCHASE_CUE"));
        return false;
    }
    SPurchaseBrowser browser;
    return browser.AddCueToCart(cue, parent).GetCode() < SPurchaseBrowserBase::kResultConnectionProblem;
}

bool SLibraryMgr::UpgradeCue(const SCueInfo& cue, juce::Component* parent)
{
    SPurchaseBrowser browser;
    return browser.UpgradeCue(cue, parent).GetCode() < SPurchaseBrowserBase::kResultConnectionProblem;
}
