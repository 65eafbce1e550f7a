// Helpers of the dialog tests: real input through the X server (XTest), so
// that clicks and keys take the same road as a person's, screenshots into
// build/screenshots/, and waiting on the message loop.
#pragma once

#include "TestSupport.h"
#include "ThreadStacks.h"
#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define TF_REQUIRE_DISPLAY()                                                                                           \
    do {                                                                                                               \
        if (std::getenv("DISPLAY") == nullptr)                                                                         \
            GTEST_SKIP() << "no display";                                                                              \
    } while (false)

namespace tf::test {

// A person's hands: fake input through its own connection to the X server,
// which sends it to whatever window is on top at the pointer or holds the
// keyboard, as it would a person's. Every call asks the server, not JUCE, where
// windows are, and each ends with a round trip, so that the server has
// turned the input into events for JUCE before the call returns.
// Holds the display's turn for its life.
class FakeInput {
public:
    FakeInput() : m_Display(XOpenDisplay(nullptr)) {}
    ~FakeInput()
    {
        if (m_Display == nullptr)
            return;
        if (m_bButtonDown) // never leave a button or Ctrl held for the next test
            ButtonOf(m_HeldButton, false);
        if (m_bCtrlDown)
            Ctrl(false);
        XCloseDisplay(m_Display);
    }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }

    // True once the server shows the target's window at the target's centre
    // with no other window over it; a covered window is raised for the next try.
    bool CanReach(juce::Component& target)
    {
        int x = 0, y = 0;
        const unsigned long window = Window(target);
        if (window == 0 || !CentreOnScreen(target, x, y))
            return false;
        if (TopmostAt(x, y, window))
            return true;
        XRaiseWindow(m_Display, window);
        XSync(m_Display, 0);
        return false;
    }

    void MoveTo(juce::Component& target) { MoveTo(target, target.getLocalBounds().getCentre()); }
    // To a point of the target, in the target's own coordinates.
    void MoveTo(juce::Component& target, juce::Point<int> local)
    {
        int x = 0, y = 0;
        if (PointOnScreen(target, local, x, y))
            XTestFakeMotionEvent(m_Display, -1, x, y, 0);
        XSync(m_Display, 0);
    }
    // To a point of the screen (a window that is not JUCE's).
    void MoveToScreen(int x, int y)
    {
        XTestFakeMotionEvent(m_Display, -1, x, y, 0);
        XSync(m_Display, 0);
    }
    void Button(bool down) { ButtonOf(1, down); }
    // A button by X's number: 1 left, 2 middle, 3 right.
    void ButtonOf(unsigned int button, bool down)
    {
        XTestFakeButtonEvent(m_Display, button, down ? 1 : 0, 0);
        XSync(m_Display, 0);
        m_bButtonDown = down;
        m_HeldButton = button;
    }
    // Holds the left Ctrl key down, or lets it go.
    void Ctrl(bool down)
    {
        XTestFakeKeyEvent(m_Display, XKeysymToKeycode(m_Display, 0xffe3 /* Control_L */), down ? 1 : 0, 0);
        XSync(m_Display, 0);
        m_bCtrlDown = down;
    }
    // Presses and releases the key of an X keysym (0xff50 Home, 0xff52 Up,
    // 0xff54 Down, 0xff55 Page Up, 0xff56 Page Down, 0xff57 End).
    void KeySym(unsigned long keysym)
    {
        const unsigned int code = XKeysymToKeycode(m_Display, keysym);
        XTestFakeKeyEvent(m_Display, code, 1, 0);
        XTestFakeKeyEvent(m_Display, code, 0, 0);
        XSync(m_Display, 0);
    }

    // Gives the target's window the keyboard; true once the server has it there.
    bool Focus(juce::Component& target)
    {
        const unsigned long window = Window(target);
        if (window == 0)
            return false;
        unsigned long focus = 0;
        int revert = 0;
        XGetInputFocus(m_Display, &focus, &revert);
        if (focus == window)
            return true;
        XSetInputFocus(m_Display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
        XSync(m_Display, 0);
        return false;
    }

    // Presses and releases the key of each character: letters, digits,
    // blanks and the punctuation of a US keyboard (with Shift held where that
    // keyboard needs it); '\n' is the Return key, '\b' the Backspace key,
    // '\x1b' the Escape key.
    void Keys(const char* text)
    {
        const unsigned int shift = XKeysymToKeycode(m_Display, 0xffe1); // Shift_L
        for (const char* c = text; *c != 0; ++c) {
            unsigned long keysym = static_cast<unsigned char>(*c);
            if (*c == '\n')
                keysym = 0xff0d; // Return
            else if (*c == '\b')
                keysym = 0xff08; // BackSpace
            else if (*c == '\x1b')
                keysym = 0xff1b; // Escape
            const bool shifted = (*c >= 'A' && *c <= 'Z') || std::strchr("~!@#$%^&*()_+{}|:\"<>?", *c) != nullptr;
            const unsigned int code = XKeysymToKeycode(m_Display, keysym);
            if (shifted)
                XTestFakeKeyEvent(m_Display, shift, 1, 0);
            XTestFakeKeyEvent(m_Display, code, 1, 0);
            XTestFakeKeyEvent(m_Display, code, 0, 0);
            if (shifted)
                XTestFakeKeyEvent(m_Display, shift, 0, 0);
        }
        XSync(m_Display, 0);
    }

    // What a window manager does when its close box is clicked: asks the
    // target's window to close (WM_DELETE_WINDOW). The tests' X server runs
    // without a window manager, so no such box is drawn to click.
    bool Close(juce::Component& target)
    {
        const unsigned long window = Window(target);
        if (window == 0)
            return false;
        // Xlib's client message event, laid out as its header has it.
        struct ClientMessage {
            int type;
            unsigned long serial;
            int sendEvent;
            Display* display;
            unsigned long window;
            unsigned long messageType;
            int format;
            long data[5];
        };
        union {
            ClientMessage message;
            long pad[24];
        } event{};
        event.message.type = 33; // ClientMessage
        event.message.window = window;
        event.message.messageType = XInternAtom(m_Display, "WM_PROTOCOLS", 0);
        event.message.format = 32;
        event.message.data[0] = static_cast<long>(XInternAtom(m_Display, "WM_DELETE_WINDOW", 0));
        const bool sent = XSendEvent(m_Display, window, 0, 0, reinterpret_cast<union _XEvent*>(&event)) != 0;
        XSync(m_Display, 0);
        return sent;
    }

    // Points the waker at the target's window (none while it is not shown).
    void Aim(juce::Component& target) { m_Waker.window = Window(target); }
    void AimNowhere() { m_Waker.window = 0; }

private:
    static unsigned long Window(juce::Component& target)
    {
        auto* peer = target.isShowing() ? target.getPeer() : nullptr;
        return peer != nullptr ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
    }

    // The target's centre in root coordinates, from where the server has put
    // its window; false while the window is not on the screen.
    bool CentreOnScreen(juce::Component& target, int& x, int& y)
    {
        return PointOnScreen(target, target.getLocalBounds().getCentre(), x, y);
    }
    bool PointOnScreen(juce::Component& target, juce::Point<int> point, int& x, int& y)
    {
        auto* peer = target.getPeer();
        const unsigned long window = Window(target);
        if (peer == nullptr || window == 0)
            return false;
        const auto local = peer->getComponent().getLocalPoint(&target, point);
        const auto scaled = (local.toDouble() * peer->getPlatformScaleFactor()).roundToInt();
        unsigned long child = 0;
        return XTranslateCoordinates(m_Display, window, XDefaultRootWindow(m_Display), scaled.x, scaled.y, &x, &y,
                                     &child) != 0;
    }

    // True if the deepest window at the point is the window or lies in it (a
    // window manager's frame around it is fine, anything on top is not).
    bool TopmostAt(int x, int y, unsigned long window)
    {
        const unsigned long root = XDefaultRootWindow(m_Display);
        unsigned long current = root;
        for (int depth = 0; depth < 32; ++depth) {
            int cx = 0, cy = 0;
            unsigned long child = 0;
            if (XTranslateCoordinates(m_Display, root, current, x, y, &cx, &cy, &child) == 0)
                return false;
            if (current == window)
                return true;
            if (child == 0)
                return false;
            current = child;
        }
        return false;
    }

    // JUCE reads its X connection only when the socket has news, but many of
    // its calls (painting, queries of the pointer or the focus) make round
    // trips that take in whatever events have arrived meanwhile; those then
    // wait in Xlib's queue until the next event comes. On a desktop that is
    // soon; here nothing else moves. So while a window is aimed at, a thread
    // of its own sends that window, every few milliseconds, a property change
    // that JUCE ignores, at times unrelated to JUCE's own round trips.
    struct Waker {
        Waker() : display(XOpenDisplay(nullptr))
        {
            if (display == nullptr)
                return;
            // The window may go between aiming and sending: the request fails,
            // as every test program lets X requests fail (TestProgramWatch.cpp).
            atom = XInternAtom(display, "TF_TEST_WAKE", 0);
            thread = std::thread([this] { Run(); });
        }
        ~Waker()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
            if (display == nullptr)
                return;
            XCloseDisplay(display);
        }
        void Run()
        {
            long value = 0;
            while (!stop) {
                if (const unsigned long target = window.load(); target != 0) {
                    ++value;
                    XChangeProperty(display, target, atom, 6 /* XA_CARDINAL */, 32, 0 /* PropModeReplace */,
                                    reinterpret_cast<const unsigned char*>(&value), 1);
                    XSync(display, 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        }
        Display* display;
        unsigned long atom = 0;
        std::atomic<unsigned long> window{0};
        std::atomic<bool> stop{false};
        std::thread thread;
    };

    DisplayTurn m_Turn;
    Display* m_Display;
    bool m_bButtonDown = false;
    bool m_bCtrlDown = false;
    unsigned int m_HeldButton = 1;
    Waker m_Waker;
};

// Steps that run from the message loop (so also inside modal loops), each as
// soon as its condition holds: the test waits for what the screen shows, not
// for a guessed time. Input is given in steps too, each one sent only after
// JUCE has taken in the one before, so that no nested loop is needed.
class UiScript : private juce::Timer {
public:
    UiScript& Then(
        std::function<bool()> ready, std::function<void()> act = [] {})
    {
        m_Steps.push_back({std::move(ready), std::move(act)});
        if (!isTimerRunning())
            startTimer(20);
        return *this;
    }

    // A click with the left button at the target's centre: the pointer moves
    // there once the server shows the target, the button goes down once JUCE
    // has the pointer over the target, and up once JUCE has seen it go down
    // (or the press has already closed the target's window).
    UiScript& Click(FakeInput& input, juce::Component& target)
    {
        juce::Component::SafePointer<juce::Component> safe(&target);
        return Aiming(input, target)
            .Then([&input, safe] { return safe != nullptr && input.CanReach(*safe); },
                  [&input, safe] { input.MoveTo(*safe); })
            .Then([safe] { return safe != nullptr && safe->isMouseOver(true); }, [&input] { input.Button(true); })
            .Then([safe] { return safe == nullptr || !safe->isShowing() || safe->isMouseButtonDown(true); },
                  [&input] { input.Button(false); });
    }

    // A click at a point of the target, in the target's coordinates (the
    // target's centre must show too: the server is asked about it).
    UiScript& ClickAt(FakeInput& input, juce::Component& target, juce::Point<int> local)
    {
        juce::Component::SafePointer<juce::Component> safe(&target);
        return Aiming(input, target)
            .Then([&input, safe] { return safe != nullptr && input.CanReach(*safe); },
                  [&input, safe, local] { input.MoveTo(*safe, local); })
            .Then([safe,
                   local] { return safe != nullptr && safe->isMouseOver(true) && safe->getMouseXYRelative() == local; },
                  [&input] { input.Button(true); })
            .Then([safe] { return safe == nullptr || !safe->isShowing() || safe->isMouseButtonDown(true); },
                  [&input] { input.Button(false); });
    }

    // A click on a component that an earlier step or the code under test makes
    // (a child of a dialog that opens later): find is asked until it gives one
    // that shows, and the click goes there as above.
    UiScript& ClickWhenShown(FakeInput& input, std::function<juce::Component*()> find)
    {
        auto target = std::make_shared<juce::Component::SafePointer<juce::Component>>();
        m_pInput = &input;
        return Then([this, find, target] {
                   juce::Component* found = find();
                   if (found == nullptr || !found->isShowing())
                       return false;
                   *target = found;
                   m_Aim = found;
                   return true;
               })
            .Then([&input, target] { return *target != nullptr && input.CanReach(**target); },
                  [&input, target] { input.MoveTo(**target); })
            .Then([target] { return *target != nullptr && (*target)->isMouseOver(true); },
                  [&input] { input.Button(true); })
            .Then(
                [target] {
                    return *target == nullptr || !(*target)->isShowing() || (*target)->isMouseButtonDown(true);
                },
                [&input] { input.Button(false); });
    }

    // A click on a button that the code under test shows (find is asked until it
    // gives one that shows), timed: released gets the moment the button was let
    // go, answered the moment the button's click was handled.
    UiScript& ClickTimed(FakeInput& input, std::function<juce::Button*()> find,
                         std::chrono::steady_clock::time_point& released,
                         std::chrono::steady_clock::time_point& answered)
    {
        auto button = std::make_shared<juce::Component::SafePointer<juce::Button>>();
        m_pInput = &input;
        return Then([this, find, button, &answered] {
                   juce::Button* found = find();
                   if (found == nullptr || !found->isShowing())
                       return false;
                   found->onClick = [&answered] { answered = std::chrono::steady_clock::now(); };
                   *button = found;
                   m_Aim = found;
                   return true;
               })
            .Then([&input, button] { return *button != nullptr && input.CanReach(**button); },
                  [&input, button] { input.MoveTo(**button); })
            .Then([button] { return *button != nullptr && (*button)->isMouseOver(true); },
                  [&input] { input.Button(true); })
            .Then([button] { return *button == nullptr || (*button)->isMouseButtonDown(true); },
                  [&input, &released] {
                      released = std::chrono::steady_clock::now();
                      input.Button(false);
                  });
    }

    // Types into the target once both the server and JUCE give it the keyboard.
    UiScript& Type(FakeInput& input, juce::Component& target, const char* text)
    {
        juce::Component::SafePointer<juce::Component> safe(&target);
        return Aiming(input, target)
            .Then(
                [&input, safe] {
                    if (safe == nullptr || !input.CanReach(*safe) || !input.Focus(*safe))
                        return false;
                    if (!safe->hasKeyboardFocus(true))
                        safe->grabKeyboardFocus();
                    return safe->hasKeyboardFocus(true);
                },
                [&input, text] { input.Keys(text); });
    }

    ~UiScript() override
    {
        stopTimer();
        if (m_pInput != nullptr)
            m_pInput->AimNowhere();
    }
    bool Done() const { return m_Next == m_Steps.size(); }
    // Where a script that did not finish stopped, for a failure's message (steps counted from 0).
    std::string Stopped() const
    {
        return "the script stopped at step " + std::to_string(m_Next) + " of " + std::to_string(m_Steps.size());
    }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Input of the script goes to the window of the last component aimed at;
    // the input's waker keeps that window's events flowing while it shows. A
    // click or typing aims at its target when the script comes to it, not when
    // it is written: a window that opened and closed in between (a message box
    // clicked away) must not keep the waker from the one the input goes to next.
    // Until the script's first such step, the last target written is aimed at.
    UiScript& Aiming(FakeInput& input, juce::Component& target)
    {
        m_pInput = &input;
        m_Aim = &target;
        juce::Component::SafePointer<juce::Component> safe(&target);
        return Then([this, safe] {
            m_Aim = safe;
            return true;
        });
    }
    void timerCallback() override
    {
        if (m_pInput != nullptr && m_Aim != nullptr)
            m_pInput->Aim(*m_Aim);
        if (m_Next < m_Steps.size() && m_Steps[m_Next].ready()) {
            // The action may run a nested loop: move on before it runs.
            const size_t step = m_Next++;
            m_Steps[step].act();
        }
        if (Done() && (m_pInput == nullptr || m_Aim == nullptr || !m_Aim->isShowing())) {
            stopTimer();
            if (m_pInput != nullptr)
                m_pInput->AimNowhere();
        }
    }
    std::vector<Step> m_Steps;
    size_t m_Next = 0;
    FakeInput* m_pInput = nullptr;
    juce::Component::SafePointer<juce::Component> m_Aim;
};

// True once the component has been on the screen for the time given (for
// pictures of it; input waits for the server instead).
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

// Ends whatever modal loop still runs after the time is up, and every one
// started after that, so that input that went astray fails a test instead of
// hanging it.
class ModalWatchdog : private juce::Timer {
public:
    explicit ModalWatchdog(int ms = kHangLimitMs) { startTimer(ms); }
    ~ModalWatchdog() override { stopTimer(); }
    bool Fired() const { return m_bFired; }

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (!m_bFired) {
            startTimer(50);
            // What the box showed when it had to be ended: build/screenshots/watchdog_<test>.png.
            if (modal != nullptr && modal->getWidth() > 0 && modal->getHeight() > 0)
                if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
                    SaveModalShot(*modal, juce::String("watchdog_") + test->test_suite_name() + "_" + test->name());
            PrintThreadStacks("a modal watchdog's time is up");
        }
        m_bFired = true;
        if (modal != nullptr)
            modal->exitModalState(-1);
    }
    static void SaveModalShot(juce::Component& modal, const juce::String& name);
    bool m_bFired = false;
};

// Runs the message loop until the condition holds or the time is up (false).
// A wait for what a test expects keeps the default limit, which bounds a hang;
// a shorter one only gives something a moment to happen that must not.
//
// The time is up for the wait itself too when code that the loop called runs
// a loop of its own that does not end (a menu or a box opened inside a timer,
// which holds the wait beneath it): a second after the limit, the stacks of
// the program's threads are printed, so that the failure says who opened it,
// and open menus and modal loops are ended, one every 50 ms, until the wait
// has control again and gives up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kHangLimitMs)
{
    class HeldWait : private juce::Timer {
    public:
        explicit HeldWait(int ms) { startTimer(ms + 1000); }
        ~HeldWait() override { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (!m_bReported) {
                m_bReported = true;
                PrintThreadStacks("a wait is held beyond its limit by a loop that code it called runs");
                startTimer(50);
            }
            juce::PopupMenu::dismissAllActiveMenus();
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState(-1);
        }
        bool m_bReported = false;
    };
    const HeldWait held(timeoutMs);
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Writes the picture to build/screenshots/<name>.png.
inline juce::File SaveScreenshotImage(const juce::Image& shot, const juce::String& name)
{
    const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(shot, out);
    return file;
}

// Writes what the component shows to build/screenshots/<name>.png.
inline juce::File SaveScreenshot(juce::Component& component, const juce::String& name)
{
    return SaveScreenshotImage(component.createComponentSnapshot(component.getLocalBounds()), name);
}

inline void ModalWatchdog::SaveModalShot(juce::Component& modal, const juce::String& name)
{
    SaveScreenshot(modal, name);
}

// A bare window (no title bar; the tests' X server has no window manager to
// frame it) showing the content, which it does not own, with its top-left
// corner at (x, y) of the screen. When the running test has failed by the
// time the window goes, it leaves a picture of itself as
// build/screenshots/<shot>.png.
class TestWindow : public juce::DocumentWindow {
public:
    TestWindow(juce::Component& content, int x, int y, juce::String shot)
        : juce::DocumentWindow(shot, juce::Colours::black, 0), m_Shot(std::move(shot))
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setContentNonOwned(&content, true);
        setTopLeftPosition(x, y);
        setVisible(true);
    }
    ~TestWindow() override
    {
        if (::testing::Test::HasFailure())
            SaveScreenshot(*this, m_Shot);
        clearContentComponent();
    }

private:
    juce::String m_Shot;
};

} // namespace tf::test
