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
    m_Index.reserve(kIndexStartSize);
}

SBroadcast::~SBroadcast()
{
    std::lock_guard<std::recursive_mutex> lock(s_BroadcastMutex);
    // The queue goes undelivered: a worker waiting for a queued request must
    // not wait for ever.
    for (const auto& [message, node] : m_Index) {
        if (message.m_Message == kMsgCrossThreadRequest && message.m_pParam1 != nullptr)
            static_cast<SCrossThreadRequestBase*>(message.m_pParam1)->Abandon();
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
        const SBroadcastMessage record = *m_Queue.begin()->second.first->message;
        RemoveMessage(record);
        DoBroadcast(&record);
        delivered = true;
    }
    // After a burst the empty index keeps the burst's bucket array, and every
    // later lookup pays for its size in cache misses: start small again.
    if (m_Index.empty() && m_Index.bucket_count() > kIndexShrinkBuckets) {
        Index().swap(m_Index);
        m_Index.reserve(kIndexStartSize);
        decltype(m_ByParam1)().swap(m_ByParam1);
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
        for (const auto& [message, node] : m_Index) {
            if (message.m_pParam1 == nullptr)
                doomed.push_back(message);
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
    return m_Index.size();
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

bool SBroadcast::AddMessage(const SBroadcastMessage& message)
{
    // One lookup decides and inserts: an equal message queued already stays
    // where it is.
    auto [entry, inserted] = m_Index.try_emplace(message);
    if (!inserted)
        return false;
    Node& node = entry->second;
    node.message = &entry->first;
    node.bucket = m_Queue.try_emplace(Key{message.m_Message, message.OrderKey()}).first;
    Bucket& bucket = node.bucket->second;
    node.previous = bucket.last;
    if (bucket.last != nullptr)
        bucket.last->next = &node;
    else
        bucket.first = &node;
    bucket.last = &node;
    if (message.m_pParam1 != nullptr)
        m_ByParam1.emplace(message.m_pParam1, message);
    return true;
}

bool SBroadcast::RemoveMessage(const SBroadcastMessage& message)
{
    auto found = m_Index.find(message);
    if (found == m_Index.end())
        return false;
    Erase(found);
    return true;
}

void SBroadcast::Erase(Index::iterator found)
{
    const SBroadcastMessage message = found->first;
    Node& node = found->second;
    Bucket& bucket = node.bucket->second;
    (node.previous != nullptr ? node.previous->next : bucket.first) = node.next;
    (node.next != nullptr ? node.next->previous : bucket.last) = node.previous;
    if (bucket.first == nullptr)
        m_Queue.erase(node.bucket);
    m_Index.erase(found);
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
