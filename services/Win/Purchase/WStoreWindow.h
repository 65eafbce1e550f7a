// WStoreWindow: the "Store" window the user shops in, a WebKitGTK web view in a
// GTK window beside JUCE's (the layer of WHTMLDlg).
//
// RunModal shows one address and returns once the window closes: through its close
// box, Close, or the owner's 250 ms timer answering false. Meanwhile GLib's main
// context and JUCE's message loop are pumped in turn and JUCE's windows take no
// input.
//
// Each top-level page that finishes loading is reported to the owner once, with its
// final address and its "meta" elements (name and raw content, read by a script in
// a world of its own, so the page's scripts cannot stand in for the reading);
// "about:blank" is not reported. A load that fails, and a page whose HTTP status is
// 400 or more, is reported with its status (SPurchaseBrowser's navigation statuses
// for failed transfers); a page that shows nothing within the load time-out is
// stopped and reported as timed out. Until the first page shows, the window shows a
// page of its own that says it connects to the store. Links, redirects and pages opening windows load in this
// view; the page has no context menu.
//
// Cookies: the window's web context keeps its cookies in the store's cookie jar
// (WStoreCookieJar's cookies.txt file, WebKit's text storage), and the jar's session
// cookies, which that format does not carry across, are handed over before the
// first load; once the window closes, the store's cookies as the window left them
// replace those of the jar. So a hidden login's session is the window's, and a
// logout in either is the other's.
//
// HTTPS: certificates are checked as the system checks them; when the program
// trusts an authority of its own (SHttpTransfer::GetCertificateAuthorityFile), a
// certificate that this authority verifies for the page's host is also accepted.
//
// User-interface thread only; one window at a time.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class WStoreWindow {
public:
    static constexpr const char* kTitle = "Store";
    // Sizes before the user interface's scale.
    static constexpr int kWidth = 940;
    static constexpr int kHeight = 725;
    static constexpr int kMinWidth = 500;
    static constexpr int kMinHeight = 600;
    static constexpr int kTimerMs = 250;
    // How long a page may take before anything of it shows.
    static constexpr int kLoadTimeoutMs = 30000;

    using Metas = std::vector<std::pair<std::string, std::string>>;

    class Owner {
    public:
        virtual ~Owner() = default;
        // A top-level page has loaded: its final address, its meta elements, and 0
        // or the status its load failed with.
        virtual void StorePageLoaded(const std::string& url, const Metas& metas, long failedStatus) = 0;
        // The window's timer: false closes the window.
        virtual bool StoreKeepRunning() = 0;
    };

    explicit WStoreWindow(Owner& owner);
    WStoreWindow(const WStoreWindow&) = delete;
    WStoreWindow& operator=(const WStoreWindow&) = delete;
    ~WStoreWindow();

    // Shows the address until the window closes: 0 when the window was shown, -1 when
    // it could not be (no display, or the web process could not start).
    int RunModal(const std::string& url);
    void Close();

    // ---- While it shows (tests)
    // The address the view shows.
    std::string GetURL() const;
    // The window's size in pixels.
    void GetSize(int& width, int& height) const;
    // The web view's top-left corner on the screen; false while it is not shown.
    bool GetViewOrigin(int& x, int& y) const;
    // Runs a script in the page (in the page's own world) and gives its result as
    // text (the error's text when it failed); false when it failed or the time ran out.
    bool RunScript(const std::string& script, std::string& result, int timeoutMs = 5000);
    // Pumps both loops until the condition holds or the time is up; whether it held.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs);
    // Writes what the window shows to a PNG file.
    bool SaveSnapshot(const std::string& path) const;

    // The load time-out (tests shorten it); 0 or less brings back kLoadTimeoutMs.
    static void SetLoadTimeout(int milliseconds);

    // Called after each page report, with the reported address (an empty function: none).
    using PageHook = std::function<void(WStoreWindow&, const std::string& url)>;
    static void SetPageHook(PageHook hook);

private:
    struct Impl;
    bool Create();
    // Hands the jar's cookies to the window's context, and takes them back.
    void ShareJarCookies();
    void TakeBackCookies();
    // RunScript in a world of the page's (null: the page's own).
    bool RunScriptIn(const char* world, const std::string& script, std::string& result, int timeoutMs);

    Owner& m_Owner;
    Impl* m_pImpl = nullptr;
};
