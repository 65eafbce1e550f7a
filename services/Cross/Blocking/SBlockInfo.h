// SBlockInfo: one block of a library cue, a live view of one "B" element of
// the cue's "Blocking" element in a block file.
//
// Every stored value (name, start, length, flags, layer silence, successor
// words, approvals, beats) is read from and written to the element on demand
// through REVOBase. Around it the record keeps values that live in memory only
// (its 1-based number in the cue, its section, its beat marks) and caches of
// what the re-arrangement search reads most: the length, the flag word, the
// successor and predecessor bit sets and lists.
//
// Block numbers are the currency of the music model: successors, predecessors
// and approvals are kept by number. The bit sets have room for blocks 1 to 224
// (kSetCapacity); queries answer for 1 to 220 (kMaxBlocks) only, and numbers
// outside are refused, never used as an index.
//
// Ownership: the record views an element of a document it does not own; the
// cue-blocking record (SCueBlockingInfo) owns the records of its cue. Two
// records on one element keep separate caches.
//
// Threads: one thread at a time per record. All records share one recursive
// mutex which the public operations take only after SetMutexReadWrite(true);
// nothing in the system switches it on. Each locked operation has a "_Private"
// twin that does the work unlocked; inside the class the twins call each other.
//
// Failures: setters return the result of their XML write (false without a
// document or element); missing or empty values read as 0 or empty text.
#pragma once

#include "REVOBase.h"
#include "SBitFlags.h"
#include "SString.h"
#include "STime.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class SCueBlockingInfo;

// The flags of a block's "F" element, as masks.
enum eBlockFlag : uint32_t {
    kBlockFlagEnding = 0x80000000u,
    kBlockFlagBeginning = 0x40000000u,
    kBlockFlagNotLengthable = 0x20000000u,
    kBlockFlagNoLoopDampers = 0x10000000u,
    kBlockFlagFadeOnExport = 0x08000000u,
    kBlockFlagGroupAnchor = 0x04000000u,
    kBlockFlagUnused = 0x02000000u,
    kBlockFlagLocked = 0x01000000u,
    kBlockFlagFadeable = 0x00000004u
};

// Approval of one successor pair, 0 to 255; 0 means none recorded. The values
// above 0 are the test harness's to interpret.
using eCompatApproval = uint8_t;

// Kind of a beat mark.
enum eBeatData : uint32_t { kBeatDataDownbeat = 8, kBeatDataBeat = 16 };

class SBlockInfo : public REVOBase {
public:
    // Highest block number that takes part in successor and predecessor queries.
    static constexpr int32_t kMaxBlocks = 220;
    // Room of the successor and predecessor sets and of the approvals.
    static constexpr int32_t kSetCapacity = 224;
    static constexpr int32_t kSetWords = 7;
    // Samples per second of the whole-number forms "S" and "L".
    static constexpr int32_t kSampleRate = 44100;

    // Beat marks ordered by time; marks within 1e-5 s are one mark.
    using BeatSet = std::set<STimeTypePair, STimeTypePairCompare>;

    explicit SBlockInfo(REVODatabase* database = nullptr, xercesc::DOMNode* element = nullptr,
                        REVODatabase* alternate = nullptr);
    // Views the same element; the section start and number are not copied and
    // the approvals are read again when needed.
    SBlockInfo(const SBlockInfo& other);
    // Copies every member, section start and number included; the approvals
    // are read again when needed.
    SBlockInfo& operator=(const SBlockInfo& other);
    ~SBlockInfo() override;

    // Number and section (memory only).
    int32_t GetBlockNum() const;
    void SetBlockNum(int32_t number);
    bool IsFirstBlock() const;
    int32_t GetSectionNumber() const { return m_SectionNumber; }
    void SetSectionNumber(int32_t section) { m_SectionNumber = section; }
    bool IsSectionStart() const { return m_bSectionStart; }
    void SetSectionStart(bool start) { m_bSectionStart = start; }

    // Stored values.
    SString GetName() const;
    // False, writing nothing, for a name holding any of : " < > ? { } % | ^ @
    bool SetName(const SString& name);
    STime GetStart() const;
    bool SetStart(const STime& start);
    STime GetLength() const;
    bool SetLength(const STime& length);
    STime GetEnd() const;
    // Strictly inside: the start and the end themselves are outside.
    bool IsTimeInBlock(const STime& t) const;
    int32_t GetBeatsPerBar() const;
    int32_t GetBeatsPerBlock() const;
    bool SetBeatsPerBar(int32_t beats);
    bool SetBeatsPerBlock(int32_t beats);
    SBitFlags GetLayerSilence() const;
    bool SetLayerSilence(const SBitFlags& silence);
    bool IsLayerSilence(int32_t layer) const;

    // Flags.
    bool IsEnding() const;
    bool SetEnding(bool on);
    bool IsBeginning() const;
    bool SetBeginning(bool on);
    bool NotLengthable() const;
    bool SetLengthable(bool lengthable);
    bool NoLoopDampers() const;
    bool SetLoopDampers(bool dampers);
    bool IsFadeOnExport() const;
    bool SetFadeOnExport(bool on);
    bool IsGroupAnchor() const;
    bool SetGroupAnchor(bool on);
    bool IsUnused() const;
    bool SetUnused(bool on);
    bool IsLocked() const;
    bool SetLocked(bool on);
    bool IsFadeable() const;
    bool SetFadeable(bool on);
    // "F" as stored, not from the cache.
    uint32_t GetBlockingFlags() const;
    bool SetBlockingFlags(uint32_t flags);

    // Successors.
    bool IsCompatible(int32_t number) const;
    int32_t GetCompats(std::vector<int32_t>& out) const;
    int32_t GetNumCompats() const;
    // Numbers outside 1 to 224 change nothing; always true.
    bool SetCompatible(int32_t number, bool compatible);
    // Block numbers from first on move up by one: bits first..last-1 move to
    // first+1..last (the walk is limited to 1..224). Always true.
    bool RenumberCompatsUp(uint32_t first, uint32_t last);
    // Block numbers above first move down by one: the mirror image.
    bool RenumberCompatsDown(uint32_t first, uint32_t last);
    // Drops the successor and predecessor caches; rebuilt on next use.
    void ResetCompatRefCache();

    // Predecessors: the blocks of the cue that list this one as a successor,
    // as the document says when the list is built.
    bool IsReference(int32_t number) const;
    int32_t GetReferences(std::vector<int32_t>& out) const;
    int32_t GetNumReferences() const;
    // A new cue-blocking record for the cue element above this block; null
    // when there is none. Never locks.
    std::unique_ptr<SCueBlockingInfo> GetParent() const;

    // Approvals (numbers 1 to 224; others give 0 and change nothing).
    eCompatApproval GetCompatApproval(int32_t number) const;
    bool SetCompatApproval(int32_t number, eCompatApproval value);
    bool ResetCompatApproval();

    // Name, start and length (tolerant), flag caches and successor words.
    bool IsEqual(const SBlockInfo& other) const;
    bool operator==(const SBlockInfo& other) const { return IsEqual(other); }
    bool operator!=(const SBlockInfo& other) const;
    // By block number.
    bool operator<(const SBlockInfo& other) const;

    // Beat marks (never locked).
    BeatSet& GetBeatData() { return m_BeatData; }
    const BeatSet& GetBeatData() const { return m_BeatData; }
    void AddBeatData(const STime& time, eBeatData type);
    void ClearBeatData() { m_BeatData.clear(); }
    // Marks every step-th beat as a downbeat, the step chosen from the number
    // of marks; sets the trimmable switch.
    void CalcBeatData();
    bool IsBlockTrimable() const { return m_bTrimmable; }

    static void SetMutexReadWrite(bool on) { m_bUseMutex = on; }

    // Counts the changes of any block record that the re-arrangement search
    // depends on (number, start, length, flags, successors, a record assigned
    // anew), so that forms built from the records know when they are stale.
    static uint64_t GetEditCount() { return s_EditCount.load(std::memory_order_relaxed); }

private:
    using Words = std::array<uint32_t, kSetWords>;
    class Lock;

    int32_t GetBlockNum_Private() const { return m_BlockNumber; }
    void SetBlockNum_Private(int32_t number)
    {
        m_BlockNumber = number;
        NoteEdit();
    }
    static void NoteEdit() { s_EditCount.fetch_add(1, std::memory_order_relaxed); }
    bool IsFirstBlock_Private() const { return m_BlockNumber == 1; }
    SString GetName_Private() const;
    bool SetName_Private(const SString& name);
    STime GetStart_Private() const;
    bool SetStart_Private(const STime& start);
    STime GetLength_Private() const;
    bool SetLength_Private(const STime& length);
    STime GetEnd_Private() const;
    bool IsTimeInBlock_Private(const STime& t) const;
    int32_t GetBeatsPerBar_Private() const;
    int32_t GetBeatsPerBlock_Private() const;
    bool SetBeatsPerBar_Private(int32_t beats);
    bool SetBeatsPerBlock_Private(int32_t beats);
    SBitFlags GetLayerSilence_Private() const;
    bool SetLayerSilence_Private(const SBitFlags& silence);
    bool IsLayerSilence_Private(int32_t layer) const;
    uint32_t GetBlockingFlags_Private() const;
    bool SetBlockingFlags_Private(uint32_t flags);
    bool IsCompatible_Private(int32_t number) const;
    int32_t GetCompats_Private(std::vector<int32_t>& out) const;
    int32_t GetNumCompats_Private() const;
    bool SetCompatible_Private(int32_t number, bool compatible);
    bool RenumberCompatsUp_Private(uint32_t first, uint32_t last);
    bool RenumberCompatsDown_Private(uint32_t first, uint32_t last);
    void ResetCompatRefCache_Private();
    bool IsReference_Private(int32_t number) const;
    int32_t GetReferences_Private(std::vector<int32_t>& out) const;
    int32_t GetNumReferences_Private() const;
    eCompatApproval GetCompatApproval_Private(int32_t number) const;
    bool SetCompatApproval_Private(int32_t number, eCompatApproval value);
    bool ResetCompatApproval_Private();
    bool IsEqual_Private(const SBlockInfo& other) const;

    bool GetBlockingFlag(eBlockFlag flag) const;
    bool SetBlockingFlag(bool on, eBlockFlag flag);
    void CacheBlockingFlag() const;

    int32_t GetNumCompatsFromXML() const;
    void CacheCompatArray() const;
    void CacheCompatArrayNow() const;
    void CacheCompatVector() const;
    const std::vector<int32_t>& CompatList() const;
    bool WriteCompatArray();
    bool ShiftCompats(uint32_t first, uint32_t last, bool up);

    void CacheRefArray() const;
    void CacheRefArrayNow() const;
    void CacheReferencesVector() const;
    const std::vector<int32_t>& RefList() const;

    int32_t GetNumCompatApprovalFromXML() const;
    void CacheCompatApproval() const;
    void WriteCompatApprovals();

    static bool IsBitSet(const Words& words, int32_t number);
    static void SetBit(Words& words, int32_t number, bool on);
    void ClearCacheSwitches() const;

    bool m_bSectionStart = false;
    int32_t m_SectionNumber = 0;
    int32_t m_BlockNumber = 0;
    mutable STime m_Length;
    mutable uint32_t m_Flags = 0xFFFFFFFFu;
    mutable Words m_CompatWords{};
    mutable Words m_RefWords{};
    mutable std::vector<int32_t> m_CompatList;
    mutable std::vector<int32_t> m_RefList;
    mutable std::unique_ptr<std::array<eCompatApproval, kSetCapacity>> m_pApprovals;
    mutable bool m_bCompatWordsRead = false;
    mutable bool m_bRefWordsBuilt = false;
    mutable bool m_bCompatListBuilt = false;
    mutable bool m_bRefListBuilt = false;
    BeatSet m_BeatData;
    bool m_bTrimmable = false;

    static std::recursive_mutex m_Mutex;
    static std::atomic<bool> m_bUseMutex;
    static std::atomic<uint64_t> s_EditCount;
};
