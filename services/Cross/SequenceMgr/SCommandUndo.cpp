#include "SCommandUndo.h"

#include "SCommandController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SUndoManager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A track's copy leaves the hit-track mark, the usage flags above the low 24
// bits and the identities of the track and its child tracks behind; an undo
// step's copy stands for the track it was taken from and keeps them all.
void CarryTrackState(const SSeqTrackBase& from, SSeqTrackBase& to)
{
    to.TakeTrackId(from);
    // The program's own usage flags (the video's audio) too.
    if (to.GetFullUsage() != from.GetFullUsage())
        to.SetUsage(from.GetFullUsage());
    const auto* source = dynamic_cast<const SSeqTrack*>(&from);
    auto* target = dynamic_cast<SSeqTrack*>(&to);
    if (source == nullptr || target == nullptr)
        return;
    target->SetHitTrack(source->IsHitTrack());
    const SSeqTrackBaseVector& sourceChildren = source->GetChildTracks();
    const SSeqTrackBaseVector& targetChildren = target->GetChildTracks();
    for (size_t i = 0; i < sourceChildren.size() && i < targetChildren.size(); ++i)
        CarryTrackState(*sourceChildren[i], *targetChildren[i]);
}

SSeqTrackBasePtr CopyOf(SSeqTrackBase& track)
{
    SSeqTrackBasePtr copy = track.MakeCopy();
    if (copy)
        CarryTrackState(track, *copy);
    return copy;
}

} // namespace

SCommandUndoStep::SCommandUndoStep(SCommandController& commands, const SSeqTrackBasePtr& track, const SString& name)
    : SAction(&commands, 1, true), m_pCommands(&commands), m_pProject(commands.GetProjectData())
{
    SetName(name);
    if (m_pProject == nullptr)
        return;
    const SSeqTrackBasePtr target = track ? track : SSeqTrackBasePtr(m_pProject->GetTrack());
    SSoundController* sound = commands.GetSoundController();
    m_Time = sound != nullptr ? sound->GetTime() : STime(0.0);
    m_LastDefaultTrackNum = m_pProject->GetLastDefaultTrackNum();
    if (!target || m_pProject->FindTrackById(target->GetTrackId()) != target)
        return;
    m_Snapshot = CopyOf(*target);
    if (m_Snapshot)
        m_TrackId = target->GetTrackId();
}

bool SCommandUndoStep::Swap()
{
    if (!m_Snapshot || m_pProject == nullptr)
        return false;
    const SSeqTrackBasePtr live = m_pProject->FindTrackById(m_TrackId);
    if (!live)
        return false;
    SSeqTrackBasePtr current = CopyOf(*live);
    live->CopyInternally(m_Snapshot.get());
    CarryTrackState(*m_Snapshot, *live);
    m_Snapshot = current;
    const uint32_t counter = m_pProject->GetLastDefaultTrackNum();
    m_pProject->SetLastDefaultTrackNum(m_LastDefaultTrackNum);
    m_LastDefaultTrackNum = counter;
    m_pCommands->PlayheadLocateAbsolute(m_Time, true, false);
    return true;
}

void SCommandUndoStep::Undo()
{
    if (Swap())
        SAction::Undo();
}

void SCommandUndoStep::Redo()
{
    if (Swap())
        SAction::Redo();
}

bool SCommandUndoStep::IsUnchanged() const
{
    if (!m_Snapshot || m_pProject == nullptr)
        return true;
    const SSeqTrackBasePtr live = m_pProject->FindTrackById(m_TrackId);
    return live && SProjectTreePrinter::PrintTrack(*live) == SProjectTreePrinter::PrintTrack(*m_Snapshot);
}

bool SCommandUndoStep::HoldsClosedSoundFile() const
{
    if (!m_Snapshot)
        return false;
    std::vector<SSoundFile*> files;
    SProjectData::CollectSoundFiles(*m_Snapshot, files, true);
    const SSoundFileMgr* manager = SSoundFileMgr::Get();
    return std::any_of(files.begin(), files.end(),
                       [manager](const SSoundFile* file) { return !manager->IsFileInUse(file); });
}

void SCommandUndoStep::Revert()
{
    Swap();
    m_Snapshot.reset();
}

SCommandUndo::SCommandUndo(SCommandController& commands, SUndoManager& manager)
    : m_Commands(commands), m_Manager(manager)
{
}

bool SCommandUndo::Run(const SString& name, const std::function<bool()>& command, const SSeqTrackBasePtr& track)
{
    auto step = std::make_shared<SCommandUndoStep>(m_Commands, track, name);
    const bool done = command();
    if (done)
        m_Manager.SetLastAction(step);
    else if (!step->IsUnchanged())
        step->Revert();
    return done;
}

bool SCommandUndo::OnClearDocumentUndos(SProjectController* /*controller*/)
{
    const auto holdsClosedFile = [](const SAction& action) {
        const auto* step = dynamic_cast<const SCommandUndoStep*>(&action);
        return step != nullptr && step->HoldsClosedSoundFile();
    };
    m_Manager.DropStepsFrom(SUndoManager::kUndoStack, holdsClosedFile);
    m_Manager.DropStepsFrom(SUndoManager::kRedoStack, holdsClosedFile);
    return true;
}

bool SCommandUndo::Undo()
{
    if (!m_Manager.CanUndo(1))
        return false;
    m_Manager.Undo(1, 1);
    return true;
}

bool SCommandUndo::Redo()
{
    if (!m_Manager.CanRedo(1))
        return false;
    m_Manager.Redo(1);
    return true;
}
