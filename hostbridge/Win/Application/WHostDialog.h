// WHostDialog: the windows of the host plug-ins' dialogs on the X desktop,
// reached through WDesktop: a dialog found by its title, the close message
// (a ClientMessage typed by a registered atom), a close request
// (WM_DELETE_WINDOW), and bringing the first window of a list of titles to
// the front.
//
// Interface thread; each call opens its own display connection and fails
// quietly (false, 0) without a display.
#pragma once

#include "SString.h"

#include <vector>

namespace WHostDialog {
// The first top-level window, front to back, whose title equals title
// (ignoring case); 0 when there is none.
unsigned long Find(const SString& title);
// Sends the dialog a ClientMessage typed by the atom messageName.
bool PostMessage(unsigned long window, const char* messageName);
// Asks the dialog to close (WM_DELETE_WINDOW).
bool PostClose(unsigned long window);
// Activates the highest top-level window whose title contains one of the
// texts; false when none does.
bool BringToFront(const std::vector<SString>& titleParts);
// Minimises the program's main window (SAppInfo's window handle), when there is one.
void MinimiseMainWindow();
} // namespace WHostDialog
