// SBroadcast: the process-wide broadcaster by which every subsystem learns of
// changes.
//
// A sender posts a numbered message (eBroadcastMessage) with a source id and
// two parameters. An immediate post is delivered to the listeners before the
// call returns (and first removes an equal queued message). A deferred post is
// queued: the queue is kept in order (by message number; change records by
// their objects' flags at insertion; equal keys in order of arrival) and an
// equal message (all four fields) is queued once, so any number of posts of
// one message between two ticks deliver it once. BroadcastAllWaiting, the
// tick, delivers the queue; it is called by whoever owns the message loop (the
// program's 100 ms timer; tests call it directly).
//
// Two messages never reach listeners: a change record (1) with an object runs
// that object's change event, and a cross-thread request (7) runs the request.
// The change messages 5, 6 and 12 go out with the object's accumulated flags
// in param2, after which the object is clean again.
//
// Ownership: the broadcaster owns its queue, not what the messages point to.
// Listeners are not owned. Get creates the singleton on first use; Destroy
// (at shutdown) drops the queue undelivered (waiting cross-thread requests are
// abandoned) and a later Get makes a new, empty broadcaster.
//
// Threads: posting, deleting and the tick take the class-wide recursive
// mutex s_BroadcastMutex, held for each queue operation, for each immediate
// delivery and for a whole tick, so a handler may post from inside a delivery
// and another thread may post deferred messages at any time. Deliveries and
// change tracking belong to the interface thread: another thread only posts
// deferred messages (a cross-thread request, SCrossThreadRequestBase, is the
// way to have work done there). The ignore and hold flags are set on the
// interface thread and read by any poster.
#pragma once

#include "SBroadcastBase.h"
#include "SBroadcastMessage.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class SChanges;
class SCrossThreadRequestBase;

class SBroadcast : public SBroadcastBase {
public:
    // Never null; creates the broadcaster on first use.
    static SBroadcast* Get();
    // Whether a broadcaster exists (does not create one).
    static bool IsInstance();
    static void Destroy();

    ~SBroadcast() override;

    // Deferral by DeferrableMessage.
    void Broadcast(int32_t message, SMessageId* id, void* param1, void* param2);
    void Broadcast(int32_t message, bool defer, SMessageId* id, void* param1, void* param2);
    void BroadcastGlobal(int32_t message, void* param1, void* param2);
    void BroadcastGlobal(int32_t message, bool defer, void* param1, void* param2);
    // With the active id; nothing is sent while none is set.
    void BroadcastWithCurId(int32_t message, void* param1, void* param2);
    void BroadcastWithCurId(int32_t message, bool defer, void* param1, void* param2);
    // A message naming a change object in param1 (param2 0).
    void BroadcastSChanges(int32_t message, SMessageId* id, SChanges* changes);
    void BroadcastSChanges(int32_t message, SMessageId* id, bool defer, SChanges* changes);

    // Delivers the queue (the tick); true when at least one message went out.
    // Messages queued during the tick are delivered in it when their turn
    // comes. Nothing goes out while deliveries are held.
    bool BroadcastAllWaiting();

    // Removes every queued message equal to the given one.
    void Delete(int32_t message, SMessageId* id, void* param1, void* param2);
    // The same with a null id; does nothing while new messages are ignored.
    void DeleteGlobal(int32_t message, void* param1, void* param2);
    // Removes every queued message of that number naming the object, whatever
    // its id.
    void DeleteSChanges(int32_t message, SMessageId* id, SChanges* changes);
    // Removes every queued message whose param1 is the pointer (a change
    // object that dies calls it, also while its change message is delivered).
    void DeleteMsgsHavingParam1(void* param1);

    // While set, every posting call and DeleteGlobal do nothing.
    void IgnoreNewMessages(bool ignore) { m_bIgnoreNewMessages.store(ignore, std::memory_order_relaxed); }
    bool IsIgnoringNewMessages() const { return m_bIgnoreNewMessages.load(std::memory_order_relaxed); }
    // While set, BroadcastAllWaiting delivers nothing and the queue stays.
    void HoldDeferredMessaages(bool hold) { m_bHoldDeferred.store(hold, std::memory_order_relaxed); }
    bool GetHoldDeferredFlag() const { return m_bHoldDeferred.load(std::memory_order_relaxed); }

    size_t NumStoredMessages() const;

    // The id of the active document (interface thread).
    void SetActiveMessageId(SMessageId* id) { m_pActiveId = id; }
    void ResetActiveMessageId() { m_pActiveId = nullptr; }
    SMessageId* GetActiveMessageId() const { return m_pActiveId; }

    // Whether a message is queued by default (the table of message numbers).
    static bool DeferrableMessage(int32_t message);

protected:
    SBroadcast();

    void DoBroadcast(int32_t message, SMessageId* id, void* param1, void* param2);
    void DoBroadcast(const SBroadcastMessage* message);
    // Consumes change records and cross-thread requests; false for anything
    // that goes on to the listeners.
    virtual bool PerformTask(int32_t message, SMessageId* id, void* param1, void* param2);

private:
    friend class SCrossThreadRequestBase;

    // Queues message 7 for the request; false when new messages are ignored.
    bool QueueRequest(SCrossThreadRequestBase* request);

    // The queue: messages live in numbered slots (a freed slot is reused by
    // the next post; once the queue is empty numbering starts again); buckets of one key (the number; for a change
    // record also its object's flags at insertion), in key order, each chain
    // their slots in order of arrival. An open-addressing index (linear
    // probing, entries of hash and slot number, no tombstones) finds a queued
    // message by value, so a post costs one probe sequence and allocates only
    // when the index doubles, a block of slots is added or a bucket is new.
    struct Key {
        int32_t message;
        uint32_t order;
        bool operator<(const Key& o) const { return message != o.message ? message < o.message : order < o.order; }
    };
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Bucket {
        uint32_t first = kNoSlot;
        uint32_t last = kNoSlot;
    };
    using Buckets = std::map<Key, Bucket>;
    struct Slot {
        SBroadcastMessage message;
        Buckets::iterator bucket;
        uint32_t previous = kNoSlot;
        uint32_t next = kNoSlot;
        bool live = false;
    };
    // Index entry: hash in the high half, slot number + 1 in the low half;
    // 0 is an empty entry.
    using IndexEntry = uint64_t;
    static constexpr size_t kIndexStartSize = 2048;    // entries, a power of two
    static constexpr size_t kIndexShrinkSize = 131072; // entries

    static constexpr uint32_t kSlotBlockBits = 12;
    Slot& SlotAt(uint32_t index) { return m_SlotBlocks[index >> kSlotBlockBits][index & ((1u << kSlotBlockBits) - 1)]; }
    const Slot& SlotAt(uint32_t index) const
    {
        return m_SlotBlocks[index >> kSlotBlockBits][index & ((1u << kSlotBlockBits) - 1)];
    }
    static uint32_t HashOf(const SBroadcastMessage& message)
    {
        return static_cast<uint32_t>(SBroadcastMessageHash()(message));
    }
    // The index position of the message, or SIZE_MAX.
    size_t FindEntry(const SBroadcastMessage& message, uint32_t hash) const;
    void InsertEntry(IndexEntry entry);
    void EraseEntry(size_t position);
    void ResizeIndex(size_t entries);

    // Queues the message unless an equal one is queued; true when queued.
    bool AddMessage(const SBroadcastMessage& message);
    bool RemoveMessage(const SBroadcastMessage& message);
    // Unlinks the slot at the index position and frees it.
    void Erase(size_t position);
    // Removes the queued messages naming the pointer in param1 whose number
    // passes the filter (kMsgNone: any number).
    void RemoveHavingParam1(void* param1, int32_t onlyMessage);

    static SBroadcast* s_pInstance;
    static std::recursive_mutex s_BroadcastMutex;

    SMessageId* m_pActiveId = nullptr;
    Buckets m_Queue;
    // Slot i is SlotAt(i): blocks of 4096 slots, so that growth never moves a
    // slot; the first m_NumSlots are in use or free.
    std::vector<std::unique_ptr<Slot[]>> m_SlotBlocks;
    uint32_t m_NumSlots = 0;
    std::vector<uint32_t> m_FreeSlots;
    // Every queued message by value (see IndexEntry).
    std::vector<IndexEntry> m_Index;
    size_t m_IndexMask = 0;
    size_t m_Count = 0;
    // Queued messages by param1 (null param1 not indexed).
    std::unordered_multimap<void*, SBroadcastMessage> m_ByParam1;
    // The change objects whose change message is being delivered, innermost
    // last; an entry becomes null when its object dies during the delivery.
    std::vector<void*> m_Delivering;
    std::atomic<bool> m_bIgnoreNewMessages{false};
    std::atomic<bool> m_bHoldDeferred{false};
};

// Ignores new messages for its lifetime. It does not nest: the end of an inner
// suspender lets messages through again.
class SBroadcastSuspender {
public:
    SBroadcastSuspender() { SBroadcast::Get()->IgnoreNewMessages(true); }
    ~SBroadcastSuspender() { SBroadcast::Get()->IgnoreNewMessages(false); }
    SBroadcastSuspender(const SBroadcastSuspender&) = delete;
    SBroadcastSuspender& operator=(const SBroadcastSuspender&) = delete;
};
