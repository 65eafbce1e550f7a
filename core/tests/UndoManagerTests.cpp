/*
 * Tests of the undo manager's two stacks, driven by named steps whose Undo and Redo write to a
 * shared log. A test pushes steps with SetLastAction, moves them between the undo and the redo
 * stack, then compares the log, the stack sizes and the names by position, where position 0 is the
 * top. A subclass of the manager also notes the name of each dropped step, so that the order of
 * removal can be checked.
 */
#include "SUndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A step that records what the manager did to it.
class RecordingAction : public SAction {
public:
    RecordingAction(const char16_t* name, std::vector<std::u16string>& log) : SAction(nullptr, 1, false), m_Log(log)
    {
        SetName(name);
    }
    void Undo() override
    {
        SAction::Undo();
        m_Log.push_back(u"undo " + GetName().Str());
    }
    void Redo() override
    {
        SAction::Redo();
        m_Log.push_back(u"redo " + GetName().Str());
    }

private:
    // Held by reference, so the log has to outlive the step; the fixture's member does, since a
    // test body's locals are gone before the fixture is destroyed.
    std::vector<std::u16string>& m_Log;
};

// A manager that records the steps it drops, through its protected hook.
class WatchingManager : public SUndoManager {
public:
    explicit WatchingManager(int32_t capacity) : SUndoManager(capacity) {}
    std::vector<std::u16string> dropped;

protected:
    void DeleteActions(Stack& stack, int32_t count) override
    {
        // The names are copied before the base call, as the steps may be gone after it. Index 0 is
        // the oldest step, and the size check keeps a count larger than the stack from reading
        // past its end.
        for (int32_t i = 0; i < count && i < static_cast<int32_t>(stack.size()); ++i)
            dropped.push_back(stack[static_cast<size_t>(i)]->GetName().Str());
        SUndoManager::DeleteActions(stack, count);
    }
};

class UndoTest : public ::testing::Test {
protected:
    std::shared_ptr<SAction> Step(const char16_t* name) { return std::make_shared<RecordingAction>(name, m_Log); }
    std::vector<std::u16string> m_Log;
};

} // namespace

TEST_F(UndoTest, UndoAndRedoRunInStackOrder)
{
    SUndoManager undo(20);
    auto a = Step(u"a"), b = Step(u"b"), c = Step(u"c");
    undo.SetLastAction(a);
    undo.SetLastAction(b);
    undo.SetLastAction(c);
    EXPECT_TRUE(a->IsFinished());
    EXPECT_TRUE(b->IsFinished());
    EXPECT_FALSE(c->IsFinished()) << "the top step stays open until the next one";

    // The first argument counts the steps, the second keeps them for redo. c is undone first and b
    // last, so b lies on top of the redo stack and is the one that Redo(1) brings back.
    undo.Undo(2, 1);
    EXPECT_TRUE(c->IsFinished());
    EXPECT_TRUE(c->IsUndone());
    EXPECT_EQ(undo.GetActionName(SUndoManager::kRedoStack, 0), SString(u"b"));
    EXPECT_EQ(undo.GetActionName(SUndoManager::kUndoStack, 0), SString(u"a"));
    undo.Redo(1);
    EXPECT_FALSE(b->IsUndone());
    EXPECT_EQ(m_Log, (std::vector<std::u16string>{u"undo c", u"undo b", u"redo b"}));
    EXPECT_EQ(undo.GetActionName(SUndoManager::kUndoStack, 0), SString(u"b"));
    EXPECT_EQ(undo.GetActionName(SUndoManager::kRedoStack, 0), SString(u"c"));

    // Asking for more than a stack holds does nothing.
    undo.Redo(2);
    undo.Undo(3, 1);
    EXPECT_EQ(m_Log.size(), 3u);
    EXPECT_TRUE(undo.CanUndo(0));
    EXPECT_FALSE(undo.CanUndo(-1));
    EXPECT_TRUE(undo.CanRedo(1));
    EXPECT_FALSE(undo.CanRedo(2));

    // Saving the document finishes the open top step, and only that.
    auto d = Step(u"d");
    undo.SetLastAction(d);
    EXPECT_FALSE(d->IsFinished());
    undo.TargetCleaned();
    EXPECT_TRUE(d->IsFinished());
    // a and b lay below d, which makes three; c was still waiting for redo and went when d was
    // pushed.
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), 3);
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kRedoStack), 0);
}

TEST_F(UndoTest, ANewStepClearsTheRedoStackAndAnEmptyOneOnlyFinishes)
{
    SUndoManager undo;
    undo.SetLastAction(Step(u"a"));
    undo.SetLastAction(Step(u"b"));
    undo.Undo(1, 1);
    ASSERT_EQ(undo.GetStackSize(SUndoManager::kRedoStack), 1);

    auto top = Step(u"c");
    undo.SetLastAction(top);
    // A null step pushes nothing: it only finishes c, so the undo stack still holds a and c.
    undo.SetLastAction(nullptr);
    EXPECT_TRUE(top->IsFinished());
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), 2);
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kRedoStack), 0);

    std::weak_ptr<SAction> dropped;
    {
        // The inner scope ends the test's own reference to d, so the weak pointer tells whether
        // the manager still holds the step.
        auto d = Step(u"d");
        dropped = d;
        undo.SetLastAction(d);
    }
    undo.Undo(1, 0);
    EXPECT_TRUE(dropped.expired()) << "an undo without keep-for-redo lets the step go";
    EXPECT_FALSE(undo.CanRedo(1));
    undo.ClearUndo();
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), 0);
}

TEST_F(UndoTest, CapacityDropsTheOldestSteps)
{
    SUndoManager undo(2);
    std::weak_ptr<SAction> first;
    {
        auto a = Step(u"a");
        first = a;
        undo.SetLastAction(a);
    }
    undo.SetLastAction(Step(u"b"));
    undo.SetLastAction(Step(u"c"));
    EXPECT_TRUE(first.expired());
    ASSERT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), 2);
    EXPECT_EQ(undo.GetActionName(SUndoManager::kUndoStack, 1), SString(u"b"));

    SUndoManager big(5);
    for (const char16_t* n : {u"1", u"2", u"3"})
        big.SetLastAction(Step(n));
    big.SetStackCapacity(1);
    ASSERT_EQ(big.GetStackSize(SUndoManager::kUndoStack), 1);
    EXPECT_EQ(big.GetActionName(SUndoManager::kUndoStack, 0), SString(u"3"));

    // Steps redone after the capacity was lowered never leave the stack over-full.
    SUndoManager lowered(3);
    for (const char16_t* n : {u"1", u"2", u"3"})
        lowered.SetLastAction(Step(n));
    // This leaves 1 on the undo stack, with 3 and 2 waiting for redo. After the capacity is cut to
    // 1, redoing 2 and pushing 4 must end with 4 alone.
    lowered.Undo(2, 1);
    lowered.SetStackCapacity(1);
    lowered.Redo(1);
    lowered.SetLastAction(Step(u"4"));
    EXPECT_EQ(lowered.GetStackSize(SUndoManager::kUndoStack), 1);
    EXPECT_EQ(lowered.GetActionName(SUndoManager::kUndoStack, 0), SString(u"4"));

    // Every step the manager lets go passes through its hook, oldest first.
    WatchingManager watched(2);
    for (const char16_t* n : {u"1", u"2", u"3"})
        watched.SetLastAction(Step(n));
    watched.Undo(1, 1);
    watched.SetLastAction(Step(u"4"));
    watched.ClearUndo();
    // 1 falls out when 3 exceeds the capacity of two, 3 leaves with the redo stack when 4 is
    // pushed, and ClearUndo then drops 2 before 4.
    EXPECT_EQ(watched.dropped, (std::vector<std::u16string>{u"1", u"3", u"2", u"4"}));
}

// Dropping the steps that hold something takes the nearest such step to the
// top with every step below it, which was recorded on its far side.
TEST_F(UndoTest, DroppingAStepTakesTheStepsBelowItAlong)
{
    WatchingManager undo(20);
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
        undo.SetLastAction(Step(name));
    undo.Undo(2, 1); // e and d wait for redo, d on top
    const auto named = [](const char16_t* name) {
        return [name](const SAction& action) { return action.GetName().Str() == name; };
    };
    EXPECT_EQ(undo.DropStepsFrom(SUndoManager::kUndoStack, named(u"z")), 0);
    // The undo stack is a, b, c with c on top, so a match on b takes a and b and leaves c.
    EXPECT_EQ(undo.DropStepsFrom(SUndoManager::kUndoStack, named(u"b")), 2);
    EXPECT_EQ(undo.DropStepsFrom(SUndoManager::kRedoStack, named(u"d")), 2);
    EXPECT_EQ(undo.dropped, (std::vector<std::u16string>{u"a", u"b", u"e", u"d"}));
    ASSERT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), 1);
    EXPECT_EQ(undo.GetActionName(SUndoManager::kUndoStack, 0), SString(u"c"));
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kRedoStack), 0);
}
