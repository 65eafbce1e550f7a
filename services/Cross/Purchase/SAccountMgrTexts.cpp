// The account's texts and the states of the store buttons.
#include "SAccountMgr.h"

#include "SCueInfo.h"
#include "SPurchaseBrowserBase.h"

namespace {

constexpr const char16_t* kAccountNotLoggedIn = u"Not logged in";
constexpr const char16_t* kAccountLoggingIn = u"Logging in...";
constexpr const char16_t* kAccountGettingLicenses = u"Getting licenses...";
constexpr const char16_t* kAccountCheckingDownloads = u"Checking downloads...";
constexpr const char16_t* kAccountHi = u"Hi %s!";
constexpr const char16_t* kAccountLoggedInAs = u"Currently logged in as  %s";
constexpr const char16_t* kAccountStartupHi = u"Hi %s! Now logged into your Orvalon account.";
constexpr const char16_t* kAccountStartupLogIn = u"If you have a Orvalon account, you can log in now:";
constexpr const char16_t* kAccountPleaseWait = u"Please wait...";
constexpr const char16_t* kAccountNotYou = u"Not %s? Log out";
constexpr const char16_t* kAccountLogInLink = u"Log in";
constexpr const char16_t* kAccountConnecting = u"Connecting...";
constexpr const char16_t* kAccountLogInButton = u"Log In";
constexpr const char16_t* kAccountLoggedInButton = u"Logged In";
// GetCartButtonState takes this text for exactly one item and the next one for larger counts.
constexpr const char16_t* kAccountItem = u"%d Item";
constexpr const char16_t* kAccountItems = u"%d Items";
constexpr const char16_t* kAccountSaved = u"%d Saved";
constexpr const char16_t* kAccountEmpty = u"Empty";
constexpr const char16_t* kAccountAddToCart = u"Add to Cart";
constexpr const char16_t* kAccountAddToCartTip = u"Add selected cue to shopping cart";
constexpr const char16_t* kAccountUpgrade = u"Upgrade License";
constexpr const char16_t* kAccountUpgradeTip = u"Upgrade to the widest license for selected cue";
constexpr const char16_t* kAccountOwned = u"Owned";
constexpr const char16_t* kAccountInCart = u"In Cart";
constexpr const char16_t* kAccountInsert = u"Insert Clip";
constexpr const char16_t* kAccountInsertTip = u"Insert selected cue to timeline";
constexpr const char16_t* kAccountSend = u"Send";
constexpr const char16_t* kAccountSendTip = u"Send to plug-in host";

// A cue the store sells (its cue id is the store's).
bool AccountIsStoreCue(const SCueInfo& cue)
{
    return cue.GetID() > 0;
}

// Tells whether a plug-in host is there to receive a clip. kPlugInStudio counts only while the
// manager is running, the other types as soon as they are active. NeedsPluginUI applies the same
// rule, so the two have to change together.
bool AccountPluginHostAttached()
{
    SPluginManagerSubBase* manager = SPluginManagerSubBase::GetExistingInstance();
    if (manager == nullptr)
        return false;
    const ePlugInType type = manager->ActivePlugin();
    return type != kPlugInNone && (type != kPlugInStudio || manager->IsRunning());
}

} // namespace

// Uses the login name, while the greetings below use the first name.
SString SAccountMgr::GetLoggedInAs() const
{
    return m_bLoggedIn ? SString::Formatted(kAccountLoggedInAs, m_username) : SString(kAccountNotLoggedIn);
}

// The running login phase decides before the login state does: while licences are fetched the user
// is already logged in, yet sees the progress text. The idle and done phases fall to the default,
// which greets the user or says that nobody is logged in.
SString SAccountMgr::GetZVWelcomeText() const
{
    switch (m_eLoginPhase) {
    case kLoginPhaseLoggingIn:
        return SString(kAccountLoggingIn);
    case kLoginPhaseGettingLicenses:
        return SString(kAccountGettingLicenses);
    case kLoginPhaseCheckingDownloads:
        return SString(kAccountCheckingDownloads);
    default:
        return m_bLoggedIn ? SString::Formatted(kAccountHi, m_firstName) : SString(kAccountNotLoggedIn);
    }
}

SString SAccountMgr::GetStartupWelcome() const
{
    return m_bLoggedIn ? SString::Formatted(kAccountStartupHi, m_firstName) : SString(kAccountStartupLogIn);
}

SString SAccountMgr::GetChangeLoginText() const
{
    // ChangeLogin returns at once during the start-up check, so the link asks the user to wait
    // instead of offering it.
    if (SPurchaseBrowserBase::IsStartupCheckRunning())
        return SString(kAccountPleaseWait);
    return m_bLoggedIn ? SString::Formatted(kAccountNotYou, m_firstName) : SString(kAccountLogInLink);
}

// Being logged in wins over a running check for the text, but either one disables the button. With
// a check running after the login, it reads "Logged In" and is disabled.
void SAccountMgr::GetStartupLoginButtonState(SString& text, bool& enabled) const
{
    const bool checking = SPurchaseBrowserBase::IsStartupCheckRunning();
    if (m_bLoggedIn)
        text = kAccountLoggedInButton;
    else if (checking)
        text = kAccountConnecting;
    else
        text = kAccountLogInButton;
    enabled = !checking && !m_bLoggedIn;
}

// Describes the cart by its item count, or by the saved count when there are no items. Two items
// and three saved give "2 Items", no items and three saved give "3 Saved", and one item gives "1
// Item".
void SAccountMgr::GetCartButtonState(SString& text, bool& enabled) const
{
    enabled = !SPurchaseBrowserBase::IsStartupCheckRunning();
    const int32_t items = static_cast<int32_t>(m_numItemsInCart);
    const int32_t saved = static_cast<int32_t>(m_numSaved);
    if (items == 0 && saved == 0) {
        text = kAccountEmpty;
        // An empty cart disables the button even when no start-up check is running.
        enabled = false;
    } else if (items == 0) {
        text = SString::Formatted(kAccountSaved, saved);
    } else {
        text = SString::Formatted(items == 1 ? kAccountItem : kAccountItems, items);
    }
}

// An owned store cue gets the upgrade button and any other cue the cart button, which is enabled
// only for store cues.
void SAccountMgr::GetAddUpgradeButtonState(const SCueInfo& cue, SString& text, SString& tooltip, bool& enabled) const
{
    if (AccountIsStoreCue(cue) && cue.IsOwned()) {
        text = kAccountUpgrade;
        tooltip = kAccountUpgradeTip;
        // The comparison ignores case, so "w" and "W" both disable the upgrade. The text still
        // says "Upgrade License" then.
        enabled = cue.GetLicenseCode().CompareIgnoreCase(SString(u"W")) != 0;
        return;
    }
    text = kAccountAddToCart;
    tooltip = kAccountAddToCartTip;
    enabled = AccountIsStoreCue(cue);
}

// Works out the state and the text separately. The button is enabled for a purchasable store cue
// that is not owned, once no start-up check runs; the text looks at ownership first and then at
// the cart.
void SAccountMgr::GetPurchaseButtonState(const SCueInfo& cue, SString& text, bool& enabled) const
{
    const bool storeCue = AccountIsStoreCue(cue);
    enabled = !SPurchaseBrowserBase::IsStartupCheckRunning() && storeCue && !cue.IsOwned() && cue.IsPurchasable();
    if (storeCue && cue.IsOwned())
        text = kAccountOwned;
    else if (storeCue && m_cart.ContainsCue(cue.GetID()))
        text = kAccountInCart;
    else
        text = kAccountAddToCart;
}

// Offers to send or insert an owned store cue. In every other case the action is none and the
// button is disabled.
void SAccountMgr::GetStoreActionButtonState(const SCueInfo& cue, SString& text, bool& enabled, eTempestoAction& action,
                                            SString& tooltip) const
{
    if (!SPurchaseBrowserBase::IsStartupCheckRunning() && AccountIsStoreCue(cue) && cue.IsOwned()) {
        // Only needed as the output argument of NeedsPluginUI; its value is not used here.
        ePlugInType type = kPlugInNone;
        enabled = true;
        if (NeedsPluginUI(type)) {
            text = kAccountSend;
            tooltip = kAccountSendTip;
            action = kTempestoActionSend;
        } else {
            text = kAccountInsert;
            tooltip = kAccountInsertTip;
            action = kTempestoActionInsert;
        }
        return;
    }
    enabled = false;
    action = kTempestoActionNone;
    // The disabled button still shows the text that fits the host, so its label does not change
    // when an owned cue is selected.
    const bool host = AccountPluginHostAttached();
    text = host ? kAccountSend : kAccountInsert;
    tooltip = host ? kAccountSendTip : kAccountInsertTip;
}

// Tells whether a clip goes to a plug-in host, and which type is active. Without a plug-in
// manager, type keeps the value the caller gave it, so the caller should set it first.
bool SAccountMgr::NeedsPluginUI(ePlugInType& type)
{
    SPluginManagerSubBase* manager = SPluginManagerSubBase::GetExistingInstance();
    if (manager == nullptr)
        return false;
    type = manager->ActivePlugin();
    if (type == kPlugInNone)
        return false;
    // For kPlugInStudio an active type is not enough; the manager must also be running.
    if (type != kPlugInStudio)
        return true;
    return manager->IsRunning();
}
