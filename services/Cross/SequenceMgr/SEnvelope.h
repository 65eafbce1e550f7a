// SEnvelope: the volume shape of an element or of one sound clip over a range
// of track time: a rise from the start gain to the sustain start gain over the
// fade-in, a line between the two sustain gains, and a fall from the sustain
// end gain to the end gain over the fade-out. Gains are linear (1.0 unity);
// times are seconds. An inactive envelope has gain 1 everywhere.
//
// A plain value; no locks.
#pragma once

#include "SRangeTime.h"
#include "STime.h"

class SEnvelope {
public:
    SEnvelope() = default;
    SEnvelope(const SEnvelope& other) = default;
    SEnvelope& operator=(const SEnvelope& other) = default;

    // Back to no fades, gains 0, 1, 1, 0, inactive and no crossfade; the
    // range stays.
    void Reset();

    const SRangeTime& GetRange() const { return m_Range; }
    void SetRange(const STime& start, const STime& end) { m_Range.SetRange(start, end); }
    void SetRange(const SRangeTime& range) { m_Range = range; }

    const STime& GetFadeInLength() const { return m_FadeIn; }
    const STime& GetFadeOutLength() const { return m_FadeOut; }
    // Each makes the envelope active when the length is above 0.
    void SetFadeIn(const STime& length);
    void SetFadeOut(const STime& length);
    // Plain stores (no activation).
    void SetFadeInLength(const STime& length) { m_FadeIn = length; }
    void SetFadeOutLength(const STime& length) { m_FadeOut = length; }

    float GetStartGain() const { return m_StartGain; }
    float GetSustainStartGain() const { return m_SustainStartGain; }
    float GetSustainEndGain() const { return m_SustainEndGain; }
    float GetEndGain() const { return m_EndGain; }
    void SetStartGain(float gain) { m_StartGain = gain; }
    void SetSustainStartGain(float gain) { m_SustainStartGain = gain; }
    void SetSustainEndGain(float gain) { m_SustainEndGain = gain; }
    void SetEndGain(float gain) { m_EndGain = gain; }
    // Both sustain gains.
    void SetSustainGain(float gain)
    {
        m_SustainStartGain = gain;
        m_SustainEndGain = gain;
    }

    bool IsActive() const { return m_bActive; }
    void SetActive(bool active) { m_bActive = active; }
    bool IsCrossfade() const { return m_bCrossfade; }
    void SetCrossfade(bool crossfade) { m_bCrossfade = crossfade; }

    // The linear gain at a time (clamped into the range). Where the fades
    // overlap, the fade-out wins.
    float GetLinearGainAtTime(const STime& t) const;

    // Fills out (whose range is already the clip's span) with the part of
    // this envelope that covers it. Nothing happens unless this range holds
    // out's range.
    void GetSubEnvelope(SEnvelope& out) const;

    // a / b in floats with both clamped to 0 and a to b, the result to 0..1;
    // 0 when b is 0.
    static float Fraction(float a, float b);

private:
    STime m_FadeIn;
    STime m_FadeOut;
    float m_StartGain = 0.0f;
    float m_SustainStartGain = 1.0f;
    float m_SustainEndGain = 1.0f;
    float m_EndGain = 0.0f;
    bool m_bActive = false;
    bool m_bCrossfade = false;
    SRangeTime m_Range;
};
