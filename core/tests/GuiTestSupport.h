// Helpers of the dialog tests: real input through the X server (XTest), so
// that clicks and keys take the same road as a person's, screenshots into
// build/screenshots/, and waiting on the message loop.
#pragma once

#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The Xlib and XTest calls needed, as their headers declare them (the headers'
// macros break JUCE's).
extern "C" {
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
int XTestFakeKeyEvent(Display*, unsigned int, int, unsigned long);
unsigned char XKeysymToKeycode(Display*, unsigned long);
int XFlush(Display*);
int XRaiseWindow(Display*, unsigned long);
int XSetInputFocus(Display*, unsigned long, int, unsigned long);
}

#define TF_REQUIRE_DISPLAY()                                                                                           \
    do {                                                                                                               \
        if (std::getenv("DISPLAY") == nullptr)                                                                         \
            GTEST_SKIP() << "no display";                                                                              \
    } while (false)

namespace tf::test {

// The test programs that show windows on one display take turns, so that a
// window of one does not take the pointer or the keyboard from another's
// (a lock file per display, held for the object's life).
class DisplayTurn {
public:
    DisplayTurn()
    {
        std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        for (char& c : display)
            if (c == '/' || c == ':')
                c = '_';
        m_Lock = ::open(("/tmp/tf-fake-input" + display + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_Lock >= 0)
            ::flock(m_Lock, LOCK_EX);
    }
    ~DisplayTurn()
    {
        if (m_Lock >= 0)
            ::close(m_Lock);
    }
    DisplayTurn(const DisplayTurn&) = delete;
    DisplayTurn& operator=(const DisplayTurn&) = delete;

private:
    int m_Lock = -1;
};

// One connection for the fake input; events reach JUCE through its own.
// Fake input goes to whatever window is on top at that point of the screen.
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
        Raise(target, false);
        const auto centre = target.getScreenBounds().getCentre();
        XTestFakeMotionEvent(m_Display, -1, centre.x, centre.y, 0);
        XTestFakeButtonEvent(m_Display, 1, 1, 0);
        XTestFakeButtonEvent(m_Display, 1, 0, 0);
        XSync(m_Display, 0);
    }

    // Types lower-case letters, digits and blanks into the target, which gets
    // the keyboard first; '\n' is the Return key.
    void Type(juce::Component& target, const char* text)
    {
        Raise(target, true);
        XSync(m_Display, 0);
        const auto end = juce::Time::getMillisecondCounter() + 1000;
        while (!target.hasKeyboardFocus(false) && juce::Time::getMillisecondCounter() < end) {
            target.grabKeyboardFocus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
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
    // Puts the target's window on top (and gives it the keyboard) through this
    // connection, so that the server does it before the fake input that follows.
    void Raise(juce::Component& target, bool focus)
    {
        auto* peer = target.getPeer();
        if (peer == nullptr)
            return;
        const auto window = reinterpret_cast<unsigned long>(peer->getNativeHandle());
        XRaiseWindow(m_Display, window);
        if (focus)
            XSetInputFocus(m_Display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
    }

    DisplayTurn m_Turn;
    Display* m_Display;
};

// Steps that run from the message loop (so also inside modal loops), each as
// soon as its condition holds: the test waits for what the screen shows, not
// for a guessed time.
class UiScript : private juce::Timer {
public:
    UiScript& Then(std::function<bool()> ready, std::function<void()> act)
    {
        m_Steps.push_back({std::move(ready), std::move(act)});
        if (!isTimerRunning())
            startTimer(20);
        return *this;
    }
    ~UiScript() override { stopTimer(); }
    bool Done() const { return m_Next == m_Steps.size(); }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void timerCallback() override
    {
        if (m_Next < m_Steps.size() && m_Steps[m_Next].ready()) {
            // The action may run a nested loop: move on before it runs.
            const size_t step = m_Next++;
            m_Steps[step].act();
        }
        if (Done())
            stopTimer();
    }
    std::vector<Step> m_Steps;
    size_t m_Next = 0;
};

// True once the component has been on the screen for the time given, so that
// the server has mapped its window before fake input is aimed at it.
class Settled {
public:
    Settled(juce::Component& component, int ms = 150) : m_Component(&component), m_Ms(ms) {}
    bool operator()()
    {
        if (m_Component == nullptr || !m_Component->isShowing()) {
            m_Since = 0;
            return false;
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (m_Since == 0)
            m_Since = now;
        return now - m_Since >= static_cast<juce::uint32>(m_Ms);
    }

private:
    juce::Component::SafePointer<juce::Component> m_Component;
    int m_Ms;
    juce::uint32 m_Since = 0;
};

// Ends whatever modal loop still runs after the time is up, so that input
// that went astray fails a test instead of hanging it.
class ModalWatchdog : private juce::Timer {
public:
    explicit ModalWatchdog(int ms) { startTimer(ms); }
    ~ModalWatchdog() override { stopTimer(); }
    bool Fired() const { return m_bFired; }

private:
    void timerCallback() override
    {
        stopTimer();
        m_bFired = true;
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState(-1);
    }
    bool m_bFired = false;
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
