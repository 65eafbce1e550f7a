// Compiled on its own (not in a unity batch): GTK's and GLib's headers bring
// macros that no other source should see.
#include "WHTMLDlg.h"

#include "SLogFile.h"
#include "WGtkSupport.h"
#include "WSystemUtilities.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The hook lives in a function-local static, so it is built on first use and shared by all dialogs
// of the process.
WHTMLDlg::ShownHook& HTMLDlgShownHook()
{
    static WHTMLDlg::ShownHook hook;
    return hook;
}

// Local and inline pictures, styles and fonts; nothing else loads, nothing runs.
constexpr const char* kHTMLDlgPolicy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                                       "img-src file: data:; style-src file: 'unsafe-inline'; font-src file: data:; "
                                       "script-src 'none'; object-src 'none'; frame-src 'none'; form-action 'none'\">";

// Gives an empty string when the path has no URI form, for instance because it is relative;
// DoModal then returns -1.
std::string HTMLDlgFileUri(const std::string& path)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
        g_clear_error(&error);
        return std::string();
    }
    std::string result(uri);
    g_free(uri);
    return result;
}

} // namespace

// The state of one shown window. The signal handlers get a raw pointer to it and leave their news
// in flags that DoModal's loop polls; none of them destroys the window.
struct WHTMLDlg::Impl {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool committed = false;
    bool finished = false;
    bool failed = false;
    bool closed = false;
    bool hookCalled = false;

    ~Impl()
    {
        // Takes the button and the view along with the window, while the flags that the handlers
        // write to still exist.
        if (window != nullptr)
            gtk_widget_destroy(window);
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        static_cast<Impl*>(data)->closed = true;
        return TRUE; // the dialog destroys the window itself
    }
    static void OnCloseClicked(GtkButton*, gpointer data) { static_cast<Impl*>(data)->closed = true; }
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        if (event == WEBKIT_LOAD_COMMITTED)
            impl->committed = true;
        else if (event == WEBKIT_LOAD_FINISHED)
            impl->finished = true;
    }
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        // A failure after the page is up is a refused load of the page's, not ours.
        if (!impl->committed)
            impl->failed = true;
        // FALSE leaves WebKit's default handling in place. WebKit reports a failed load as
        // finished too, so finished alone does not mean success.
        return FALSE;
    }
    // Counts as a failure even after the page is up: the loop ends and DoModal returns -1.
    static void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        static_cast<Impl*>(data)->failed = true;
    }
    // The committed flag is the switch: the load that Create starts is decided before it is set, a
    // link clicked later after it. TRUE tells WebKit that the decision has been made here.
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data)
    {
        auto* impl = static_cast<Impl*>(data);
        // The notice itself loads; nothing navigates away from it or opens windows.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE ||
            (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !impl->committed))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
};

WHTMLDlg::WHTMLDlg(const SFileSpec& file, juce::Component* parent) : m_File(file), m_pParent(parent) {}

// Defaulted here, where Impl is a complete type, because the owning pointer has to delete it.
WHTMLDlg::~WHTMLDlg() = default;

// An empty function turns the hook off, since DoModal tests it before the call.
void WHTMLDlg::SetShownHook(ShownHook hook)
{
    HTMLDlgShownHook() = std::move(hook);
}

// Create reads the size when it builds the window, so a call made after that does not resize it.
void WHTMLDlg::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

// Reads text such as "dialogWidth:500px; dialogHeight: 400", which gives 500 by 400. Names are
// matched with their case; a missing name, colon or number, or a value of 0, falls back to 640 or
// 480.
void WHTMLDlg::SetDlgOptions(const SString& options)
{
    const std::string text = options.ToUTF8();
    const auto read = [&text](const char* name, int fallback) {
        const size_t at = text.find(name);
        if (at == std::string::npos)
            return fallback;
        size_t i = text.find(':', at);
        if (i == std::string::npos)
            return fallback;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        int value = 0;
        size_t digits = 0;
        // Six digits at most keep the value within an int; reading stops at the first other
        // character, so a unit such as "px" is dropped.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 6) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        return digits > 0 && value > 0 ? value : fallback;
    };
    const int width = read("dialogWidth", 640);
    const int height = read("dialogHeight", 480);
    SetSize(width, height);
}

// Gives the page with the policy put in front of its content, because a policy in a meta element
// governs only what follows it. The doctype has to stay first, or the page would be laid out in
// quirks mode.
std::string WHTMLDlg::PolicyDocument(const std::string& html)
{
    // After a doctype the policy still comes first in the head; without one it
    // opens the document.
    size_t start = 0;
    size_t skip = 0;
    while (skip < html.size() && std::isspace(static_cast<unsigned char>(html[skip])))
        ++skip;
    if (html.size() - skip >= 9) {
        std::string head = html.substr(skip, 9);
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == "<!doctype") {
            // For "  <!DOCTYPE html><p>", skip is 2 and the '>' is at 16, so start becomes 17 and
            // the policy lands just before "<p>". A doctype that is never closed leaves start at
            // 0.
            const size_t end = html.find('>', skip);
            if (end != std::string::npos)
                start = end + 1;
        }
    }
    return html.substr(0, start) + kHTMLDlgPolicy + html.substr(start);
}

// Builds the window and starts the load without waiting for it; the outcome arrives through the
// signals. On false no Impl has been made.
bool WHTMLDlg::Create(const std::string& html, const std::string& baseUri)
{
    if (!GtkReady())
        return false;
    m_pImpl = std::make_unique<Impl>();
    Impl& impl = *m_pImpl;

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    impl.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
    // The view holds its own reference to the settings, so this one can go.
    g_object_unref(settings);

    impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(impl.window), "Tenorfield Pro");
    gtk_window_set_default_size(GTK_WINDOW(impl.window), m_Width, m_Height);
    gtk_window_set_modal(GTK_WINDOW(impl.window), TRUE);
    gtk_window_set_position(GTK_WINDOW(impl.window), GTK_WIN_POS_CENTER);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(impl.view), TRUE, TRUE, 0);
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    GtkWidget* close = gtk_button_new_with_label("Close");
    gtk_container_add(GTK_CONTAINER(buttons), close);
    gtk_container_set_border_width(GTK_CONTAINER(buttons), 6);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(impl.window), box);

    // The handlers are connected before the load starts, so that none of its signals is missed.
    // They may keep &impl because the Impl stays at one heap address until its destructor has
    // destroyed the window.
    g_signal_connect(impl.window, "delete-event", G_CALLBACK(Impl::OnDelete), &impl);
    g_signal_connect(close, "clicked", G_CALLBACK(Impl::OnCloseClicked), &impl);
    g_signal_connect(impl.view, "load-changed", G_CALLBACK(Impl::OnLoadChanged), &impl);
    g_signal_connect(impl.view, "load-failed", G_CALLBACK(Impl::OnLoadFailed), &impl);
    g_signal_connect(impl.view, "web-process-terminated", G_CALLBACK(Impl::OnProcessEnded), &impl);
    g_signal_connect(impl.view, "decide-policy", G_CALLBACK(Impl::OnDecidePolicy), &impl);
    g_signal_connect(impl.view, "create", G_CALLBACK(Impl::OnCreate), &impl);

    webkit_web_view_load_html(impl.view, html.c_str(), baseUri.c_str());
    gtk_widget_show_all(impl.window);
    gtk_window_present(GTK_WINDOW(impl.window));
    return true;
}

bool WHTMLDlg::GtkReady()
{
    return WGtkSupport::Ready();
}

// GLib's pending events are drained without blocking, then JUCE's loop gets its turn with waitMs.
// Serving just one of them would stall the other's windows.
void WHTMLDlg::PumpBothLoops(int waitMs)
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    WSystemUtilities::ForcePumpMessages(static_cast<uint32_t>(waitMs));
}

// The condition is tested before the clock, so one that already holds gives true even with a
// time-out of 0. It is tested again after each pump of 5 ms.
bool WHTMLDlg::PumpBothUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition()) {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        PumpBothLoops(5);
    }
    return true;
}

bool WHTMLDlg::PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return PumpBothUntil(condition, timeoutMs);
}

SString WHTMLDlg::GetPageTitle() const
{
    if (!m_pImpl || m_pImpl->view == nullptr)
        return SString();
    // The title belongs to the view and must not be freed here.
    const gchar* title = webkit_web_view_get_title(m_pImpl->view);
    return title != nullptr ? SString::FromUTF8(title) : SString();
}

// Just sets the flag, so it can be called from the shown hook or a handler; DoModal's loop then
// ends and does the teardown. Without a window it does nothing.
void WHTMLDlg::Close()
{
    if (m_pImpl)
        m_pImpl->closed = true;
}

// Returns 0 when the page finished loading without a failure, otherwise -1. Whatever can fail
// before the window exists is done first, so those early returns leave no modal state behind.
int WHTMLDlg::DoModal()
{
    SString path = m_File.GetPath();
    // The file may be given as a file URI; it is turned into a plain path, with its escapes
    // decoded, for the stream to open.
    if (path.ToUTF8().rfind("file://", 0) == 0) {
        gchar* local = g_filename_from_uri(path.ToUTF8().c_str(), nullptr, nullptr);
        if (local == nullptr)
            return -1;
        path = SString::FromUTF8(local);
        g_free(local);
    }
    const std::string localPath = path.ToUTF8();
    std::ifstream in(localPath, std::ios::binary);
    if (!in)
        return -1;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is refused here as well. The check comes before the read, so
    // an oversized file is never loaded into memory.
    if (size < 0 || size > kMaxFileBytes) {
        SLogFile::Get()->Log(SString(u"A notice too large to show: ") + path);
        return -1;
    }
    in.seekg(0);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The base is the folder with its final slash: "/tmp/a/notice.html" gives "/tmp/a/", against
    // which the page's relative picture and style names resolve.
    const size_t slash = localPath.rfind('/');
    const std::string base = HTMLDlgFileUri(slash == std::string::npos ? localPath : localPath.substr(0, slash + 1));
    if (base.empty() || !Create(PolicyDocument(html), base))
        return -1;

    // JUCE's windows take no input while the notice shows.
    juce::Component blocker;
    // False means that the blocker does not take the keyboard focus.
    blocker.enterModalState(false);
    Impl& impl = *m_pImpl;
    while (!impl.closed && !impl.failed) {
        PumpBothLoops(10);
        // The flag is set before the call because the hook may pump the loops itself through
        // PumpUntil. The hook runs inside the loop, with the window still in place.
        if (impl.finished && !impl.hookCalled) {
            impl.hookCalled = true;
            if (auto& hook = HTMLDlgShownHook())
                hook(*this);
        }
    }
    blocker.exitModalState(0);
    // Has to be worked out before the reset below, after which impl refers to a deleted object. A
    // window closed before its page finished counts as not shown.
    const bool shown = impl.finished && !impl.failed;
    gtk_widget_hide(impl.window);
    m_pImpl.reset();
    // Lets GTK handle the events left over from the destroyed window before control returns to the
    // caller.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return shown ? 0 : -1;
}
