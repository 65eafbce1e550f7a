#include "SProgressBoxBase.h"

SProgressBoxBase::SProgressBoxBase() = default;

SProgressBoxBase::SProgressBoxBase(void* parent, bool canCancel) : m_CanCancel(canCancel), m_Parent(parent) {}

SProgressBoxBase::~SProgressBoxBase() = default;

void SProgressBoxBase::SetIndeterminate(bool) {}

void SProgressBoxBase::SetBytesToTransfer(double bytes)
{
    m_BytesToTransfer = bytes;
}

void SProgressBoxBase::SetCanCancel(bool canCancel)
{
    m_CanCancel = canCancel;
}

void SProgressBoxBase::SetUserCanceled(bool canceled)
{
    m_UserCanceled = canceled;
    // Clearing the flag is no cancellation: the callback hears only of real ones.
    if (canceled && m_CancelFunc != nullptr)
        m_CancelFunc();
}
