// Compiled on its own (not in a unity batch): GTK's and GLib's headers bring
// macros that no other source should see.
#include "WStoreWindow.h"

#include "SAccountMgr.h"
#include "SBrowserCookie.h"
#include "SHttpTransfer.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SPurchaseBrowser.h"
#include "SStringPak.h"
#include "SText.h"
#include "WHTMLDlg.h"
#include "WStoreCookieJar.h"
#include "WStorePageLoader.h"

#include <juce_core/juce_core.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>

namespace {

WStoreWindow::PageHook& StoreWindowPageHook()
{
    static WStoreWindow::PageHook hook;
    return hook;
}

// Collects name and content of every meta element that has both, in document order.
constexpr const char* kStoreWindowMetaScript =
    "(function(){var r=[];var m=document.getElementsByTagName('meta');"
    "for(var i=0;i<m.length;i++){var n=m[i].getAttribute('name'),c=m[i].getAttribute('content');"
    "if(n!==null&&c!==null)r.push([n,c]);}return r;})()";
// The world the program's own scripts run in, apart from the page's.
constexpr const char* kStoreWindowWorld = "tenorfield-store";
constexpr int kStoreWindowCookieWaitMs = 5000;
// How long the placeholder page may take to show (the web process starts for it)
// before the store's page loads anyway.
constexpr int kStoreWindowPlaceholderWaitMs = 10000;

// The limit for the whole process: SetLoadTimeout writes through the reference, and RunModal's
// loop reads it anew at each check.
int& StoreWindowLoadTimeout()
{
    static int milliseconds = WStoreWindow::kLoadTimeoutMs;
    return milliseconds;
}

// What the window shows while the store's first page is on its way: a page that
// is not reported (it has no address of its own), in the string database's words.
std::string StoreWindowPlaceholderPage()
{
    std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Win\\Purchase\\WStoreWindow");
    const std::string text = strings ? strings->GetString("TEXT_STORE_CONNECTING").ToUTF8() : std::string();
    std::string escaped;
    // The text becomes element content, where these three characters could be read as markup;
    // quotes matter only inside attributes and stay.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
           "<body style=\"font-family:sans-serif;font-size:16px;margin:40px;color:#333\"><p id=\"connecting\">" +
           escaped + "</p></body></html>";
}

// The placeholder is loaded without a base address, which makes its address "about:blank";
// OnLoadChanged uses this test to keep it from being reported.
bool StoreWindowIsBlank(const char* uri)
{
    return uri == nullptr || *uri == 0 || g_ascii_strcasecmp(uri, "about:blank") == 0;
}

// Turns a load error into one of the navigation codes the owner gets in place of an HTTP status.
// G_IO_ERROR codes are mapped first; a code not listed and errors of other domains are judged by
// their message, so a text holding "timed out" gives kNavigateTimedOut and the rest, a null error
// included, gives kNavigateFailed.
long StoreWindowFailureStatus(const GError* error)
{
    if (error != nullptr && error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_TIMED_OUT:
            return SPurchaseBrowser::kNavigateTimedOut;
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_NOT_FOUND:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return SPurchaseBrowser::kNavigateCannotConnect;
        default:
            break;
        }
    }
    if (error != nullptr && error->message != nullptr && g_strrstr(error->message, "timed out") != nullptr)
        return SPurchaseBrowser::kNavigateTimedOut;
    return SPurchaseBrowser::kNavigateFailed;
}

// A cookie of the window's web context as the jar holds it.
WStoreCookieJar::SCookie StoreWindowJarCookie(SoupCookie* cookie)
{
    // The getters return strings the cookie owns, so they are copied and the cookie may be freed
    // afterwards. A null is replaced by an empty text, or by "/" for the path.
    WStoreCookieJar::SCookie out;
    const char* domain = soup_cookie_get_domain(cookie);
    out.domain = domain != nullptr ? domain : "";
    // The leading dot marks a cookie that holds for subdomains too: ".shop.example" gives true,
    // "shop.example" false.
    out.includeSubdomains = !out.domain.empty() && out.domain[0] == '.';
    out.path = soup_cookie_get_path(cookie) != nullptr ? soup_cookie_get_path(cookie) : "/";
    out.secure = soup_cookie_get_secure(cookie) != FALSE;
    out.httpOnly = soup_cookie_get_http_only(cookie) != FALSE;
    SoupDate* expires = soup_cookie_get_expires(cookie);
    out.expires = expires != nullptr ? static_cast<int64_t>(soup_date_to_time_t(expires)) : 0;
    out.name = soup_cookie_get_name(cookie) != nullptr ? soup_cookie_get_name(cookie) : "";
    out.value = soup_cookie_get_value(cookie) != nullptr ? soup_cookie_get_value(cookie) : "";
    return out;
}

// Whether the program's own authority verifies the certificate for the host.
bool StoreWindowTrusted(GTlsCertificate* certificate, const std::string& host, long port)
{
    const std::string authority = SHttpTransfer::GetCertificateAuthorityFile().ToUTF8();
    if (authority.empty() || certificate == nullptr)
        return false;
    GList* authorities = g_tls_certificate_list_new_from_file(authority.c_str(), nullptr);
    GSocketConnectable* identity = g_network_address_new(host.c_str(), static_cast<guint16>(port));
    bool trusted = false;
    // Verification returns a set of error flags, so 0 means that both the certificate and the host
    // name held. One matching authority is enough; a file that could not be read leaves the list
    // empty and the answer false.
    for (GList* item = authorities; item != nullptr && !trusted; item = item->next)
        trusted = g_tls_certificate_verify(certificate, identity, G_TLS_CERTIFICATE(item->data)) == 0;
    g_object_unref(identity);
    g_list_free_full(authorities, g_object_unref);
    return trusted;
}

} // namespace

// The state of one run of the window. Handlers leave their news here as flags and queued reports,
// and RunModal's loop acts on them, so the owner is called from the loop and not from inside a
// signal. Create fills it, and a Create that fails part way leaves it half built, which the
// destructor allows for.
struct WStoreWindow::Impl {
    struct Report {
        std::string url;
        Metas metas;
        long status = 0;
    };

    // A meta reading under way: the window's life, the load's number, its address.
    struct Reading {
        // Locks only while the window's Impl exists, since a script's answer can arrive after the
        // run is over.
        std::weak_ptr<Impl*> alive;
        unsigned serial;
        std::string url;
    };

    // A token, not an owner: it holds a pointer to this Impl and goes with it, which makes the
    // weak pointers in pending readings expire.
    std::shared_ptr<Impl*> alive;
    WebKitWebsiteDataManager* manager = nullptr;
    WebKitWebContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    guint timer = 0;
    // Set by the window's close button, by Close and when the owner wants no more; ends RunModal's
    // loop.
    bool closed = false;
    bool ended = false;
    bool tickDue = false;
    // Each top-level load has a number; a load's report goes out once.
    unsigned serial = 0;
    unsigned reported = 0;
    long failedStatus = 0;
    // Whether the present load has begun to show its page; from then on RunModal's time limit no
    // longer applies.
    bool committed = false;
    // A top-level load under way, and when it started (milliseconds of JUCE's counter).
    bool loading = false;
    double loadStart = 0.0;
    // The address the load under way asked for: what a failed load reports (the
    // view goes back to the page it showed before).
    std::string loadingUri;
    std::deque<Report> reports;
    // Hosts already given an exception for their certificate; a second failure for one of them is
    // not retried, which keeps OnTlsErrors from reloading without end.
    std::set<std::string> trustedHosts;

    // The timer goes first because it calls back with a pointer to this object. Destroying the
    // window takes the view in it along, and the context and manager the view relied on are let go
    // after it.
    ~Impl()
    {
        if (timer != 0)
            g_source_remove(timer);
        if (window != nullptr)
            gtk_widget_destroy(window);
        if (context != nullptr)
            g_object_unref(context);
        if (manager != nullptr)
            g_object_unref(manager);
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        static_cast<Impl*>(data)->closed = true;
        return TRUE; // the window is destroyed with the run
    }
    static gboolean OnTimer(gpointer data)
    {
        static_cast<Impl*>(data)->tickDue = true;
        return G_SOURCE_CONTINUE;
    }
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
    {
        return TRUE; // no context menu
    }
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer)
    {
        return event->button == 3 ? TRUE : FALSE; // the right button does nothing
    }
    static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer)
    {
        // A page that opens a window loads its page here instead.
        webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
        return nullptr;
    }
    static void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        static_cast<Impl*>(data)->ended = true;
    }
    // Follows one load from start to report. The start gives it a number and clears what the last
    // load left; a commit notes that a page is showing; the finish, which WebKit also signals
    // after a failure, sends out the report. A failed load or an error status is queued at once,
    // while a good page waits for OnMetasRead.
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            ++impl->serial;
            impl->failedStatus = 0;
            impl->committed = false;
            impl->loading = true;
            impl->loadStart = juce::Time::getMillisecondCounterHiRes();
            const char* asked = webkit_web_view_get_uri(view);
            impl->loadingUri = asked != nullptr ? asked : "";
            return;
        }
        if (event == WEBKIT_LOAD_COMMITTED)
            impl->committed = true;
        if (event == WEBKIT_LOAD_FINISHED)
            impl->loading = false;
        if (event != WEBKIT_LOAD_FINISHED || impl->reported == impl->serial)
            return;
        // A load that neither showed a page nor failed was given up (a certificate
        // accepted and the page loaded again): the next load reports.
        if (!impl->committed && impl->failedStatus == 0)
            return;
        const char* uri = webkit_web_view_get_uri(view);
        if (impl->failedStatus != 0 && !impl->committed)
            uri = impl->loadingUri.c_str();
        // Also keeps a null address from being made into a string below.
        if (StoreWindowIsBlank(uri))
            return;
        // Marked before the script runs, so that another finish signal for the same load does not
        // send a second report.
        impl->reported = impl->serial;
        long status = impl->failedStatus;
        if (status == 0) {
            WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
            WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
            const guint code = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
            // A 404 is reported as 404 with no metas; a 200 or a missing response leaves status at
            // 0 and goes on to the script.
            if (code >= 400)
                status = static_cast<long>(code);
        }
        if (status != 0) {
            impl->reports.push_back(Report{uri, Metas(), status});
            return;
        }
        // The page's meta elements, read once the script has run; a report whose
        // page was left meanwhile (or whose window is gone) is dropped.
        auto* reading = new Reading{impl->alive, impl->serial, uri};
        webkit_web_view_evaluate_javascript(view, kStoreWindowMetaScript, -1, kStoreWindowWorld, nullptr, nullptr,
                                            &Impl::OnMetasRead, reading);
    }
    // Turns the script's array of pairs into metas and queues the report of a page that loaded. A
    // script that failed gives no array, and the report then goes out with an empty list and
    // status 0, so the owner still hears of the page.
    static void OnMetasRead(GObject* source, GAsyncResult* result, gpointer data)
    {
        Reading* reading = static_cast<Reading*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        Metas metas;
        if (value != nullptr && jsc_value_is_array(value)) {
            JSCValue* length = jsc_value_object_get_property(value, "length");
            const int32_t count = length != nullptr ? jsc_value_to_int32(length) : 0;
            if (length != nullptr)
                g_object_unref(length);
            for (int32_t i = 0; i < count; ++i) {
                JSCValue* pair = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
                JSCValue* name = jsc_value_object_get_property_at_index(pair, 0);
                JSCValue* content = jsc_value_object_get_property_at_index(pair, 1);
                gchar* nameText = jsc_value_to_string(name);
                gchar* contentText = jsc_value_to_string(content);
                metas.emplace_back(nameText != nullptr ? nameText : "", contentText != nullptr ? contentText : "");
                g_free(nameText);
                g_free(contentText);
                g_object_unref(content);
                g_object_unref(name);
                g_object_unref(pair);
            }
        }
        if (value != nullptr)
            g_object_unref(value);
        g_clear_error(&error);
        if (const std::shared_ptr<Impl*> alive = reading->alive.lock()) {
            Impl* impl = *alive;
            if (impl->serial == reading->serial)
                impl->reports.push_back(Report{reading->url, std::move(metas), 0});
        }
        delete reading;
    }
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        // A load cut short by the next one is no failure.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return FALSE;
        // The first cause is kept. RunModal sets its time-out before it stops the load, and
        // OnTlsErrors sets its own code before WebKit reports the failure here.
        if (impl->failedStatus == 0)
            impl->failedStatus = StoreWindowFailureStatus(error);
        return TRUE; // no error page: the owner tells the user
    }
    // A certificate that the program's own authority verifies is allowed for this host, and the
    // address is loaded again. The load given up this way has neither committed nor failed, so
    // OnLoadChanged skips it and the repeated load brings the report. In other cases the code is
    // set here, and FALSE lets WebKit go on to OnLoadFailed, which leaves the code as it is.
    static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        std::string scheme;
        std::string host;
        long port = 0;
        if (uri != nullptr && WStorePageLoader::SplitURL(uri, scheme, host, port) &&
            impl->trustedHosts.count(host) == 0 && StoreWindowTrusted(certificate, host, port)) {
            impl->trustedHosts.insert(host);
            webkit_web_context_allow_tls_certificate_for_host(impl->context, certificate, host.c_str());
            webkit_web_view_load_uri(view, uri);
            return TRUE;
        }
        impl->failedStatus = SPurchaseBrowser::kNavigateCannotConnect;
        return FALSE;
    }
};

WStoreWindow::WStoreWindow(Owner& owner) : m_Owner(owner) {}

WStoreWindow::~WStoreWindow()
{
    delete m_pImpl;
}

// An empty function takes the hook away, since RunModal tests it before the call.
void WStoreWindow::SetPageHook(PageHook hook)
{
    StoreWindowPageHook() = std::move(hook);
}

// Builds the context, the view and the window in that order and connects the handlers. On failure
// m_pImpl may be set already; RunModal deletes it.
bool WStoreWindow::Create()
{
    if (!WHTMLDlg::GtkReady())
        return false;
    m_pImpl = new Impl();
    Impl& impl = *m_pImpl;
    impl.alive = std::make_shared<Impl*>(&impl);

    // The context's own data (storage, caches) lives in a folder of the program's.
    std::string folder = WStoreCookieJar::JarPath();
    // Cuts the file name off after the last slash: "/d/Store Cookies.txt" gives "/d/Store Web
    // Data".
    folder = folder.empty() ? std::string() : folder.substr(0, folder.rfind('/') + 1) + "Store Web Data";
    if (folder.empty())
        return false;
    impl.manager = webkit_website_data_manager_new("base-data-directory", (folder + "/data").c_str(),
                                                   "base-cache-directory", (folder + "/cache").c_str(), nullptr);
    impl.context = webkit_web_context_new_with_website_data_manager(impl.manager);
    webkit_web_context_set_cache_model(impl.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Makes WebKit stop at a bad certificate and emit the signal that OnTlsErrors handles.
    webkit_website_data_manager_set_tls_errors_policy(impl.manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    // Done before the view exists, so that the first request to the store can already carry the
    // session.
    ShareJarCookies();

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    impl.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.context, "settings", settings, nullptr));
    g_object_unref(settings);

    SMessageDialogBase* reporter = SAccountMgr::Get()->GetMessageReporter();
    const double scale = reporter != nullptr ? reporter->InterfaceScale() : 1.0;
    impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(impl.window), kTitle);
    gtk_window_set_modal(GTK_WINDOW(impl.window), TRUE);
    gtk_window_set_position(GTK_WINDOW(impl.window), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(impl.window), static_cast<int>(kWidth * scale),
                                static_cast<int>(kHeight * scale));
    GdkGeometry limits{};
    limits.min_width = static_cast<int>(kMinWidth * scale);
    limits.min_height = static_cast<int>(kMinHeight * scale);
    gtk_window_set_geometry_hints(GTK_WINDOW(impl.window), nullptr, &limits, GDK_HINT_MIN_SIZE);
    // The window takes over the view's floating reference, so the view is not released separately.
    gtk_container_add(GTK_CONTAINER(impl.window), GTK_WIDGET(impl.view));

    g_signal_connect(impl.window, "delete-event", G_CALLBACK(Impl::OnDelete), &impl);
    g_signal_connect(impl.view, "load-changed", G_CALLBACK(Impl::OnLoadChanged), &impl);
    g_signal_connect(impl.view, "load-failed", G_CALLBACK(Impl::OnLoadFailed), &impl);
    g_signal_connect(impl.view, "load-failed-with-tls-errors", G_CALLBACK(Impl::OnTlsErrors), &impl);
    g_signal_connect(impl.view, "web-process-terminated", G_CALLBACK(Impl::OnProcessEnded), &impl);
    g_signal_connect(impl.view, "context-menu", G_CALLBACK(Impl::OnContextMenu), &impl);
    g_signal_connect(impl.view, "button-press-event", G_CALLBACK(Impl::OnButtonPress), &impl);
    g_signal_connect(impl.view, "create", G_CALLBACK(Impl::OnCreate), &impl);

    gtk_widget_show_all(impl.window);
    gtk_window_present(GTK_WINDOW(impl.window));
    impl.timer = g_timeout_add(kTimerMs, &Impl::OnTimer, &impl);
    return true;
}

// Gives the window's context the cookies of the hidden page loads in two ways: those with an
// expiry date through the shared file, session cookies through the cookie manager.
void WStoreWindow::ShareJarCookies()
{
    WStoreCookieJar& jar = WStoreCookieJar::Get();
    // The file must hold the jar's present cookies before WebKit is pointed at it.
    jar.Save();
    const std::string path = WStoreCookieJar::JarPath();
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(m_pImpl->manager);
    if (!path.empty())
        webkit_cookie_manager_set_persistent_storage(cookies, path.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    // Session cookies are not read from the file: they are handed over one by one.
    int pending = 0;
    for (const WStoreCookieJar::SCookie& held : jar.GetCookies()) {
        if (held.expires != 0)
            continue;
        SoupCookie* cookie =
            soup_cookie_new(held.name.c_str(), held.value.c_str(), held.domain.c_str(), held.path.c_str(), -1);
        soup_cookie_set_secure(cookie, held.secure ? TRUE : FALSE);
        soup_cookie_set_http_only(cookie, held.httpOnly ? TRUE : FALSE);
        ++pending;
        webkit_cookie_manager_add_cookie(
            cookies, cookie, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                --*static_cast<int*>(data);
            },
            &pending);
        soup_cookie_free(cookie);
    }
    const double end = juce::Time::getMillisecondCounterHiRes() + kStoreWindowCookieWaitMs;
    // The answers arrive through the main context, so it has to run here. Moving on before they
    // are in could let the first page load go out without the login.
    while (pending > 0 && juce::Time::getMillisecondCounterHiRes() < end)
        g_main_context_iteration(nullptr, TRUE);
}

// Brings the store's cookies from the window back into the jar, so that later hidden loads act for
// the same login. It needs the view for the script and the manager for the question, so it must
// run before the Impl is deleted.
void WStoreWindow::TakeBackCookies()
{
    const std::string host = SBrowserCookie::StoreHost();
    const std::string base = SLocation::GetURL(kUrlSecureSite).ToUTF8();
    if (host.empty() || !m_pImpl || m_pImpl->manager == nullptr)
        return;
    // A cookie that a page's script has just set may still be on its way from
    // the page's process to the network process, which answers the cookie
    // manager. A read of the page's cookies takes the same way behind it: once
    // the read has returned, the manager's answer holds the write. (Read in the
    // window's own world, where no page script can have replaced the getter.)
    std::string ignored;
    RunScriptIn(kStoreWindowWorld, "document.cookie", ignored, kStoreWindowCookieWaitMs);
    struct Taking {
        bool done = false;
        bool ok = false;
        std::vector<WStoreCookieJar::SCookie> cookies;
    } taking;
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(m_pImpl->manager);
    webkit_cookie_manager_get_cookies(
        cookies, base.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Taking*>(data);
            GError* error = nullptr;
            GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
            // Tells an empty list from a failed question: without an error even an empty list is
            // passed on and clears the host's cookies in the jar, as after a logout in the window.
            out->ok = error == nullptr;
            for (GList* item = list; item != nullptr; item = item->next)
                out->cookies.push_back(StoreWindowJarCookie(static_cast<SoupCookie*>(item->data)));
            g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            g_clear_error(&error);
            out->done = true;
        },
        &taking);
    const double end = juce::Time::getMillisecondCounterHiRes() + kStoreWindowCookieWaitMs;
    while (!taking.done && juce::Time::getMillisecondCounterHiRes() < end)
        g_main_context_iteration(nullptr, TRUE);
    // Without an answer the jar keeps what it held.
    if (taking.done && taking.ok)
        WStoreCookieJar::Get().ReplaceHostCookies(host, taking.cookies);
}

bool WStoreWindow::PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return WHTMLDlg::PumpBothUntil(condition, timeoutMs);
}

// Shows the store until the user, the owner or the end of the web process closes it. Returns 0
// after a run, and -1 when the window could not be built or the web process ended before a load
// had started.
int WStoreWindow::RunModal(const std::string& url)
{
    if (m_pImpl != nullptr || !Create()) {
        delete m_pImpl;
        m_pImpl = nullptr;
        return -1;
    }
    Impl& impl = *m_pImpl;
    // Until the store answers, the window says what it waits for.
    webkit_web_view_load_html(impl.view, StoreWindowPlaceholderPage().c_str(), nullptr);
    // The store's load would cut the placeholder's short if it began at once.
    PumpUntil([&impl] { return impl.serial > 0 && !impl.loading; }, kStoreWindowPlaceholderWaitMs);
    webkit_web_view_load_uri(impl.view, url.c_str());

    // The interface's windows take no input while the store shows.
    SMessageDialogBase* reporter = SAccountMgr::Get()->GetMessageReporter();
    if (reporter != nullptr)
        reporter->BlockInterface(true);
    bool inTimer = false;
    while (!impl.closed && !impl.ended) {
        WHTMLDlg::PumpBothLoops(10);
        // A page that shows nothing for that long has failed: the load stops, and its
        // report says the connection timed out.
        if (impl.loading && !impl.committed && impl.failedStatus == 0 &&
            juce::Time::getMillisecondCounterHiRes() - impl.loadStart > StoreWindowLoadTimeout()) {
            // Setting the code first matters: the stop arrives in OnLoadFailed as a cancelled
            // load, which sets none. With the code set, the condition above does not hold again
            // for this load.
            impl.failedStatus = SPurchaseBrowser::kNavigateTimedOut;
            webkit_web_view_stop_loading(impl.view);
        }
        // closed is tested on each round because the owner may call Close from StorePageLoaded;
        // reports still queued are then dropped.
        while (!impl.reports.empty() && !impl.closed) {
            // Taken off the queue before the owner is called, as that call may run the main loop
            // and let new reports in.
            Impl::Report report = std::move(impl.reports.front());
            impl.reports.pop_front();
            m_Owner.StorePageLoaded(report.url, report.metas, report.status);
            if (auto& hook = StoreWindowPageHook())
                hook(*this, report.url);
        }
        if (impl.tickDue && !inTimer) {
            impl.tickDue = false;
            inTimer = true;
            if (!m_Owner.StoreKeepRunning())
                impl.closed = true;
            inTimer = false;
        }
    }
    if (reporter != nullptr)
        reporter->BlockInterface(false);
    const bool shown = !impl.ended || impl.serial > 0;
    TakeBackCookies();
    gtk_widget_hide(impl.window);
    delete m_pImpl;
    m_pImpl = nullptr;
    // Works off what is still pending without waiting, such as the events of the window's removal.
    // A script's answer that comes now finds the Impl gone and drops its report.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return shown ? 0 : -1;
}

void WStoreWindow::SetLoadTimeout(int milliseconds)
{
    StoreWindowLoadTimeout() = milliseconds > 0 ? milliseconds : kLoadTimeoutMs;
}

// Sets the flag and returns with the window still there; RunModal then leaves its loop and clears
// up. Without a run it does nothing.
void WStoreWindow::Close()
{
    if (m_pImpl)
        m_pImpl->closed = true;
}

std::string WStoreWindow::GetURL() const
{
    const char* uri = m_pImpl != nullptr ? webkit_web_view_get_uri(m_pImpl->view) : nullptr;
    return uri != nullptr ? uri : std::string();
}

void WStoreWindow::GetSize(int& width, int& height) const
{
    width = height = 0;
    if (m_pImpl != nullptr)
        gtk_window_get_size(GTK_WINDOW(m_pImpl->window), &width, &height);
}

// Gives the view's top left corner in screen coordinates. False, with x and y untouched, without a
// window or before GTK has created the view's own.
bool WStoreWindow::GetViewOrigin(int& x, int& y) const
{
    GdkWindow* window = m_pImpl != nullptr ? gtk_widget_get_window(GTK_WIDGET(m_pImpl->view)) : nullptr;
    if (window == nullptr)
        return false;
    gdk_window_get_origin(window, &x, &y);
    return true;
}

// The null world is the page's own, so the script sees the page's variables, unlike the program's
// scripts in kStoreWindowWorld.
bool WStoreWindow::RunScript(const std::string& script, std::string& result, int timeoutMs)
{
    return RunScriptIn(nullptr, script, result, timeoutMs);
}

// Starts the script and runs the loops until its answer or the time limit. True only with a value,
// whose text goes into result; on a script error result is the message, and on a time-out it is
// empty.
bool WStoreWindow::RunScriptIn(const char* world, const std::string& script, std::string& result, int timeoutMs)
{
    if (m_pImpl == nullptr)
        return false;
    struct Running {
        bool done = false;
        bool ok = false;
        std::string text;
    };
    auto running = std::make_shared<Running>();
    // The callback gets a share of its own on the heap. After a time-out this function returns
    // while the script is still running, and the late answer then writes to memory that the share
    // keeps alive; the callback deletes the share.
    auto* keep = new std::shared_ptr<Running>(running);
    webkit_web_view_evaluate_javascript(
        m_pImpl->view, script.c_str(), -1, world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* answer, gpointer data) {
            auto* held = static_cast<std::shared_ptr<Running>*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), answer, &error);
            if (value != nullptr) {
                gchar* text = jsc_value_to_string(value);
                (*held)->text = text != nullptr ? text : "";
                g_free(text);
                g_object_unref(value);
                (*held)->ok = true;
            }
            if (error != nullptr)
                (*held)->text = error->message != nullptr ? error->message : "";
            g_clear_error(&error);
            (*held)->done = true;
            delete held;
        },
        keep);
    PumpUntil([&running] { return running->done; }, timeoutMs);
    result = running->text;
    return running->done && running->ok;
}

// Writes the window's present picture as PNG. False when there is no window, no picture could be
// taken or the file could not be written.
bool WStoreWindow::SaveSnapshot(const std::string& path) const
{
    GdkWindow* window = m_pImpl != nullptr ? gtk_widget_get_window(m_pImpl->window) : nullptr;
    if (window == nullptr)
        return false;
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (shot == nullptr)
        return false;
    const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr) != FALSE;
    g_object_unref(shot);
    return saved;
}
