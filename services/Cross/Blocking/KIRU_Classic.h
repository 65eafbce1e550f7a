// KIRU_Classic: the older re-arrangement engine, kept beside KIRU_New with the
// same outward operations.
//
// Its slots are the fixed array of SlotArray (slot 1 holds the start block
// S), it counts lengths in whole samples at 44,100 Hz, its window comes from
// the cue's "slop" (samples) and its search is one iterative loop over the
// array. Like the new engine it gives up after 2.0 s on its stopwatch (the
// clock can be replaced for tests) and places only compatible successors.
// The search never passes the last slot of the array, and a cue whose blocks
// are all Unused ends it at once.
//
// Ownership: the blocking is not owned and must outlive the engine. One
// thread at a time; no locks.
#pragma once

#include "KIRU_New.h"
#include "SBitFlags.h"
#include "SString.h"
#include "STime.h"
#include "STimer.h"
#include "SlotArray.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

class SBlockInfo;
class SCueBlockingInfo;
class SSeqElementBlock;
class SSeqTrackEdit;

class KIRU_Classic : public SlotArray {
public:
    static constexpr int32_t kSampleRate = 44100;

    KIRU_Classic();
    KIRU_Classic(const KIRU_Classic& other) = default;
    KIRU_Classic& operator=(const KIRU_Classic& other) = default;
    ~KIRU_Classic() override;

    // F, U, B and the end block 0, loop mode off.
    void Initialize();
    // A version from id's start block for id's length (and wanted, when longer).
    bool Initialize(const SKiruID& id, STime wanted);
    bool BuildOriginalLength();
    // The natural length from block 1, or 150 s when it leads to no end.
    static STime s_GetOriginalLength(const SCueBlockingInfo* blocking);

    STime GetLength() const;
    STime GetFadeableLength() const;
    bool DoesThisClipFade(int32_t index) const;
    SString GetName() const;
    int32_t GetNumSourceClips() const { return m_SlotsUsed; }
    const SCueBlockingInfo* GetBlocking() const { return m_pBlocking; }
    void SetBlocking(const SCueBlockingInfo* blocking);
    bool GetLoopMode() const { return m_bLoopMode; }
    void SetLoopMode(bool loop) { m_bLoopMode = loop; }
    void SetSearchTimeSource(STimer::TimeSource source) { m_TimeSource = std::move(source); }

    // Slot i + 1's ranges (the slot times untouched when nothing is used).
    void GetSlotClipTimes(int32_t index, STime& start, STime& end) const;
    void GetSourceClipTimes(int32_t index, STime& start, STime& end) const;
    SBitFlags GetClipLayerUsageFlags(int32_t index) const;

    // One block element per slot 1 to U, as KIRU_New::MakeSequence does,
    // with the fade length as the last element's fade-out. False when the
    // version has no length.
    bool MakeSequence(SSeqTrackEdit& track, const STime& offset, int32_t layer);
    // An engine holding, from slot 1, the blocks of the run of contiguous
    // block elements of one cue file that ends with the given element (laid
    // out as a version, a shortened last block as its fade); element becomes
    // the run's first element. Null when the element has no block number or
    // its file no blocking.
    static std::unique_ptr<KIRU_Classic> SeedFromSequence(boost::shared_ptr<SSeqElementBlock>& element);

    void TrimSlotsAfterTime(const STime& t);
    void TrimSlotsBeforeTime(const STime& t);

    // Predicates on the current slot C.
    bool BlockIsCompatible() const;
    bool BlockIsEnding() const;
    bool BlockIsFadeable() const;
    bool BlockNotDuplicate() const;
    bool IsLengthable() const;
    bool UseLoopDampers() const;
    int32_t GetBlockLength() const;
    bool CheckDuplicates() const;
    int32_t CountDuplicates() const;

protected:
    bool GetOneCombination(int32_t target, int32_t wanted);
    bool K_I_R_U(int32_t lower, int32_t upper);
    // Slot C's block becomes the next block that is not Unused, in circular
    // order; true when it wrapped past the last block.
    bool NextBlock();
    void CalculateSourceAndSlotTimes();

private:
    const SBlockInfo* Block(int32_t block) const;
    const SBlockInfo* StartBlock() const { return Block(Slot(1).m_BlockNum); }
    int32_t BlockCount() const;
    int64_t SampleLength(int32_t block) const;
    int64_t LengthInSamples() const;
    // The fade cut of a last block that began when need samples were missing.
    int64_t FadeCut(int64_t need) const;

    const SCueBlockingInfo* m_pBlocking = nullptr;
    int32_t m_EndBlock = 0;
    bool m_bLoopMode = false;
    int64_t m_FadeLength = 0;
    int32_t m_Slop = 0;
    STimer::TimeSource m_TimeSource;
};
