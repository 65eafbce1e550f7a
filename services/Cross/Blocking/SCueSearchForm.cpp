#include "SCueSearchForm.h"

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

void SCueSearchForm::Build(const SCueBlockingInfo& cue, uint64_t editCount)
{
    const int32_t count = static_cast<int32_t>(cue.GetNumBlocks());
    const size_t rows = static_cast<size_t>(count) + 2;
    m_Count = count;
    m_Words = static_cast<size_t>(count) / 64 + 1;
    m_Start.assign(rows, 0.0);
    m_Length.assign(rows, 0.0);
    m_Flags.assign(rows, 0);
    m_Rows.assign(rows * m_Words, 0);
    m_Compat.assign(rows * m_Words, 0);

    uint64_t* any = m_Rows.data() + static_cast<size_t>(count + 1) * m_Words;
    for (int32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = cue.Get(static_cast<uint32_t>(b));
        if (!block)
            continue;
        const size_t i = static_cast<size_t>(b);
        m_Start[i] = block->GetStart().GetDoubleValue();
        m_Length[i] = block->GetLength().GetDoubleValue();
        m_Flags[i] = static_cast<uint8_t>(
            (block->IsEnding() ? kEnding : 0) | (block->IsFadeable() ? kFadeable : 0) |
            (block->IsUnused() ? kUnused : 0) | (block->NotLengthable() ? kNotLengthable : 0) |
            (block->NoLoopDampers() ? kNoLoopDampers : 0) | (block->IsBeginning() ? kBeginning : 0));
        if (!block->IsUnused())
            any[i >> 6] |= uint64_t(1) << (i & 63);
    }
    for (int32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = cue.Get(static_cast<uint32_t>(b));
        if (!block)
            continue;
        const size_t at = static_cast<size_t>(b) * m_Words;
        uint64_t* compat = m_Compat.data() + at;
        const int32_t last = count < SBlockInfo::kMaxBlocks ? count : SBlockInfo::kMaxBlocks;
        for (int32_t c = 1; c <= last; ++c)
            if (block->IsCompatible(c))
                compat[c >> 6] |= uint64_t(1) << (c & 63);
        uint64_t* row = m_Rows.data() + at;
        for (size_t w = 0; w < m_Words; ++w)
            row[w] = compat[w] & any[w];
    }
    m_EditCount = editCount;
    m_bBuilt = true;
}
