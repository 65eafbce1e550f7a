// WAppInfo: one video or audio editor of another maker that a finished export
// can be handed to while the editor runs on the same X desktop (a Windows
// editor runs there under a compatibility layer, with its windows titled as
// on Windows). The editor's main window is found by its title; the files go
// over by the desktop's own means:
//
//   InjectFiles   the editor's own import, driven as a person drives it: the
//                 editor is brought to the front, its import shortcut is
//                 pressed (key strokes through XTest), the path is put on the
//                 clipboard and pasted into the import dialog, and the dialog
//                 is confirmed with Return. Each editor knows its shortcut,
//                 its dialog's title and how long to wait (WAppInfoEditors.h).
//   DropFiles     an XDND drop of the files on the main window: all in one
//                 drop where the editor takes several, else one by one.
//
// The waits of a hand-over are bounded and end as soon as what they wait
// for has happened: the dialog showing, the editor fetching the pasted text,
// the dialog closing. A failure is reported by the result alone; a hand-over
// that fails part-way leaves in the editor what it already took.
//
// Calls block the calling thread while they wait (up to some seconds per
// file); any thread, one call at a time per object.
#pragma once

#include "SPoint.h"
#include "SString.h"
#include "WDesktop.h"

#include <string>
#include <vector>

// What a drop hands over: the files as XDND's "text/uri-list" and the point
// of the drop in the target window's coordinates.
struct WDropStructure {
    std::string uriList;
    SPoint point;
    std::vector<SString> paths;
};

class WAppInfo {
public:
    // How an editor's import dialog is driven (see InjectThroughDialog).
    struct SImportScheme {
        const char* importKey;    // the shortcut that opens the dialog, as WDesktop::SendKeys takes it
        int waitAfterCommandMs;   // time the dialog may take, besides the retries
        const char* dialogTitle;  // the dialog's title
        bool exactTitle;          // the whole title (ignoring case), else contained in it
        int retries;              // further 250 ms the dialog may take
        int waitAfterPasteMs;     // time the dialog may take to fetch the pasted path (at least 1 s)
        int waitAfterFileMs;      // time the dialog may take to close after each file
        bool waitOnlyWhenSeveral; // that last wait only when several files are handed over
    };

    WAppInfo(const SString& appTitle = SString(), const SString& longTitle = SString(),
             const SString& shortTitle = SString(), bool supportsMultiDrop = false, bool allowBackslashInTitle = false);
    virtual ~WAppInfo() = default;
    WAppInfo(const WAppInfo&) = default;
    WAppInfo& operator=(const WAppInfo&) = default;

    SString GetAppTitle() const { return m_AppTitle; }
    SString GetShortTitle() const { return m_ShortTitle; }
    SString GetLongTitle() const { return m_LongTitle; }
    bool SupportsMultiDrop() const { return m_SupportsMultiDrop; }
    bool AllowBackslashInTitle() const { return m_AllowBackslashInTitle; }
    // Whether a window of this title is this editor's main window: it holds
    // the application title, and no "\" unless the editor allows one (a
    // folder window named after the editor is not the editor).
    bool MatchesWindowTitle(const SString& windowTitle) const;

    // A top-level window whose title holds the application title exists.
    virtual bool Detect();
    // The editor's own import of the files, in order. With no paths: true
    // once the editor is in front. False when it does not run or a step failed.
    virtual bool InjectFiles(const std::vector<SString>& paths) = 0;
    virtual bool InjectFile(const SString& path);
    // Drops the files on the editor's main window (brought to the front
    // first) at its centre: one drop of all of them where the editor takes
    // several, else one drop each. True when every drop was taken.
    bool DropFiles(const std::vector<SString>& paths);

protected:
    void SetAppTitle(const SString& title) { m_AppTitle = title; }
    void SetShortTitle(const SString& title) { m_ShortTitle = title; }
    void SetLongTitle(const SString& title) { m_LongTitle = title; }

    // The window finder: the first top-level window (or direct child of
    // parent) whose title matches, front to back; 0 when none does.
    static WWindow FindTopWnd(const SString& title, bool exact, WWindow parent = 0);
    // The first window below parent whose title matches, depth first.
    static WWindow FindChildWnd(WWindow parent, const SString& title, bool exact);
    // The text on the clipboard (WClipboard); an empty text empties it.
    static bool PutTextIntoClipboard(const SString& text);
    static WDropStructure CreateGlobalDropStructure(const std::vector<SString>& paths, const SPoint& point);
    static WDropStructure CreateGlobalDropStructure(const SString& path, const SPoint& point);
    // Drops the files on the target at the point (its own coordinates);
    // true when the target took the drop.
    static bool InjectNow(WWindow target, const std::vector<SString>& paths, const SPoint& point);
    static bool InjectNow(WWindow target, const SString& path, const SPoint& point);

    // The main window brought to the front with the keyboard (restored when
    // minimised); 0 when the editor does not run or its window is withdrawn.
    WWindow BringToFront(WDesktop& desktop);
    // The common import: for each path the shortcut, the dialog, the path
    // pasted from the clipboard, Return, and the wait for the dialog to close.
    bool InjectThroughDialog(const std::vector<SString>& paths, const SImportScheme& scheme);
    // Pastes the path into the dialog that has the keyboard and confirms it.
    static bool PasteAndConfirm(WDesktop& desktop, WWindow dialog, const SString& path, int waitAfterPasteMs);

private:
    SString m_AppTitle;
    SString m_LongTitle;
    SString m_ShortTitle;
    bool m_SupportsMultiDrop = false;
    bool m_AllowBackslashInTitle = false;
};
