/*
 * Drives one store page load at a time and turns its outcome into an answer or an error for the
 * base class. Three drivers move things on: Loop for a hidden run, the Pump timer for an
 * asynchronous one, and the window's timer through KeepModalDialogRunning for a displayed one. The
 * first two end in OnPageLoaded, the window in StorePageLoaded, and both pass through UsePage to
 * HandlePageLoad. They share m_Page, which holds the current page, and m_bKeepLooping, which
 * decides whether a run goes on.
 */
#include "SPurchaseBrowser.h"

#include "SAsyncListener.h"
#include "SBroadcast.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "WSystemUtilities.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kPurchaseBrowserNetworkWaitMs = 10;
constexpr uint32_t kPurchaseBrowserPumpLimitMs = 500;
constexpr int kPurchaseBrowserTimerMs = 5;

} // namespace

// The browser owns its pump, so the reference stays valid for as long as the timer can fire.
class SPurchaseBrowser::Pump : public juce::Timer {
public:
    explicit Pump(SPurchaseBrowser& owner) : m_Owner(owner) {}
    ~Pump() override { stopTimer(); }
    void timerCallback() override { m_Owner.OnPumpTimer(); }

private:
    SPurchaseBrowser& m_Owner;
};

SPurchaseBrowser::SPurchaseBrowser() = default;

SPurchaseBrowser::~SPurchaseBrowser()
{
    // The pump goes first, so that no timer call can reach the loader once it is cancelled.
    m_pPump.reset();
    m_Loader.Cancel();
    if (s_pListener)
        s_pListener->ForgetBrowser(this);
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->DeleteMsgsHavingParam1(this);
}

SString SPurchaseBrowser::GetNavigationErrorText(long status)
{
    // Everything not listed shares the default text, including kNavigateCannotConnect and web
    // statuses such as 404.
    switch (status) {
    case kNavigateTimedOut:
        return SString(u"Unable to access the internet. The connection timed out. Please make sure Tenorfield Pro is "
                       u"allowed to access the internet.");
    case 500:
        return SString(u"Unable to log in - there was an error connecting to the Orvalon server.");
    case 504:
        return SString(u"Unable to log in - The server timed out waiting for a gateway.");
    default:
        return SString(u"Unable to access the internet. Please verify your connection is active and that Tenorfield "
                       u"Pro is allowed to access the internet.");
    }
}

bool SPurchaseBrowser::IsStoreAddress(const std::string& url)
{
    std::string scheme;
    std::string host;
    long port = 0;
    // The port counts as well as the host: the store's host on another port is refused. If the
    // store's own address does not parse, no address is accepted.
    if (!WStorePageLoader::SplitURL(url, scheme, host, port) || scheme != "https")
        return false;
    std::string storeScheme;
    std::string storeHost;
    long storePort = 0;
    return WStorePageLoader::SplitURL(SLocation::GetURL(kUrlSecureSite).ToUTF8(), storeScheme, storeHost, storePort) &&
           host == storeHost && port == storePort;
}

bool SPurchaseBrowser::InitBrowser(juce::Component*)
{
    return true;
}

bool SPurchaseBrowser::Show()
{
    return false;
}

bool SPurchaseBrowser::OpenURL(const SString& address, const SString& body)
{
    // Empties the page before the load starts, so that GetPageMetaTag cannot answer from the
    // previous page in the meantime.
    m_Page = WStorePageMeta();
    m_bStartFailed = false;
    if (!m_Loader.Start(address, body.ToUTF8())) {
        m_bStartFailed = true;
        return false;
    }
    if (m_bAsync) {
        // The pump is created once and used again for later loads; startTimer simply restarts it.
        if (!m_pPump)
            m_pPump = std::make_unique<Pump>(*this);
        m_pPump->startTimer(kPurchaseBrowserTimerMs);
    }
    return true;
}

ELoopContinue SPurchaseBrowser::LoopSetup()
{
    return kLoopContinue;
}

ELoopContinue SPurchaseBrowser::Loop()
{
    if (m_bCanceled)
        return kLoopStop;
    // Returning here also skips the message pumping below, which m_bKeepLooping would otherwise
    // start from inside the window's own modal run.
    if (m_pWindow != nullptr)
        return kLoopContinue; // the window loads its pages itself
    if (m_bStartFailed) {
        // Cleared before the report, so that the failure is reported once and a load started while
        // the page is handled can set it again.
        m_bStartFailed = false;
        OnPageLoaded();
    } else if (m_Loader.IsLoading()) {
        if (m_Loader.Perform(kPurchaseBrowserNetworkWaitMs))
            OnPageLoaded();
    } else if (!m_bDisplayed) {
        // Nothing loads any more, so no page will end this loop.
        return kLoopStop;
    }
    // Read only after the page was handled, so a run which that page has ended does not pump once
    // more.
    if (m_bKeepLooping)
        WSystemUtilities::PumpMessages(kPurchaseBrowserPumpLimitMs);
    return kLoopContinue;
}

void SPurchaseBrowser::LoopTeardown(ELoopContinue, bool) {}

bool SPurchaseBrowser::Close(ELoopContinue, bool)
{
    if (m_bDisplayed && m_pWindow != nullptr)
        m_pWindow->Close();
    return true;
}

bool SPurchaseBrowser::KeepModalDialogRunning()
{
    // The purchase is serviced even when the loop has just stopped, and the flag is read last, so
    // that ServicePurchase can also end the run.
    if (Loop() != kLoopContinue)
        m_bKeepLooping = false;
    ServicePurchase();
    return m_bKeepLooping;
}

void SPurchaseBrowser::SetNavigationError(long status)
{
    SetError(status, GetNavigationErrorText(status));
}

void SPurchaseBrowser::StorePageLoaded(const std::string& url, const WStoreWindow::Metas& metas, long failedStatus)
{
    // The error is recorded before HandlePageLoad runs. A failed page is still handed on, but as
    // an empty one, so it never yields an answer.
    if (failedStatus != 0)
        SetNavigationError(failedStatus);
    const SString response =
        UsePage(failedStatus == 0 && IsStoreAddress(url) ? WStorePageMeta(metas) : WStorePageMeta());
    HandlePageLoad(response, failedStatus != 0 ? kBrowserNavigationError : kBrowserNoError);
}

void SPurchaseBrowser::PlatformCancel()
{
    if (m_pPump)
        m_pPump->stopTimer();
    m_Loader.Cancel();
}

void SPurchaseBrowser::OnPumpTimer()
{
    if (!m_Loader.IsLoading()) {
        m_pPump->stopTimer();
        return;
    }
    // Waits 0 ms for the network, because this runs on the message thread. The timer is stopped
    // before the page is reported: if handling the page opens another, OpenURL restarts the timer,
    // and a later stop would halt that new load.
    if (m_Loader.Perform(0)) {
        m_pPump->stopTimer();
        // May lead to this browser's deletion once the completion is delivered, never
        // inside this call: the completion is queued.
        OnPageLoaded();
    }
}

void SPurchaseBrowser::OnPageLoaded()
{
    EBrowser_Error navigation = kBrowserNoError;
    long status = 0;
    // The checks go from the earliest failure to the latest, since an HTTP status means something
    // only after a complete transfer. A reply of 504, for example, gives status 504 and its own
    // text.
    if (!m_Loader.IsDone()) {
        status = kNavigateFailed; // the load did not start
    } else if (m_Loader.TransferFailed()) {
        status = m_Loader.TimedOut() ? kNavigateTimedOut
                                     : (m_Loader.CouldNotConnect() ? kNavigateCannotConnect : kNavigateFailed);
    } else if (m_Loader.GetStatus() >= 400) {
        status = m_Loader.GetStatus();
    }
    if (status != 0) {
        navigation = kBrowserNavigationError;
        SetNavigationError(status);
    }
    // Only the transfer and the address count here, not the HTTP status, so a store page sent with
    // status 500 is reported as an error and its meta elements are still read.
    const bool answered = m_Loader.IsDone() && !m_Loader.TransferFailed() && IsStoreAddress(m_Loader.GetFinalURL());
    const SString response = UsePage(answered ? WStorePageMeta(m_Loader.GetBody()) : WStorePageMeta());
    HandlePageLoad(response, navigation);
}

SString SPurchaseBrowser::UsePage(WStorePageMeta page)
{
    m_Page = std::move(page);
    bool found = false;
    const std::string answer = m_Page.Get(SString(kMetaResponse).ToUTF8(), found);
    return found ? SString::FromUTF8Lenient(answer) : SString();
}

SString SPurchaseBrowser::GetPageMetaTag(const SString& name, bool& found)
{
    const std::string content = m_Page.Get(name.ToUTF8(), found);
    return found ? SString::FromUTF8Lenient(content) : SString();
}

void SPurchaseBrowser::DelayWhileHandlingEvents(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const bool loop = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    while (!m_bCanceled && std::chrono::steady_clock::now() < end) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        // Waits in slices of at most 20 ms, so a cancel is noticed soon: 50 ms take about 20, 20
        // and 10. A remainder below one millisecond truncates to 0 and is raised to 1.
        const uint32_t slice = static_cast<uint32_t>(std::clamp<long long>(left, 1, 20));
        if (loop)
            WSystemUtilities::ForcePumpMessages(slice);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
}

void SPurchaseBrowser::RunBrowserInternal(bool displayed, juce::Component* parent, const SString& address,
                                          const SString& body)
{
    if (!displayed) {
        SPurchaseBrowserBase::RunBrowserInternal(false, parent, address, body);
        return;
    }
    RunBrowserPre(true);
    // RunBrowserPost is called on this path too, so each RunBrowserPre has its counterpart.
    if (m_result == kResultAnotherDisplayed) {
        // Another store window shows: this run opens none.
        RunBrowserPost(true);
        return;
    }
    InitBrowser(parent);
    // These flags must be set before RunModal, because the window's timer calls
    // KeepModalDialogRunning, which returns m_bKeepLooping.
    m_bDisplayed = true;
    m_bLoopRunning = true;
    m_bKeepLooping = true;
    m_Page = WStorePageMeta();
    if (!body.IsEmpty())
        SLogFile::Get()->Log(SString(u"The store window loads its page without the form body."));
    WStoreWindow window(*this);
    // Points to a local object and is reset as soon as RunModal returns; Loop and Close take a
    // non-null pointer as a showing window.
    m_pWindow = &window;
    const int shown = window.RunModal(address.ToUTF8());
    m_pWindow = nullptr;
    m_bLoopRunning = false;
    m_bKeepLooping = false;
    LoopTeardown(kLoopContinue, true);
    if (shown != 0) {
        SetErrorMaybe(kErrorConnection, SString(u"The store window cannot be shown."));
        // A result already set during the run is kept, here and below. A window that could not be
        // shown therefore ends as a connection problem, not as kResultRunEnded.
        if (m_result == kResultNoResult)
            m_result = kResultConnectionProblem;
    }
    if (m_result == kResultNoResult)
        m_result = kResultRunEnded;
    m_bDisplayed = false;
    RunBrowserPost(true);
}
