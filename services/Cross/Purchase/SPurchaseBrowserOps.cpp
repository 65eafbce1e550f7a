// The store browser's operations: which page each loads, with which body, hidden,
// shown or asynchronous; the run loop; the affiliate parameters; the polling of a
// purchase that the store builds.
#include "SPurchaseBrowserBase.h"

#include "SAccountMgr.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SAsyncListener.h"
#include "SCueInfo.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SProgressBoxBase.h"
#include "SPurchaseBrowser.h"
#include "SUserPrefs.h"

#include <cmath>
#include <cstdio>

namespace {

// A 70-byte name leaves 10 bytes for " (#", the number, ")" and the terminating zero, so numbers
// of up to five digits fit whole. Beyond that snprintf cuts the tag short rather than writing past
// the buffer.
constexpr size_t kPurchaseTagBytes = 80;
constexpr size_t kPurchaseTagLongestName = 70;

// Appends to out and works on UTF-8 bytes, not characters, so one accented letter becomes several
// escapes: "é" is the bytes C3 A9 and comes out as "%C3%A9". A literal "+" is escaped as "%2B",
// which keeps it distinct from the "+" that a form body uses for a blank.
void PurchaseEncodeBytes(const std::string& bytes, const char* blank, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        // Where char is signed, bytes from 128 up are negative. Without this cast the shift below
        // would give a negative index into kHex.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '*') {
            out.push_back(c);
        } else if (byte == ' ') {
            out += blank;
        } else {
            out.push_back('%');
            // The high half of the byte comes first: C3 gives index 12, "C", then index 3, "3".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
}

// A store address with "%d" or "%s" place-holders filled in order (the addresses come
// from SLocation and hold no other "%").
SString PurchaseFillAddress(const SString& format, const std::vector<std::string>& values)
{
    std::string text = format.ToUTF8();
    size_t next = 0;
    for (const std::string& value : values) {
        // Searching for the bare "%" lets "%d" and "%s" be treated alike, since every value
        // arrives as text. Values beyond the last place-holder are ignored, and place-holders
        // beyond the last value stay in the address.
        const size_t at = text.find('%', next);
        if (at == std::string::npos || at + 1 >= text.size())
            break;
        text.replace(at, 2, value);
        // The search resumes behind the inserted text, because a value may itself hold "%" from
        // percent-encoding. If "a%20b" were scanned again, the next value would overwrite its
        // "%2".
        next = at + value.size();
    }
    return SString::FromUTF8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Encodings and addresses

std::string SPurchaseBrowserBase::EncodeFormValue(const SString& value)
{
    std::string out;
    PurchaseEncodeBytes(value.ToUTF8(), "+", out);
    return out;
}

std::string SPurchaseBrowserBase::EncodePathSegment(const SString& value)
{
    std::string out;
    PurchaseEncodeBytes(value.ToUTF8(), "%20", out);
    return out;
}

SString SPurchaseBrowserBase::BuildLoginBody(const SString& email, const SString& password, const SString& platform,
                                             const SString& app, const SString& version)
{
    // Every value is encoded, so an "&" or "=" inside a password cannot start a new field: "a&b"
    // is sent as "a%26b". An empty value still sends its field name, as in "&platform=&app=".
    const std::string body = "email=" + EncodeFormValue(email) + "&pwd=" + EncodeFormValue(password) +
                             "&platform=" + EncodeFormValue(platform) + "&app=" + EncodeFormValue(app) +
                             "&version=" + EncodeFormValue(version);
    return SString::FromUTF8(body);
}

SString SPurchaseBrowserBase::AppendAffiliateInfo(const SString& address)
{
    // A "?" counts only when it stands after the last "/". "host/cart?x=1" has its slash at 4 and
    // its question mark at 9, so the suffix starts with "&"; "host/cart" has no question mark and
    // gets "/?".
    const int32_t slash = address.ReverseFind(u'/');
    const int32_t query = address.ReverseFind(u'?');
    const bool inQuery = query > 0 && slash > 0 && query > slash;
    SAppPrefs* machine = SAppPrefs::Get();
    const std::string suffix = std::string(inQuery ? "&" : "/?") +
                               "affiliate=" + EncodeFormValue(machine->GetAffiliate()) +
                               "&firstRunDate=" + EncodeFormValue(machine->GetDateFirstRun()) +
                               "&isConsumer=" + (machine->GetConsumerApp() ? "1" : "0") +
                               "&isProView=" + (SUserPrefs::Get()->GetShowConsumerCues() ? "0" : "1");
    return address + SString::FromUTF8(suffix);
}

// Must run before the page is loaded, since the type and tag describe the run to whoever handles
// its page or completion. The count is shared by all browsers and rises per operation, so a
// browser used again gets a new number, while the polls of one PrepareDownload share a single tag.
void SPurchaseBrowserBase::TagInstance(EBrowserType type)
{
    m_eBrowserType = type;
    ++s_instanceCount;
    std::string name = GetBrowserTypeName(type);
    if (name.size() > kPurchaseTagLongestName)
        name = "too long!";
    char tag[kPurchaseTagBytes];
    std::snprintf(tag, sizeof tag, "%s (#%d)", name.c_str(), static_cast<int>(s_instanceCount));
    m_instanceTag = tag;
}

// ---------------------------------------------------------------------------------------------------------
// One run

void SPurchaseBrowserBase::RunBrowserInternal(bool displayed, juce::Component* parent, const SString& address,
                                              const SString& body)
{
    // Settles first whether this run may open a window. When it may not, or when InitBrowser
    // fails, the whole block is skipped and RunBrowserPost still runs. After a failed InitBrowser
    // the result is still 255, which counts as a failure and is reported to the user.
    RunBrowserPre(displayed);
    // While another store window shows, a displayed run opens none.
    if (m_result != kResultAnotherDisplayed && InitBrowser(parent)) {
        if (displayed)
            Show();
        m_bDisplayed = displayed;
        OpenURL(address, body);
        const ELoopContinue setup = LoopSetup();
        if (setup == kLoopContinue) {
            m_bLoopRunning = true;
            m_bKeepLooping = true;
            while (m_bKeepLooping) {
                // A stop ends the loop only after ServicePurchase has had its turn, so a purchase
                // completed during the last turn is still offered for download. FinishBrowser can
                // end the loop as well.
                if (Loop() != kLoopContinue)
                    m_bKeepLooping = false;
                ServicePurchase();
            }
            m_bLoopRunning = false;
            LoopTeardown(kLoopContinue, displayed);
        }
        // Runs even when LoopSetup refused the loop, because InitBrowser has already succeeded by
        // then. It receives the value from LoopSetup.
        Close(setup, displayed);
        // Only a run whose pages set no result becomes 0, "run ended", as when the user just
        // closes the window. A code set by a page is kept.
        if (m_result == kResultNoResult)
            m_result = kResultRunEnded;
        m_bDisplayed = false;
    }
    RunBrowserPost(displayed);
}

// Resets the result for each run, so a "building" answer from one poll cannot be mistaken for the
// answer of the next. A displayed run either claims the single store window or is marked 131;
// hidden runs never touch that claim.
void SPurchaseBrowserBase::RunBrowserPre(bool displayed)
{
    m_result = kResultNoResult;
    m_bPageHandled = false;
    m_timer.MarkTime();
    if (displayed) {
        if (s_bVisible) {
            m_result = kResultAnotherDisplayed;
        } else {
            s_bVisible = true;
            m_bHoldsVisible = true;
        }
    }
    // The warning flag is static, so the user is told once per process and not on every run. The
    // run goes on even when cookies are off.
    if (!CheckCookiesAllowed() && !s_bCookieWarningDisplayed) {
        s_bCookieWarningDisplayed = true;
        SAccountMgr::Get()->ShowMessage("ERR_COOKIES_DISABLED", kErrTypeReport);
    }
}

void SPurchaseBrowserBase::RunBrowserPost(bool displayed)
{
    // A run refused for another store window reached no store: nothing to report.
    if (m_result >= kResultConnectionProblem && m_result != kResultAnotherDisplayed)
        SAccountMgr::Get()->ShowMessage("ERR_BROWSER_FAILURE", kErrTypeReport, m_errorString,
                                        SString(static_cast<int32_t>(m_errorCode)));
    // This notification is for synchronous runs only; the completion of an asynchronous browser
    // travels through its listener. In PrepareDownload it is sent once for every poll.
    if (!m_bAsync)
        SAccountMgr::Get()->BrowserCompleteNotify(this);
    // Only the run that opened the store window lets the next one open.
    if (displayed && m_bHoldsVisible) {
        s_bVisible = false;
        m_bHoldsVisible = false;
    }
}

void SPurchaseBrowserBase::ServicePurchase()
{
    if (!m_bPurchaseCompleted)
        return;
    // Cleared before anything is asked or started, so that the next turn of the run loop does not
    // offer the same purchase again.
    m_bPurchaseCompleted = false;
    SAccountMgr* account = SAccountMgr::Get();
    // The purchased items are downloaded and installed when the user agrees (or always
    // asked to); declining leaves them pending and refreshes the cart instead.
    if (SAccountMgr::GetDownloadAutomatically() || account->ShowMessage("DOWNLOAD_PURCHASE_ASK", kErrTypeQuestion))
        account->GetNewPurchases();
    else
        AsyncCartCheck(false);
}

SOnlineResult SPurchaseBrowserBase::RunHidden(EBrowserType type, const SString& address, const SString& body)
{
    TagInstance(type);
    RunBrowserInternal(false, nullptr, address, body);
    return GetResult();
}

// Returns 131 without loading anything when another store window is already showing.
SOnlineResult SPurchaseBrowserBase::RunDisplayed(EBrowserType type, juce::Component* parent, const SString& address)
{
    TagInstance(type);
    RunBrowserInternal(true, parent, address, SString());
    return GetResult();
}

// ---------------------------------------------------------------------------------------------------------
// Operations

SOnlineResult SPurchaseBrowserBase::AddCueToCart(const SCueInfo& cue, juce::Component* parent)
{
    // The values fill the place-holders from left to right, so the cue number must stay ahead of
    // the library number. UpgradeCue relies on the same order.
    const SString address = PurchaseFillAddress(SLocation::GetURL(kUrlStoreAdd),
                                                {std::to_string(cue.GetID()), std::to_string(cue.GetLibraryID())});
    return RunDisplayed(kBrowserAddCue, parent, AppendAffiliateInfo(address));
}

SOnlineResult SPurchaseBrowserBase::UpgradeCue(const SCueInfo& cue, juce::Component* parent)
{
    const SString address = PurchaseFillAddress(SLocation::GetURL(kUrlStoreUpgradeCue),
                                                {std::to_string(cue.GetID()), std::to_string(cue.GetLibraryID())});
    return RunDisplayed(kBrowserUpgradeCue, parent, AppendAffiliateInfo(address));
}

SOnlineResult SPurchaseBrowserBase::ViewCart(juce::Component* parent)
{
    return RunDisplayed(kBrowserViewCart, parent, AppendAffiliateInfo(SLocation::GetURL(kUrlStoreCart)));
}

SOnlineResult SPurchaseBrowserBase::OpenForgotPasswordPage(juce::Component* parent)
{
    return RunDisplayed(kBrowserForgotPassword, parent, SLocation::GetURL(kUrlStorePassword));
}

SOnlineResult SPurchaseBrowserBase::DisplayWebPage(const SString& address, juce::Component* parent)
{
    return RunDisplayed(kBrowserDisplayWebpage, parent, address);
}

SOnlineResult SPurchaseBrowserBase::CartCheck()
{
    return RunHidden(kBrowserHiddenCartCheck, SLocation::GetURL(kUrlStoreCart), SString());
}

SOnlineResult SPurchaseBrowserBase::Login(const SString& email, const SString& password)
{
    // Raised before the run so that it is already set while the login page is being handled. This
    // method does not lower it again.
    SAccountMgr::Get()->SetLoginRunning(true);
    const SAppInfo* info = SAppInfo::Get();
    const SString body =
        BuildLoginBody(email, password, info->GetPlatformTag(), info->GetTag(), info->GetVersionString());
    return RunHidden(kBrowserLogin, AppendAffiliateInfo(SLocation::GetURL(kUrlStoreLogin)), body);
}

SOnlineResult SPurchaseBrowserBase::ListPendingInstalls()
{
    SAccountMgr* account = SAccountMgr::Get();
    // Emptied before the page is loaded, so entries from an earlier listing do not mix with the
    // new ones. Installed items are filtered out only after a successful run, once the new list is
    // in place.
    account->ClearPendingInstalls();
    const SOnlineResult result =
        RunHidden(kBrowserPendingInstallsList, SLocation::GetURL(kUrlStorePendingInstalls), SString());
    if (result.DidSucceed())
        account->FilterInstalledItems();
    return result;
}

SOnlineResult SPurchaseBrowserBase::GetAllMusicLicenses()
{
    return RunHidden(kBrowserQueryAllLicenses, SLocation::GetURL(kUrlStoreMusicOwned), SString());
}

SOnlineResult SPurchaseBrowserBase::RemoveFromPendingList(const SString& removalCode, const SString& reason)
{
    const SString address =
        PurchaseFillAddress(SLocation::GetURL(kUrlStoreCompletedInstall), {EncodePathSegment(removalCode)});
    const SString body = SString::FromUTF8("reason=" + EncodeFormValue(reason));
    return RunHidden(kBrowserInstallCompleteRemove, AppendAffiliateInfo(address), body);
}

void SPurchaseBrowserBase::UpdateBuildTimeString(SProgressBoxBase* progress, const STimer& timer) const
{
    if (progress == nullptr)
        return;
    const double seconds = timer.GetElapsedMilliseconds() / 1000.0;
    // Whole minutes and the remaining seconds are both cut down, not rounded: 125.7 seconds gives
    // 2 and 5, and the two-digit format shows "2:05".
    const int32_t minutes = static_cast<int32_t>(std::floor(seconds / 60.0));
    const int32_t rest = static_cast<int32_t>(std::fmod(seconds, 60.0));
    progress->SetProgressMessage(SString::Formatted(u"Building your purchase: %d:%.2d", minutes, rest));
}

SOnlineResult SPurchaseBrowserBase::PrepareDownload(const SString& address, SProgressBoxBase* progress)
{
    TagInstance(kBrowserBuildDownload);
    // A separate timer is needed for the time limit, because RunBrowserPre marks m_timer anew on
    // every poll.
    const STimer timer;
    if (progress != nullptr)
        progress->SetIndeterminate(true);
    const auto stopped = [&] { return m_bCanceled || (progress != nullptr && progress->UserHasCanceled()); };
    const auto overdue = [&] { return timer.GetElapsedMilliseconds() / 1000.0 >= kBuildPollLimitSeconds; };
    for (;;) {
        UpdateBuildTimeString(progress, timer);
        RunBrowserInternal(false, nullptr, address, SString());
        // A cancel outranks whatever the page answered, even "built".
        if (stopped()) {
            m_result = kResultBuildFailed;
            break;
        }
        // Anything but "building" ends the polling, including connection failures and a run that
        // ended without an answer. The time limit is tested only after this, so a "built" that
        // arrives late still counts.
        if (m_result != kResultBuilding)
            break;
        // The pause is split into five one-second waits so that the shown time keeps moving and a
        // cancel or the time limit is noticed within about a second. If 598 seconds have passed
        // when the pause begins, it ends after about two waits and the limit applies.
        for (int wait = 0; wait < kBuildPollWaits && !stopped() && !overdue(); ++wait) {
            UpdateBuildTimeString(progress, timer);
            DelayWhileHandlingEvents(kBuildPollWaitSeconds);
        }
        if (stopped()) {
            m_result = kResultBuildFailed;
            break;
        }
        if (overdue()) {
            m_result = kResultBuildFailed;
            // Recorded after the run has finished, and code 8 is below 128, so RunBrowserPost does
            // not show this text. It is left for the caller in GetErrorString, unless an earlier
            // error is already recorded.
            SetErrorMaybe(kErrorServerMessage, SString(u"The store took too long to build your purchase. Please try "
                                                       u"again later or contact customer support."));
            break;
        }
    }
    if (progress != nullptr)
        progress->SetIndeterminate(false);
    return GetResult();
}

// ---------------------------------------------------------------------------------------------------------
// Asynchronous browsers

SAsyncListener* SPurchaseBrowserBase::GetListener()
{
    // Created on first use, and again if asked for after DestroyListener. A pointer obtained
    // before DestroyListener must not be kept past it.
    if (!s_pListener)
        s_pListener = std::make_unique<SAsyncListener>();
    return s_pListener.get();
}

void SPurchaseBrowserBase::DestroyListener()
{
    s_pListener.reset();
}

bool SPurchaseBrowserBase::AsyncBrowserStartup(const SString& address, const SString& body, EBrowserType type)
{
    SAsyncListener* listener = GetListener();
    if (!listener->CanStartNewAsync())
        return false;
    auto browser = std::make_unique<SPurchaseBrowser>();
    // The plain pointer stays usable after the move below, which hands over ownership but leaves
    // the object where it is.
    SPurchaseBrowser* started = browser.get();
    // Tagged and registered before the page starts loading, so the listener already holds a
    // browser of known type when the completion arrives. If the start fails, the browser is taken
    // out again so that it does not block later asynchronous starts.
    started->TagInstance(type);
    listener->AddBrowser(std::move(browser));
    if (started->AsyncBrowserInternal(address, body))
        return true;
    listener->AbortRemoveBrowser(started);
    return false;
}

bool SPurchaseBrowserBase::AsyncBrowserInternal(const SString& address, const SString& body)
{
    m_result = kResultNoResult;
    // Set before OpenURL so that the page is treated as asynchronous from its first event. No loop
    // is run here: true means only that loading began, and the result stays 255 until a page sets
    // it.
    m_bAsync = true;
    m_timer.MarkTime();
    return InitBrowser(nullptr) && OpenURL(address, body);
}

bool SPurchaseBrowserBase::AsyncLogin(const SString& email, const SString& password)
{
    // Platform, app and version are sent as empty fields here, unlike in the synchronous Login.
    const SString body = BuildLoginBody(email, password, SString(), SString(), SString());
    return AsyncBrowserStartup(AppendAffiliateInfo(SLocation::GetURL(kUrlStoreLogin)), body, kBrowserAsyncLogin);
}

bool SPurchaseBrowserBase::AsyncCartCheck(bool startup)
{
    // The two types load the same page; the start-up type is what makes IsStartupCheckRunning
    // report this check.
    return AsyncBrowserStartup(SLocation::GetURL(kUrlStoreCart), SString(),
                               startup ? kBrowserStartupAsyncCartCheck : kBrowserAsyncCartCheck);
}

bool SPurchaseBrowserBase::AsyncListPendingInstalls()
{
    // A start that is refused leaves the list as it is.
    if (!GetListener()->CanStartNewAsync())
        return false;
    // Cleared before the start, as the answer may arrive at any time afterwards. If the page then
    // fails to start, the method returns false with the list already empty.
    SAccountMgr::Get()->ClearPendingInstalls();
    return AsyncBrowserStartup(SLocation::GetURL(kUrlStorePendingInstalls), SString(), kBrowserAsyncPendingInstalls);
}

void SPurchaseBrowserBase::Cancel()
{
    // Set before the platform is stopped, so that code reached through PlatformCancel already sees
    // the browser as cancelled. PrepareDownload reads the same flag to leave its polling.
    m_bCanceled = true;
    PlatformCancel();
}

void SPurchaseBrowserBase::CancelAsyncInstances()
{
    // Tests the pointer instead of calling GetListener, so that cancelling does not create a
    // listener, for instance after DestroyListener at shutdown. The two queries below do the same
    // and answer false when there is none.
    if (s_pListener)
        s_pListener->CancelInstances();
}

bool SPurchaseBrowserBase::IsAsyncRunning()
{
    return s_pListener && s_pListener->AsyncRunning();
}

bool SPurchaseBrowserBase::IsStartupCheckRunning()
{
    return s_pListener && s_pListener->StartupCheckRunning();
}
