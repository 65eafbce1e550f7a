// KIRU_New: the re-arrangement engine. It arranges the blocks of one cue into
// a version that fills a wanted length.
//
// From a beginning block it places one block per slot and searches depth
// first for a chain of compatible successors that closes properly: on an
// ending block inside the length window, on a fadeable block cut to the middle
// of the window and faded out, or, in loop mode, on a block that may be
// followed by the first block again. Every search run gives up after 2.0 s on
// its stopwatch (STimer; the clock can be replaced for tests). The same engine
// builds the cue in its own block order (BuildOriginalLength) and re-fills
// stretches of an existing arrangement (SegmentSearch, BasicSegment).
//
// The search reads the cue from its flat form (SCueSearchForm, owned by the
// blocking) and keeps its working slots in a per-thread scratch array while
// it runs; the slot array receives them when the run ends, exactly as if each
// step had been made on it. With a clock of its own (SetSearchTimeSource) the
// stopwatch is read after every step; with the process-wide clock after every
// kClockStride steps, which keeps the clock out of the cost of a step.
//
// Times are seconds (STime, compared with its tolerance). Block numbers are
// 1-based; N is the number of blocks counted when the blocking was set. Every
// block number that comes from a slot is checked against 1..N before a block
// record is asked.
//
// A search may run on a worker thread over a blocking that thread alone uses
// (a copy of the cue, SVersionsSearch); a stop flag, when set, is read with the
// stopwatch and ends a run as the time limit does.
//
// Ownership: the blocking is not owned and must outlive the engine. One thread
// at a time; no locks.
#pragma once

#include "SBitFlags.h"
#include "SSlotArray.h"
#include "SString.h"
#include "STime.h"
#include "STimer.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class SBlockInfo;
class SCueBlockingInfo;
class SElementBase;
class SSeqTrackEdit;

// What a search is asked for: a cue, the block to begin with, the block to end
// on (0: none, close by the ending rules), the length and the loop mode.
struct SKiruID {
    SKiruID(const SCueBlockingInfo* blocking = nullptr, int32_t startBlock = 0, const STime& length = STime(0.0))
        : m_pBlocking(blocking), m_StartBlock(startBlock), m_Length(length)
    {
    }
    const SCueBlockingInfo* m_pBlocking;
    int32_t m_StartBlock;
    int32_t m_EndBlock = 0;
    STime m_Length;
    bool m_bLoopMode = false;
};

class KIRU_New : public SSlotArray {
public:
    // The shortest cut of a fadeable block and the length of its fade-out.
    static const STime s_FadeLength;
    // Wall-clock limit of one search run, in seconds.
    static constexpr double kSearchTimeLimit = 2.0;
    // A search never goes deeper than this many slots (blocks of no length
    // could otherwise make it grow its storage without bound).
    static constexpr int32_t kMaxSearchSlots = 20000;
    // Steps between two readings of the process-wide clock (a power of 2).
    static constexpr int64_t kClockStride = 64;

    KIRU_New();
    // Copies are deep and whole: the slots, the blocking (not owned), the
    // settings and the state of the last search.
    KIRU_New(const KIRU_New& other) = default;
    KIRU_New& operator=(const KIRU_New& other) = default;
    ~KIRU_New() override;

    bool operator==(const KIRU_New&) const { return false; }
    bool operator<(const KIRU_New&) const { return false; }

    // Forgets the blocking and the search settings; the slots stay.
    void Init();

    bool HasBeatInfo() const override;
    double GetOneBeat() const override;
    // The slot array's form plus "Name" and "FadeOut" on its element.
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, uint32_t flags) override;
    // Slot i plays its block whole and uncut.
    virtual bool IsSlotSameAsOriginal(int32_t index) const;

    // Settings. SetBlocking counts the blocks and takes the beat from the
    // cue's tempo when that is above 30 BPM; a null blocking is ignored.
    void SetBlocking(const SCueBlockingInfo* blocking);
    const SCueBlockingInfo* GetBlocking() const { return m_pBlocking; }
    void SetLoopMode(bool loop) { m_bLoopMode = loop; }
    bool GetLoopMode() const { return m_bLoopMode; }
    void SetFadeableLength(const STime& length) { m_FadeableLength = length; }
    STime GetFadeableLength() const { return m_FadeableLength; }
    // Replaces the clock of the search stopwatch (milliseconds; empty: the
    // process-wide clock of STimer).
    void SetSearchTimeSource(STimer::TimeSource source) { m_TimeSource = std::move(source); }
    // A flag that, once raised, ends a search run at its next look at the
    // stopwatch (null: none). It stays the caller's, and is copied with the
    // engine: clear it before the flag goes.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }
    // The last search run stopped on its stopwatch, not on its result.
    bool WasSearchTimedOut() const { return m_bTimedOut; }
    // Candidate steps of the last Initialize or segment search (all its runs).
    int64_t GetSearchSteps() const { return m_SearchSteps; }

    // Queries.
    STime GetLength() const { return GetCurrLength(); }
    int32_t GetNumSourceClips() const { return GetSlotsUsed(); }
    int32_t GetBlockCount() const { return m_BlockCount; }
    // Block b, or null when b is not in 1..N.
    const SBlockInfo* GetBlockInfo(int32_t block) const;
    // The block of slot i, or null.
    const SBlockInfo* GetBlockInfoForSlot(int32_t index) const;
    SBitFlags GetClipLayerUsageFlags(int32_t index) const;
    // The name of the block in slot 0 (kept as the version's name).
    SString GetName();
    // Marks the slots whose block begins a new section.
    void AnalizeSlots();

    // Searches.
    bool Initialize(const SKiruID& id, STime wanted);
    bool BuildOriginalLength(int32_t start);
    // The longest natural length of the cue over its beginning blocks when it
    // is above 60 s (startBlock: that block); otherwise 150 s.
    static STime s_GetOriginalLength(const SCueBlockingInfo* blocking, int32_t& startBlock);
    int32_t NextBlockToTry(int32_t previous);
    bool SegmentSearch(int32_t start, int32_t end, STime from, STime to, int32_t mode);
    bool BasicSegment(int32_t start, STime t);
    using SSlotArray::CopyFrom;
    void CopyFrom(const KIRU_New& src, int32_t first, int32_t last);

    // Output: one block element per used slot, added to the track at the
    // slot's start plus offset, playing the slot's part of the cue's file;
    // the last gets the version's fade-out. With a layer (1, 2, ...) the
    // slots whose block is silent in that layer are left out. On a group
    // track the elements carry mix tracks. Change notifications are
    // suspended while the elements are made and added: the caller rebuilds
    // the track's clips. False for an empty version or one without a cue.
    bool MakeSequence(SSeqTrackEdit& track, const STime& offset, int32_t layer);
    // The block elements MakeSequence adds, each with its start; away: made
    // by SSeqElementBlock::MakeAwayFromSlot (a worker's copy of the cue),
    // without mix tracks. Empty for an empty version or one without a cue.
    std::vector<std::pair<boost::shared_ptr<SElementBase>, STime>> SequenceElements(const STime& offset, int32_t layer,
                                                                                    bool withMixTrack, bool away);
    // Plays the same blocks over the same ranges as other, with the same fade-out.
    bool SameSequence(const KIRU_New& other) const;

private:
    bool K_I_R_U_X(int32_t start, int32_t end, STime lower, STime upper);
    bool CheckForEnding(STime lower, STime upper);
    STime PutBlockInCurrentSlot(int32_t block);
    STime PullBlockFromCurrentSlot();
    STime ReplaceBlockInSlot(int32_t index, int32_t block);
    void PrimeNextSlot();
    bool BlockIsCompatible(int32_t block) const;
    bool BlockNotDuplicate(int32_t block) const;
    // Block b is a block of the cue (1..N and in the blocking).
    bool IsCueBlock(int32_t block) const { return GetBlockInfo(block) != nullptr; }
    // End of slot i's slot range; 0 before slot 0.
    STime EndOfSlot(int32_t index) const;

    SString m_Name;
    STime m_FadeableLength;
    bool m_bLoopMode = false;
    const SCueBlockingInfo* m_pBlocking = nullptr;
    int32_t m_BlockCount = 0;
    double m_OneBeat = 0.0;
    bool m_bNoLoopDampers = false;
    STimer::TimeSource m_TimeSource;
    const std::atomic<bool>* m_pStop = nullptr;
    bool m_bTimedOut = false;
    int64_t m_SearchSteps = 0;
};

// The engine every part of the system creates.
class KIRU : public KIRU_New {
public:
    KIRU() = default;
    KIRU(const KIRU& other) = default;
    KIRU& operator=(const KIRU& other) = default;
    ~KIRU() override;
};
