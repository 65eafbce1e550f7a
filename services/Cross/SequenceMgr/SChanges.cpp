#include "SChanges.h"

#include "SBroadcast.h"
#include "SOrvalonCore.h"

uint32_t SChanges::m_ulSuspendChanges = 0;

SChanges::SChanges(bool myChangesDisabled) : m_bMyChangesDisabled(myChangesDisabled) {}

SChanges::SChanges(const SChanges& other)
    : m_pMessageId(other.m_pMessageId), m_bInChangeEvent(other.m_bInChangeEvent),
      m_bDeferMessage(other.m_bDeferMessage), m_ChangedFlags(other.m_ChangedFlags),
      m_bMyChangesDisabled(other.m_bMyChangesDisabled)
{
}

SChanges& SChanges::operator=(const SChanges& other)
{
    if (this != &other) {
        m_pMessageId = other.m_pMessageId;
        m_bInChangeEvent = other.m_bInChangeEvent;
        m_bDeferMessage = other.m_bDeferMessage;
        m_ChangedFlags = other.m_ChangedFlags;
        m_bMyChangesDisabled = other.m_bMyChangesDisabled;
    }
    return *this;
}

SChanges::~SChanges()
{
    // No queued message may outlive the object it names: besides its change
    // records, a change message of this object may still be queued. Without a
    // broadcaster there is no queue (and none is made at shutdown).
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->DeleteMsgsHavingParam1(this);
}

void SChanges::Changed(uint32_t flags, bool defer)
{
    if (m_bMyChangesDisabled || IsChangesSuspend() || m_bInChangeEvent)
        return;
    m_ChangedFlags.SetFlag(flags | kChangedAny, true);
    m_bDeferMessage = defer;
    // Deferred: one queued record however often the object changes before
    // the tick. Immediate: the change event runs before this returns.
    SBroadcast::Get()->BroadcastSChanges(kMsgSChanges, m_pMessageId, defer, this);
}

void SChanges::HandleChangeNow()
{
    PurgePendingSChanges();
    ChangeEvent();
}

void SChanges::ChangeEvent()
{
    if (m_bMyChangesDisabled || IsChangesSuspend())
        return;
    m_bInChangeEvent = true;
    HandleChange();
    const eBroadcastMessage message = ChangeMessage();
    if (message == kMsgNone)
        m_ChangedFlags.ClearFlags();
    else if (m_bDeferMessage)
        SBroadcast::Get()->BroadcastSChanges(message, m_pMessageId, this);
    else
        SBroadcast::Get()->BroadcastSChanges(message, m_pMessageId, false, this);
    m_bInChangeEvent = false;
}

void SChanges::ClearFlags()
{
    m_bDeferMessage = true;
    m_ChangedFlags.ClearFlags();
    m_pPriorRange.reset();
}

void SChanges::PurgePendingSChanges()
{
    if (m_bMyChangesDisabled || SOrvalonCore::DestructionInProgress())
        return;
    SBroadcast::Get()->DeleteSChanges(kMsgSChanges, m_pMessageId, this);
}

bool SChanges::DidMessageOriginateFromSChanges(int32_t message)
{
    return message == kMsgTrackChanged || message == kMsgDocumentChanged || message == kMsgLibrariesChanged;
}

bool SChanges::CacheOriginalRangeOnce(const SRangeTime& range)
{
    if (m_bMyChangesDisabled || IsChangesSuspend() || m_pPriorRange)
        return false;
    m_pPriorRange = std::make_unique<SRangeTime>(range);
    return true;
}

void SChanges::CacheRange(const SRangeTime& range)
{
    if (!m_pPriorRange) {
        CacheOriginalRangeOnce(range);
        return;
    }
    // Widened to hold both ends of the new range.
    if (range.GetStart() < m_pPriorRange->GetStart())
        m_pPriorRange->SetStart(range.GetStart());
    if (range.GetEnd() > m_pPriorRange->GetEnd())
        m_pPriorRange->SetEnd(range.GetEnd());
}
