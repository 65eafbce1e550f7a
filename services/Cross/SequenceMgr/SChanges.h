// SChanges: the change-tracking base of the model objects (project, tracks,
// elements, parameter tracks, the library manager).
//
// A change is recorded with Changed (flags): the bits accumulate in the
// object, bit 31 (kChangedAny) marks any change, and one change record
// (message 1) is queued for the object however often it changes before the
// next tick. At the tick the object's change event runs: HandleChange (passing
// the change on, in derived classes), then the object's own change message
// (ChangeMessage: 5 track, 6 document, 12 libraries; 0 none) goes out with the
// accumulated flags, after which the object is clean. An object whose
// ChangeMessage is 0 is clean right after HandleChange. A non-deferred change
// runs all of that before Changed returns.
//
// The lower 31 bits are defined by each kind of object.
//
// Ownership and lifetime: the object owns its prior range. Its queued records
// name it; its destructor removes every queued message that names it.
//
// Threads: the interface thread only (the suspension count and the flags are
// plain values).
#pragma once

#include "SBitFlags.h"
#include "SBroadcastMessage.h"
#include "SRangeTime.h"

#include <cstdint>
#include <memory>

class SBroadcast;
class SMessageId;

class SChanges {
public:
    static constexpr uint32_t kChangedAny = 0x80000000u;

    explicit SChanges(bool myChangesDisabled = false);
    // Copies the id, the in-change-event and defer flags, the changed flags
    // and the disabled flag; the copy holds no prior range.
    SChanges(const SChanges& other);
    SChanges& operator=(const SChanges& other);
    virtual ~SChanges();

    // The message that announces this object's changes; 0 for none.
    virtual eBroadcastMessage ChangeMessage() { return kMsgNone; }
    // Containers override it to pass the id on to their children.
    virtual void SetMessageID(SMessageId* id) { m_pMessageId = id; }
    // Records a change: nothing while this object's changes are disabled,
    // while changes are suspended, or inside this object's change event.
    virtual void Changed(uint32_t flags, bool defer = true);
    // Called at the start of each change event.
    virtual void HandleChange() {}

    // Removes the queued change record and runs the change event now.
    void HandleChangeNow();

    bool IsChanged() const { return !m_ChangedFlags.AreAllFlagsClear(); }
    const SBitFlags& GetChangedFlags() const { return m_ChangedFlags; }
    SMessageId* GetMessageID() const { return m_pMessageId; }
    bool IsMyChangesDisabled() const { return m_bMyChangesDisabled; }
    // An object made away from the interface thread (a worker's) has its
    // changes disabled until it is handed over: it then touches no shared
    // state (the suspension count, the message queue).
    void SetMyChangesDisabled(bool disabled) { m_bMyChangesDisabled = disabled; }
    bool IsInChangeEvent() const { return m_bInChangeEvent; }
    bool IsDeferMessage() const { return m_bDeferMessage; }

    // The range before the first change since the last change message.
    bool CacheOriginalRangeOnce(const SRangeTime& range);
    // Widens a held prior range; otherwise as CacheOriginalRangeOnce.
    void CacheRange(const SRangeTime& range);
    bool HasOriginalRange() const { return m_pPriorRange != nullptr; }
    // Null when none is held.
    const SRangeTime* GetOriginalRange() const { return m_pPriorRange.get(); }

    static void SuspendChanges() { ++m_ulSuspendChanges; }
    static void ResumeChanges()
    {
        if (m_ulSuspendChanges > 0)
            --m_ulSuspendChanges;
    }
    static bool IsChangesSuspend() { return m_ulSuspendChanges > 0; }

private:
    friend class SBroadcast;

    void ChangeEvent();
    // Back to clean: defer true, flags clear, no prior range.
    void ClearFlags();
    // Removes this object's queued change records.
    void PurgePendingSChanges();
    static bool DidMessageOriginateFromSChanges(int32_t message);

    SMessageId* m_pMessageId = nullptr;
    bool m_bInChangeEvent = false;
    bool m_bDeferMessage = true;
    SBitFlags m_ChangedFlags;
    std::unique_ptr<SRangeTime> m_pPriorRange;
    bool m_bMyChangesDisabled = false;

    static uint32_t m_ulSuspendChanges;
};

// Suspends change recording for its lifetime (nests).
class SChangesSuspender {
public:
    SChangesSuspender() { SChanges::SuspendChanges(); }
    ~SChangesSuspender() { SChanges::ResumeChanges(); }
    SChangesSuspender(const SChangesSuspender&) = delete;
    SChangesSuspender& operator=(const SChangesSuspender&) = delete;
};
