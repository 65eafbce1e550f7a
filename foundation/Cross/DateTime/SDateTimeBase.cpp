#include "SDateTimeBase.h"

SDateTimeBase& SDateTimeBase::operator=(const SDateTimeBase& other)
{
    if (this != &other) {
        m_bValid = other.m_bValid;
        SetDateTimeNative(other.GetDateTimeNative());
    }
    return *this;
}
