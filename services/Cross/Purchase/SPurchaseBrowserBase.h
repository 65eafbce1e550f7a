// SPurchaseBrowserBase: one store browser, which loads one store page (with an
// optional form body) and acts on the answer the page carries for the program.
//
// The store's pages answer in "meta" elements: "ov-resp" holds a JSON object (page
// name "req", "status", "resp", cart counts, the logged-in user's e-mail and name, a
// message for the user), and some pages carry more ("ov-cart" the cart,
// "ov-ovdl" purchased links or a build status, "ov-pendingInstalls",
// "ov-music-owned"). HandlePageLoad, called by the platform once per completed
// page, processes the answer: it updates the account (SAccountMgr), the cart, the
// purchased items and the owned music, and sets the browser's result code.
//
// Answers are taken only from pages whose final address (after redirects) is https
// on the store's own host; the platform hands any other page over as a page without
// an answer. A password is never taken from a page: the store's "user" record can
// only confirm the login name.
//
// Operations (SPurchaseBrowserOps.cpp) start the runs: which page, which form body,
// hidden or shown to the user, synchronous or asynchronous. A synchronous run waits,
// dispatching the message loop, until the page has been handled; at most one
// asynchronous browser exists (held by the process's SAsyncListener), whose
// completion arrives as broadcast message 37. The results are the codes below;
// 128 and above are failures, after which the user is told ("ERR_BROWSER_FAILURE").
//
// The platform half (SPurchaseBrowser) loads the pages. A browser object serves one
// operation at a time and may serve several runs in a row. Everything runs on the
// user-interface thread.
#pragma once

#include "SOnlineResult.h"
#include "SString.h"
#include "STimer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace juce {
class Component;
}

class JSONNode;
class SAsyncListener;
class SCueInfo;
class SJSONParser;
class SProgressBoxBase;

// What a browser is for.
enum EBrowserType : int32_t {
    kBrowserNone = 0,
    kBrowserStartupAsyncCartCheck = 1,
    kBrowserAsyncLogin = 2,
    kBrowserAsyncCartCheck = 3,
    kBrowserAsyncPendingInstalls = 4,
    kBrowserLogin = 5,
    kBrowserAddCue = 6,
    kBrowserUpgradeCue = 7,
    kBrowserHiddenCartCheck = 8,
    kBrowserViewCart = 9,
    kBrowserBuildDownload = 10,
    kBrowserPendingInstallsList = 12,
    kBrowserInstallCompleteRemove = 13,
    kBrowserForgotPassword = 17,
    kBrowserDisplayWebpage = 19,
    kBrowserQueryAllLicenses = 20
};

// The store page an answer came from ("req").
enum EOperation : int32_t {
    kOperationNone = 0,
    kOperationLogin = 1,
    kOperationAdd = 2,
    kOperationRemove = 3,
    kOperationSave = 4,
    kOperationCart = 5,
    kOperationCheckout = 6,
    kOperationCheckoutReview = 7,
    kOperationCheckoutProcess = 8,
    kOperationOvdl = 9,
    kOperationPendingInstalls = 11,
    kOperationCompletedInstall = 12,
    kOperationPassword = 13,
    kOperationMusicOwned = 17,
    kOperationClose = 18,
    kOperationDefault = 20
};

// Whether the platform reported a navigation error for the page.
enum EBrowser_Error : int32_t { kBrowserNoError = 0, kBrowserNavigationError = 1 };

// What a turn of the run loop tells it: 0 go on, anything else stop.
enum ELoopContinue : int32_t { kLoopContinue = 0, kLoopStop = 1 };

class SPurchaseBrowserBase {
public:
    // Result codes (m_result).
    static constexpr long kResultRunEnded = 0;
    static constexpr long kResultLoggedIn = 2;
    static constexpr long kResultLoginRefused = 3;
    static constexpr long kResultLoginNotSuccessful = 4;
    static constexpr long kResultLoginRegister = 5;
    static constexpr long kResultBuilding = 6;
    static constexpr long kResultBuilt = 7;
    static constexpr long kResultBuildFailed = 8;
    static constexpr long kResultPendingListed = 11;
    static constexpr long kResultConnectionProblem = 128;
    static constexpr long kResultPendingUnreadable = 130;
    static constexpr long kResultAnotherDisplayed = 131;
    static constexpr long kResultNoResult = 255;
    // Error codes for the user (m_errorCode).
    static constexpr long kErrorConnection = -1;
    static constexpr long kErrorServerMessage = -3;
    static constexpr long kErrorUnknownBuildStatus = -4;

    // The store's login cookie, the response meta element and the reasons sent to the
    // completedInstall page.
    static constexpr const char16_t* kCookieName = u"PHPSESSID";
    static constexpr const char16_t* kMetaResponse = u"ov-resp";
    static constexpr const char16_t* kPendingComplete = u"completed";
    static constexpr const char16_t* kPendingRemoved = u"removed";
    // The further meta elements.
    static constexpr const char16_t* kMetaCart = u"ov-cart";
    static constexpr const char16_t* kMetaOvdl = u"ov-ovdl";
    static constexpr const char16_t* kMetaPendingInstalls = u"ov-pendingInstalls";
    static constexpr const char16_t* kMetaMusicOwned = u"ov-music-owned";

    static constexpr const char16_t* kConnectionProblemText = u"There was a problem connecting.";

    // The longest a purchase is waited for while the store builds it.
    static constexpr double kBuildPollLimitSeconds = 600.0;
    // Between two polls: kBuildPollWaits waits of kBuildPollWaitSeconds.
    static constexpr int kBuildPollWaits = 5;
    static constexpr double kBuildPollWaitSeconds = 1.0;

    // The fields an asynchronous browser leaves behind for its completion.
    struct SSaveFields {
        EBrowserType m_eBrowserType = kBrowserNone;
        long m_result = kResultNoResult;
        bool m_bCanceled = false;
    };

    SPurchaseBrowserBase();
    virtual ~SPurchaseBrowserBase();
    SPurchaseBrowserBase(const SPurchaseBrowserBase&) = delete;
    SPurchaseBrowserBase& operator=(const SPurchaseBrowserBase&) = delete;

    // ---- The page protocol
    // Called by the platform once per completed top-level page, with the content of
    // "ov-resp" (empty when the page has none or is not the store's) and whether a
    // navigation error was reported for it. True when the answer was processed.
    bool HandlePageLoad(const SString& response, EBrowser_Error navigationError);

    SOnlineResult GetResult() const { return SOnlineResult(static_cast<int32_t>(m_result)); }
    EOperation GetLastOperation() const { return m_eOperation; }
    long GetErrorCode() const { return m_errorCode; }
    const SString& GetErrorString() const { return m_errorString; }
    bool IsDisplayed() const { return m_bDisplayed; }
    bool IsAsync() const { return m_bAsync; }
    bool IsCanceled() const { return m_bCanceled; }
    bool IsPageHandled() const { return m_bPageHandled; }
    EBrowserType GetBrowserType() const { return m_eBrowserType; }
    const std::string& GetInstanceTag() const { return m_instanceTag; }
    const std::string& GetResponseText() const { return m_resp; }
    bool GetSuccess() const { return m_bSuccess; }
    void GetSaveFields(SSaveFields& fields) const;
    // Ends a running loop.
    void FinishBrowser();

    // The page name's operation (without regard to case); kOperationDefault when unknown.
    static EOperation GetOperationForString(const std::string& name);
    // The name of a browser type; empty for a value that has none.
    static const char* GetBrowserTypeName(EBrowserType type);

    // ---- Operations (SPurchaseBrowserOps.cpp); each returns the browser's result.
    // Shown to the user:
    SOnlineResult AddCueToCart(const SCueInfo& cue, juce::Component* parent);
    SOnlineResult UpgradeCue(const SCueInfo& cue, juce::Component* parent);
    SOnlineResult ViewCart(juce::Component* parent);
    SOnlineResult OpenForgotPasswordPage(juce::Component* parent);
    SOnlineResult DisplayWebPage(const SString& address, juce::Component* parent);
    // Hidden:
    SOnlineResult CartCheck();
    SOnlineResult Login(const SString& email, const SString& password);
    SOnlineResult ListPendingInstalls();
    SOnlineResult GetAllMusicLicenses();
    SOnlineResult RemoveFromPendingList(const SString& removalCode, const SString& reason);
    // Runs the build-status page of one purchase until the store stops answering
    // "building": 7 built, 8 failed (also after kBuildPollLimitSeconds or a cancel of
    // the browser or the progress box), or a connection failure.
    SOnlineResult PrepareDownload(const SString& address, SProgressBoxBase* progress);
    // Asynchronous: false when another asynchronous browser exists or the page did not
    // start loading; they never wait.
    static bool AsyncLogin(const SString& email, const SString& password);
    static bool AsyncCartCheck(bool startup);
    static bool AsyncListPendingInstalls();

    // Marks the browser cancelled and stops its page load. An asynchronous browser is
    // released through CancelAsyncInstances.
    void Cancel();
    // Cancels and deletes the asynchronous browser, if any, freeing its slot.
    static void CancelAsyncInstances();
    static bool IsAsyncRunning();
    // An asynchronous browser of a start-up kind (1, 2, 4) exists.
    static bool IsStartupCheckRunning();
    static bool IsVisible() { return s_bVisible; }
    static SAsyncListener* GetListener();
    // Drops the listener and the asynchronous browser it holds (shutdown, tests).
    static void DestroyListener();

    // The address with the affiliate parameters appended, their values
    // percent-encoded: "&affiliate=..." when the address has a "?" after its last
    // "/", else "/?affiliate=...".
    static SString AppendAffiliateInfo(const SString& address);
    // The encodings of values put into store addresses and form bodies:
    // "application/x-www-form-urlencoded" (a blank as "+", every byte but letters,
    // digits and "-", ".", "_", "*" as "%XX" of its UTF-8 byte), and the same with a
    // blank as "%20" for a part of a path.
    static std::string EncodeFormValue(const SString& value);
    static std::string EncodePathSegment(const SString& value);
    // The login form body.
    static SString BuildLoginBody(const SString& email, const SString& password, const SString& platform,
                                  const SString& app, const SString& version);

    // The instance half of an asynchronous start, for a browser already tagged and
    // registered: true when the page started loading.
    bool AsyncBrowserInternal(const SString& address, const SString& body);

protected:
    friend class SAsyncListener;

    // ---- The platform
    virtual bool InitBrowser(juce::Component* parent) = 0;
    virtual bool Show() = 0;
    virtual bool OpenURL(const SString& address, const SString& body) = 0;
    virtual ELoopContinue LoopSetup() = 0;
    virtual ELoopContinue Loop() = 0;
    virtual void LoopTeardown(ELoopContinue value, bool displayed) = 0;
    virtual bool Close(ELoopContinue value, bool displayed) = 0;
    virtual void PlatformCancel() = 0;
    // One meta element of the current page, decoded; found false when it has none.
    virtual SString GetPageMetaTag(const SString& name, bool& found) = 0;
    // Waits the time while the message loop goes on; returns early once the browser is
    // cancelled.
    virtual void DelayWhileHandlingEvents(double seconds) = 0;
    virtual bool CheckCookiesAllowed() = 0;
    // One complete run (the portable form).
    virtual void RunBrowserInternal(bool displayed, juce::Component* parent, const SString& address,
                                    const SString& body);

    // ---- Steps of a run
    void RunBrowserPre(bool displayed);
    void RunBrowserPost(bool displayed);
    void ServicePurchase();
    void TagInstance(EBrowserType type);
    void UpdateBuildTimeString(SProgressBoxBase* progress, const STimer& timer) const;
    SOnlineResult RunHidden(EBrowserType type, const SString& address, const SString& body);
    SOnlineResult RunDisplayed(EBrowserType type, juce::Component* parent, const SString& address);
    static bool AsyncBrowserStartup(const SString& address, const SString& body, EBrowserType type);

    // Both always; and only while no error is recorded.
    void SetError(long code, const SString& text);
    void SetErrorMaybe(long code, const SString& text);

    bool m_bDisplayed = false;
    bool m_bAsync = false;
    bool m_bLoopRunning = false;
    bool m_bKeepLooping = false;
    bool m_bPurchaseCompleted = false;
    bool m_bPageHandled = false;
    EBrowserType m_eBrowserType = kBrowserNone;
    long m_result = kResultNoResult;
    EOperation m_eOperation = kOperationNone;
    bool m_bSuccess = false;
    std::string m_resp;
    long m_errorCode = 0;
    SString m_errorString;
    bool m_bCanceled = false;
    // This run opened the one store window (s_bVisible).
    bool m_bHoldsVisible = false;
    std::string m_instanceTag;
    STimer m_timer;

    static std::unique_ptr<SAsyncListener> s_pListener;
    static bool s_bVisible;
    static bool s_bCookieWarningDisplayed;
    static int32_t s_instanceCount;

private:
    bool ProcessServerPage(const std::string& text);
    void OperationLogic(SJSONParser& parser);
    bool CheckLoginResults();
    bool UpdateCartContents();
    bool GetPurchaseInfo();
    bool ReadBuildStatus();
    bool ReadPendingInstalls();
    bool ExtractMusicLicenses();
    void ExtractUserInfo(SJSONParser& parser);
    void CheckForServerErrorString(SJSONParser& parser);
    static bool SuccessToBool(const std::string& status);
    // A meta element of the page as UTF-8; empty (and found false) when missing.
    std::string PageMeta(const char16_t* name, bool& found);
};
