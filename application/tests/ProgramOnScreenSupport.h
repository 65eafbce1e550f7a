// The fixture of the tests that start the program and drive it through the X server as a person does: the
// display taken in turn, a home of the test's own with the program's log switched on and its runtime folder made
// (a peer started before the program serves there), and the pointer's clicks and the program's windows found by
// their titles.
#pragma once

#include "ProgramTestSupport.h"
#include "WDesktop.h"
#include "XDisplaySupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tf::test {

class ProgramOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        EnableProgramLog(m_Home.path());
        MakeProgramRuntimeFolder(m_Home.path());
        ASSERT_TRUE(m_Desktop.IsOpen());
        ASSERT_NE(m_Display, nullptr);
    }
    ~ProgramOnScreenTest() override
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }

    // A click of the left button at a point of a window (its own coordinates), the pointer brought there first.
    void Click(WWindow window, int x, int y)
    {
        int left = 0, top = 0;
        m_Desktop.GetPosition(window, left, top);
        XTestFakeMotionEvent(m_Display, -1, left + x, top + y, 0);
        XSync(m_Display, 0);
        XTestFakeButtonEvent(m_Display, 1, 1, 0);
        XTestFakeButtonEvent(m_Display, 1, 0, 0);
        XSync(m_Display, 0);
    }
    // The first window titled so, found while the program runs; 0 when none came.
    WWindow WaitForWindow(RunningProgram& program, const char16_t* title)
    {
        WWindow found = 0;
        WaitForProgram(program, [&] {
            found = m_Desktop.FindTopWindow(SString(title), true);
            return found != 0;
        });
        return found;
    }
    // Waits until the program has no window titled so below the screen's root (a splash, a menu).
    bool WaitUntilGone(RunningProgram& program, const char16_t* title)
    {
        const WWindow root = XDefaultRootWindow(m_Display);
        return WaitForProgram(program, [&] { return m_Desktop.FindChildWindow(root, SString(title), true) == 0; });
    }

    DisplayTurn m_Turn;
    ScopedHome m_Home;
    WDesktop m_Desktop;
    Display* m_Display = XOpenDisplay(nullptr);
};

} // namespace tf::test
