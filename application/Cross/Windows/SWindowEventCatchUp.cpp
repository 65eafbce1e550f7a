// Built on its own, outside the unity batches: it reads JUCE's X display,
// whose declarations come with Xlib's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "SWindowEventCatchUp.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace {

::Display* CatchUpDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

} // namespace

SWindowEventCatchUp::SWindowEventCatchUp(juce::Component& window)
    : m_Frames(&window, [this] {
          if (HasQueuedEvents())
              triggerAsyncUpdate();
      })
{
}

void SWindowEventCatchUp::handleAsyncUpdate()
{
    DispatchQueuedEvents();
}

bool SWindowEventCatchUp::HasQueuedEvents()
{
    ::Display* display = CatchUpDisplay();
    return display != nullptr && XQLength(display) > 0;
}

bool SWindowEventCatchUp::DispatchQueuedEvents()
{
    if (!HasQueuedEvents())
        return false;
    ::Display* display = CatchUpDisplay();
    // The loop's own handler of the connection reads the whole queue.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
    return true;
}
