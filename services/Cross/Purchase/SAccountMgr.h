// SAccountMgr: the process's record of the user's store account: the login name and
// password as stored, whether the store reports the user logged in and as whom, the
// phase of a running login, the cart counts and contents, the purchased items
// waiting to be installed, and the texts and button states that the program's store
// panel, status bar and menus show for the account.
//
// Logged in or not is decided by the store's answers alone (UpdateServerLogin, from
// every page answer that names the user) and by Logout. Changes are broadcast: 34
// the cart, 35 the login, 36 the store settings.
//
// Stored settings (per user, SUserPrefs): the login name, scrambled
// (SStringObfuscator); the password only in the desktop's keyring, and only while
// "remember password" is on; download automatically; remember password. A name left
// in the clear by an older version is scrambled, and a password it left in the
// settings file is moved into the keyring, when the manager is made.
//
// Messages for the user (a failed store run, a question before downloading a
// purchase) go to the reporter the interface sets, or to the log without one.
//
// Get creates the manager on first use; Destroy deletes it (tests, shutdown).
// User-interface thread only.
#pragma once

#include "SMessageDialogBase.h"
#include "SPluginManagerSubBase.h"
#include "SPurchaseItemInfo.h"
#include "SShoppingCart.h"
#include "SString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce {
class Component;
}

class SCueInfo;
class SJSONParser;
class SLoginDialogBase;
class SProgressBoxBase;
class SPurchaseBrowserBase;

enum ELoginPhase : int32_t {
    kLoginPhaseIdle = 0,
    kLoginPhaseLoggingIn = 1,
    kLoginPhaseGettingLicenses = 2,
    kLoginPhaseCheckingDownloads = 3,
    kLoginPhaseDone = 4
};

// How the login window behaves after a successful login.
enum ELoginAttribute : int32_t {
    kLoginCloseAfterLogin = 1,
    kLoginFetchAfterLogin = 2,
    kLoginCloseAndFetch = 3,
    kLoginNeither = 4
};

// What the store action button does for a cue.
enum eTempestoAction : int32_t { kTempestoActionNone = 0, kTempestoActionInsert = 1, kTempestoActionSend = 2 };

class SAccountMgr {
public:
    // A stored login name this long or longer is a scrambled one.
    static constexpr size_t kScrambledNameLength = 160;

    static SAccountMgr* Get();
    // The manager when it exists; never makes one.
    static SAccountMgr* GetExisting() { return s_pInstance.get(); }
    static void Destroy();
    virtual ~SAccountMgr();
    SAccountMgr(const SAccountMgr&) = delete;
    SAccountMgr& operator=(const SAccountMgr&) = delete;

    // ---- Messages for the user
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }
    SMessageDialogBase* GetMessageReporter() const { return m_pReporter; }
    // A message of the message dialog's package; true when the user answered OK.
    // Without a reporter the message is logged and the answer is Cancel.
    bool ShowMessage(const char* key, EErrType type, const SString& a = SString(), const SString& b = SString()) const;

    // ---- The application's mode
    // Set once the start-up knows how the program runs (for a host's plug-in or not).
    void AppModeNowSet() { m_bAppModeSet = true; }
    bool IsAppModeSet() const { return m_bAppModeSet; }

    // ---- Login
    // The start-up login: silently with the stored credentials, else the welcome
    // window (unless switched off); once logged in, the owned music and the pending
    // installs are fetched. Phases 1 to 4 are broadcast; true when logged in.
    bool StartupStoreConnect(juce::Component* parent);
    // The login window; true when it ended logged in. Refused while a start-up check runs.
    bool Login(ELoginAttribute attribute, juce::Component* parent = nullptr);
    // Logs out when logged in, then the login window that fetches after the login
    // and stays open. Refused while a start-up check runs.
    void ChangeLogin(juce::Component* parent = nullptr);
    // The store's forgot-password page in the store window, until it is closed.
    void ForgotUsernamePassword();
    // Logs in with the stored credentials in a hidden browser; true when logged in.
    bool SilentLogin();
    // The asynchronous start-up login: a cart check when the store's cookie is there,
    // else a login with the stored credentials; false when nothing started.
    bool StartupAsyncLogin();
    bool TryAsyncLogin();
    // Refused while a start-up check runs.
    void Logout();
    // Broadcasts 35 then 34.
    static void AsyncStartupTransition();
    void BrowserCompleteNotify(SPurchaseBrowserBase* browser);
    void SetLoginRunning(bool running) { m_bLoginRunning = running; }
    bool IsLoginRequestRunning() const { return m_bLoginRunning; }
    // The phase is 1, 2 or 3.
    bool IsLoginRunning() const;
    ELoginPhase GetLoginPhase() const { return m_eLoginPhase; }
    // Stores a changed phase and broadcasts 35 at once.
    void SetLoginPhase(ELoginPhase phase);
    // The store's word on who is logged in (an empty e-mail: nobody).
    void UpdateServerLogin(const SString& email, const SString& firstName);
    bool IsLoggedIn() const { return m_bLoggedIn; }

    // ---- Credentials and settings
    void SetUsername(const SString& name);
    // Only while remember password is on; the password goes to the keyring.
    void SetPassword(const SString& password);
    void ClearPassword();
    void ClearLoginInfo();
    void SetEmail(const SString& email);
    void SetUserFirstname(const SString& name);
    bool IsUsernameSet() const { return !m_username.IsEmpty(); }
    bool IsPasswordSet() const { return !m_password.IsEmpty(); }
    const SString& GetUsername() const { return m_username; }
    const SString& GetPassword() const { return m_password; }
    const SString& GetServerEmail() const { return m_serverEmail; }
    const SString& GetFirstName() const { return m_firstName; }
    static bool GetRememberPassword();
    static bool GetDownloadAutomatically();
    static void SetRememberPassword(bool remember);
    static void SetDownloadAutomatically(bool automatically);

    // ---- Texts and buttons
    SString GetLoggedInAs() const;
    SString GetZVWelcomeText() const;
    SString GetStartupWelcome() const;
    SString GetChangeLoginText() const;
    void GetStartupLoginButtonState(SString& text, bool& enabled) const;
    void GetCartButtonState(SString& text, bool& enabled) const;
    void GetAddUpgradeButtonState(const SCueInfo& cue, SString& text, SString& tooltip, bool& enabled) const;
    void GetPurchaseButtonState(const SCueInfo& cue, SString& text, bool& enabled) const;
    void GetStoreActionButtonState(const SCueInfo& cue, SString& text, bool& enabled, eTempestoAction& action,
                                   SString& tooltip) const;
    // Whether the attached plug-in host wants the send button; type is its kind.
    static bool NeedsPluginUI(ePlugInType& type);

    // ---- Cart
    void SetNumItemsInCart(unsigned long items, unsigned long saved, bool force);
    unsigned long GetNumItemsInCart() const { return m_numItemsInCart; }
    unsigned long GetNumSaved() const { return m_numSaved; }
    bool SaveCartContents(const char* json);
    // A store cue (id above 0): the store's licence upgrade page when the user owns it, else its
    // add-to-cart page, in the store window without a parent (SLibraryMgr). Anything else does nothing.
    void AddOrUpgradeCue(const SCueInfo& cue);
    const SShoppingCart& GetCart() const { return m_cart; }

    // ---- Purchased items and owned music (SAccountMgrPurchases.cpp)
    // Replaces the pending list from a purchased-links array (the parser's root).
    void SavePurchasedLinks(SJSONParser& parser);
    // One item, only while the list is empty; it becomes the current one.
    void SaveItemInfo(const SString& link, const SString& name, long cueId, long libraryId);
    // Records the current item's download link (the parser on "dlstatus").
    void SaveDownloadInfo(SJSONParser& parser);
    bool GetCurrentDownload(SString& link) const;
    bool GetItemInfo(SPurchaseItemInfo& item) const;
    void SetCurrentDownload(unsigned long index) { m_currentDownload = index; }
    unsigned long GetCurrentDownloadIndex() const { return m_currentDownload; }
    // Makes the item of that link the current one, adding it to the list when it is
    // not there (an item whose install a later run goes on with); the index that was
    // current before, for SetCurrentDownload.
    unsigned long SelectItem(const SPurchaseItemInfo& item);
    // Drops the items the library already holds in full; true when items remain.
    bool FilterInstalledItems();
    void ClearPendingInstalls();
    const std::vector<SPurchaseItemInfo>& GetPendingInstalls() const { return m_pendingInstalls; }
    bool HasPendingInstalls() const { return m_bHasPendingInstalls; }
    // Installs every pending item through the update manager (the store builds each
    // package first), rescans the library once when any was installed, empties the
    // list and refreshes the cart.
    void GetNewPurchases();
    // Asks the store for the pending items and offers them; a message when nobody is
    // logged in or nothing is pending. True when the user chose to install.
    bool GetPendingInstalls(juce::Component* parent);
    // Offers the pending items (the update manager's list); installs them when the
    // user chooses to, then empties the list. True when the user chose to install.
    bool ProcessPendingInstalls(juce::Component* parent);
    // Reports every pending item to the store as removed; the list stays.
    void RemovePendingInstalls(SProgressBoxBase* progress = nullptr);
    // Writes the licence codes of an owned-music array into the library; false for
    // text that is not JSON.
    bool ProcessMusicLicenses(const char* json);
    // A store link as the program uses it: a path on the store's secure site, or an
    // absolute address with https in place of http.
    static SString MakeSecureLink(const SString& link);

private:
    SAccountMgr();
    void SetPasswordInternal(const SString& password);
    bool ShowLoginDialog(SLoginDialogBase& dialog, bool closeAfterLogin, bool fetchAfterLogin);
    // The stored login name, scrambled.
    static void StoreUsername(const SString& name);

    SString m_username;
    SString m_password;
    SString m_serverEmail;
    SString m_firstName;
    bool m_bLoggedIn = false;
    ELoginPhase m_eLoginPhase = kLoginPhaseIdle;
    bool m_bLoginRunning = false;
    bool m_bAppModeSet = false;
    unsigned long m_numItemsInCart = 0;
    unsigned long m_numSaved = 0;
    SShoppingCart m_cart;
    std::vector<SPurchaseItemInfo> m_pendingInstalls;
    unsigned long m_currentDownload = 0;
    bool m_bHasPendingInstalls = false;
    SMessageDialogBase* m_pReporter = nullptr;

    static std::unique_ptr<SAccountMgr> s_pInstance;
};
