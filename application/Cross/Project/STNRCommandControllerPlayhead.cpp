// The playhead by frames, seconds and snap points, the go-to-time command,
// repeat play, and undo and redo framed for the document's listeners.
#include "STNRCommandController.h"

#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SGoToDlg.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "STNRProjectController.h"

#include <cstdint>
#include <functional>

namespace {

// Snap searches start this far from the playhead, so that the point it
// stands on is passed.
constexpr double kTNRPlayheadSnapSlack = 0.1;
// While playing, a point left less than this long ago is passed too.
constexpr double kTNRPlayheadRecentSnap = 1.0;
// Without a snap point to the right, the playhead moves this far.
constexpr double kTNRPlayheadNoSnapStep = 10.0;

} // namespace

bool STNRCommandController::PlayheadBackOneFrame()
{
    return PlayheadLocateRelative(-OneFrame(), true, true);
}

bool STNRCommandController::PlayheadForwardOneFrame()
{
    return PlayheadLocateRelative(OneFrame(), true, true);
}

bool STNRCommandController::PlayheadBackOneSecond()
{
    return PlayheadLocateRelative(STime(-1.0), true, true);
}

bool STNRCommandController::PlayheadForwardOneSecond()
{
    return PlayheadLocateRelative(STime(1.0), true, true);
}

bool STNRCommandController::PlayheadToPreviousSnap()
{
    STNRProjectController* project = TNRProject();
    if (project == nullptr)
        return false;
    SSnapMgr& snaps = project->GetSnapMgr();
    const STime p = GetPlayheadTime();
    STime t(0.0);
    if (const SSnapItem* found = snaps.FindFirstSnapLeft(p - STime(kTNRPlayheadSnapSlack), kSnapGlobalAndGeneral, 0))
        t = found->m_Time;
    // Playing on from a point just jumped to: go one further back.
    if (p - t < STime(kTNRPlayheadRecentSnap) && IsPlaying()) {
        const SSnapItem* before = snaps.FindFirstSnapLeft(t - STime(kTNRPlayheadSnapSlack), kSnapGlobalAndGeneral, 0);
        t = before != nullptr ? before->m_Time : STime(0.0);
    }
    return PlayheadLocateAbsolute(t, true, true);
}

bool STNRCommandController::PlayheadToNextSnap()
{
    STNRProjectController* project = TNRProject();
    if (project == nullptr)
        return false;
    const STime p = GetPlayheadTime();
    const SSnapItem* found =
        project->GetSnapMgr().FindFirstSnapRight(p + STime(kTNRPlayheadSnapSlack), kSnapGlobalAndGeneral, 0);
    return PlayheadLocateAbsolute(found != nullptr ? found->m_Time : p + STime(kTNRPlayheadNoSnapStep), true, true);
}

bool STNRCommandController::GoToEnteredTime()
{
    SGoToDlg dialog;
    dialog.SetHeading(GetStepName("MOVE_PLAYHEAD"));
    dialog.SetTime(GetPlayheadTime());
    dialog.SetMaximum(SProjectData::GetMaxProjectLength());
    if (!dialog.DoModal())
        return false;
    return PlayheadLocateAbsolute(dialog.GetTime(), true, true);
}

bool STNRCommandController::IsRepeatPlay() const
{
    const SSoundController* sound = GetSoundController();
    return sound != nullptr && sound->GetLoopPlayback();
}

void STNRCommandController::ToggleRepeatPlay()
{
    if (SSoundController* sound = GetSoundController())
        sound->SetLoopPlayback(!sound->GetLoopPlayback(), false);
}

bool STNRCommandController::Undo()
{
    STNRProjectController* project = TNRProject();
    return project != nullptr && SwapInFrame([&] { return project->GetUndoController().Undo(); });
}

bool STNRCommandController::Redo()
{
    STNRProjectController* project = TNRProject();
    return project != nullptr && SwapInFrame([&] { return project->GetUndoController().Redo(); });
}

bool STNRCommandController::GetUndoLabel(SString& text) const
{
    const STNRUndoController* undo = UndoController();
    if (undo == nullptr) {
        text = SString(u"Undo");
        return false;
    }
    return undo->GetUndoLabel(text);
}

bool STNRCommandController::GetRedoLabel(SString& text) const
{
    const STNRUndoController* undo = UndoController();
    if (undo == nullptr) {
        text = SString(u"Redo");
        return false;
    }
    return undo->GetRedoLabel(text);
}
