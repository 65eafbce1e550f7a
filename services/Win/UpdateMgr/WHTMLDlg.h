// WHTMLDlg: a modal window showing one local HTML file with WebKitGTK, for the
// notices that updates bring (and the store's windows, which share this layer).
//
// What a notice may do is limited: JavaScript is off, the page gets a content
// security policy that refuses every load but local and inline images, styles
// and fonts, and every navigation after the first load (links, redirects, new
// windows) is refused. The file is read here (at most kMaxFileBytes) and handed
// to WebKit as text with the file's folder as its base.
//
// WebKitGTK runs in this process: its GTK window lives beside JUCE's, and DoModal
// pumps GLib's main context and JUCE's message loop in turn until the window
// closes; meanwhile JUCE's windows take no input. The page is shown in a web
// process that WebKit starts and ends.
//
// User-interface thread only. A test hook (SetShownHook) is called once the page
// has loaded; it can read the page's title, pump and close the window.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace juce {
class Component;
}

class WHTMLDlg {
public:
    static constexpr int64_t kMaxFileBytes = 1 << 20;

    // The file to show (a local path or a file: URL) over parent (may be null).
    WHTMLDlg(const SFileSpec& file, juce::Component* parent);
    WHTMLDlg(const WHTMLDlg&) = delete;
    WHTMLDlg& operator=(const WHTMLDlg&) = delete;
    ~WHTMLDlg();

    // The window's size in pixels; SetDlgOptions reads "dialogWidth: <n>;
    // dialogHeight: <n>" (either may be left out) and replaces what was set before.
    void SetSize(int width, int height);
    void SetDlgOptions(const SString& options);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // Shows the file until the user closes the window: 0 when it was shown, -1
    // when it could not be.
    int DoModal();

    // ---- While it shows (the hook's use)
    // The page's title as WebKit reports it (empty until it has one).
    SString GetPageTitle() const;
    // Pumps both loops until the condition holds or the time is up; whether it held.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs);
    void Close();

    using ShownHook = std::function<void(WHTMLDlg&)>;
    // Called once each dialog's page has loaded (an empty function: none).
    static void SetShownHook(ShownHook hook);

    // ---- GTK beside JUCE (also the store window's)
    // GTK started on the display; false without one.
    static bool GtkReady();
    // Dispatches what GLib's main context holds, then JUCE's messages for at most waitMs.
    static void PumpBothLoops(int waitMs);
    // Pumps both until the condition holds or the time is up; whether it held.
    static bool PumpBothUntil(const std::function<bool()>& condition, int timeoutMs);

    // The page text handed to WebKit: the file's text with the policy put first.
    static std::string PolicyDocument(const std::string& html);

private:
    struct Impl;
    // The window and the web view on a display; false without one.
    bool Create(const std::string& html, const std::string& baseUri);

    SFileSpec m_File;
    juce::Component* m_pParent;
    int m_Width = 640;
    int m_Height = 480;
    std::unique_ptr<Impl> m_pImpl;
};
