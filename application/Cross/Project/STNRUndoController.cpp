/*
 * Records edits as steps on an undo manager and works out from step serials whether the document
 * still matches its saved form. An edit calls BeginAction, changes the tree and then calls
 * AddAction, which links the step to the state before it. When the manager later undoes or redoes
 * the step, the step itself reports the state reached to this controller. The controller must
 * therefore outlive its steps, which keep a plain pointer to it.
 */
#include "STNRUndoController.h"

#include "SCommandController.h"
#include "SProjectData.h"
#include "STNRProjectController.h"

SUndoAction::SUndoAction(STNRUndoController& target, SCommandController& commands, const SSeqTrackBasePtr& track,
                         const SString& name)
    : SCommandUndoStep(commands, track, name), m_pTarget(&target)
{
}

SUndoTrackAction::SUndoTrackAction(STNRUndoController& target, SCommandController& commands,
                                   const SSeqTrackBasePtr& track, const SString& name, uint64_t serial)
    : SUndoAction(target, commands, track, name), m_Serial(serial)
{
}

void SUndoTrackAction::Undo()
{
    SUndoAction::Undo();
    // The state moves only if the base class really carried out the undo. With steps 1 and 2
    // applied, undoing step 2 reports state 1; a document saved after step 1 then reads as
    // unchanged.
    if (IsUndone())
        GetUndoTarget()->StateReached(m_PreviousState);
}

void SUndoTrackAction::Redo()
{
    SUndoAction::Redo();
    if (!IsUndone())
        GetUndoTarget()->StateReached(m_Serial);
}

STNRUndoController::STNRUndoController(SProjectData* project) : m_pProject(project)
{
    m_SavedSettings = SettingsKey();
}

std::string STNRUndoController::SettingsKey() const
{
    if (m_pProject == nullptr)
        return std::string();
    const SRangeTime& range = m_pProject->GetRefVideoRange();
    // std::to_string writes floating-point values with six decimals, so two times that differ by
    // less than that can give the same key.
    return std::to_string(m_pProject->GetLeftEdgeOffset().GetDoubleValue()) + "|" +
           std::to_string(m_pProject->GetSoundTrackVolume()) + "|" + std::to_string(m_pProject->GetRefVideoVolume()) +
           "|" + std::to_string(range.GetStart().GetDoubleValue()) + "|" +
           std::to_string(range.GetEnd().GetDoubleValue()) + "|" + m_pProject->GetAdditionalInfo1().ToUTF8() + "|" +
           m_pProject->GetExportSpec().GetPath().ToUTF8();
}

bool STNRUndoController::HasUnsavedChanges() const
{
    return m_CurrentState != m_SavedState || m_ChangesWithoutStep > 0 || SettingsKey() != m_SavedSettings;
}

std::shared_ptr<SUndoTrackAction> STNRUndoController::BeginAction(const SSeqTrackBasePtr& track, const SString& name)
{
    if (!track || m_pProjectController == nullptr || m_pProject == nullptr)
        return nullptr;
    SCommandController* commands = m_pProjectController->GetCommandController();
    if (commands == nullptr)
        return nullptr;
    // A serial is used up even if the caller drops the step. Gaps do no harm, because serials are
    // compared only for equality.
    return std::make_shared<SUndoTrackAction>(*this, *commands, track, name, m_NextSerial++);
}

bool STNRUndoController::AddAction(const std::shared_ptr<SAction>& step)
{
    if (!step)
        return false;
    if (auto* track = dynamic_cast<SUndoTrackAction*>(step.get())) {
        // The old state must be stored before it is overwritten. With state 3 current and a step
        // of serial 5, the step remembers 3 and the document moves to 5.
        track->SetPreviousState(m_CurrentState);
        m_CurrentState = track->GetSerial();
    } else {
        // A step of another kind cannot tell its state: the document counts
        // as changed until it is saved.
        NoteChangeWithoutStep();
    }
    m_Manager.SetLastAction(step);
    return true;
}

bool STNRUndoController::Undo()
{
    if (!m_Manager.CanUndo(1))
        return false;
    m_Manager.Undo(1, 1);
    return true;
}

bool STNRUndoController::Redo()
{
    if (!m_Manager.CanRedo(1))
        return false;
    m_Manager.Redo(1);
    return true;
}

void STNRUndoController::ClearUndo()
{
    m_Manager.ClearUndo();
}

bool STNRUndoController::GetUndoLabel(SString& text) const
{
    // The text is filled in even when nothing can be undone, so a menu can show it greyed; index 0
    // names the top step.
    if (m_Manager.GetStackSize(SUndoManager::kUndoStack) <= 0)
        text = SString(u"Undo");
    else
        text = SString(u"Undo ") + m_Manager.GetActionName(SUndoManager::kUndoStack, 0);
    return m_Manager.CanUndo(1);
}

bool STNRUndoController::GetRedoLabel(SString& text) const
{
    if (m_Manager.GetStackSize(SUndoManager::kRedoStack) <= 0)
        text = SString(u"Redo");
    else
        text = SString(u"Redo ") + m_Manager.GetActionName(SUndoManager::kRedoStack, 0);
    return m_Manager.CanRedo(1);
}

void STNRUndoController::MarkSaved()
{
    // HasUnsavedChanges tests the state, the count and the settings, so all three are reset
    // together; one left out could keep the document reading as modified.
    m_SavedState = m_CurrentState;
    m_ChangesWithoutStep = 0;
    m_SavedSettings = SettingsKey();
    m_Manager.TargetCleaned();
}
