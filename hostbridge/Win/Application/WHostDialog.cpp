#include "WHostDialog.h"

#include "WDesktop.h"

namespace WHostDialog {

unsigned long Find(const SString& title)
{
    WDesktop desktop;
    if (!desktop.IsOpen())
        return 0;
    return desktop.FindTopWindow(title, true);
}

bool PostMessage(unsigned long window, const char* messageName)
{
    WDesktop desktop;
    const long data[5] = {0, 0, 0, 0, 0};
    return desktop.IsOpen() && desktop.SendClientMessage(window, messageName, data);
}

bool PostClose(unsigned long window)
{
    WDesktop desktop;
    return desktop.IsOpen() && desktop.Close(window);
}

bool BringToFront(const std::vector<SString>& titleParts)
{
    WDesktop desktop;
    if (!desktop.IsOpen())
        return false;
    for (const WWindow window : desktop.GetTopLevelWindows()) {
        const SString title = desktop.GetTitle(window);
        for (const SString& part : titleParts)
            if (WDesktop::TitleMatches(title, part, false))
                return desktop.Activate(window, 1000);
    }
    return false;
}

} // namespace WHostDialog
