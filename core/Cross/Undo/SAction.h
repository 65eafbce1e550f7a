// SAction: one undoable step of the user's editing.
//
// Editors derive their own steps, override Undo and Redo to reverse or repeat
// their change, and call the base versions so that the flags follow. Steps are
// shared: the undo manager's stacks hold shared pointers, and a step lives while
// a stack or a caller holds it. User-interface thread only.
#pragma once

#include "SString.h"

#include <cstdint>

class SAction {
public:
    // target: the object the step changes (not owned, not used by the manager).
    SAction(void* target, uint32_t actionType, bool autoNotify);
    virtual ~SAction() = default;
    SAction(const SAction&) = default;
    SAction& operator=(const SAction&) = default;

    virtual void Do() {}
    virtual void Undo() { m_bUndone = true; }
    virtual void Redo() { m_bUndone = false; }
    virtual void Finish() { m_bFinished = true; }
    virtual bool IsUndone() const { return m_bUndone; }

    bool IsFinished() const { return m_bFinished; }
    bool IsSuccess() const { return m_bSuccess; }
    bool IsAutoNotify() const { return m_bAutoNotify; }
    void* GetTarget() const { return m_pTarget; }
    uint32_t GetActionType() const { return m_ActionType; }
    const SString& GetName() const { return m_Name; }

    void SetName(const SString& name) { m_Name = name; }
    void SetActionType(uint32_t actionType) { m_ActionType = actionType; }
    void SetAutoNotify(bool autoNotify) { m_bAutoNotify = autoNotify; }

private:
    void* m_pTarget;
    bool m_bAutoNotify;
    bool m_bFinished = false;
    bool m_bUndone = false;
    bool m_bSuccess = true;
    uint32_t m_ActionType;
    SString m_Name;
};
