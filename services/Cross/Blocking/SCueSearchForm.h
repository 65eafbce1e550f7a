// SCueSearchForm: the blocks of one cue as the re-arrangement search reads
// them, in flat arrays.
//
// The search asks, for every step, which blocks may follow the block before
// the cursor, whether a block is unused, and what its start, length and
// closing flags are. Asking the block records means a lookup, a possible
// lock and a cache test per question; this form answers from plain arrays
// that it fills once from the records: the start and length of every block,
// its flags, and one row of bits per block with bit c set when block c exists,
// is not unused and is listed as a successor (numbers 1 to
// SBlockInfo::kMaxBlocks, as the records answer). The candidates of a slot are
// found by scanning such a row in the circular order the search offers them.
//
// The cue blocking owns one form and rebuilds it when a block record has been
// changed since it was filled (SBlockInfo::GetEditCount) or the number of
// blocks differs. Nothing here allocates, locks or calls virtually once the
// form is built. A plain value: copies are independent. One thread at a time.
// Built for the cues of at most SCueBlockingInfo::kMaxStoredBlocks blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SCueBlockingInfo;

class SCueSearchForm {
public:
    // Flags of a block, as this form keeps them.
    enum : uint8_t {
        kEnding = 1,
        kFadeable = 2,
        kUnused = 4,
        kNotLengthable = 8,
        kNoLoopDampers = 16,
        kBeginning = 32,
    };

    SCueSearchForm() = default;

    // Reads every block of the cue (which must have built its block cache).
    void Build(const SCueBlockingInfo& cue, uint64_t editCount);

    // The same blocks as far as the search reads them (starts, lengths,
    // flags, successors); when the forms were built does not count.
    bool SameBlocks(const SCueSearchForm& other) const
    {
        return m_bBuilt == other.m_bBuilt && m_Count == other.m_Count && m_Start == other.m_Start &&
               m_Length == other.m_Length && m_Flags == other.m_Flags && m_Rows == other.m_Rows &&
               m_Compat == other.m_Compat;
    }

    // Whether the form was built at this edit count for this many blocks.
    bool IsCurrent(uint64_t editCount, int32_t blocks) const
    {
        return m_bBuilt && m_EditCount == editCount && m_Count == blocks;
    }

    // Blocks 1..Count() exist.
    int32_t Count() const { return m_Count; }
    bool Exists(int32_t block) const { return block >= 1 && block <= m_Count; }
    double Start(int32_t block) const { return m_Start[static_cast<std::size_t>(block)]; }
    double Length(int32_t block) const { return m_Length[static_cast<std::size_t>(block)]; }
    bool Is(int32_t block, uint8_t flag) const { return (m_Flags[static_cast<std::size_t>(block)] & flag) != 0; }
    // Block a exists and lists block b as a successor (used or not).
    bool IsCompatible(int32_t a, int32_t b) const
    {
        return Exists(a) && b >= 1 && b <= m_Count &&
               ((m_Compat[static_cast<std::size_t>(a) * m_Words + static_cast<std::size_t>(b >> 6)] >> (b & 63)) & 1u);
    }

    // The row of candidates after block previous: the blocks previous lists
    // as successors that exist and are not unused. Any other number (no
    // block, or none of the cue) gives the empty row.
    const uint64_t* SuccessorRow(int32_t previous) const { return Row(Exists(previous) ? previous : 0); }
    // The row of every block that exists and is not unused (for slot 0).
    const uint64_t* AnyRow() const { return Row(m_Count + 1); }

    // The first block in [low, high] set in row, other than skip; 0 when none.
    // low and high are block numbers, high at most Count().
    static int32_t FirstIn(const uint64_t* row, int32_t low, int32_t high, int32_t skip)
    {
        while (low <= high) {
            int32_t word = low >> 6;
            const int32_t last = high >> 6;
            uint64_t bits = row[word] & (~uint64_t(0) << (low & 63));
            for (;;) {
                if (word == last)
                    bits &= ~uint64_t(0) >> (63 - (high & 63));
                if (bits)
                    break;
                if (word == last)
                    return 0;
                bits = row[++word];
            }
            const int32_t block = (word << 6) + __builtin_ctzll(bits);
            if (block != skip)
                return block;
            low = block + 1;
        }
        return 0;
    }

    // The candidate scan of one slot over blocks 1..n: the first block set in
    // row, other than skip, in circular order from previous + 1, stopping
    // before the slot's first try. A first try of -1 (or one outside 1..n)
    // becomes the first block offered. Returns -1 when every block has been
    // offered to the slot. Numbers above Count() are offered but never found.
    int32_t NextCandidate(const uint64_t* row, int32_t n, int32_t previous, int32_t& firstTry, int32_t skip) const
    {
        if (n <= 0)
            return -1;
        if (firstTry != -1 && (firstTry < 1 || firstTry > n))
            firstTry = -1;
        int32_t from = previous + 1;
        if (from > n)
            from -= n;
        if (from < 1 || from > n)
            from = 1;
        if (from == firstTry)
            return -1;
        const int32_t top = n < m_Count ? n : m_Count;
        int32_t found = 0;
        if (firstTry == -1) {
            firstTry = from;
            found = FirstIn(row, from, top, skip);
            if (!found)
                found = FirstIn(row, 1, from - 1 < top ? from - 1 : top, skip);
        } else if (firstTry > from) {
            found = FirstIn(row, from, firstTry - 1 < top ? firstTry - 1 : top, skip);
        } else {
            found = FirstIn(row, from, top, skip);
            if (!found)
                found = FirstIn(row, 1, firstTry - 1 < top ? firstTry - 1 : top, skip);
        }
        return found ? found : -1;
    }

private:
    const uint64_t* Row(int32_t index) const { return m_Rows.data() + static_cast<std::size_t>(index) * m_Words; }

    bool m_bBuilt = false;
    uint64_t m_EditCount = 0;
    int32_t m_Count = 0;
    std::size_t m_Words = 1;        // 64-bit words per row
    std::vector<double> m_Start;    // by block number; [0] unused
    std::vector<double> m_Length;   // by block number; [0] unused
    std::vector<uint8_t> m_Flags;   // by block number; [0] unused
    std::vector<uint64_t> m_Rows;   // row 0 empty, rows 1..Count(), row Count() + 1: any block
    std::vector<uint64_t> m_Compat; // rows 1..Count(): every successor, used or not
};
