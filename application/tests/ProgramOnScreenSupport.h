// The fixture of the tests that start the program and drive it through the X server as a person does: the
// display taken in turn, a home of the test's own with the program's log switched on and its runtime folder made
// (a peer started before the program serves there), and the pointer's clicks and the program's windows found by
// their titles; and the one of the tests that work in its main window, with a window manager: the places of a
// fresh window, what the screen shows of it, keys and the boxes the program opens.
#pragma once

#include "ProgramTestSupport.h"
#include "ScreenPictureSupport.h"
#include "WDesktop.h"
#include "WindowManagerSupport.h"
#include "XDisplaySupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// How long a step may take to show on the screen: it bounds a hang, a passing test never waits so long.
constexpr auto kProgramShowLimit = std::chrono::seconds(30);

// The places of a fresh main window (1100 x 700, the store above the document's timeline), in the window's own
// coordinates: what the test clicks, and the areas of the timeline it compares.
struct ProgramMainWindowLayout {
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 700;
    // The store's rows are in name order: "Harbour at Dawn" is the third, after "Copper Fields" and "Glass
    // Circuit". A point of its row between the album and intensity columns, where no text is.
    static constexpr int kHarbourRowX = 930;
    static constexpr int kHarbourRowY = 133;
    static constexpr int kHarbourRowTextX = 562;
    // The store's "Insert Clip" button.
    static constexpr int kInsertClipX = 1034;
    static constexpr int kInsertClipY = 330;
    // The lane of the first track row ("Track 1 (Stereo)"), far right of any element.
    static constexpr int kFirstLaneX = 800;
    static constexpr int kFirstLaneY = 490;
    // The marker lane, below the ruler.
    inline static const juce::Rectangle<int> kMarkerLane{240, 441, 740, 14};
    // The track rows (headers and lanes) of the two tracks, and their headers alone.
    inline static const juce::Rectangle<int> kRows{4, 457, 980, 148};
    inline static const juce::Rectangle<int> kHeaders{4, 457, 232, 148};
    // The second row's lane where the inserted cue (30 s from 0 s) is drawn.
    inline static const juce::Rectangle<int> kCue{240, 522, 200, 80};
    // The first row's name in its header.
    inline static const juce::Rectangle<int> kFirstName{135, 479, 98, 17};
};

// What the screen shows of the main window: its pixels, 0xRRGGBB row by row.
class ProgramPicture {
public:
    ProgramPicture() = default;
    explicit ProgramPicture(const juce::Rectangle<int>& window) : m_Window(window), m_Pixels(ScreenPixels(window)) {}

    bool IsValid() const
    {
        return !m_Window.isEmpty() && m_Pixels.size() == size_t(m_Window.getWidth()) * size_t(m_Window.getHeight());
    }
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * size_t(m_Window.getWidth()) + size_t(x)]; }
    // The share of the area's pixels (window coordinates) that the other picture shows alike, 0 to 1.
    double AlikeIn(const ProgramPicture& other, const juce::Rectangle<int>& area) const
    {
        if (!IsValid() || !other.IsValid() || m_Window != other.m_Window || area.isEmpty())
            return 0.0;
        size_t alike = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alike += At(x, y) == other.At(x, y) ? 1 : 0;
        return double(alike) / (double(area.getWidth()) * double(area.getHeight()));
    }
    // How many of the area's pixels the other picture shows otherwise.
    size_t OtherIn(const ProgramPicture& other, const juce::Rectangle<int>& area) const
    {
        return size_t((1.0 - AlikeIn(other, area)) * double(area.getWidth()) * double(area.getHeight()) + 0.5);
    }
    // How many of the area's pixels are clearly blue (the store's selected row, a cue's body).
    size_t BlueIn(const juce::Rectangle<int>& area) const
    {
        size_t blue = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) {
                const uint32_t pixel = At(x, y);
                const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF),
                          bluePart = int(pixel & 0xFF);
                blue += bluePart > red + 40 && bluePart > green + 20 ? 1 : 0;
            }
        return blue;
    }

private:
    juce::Rectangle<int> m_Window;
    std::vector<uint32_t> m_Pixels;
};

class ProgramMainWindowOnScreen : public ProgramOnScreenTest {
protected:
    // The program started, its main window up and clear of the splash; false (with a failure) otherwise.
    bool StartProgram()
    {
        m_pManager = std::make_unique<ScopedWindowManager>(m_Home.path());
        if (!m_pManager->Running()) {
            ADD_FAILURE() << "openbox does not manage the display";
            return false;
        }
        m_pProgram = std::make_unique<RunningProgram>(m_Home.path());
        if (!m_pProgram->Started() ||
            !WaitForProgram(*m_pProgram, [&] { return ProgramLogHas(m_Home.path(), "Main window init done"); })) {
            ADD_FAILURE() << "the program did not start";
            return false;
        }
        m_Main = WaitForWindow(*m_pProgram, u"Tenorfield Pro");
        // The splash goes ten seconds after the start; what the test clicks must not be under it.
        const bool splashGone = WaitUntilGone(*m_pProgram, u"Splash");
        int x = 0, y = 0, width = 0, height = 0;
        if (m_Main == 0 || !splashGone || !m_Desktop.Activate(m_Main, 10000) || !m_Desktop.GetPosition(m_Main, x, y) ||
            !m_Desktop.GetSize(m_Main, width, height)) {
            ADD_FAILURE() << "the main window did not come up";
            return false;
        }
        m_Window = juce::Rectangle<int>(x, y, width, height);
        if (width != ProgramMainWindowLayout::kWidth || height != ProgramMainWindowLayout::kHeight) {
            ADD_FAILURE() << "the main window is " << width << " x " << height << ", not the fresh window's size";
            return false;
        }
        return true;
    }

    void Keys(const std::vector<std::string>& strokes)
    {
        for (const std::string& stroke : strokes)
            ASSERT_TRUE(m_Desktop.SendKeys(stroke)) << stroke;
    }

    ProgramPicture Picture() const { return ProgramPicture(m_Window); }
    // Waits until the main window shows what the condition looks for, the same on two pictures in a row (so not
    // half painted); that picture. On a time-out, or when the program ended, the last picture, the screen kept as
    // <name>.png, and a failure.
    ProgramPicture WaitForPicture(const char* name, const std::function<bool(const ProgramPicture&)>& shows)
    {
        ProgramPicture last;
        bool seen = false;
        const bool shown = WaitForProgram(
            *m_pProgram,
            [&] {
                ProgramPicture now = Picture();
                const bool showsNow = now.IsValid() && shows(now);
                const bool steady = showsNow && seen && now.AlikeIn(last, ProgramMainWindowLayout::kRows) == 1.0 &&
                                    now.AlikeIn(last, ProgramMainWindowLayout::kMarkerLane) == 1.0;
                seen = showsNow;
                last = std::move(now);
                return steady;
            },
            std::chrono::duration_cast<std::chrono::seconds>(kProgramShowLimit));
        if (!shown) {
            SaveScreenPicture(kTestScreen, juce::String(m_ScreenPrefix) + name);
            ADD_FAILURE() << "the window did not show " << name << " (screen kept as " << m_ScreenPrefix << name
                          << ".png)";
        }
        return last;
    }
    // Waits for a box of the program titled so to come and take the keyboard; false when it did not.
    bool WaitForFocusedBox(const char16_t* title)
    {
        const WWindow box = WaitForWindow(*m_pProgram, title);
        return box != 0 && WDesktop::WaitUntil([&] { return m_Desktop.HasFocus(box); }, 10000);
    }
    bool WaitUntilBoxGone(const char16_t* title)
    {
        return WaitForProgram(*m_pProgram, [&] { return m_Desktop.FindTopWindow(SString(title), true) == 0; });
    }

    // "Harbour at Dawn" selected in the store (its row turns blue once the store has listed it), then "Insert
    // Clip": the cue lands on a track of its own, drawn blue in that track's lane. That picture, or a failure.
    ProgramPicture InsertHarbourCue()
    {
        using L = ProgramMainWindowLayout;
        const juce::Rectangle<int> harbourRow(L::kHarbourRowX - 10, L::kHarbourRowY - 3, 20, 6);
        const bool selected = WaitForProgram(*m_pProgram, [&] {
            Click(m_Main, L::kHarbourRowTextX, L::kHarbourRowY);
            return WDesktop::WaitUntil(
                [&] { return Picture().BlueIn(harbourRow) == size_t(harbourRow.getWidth() * 6); }, 1000, 50);
        });
        if (!selected) {
            ADD_FAILURE() << "the store did not select its third row";
            return {};
        }
        Click(m_Main, L::kInsertClipX, L::kInsertClipY);
        return WaitForPicture("InsertedCue", [](const ProgramPicture& p) {
            return p.BlueIn(L::kCue) > size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2);
        });
    }

    // The start of the names of the screens a failure keeps.
    const char* m_ScreenPrefix = "Program_";
    std::unique_ptr<ScopedWindowManager> m_pManager;
    std::unique_ptr<RunningProgram> m_pProgram;
    WWindow m_Main = 0;
    juce::Rectangle<int> m_Window;
};

} // namespace tf::test
