// Built on its own, outside the unity batches: it reads JUCE's X display,
// whose declarations come with Xlib's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowEventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tf::test {

bool ReadWindowEventsWithoutDispatch()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    XSync(display, False);
    return XQLength(display) > 0;
}

} // namespace tf::test
