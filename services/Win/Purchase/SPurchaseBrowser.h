// SPurchaseBrowser: the platform half of a store browser. Pages load through
// WStorePageLoader (libcurl's multi interface, the store's cookie jar) while the
// message loop goes on:
//   - a hidden run turns its loop on the calling thread: each turn moves the load on
//     (waiting at most 10 ms for the network) and dispatches the waiting messages of
//     the message loop (at most 500 ms);
//   - an asynchronous browser moves its load on from a 5 ms JUCE timer and returns at
//     once; its completion reaches the SAsyncListener as broadcast message 37.
// Once a page has loaded, its answer is read from the page's "meta" elements
// (WStorePageMeta) and handed to HandlePageLoad - only for a page whose final
// address is https on the store's host, so that a redirect to another host, or to
// http, yields a page without an answer. A failed transfer or an HTTP status of 400
// and above is a navigation error, reported with the code and text the user sees.
//
// A displayed run shows the "Store" window (WStoreWindow) until the user closes it or
// the run ends (the store's "close" page, FinishBrowser, a cancel): each page it
// reports is handled as above (answers only from https pages of the store's host),
// and its 250 ms timer keeps the run's loop and a completed purchase going. Only one
// store window shows at a time: a second displayed run returns 131 at once. The
// displayed operations load their pages without a form body.
//
// The destructor stops the load and the timer, takes the browser out of the
// asynchronous slot when it holds it, and drops a completion message still queued
// for it, so nothing reaches a browser that is gone.
//
// User-interface thread only.
#pragma once

#include "SPurchaseBrowserBase.h"
#include "WStorePageLoader.h"
#include "WStorePageMeta.h"
#include "WStoreWindow.h"

#include <memory>
#include <optional>

class SPurchaseBrowser : public SPurchaseBrowserBase, private WStoreWindow::Owner {
public:
    // The navigation statuses of failed transfers (the web's own statuses stand for
    // themselves): timed out, could not connect, any other failure.
    static constexpr long kNavigateTimedOut = static_cast<int32_t>(0x800C000BU);
    static constexpr long kNavigateCannotConnect = static_cast<int32_t>(0x800C0004U);
    static constexpr long kNavigateFailed = static_cast<int32_t>(0x800C0008U);

    SPurchaseBrowser();
    ~SPurchaseBrowser() override;

    // The text the user sees for a navigation status.
    static SString GetNavigationErrorText(long status);
    // Whether an address is https on the store's host and port (SLocation's secure site).
    static bool IsStoreAddress(const std::string& url);

    // The store window's timer: one turn of the run's loop, then a completed purchase
    // is serviced; whether the window stays open.
    bool KeepModalDialogRunning();

protected:
    bool InitBrowser(juce::Component* parent) override;
    bool Show() override;
    bool OpenURL(const SString& address, const SString& body) override;
    ELoopContinue LoopSetup() override;
    ELoopContinue Loop() override;
    void LoopTeardown(ELoopContinue value, bool displayed) override;
    bool Close(ELoopContinue value, bool displayed) override;
    void PlatformCancel() override;
    SString GetPageMetaTag(const SString& name, bool& found) override;
    void DelayWhileHandlingEvents(double seconds) override;
    bool CheckCookiesAllowed() override { return true; }
    void RunBrowserInternal(bool displayed, juce::Component* parent, const SString& address,
                            const SString& body) override;

private:
    class Pump;
    friend class Pump;

    // The store window's reports.
    void StorePageLoaded(const std::string& url, const WStoreWindow::Metas& metas, long failedStatus) override;
    bool StoreKeepRunning() override { return KeepModalDialogRunning(); }
    // Makes the page the current one; its response meta element, decoded (empty without one).
    SString UsePage(WStorePageMeta page);
    // Records a navigation error's code and text.
    void SetNavigationError(long status);

    // The asynchronous browser's timer: moves the load on.
    void OnPumpTimer();
    // A load is over (or could not start): reads the page and reports it.
    void OnPageLoaded();

    WStorePageLoader m_Loader;
    WStorePageMeta m_Page;
    std::unique_ptr<Pump> m_pPump;
    // The store window of a displayed run, while it shows.
    WStoreWindow* m_pWindow = nullptr;
    // A load that could not start, reported at the loop's next turn.
    bool m_bStartFailed = false;
};
