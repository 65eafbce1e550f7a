/*
 * Averages the successor counts of a cue's blocks and writes the figure to the log.
 */
#include "SBlockingStats.h"

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SLog.h"

SBlockingStats::~SBlockingStats() = default;

float SBlockingStats::GetCompatAverage() const
{
    if (!m_pBlocking)
        return 0.0f;
    int32_t blocks = 0, successors = 0;
    const uint32_t count = m_pBlocking->GetNumBlocks();
    // Blocks are numbered from 1, so count itself is the last one.
    for (uint32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = m_pBlocking->Get(b);
        if (!block || block->IsUnused())
            continue;
        ++blocks;
        successors += block->GetNumCompats();
    }
    // Casting before dividing keeps the fraction: 8 successors over 3 blocks log as 2.7, not 2.0.
    return blocks ? static_cast<float>(successors) / static_cast<float>(blocks) : 0.0f;
}

void SBlockingStats::LogStats() const
{
    SLog::Get()->Log(SString::Formatted(u"%1.1f compat average", static_cast<double>(GetCompatAverage())), kLogError);
}
