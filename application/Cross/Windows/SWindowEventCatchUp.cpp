// Built on its own, outside the unity batches: it reads JUCE's X display,
// whose declarations come with Xlib's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "SWindowEventCatchUp.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

SWindowEventCatchUp::SWindowEventCatchUp(juce::Component& window) : m_Frames(&window, [] { DispatchQueuedEvents(); }) {}

bool SWindowEventCatchUp::DispatchQueuedEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || XQLength(display) <= 0)
        return false;
    // The loop's own handler of the connection reads the whole queue.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
    return true;
}
