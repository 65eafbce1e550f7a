/*
 * Finds an editor's main window by its title and hands files to it, either as a desktop drop or by
 * driving its import dialog with keys and the clipboard. Both ways start with BringToFront and
 * stop at the first step that fails. The dialog way then repeats shortcut, dialog, paste and
 * Return for each path, with PasteAndConfirm doing the last two. No window is remembered between
 * calls; each looks it up afresh.
 */
#include "WAppInfo.h"

#include "WClipboard.h"

#include <algorithm>

namespace {

// Time for the editor to take the keyboard when it is brought forward.
constexpr int kWAppInfoActivateMs = 2000;
constexpr int kWAppInfoRetryMs = 250;
// Lower limit for the paste wait, whatever an editor's scheme says: 200 becomes 1000, 1500 stays
// 1500.
constexpr int kWAppInfoMinimumPasteWaitMs = 1000;

} // namespace

WAppInfo::WAppInfo(const SString& appTitle, const SString& longTitle, const SString& shortTitle, bool supportsMultiDrop,
                   bool allowBackslashInTitle)
    : m_AppTitle(appTitle), m_LongTitle(longTitle), m_ShortTitle(shortTitle), m_SupportsMultiDrop(supportsMultiDrop),
      m_AllowBackslashInTitle(allowBackslashInTitle)
{
}

bool WAppInfo::MatchesWindowTitle(const SString& windowTitle) const
{
    if (!WDesktop::TitleMatches(windowTitle, m_AppTitle, false))
        return false;
    // Find gives a negative value when there is no backslash, so a title such as "C:\Vegas" is
    // refused unless the editor allows backslashes.
    return m_AllowBackslashInTitle || windowTitle.Find(SString(u"\\")) < 0;
}

bool WAppInfo::Detect()
{
    return FindTopWnd(m_AppTitle, false) != 0;
}

bool WAppInfo::InjectFile(const SString& path)
{
    return InjectFiles(std::vector<SString>{path});
}

WWindow WAppInfo::FindTopWnd(const SString& title, bool exact, WWindow parent)
{
    WDesktop desktop;
    return desktop.FindTopWindow(title, exact, parent);
}

WWindow WAppInfo::FindChildWnd(WWindow parent, const SString& title, bool exact)
{
    WDesktop desktop;
    return desktop.FindChildWindow(parent, title, exact);
}

bool WAppInfo::PutTextIntoClipboard(const SString& text)
{
    return WClipboard::PutText(text);
}

WDropStructure WAppInfo::CreateGlobalDropStructure(const std::vector<SString>& paths, const SPoint& point)
{
    return WDropStructure{WDesktop::MakeUriList(paths), point, paths};
}

WDropStructure WAppInfo::CreateGlobalDropStructure(const SString& path, const SPoint& point)
{
    return CreateGlobalDropStructure(std::vector<SString>{path}, point);
}

bool WAppInfo::InjectNow(WWindow target, const std::vector<SString>& paths, const SPoint& point)
{
    const WDropStructure drop = CreateGlobalDropStructure(paths, point);
    WDesktop desktop;
    return desktop.DropFiles(target, drop.paths, drop.point.X(), drop.point.Y());
}

bool WAppInfo::InjectNow(WWindow target, const SString& path, const SPoint& point)
{
    return InjectNow(target, std::vector<SString>{path}, point);
}

WWindow WAppInfo::BringToFront(WDesktop& desktop)
{
    // Looked up by the application title as part of the window title, ignoring m_LongTitle and
    // m_ShortTitle. A result of 0 covers both no such window and a failed activation.
    const WWindow main = desktop.FindTopWindow(m_AppTitle, false);
    if (main == 0 || !desktop.Activate(main, kWAppInfoActivateMs))
        return 0;
    return main;
}

bool WAppInfo::DropFiles(const std::vector<SString>& paths)
{
    WDesktop desktop;
    const WWindow main = BringToFront(desktop);
    if (main == 0)
        return false;
    // The centre of the window, where a person would let go.
    int width = 0, height = 0;
    desktop.GetSize(main, width, height);
    const SPoint centre(width / 2, height / 2);
    // Tested only after the editor is in front, so an empty list still reports whether the editor
    // could be reached.
    if (paths.empty())
        return true;
    if (m_SupportsMultiDrop)
        return InjectNow(main, paths, centre);
    for (const SString& path : paths)
        if (!InjectNow(main, path, centre))
            return false;
    return true;
}

bool WAppInfo::PasteAndConfirm(WDesktop& desktop, WWindow dialog, const SString& path, int waitAfterPasteMs)
{
    if (!desktop.Activate(dialog, kWAppInfoActivateMs))
        return false;
    // The count must be read before the text is offered; read later, it could already include the
    // dialog's request, and the wait would then miss it.
    const uint64_t served = WClipboard::RequestsServed();
    if (!PutTextIntoClipboard(path) || !desktop.SendKeys("ctrl+v"))
        return false;
    // The dialog fetches the text from us; only then is Return sure to come
    // after the path.
    if (!WClipboard::WaitForRequest(served, std::max(waitAfterPasteMs, kWAppInfoMinimumPasteWaitMs)))
        return false;
    return desktop.SendKeys("Return");
}

bool WAppInfo::InjectThroughDialog(const std::vector<SString>& paths, const SImportScheme& scheme)
{
    WDesktop desktop;
    const WWindow main = BringToFront(desktop);
    if (main == 0)
        return false;
    const SString dialogTitle = SString::FromUTF8(scheme.dialogTitle);
    for (const SString& path : paths) {
        // The main window is activated again for each path, because the previous dialog had the
        // keyboard and the shortcut must reach the editor.
        if (!desktop.Activate(main, kWAppInfoActivateMs) || !desktop.SendKeys(scheme.importKey))
            return false;
        WWindow dialog = 0;
        // The retries are added to one total wait: 500 ms with 4 retries gives 500 + 4 * 250 =
        // 1500 ms.
        const int patience = scheme.waitAfterCommandMs + scheme.retries * kWAppInfoRetryMs;
        // The condition also stores the window it finds, so dialog is still 0 afterwards only if
        // none showed in time.
        WDesktop::WaitUntil([&] { return (dialog = desktop.FindTopWindow(dialogTitle, scheme.exactTitle)) != 0; },
                            patience, 20);
        if (dialog == 0 || !PasteAndConfirm(desktop, dialog, path, scheme.waitAfterPasteMs))
            return false;
        // With waitOnlyWhenSeveral set, a single file returns right after Return is sent. The
        // outcome of this wait is not part of the result.
        if (!scheme.waitOnlyWhenSeveral || paths.size() > 1)
            WDesktop::WaitUntil([&] { return !desktop.Exists(dialog); }, scheme.waitAfterFileMs, 20);
    }
    return true;
}
