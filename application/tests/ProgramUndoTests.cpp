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

class ProgramUndoOnScreen : public ProgramMainWindowOnScreen {
protected:
    ProgramUndoOnScreen() { m_ScreenPrefix = "ProgramUndo_"; }
};

using L = ProgramMainWindowLayout;

// A marker's flag in the marker lane: that many pixels of the lane are not as they were without it.
constexpr size_t kProgramUndoFlagPixels = 20;

// The areas of the track rows that must look as they did: the share of their pixels alike.
bool RowsAsBefore(const ProgramPicture& now, const ProgramPicture& before)
{
    return now.AlikeIn(before, L::kRows) > 0.97 && now.AlikeIn(before, L::kHeaders) > 0.97 &&
           now.AlikeIn(before, L::kCue) > 0.9;
}

TEST_F(ProgramUndoOnScreen, UndoAndRedoOfAMarkerAndARenameKeepTheTimelineDrawn)
{
    ASSERT_TRUE(StartProgram());
    const ProgramPicture empty = Picture();
    ASSERT_TRUE(empty.IsValid());

    // A cue inserted from the store, on a track of its own.
    const ProgramPicture inserted = InsertHarbourCue();
    ASSERT_FALSE(HasFailure());

    // Ctrl+K: a marker at the playhead (the cue's end), drawn in the marker lane.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+k"}));
    const ProgramPicture marked = WaitForPicture("Marker", [&](const ProgramPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) >= kProgramUndoFlagPixels;
    });
    ASSERT_FALSE(HasFailure());

    // Ctrl+Z takes the marker away and Ctrl+Shift+Z brings it back; the cue stays in its lane and the headers
    // keep their buttons through both.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+z"}));
    const ProgramPicture undone = WaitForPicture("MarkerUndone", [&](const ProgramPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) == 0 && RowsAsBefore(p, marked);
    });
    EXPECT_GT(undone.BlueIn(L::kCue), size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2)) << "no cue after undo";
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+shift+z"}));
    const ProgramPicture redone = WaitForPicture("MarkerRedone", [&](const ProgramPicture& p) {
        return p.OtherIn(inserted, L::kMarkerLane) >= kProgramUndoFlagPixels && RowsAsBefore(p, marked);
    });
    EXPECT_GT(redone.BlueIn(L::kCue), size_t(L::kCue.getWidth() * L::kCue.getHeight() / 2)) << "no cue after redo";
    ASSERT_FALSE(HasFailure());

    // The first track selected by a click into its lane, then Ctrl+Alt+N: the box takes the name typed at once,
    // without a click into it, and Return renames the track; its header shows the new name.
    Click(m_Main, L::kFirstLaneX, L::kFirstLaneY);
    const ProgramPicture named = WaitForPicture("FirstTrackSelected", [](const ProgramPicture&) { return true; });
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+alt+n"}));
    ASSERT_TRUE(WaitForFocusedBox(u"Rename Track")) << "Ctrl+Alt+N did not open the Rename Track box";
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+d", "i", "a", "l", "o", "g", "u", "e", "Return"}));
    const bool closed = WaitUntilBoxGone(u"Rename Track");
    if (!closed)
        SaveScreenPicture(kTestScreen, "ProgramUndo_RenameBoxStays");
    ASSERT_TRUE(closed) << "the name typed and Return did not reach the Rename Track box's field";
    const ProgramPicture renamed =
        WaitForPicture("Renamed", [&](const ProgramPicture& p) { return p.AlikeIn(named, L::kFirstName) < 0.95; });
    ASSERT_FALSE(HasFailure()) << "the name typed into the box did not reach the track";

    // Ctrl+Z gives the old name back and Ctrl+Shift+Z the new one; every track row stays drawn through both.
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+z"}));
    WaitForPicture("RenameUndone", [&](const ProgramPicture& p) {
        return p.AlikeIn(named, L::kFirstName) == 1.0 && RowsAsBefore(p, named);
    });
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+shift+z"}));
    WaitForPicture("RenameRedone", [&](const ProgramPicture& p) {
        return p.AlikeIn(renamed, L::kFirstName) == 1.0 && RowsAsBefore(p, renamed);
    });
}

} // namespace
} // namespace tf::test
