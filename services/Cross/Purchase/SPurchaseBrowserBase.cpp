// The store page protocol: a page's answer and what the system does with it.
#include "SPurchaseBrowserBase.h"

#include "SAccountMgr.h"
#include "SAsyncListener.h"
#include "SBroadcast.h"
#include "SJSONParser.h"
#include "SLogFile.h"
#include "SPurchaseBrowser.h"

#include <array>
#include <utility>

// The one listener is shared by all browsers, which is why it is static.
std::unique_ptr<SAsyncListener> SPurchaseBrowserBase::s_pListener;
bool SPurchaseBrowserBase::s_bVisible = false;
bool SPurchaseBrowserBase::s_bCookieWarningDisplayed = false;
int32_t SPurchaseBrowserBase::s_instanceCount = 0;

namespace {

// The store's page names and their operations, in the order they are looked up.
constexpr std::array<std::pair<const char*, EOperation>, 14> kPurchasePageTable = {{
    {"login", kOperationLogin},
    {"add", kOperationAdd},
    {"remove", kOperationRemove},
    {"save", kOperationSave},
    {"cart", kOperationCart},
    {"checkout", kOperationCheckout},
    {"checkoutReview", kOperationCheckoutReview},
    {"checkoutProcess", kOperationCheckoutProcess},
    {"ovdl", kOperationOvdl},
    {"pendingInstalls", kOperationPendingInstalls},
    {"completedInstall", kOperationCompletedInstall},
    {"password", kOperationPassword},
    {"musicowned", kOperationMusicOwned},
    {"close", kOperationClose},
}};

// Compares ASCII letters without regard to case. Both texts must end together: "add" against
// "added" stops after three characters and gives false, as the second text goes on.
bool PurchaseEqualNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A member's text; empty when it is missing.
std::string PurchaseMemberText(SJSONParser& parser, const char* name, JSONNode* node = nullptr)
{
    JSONNode* child = parser.GetChildNamed(name, node);
    return child ? child->AsString() : std::string();
}

// A member as a number; -1 when it is missing.
int32_t PurchaseMemberCount(SJSONParser& parser, const char* name)
{
    JSONNode* child = parser.GetChildNamed(name);
    // -1 keeps a missing count apart from a real zero, which ProcessServerPage needs to tell an
    // emptied cart from a page that says nothing about it.
    return child ? child->AsInt() : -1;
}

} // namespace

SPurchaseBrowserBase::SPurchaseBrowserBase()
{
    // Called for its effect: the listener has to exist before a browser can report its completion.
    GetListener();
}

SPurchaseBrowserBase::~SPurchaseBrowserBase() = default;

// Copies what the listener needs after it has deleted the browser.
void SPurchaseBrowserBase::GetSaveFields(SSaveFields& fields) const
{
    fields.m_eBrowserType = m_eBrowserType;
    fields.m_result = m_result;
    fields.m_bCanceled = m_bCanceled;
}

// Ends the wait for the page by clearing the loop's flag. Without a running loop it does nothing,
// and calling it twice does no more than calling it once.
void SPurchaseBrowserBase::FinishBrowser()
{
    if (m_bLoopRunning)
        m_bKeepLooping = false;
}

void SPurchaseBrowserBase::SetError(long code, const SString& text)
{
    m_errorCode = code;
    m_errorString = text;
}

// Keeps the first error: a code or a text that is already set stops a later one from replacing it.
void SPurchaseBrowserBase::SetErrorMaybe(long code, const SString& text)
{
    if (m_errorCode == 0 && m_errorString.IsEmpty())
        SetError(code, text);
}

// Looks the page name up without regard to case. An unknown or empty name gives kOperationDefault,
// for which OperationLogic does nothing.
EOperation SPurchaseBrowserBase::GetOperationForString(const std::string& name)
{
    for (const auto& [page, operation] : kPurchasePageTable)
        if (PurchaseEqualNoCase(name, page))
            return operation;
    return kOperationDefault;
}

bool SPurchaseBrowserBase::SuccessToBool(const std::string& status)
{
    return PurchaseEqualNoCase(status, "success");
}

// An empty text can mean a missing tag or a tag with empty content; found tells the two apart, and
// callers treat them differently.
std::string SPurchaseBrowserBase::PageMeta(const char16_t* name, bool& found)
{
    found = false;
    const SString content = GetPageMetaTag(SString(name), found);
    return found ? content.ToUTF8() : std::string();
}

// Takes a loaded page's answer, processes it, and ends the browser's wait where needed. The return
// value tells whether the page was understood, not whether the store's operation succeeded.
bool SPurchaseBrowserBase::HandlePageLoad(const SString& response, EBrowser_Error navigationError)
{
    // A canceled browser is marked as handled without a broadcast, so its page changes nothing in
    // the account.
    if (m_bCanceled) {
        FinishBrowser();
        m_bPageHandled = true;
        return false;
    }
    const std::string text = response.ToUTF8();
    bool processed = false;
    if (!text.empty())
        processed = ProcessServerPage(text);
    else if (m_eBrowserType == kBrowserDisplayWebpage)
        processed = true; // an ordinary web page needs no answer
    // A navigation error counts only if no usable answer arrived. An error text or code that is
    // already set is kept.
    if (navigationError != kBrowserNoError && !processed) {
        m_result = kResultConnectionProblem;
        if (m_errorString.IsEmpty())
            m_errorString = kConnectionProblemText;
        if (m_errorCode == 0)
            m_errorCode = kErrorConnection;
        FinishBrowser();
    }
    // A hidden browser is done after its first page, answered or not.
    if (!m_bDisplayed)
        FinishBrowser();
    // The listener that receives this deletes the browser and sets m_bPageHandled itself before
    // doing so. No member may be touched after the broadcast, so the return below uses only a
    // local value.
    if (m_bAsync)
        SBroadcast::Get()->Broadcast(kMsgAsyncBrowserCompleted, true, nullptr, static_cast<SPurchaseBrowser*>(this),
                                     nullptr);
    else
        m_bPageHandled = true;
    return processed;
}

// Reads the fields common to the store's answers and then runs the step for the named operation.
// False means that the text was not readable JSON; a readable answer gives true even when its
// status is a failure.
bool SPurchaseBrowserBase::ProcessServerPage(const std::string& text)
{
    SJSONParser parser(text.c_str());
    if (!parser.IsReady())
        return false;
    // These three members have to be set before OperationLogic, whose steps read them instead of
    // the parser.
    m_eOperation = GetOperationForString(PurchaseMemberText(parser, "req"));
    m_bSuccess = SuccessToBool(PurchaseMemberText(parser, "status"));
    m_resp = PurchaseMemberText(parser, "resp");

    const int32_t items = PurchaseMemberCount(parser, "itemcount");
    const int32_t saved = PurchaseMemberCount(parser, "savedcount");
    // The counts are left alone when both are missing; if only one is there, the other becomes 0.
    // An "itemcount" of 2 without a "savedcount" sets 2 items and 0 saved.
    if (items >= 0 || saved >= 0)
        SAccountMgr::Get()->SetNumItemsInCart(static_cast<unsigned long>(items < 0 ? 0 : items),
                                              static_cast<unsigned long>(saved < 0 ? 0 : saved), false);

    // The user and the server's message come before the operation. A message stored now is kept by
    // SetErrorMaybe, so a general build error does not replace it.
    ExtractUserInfo(parser);
    CheckForServerErrorString(parser);
    OperationLogic(parser);
    return true;
}

// An answer without "email" leaves the account's user as it is.
void SPurchaseBrowserBase::ExtractUserInfo(SJSONParser& parser)
{
    JSONNode* email = parser.GetChildNamed("email");
    if (email == nullptr)
        return;
    std::string address = email->AsString();
    std::string name = PurchaseMemberText(parser, "name");
    // The store can send the word null as a text; it then means no user, so the name is emptied
    // along with the address.
    if (address == "null") {
        address.clear();
        name.clear();
    }
    SAccountMgr* account = SAccountMgr::Get();
    account->UpdateServerLogin(SString::FromUTF8Lenient(address), SString::FromUTF8Lenient(name));
    // The store confirms the login name it knows the user by. Its "pwd" is never taken:
    // a password is only ever what the user typed, kept where the user chose to keep it.
    JSONNode* user = parser.GetChildNamed("user");
    if (user != nullptr && user->GetType() == JSONNode::eType::kObject && user->ChildNamed("email") != nullptr &&
        user->ChildNamed("pwd") != nullptr)
        account->SetUsername(SString::FromUTF8Lenient(user->ChildNamed("email")->AsString()));
}

// Takes the store's message for the user as the error, unless an error text is already set. Only a
// non-empty JSON string counts; a missing or differently typed member is passed over.
void SPurchaseBrowserBase::CheckForServerErrorString(SJSONParser& parser)
{
    if (!m_errorString.IsEmpty())
        return;
    JSONNode* user = parser.GetChildNamed("user");
    if (user == nullptr || user->GetType() != JSONNode::eType::kObject)
        return;
    JSONNode* message = user->ChildNamed("show_message");
    if (message == nullptr || message->GetType() != JSONNode::eType::kString || message->AsString().empty())
        return;
    m_errorString = SString::FromUTF8Lenient(message->AsString());
    m_errorCode = kErrorServerMessage;
}

// Chooses the step by the operation read from the page. Operations without a case, such as
// checkout and password, need nothing beyond the common fields.
void SPurchaseBrowserBase::OperationLogic(SJSONParser&)
{
    switch (m_eOperation) {
    case kOperationLogin:
        // The cart is read only when the store confirms the login, so a refused login leaves the
        // saved cart alone.
        if (CheckLoginResults())
            UpdateCartContents();
        break;
    case kOperationAdd:
        // Only an answer of "added" leads to reading the cart again.
        if (PurchaseEqualNoCase(m_resp, "added"))
            UpdateCartContents();
        break;
    case kOperationRemove:
    case kOperationSave:
    case kOperationCart:
        UpdateCartContents();
        break;
    case kOperationCheckoutProcess:
        GetPurchaseInfo();
        break;
    case kOperationOvdl:
        ReadBuildStatus();
        break;
    case kOperationPendingInstalls:
        ReadPendingInstalls();
        break;
    case kOperationMusicOwned:
        ExtractMusicLicenses();
        break;
    case kOperationClose:
        FinishBrowser();
        break;
    default:
        break;
    }
}

// Turns the status and the answer text into a login result. Success with "logged in" is a login,
// with "register" a request to register, and with any other text a refusal; without success the
// result stays kResultLoginNotSuccessful.
bool SPurchaseBrowserBase::CheckLoginResults()
{
    long result = kResultLoginNotSuccessful;
    bool loggedIn = false;
    if (m_bSuccess) {
        if (PurchaseEqualNoCase(m_resp, "logged in")) {
            result = kResultLoggedIn;
            loggedIn = true;
        } else if (PurchaseEqualNoCase(m_resp, "register")) {
            result = kResultLoginRegister;
        } else {
            result = kResultLoginRefused;
        }
    }
    // A login page can also turn up in a browser opened for something else, whose own result must
    // not be overwritten.
    if (m_eBrowserType == kBrowserLogin || m_eBrowserType == kBrowserAsyncLogin)
        m_result = result;
    return loggedIn;
}

// Passes the cart from the page's meta tag to the account. Without the tag, the saved cart stays
// as it was.
bool SPurchaseBrowserBase::UpdateCartContents()
{
    bool found = false;
    const std::string cart = PageMeta(kMetaCart, found);
    if (!found)
        return false;
    return SAccountMgr::Get()->SaveCartContents(cart.c_str());
}

// Reads what a finished checkout bought: the links to install and the licences. It returns true if
// either was found.
bool SPurchaseBrowserBase::GetPurchaseInfo()
{
    bool read = false;
    bool found = false;
    const std::string links = PageMeta(kMetaOvdl, found);
    if (found) {
        // An empty tag is a valid answer with nothing to install, so it counts as read but does
        // not mark the purchase as completed.
        if (links.empty()) {
            read = true;
        } else {
            SJSONParser parser(links.c_str());
            if (parser.IsReady()) {
                SAccountMgr::Get()->SavePurchasedLinks(parser);
                m_bPurchaseCompleted = true;
                read = true;
            }
        }
    }
    // Kept apart from the return line, where || would skip reading the licences once the links had
    // been read.
    const bool licences = ExtractMusicLicenses();
    return read || licences;
}

// Reads how far the store is with building a download and sets m_result to match. Only "built"
// returns true; "building" returns false too, so a caller must look at m_result to tell it from a
// failure.
bool SPurchaseBrowserBase::ReadBuildStatus()
{
    bool built = false;
    bool found = false;
    // The tag is looked up only after a successful answer; otherwise found stays false and the
    // build counts as failed.
    const std::string content = m_bSuccess ? PageMeta(kMetaOvdl, found) : std::string();
    SJSONParser parser(found ? content.c_str() : nullptr);
    JSONNode* status = found && parser.IsReady() ? parser.GetChildNamed("dlstatus") : nullptr;
    // A missing, differently typed or empty "dlstatus" is a failed build, with no error text set
    // here.
    if (status == nullptr || status->GetType() != JSONNode::eType::kObject || status->Size() == 0) {
        m_result = kResultBuildFailed;
    } else {
        const std::string state = PurchaseMemberText(parser, "status", status);
        const std::string detail = PurchaseMemberText(parser, "content", status);
        if (PurchaseEqualNoCase(state, "built")) {
            m_result = kResultBuilt;
            // SaveDownloadInfo asks the parser for "url" without naming a node, so the status
            // object has to be made the current one first.
            parser.SetCurrentNode(status);
            SAccountMgr::Get()->SaveDownloadInfo(parser);
            built = true;
        } else if (PurchaseEqualNoCase(state, "building")) {
            m_result = kResultBuilding;
        } else if (PurchaseEqualNoCase(state, "failed")) {
            m_result = kResultBuildFailed;
            // Without a detail no text is set, and kResultBuildFailed alone reports the failure.
            if (!detail.empty())
                SetErrorMaybe(
                    kErrorServerMessage,
                    SString::Formatted(u"Error building your purchase: %s. Please contact customer support.", detail));
        } else {
            // The text is put together in parts: state "queued" with detail "x" gives "Error:
            // unknown build status 'queued' detail 'x'. Please contact customer support."
            SString text = SString::Formatted(u"Error: unknown build status '%s'", state);
            if (!detail.empty())
                text = SString::Formatted(u"%s detail '%s'", text, detail);
            text += u". Please contact customer support.";
            SetErrorMaybe(kErrorUnknownBuildStatus, text);
            m_result = kResultBuildFailed;
        }
    }
    // Each outcome ends the wait, including "building"; asking again is left to the caller.
    FinishBrowser();
    return built;
}

// Reads the list of purchases still to be installed and hands it to SavePurchasedLinks.
bool SPurchaseBrowserBase::ReadPendingInstalls()
{
    // Set first, so that each early return below reports an unreadable list without setting it
    // again.
    m_result = kResultPendingUnreadable;
    if (!m_bSuccess)
        return false;
    bool found = false;
    const std::string content = PageMeta(kMetaPendingInstalls, found);
    if (!found)
        return false;
    // An empty tag is a successful listing with nothing to parse, whereas a missing tag is a
    // failure.
    if (content.empty()) {
        m_result = kResultPendingListed;
        return true;
    }
    SJSONParser parser(content.c_str());
    if (!parser.IsReady())
        return false;
    SAccountMgr::Get()->SavePurchasedLinks(parser);
    m_result = kResultPendingListed;
    return true;
}

// Passes the owned-music tag to the account and logs the time taken. The return value tells that
// the tag was there, not that its content could be read.
bool SPurchaseBrowserBase::ExtractMusicLicenses()
{
    bool found = false;
    const std::string content = PageMeta(kMetaMusicOwned, found);
    if (!found)
        return false;
    const STimer timer;
    SAccountMgr::Get()->ProcessMusicLicenses(content.c_str());
    SLogFile::Get()->Log(
        SString::Formatted(u"  License parse time: %0.2f sec", timer.GetElapsedMilliseconds() / 1000.0));
    return true;
}

// Gives a readable name for a browser type. A value without a case falls through to the empty
// string, so the result is never null.
const char* SPurchaseBrowserBase::GetBrowserTypeName(EBrowserType type)
{
    switch (type) {
    case kBrowserNone:
        return "None";
    case kBrowserStartupAsyncCartCheck:
        return "Startup async cart check";
    case kBrowserAsyncLogin:
        return "Async login";
    case kBrowserAsyncCartCheck:
        return "Async cart check";
    case kBrowserAsyncPendingInstalls:
        return "Async pending installs";
    case kBrowserLogin:
        return "Login";
    case kBrowserAddCue:
        return "Add cue";
    case kBrowserUpgradeCue:
        return "Upgrade cue license";
    case kBrowserHiddenCartCheck:
        return "Hidden cart check";
    case kBrowserViewCart:
        return "View cart";
    case kBrowserBuildDownload:
        return "Build download";
    case kBrowserPendingInstallsList:
        return "Pending installs list";
    case kBrowserInstallCompleteRemove:
        return "Install complete remove";
    case kBrowserForgotPassword:
        return "Forgot password page";
    case kBrowserDisplayWebpage:
        return "Display webpage";
    case kBrowserQueryAllLicenses:
        return "Query all licenses";
    }
    return "";
}
