// STNRUndoController: the undo front of one open document.
//
// Each edit of the document is one named step: the command controller asks
// BeginAction for a step before the edit (the step copies the track tree
// through the services' SCommandUndoStep), edits, and hands a step that
// changed the tree to AddAction. The steps live on an SUndoManager of 20
// places; the 21st drops the oldest.
//
// Whether the document differs from its file is answered from a saved-state
// marker, not from a count of edits: every step has its own serial, the
// document's state is the serial of the last step applied (or of the step
// before the last one undone), and saving records that state together with
// the project's own settings (left edge, volumes, reference video range,
// notes, export place), which change without a step and are compared by
// value. So undoing
// back to the saved state reads as saved, undoing past it reads as modified,
// and an undo with nothing to undo changes nothing.
//
// Ownership: the project is not owned; the manager and its steps are.
// Threads: the interface thread.
#pragma once

#include "SCommandUndo.h"
#include "SString.h"
#include "SUndoManager.h"

#include <cstdint>
#include <memory>
#include <string>

class SProjectData;
class STNRProjectController;
class STNRUndoController;

// A step of the program's edits: a named copy of the track tree taken
// before the edit, made by an undo controller (its target).
class SUndoAction : public SCommandUndoStep {
public:
    SUndoAction(STNRUndoController& target, SCommandController& commands, const SSeqTrackBasePtr& track,
                const SString& name);

    STNRUndoController* GetUndoTarget() const { return m_pTarget; }
    bool IsSnapshotTaken() const { return HasSnapshot(); }

private:
    STNRUndoController* m_pTarget;
};

// A step that swaps one track (the root track for the command controller's
// steps) with its copy on undo and on redo, and tells its controller which
// state of the document it left.
class SUndoTrackAction : public SUndoAction {
public:
    SUndoTrackAction(STNRUndoController& target, SCommandController& commands, const SSeqTrackBasePtr& track,
                     const SString& name, uint64_t serial);

    void Undo() override;
    void Redo() override;

    uint64_t GetSerial() const { return m_Serial; }
    // The document's state before this step was applied.
    uint64_t GetPreviousState() const { return m_PreviousState; }
    void SetPreviousState(uint64_t state) { m_PreviousState = state; }

private:
    uint64_t m_Serial;
    uint64_t m_PreviousState = 0;
};

class STNRUndoController {
public:
    static constexpr int32_t kCapacity = 20;

    explicit STNRUndoController(SProjectData* project);
    STNRUndoController(const STNRUndoController&) = delete;
    STNRUndoController& operator=(const STNRUndoController&) = delete;

    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }

    // A step over the track (the whole tree for the root track) named name;
    // empty without a track or before the document's command controller
    // exists.
    std::shared_ptr<SUndoTrackAction> BeginAction(const SSeqTrackBasePtr& track, const SString& name);
    // The step goes on top of the undo stack and the redo stack empties.
    bool AddAction(const std::shared_ptr<SAction>& step);
    // One step back or forward; false (and nothing changes) without one.
    bool Undo();
    bool Redo();
    // Both stacks emptied; the document keeps its state.
    void ClearUndo();
    // "Undo" or "Undo " and the top step's name; whether a step can be
    // undone. The redo form alike.
    bool GetUndoLabel(SString& text) const;
    bool GetRedoLabel(SString& text) const;

    // ---- Saved state
    // The document was saved (or opened) as it stands now.
    void MarkSaved();
    // A change that makes no undo step.
    void NoteChangeWithoutStep() { ++m_ChangesWithoutStep; }
    bool HasUnsavedChanges() const;

    SUndoManager& GetUndoManager() { return m_Manager; }
    const SUndoManager& GetUndoManager() const { return m_Manager; }

private:
    friend class SUndoTrackAction;
    void StateReached(uint64_t state) { m_CurrentState = state; }
    std::string SettingsKey() const;

    STNRProjectController* m_pProjectController = nullptr;
    SProjectData* m_pProject;
    SUndoManager m_Manager{kCapacity};
    uint64_t m_NextSerial = 1;
    uint64_t m_CurrentState = 0;
    uint64_t m_SavedState = 0;
    uint32_t m_ChangesWithoutStep = 0;
    std::string m_SavedSettings;
};
