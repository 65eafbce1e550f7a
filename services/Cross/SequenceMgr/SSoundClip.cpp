#include "SSoundClip.h"

#include <cmath>
#include <numbers>

SSoundClip::SSoundClip()
{
    m_Envelope.Reset();
}

bool SSoundClip::operator==(const SSoundClip& other) const
{
    return m_Start == other.m_Start && m_pSourceFile == other.m_pSourceFile &&
           m_SourceRange.GetStart() == other.m_SourceRange.GetStart() &&
           m_SourceRange.GetEnd() == other.m_SourceRange.GetEnd();
}

bool SSoundClip::CanMergeClipTimings(const SSoundClip& other) const
{
    return m_pSourceFile == other.m_pSourceFile && other.m_SourceRange.GetStart() == m_SourceRange.GetEnd() &&
           other.m_Start == GetStop();
}

bool SSoundClip::MergeClipTimings(const SSoundClip& other)
{
    if (!CanMergeClipTimings(other))
        return false;
    m_SourceRange.SetEnd(other.m_SourceRange.GetEnd());
    return true;
}

void SSoundClip::ExtendForCrossfadeOut(const STime& length)
{
    m_SourceRange.SetLength(m_SourceRange.GetLength() + length * STime(0.5));
    SyncEnvelopeWithClip();
    m_Envelope.SetFadeOutLength(length);
    m_Envelope.SetCrossfade(true);
    if (length.GetDoubleValue() > 0.0)
        m_Envelope.SetActive(true);
}

void SSoundClip::SlideEarlierForCrossfadeIn(const STime& length)
{
    const STime half = length * STime(0.5);
    m_Start -= half;
    // The source end stays: the clip still stops where it did.
    m_SourceRange.SetStart(m_SourceRange.GetStart() - half);
    SyncEnvelopeWithClip();
    m_Envelope.SetFadeInLength(length);
    m_Envelope.SetCrossfade(true);
    if (length.GetDoubleValue() > 0.0)
        m_Envelope.SetActive(true);
}

float SSoundClip::ScaleLinearToEqualPowerMultiplier(float x)
{
    if (x >= 1.0f)
        return x;
    return static_cast<float>(std::sin(static_cast<double>(x) * std::numbers::pi / 2.0));
}

float SSoundClip::GetVolumeAtTime(const STime& t) const
{
    return ScaleLinearToEqualPowerMultiplier(m_Envelope.GetLinearGainAtTime(t));
}
