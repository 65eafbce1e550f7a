// SSlotArray: a re-arranged cue as an ordered list of slots.
//
// Slots 0 to GetSlotsUsed() - 1 form the arrangement; slots after them are
// scratch that the search leaves behind and that no operation on the
// arrangement reads. A cursor (the current slot) is the working position of
// the search and of the editing calls; it is not stored. The current length is
// the end of the last used slot after every rebuild. Times are seconds (STime,
// compared with its tolerance).
//
// The re-arrangement engine derives from this class and fills it; the owner of
// a chosen version edits it and stores it as a "KiruSlotArray" element.
//
// Indexes: the cursor operations grow the storage to reach the index they are
// given; the editing calls do nothing for an index outside the used slots. An
// index outside the storage is never used to touch memory: reads through it
// see an empty scratch slot. One thread at a time; no locks.
#pragma once

#include "SKiruSlot.h"
#include "SRangeTime.h"
#include "STime.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <vector>

class REVOBase;

class SSlotArray {
public:
    // Slots the storage starts with, and by which the cursor grows it.
    static constexpr int32_t kSlotIncrement = 20;

    SSlotArray();
    SSlotArray(const SSlotArray& other);
    SSlotArray& operator=(const SSlotArray& other);
    virtual ~SSlotArray();

    // Whether the array knows a beat grid (none here).
    virtual bool HasBeatInfo() const;
    // Seconds per beat; 0 for no grid.
    virtual double GetOneBeat() const;
    // Writing (read false): appends a "KiruSlotArray" element under node, makes
    // it xml's default node and stores the current length, the used count and
    // each used slot; false when an element cannot be created. Reading: node is
    // the "KiruSlotArray" element; always true. A stored used count is trusted
    // only as far as slots were actually read.
    virtual bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, uint32_t flags);

    // Cursor.
    int32_t SetCurrentSlot(int32_t index);
    int32_t NextSlot();
    int32_t PrevSlot();
    int32_t GetCurrentSlot() const { return m_CurrentSlot; }
    int32_t GetSlotsUsed() const { return m_SlotsUsed; }
    STime GetCurrLength() const { return m_CurrLength; }
    int32_t GetBlockNum() const;
    void SetBlockNum(int32_t block);
    int32_t GetFirstTry() const;
    void SetFirstTry(int32_t block);
    SKiruSlot& GetSlotRef(int32_t index);
    const SKiruSlot& GetSlotRef(int32_t index) const;
    SKiruSlot& GetSlotRef() { return GetSlotRef(m_CurrentSlot); }
    bool IsSlotInUse(int32_t index) const { return index >= 0 && index < m_SlotsUsed; }
    // A diagnostic hook; writes nothing.
    void LogSlots() const {}

    // Queries over the used slots.
    int32_t FindSlotForTime(const STime& t) const;
    STime QuantizeToSlot(STime t) const;
    STime QuantizeToBeat(STime t) const;
    // From the start of slot a to the end of slot a, or of slot b when b > a.
    SRangeTime GetRangeForSlots(int32_t a, int32_t b) const;

    // Changes.
    void Empty();
    // Appends src's slots first..last (last < 0: src's last used slot) and rebuilds.
    void AppendSlots(const SSlotArray& src, int32_t first, int32_t last);
    void CopyFrom(const SSlotArray& src, int32_t first, int32_t last);
    // Inserts a copy of used slot i before it; times are not rebuilt.
    void InsertOneSlot(int32_t index);
    void RemoveOneSlot(int32_t index);
    // Shortens used slot i by d (the end of its source range moves back).
    void ShortenSlot(int32_t index, const STime& d);
    void TrimSlotsAfter(int32_t count);
    void TrimSlotsBefore(int32_t count);
    // Cuts (trim) or splits the arrangement at t; see the .cpp.
    int32_t TrimSlotsAfterTime(STime t, bool quantize, bool trim);
    // The first try of every stored slot becomes its block number.
    void SyncSlots();
    // Lays the used slots end to end; an empty slot keeps its own length as a gap.
    void RebuildSlotTimes();

protected:
    int32_t StorageSize() const { return static_cast<int32_t>(m_Slots.size()); }
    // Grows the storage to hold the cursor (by the storage rule).
    void GrowToCursor();
    // Grows the storage as the cursor would, had it walked one slot at a time
    // from where it is to index.
    void GrowToHold(int32_t index);
    void SetSlotsUsed(int32_t used) { m_SlotsUsed = used; }
    void SetCurrLength(const STime& length) { m_CurrLength = length; }

private:
    std::vector<SKiruSlot> m_Slots;
    int32_t m_CurrentSlot = 0;
    int32_t m_SlotsUsed = 0;
    STime m_CurrLength;
    // What an index outside the storage reads and writes.
    mutable SKiruSlot m_Scratch;
};
