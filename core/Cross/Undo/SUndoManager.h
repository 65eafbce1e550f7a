// SUndoManager: the undo and redo stacks of one document.
//
// Every finished edit is handed to SetLastAction; Undo moves the newest steps to
// the redo stack (or drops them), Redo moves them back. The undo stack holds at
// most the capacity of steps: the oldest falls off the bottom, and a new step
// empties the redo stack. Copies share the steps. User-interface thread only.
#pragma once

#include "SAction.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class SUndoManager {
public:
    enum StackKind : int32_t { kUndoStack = 0, kRedoStack = 1 };
    using ActionPtr = std::shared_ptr<SAction>;
    using Stack = std::deque<ActionPtr>; // back = top

    // A capacity below 1 is taken as 1.
    explicit SUndoManager(int32_t capacity = 25);
    virtual ~SUndoManager();
    SUndoManager(const SUndoManager&) = default;
    SUndoManager& operator=(const SUndoManager&) = default;

    // Finishes the current top step; a non-empty step then empties the redo stack
    // and goes on top of the undo stack.
    virtual void SetLastAction(ActionPtr action);
    // Undoes count steps (nothing when fewer are there); with keepForRedo they go to
    // the redo stack, otherwise they are let go.
    virtual void Undo(int32_t count, int keepForRedo);
    virtual bool CanUndo(int32_t count) const;
    virtual void Redo(int32_t count);
    virtual bool CanRedo(int32_t count) const;

    void ClearUndo();
    // Drops the step nearest the top of the stack for which holds answers
    // true, together with every step below it (older undo steps, redo steps
    // further ahead), which were recorded on top of it and cannot be
    // replayed without it. The number of steps dropped.
    int32_t DropStepsFrom(StackKind kind, const std::function<bool(const SAction&)>& holds);
    int32_t GetStackSize(StackKind kind) const;
    // The name of the n-th step from the top (0 the top); empty when there is no such step.
    const SString& GetActionName(StackKind kind, int32_t n) const;
    int32_t GetStackCapacity() const { return m_Capacity; }
    // Drops the oldest steps of either stack beyond the new capacity.
    void SetStackCapacity(int32_t capacity);
    // The document was saved: the top step is finished.
    void TargetCleaned();

protected:
    // Removes count steps from the bottom of the stack; a subclass may override it to
    // see every step that the manager drops.
    virtual void DeleteActions(Stack& stack, int32_t count);

private:
    void FinishTop();
    const Stack& StackOf(StackKind kind) const { return kind == kUndoStack ? m_UndoStack : m_RedoStack; }

    Stack m_UndoStack;
    Stack m_RedoStack;
    int32_t m_Capacity;
};
