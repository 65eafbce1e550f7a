// Undo steps of the command controller's commands.
//
// SCommandUndoStep is one named step: before the command it keeps a copy of
// the track that the command changes (the master track, and so the whole
// tree, when none is named); undoing and redoing swap the live track's
// content with the copy, so that each swap leaves the other state behind
// for the next one. The step also swaps the project's counter of default
// track names and puts the playhead back where it stood when the step began.
//
// SCommandUndo runs a command as one such step of a document's undo
// manager: a command that succeeds goes onto the undo stack; one that fails
// leaves no step, and when it changed the track on its way (a placeholder
// taken away, a track made) the track is put back as it was.
//
// Tracks are found again by their identity (SSeqTrackBase::GetTrackId),
// which the copies keep: after an undo or redo the tracks below the swapped
// one are new objects, and tracks that come and go without a step (the
// video's audio, the preview track) move every other track's place in the
// tree.
//
// Such tracks (SCommandController::GetStepLessKind) are no part of a step
// over a track above them unless the step's own command changed them: once
// the command has run (CommandDone) the copy keeps only the kinds that the
// command changed, and undo and redo take the others out of the live tree
// before the swap and put them back, as they stand, where they stood among
// the other tracks. A step over the whole tree undone after the video's
// audio was imported keeps the imported track; a step that made the
// preview track takes it away again.
//
// The copies hold the sound files of their elements. When a file of the bin
// window loses its last usage, the sound-file manager sends message 32
// before it lets the file go: SCommandUndo then drops every step whose copy
// holds a file that nobody uses any more, with the steps recorded before it
// (undo) or after it (redo), so that no step can bring back an element of a
// closed file.
// Threads: the interface thread.
#pragma once

#include "SAction.h"
#include "SProjectMessageListener.h"
#include "SSeqTrack.h"
#include "STime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class SCommandController;
class SProjectData;
class SUndoManager;

class SCommandUndoStep : public SAction {
public:
    // The copy is taken now; without a project or a track that the project
    // holds the step keeps none and does nothing.
    SCommandUndoStep(SCommandController& commands, const SSeqTrackBasePtr& track, const SString& name);

    bool HasSnapshot() const { return m_Snapshot != nullptr; }
    void Undo() override;
    void Redo() override;
    // Whether the live track still equals the copy (nothing was changed).
    bool IsUnchanged() const;
    // Whether the copy holds a sound file that is closed (registered
    // without usage, or not registered at all).
    bool HoldsClosedSoundFile() const;
    // Puts the track back as the step found it; the step is spent.
    void Revert();
    // The command has run and the step is kept: the kinds of step-less
    // tracks that the command left as they were go out of the copy, and
    // undo and redo leave those tracks alone. Until then the step holds
    // every track (a failed command is reverted whole).
    void CommandDone();

private:
    // Where a step-less track sits: under the track of that identity,
    // after the ordinary child it follows (none before it: the first), or
    // after as many ordinary children when that one is gone.
    struct Anchor {
        uint64_t parentId = 0;
        uint64_t previousId = 0;
        size_t before = 0;
    };
    Anchor AnchorOf(const SSeqTrackBase& track) const;
    // The places of the step-less tracks below root, by identity.
    std::map<uint64_t, Anchor> AnchorsBelow(const SSeqTrackBase& root) const;
    bool Swap();
    // The step-less tracks below root whose kind is one of kinds, depth
    // first (not the tracks below them).
    void CollectStepLess(const SSeqTrackBase& root, uint32_t kinds, SSeqTrackBaseVector& out) const;
    // Each kind's step-less tracks below root, identities and printed forms.
    std::map<uint32_t, std::string> StepLessState(const SSeqTrackBase& root) const;
    // The track goes back where it stood in the state that the swap
    // returns to, or else after the track it followed before the swap.
    void PutBack(const SSeqTrackBasePtr& track, const Anchor& stood, const SSeqTrackBasePtr& live) const;
    bool PutAt(const SSeqTrackBasePtr& track, const Anchor& anchor, bool lastResort,
               const SSeqTrackBasePtr& live) const;

    SCommandController* m_pCommands;
    SProjectData* m_pProject;
    uint64_t m_TrackId = 0;
    SSeqTrackBasePtr m_Snapshot;
    uint32_t m_LastDefaultTrackNum = 0;
    STime m_Time;
    // The kinds of step-less tracks that belong to the step.
    uint32_t m_StepKinds = ~0u;
    std::map<uint32_t, std::string> m_StepLessBefore;
    // Where the copy's state had its step-less tracks.
    std::map<uint64_t, Anchor> m_SnapshotAnchors;
};

class SCommandUndo : public SProjectMessageListener {
public:
    // Neither is owned; both must outlive this object.
    SCommandUndo(SCommandController& commands, SUndoManager& manager);
    SCommandUndo(const SCommandUndo&) = delete;
    SCommandUndo& operator=(const SCommandUndo&) = delete;

    // Runs the command as one step named name over the track that it
    // changes (the master track when none is given); the command's result.
    bool Run(const SString& name, const std::function<bool()>& command,
             const SSeqTrackBasePtr& track = SSeqTrackBasePtr());
    // One step back or forward; false when there is none.
    bool Undo();
    bool Redo();

protected:
    // A bin-window file is about to close: the steps that hold a closed file go.
    bool OnClearDocumentUndos(SProjectController* controller) override;

private:
    SCommandController& m_Commands;
    SUndoManager& m_Manager;
};
