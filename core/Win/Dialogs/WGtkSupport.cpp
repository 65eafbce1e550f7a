// Compiled on its own (not in a unity batch): GTK's and GLib's headers bring
// macros that no other source should see.
#include "WGtkSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

// JUCE's descriptors as sources of GLib's loop while a GTK window runs
// modally: each calls JUCE's own handler when it has something, and the set
// follows JUCE's as descriptors come and go.
class WGtkJuceSources : private juce::LinuxEventLoopInternal::Listener {
public:
    WGtkJuceSources()
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        Follow();
    }
    ~WGtkJuceSources() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        for (const Source& source : m_Sources)
            g_source_remove(source.id);
    }
    WGtkJuceSources(const WGtkJuceSources&) = delete;
    WGtkJuceSources& operator=(const WGtkJuceSources&) = delete;

private:
    struct Source {
        int fd;
        guint id;
    };

    void fdCallbacksChanged() override { Follow(); }

    // Drops the sources of descriptors JUCE no longer serves (they may be closed next) and adds the new ones.
    void Follow()
    {
        const std::vector<int> fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::vector<Source> kept;
        for (const Source& source : m_Sources) {
            if (std::find(fds.begin(), fds.end(), source.fd) != fds.end())
                kept.push_back(source);
            else
                g_source_remove(source.id);
        }
        for (int fd : fds)
            if (std::none_of(kept.begin(), kept.end(), [fd](const Source& s) { return s.fd == fd; }))
                kept.push_back({fd, g_unix_fd_add(fd, G_IO_IN, &WGtkJuceSources::OnReady, GINT_TO_POINTER(fd))});
        m_Sources = std::move(kept);
    }

    static gboolean OnReady(gint fd, GIOCondition, gpointer)
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
        return G_SOURCE_CONTINUE;
    }

    std::vector<Source> m_Sources;
};

// The X window of the program's window that a GTK window should stand above: the active one, else the first.
unsigned long WGtkOwnerWindow()
{
    juce::Component* owner = juce::TopLevelWindow::getActiveTopLevelWindow();
    auto& desktop = juce::Desktop::getInstance();
    if (owner == nullptr && desktop.getNumComponents() > 0)
        owner = desktop.getComponent(0);
    auto* peer = owner != nullptr ? owner->getPeer() : nullptr;
    return peer != nullptr ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

} // namespace

bool WGtkSupport::Ready()
{
    static int state = 0; // 0 untried, 1 ready, -1 no display
    if (state == 0) {
        // The process keeps the "C" locale: numbers never depend on it.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    return state == 1;
}

bool WGtkSupport::RunModal(GtkWidget* window, const std::function<bool()>& done)
{
    // The program's windows take no input while the GTK window shows; the
    // window manager keeps the GTK window above the one it belongs to.
    juce::Component blocker;
    blocker.enterModalState(false);
    GdkWindow* owner = nullptr;
    gtk_widget_realize(window);
    GdkDisplay* display = gtk_widget_get_display(window);
    if (const unsigned long xid = WGtkOwnerWindow(); xid != 0 && GDK_IS_X11_DISPLAY(display)) {
        owner = gdk_x11_window_foreign_new_for_display(display, xid);
        if (owner != nullptr)
            gdk_window_set_transient_for(gtk_widget_get_window(window), owner);
    }
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    {
        WGtkJuceSources juceSources;
        auto* messages = juce::MessageManager::getInstance();
        while (!done() && blocker.isCurrentlyModal(false) && !messages->hasStopMessageBeenSent())
            g_main_context_iteration(nullptr, TRUE);
    }
    const bool answered = done();
    if (blocker.isCurrentlyModal(false))
        blocker.exitModalState(0);
    gtk_widget_hide(window);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (owner != nullptr)
        g_object_unref(owner);
    return answered;
}
