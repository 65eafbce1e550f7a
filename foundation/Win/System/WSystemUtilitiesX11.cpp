// The instance search of WSystemUtilities over the X desktop's windows.
#include "WSystemUtilities.h"

#include "SAppInfo.h"
#include "SString.h"
#include "WDesktop.h"

WSystemUtilities::WindowID WSystemUtilities::FindWindowWithTitle(const SString& pattern)
{
    // Other programs' windows may close while they are read: WDesktop's
    // connection takes such errors in its stride.
    WDesktop desktop;
    m_hWnd = desktop.FindTopWindow(pattern, false);
    return m_hWnd;
}

WSystemUtilities::WindowID WSystemUtilities::IsInstanceRunning()
{
    return FindWindowWithTitle(SAppInfo::Get()->GetName() + SString(u" -"));
}
