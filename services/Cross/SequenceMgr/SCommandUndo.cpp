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
    if (!m_Snapshot)
        return;
    m_TrackId = target->GetTrackId();
    m_StepLessBefore = StepLessState(*target);
    m_SnapshotAnchors = AnchorsBelow(*target);
}

SCommandUndoStep::Anchor SCommandUndoStep::AnchorOf(const SSeqTrackBase& track) const
{
    Anchor anchor;
    const auto* parent = dynamic_cast<const SSeqTrack*>(track.GetParentTrack());
    if (parent == nullptr)
        return anchor;
    anchor.parentId = parent->GetTrackId();
    for (const SSeqTrackBasePtr& sibling : parent->GetChildTracks()) {
        if (sibling.get() == &track)
            break;
        if (m_pCommands->GetStepLessKind(*sibling) == 0) {
            anchor.previousId = sibling->GetTrackId();
            ++anchor.before;
        }
    }
    return anchor;
}

std::map<uint64_t, SCommandUndoStep::Anchor> SCommandUndoStep::AnchorsBelow(const SSeqTrackBase& root) const
{
    SSeqTrackBaseVector tracks;
    CollectStepLess(root, ~0u, tracks);
    std::map<uint64_t, Anchor> anchors;
    for (const SSeqTrackBasePtr& track : tracks)
        anchors.emplace(track->GetTrackId(), AnchorOf(*track));
    return anchors;
}

void SCommandUndoStep::CollectStepLess(const SSeqTrackBase& root, uint32_t kinds, SSeqTrackBaseVector& out) const
{
    const auto* sequence = dynamic_cast<const SSeqTrack*>(&root);
    if (sequence == nullptr)
        return;
    for (const SSeqTrackBasePtr& child : sequence->GetChildTracks()) {
        const uint32_t kind = m_pCommands->GetStepLessKind(*child);
        if ((kind & kinds) != 0)
            out.push_back(child);
        else
            CollectStepLess(*child, kinds, out);
    }
}

std::map<uint32_t, std::string> SCommandUndoStep::StepLessState(const SSeqTrackBase& root) const
{
    SSeqTrackBaseVector tracks;
    CollectStepLess(root, ~0u, tracks);
    std::map<uint32_t, std::string> state;
    for (const SSeqTrackBasePtr& track : tracks)
        state[m_pCommands->GetStepLessKind(*track)] +=
            std::to_string(track->GetTrackId()) + "\n" + SProjectTreePrinter::PrintTrack(*track);
    return state;
}

void SCommandUndoStep::CommandDone()
{
    const SSeqTrackBasePtr live =
        m_Snapshot && m_pProject != nullptr ? m_pProject->FindTrackById(m_TrackId) : SSeqTrackBasePtr();
    if (!live)
        return;
    const std::map<uint32_t, std::string> after = StepLessState(*live);
    m_StepKinds = 0;
    for (const auto& [kind, state] : after) {
        const auto before = m_StepLessBefore.find(kind);
        if (before == m_StepLessBefore.end() || before->second != state)
            m_StepKinds |= kind;
    }
    for (const auto& before : m_StepLessBefore)
        if (after.count(before.first) == 0)
            m_StepKinds |= before.first;
    m_StepLessBefore.clear();
    SSeqTrackBaseVector leftOut;
    CollectStepLess(*m_Snapshot, ~m_StepKinds, leftOut);
    for (const SSeqTrackBasePtr& track : leftOut)
        if (auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack()))
            parent->DetachChildTrack(track);
}

bool SCommandUndoStep::Swap()
{
    if (!m_Snapshot || m_pProject == nullptr)
        return false;
    const SSeqTrackBasePtr live = m_pProject->FindTrackById(m_TrackId);
    if (!live)
        return false;
    // The step-less tracks that are not the step's own sit out the swap.
    SSeqTrackBaseVector leftOut;
    CollectStepLess(*live, ~m_StepKinds, leftOut);
    std::vector<std::pair<SSeqTrackBasePtr, Anchor>> places;
    std::map<uint64_t, Anchor> leaving = AnchorsBelow(*live);
    for (const SSeqTrackBasePtr& track : leftOut)
        if (auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack())) {
            places.emplace_back(track, AnchorOf(*track));
            parent->DetachChildTrack(track);
        }

    SSeqTrackBasePtr current = CopyOf(*live);
    live->CopyInternally(m_Snapshot.get());
    CarryTrackState(*m_Snapshot, *live);
    m_Snapshot = current;

    for (const auto& [track, stood] : places)
        PutBack(track, stood, live);
    m_SnapshotAnchors.swap(leaving);
    const uint32_t counter = m_pProject->GetLastDefaultTrackNum();
    m_pProject->SetLastDefaultTrackNum(m_LastDefaultTrackNum);
    m_LastDefaultTrackNum = counter;
    m_pCommands->PlayheadLocateAbsolute(m_Time, true, false);
    return true;
}

void SCommandUndoStep::PutBack(const SSeqTrackBasePtr& track, const Anchor& stood, const SSeqTrackBasePtr& live) const
{
    const auto there = m_SnapshotAnchors.find(track->GetTrackId());
    if (there != m_SnapshotAnchors.end() && PutAt(track, there->second, false, live))
        return;
    if (!PutAt(track, stood, false, live))
        PutAt(track, stood, true, live);
}

bool SCommandUndoStep::PutAt(const SSeqTrackBasePtr& track, const Anchor& anchor, bool lastResort,
                             const SSeqTrackBasePtr& live) const
{
    const SSeqTrackBasePtr parent = anchor.parentId == m_TrackId ? live : m_pProject->FindTrackById(anchor.parentId);
    auto* under = dynamic_cast<SSeqTrack*>(parent.get());
    if (under == nullptr && lastResort)
        under = m_pProject->GetTrack().get();
    if (under == nullptr)
        return false;
    const SSeqTrackBaseVector& children = under->GetChildTracks();
    const auto isOrdinary = [&](const SSeqTrackBasePtr& child) { return m_pCommands->GetStepLessKind(*child) == 0; };
    size_t at = 0;
    if (anchor.before > 0) {
        const auto previous = std::find_if(children.begin(), children.end(), [&](const SSeqTrackBasePtr& child) {
            return child->GetTrackId() == anchor.previousId;
        });
        if (previous != children.end()) {
            at = static_cast<size_t>(previous - children.begin()) + 1;
        } else if (lastResort) {
            for (size_t seen = 0; at < children.size() && seen < anchor.before; ++at)
                if (isOrdinary(children[at]))
                    ++seen;
        } else {
            return false;
        }
    }
    // After the step-less tracks already there.
    while (at < children.size() && !isOrdinary(children[at]))
        ++at;
    return under->AddChildTrack(track, static_cast<uint32_t>(at));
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
    if (done) {
        step->CommandDone();
        m_Manager.SetLastAction(step);
    } else if (!step->IsUnchanged())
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
