// Compiled on its own (not in a unity batch): GTK's and GLib's headers bring
// macros that no other source should see.
#include "WGtkFileBox.h"

#include "WGtkSupport.h"

#include <gtk/gtk.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// One box while it runs.
struct WGtkFileBoxRun {
    GtkWidget* dialog = nullptr;
    std::vector<GtkFileFilter*> filters;
    juce::StringArray types;
    bool save = false;
    bool answered = false;
    bool nameSelected = false;
    gint response = GTK_RESPONSE_NONE;
    guint tick = 0;
    guint select = 0;
};

// A pattern that lists a file whatever the case of its name's letters ("*.mov" lists "CLIP.MOV"), as a Windows
// box does.
std::string WGtkFileBoxPattern(const juce::String& pattern)
{
    std::string out;
    for (const char c : pattern.toStdString()) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u) != 0) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

void WGtkFileBoxResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<WGtkFileBoxRun*>(data);
    run->response = response;
    run->answered = true;
}

// The proposed name of a save wholly selected (GTK selects it without its extension), so that typing replaces it.
gboolean WGtkFileBoxSelectName(gpointer data)
{
    auto* run = static_cast<WGtkFileBoxRun*>(data);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(run->dialog));
    if (run->save && focus != nullptr && GTK_IS_EDITABLE(focus))
        gtk_editable_select_region(GTK_EDITABLE(focus), 0, -1);
    run->nameSelected = true;
    run->select = 0;
    return G_SOURCE_REMOVE;
}

// The box got the keyboard: the name is selected before the next event (a key typed at once) is handled, after
// the focus has reached the name field.
void WGtkFileBoxActive(GObject*, GParamSpec*, gpointer data)
{
    auto* run = static_cast<WGtkFileBoxRun*>(data);
    if (!run->nameSelected && run->select == 0 && gtk_window_is_active(GTK_WINDOW(run->dialog)))
        run->select = g_idle_add_full(G_PRIORITY_HIGH, WGtkFileBoxSelectName, run, nullptr);
}

// Once the box is up with the keyboard and its name selected: what it shows, reported.
gboolean WGtkFileBoxTick(gpointer data)
{
    auto* run = static_cast<WGtkFileBoxRun*>(data);
    if (!run->nameSelected || !gtk_widget_get_mapped(run->dialog) || !gtk_window_is_active(GTK_WINDOW(run->dialog)))
        return G_SOURCE_CONTINUE;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->dialog);
    SFileBoxShown shown;
    shown.desktopBox = true;
    shown.title = juce::String::fromUTF8(gtk_window_get_title(GTK_WINDOW(run->dialog)));
    if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
        shown.folder = juce::File(juce::String::fromUTF8(folder));
        g_free(folder);
    }
    if (run->save)
        if (gchar* name = gtk_file_chooser_get_current_name(chooser)) {
            shown.name = juce::String::fromUTF8(name);
            g_free(name);
        }
    shown.types = run->types;
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
    for (size_t i = 0; i < run->filters.size(); ++i)
        if (run->filters[i] == chosen)
            shown.type = int(i);
    run->tick = 0;
    SFileChooser::ReportShown(shown);
    return G_SOURCE_REMOVE;
}

} // namespace

juce::Array<juce::File> WGtkFileBox::Run(const SFileChooserRequest& request)
{
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* verb = "_Open";
    if (request.kind == SFileChooserRequest::kSaveFile) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        verb = "_Save";
    } else if (request.kind == SFileChooserRequest::kChooseFolder) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        verb = "_Choose";
    }
    WGtkFileBoxRun run;
    run.save = request.kind == SFileChooserRequest::kSaveFile;
    run.dialog = gtk_file_chooser_dialog_new(request.title.toRawUTF8(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                             verb, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(run.dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(run.dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.kind == SFileChooserRequest::kOpenFiles);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.warnAboutOverwriting);
    if (run.save) {
        gtk_file_chooser_set_current_folder(chooser, request.start.getParentDirectory().getFullPathName().toRawUTF8());
        gtk_file_chooser_set_current_name(chooser, request.start.getFileName().toRawUTF8());
    } else {
        gtk_file_chooser_set_current_folder(chooser, request.start.getFullPathName().toRawUTF8());
    }
    for (const SFileTypeChoice& type : request.types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.description.toRawUTF8());
        for (const juce::String& pattern : type.patterns)
            gtk_file_filter_add_pattern(filter, WGtkFileBoxPattern(pattern).c_str());
        // The chooser holds the filter from here on; the run keeps a pointer to tell which one is chosen.
        gtk_file_chooser_add_filter(chooser, filter);
        run.filters.push_back(filter);
        run.types.add(type.description);
    }
    if (!run.filters.empty())
        gtk_file_chooser_set_filter(chooser, run.filters.front());
    g_signal_connect(run.dialog, "response", G_CALLBACK(WGtkFileBoxResponse), &run);
    // Escape and the window's close button answer through "response"; the box stays until it is read.
    g_signal_connect(run.dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    g_signal_connect(run.dialog, "notify::is-active", G_CALLBACK(WGtkFileBoxActive), &run);
    run.tick = g_timeout_add(20, WGtkFileBoxTick, &run);

    WGtkSupport::RunModal(run.dialog, [&run] { return run.answered; });

    for (const guint source : {run.tick, run.select})
        if (source != 0)
            g_source_remove(source);
    juce::Array<juce::File> chosen;
    if (run.answered && run.response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = names; item != nullptr; item = item->next) {
            chosen.add(juce::File(juce::String::fromUTF8(static_cast<const char*>(item->data))));
            g_free(item->data);
        }
        g_slist_free(names);
    }
    gtk_widget_destroy(run.dialog);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return chosen;
}
