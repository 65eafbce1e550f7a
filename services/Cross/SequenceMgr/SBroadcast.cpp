#include "SBroadcast.h"

#include "SChanges.h"
#include "SCrossThreadRequestBase.h"

#include <vector>

SBroadcast* SBroadcast::s_pInstance = nullptr;
std::recursive_mutex SBroadcast::s_BroadcastMutex;

SBroadcast* SBroadcast::Get()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    if (s_pInstance == nullptr)
        s_pInstance = new SBroadcast();
    return s_pInstance;
}

bool SBroadcast::IsInstance()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    return s_pInstance != nullptr;
}

void SBroadcast::Destroy()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    delete s_pInstance;
    s_pInstance = nullptr;
}

SBroadcast::SBroadcast()
{
    ResizeIndex(kIndexStartSize);
}

SBroadcast::~SBroadcast()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    // The queue goes undelivered: a worker waiting for a queued request must
    // not wait for ever.
    for (uint32_t i = 0; i < m_NumSlots; ++i) {
        const Slot& slot = SlotAt(i);
        if (slot.live && slot.message.m_Message == kMsgCrossThreadRequest && slot.message.m_pParam1 != nullptr)
            static_cast<SCrossThreadRequestBase*>(slot.message.m_pParam1)->Abandon();
    }
}

bool SBroadcast::DeferrableMessage(int32_t message)
{
    switch (message) {
    case kMsgDocumentClosed:
    case kMsgFileClosed:
    case kMsgInsertCue:
    case kMsgInsertTrack:
    case kMsgPlayheadPosChanged:
    case kMsgPlayheadLocate:
    case kMsgTempestoStartAndLength:
    case kMsgShowInTempesto:
    case kMsgSequencePlaybackAction:
    case kMsgRefVideoChanged:
    case kMsgSoundtrackVolumeChanged:
    case kMsgIsSoundFileUsed:
    case kMsgClearDocumentUndos:
    case kMsgDisplayingModelessBox:
    case kMsgSendProjectToAvidStudio:
    case kMsgCancelToAvidStudio:
        return false;
    default:
        return true;
    }
}

void SBroadcast::Broadcast(int32_t message, SMessageId* id, void* param1, void* param2)
{
    Broadcast(message, DeferrableMessage(message), id, param1, param2);
}

void SBroadcast::Broadcast(int32_t message, bool defer, SMessageId* id, void* param1, void* param2)
{
    if (IsIgnoringNewMessages())
        return;
    const SBroadcastMessage record(message, id, param1, param2);
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    if (defer) {
        AddMessage(record);
        return;
    }
    RemoveMessage(record);
    DoBroadcast(&record);
}

void SBroadcast::BroadcastGlobal(int32_t message, void* param1, void* param2)
{
    Broadcast(message, DeferrableMessage(message), nullptr, param1, param2);
}

void SBroadcast::BroadcastGlobal(int32_t message, bool defer, void* param1, void* param2)
{
    Broadcast(message, defer, nullptr, param1, param2);
}

void SBroadcast::BroadcastWithCurId(int32_t message, void* param1, void* param2)
{
    BroadcastWithCurId(message, DeferrableMessage(message), param1, param2);
}

void SBroadcast::BroadcastWithCurId(int32_t message, bool defer, void* param1, void* param2)
{
    if (m_pActiveId != nullptr)
        Broadcast(message, defer, m_pActiveId, param1, param2);
}

void SBroadcast::BroadcastSChanges(int32_t message, SMessageId* id, SChanges* changes)
{
    Broadcast(message, DeferrableMessage(message), id, changes, nullptr);
}

void SBroadcast::BroadcastSChanges(int32_t message, SMessageId* id, bool defer, SChanges* changes)
{
    Broadcast(message, defer, id, changes, nullptr);
}

bool SBroadcast::QueueRequest(SCrossThreadRequestBase* request)
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    if (IsIgnoringNewMessages())
        return false;
    const SBroadcastMessage record(kMsgCrossThreadRequest, nullptr, request, nullptr);
    AddMessage(record);
    return true;
}

bool SBroadcast::BroadcastAllWaiting()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    bool delivered = false;
    while (!m_Queue.empty() && !GetHoldDeferredFlag()) {
        const uint32_t first = m_Queue.begin()->second.first;
        const SBroadcastMessage record = SlotAt(first).message;
        RemoveMessage(record);
        DoBroadcast(&record);
        delivered = true;
    }
    if (m_Count == 0) {
        // Later posts fill the slots from the front again, close together.
        m_NumSlots = 0;
        m_FreeSlots.clear();
        // After a burst the empty index keeps the burst's size, and every
        // later lookup would pay for it in cache misses: start small again.
        // The slot blocks stay for the next burst.
        if (m_Index.size() > kIndexShrinkSize) {
            ResizeIndex(kIndexStartSize);
            decltype(m_ByParam1)().swap(m_ByParam1);
        }
    }
    return delivered;
}

void SBroadcast::Delete(int32_t message, SMessageId* id, void* param1, void* param2)
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    RemoveMessage(SBroadcastMessage(message, id, param1, param2));
}

void SBroadcast::DeleteGlobal(int32_t message, void* param1, void* param2)
{
    if (IsIgnoringNewMessages())
        return;
    Delete(message, nullptr, param1, param2);
}

void SBroadcast::DeleteSChanges(int32_t message, SMessageId* /*id*/, SChanges* changes)
{
    if (changes == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    RemoveHavingParam1(changes, message);
}

void SBroadcast::DeleteMsgsHavingParam1(void* param1)
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    if (param1 == nullptr) {
        std::vector<SBroadcastMessage> doomed;
        for (uint32_t i = 0; i < m_NumSlots; ++i) {
            const Slot& slot = SlotAt(i);
            if (slot.live && slot.message.m_pParam1 == nullptr)
                doomed.push_back(slot.message);
        }
        for (const SBroadcastMessage& message : doomed)
            RemoveMessage(message);
        return;
    }
    RemoveHavingParam1(param1, kMsgNone);
    for (auto& delivering : m_Delivering) {
        if (delivering == param1)
            delivering = nullptr;
    }
}

size_t SBroadcast::NumStoredMessages() const
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    return m_Count;
}

void SBroadcast::DoBroadcast(const SBroadcastMessage* message)
{
    DoBroadcast(message->m_Message, message->m_pId, message->m_pParam1, message->m_pParam2);
}

void SBroadcast::DoBroadcast(int32_t message, SMessageId* id, void* param1, void* param2)
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    if (PerformTask(message, id, param1, param2))
        return;
    if (SChanges::DidMessageOriginateFromSChanges(message)) {
        if (param1 == nullptr)
            return;
        auto* changes = static_cast<SChanges*>(param1);
        // Every listener of this delivery sees the same accumulated flags
        // (and the object's prior range); the object is clean afterwards,
        // unless a listener destroyed it meanwhile.
        const uintptr_t flags = changes->GetChangedFlags().GetFlags();
        m_Delivering.push_back(changes);
        BroadcastMessage(message, id, param1, reinterpret_cast<void*>(flags));
        const bool alive = m_Delivering.back() != nullptr;
        m_Delivering.pop_back();
        if (alive)
            changes->ClearFlags();
        return;
    }
    BroadcastMessage(message, id, param1, param2);
    if (message == kMsgDocumentClosed) {
        RemoveMessage(SBroadcastMessage(kMsgDocumentOpened, id, param1, param2));
        RemoveMessage(SBroadcastMessage(kMsgDocumentSwitchCurrent, id, param1, param2));
    }
}

bool SBroadcast::PerformTask(int32_t message, SMessageId* /*id*/, void* param1, void* /*param2*/)
{
    if (param1 == nullptr)
        return false;
    if (message == kMsgSChanges) {
        static_cast<SChanges*>(param1)->ChangeEvent();
        return true;
    }
    if (message == kMsgCrossThreadRequest) {
        static_cast<SCrossThreadRequestBase*>(param1)->Execute();
        return true;
    }
    return false;
}

size_t SBroadcast::FindEntry(const SBroadcastMessage& message, uint32_t hash) const
{
    for (size_t position = hash & m_IndexMask;; position = (position + 1) & m_IndexMask) {
        const IndexEntry entry = m_Index[position];
        if (entry == 0)
            return SIZE_MAX;
        if (static_cast<uint32_t>(entry >> 32) == hash && SlotAt(uint32_t(entry) - 1).message == message)
            return position;
    }
}

void SBroadcast::InsertEntry(IndexEntry entry)
{
    size_t position = static_cast<uint32_t>(entry >> 32) & m_IndexMask;
    while (m_Index[position] != 0)
        position = (position + 1) & m_IndexMask;
    m_Index[position] = entry;
}

void SBroadcast::EraseEntry(size_t position)
{
    // Backward shift: an entry further along the run moves into the hole
    // when the hole lies between its home position and where it stands, so
    // every run stays unbroken without tombstones.
    size_t hole = position;
    for (size_t next = (hole + 1) & m_IndexMask; m_Index[next] != 0; next = (next + 1) & m_IndexMask) {
        const size_t home = static_cast<uint32_t>(m_Index[next] >> 32) & m_IndexMask;
        if (((next - home) & m_IndexMask) >= ((next - hole) & m_IndexMask)) {
            m_Index[hole] = m_Index[next];
            hole = next;
        }
    }
    m_Index[hole] = 0;
}

void SBroadcast::ResizeIndex(size_t entries)
{
    std::vector<IndexEntry> old(entries, 0);
    old.swap(m_Index);
    m_IndexMask = entries - 1;
    for (const IndexEntry entry : old) {
        if (entry != 0)
            InsertEntry(entry);
    }
}

bool SBroadcast::AddMessage(const SBroadcastMessage& message)
{
    const uint32_t hash = HashOf(message);
    // An equal message queued already stays where it is.
    if (FindEntry(message, hash) != SIZE_MAX)
        return false;
    // At most half full keeps the probe sequences short.
    if ((m_Count + 1) * 2 > m_Index.size())
        ResizeIndex(m_Index.size() * 2);
    uint32_t index;
    if (!m_FreeSlots.empty()) {
        index = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        index = m_NumSlots++;
        if ((index >> kSlotBlockBits) == m_SlotBlocks.size())
            m_SlotBlocks.push_back(std::make_unique<Slot[]>(size_t(1) << kSlotBlockBits));
    }
    Slot& slot = SlotAt(index);
    slot.message = message;
    slot.live = true;
    slot.next = kNoSlot;
    slot.bucket = m_Queue.try_emplace(Key{message.m_Message, message.OrderKey()}).first;
    Bucket& bucket = slot.bucket->second;
    slot.previous = bucket.last;
    if (bucket.last != kNoSlot)
        SlotAt(bucket.last).next = index;
    else
        bucket.first = index;
    bucket.last = index;
    InsertEntry((IndexEntry(hash) << 32) | (IndexEntry(index) + 1));
    ++m_Count;
    if (message.m_pParam1 != nullptr)
        m_ByParam1.emplace(message.m_pParam1, message);
    return true;
}

bool SBroadcast::RemoveMessage(const SBroadcastMessage& message)
{
    const size_t position = FindEntry(message, HashOf(message));
    if (position == SIZE_MAX)
        return false;
    Erase(position);
    return true;
}

void SBroadcast::Erase(size_t position)
{
    const uint32_t index = uint32_t(m_Index[position]) - 1;
    Slot& slot = SlotAt(index);
    const SBroadcastMessage message = slot.message;
    Bucket& bucket = slot.bucket->second;
    (slot.previous != kNoSlot ? SlotAt(slot.previous).next : bucket.first) = slot.next;
    (slot.next != kNoSlot ? SlotAt(slot.next).previous : bucket.last) = slot.previous;
    if (bucket.first == kNoSlot)
        m_Queue.erase(slot.bucket);
    slot.live = false;
    slot.bucket = Buckets::iterator();
    m_FreeSlots.push_back(index);
    EraseEntry(position);
    --m_Count;
    if (message.m_pParam1 != nullptr) {
        auto range = m_ByParam1.equal_range(message.m_pParam1);
        for (auto r = range.first; r != range.second; ++r) {
            if (r->second == message) {
                m_ByParam1.erase(r);
                break;
            }
        }
    }
}

void SBroadcast::RemoveHavingParam1(void* param1, int32_t onlyMessage)
{
    auto range = m_ByParam1.equal_range(param1);
    std::vector<SBroadcastMessage> doomed;
    for (auto r = range.first; r != range.second; ++r) {
        if (onlyMessage == kMsgNone || r->second.m_Message == onlyMessage)
            doomed.push_back(r->second);
    }
    for (const SBroadcastMessage& message : doomed)
        RemoveMessage(message);
}
