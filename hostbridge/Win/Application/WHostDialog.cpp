/*
 * Finds, signals and raises X windows through a WDesktop that lives for one call, while minimising
 * goes through JUCE's own component list. The id Find returns is what both post functions take.
 */
#include "WHostDialog.h"

#include "SAppInfo.h"
#include "WDesktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    // A ClientMessage carries five longs; all stay zero, so the message type alone tells the
    // receiver what is meant.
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
    // Stacking order outranks the order of titleParts: for {"A", "B"}, a "B" window above an "A"
    // window wins. The first match ends the search, even if activating it fails.
    for (const WWindow window : desktop.GetTopLevelWindows()) {
        const SString title = desktop.GetTitle(window);
        for (const SString& part : titleParts)
            if (WDesktop::TitleMatches(title, part, false))
                return desktop.Activate(window, 1000);
    }
    return false;
}

void MinimiseMainWindow()
{
    SAppInfo* info = SAppInfo::Get();
    void* handle = info != nullptr ? info->GetAppHandle() : nullptr;
    // A component without a native window reports a null handle, so a null here would match the
    // wrong one below.
    if (handle == nullptr)
        return;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* window = desktop.getComponent(i);
        if (window != nullptr && window->getWindowHandle() == handle) {
            if (juce::ComponentPeer* peer = window->getPeer())
                peer->setMinimised(true);
            return;
        }
    }
}

} // namespace WHostDialog
