#include "KIRU_New.h"

#include "REVOBase.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SCueSearchForm.h"
#include "SSeqElementBlock.h"
#include "SSeqTrackEdit.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using xercesc::DOMNode;

namespace {

const SString kKiruName(u"Name");
const SString kFadeOut(u"FadeOut");

// Below this the cue's tempo gives no beat grid.
constexpr double kMinimumBPM = 30.0;
// Extra length that a wanted length of 0 allows beyond the asked length, and
// how far below the asked length a version may end.
const STime kHalfSecond(0.5);
// The natural length of a cue below which versions are given a default.
const STime kShortOriginal(60.0);
const STime kDefaultOriginal(150.0);
// Where a basic segment must be able to close, after the time it keeps.
const STime kSegmentFrom(60.0);
const STime kSegmentTo(64.0);

// One working slot of a search run: its block and first try as the slot
// array would hold them, and the block last put there with the slot range it
// got (a slot keeps its ranges when its block is pulled).
struct SearchSlot {
    int32_t block;
    int32_t firstTry;
    int32_t placed; // 0: nothing put here in this run
    double start;   // seconds, as the slot range holds them
    double end;
};

// The working slots of the search runs of this thread, deep enough for the
// deepest search; pages are touched only as deep as a search goes.
SearchSlot* ScratchSlots()
{
    thread_local std::unique_ptr<SearchSlot[]> slots(new SearchSlot[KIRU_New::kMaxSearchSlots + 2]);
    return slots.get();
}

enum class Closing { No, Ends, Cut };

// How a version closes with block c just placed in a slot that begins at
// start, once the running length is above lower: in loop mode when c leads
// back to the first block; else on an ending block within upper, or by a cut
// of a fadeable block that begins more than the fade length before upper.
Closing ClosesWith(const SCueSearchForm& form, int32_t c, bool loop, int32_t first, const STime& running,
                   const STime& start, const STime& upper)
{
    if (loop)
        return form.IsCompatible(c, first) ? Closing::Ends : Closing::No;
    if (running <= upper && form.Is(c, SCueSearchForm::kEnding))
        return Closing::Ends;
    if (!form.Is(c, SCueSearchForm::kFadeable) || !(upper - start > KIRU_New::s_FadeLength))
        return Closing::No;
    return Closing::Cut;
}

} // namespace

const STime KIRU_New::s_FadeLength(2.0);

KIRU_New::KIRU_New() = default;

KIRU_New::~KIRU_New() = default;

KIRU::~KIRU() = default;

void KIRU_New::Init()
{
    m_pBlocking = nullptr;
    m_BlockCount = 0;
    m_OneBeat = 0.0;
    m_bLoopMode = false;
    m_bNoLoopDampers = false;
}

bool KIRU_New::HasBeatInfo() const
{
    return m_OneBeat != 0.0;
}

double KIRU_New::GetOneBeat() const
{
    return m_OneBeat;
}

bool KIRU_New::Serialize(bool read, REVOBase* xml, DOMNode* node, uint32_t flags)
{
    if (!SSlotArray::Serialize(read, xml, node, flags))
        return false;
    if (!xml || (read && !node))
        return true;
    // The slot array's part made its element the default node.
    if (read) {
        m_Name = xml->GetAttributeString(kKiruName);
        const double fade = xml->GetAttributeDouble(kFadeOut);
        m_FadeableLength = std::isfinite(fade) ? STime(fade) : STime(0.0);
    } else {
        xml->SetAttributeString(kKiruName, m_Name);
        xml->SetAttributeDouble(kFadeOut, m_FadeableLength.GetDoubleValue());
    }
    return true;
}

// --- Settings and queries ----------------------------------------------------------

void KIRU_New::SetBlocking(const SCueBlockingInfo* blocking)
{
    if (!blocking)
        return;
    m_pBlocking = blocking;
    m_BlockCount = static_cast<int32_t>(blocking->GetNumBlocks());
    const double bpm = blocking->GetBPM();
    if (bpm > kMinimumBPM)
        m_OneBeat = 60.0 / bpm;
}

const SBlockInfo* KIRU_New::GetBlockInfo(int32_t block) const
{
    if (!m_pBlocking || block < 1 || block > m_BlockCount)
        return nullptr;
    return m_pBlocking->Get(static_cast<uint32_t>(block));
}

const SBlockInfo* KIRU_New::GetBlockInfoForSlot(int32_t index) const
{
    if (index < 0 || index >= StorageSize())
        return nullptr;
    return GetBlockInfo(GetSlotRef(index).m_BlockNum);
}

SBitFlags KIRU_New::GetClipLayerUsageFlags(int32_t index) const
{
    const SBlockInfo* block = GetBlockInfoForSlot(index);
    return block ? block->GetLayerSilence() : SBitFlags();
}

SString KIRU_New::GetName()
{
    const SBlockInfo* block = GetBlockInfoForSlot(0);
    m_Name = block ? block->GetName() : SString();
    return m_Name;
}

bool KIRU_New::IsSlotSameAsOriginal(int32_t index) const
{
    if (!IsSlotInUse(index))
        return false;
    const SBlockInfo* block = GetBlockInfoForSlot(index);
    if (!block)
        return false;
    const SRangeTime& source = GetSlotRef(index).m_SourceRange;
    return source.GetStart() == block->GetStart() && source.GetEnd() == block->GetEnd();
}

void KIRU_New::AnalizeSlots()
{
    int32_t lastSection = -1;
    for (int32_t i = 0; i < GetSlotsUsed(); ++i) {
        SKiruSlot& slot = GetSlotRef(i);
        const SBlockInfo* block = GetBlockInfo(slot.m_BlockNum);
        if (!block) {
            slot.m_bSectionStart = true;
            continue;
        }
        const int32_t section = block->GetSectionNumber();
        slot.m_bSectionStart = section != lastSection;
        slot.m_SectionNumber = section;
        lastSection = section;
    }
}

void KIRU_New::CopyFrom(const KIRU_New& src, int32_t first, int32_t last)
{
    if (src.m_pBlocking)
        SetBlocking(src.m_pBlocking);
    if (last == -1) {
        m_FadeableLength = src.m_FadeableLength;
        m_bLoopMode = src.m_bLoopMode;
    }
    SSlotArray::CopyFrom(src, first, last);
}

// --- Slot steps ------------------------------------------------------------------

STime KIRU_New::EndOfSlot(int32_t index) const
{
    return index < 0 ? STime(0.0) : GetSlotRef(index).m_SlotRange.GetEnd();
}

STime KIRU_New::PutBlockInCurrentSlot(int32_t block)
{
    GrowToCursor();
    const int32_t current = GetCurrentSlot();
    const STime running = EndOfSlot(current - 1);
    STime start, length;
    if (IsCueBlock(block)) {
        const SCueSearchForm& form = m_pBlocking->GetSearchForm();
        start = STime(form.Start(block));
        length = STime(form.Length(block));
    }
    SKiruSlot& slot = GetSlotRef(current);
    slot.m_BlockNum = block;
    slot.m_SourceRange.SetStart(start);
    slot.m_SourceRange.SetEnd(start + length);
    slot.m_SlotRange.SetStart(running);
    slot.m_SlotRange.SetEnd(running + length);
    SetCurrLength(running + length);
    SetSlotsUsed(current + 1);
    return GetCurrLength();
}

STime KIRU_New::PullBlockFromCurrentSlot()
{
    SKiruSlot& slot = GetSlotRef();
    slot.m_BlockNum = -1;
    slot.m_FirstTry = -1;
    const int32_t current = PrevSlot();
    SetSlotsUsed(current + 1);
    SetCurrLength(EndOfSlot(current - 1));
    return GetCurrLength();
}

void KIRU_New::PrimeNextSlot()
{
    SetCurrLength(EndOfSlot(GetCurrentSlot()));
    NextSlot();
    SKiruSlot& slot = GetSlotRef();
    slot.m_BlockNum = -1;
    slot.m_FirstTry = -1;
}

STime KIRU_New::ReplaceBlockInSlot(int32_t index, int32_t block)
{
    SKiruSlot& slot = GetSlotRef(index);
    slot.m_BlockNum = block;
    if (block > 0)
        if (const SBlockInfo* info = GetBlockInfo(block))
            slot.m_SourceRange.SetRange(info->GetStart(), info->GetEnd());
    RebuildSlotTimes();
    return GetCurrLength();
}

// --- Predicates on the current slot -----------------------------------------------------

bool KIRU_New::BlockIsCompatible(int32_t block) const
{
    const int32_t current = GetCurrentSlot();
    if (current <= 0)
        return true;
    const SBlockInfo* previous = GetBlockInfoForSlot(current - 1);
    return previous && previous->IsCompatible(block);
}

bool KIRU_New::BlockNotDuplicate(int32_t block) const
{
    // Two slots before the cursor are enough to make a third the same.
    const int32_t current = GetCurrentSlot();
    if (m_bNoLoopDampers || current < 2)
        return true;
    return !(block == GetSlotRef(current - 1).m_BlockNum && block == GetSlotRef(current - 2).m_BlockNum);
}

// --- Search ----------------------------------------------------------------------

int32_t KIRU_New::NextBlockToTry(int32_t previous)
{
    if (m_BlockCount <= 0 || !m_pBlocking)
        return -1;
    GrowToCursor();
    const SCueSearchForm& form = m_pBlocking->GetSearchForm();
    const int32_t current = GetCurrentSlot();
    // The candidates: any block in slot 0, else the successors of the block
    // before the cursor, less the one that would be a third in a row.
    const int32_t before = current > 0 ? GetSlotRef(current - 1).m_BlockNum : 0;
    const uint64_t* row = current <= 0 ? form.AnyRow() : form.SuccessorRow(IsCueBlock(before) ? before : 0);
    const int32_t skip = current > 0 && !BlockNotDuplicate(before) ? before : 0;
    return form.NextCandidate(row, m_BlockCount, previous, GetSlotRef().m_FirstTry, skip);
}

bool KIRU_New::CheckForEnding(STime lower, STime upper)
{
    const STime running = GetCurrLength();
    if (!(running > lower))
        return false;
    m_FadeableLength.Reset();
    const SBlockInfo* block = GetBlockInfoForSlot(GetCurrentSlot());
    if (!block)
        return false;
    const SBlockInfo* first = GetBlockInfoForSlot(0);
    SKiruSlot& slot = GetSlotRef();
    const STime start = slot.m_SlotRange.GetStart();
    switch (ClosesWith(m_pBlocking->GetSearchForm(), block->GetBlockNum(), m_bLoopMode,
                       first ? first->GetBlockNum() : 0, running, start, upper)) {
    case Closing::No:
        return false;
    case Closing::Ends:
        return true;
    case Closing::Cut:
        break;
    }
    STime cut = (lower + upper) * STime(0.5) - start;
    if (cut < s_FadeLength)
        cut = s_FadeLength;
    const STime sourceLength = slot.m_SourceRange.GetLength();
    if (cut > sourceLength)
        cut = sourceLength;
    slot.m_SourceRange.SetEnd(slot.m_SourceRange.GetStart() + cut);
    slot.m_SlotRange.SetEnd(start + cut);
    SetCurrLength(start + cut);
    m_FadeableLength = s_FadeLength;
    return true;
}

// The search runs on working slots (ScratchSlots, index k for slot
// firstSlot + k) and on the flat form of the cue; every step does what
// NextBlockToTry, PutBlockInCurrentSlot, PullBlockFromCurrentSlot and
// PrimeNextSlot do to the slot array, which receives the working slots when
// the run ends (Finish).
bool KIRU_New::K_I_R_U_X(int32_t start, int32_t end, STime lower, STime upper)
{
    const bool ownClock = static_cast<bool>(m_TimeSource);
    const STimer stopwatch(m_TimeSource);
    const STime limit(kSearchTimeLimit);
    m_bTimedOut = false;
    if (!IsCueBlock(start))
        return false;
    const SCueSearchForm& form = m_pBlocking->GetSearchForm();
    m_bNoLoopDampers = form.Is(start, SCueSearchForm::kNoLoopDampers);

    PutBlockInCurrentSlot(start);
    const int32_t firstSlot = GetCurrentSlot();
    if (end == 0 && CheckForEnding(lower, upper))
        return true;
    PrimeNextSlot();

    const int32_t n = m_BlockCount;
    const bool loop = m_bLoopMode;
    const bool noDampers = m_bNoLoopDampers;
    const SBlockInfo* firstInfo = GetBlockInfoForSlot(0);
    const int32_t first = firstInfo ? firstInfo->GetBlockNum() : 0;
    const int32_t beforeFirst = firstSlot > 0 ? GetSlotRef(firstSlot - 1).m_BlockNum : -1;
    // Where the slot before the cursor ends, for k = 0 and k = -1.
    const STime endOfFirst = GetSlotRef(firstSlot).m_SlotRange.GetEnd();
    const STime endBeforeFirst = EndOfSlot(firstSlot - 1);

    SearchSlot* const w = ScratchSlots();
    w[0] = {start, GetSlotRef(firstSlot).m_FirstTry, 0, 0.0, endOfFirst.GetDoubleValue()};
    w[1] = {-1, -1, 0, 0.0, 0.0};
    int32_t deepest = 1; // the deepest working slot touched
    int32_t k = 1;       // the cursor, as firstSlot + k
    int32_t used = firstSlot + 1;
    STime running = endOfFirst;
    int32_t previous = start;
    int64_t steps = 0;

    // Hands the working slots to the slot array: the cursor, the used count,
    // the running length and every slot the run touched.
    auto finish = [&] {
        GrowToHold(firstSlot + deepest);
        for (int32_t i = 1; i <= deepest; ++i) {
            const SearchSlot& ws = w[i];
            SKiruSlot& slot = GetSlotRef(firstSlot + i);
            slot.m_BlockNum = ws.block;
            slot.m_FirstTry = ws.firstTry;
            if (ws.placed > 0) {
                const STime blockStart(form.Start(ws.placed));
                slot.m_SourceRange.SetStart(blockStart);
                slot.m_SourceRange.SetEnd(blockStart + STime(form.Length(ws.placed)));
                slot.m_SlotRange.SetStart(STime(ws.start));
                slot.m_SlotRange.SetEnd(STime(ws.end));
            }
        }
        SetCurrentSlot(firstSlot + k);
        SetSlotsUsed(used);
        SetCurrLength(running);
        m_SearchSteps += steps;
    };

    for (;;) {
        ++steps;
        bool exhausted = false;
        const int32_t current = firstSlot + k;
        int32_t c = -1;
        if (current < kMaxSearchSlots) {
            const int32_t before = w[k - 1].block;
            const int32_t twoBefore = k >= 2 ? w[k - 2].block : beforeFirst;
            const int32_t skip = !noDampers && current >= 2 && before == twoBefore ? before : 0;
            c = form.NextCandidate(form.SuccessorRow(before), n, previous, w[k].firstTry, skip);
        }
        if (c == -1) {
            // Pull back: the slot under the cursor offers its next alternative.
            w[k].block = -1;
            w[k].firstTry = -1;
            --k;
            used = firstSlot + k + 1;
            running = k >= 1 ? STime(w[k - 1].end) : endBeforeFirst;
            previous = w[k].block;
            exhausted = k <= 0;
        } else {
            SearchSlot& ws = w[k];
            const STime slotStart(w[k - 1].end);
            const STime length(form.Length(c));
            running = slotStart + length;
            ws.block = c;
            ws.placed = c;
            ws.start = slotStart.GetDoubleValue();
            ws.end = running.GetDoubleValue();
            used = firstSlot + k + 1;
            const STime b = end > 0 ? length : STime(0.0);
            if (end == 0 && running > lower) {
                m_FadeableLength.Reset();
                if (ClosesWith(form, c, loop, first, running, slotStart, upper) != Closing::No) {
                    finish();
                    return CheckForEnding(lower, upper);
                }
            }
            if (c == end && running > lower + b && running < upper + b) {
                finish();
                LogSlots();
                return true;
            }
            previous = c;
            if (running < upper + b) {
                ++k;
                if (k > deepest) {
                    deepest = k;
                    w[k].placed = 0;
                }
                w[k].block = -1;
                w[k].firstTry = -1;
            } else {
                running = slotStart;
            }
        }
        if ((ownClock || (steps & (kClockStride - 1)) == 0) &&
            (stopwatch.GetElapsedSeconds() > limit || (m_pStop != nullptr && m_pStop->load()))) {
            finish();
            m_bTimedOut = true;
            return false;
        }
        if (exhausted) {
            finish();
            return false;
        }
    }
}

bool KIRU_New::Initialize(const SKiruID& id, STime wanted)
{
    if (!id.m_pBlocking)
        return false;
    SetBlocking(id.m_pBlocking);
    m_bLoopMode = id.m_bLoopMode;
    SetSlotsUsed(0);
    SetCurrLength(STime(0.0));
    SetCurrentSlot(0);
    m_bTimedOut = false;
    m_SearchSteps = 0;
    if (wanted == STime(0.0))
        wanted = id.m_Length + kHalfSecond;
    const SBlockInfo* start = GetBlockInfo(id.m_StartBlock);
    if (!start)
        return false;
    if (start->NotLengthable())
        return BuildOriginalLength(id.m_StartBlock);
    return K_I_R_U_X(id.m_StartBlock, id.m_EndBlock, id.m_Length - kHalfSecond, wanted);
}

bool KIRU_New::BuildOriginalLength(int32_t start)
{
    const SBlockInfo* startBlock = GetBlockInfo(start);
    if (!startBlock)
        return false;
    // The cue as recorded: its last block plays whole.
    m_FadeableLength.Reset();
    SetCurrentSlot(0);
    PutBlockInCurrentSlot(start);
    const bool notLengthable = startBlock->NotLengthable();
    if (notLengthable && startBlock->IsEnding())
        return true;
    int32_t lastGood = 0;
    PrimeNextSlot();
    for (int32_t b = start + 1; b <= m_BlockCount; ++b) {
        const SBlockInfo* block = GetBlockInfo(b);
        if (!block || (GetCurrentSlot() > 0 && !BlockIsCompatible(b)))
            continue;
        PutBlockInCurrentSlot(b);
        const bool closes = block->IsEnding() || block->IsFadeable();
        if (notLengthable && closes)
            return true;
        if (closes)
            lastGood = GetCurrentSlot();
        PrimeNextSlot();
    }
    if (lastGood <= 0)
        return false;
    SetSlotsUsed(lastGood + 1);
    RebuildSlotTimes();
    return true;
}

STime KIRU_New::s_GetOriginalLength(const SCueBlockingInfo* blocking, int32_t& startBlock)
{
    if (!blocking)
        return kDefaultOriginal;
    const int32_t count = static_cast<int32_t>(blocking->GetNumBlocks());
    bool found = false;
    STime longest;
    int32_t longestStart = 0;
    for (int32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = blocking->Get(static_cast<uint32_t>(b));
        if (!block || !block->IsBeginning())
            continue;
        KIRU_New scratch;
        scratch.SetBlocking(blocking);
        if (!scratch.BuildOriginalLength(b))
            continue;
        if (!found || scratch.GetLength() > longest) {
            found = true;
            longest = scratch.GetLength();
            longestStart = b;
        }
    }
    if (!found)
        return kDefaultOriginal;
    if (longest > kShortOriginal) {
        startBlock = longestStart;
        return longest;
    }
    startBlock = 0;
    return kDefaultOriginal;
}

bool KIRU_New::SegmentSearch(int32_t start, int32_t end, STime from, STime to, int32_t mode)
{
    // Every window is searched from the same slot: a run that ran out of time
    // must not leave the next one starting deeper in the arrangement.
    const int32_t startSlot = GetCurrentSlot();
    m_SearchSteps = 0;
    auto window = [&](const STime& lower, const STime& upper) {
        SetCurrentSlot(startSlot);
        return K_I_R_U_X(start, end, lower, upper);
    };
    if (mode == 0) {
        for (int32_t offset = 0; from + STime(offset) < to; ++offset)
            if (window(from + STime(offset), from + STime(offset + 1)))
                return true;
        return false;
    }
    const STime middle = (from + to) * STime(0.5);
    for (int32_t offset = 0; middle + STime(offset) < to && STime(offset) < middle; ++offset) {
        if (window(middle + STime(offset), middle + STime(offset + 1)))
            return true;
        if (window(middle - STime(offset + 1), middle - STime(offset)))
            return true;
    }
    return false;
}

bool KIRU_New::BasicSegment(int32_t start, STime t)
{
    if (!SegmentSearch(start, 0, t + kSegmentFrom, t + kSegmentTo, 0))
        return false;
    const int32_t slot = FindSlotForTime(t);
    if (slot >= 0)
        TrimSlotsAfter(slot + 1);
    return true;
}

// Output ----------------------------------------------------------------------------------

bool KIRU_New::MakeSequence(SSeqTrackEdit& track, const STime& offset, int32_t layer)
{
    if (GetCurrLength() == STime(0.0) || m_pBlocking == nullptr)
        return false;
    SChangesSuspender suspended;
    track.AddElements(SequenceElements(offset, layer, track.IsUsage(SSeqTrackBase::kUsageGroup), false));
    return true;
}

std::vector<std::pair<SElementPtr, STime>> KIRU_New::SequenceElements(const STime& offset, int32_t layer,
                                                                      bool withMixTrack, bool away)
{
    std::vector<std::pair<SElementPtr, STime>> elements;
    if (GetCurrLength() == STime(0.0) || m_pBlocking == nullptr)
        return elements;
    const int32_t used = GetSlotsUsed();
    elements.reserve(static_cast<size_t>(used));
    for (int32_t i = 0; i < used; ++i) {
        SetCurrentSlot(i);
        const SKiruSlot& slot = GetSlotRef(i);
        if (slot.m_BlockNum <= 0)
            continue;
        const SBlockInfo* block = GetBlockInfo(slot.m_BlockNum);
        if (layer != 0 && block != nullptr && block->IsLayerSilence(layer))
            continue;
        const STime fadeOut = i == used - 1 ? m_FadeableLength : STime(0.0);
        const SSeqElementBlockPtr element =
            away ? SSeqElementBlock::MakeAwayFromSlot(*m_pBlocking, slot.m_BlockNum, slot.m_SourceRange, fadeOut)
                 : SSeqElementBlock::MakeFromSlot(*m_pBlocking, slot.m_BlockNum, slot.m_SourceRange, fadeOut,
                                                  withMixTrack);
        if (!element)
            continue;
        elements.emplace_back(element, slot.m_SlotRange.GetStart() + offset);
    }
    return elements;
}

bool KIRU_New::SameSequence(const KIRU_New& other) const
{
    const int32_t used = GetSlotsUsed();
    if (used != other.GetSlotsUsed() || !(m_FadeableLength == other.m_FadeableLength))
        return false;
    for (int32_t i = 0; i < used; ++i) {
        const SKiruSlot& mine = GetSlotRef(i);
        const SKiruSlot& theirs = other.GetSlotRef(i);
        if (mine.m_BlockNum != theirs.m_BlockNum || !(mine.m_SlotRange.GetStart() == theirs.m_SlotRange.GetStart()) ||
            !(mine.m_SourceRange.GetStart() == theirs.m_SourceRange.GetStart()) ||
            !(mine.m_SourceRange.GetEnd() == theirs.m_SourceRange.GetEnd()))
            return false;
    }
    return true;
}
