/*
 * Keeps steps in two deques with the newest at the back. SetLastAction feeds the undo stack, and
 * Undo and Redo pass steps across one at a time. Steps lost to a new edit, the capacity or
 * clearing go through the virtual DeleteActions; those undone without keepForRedo do not.
 */
#include "SUndoManager.h"

#include <algorithm>

SUndoManager::SUndoManager(int32_t capacity) : m_Capacity(std::max(capacity, 1)) {}

// The stacks let their steps go with them; a subclass's DeleteActions is not
// reached from here.
SUndoManager::~SUndoManager() = default;

void SUndoManager::SetLastAction(ActionPtr action)
{
    // This comes before the null test, so a null action still finishes the current top step.
    FinishTop();
    if (!action)
        return;
    DeleteActions(m_RedoStack, static_cast<int32_t>(m_RedoStack.size()));
    // An over-full stack (capacity lowered while steps waited for redo) is trimmed too,
    // so that the capacity holds again.
    if (static_cast<int32_t>(m_UndoStack.size()) >= m_Capacity)
        DeleteActions(m_UndoStack, static_cast<int32_t>(m_UndoStack.size()) - m_Capacity + 1);
    // With capacity 25 and 25 steps held, 25 - 25 + 1 = 1 step has gone from the bottom, so this
    // push restores 25.
    m_UndoStack.push_back(std::move(action));
}

void SUndoManager::Undo(int32_t count, int keepForRedo)
{
    if (count < 1 || !CanUndo(count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        // The step leaves the stack before its own code runs; the local pointer keeps it alive
        // meanwhile.
        ActionPtr action = std::move(m_UndoStack.back());
        m_UndoStack.pop_back();
        if (!action->IsFinished())
            action->Finish();
        action->Undo();
        // Undoing C and then B leaves B on top, so Redo repeats them in their original order.
        if (keepForRedo != 0)
            m_RedoStack.push_back(std::move(action));
    }
}

bool SUndoManager::CanUndo(int32_t count) const
{
    // A negative count turns into a huge unsigned number and gives false; 0 gives true, which is
    // why Undo tests for count < 1 itself.
    return m_UndoStack.size() >= static_cast<uint32_t>(count);
}

void SUndoManager::Redo(int32_t count)
{
    if (count < 1 || !CanRedo(count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        ActionPtr action = std::move(m_RedoStack.back());
        m_RedoStack.pop_back();
        action->Redo();
        m_UndoStack.push_back(std::move(action));
    }
}

bool SUndoManager::CanRedo(int32_t count) const
{
    return m_RedoStack.size() >= static_cast<uint32_t>(count);
}

void SUndoManager::ClearUndo()
{
    DeleteActions(m_UndoStack, static_cast<int32_t>(m_UndoStack.size()));
    DeleteActions(m_RedoStack, static_cast<int32_t>(m_RedoStack.size()));
}

int32_t SUndoManager::DropStepsFrom(StackKind kind, const std::function<bool(const SAction&)>& holds)
{
    Stack& stack = kind == kUndoStack ? m_UndoStack : m_RedoStack;
    for (size_t i = stack.size(); i-- > 0;) {
        if (stack[i] && holds(*stack[i])) {
            // A match at index 2 of 5 drops indexes 0 to 2, three steps, and keeps the two newer
            // ones.
            const auto count = static_cast<int32_t>(i + 1);
            DeleteActions(stack, count);
            return count;
        }
    }
    return 0;
}

int32_t SUndoManager::GetStackSize(StackKind kind) const
{
    return static_cast<int32_t>(StackOf(kind).size());
}

const SString& SUndoManager::GetActionName(StackKind kind, int32_t n) const
{
    // Static because the caller gets a reference; a real name's reference lasts only as long as
    // its step.
    static const SString kNoName;
    const Stack& stack = StackOf(kind);
    if (n < 0 || static_cast<size_t>(n) >= stack.size())
        return kNoName; // outside the contract; no crash
    return stack[stack.size() - 1 - static_cast<size_t>(n)]->GetName();
}

void SUndoManager::SetStackCapacity(int32_t capacity)
{
    capacity = std::max(capacity, 1);
    if (static_cast<int32_t>(m_UndoStack.size()) > capacity)
        DeleteActions(m_UndoStack, static_cast<int32_t>(m_UndoStack.size()) - capacity);
    if (static_cast<int32_t>(m_RedoStack.size()) > capacity)
        DeleteActions(m_RedoStack, static_cast<int32_t>(m_RedoStack.size()) - capacity);
    m_Capacity = capacity;
}

void SUndoManager::TargetCleaned()
{
    FinishTop();
}

void SUndoManager::FinishTop()
{
    // The test keeps a step from being finished again by a later save or edit.
    if (!m_UndoStack.empty() && !m_UndoStack.back()->IsFinished())
        m_UndoStack.back()->Finish();
}

void SUndoManager::DeleteActions(Stack& stack, int32_t count)
{
    // The front is the oldest step; a count beyond the size just empties the stack.
    for (int32_t i = 0; i < count && !stack.empty(); ++i)
        stack.pop_front();
}
