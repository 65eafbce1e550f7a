// Helpers of the dialog tests: real input through the X server (XTest), so
// that clicks and keys take the same road as a person's, screenshots into
// build/screenshots/, and waiting on the message loop.
#pragma once

#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// The Xlib and XTest calls needed, as their headers declare them (the headers'
// macros break JUCE's).
extern "C" {
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
int XTestFakeKeyEvent(Display*, unsigned int, int, unsigned long);
unsigned char XKeysymToKeycode(Display*, unsigned long);
int XFlush(Display*);
}

#define TF_REQUIRE_DISPLAY()                                                                                           \
    do {                                                                                                               \
        if (std::getenv("DISPLAY") == nullptr)                                                                         \
            GTEST_SKIP() << "no display";                                                                              \
    } while (false)

namespace tf::test {

// One connection for the fake input; events reach JUCE through its own.
class FakeInput {
public:
    FakeInput() : m_Display(XOpenDisplay(nullptr)) {}
    ~FakeInput()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }

    // Moves the pointer to the centre of the component and clicks the left button.
    void Click(juce::Component& target)
    {
        const auto centre = target.getScreenBounds().getCentre();
        XTestFakeMotionEvent(m_Display, -1, centre.x, centre.y, 0);
        XTestFakeButtonEvent(m_Display, 1, 1, 0);
        XTestFakeButtonEvent(m_Display, 1, 0, 0);
        XSync(m_Display, 0);
    }

    // Types lower-case letters, digits and blanks; '\n' is the Return key.
    void Type(const char* text)
    {
        for (const char* c = text; *c != 0; ++c) {
            unsigned long keysym = static_cast<unsigned char>(*c);
            if (*c == '\n')
                keysym = 0xff0d; // Return
            const unsigned int code = XKeysymToKeycode(m_Display, keysym);
            XTestFakeKeyEvent(m_Display, code, 1, 0);
            XTestFakeKeyEvent(m_Display, code, 0, 0);
        }
        XSync(m_Display, 0);
    }

private:
    Display* m_Display;
};

// Runs the message loop until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Writes what the component shows to build/screenshots/<name>.png.
inline juce::File SaveScreenshot(juce::Component& component, const juce::String& name)
{
    const juce::Image shot = component.createComponentSnapshot(component.getLocalBounds());
    const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(shot, out);
    return file;
}

} // namespace tf::test
