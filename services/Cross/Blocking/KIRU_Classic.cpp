/*
 * Builds a version of a cue by chaining its blocks until the total falls inside a window of
 * samples around a target length. GetOneCombination works out the window, K_I_R_U fills slots 1 to
 * m_SlotsUsed by backtracking, and CalculateSourceAndSlotTimes turns the chosen blocks into the
 * time ranges that the clip getters, the trims and MakeSequence read. NextBlock and the BlockIs
 * predicates take no block argument but judge the slot at m_CurrentSlot, so the cursor must be set
 * before they are called. BuildOriginalLength and SeedFromSequence fill the same slots without a
 * search.
 */
#include "KIRU_Classic.h"

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SSeqElementBlock.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

int64_t Samples(double seconds)
{
    return STime::S2TV(seconds, KIRU_Classic::kSampleRate);
}

STime SamplesToTime(int64_t samples)
{
    return STime(static_cast<double>(samples) / KIRU_Classic::kSampleRate);
}

const int64_t kTwoSeconds = Samples(2.0);
// Past the upper bound, a cue that is not lengthable may still grow to this many samples outside
// loop mode.
const int64_t kHundredSeconds = Samples(100.0);
const STime kClassicDefaultOriginal(150.0);
constexpr double kSearchTimeLimit = 2.0;

// Saturates instead of wrapping, so an extreme bound keeps its sign: 3,000,000,000 becomes
// 2,147,483,647, where a plain cast would turn negative.
int32_t ClampToLong(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

KIRU_Classic::KIRU_Classic() = default;

KIRU_Classic::~KIRU_Classic() = default;

// Leaves the blocking, the cursor and the slot contents alone; with m_SlotsUsed at 0 the old
// contents no longer count as a version.
void KIRU_Classic::Initialize()
{
    m_FadeLength = 0;
    m_SlotsUsed = 0;
    m_BaseSlot = 0;
    m_EndBlock = 0;
    m_bLoopMode = false;
}

void KIRU_Classic::SetBlocking(const SCueBlockingInfo* blocking)
{
    m_pBlocking = blocking;
}

const SBlockInfo* KIRU_Classic::Block(int32_t block) const
{
    // Block numbers start at 1. The test has to come before the cast, which would turn -1 into
    // 4,294,967,295.
    if (!m_pBlocking || block < 1)
        return nullptr;
    return m_pBlocking->Get(static_cast<uint32_t>(block));
}

int32_t KIRU_Classic::BlockCount() const
{
    return m_pBlocking ? static_cast<int32_t>(m_pBlocking->GetNumBlocks()) : 0;
}

int64_t KIRU_Classic::SampleLength(int32_t block) const
{
    const SBlockInfo* info = Block(block);
    return info ? info->GetLength().GetTimeValue(kSampleRate) : 0;
}

// Every used slot but the last counts whole; the last counts as the fade length when one is set.
// Blocks of 4 s and 6 s with a fade of 88,200 samples give 176,400 + 88,200 = 264,600, or 6 s.
int64_t KIRU_Classic::LengthInSamples() const
{
    if (m_SlotsUsed <= 0)
        return 0;
    int64_t total = 0;
    for (int32_t i = 1; i < m_SlotsUsed && i < kSlotCount; ++i)
        total += SampleLength(Slot(i).m_BlockNum);
    total += m_FadeLength ? m_FadeLength : SampleLength(Slot(m_SlotsUsed).m_BlockNum);
    return total;
}

STime KIRU_Classic::GetLength() const
{
    return SamplesToTime(LengthInSamples());
}

STime KIRU_Classic::GetFadeableLength() const
{
    return SamplesToTime(m_FadeLength);
}

bool KIRU_Classic::DoesThisClipFade(int32_t index) const
{
    // The index counts from 0 and slots from 1, so index + 1 is the slot; only the last used slot
    // can fade.
    return index + 1 == m_SlotsUsed && m_FadeLength >= 1;
}

SString KIRU_Classic::GetName() const
{
    const SBlockInfo* block = StartBlock();
    return block ? block->GetName() : SString();
}

void KIRU_Classic::GetSlotClipTimes(int32_t index, STime& start, STime& end) const
{
    if (m_SlotsUsed == 0)
        return;
    const sloty& slot = Slot(index + 1);
    start = slot.m_SlotRange.GetStart();
    end = slot.m_SlotRange.GetEnd();
}

void KIRU_Classic::GetSourceClipTimes(int32_t index, STime& start, STime& end) const
{
    const sloty& slot = Slot(index + 1);
    start = slot.m_SourceRange.GetStart();
    end = slot.m_SourceRange.GetEnd();
}

SBitFlags KIRU_Classic::GetClipLayerUsageFlags(int32_t index) const
{
    const SBlockInfo* block = Block(Slot(index + 1).m_BlockNum);
    return block ? block->GetLayerSilence() : SBitFlags();
}

// --- Predicates ----------------------------------------------------------------------

bool KIRU_Classic::BlockIsCompatible() const
{
    // Slot 1 has no predecessor to be compatible with.
    if (m_CurrentSlot < 2)
        return false;
    const SBlockInfo* previous = Block(Slot(m_CurrentSlot - 1).m_BlockNum);
    return previous && previous->IsCompatible(Slot(m_CurrentSlot).m_BlockNum);
}

// Three rules in order of priority: a set end block is the only ending, even in loop mode;
// otherwise a loop ends on a block that can lead back to slot 1; otherwise the block's own ending
// mark decides.
bool KIRU_Classic::BlockIsEnding() const
{
    const int32_t block = Slot(m_CurrentSlot).m_BlockNum;
    if (m_EndBlock)
        return block == m_EndBlock;
    const SBlockInfo* info = Block(block);
    if (!info)
        return false;
    if (m_bLoopMode)
        return info->IsCompatible(Slot(1).m_BlockNum);
    return info->IsEnding();
}

bool KIRU_Classic::BlockIsFadeable() const
{
    // A loop has to lead back into its first block, so it may not close on a fade.
    if (m_bLoopMode)
        return false;
    const SBlockInfo* info = Block(Slot(m_CurrentSlot).m_BlockNum);
    return info && info->IsFadeable();
}

// Refuses a third equal block in a row: after 4, 4 another 4 fails, while 4, 5, 4 passes. Slot 3
// is the first that has two slots before it. Loop mode skips this test and is judged as a whole by
// CheckDuplicates.
bool KIRU_Classic::BlockNotDuplicate() const
{
    if (m_bLoopMode || !UseLoopDampers() || m_CurrentSlot < 3)
        return true;
    const int32_t block = Slot(m_CurrentSlot).m_BlockNum;
    return !(block == Slot(m_CurrentSlot - 1).m_BlockNum && block == Slot(m_CurrentSlot - 2).m_BlockNum);
}

bool KIRU_Classic::IsLengthable() const
{
    const SBlockInfo* start = StartBlock();
    return start && !start->NotLengthable();
}

bool KIRU_Classic::UseLoopDampers() const
{
    const SBlockInfo* start = StartBlock();
    return start && !start->NoLoopDampers();
}

int32_t KIRU_Classic::GetBlockLength() const
{
    return static_cast<int32_t>(SampleLength(Slot(m_CurrentSlot).m_BlockNum));
}

// Counts the slots whose block already appeared in an earlier slot, so 3, 4, 3, 3 gives 2.
int32_t KIRU_Classic::CountDuplicates() const
{
    std::vector<int32_t> seen;
    int32_t duplicates = 0;
    for (int32_t i = 1; i <= m_SlotsUsed && i < kSlotCount; ++i) {
        const int32_t block = Slot(i).m_BlockNum;
        if (std::find(seen.begin(), seen.end(), block) != seen.end())
            ++duplicates;
        else
            seen.push_back(block);
    }
    return duplicates;
}

bool KIRU_Classic::CheckDuplicates() const
{
    if (!UseLoopDampers() || !m_bLoopMode)
        return true;
    // Repeats may fill only the slots beyond five, which means at least five different blocks: 8
    // slots allow 3 repeats, and 5 slots or fewer allow none.
    return CountDuplicates() <= std::max<int32_t>(m_SlotsUsed - 5, 0);
}

// --- Search ----------------------------------------------------------------------

bool KIRU_Classic::NextBlock()
{
    const int32_t count = BlockCount();
    sloty& slot = GetSlotRef();
    int32_t block = slot.m_BlockNum;
    bool wrapped = false;
    // At most one round: a cue without a usable block leaves the slot as it is.
    for (int32_t step = 0; step < count; ++step) {
        ++block;
        // The step past the last block goes round to 1. With 5 blocks, block 5 unused and the slot
        // on 4, the steps are 5 (skipped), then 1, and the result is true.
        if (block > count || block < 1) {
            block = 1;
            wrapped = true;
        }
        const SBlockInfo* info = Block(block);
        if (info && !info->IsUnused()) {
            slot.m_BlockNum = block;
            return wrapped;
        }
    }
    return wrapped;
}

// Aims at the middle of the window. If the last block begins at 8 s and the lower bound is 10 s,
// need is 88,200; a slop of 44,100 gives 110,250, so the version ends at 10.5 s.
int64_t KIRU_Classic::FadeCut(int64_t need) const
{
    int64_t cut = need + m_Slop / 2;
    if (cut < kTwoSeconds)
        cut = kTwoSeconds;
    // The caps come after the two-second minimum and win over it, so the result can be below 2 s,
    // and callers have to test for that. With need 22,050 and slop 44,100 the cut is raised to
    // 88,200, then capped at 66,150.
    if (cut > need + m_Slop)
        cut = need + m_Slop;
    const int64_t length = GetBlockLength();
    if (cut > length)
        cut = length;
    return cut;
}

// Depth-first search over the slot array. In it len is the total of the blocks placed before the
// cursor, and the cursor slot holds a candidate not yet counted. Success leaves m_SlotsUsed on the
// closing slot; failure puts it back to m_BaseSlot.
bool KIRU_Classic::K_I_R_U(int32_t lowerBound, int32_t upperBound)
{
    const STimer stopwatch(m_TimeSource);
    const int64_t lower = lowerBound, upper = upperBound;
    auto fail = [this] {
        m_SlotsUsed = m_BaseSlot;
        return false;
    };
    auto timedOut = [&stopwatch] { return stopwatch.GetElapsedSeconds() > STime(kSearchTimeLimit); };
    if (lower < 1 || !StartBlock())
        return fail();
    // NextBlock could find nothing to offer: such a cue has no version.
    bool usable = false;
    for (int32_t b = 1; b <= BlockCount() && !usable; ++b)
        usable = Block(b) && !Block(b)->IsUnused();
    if (!usable)
        return fail();

    m_CurrentSlot = m_SlotsUsed;
    m_FadeLength = 0;
    int64_t len = LengthInSamples();
    const int32_t prev = Slot(m_CurrentSlot).m_BlockNum;
    const bool lengthable = IsLengthable();

    // First sees whether the start block can be the whole version, ending or fading by itself.
    // Only if not is a second slot opened.
    if (m_BaseSlot >= m_SlotsUsed) {
        if (len >= lower || !lengthable) {
            if (BlockIsEnding() && (len <= upper || !lengthable))
                return true;
            if (BlockIsFadeable()) {
                const int64_t cut = FadeCut(lower - len + GetBlockLength());
                if (cut >= kTwoSeconds) {
                    m_FadeLength = cut;
                    return true;
                }
            }
        }
        ++m_SlotsUsed;
        ++m_CurrentSlot;
        // Seeding the new slot with the block before it makes NextBlock offer the following block
        // first, so the cue's own order is tried before other jumps.
        Slot(m_CurrentSlot).m_BlockNum = prev;
        NextBlock();
    }
    SyncSlots();
    if (timedOut())
        return fail();

    enum class Step { kTry, kEndCheck, kBacktrack };
    Step step = Step::kTry;
    for (;;) {
        switch (step) {
        case Step::kTry: {
            // The array's last slot can take no candidate: a placed block needs
            // the slot after it for the next one.
            if (m_CurrentSlot >= kSlotCount - 1) {
                step = Step::kBacktrack;
                break;
            }
            if (BlockIsCompatible() && BlockNotDuplicate()) {
                const int32_t accepted = Slot(m_CurrentSlot).m_BlockNum;
                len += SampleLength(accepted);
                ++m_CurrentSlot;
                sloty& next = Slot(m_CurrentSlot);
                next.m_BlockNum = accepted;
                NextBlock();
                // Remembers where the round of candidates began; meeting this block again means
                // that the slot has run out of choices.
                next.m_FirstTry = next.m_BlockNum;
                // A lengthable version still below the lower bound cannot close yet, so it skips
                // the end check and takes another block.
                step = (len < lower && lengthable) ? Step::kTry : Step::kEndCheck;
                break;
            }
            NextBlock();
            if (Slot(m_CurrentSlot).m_BlockNum == Slot(m_CurrentSlot).m_FirstTry)
                step = Step::kBacktrack;
            break;
        }
        case Step::kEndCheck: {
            // The cursor already stands on the next candidate. It steps back because the
            // predicates and GetBlockLength must see the block just placed, and it moves forward
            // again below if the version does not close.
            --m_CurrentSlot;
            bool closes = false;
            if (BlockIsEnding() && (!lengthable || len <= upper)) {
                closes = true;
            } else if (!m_bLoopMode && BlockIsFadeable()) {
                if (!lengthable) {
                    // The length is not being fitted here, so the fade spans the whole last block
                    // and the total stays the same.
                    m_FadeLength = GetBlockLength();
                    closes = true;
                } else {
                    const int64_t cut = FadeCut(lower - len + GetBlockLength());
                    if (cut >= kTwoSeconds) {
                        m_FadeLength = cut;
                        closes = true;
                    }
                }
            }
            if (closes) {
                // Has to be set before CheckDuplicates, which counts over m_SlotsUsed. Only loop
                // mode can fail that check, and no fade is set there, so the search goes on with
                // m_FadeLength still 0.
                m_SlotsUsed = m_CurrentSlot;
                if (CheckDuplicates())
                    return true;
            }
            ++m_CurrentSlot;
            // Adding blocks only makes the version longer, so beyond the limit the last block has
            // to be replaced instead.
            if (len <= upper || (len <= kHundredSeconds && !lengthable && !m_bLoopMode))
                step = Step::kTry;
            else
                step = Step::kBacktrack;
            break;
        }
        case Step::kBacktrack: {
            for (;;) {
                // Slots up to m_BaseSlot are fixed. Running out of choices in the slot after them
                // means that the whole search is exhausted.
                if (m_CurrentSlot <= m_BaseSlot + 1)
                    return fail();
                --m_CurrentSlot;
                // The length must come off before NextBlock overwrites the block number, or len
                // would lose the wrong amount.
                len -= SampleLength(Slot(m_CurrentSlot).m_BlockNum);
                NextBlock();
                if (Slot(m_CurrentSlot).m_BlockNum != Slot(m_CurrentSlot).m_FirstTry)
                    break;
            }
            // The clock is read once before the loop and then on each backtrack, not on every
            // candidate.
            if (timedOut())
                return fail();
            step = Step::kTry;
            break;
        }
        }
    }
}

bool KIRU_Classic::GetOneCombination(int32_t target, int32_t wanted)
{
    if (!m_pBlocking)
        return false;
    m_SlotsUsed = 1;
    m_BaseSlot = 1;
    m_Slop = m_pBlocking->GetSlop();
    // A slop read from a block file may be anything: keep the bounds in range.
    const int64_t lower = static_cast<int64_t>(target) - m_Slop / 2;
    // A wanted length below the target, such as 0, gives a window one slop wide centred on the
    // target: target 441,000 and slop 44,100 give 418,950 to 463,050. Otherwise wanted itself is
    // the upper bound.
    const int64_t upper = wanted < target ? lower + m_Slop : wanted;
    const bool found = K_I_R_U(ClampToLong(lower), ClampToLong(upper));
    // Runs after a failed search too; m_SlotsUsed is then 1, so the start block alone gets its
    // times.
    CalculateSourceAndSlotTimes();
    return found;
}

bool KIRU_Classic::Initialize(const SKiruID& id, STime wanted)
{
    m_CurrentSlot = 1;
    m_FadeLength = 0;
    // Cleared first so that a null blocking, which makes GetOneCombination return early, leaves an
    // empty version and not the previous one.
    m_SlotsUsed = 0;
    m_BaseSlot = 0;
    m_pBlocking = id.m_pBlocking;
    m_bLoopMode = id.m_bLoopMode;
    m_EndBlock = id.m_EndBlock;
    Slot(1).m_BlockNum = id.m_StartBlock;
    Slot(1).m_FirstTry = id.m_StartBlock;
    return GetOneCombination(STime::S2TV(id.m_Length.GetDoubleValue(), kSampleRate),
                             STime::S2TV(wanted.GetDoubleValue(), kSampleRate));
}

// Lays the used slots end to end from time 0. The source range is the part of the cue that is
// played, the slot range its place in the version. A block that cannot be found takes no time.
void KIRU_Classic::CalculateSourceAndSlotTimes()
{
    STime running;
    for (int32_t i = 1; i <= m_SlotsUsed && i < kSlotCount; ++i) {
        sloty& slot = Slot(i);
        STime start, length;
        if (const SBlockInfo* block = Block(slot.m_BlockNum)) {
            start = block->GetStart();
            length = block->GetLength();
        }
        // The fade only shortens the last block, never stretches it: a 5 s block starting at 20 s
        // with a 2.5 s fade plays 20 to 22.5 s.
        if (i == m_SlotsUsed && m_FadeLength && SamplesToTime(m_FadeLength) < length)
            length = SamplesToTime(m_FadeLength);
        slot.m_SourceRange.SetStart(start);
        slot.m_SourceRange.SetEnd(start + length);
        slot.m_SlotRange.SetStart(running);
        slot.m_SlotRange.SetEnd(running + length);
        running += length;
    }
}

// Walks the blocks once in ascending order, taking each one that the last taken block can lead to.
// If 1 leads to 2, 2 only to 4, and 4 ends, the slots hold 1, 2, 4. Block 1 by itself is not
// tested as an ending, so a cue of one block returns false.
bool KIRU_Classic::BuildOriginalLength()
{
    m_FadeLength = 0;
    m_SlotsUsed = 0;
    const int32_t count = BlockCount();
    if (count < 1)
        return false;
    Slot(1).m_BlockNum = 1;
    int32_t filled = 1;
    for (int32_t b = 2; b <= count && filled + 1 < kSlotCount; ++b) {
        const SBlockInfo* previous = Block(Slot(filled).m_BlockNum);
        if (!previous || !previous->IsCompatible(b))
            continue;
        ++filled;
        Slot(filled).m_BlockNum = b;
        m_CurrentSlot = filled;
        if (BlockIsEnding())
            m_SlotsUsed = filled;
    }
    if (m_SlotsUsed <= 0)
        return false;
    CalculateSourceAndSlotTimes();
    return true;
}

STime KIRU_Classic::s_GetOriginalLength(const SCueBlockingInfo* blocking)
{
    KIRU_Classic scratch;
    scratch.SetBlocking(blocking);
    return scratch.BuildOriginalLength() ? scratch.GetLength() : kClassicDefaultOriginal;
}

// Cuts the first slot that ends after t and drops those behind it. With slots 0 to 4 s and 4 to 10
// s and t at 6 s, slot 2 keeps 4 to 6 s and its source range shrinks to 2 s. A t at or past the
// last end changes nothing.
void KIRU_Classic::TrimSlotsAfterTime(const STime& t)
{
    for (int32_t i = 0; i <= m_SlotsUsed && i < kSlotCount; ++i) {
        sloty& slot = Slot(i);
        if (!(slot.m_SlotRange.GetEnd() > t))
            continue;
        const STime length = t - slot.m_SlotRange.GetStart();
        slot.m_SlotRange.SetEnd(slot.m_SlotRange.GetStart() + length);
        slot.m_SourceRange.SetEnd(slot.m_SourceRange.GetStart() + length);
        m_SlotsUsed = i;
        return;
    }
}

// Drops what lies before t and makes t the new zero. Slots 0 to 4, 4 to 10 and 10 to 15 s with t
// at 6 s become 0 to 4 and 4 to 9 s. If no slot contains t, none is dropped, but the times still
// slide.
void KIRU_Classic::TrimSlotsBeforeTime(const STime& t)
{
    int32_t found = 0;
    for (int32_t i = 1; i <= m_SlotsUsed && i < kSlotCount; ++i)
        if (Slot(i).m_SlotRange.InRange(t)) {
            found = i;
            break;
        }
    if (found > 0) {
        sloty& slot = Slot(found);
        const STime d = t - slot.m_SlotRange.GetStart();
        slot.m_SlotRange.SetStart(slot.m_SlotRange.GetStart() + d);
        slot.m_SourceRange.SetStart(slot.m_SourceRange.GetStart() + d);
        const int32_t k = found - 1;
        // Copies in ascending order because each slot moves to a lower index; the other direction
        // would overwrite slots not yet moved.
        for (int32_t i = found; i <= m_SlotsUsed && i < kSlotCount; ++i)
            Slot(i - k) = Slot(i);
        m_SlotsUsed -= k;
    }
    for (int32_t i = 1; i <= m_SlotsUsed && i < kSlotCount; ++i)
        Slot(i).m_SlotRange.SlideRelative(-t);
}

// Output ----------------------------------------------------------------------------------

bool KIRU_Classic::MakeSequence(SSeqTrackEdit& track, const STime& offset, int32_t layer)
{
    if (GetLength() == STime(0.0) || m_pBlocking == nullptr)
        return false;
    SChangesSuspender suspended;
    const bool withMixTrack = track.IsUsage(SSeqTrackBase::kUsageGroup);
    std::vector<std::pair<SElementPtr, STime>> elements;
    for (int32_t i = 1; i <= m_SlotsUsed && i < kSlotCount; ++i) {
        // The cursor follows the loop, so a call leaves m_CurrentSlot on the last slot visited.
        m_CurrentSlot = i;
        const sloty& slot = Slot(i);
        if (slot.m_BlockNum <= 0)
            continue;
        const STime fadeOut = i == m_SlotsUsed ? SamplesToTime(m_FadeLength) : STime(0.0);
        const SSeqElementBlockPtr element =
            SSeqElementBlock::MakeFromSlot(*m_pBlocking, slot.m_BlockNum, slot.m_SourceRange, fadeOut, withMixTrack);
        if (!element)
            continue;
        const SBlockInfo* block = Block(slot.m_BlockNum);
        if (layer != 0 && block != nullptr && block->IsLayerSilence(layer))
            continue; // made, then dropped
        elements.emplace_back(element, slot.m_SlotRange.GetStart() + offset);
    }
    // The elements are collected first and handed to the track in a single call.
    track.AddElements(elements);
    return true;
}

std::unique_ptr<KIRU_Classic> KIRU_Classic::SeedFromSequence(SSeqElementBlockPtr& element)
{
    if (!element || element->GetVantrelIndex() == 0)
        return nullptr;
    SSoundFile* file = element->GetSourceFile();
    if (file == nullptr || !file->HasBlocking())
        return nullptr;
    // Gives the neighbour only if it is a block element from the same sound file, and null
    // otherwise, which ends the walk in either direction.
    auto sameRun = [file](const SElementPtr& other) -> SSeqElementBlockPtr {
        if (!other || !other->IsType(SElementBase::kBlockElement) || other->GetSourceFile() != file)
            return {};
        return boost::dynamic_pointer_cast<SSeqElementBlock>(other);
    };
    // Back to the first element of the run, then forward to the given one.
    SSeqElementBlockPtr first = element;
    for (SSeqElementBlockPtr previous = sameRun(first->PrevContiguousElement()); previous;
         previous = sameRun(first->PrevContiguousElement()))
        first = previous;
    std::vector<SSeqElementBlockPtr> run{first};
    // Stops at the given element, or when the run fills the slots from 1 to kSlotCount - 1.
    while (run.back() != element && run.size() + 1 < static_cast<size_t>(kSlotCount)) {
        SSeqElementBlockPtr next = sameRun(run.back()->NextContiguousElement());
        if (!next)
            break;
        run.push_back(next);
    }

    std::unique_ptr<KIRU_Classic> engine(new KIRU_Classic());
    engine->SetBlocking(file->GetBlocking());
    for (size_t i = 0; i < run.size(); ++i) {
        sloty& slot = engine->Slot(static_cast<int32_t>(i) + 1);
        slot.m_BlockNum = run[i]->GetVantrelIndex();
        slot.m_FirstTry = slot.m_BlockNum;
    }
    engine->m_SlotsUsed = static_cast<int32_t>(run.size());
    engine->m_CurrentSlot = engine->m_SlotsUsed;
    // A last block that plays shorter than its block is the version's fade.
    const SBlockInfo* last = engine->Block(run.back()->GetVantrelIndex());
    const STime played = run.back()->GetBlockRange().GetLength();
    // A 4 s block played for 3 s gives a fade of 132,300 samples. This must precede
    // CalculateSourceAndSlotTimes, which shortens the last slot by it.
    if (last != nullptr && played < last->GetLength())
        engine->m_FadeLength = STime::S2TV(played.GetDoubleValue(), kSampleRate);
    engine->CalculateSourceAndSlotTimes();
    // Replaced last, since the forward walk compares against the element the caller passed in.
    element = first;
    return engine;
}
