// Test helpers for the re-arrangement engines: small hand-made cues written
// through the block file generator's XML writer, and a check that a version
// obeys the rules every arrangement must keep.
#pragma once

#include "BlockFileGenerator.h"
#include "BlockingTestSupport.h"

#include "KIRU_New.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kirutest {

using Gen = tf::gen::BlockFileGenerator;

constexpr uint32_t kBeg = Gen::kBeginning;
constexpr uint32_t kEnd = Gen::kEnding;
constexpr uint32_t kFade = Gen::kFadeable;
constexpr uint32_t kFixed = Gen::kNotLengthable;
constexpr uint32_t kFree = Gen::kNoLoopDampers;
constexpr uint32_t kUnused = Gen::kUnused;

// One block of a hand-made cue; blocks lie end to end from 0 s.
struct TestBlock {
    std::string name;
    double length;
    uint32_t flags;
    std::vector<int32_t> next;
    std::vector<std::pair<int32_t, int32_t>> approvals = {};
};

inline tf::gen::GeneratedCue MakeCue(int32_t uid, const std::string& name, const std::vector<TestBlock>& blocks,
                                     double bpm = 120.0)
{
    tf::gen::GeneratedCue cue;
    cue.uid = uid;
    cue.name = name;
    cue.bpm = bpm;
    double time = 0.0;
    for (const TestBlock& t : blocks) {
        tf::gen::GeneratedBlock b;
        b.name = t.name;
        b.start = time;
        b.length = t.length;
        b.flags = t.flags;
        b.successors = t.next;
        b.approvals = t.approvals;
        time += t.length;
        cue.blocks.push_back(b);
    }
    return cue;
}

// The block numbers of the used slots.
inline std::vector<int32_t> SlotBlocks(const SSlotArray& slots)
{
    std::vector<int32_t> blocks;
    for (int32_t i = 0; i < slots.GetSlotsUsed(); ++i)
        blocks.push_back(slots.GetSlotRef(i).m_BlockNum);
    return blocks;
}

// A version found by Initialize (length, upper 0 or the given one) from a
// lengthable start block keeps every rule of the search.
inline void ExpectValidVersion(const KIRU_New& v, int32_t start, double length, double upper, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_GT(v.GetSlotsUsed(), 0);
    ASSERT_EQ(v.GetSlotRef(0).m_BlockNum, start);
    const bool free = v.GetBlockInfo(start)->NoLoopDampers();
    STime end(0.0);
    for (int32_t i = 0; i < v.GetSlotsUsed(); ++i) {
        const SKiruSlot& slot = v.GetSlotRef(i);
        const SBlockInfo* block = v.GetBlockInfo(slot.m_BlockNum);
        ASSERT_NE(block, nullptr) << "slot " << i;
        EXPECT_EQ(slot.m_SlotRange.GetStart(), end) << "slot " << i;
        EXPECT_EQ(slot.m_SourceRange.GetStart(), block->GetStart()) << "slot " << i;
        EXPECT_EQ(slot.m_SlotRange.GetLength(), slot.m_SourceRange.GetLength()) << "slot " << i;
        end = slot.m_SlotRange.GetEnd();
        if (i == 0)
            continue;
        EXPECT_FALSE(block->IsUnused()) << "slot " << i;
        EXPECT_TRUE(v.GetBlockInfoForSlot(i - 1)->IsCompatible(slot.m_BlockNum)) << "slot " << i;
        if (i >= 2 && !free) {
            EXPECT_FALSE(slot.m_BlockNum == v.GetSlotRef(i - 1).m_BlockNum &&
                         slot.m_BlockNum == v.GetSlotRef(i - 2).m_BlockNum)
                << "slot " << i;
        }
        if (i < v.GetSlotsUsed() - 1) {
            EXPECT_TRUE(v.IsSlotSameAsOriginal(i)) << "slot " << i;
        }
    }
    EXPECT_EQ(v.GetLength(), end);
    const STime lower(length - 0.5), top(upper > 0 ? upper : length + 0.5);
    EXPECT_GT(v.GetLength(), lower);
    const SBlockInfo* last = v.GetBlockInfoForSlot(v.GetSlotsUsed() - 1);
    if (v.GetLoopMode()) {
        EXPECT_TRUE(last->IsCompatible(start));
    } else if (v.GetFadeableLength() > STime(0.0)) {
        EXPECT_TRUE(last->IsFadeable());
        EXPECT_EQ(v.GetFadeableLength(), KIRU_New::s_FadeLength);
        const STime cut = v.GetSlotRef(v.GetSlotsUsed() - 1).m_SlotRange.GetLength();
        EXPECT_TRUE(cut >= KIRU_New::s_FadeLength || cut == last->GetLength());
        EXPECT_LE(v.GetLength(), top);
    } else {
        EXPECT_TRUE(last->IsEnding());
        EXPECT_LE(v.GetLength(), top);
    }
}

} // namespace kirutest
