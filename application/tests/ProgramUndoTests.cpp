// Undo and redo in the program as a person runs it, checked by what the screen shows: a cue inserted from the
// store stays drawn in its lane, with its track header's buttons, through the undo and redo of a marker added at
// the playhead, and a track renamed through the Rename Track box (the name typed straight into the box) keeps
// every track row drawn through the undo and redo of the rename. The program runs with a window manager and is
// driven through the X server; a failure leaves the screen's picture in the build folder.
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"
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
#include <thread>
#include <vector>

namespace tf::test {
namespace {

// How long a step may take to show on the screen: it bounds a hang, a passing test never waits so long.
constexpr auto kProgramUndoShowLimit = std::chrono::seconds(30);

// The places of a fresh main window (1100 x 700, the store above the document's timeline), in the window's own
// coordinates: what the test clicks, and the areas of the timeline it compares.
struct ProgramUndoLayout {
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
class ProgramUndoPicture {
public:
    ProgramUndoPicture() = default;
    explicit ProgramUndoPicture(const juce::Rectangle<int>& window) : m_Window(window), m_Pixels(ScreenPixels(window))
    {
    }

    bool IsValid() const
    {
        return !m_Window.isEmpty() && m_Pixels.size() == size_t(m_Window.getWidth()) * size_t(m_Window.getHeight());
    }
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * size_t(m_Window.getWidth()) + size_t(x)]; }
    // The share of the area's pixels (window coordinates) that the other picture shows alike, 0 to 1.
    double AlikeIn(const ProgramUndoPicture& other, const juce::Rectangle<int>& area) const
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
    size_t OtherIn(const ProgramUndoPicture& other, const juce::Rectangle<int>& area) const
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

class ProgramUndoOnScreen : public ProgramOnScreenTest {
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
        if (width != ProgramUndoLayout::kWidth || height != ProgramUndoLayout::kHeight) {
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

    ProgramUndoPicture Picture() const { return ProgramUndoPicture(m_Window); }
    // Waits until the main window shows what the condition looks for, the same on two pictures in a row (so not
    // half painted); that picture. On a time-out, or when the program ended, the last picture, the screen kept as
    // <name>.png, and a failure.
    ProgramUndoPicture WaitForPicture(const char* name, const std::function<bool(const ProgramUndoPicture&)>& shows)
    {
        ProgramUndoPicture last;
        bool seen = false;
        const bool shown = WaitForProgram(
            *m_pProgram,
            [&] {
                ProgramUndoPicture now = Picture();
                const bool showsNow = now.IsValid() && shows(now);
                const bool steady = showsNow && seen && now.AlikeIn(last, ProgramUndoLayout::kRows) == 1.0 &&
                                    now.AlikeIn(last, ProgramUndoLayout::kMarkerLane) == 1.0;
                seen = showsNow;
                last = std::move(now);
                return steady;
            },
            std::chrono::duration_cast<std::chrono::seconds>(kProgramUndoShowLimit));
        if (!shown) {
            SaveScreenPicture(kTestScreen, juce::String("ProgramUndo_") + name);
            ADD_FAILURE() << "the window did not show " << name << " (screen kept as ProgramUndo_" << name << ".png)";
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

    std::unique_ptr<ScopedWindowManager> m_pManager;
    std::unique_ptr<RunningProgram> m_pProgram;
    WWindow m_Main = 0;
    juce::Rectangle<int> m_Window;
};

using L = ProgramUndoLayout;

// A marker's flag in the marker lane: that many pixels of the lane are not as they were without it.
constexpr size_t kProgramUndoFlagPixels = 20;

// The areas of the track rows that must look as they did: the share of their pixels alike.
bool RowsAsBefore(const ProgramUndoPicture& now, const ProgramUndoPicture& before)
{
    return now.AlikeIn(before, L::kRows) > 0.97 && now.AlikeIn(before, L::kHeaders) > 0.97 &&
           now.AlikeIn(before, L::kCue) > 0.9;
}

TEST_F(ProgramUndoOnScreen, UndoAndRedoOfAMarkerAndARenameKeepTheTimelineDrawn)
{
    ASSERT_TRUE(StartProgram());
    const ProgramUndoPicture empty = Picture();
    ASSERT_TRUE(empty.IsValid());

    // "Harbour at Dawn" selected in the store (its row turns blue once the store has listed it), then "Insert
    // Clip": the cue lands on a track of its own, drawn blue in that track's lane.
    const juce::Rectangle<int> harbourRow(L::kHarbourRowX - 10, L::kHarbourRowY - 3, 20, 6);
    ASSERT_TRUE(WaitForProgram(*m_pProgram, [&] {
        Click(m_Main, L::kHarbourRowTextX, L::kHarbourRowY);
        return WDesktop::WaitUntil([&] { return Picture().BlueIn(harbourRow) == size_t(harbourRow.getWidth() * 6); },
                                   1000, 50);
    })) << "the store did not select its third row";
    Click(m_Main, L::kInsertClipX, L::kInsertClipY);
    const ProgramUndoPicture inserted = WaitForPicture("InsertedCue", [&](const ProgramUndoPicture& p) {
        return p.BlueIn(L::kCue) > size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2);
    });
    ASSERT_FALSE(HasFailure());

    // Ctrl+K: a marker at the playhead (the cue's end), drawn in the marker lane.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+k"}));
    const ProgramUndoPicture marked = WaitForPicture("Marker", [&](const ProgramUndoPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) >= kProgramUndoFlagPixels;
    });
    ASSERT_FALSE(HasFailure());

    // Ctrl+Z takes the marker away and Ctrl+Shift+Z brings it back; the cue stays in its lane and the headers
    // keep their buttons through both.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+z"}));
    const ProgramUndoPicture undone = WaitForPicture("MarkerUndone", [&](const ProgramUndoPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) == 0 && RowsAsBefore(p, marked);
    });
    EXPECT_GT(undone.BlueIn(L::kCue), size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2)) << "no cue after undo";
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+shift+z"}));
    const ProgramUndoPicture redone = WaitForPicture("MarkerRedone", [&](const ProgramUndoPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) >= kProgramUndoFlagPixels && RowsAsBefore(p, marked);
    });
    EXPECT_GT(redone.BlueIn(L::kCue), size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2)) << "no cue after redo";
    ASSERT_FALSE(HasFailure());

    // The first track selected by a click into its lane, then Ctrl+Alt+N: the box takes the name typed at once,
    // without a click into it, and Return renames the track; its header shows the new name.
    Click(m_Main, L::kFirstLaneX, L::kFirstLaneY);
    const ProgramUndoPicture named =
        WaitForPicture("FirstTrackSelected", [](const ProgramUndoPicture&) { return true; });
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+alt+n"}));
    ASSERT_TRUE(WaitForFocusedBox(u"Rename Track")) << "Ctrl+Alt+N did not open the Rename Track box";
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+d", "i", "a", "l", "o", "g", "u", "e", "Return"}));
    const bool closed = WaitUntilBoxGone(u"Rename Track");
    if (!closed)
        SaveScreenPicture(kTestScreen, "ProgramUndo_RenameBoxStays");
    ASSERT_TRUE(closed) << "the name typed and Return did not reach the Rename Track box's field";
    const ProgramUndoPicture renamed =
        WaitForPicture("Renamed", [&](const ProgramUndoPicture& p) { return p.AlikeIn(named, L::kFirstName) < 0.95; });
    ASSERT_FALSE(HasFailure()) << "the name typed into the box did not reach the track";

    // Ctrl+Z gives the old name back and Ctrl+Shift+Z the new one; every track row stays drawn through both.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+z"}));
    WaitForPicture("RenameUndone", [&](const ProgramUndoPicture& p) {
        return p.AlikeIn(named, L::kFirstName) == 1.0 && RowsAsBefore(p, named);
    });
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+shift+z"}));
    WaitForPicture("RenameRedone", [&](const ProgramUndoPicture& p) {
        return p.AlikeIn(renamed, L::kFirstName) == 1.0 && RowsAsBefore(p, renamed);
    });
}

} // namespace
} // namespace tf::test
