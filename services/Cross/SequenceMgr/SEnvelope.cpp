/*
 * Computes the gain of a fade shape at a point in time, and cuts out the part of a shape that
 * covers a shorter span. GetLinearGainAtTime picks the fade-out, the fade-in or the sustain line,
 * and lets Fraction give the position within it. GetSubEnvelope samples that same function at the
 * span's ends, so the cut part follows the parent's curve.
 */
#include "SEnvelope.h"

void SEnvelope::Reset()
{
    m_FadeIn = STime(0.0);
    m_FadeOut = STime(0.0);
    m_StartGain = 0.0f;
    m_SustainStartGain = 1.0f;
    m_SustainEndGain = 1.0f;
    m_EndGain = 0.0f;
    m_bActive = false;
    m_bCrossfade = false;
}

void SEnvelope::SetFadeIn(const STime& length)
{
    m_FadeIn = length;
    if (length.GetDoubleValue() > 0.0)
        m_bActive = true;
}

void SEnvelope::SetFadeOut(const STime& length)
{
    m_FadeOut = length;
    if (length.GetDoubleValue() > 0.0)
        m_bActive = true;
}

float SEnvelope::Fraction(float a, float b)
{
    if (a < 0.0f)
        a = 0.0f;
    if (b < 0.0f)
        b = 0.0f;
    if (a > b)
        a = b;
    // A span of 0 (the fades meet) reads as the start of the span.
    if (b == 0.0f)
        return 0.0f;
    float f = a / b;
    if (f < 0.0f)
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    return f;
}

float SEnvelope::GetLinearGainAtTime(const STime& time) const
{
    if (!m_bActive)
        return 1.0f;
    const double start = m_Range.GetStart().GetDoubleValue();
    const double end = m_Range.GetEnd().GetDoubleValue();
    double t = time.GetDoubleValue();
    if (t < start)
        t = start;
    if (t > end)
        t = end;
    const double fadeIn = m_FadeIn.GetDoubleValue();
    const double fadeOut = m_FadeOut.GetDoubleValue();
    const double fadeInEnd = start + fadeIn;
    const double fadeOutStart = end - fadeOut;
    // Tested before the fade-in so that it wins an overlap. With a range of 0 to 10, a fade-in of
    // 8, a fade-out of 4 and default gains, time 7 is a quarter into the fall and gives 0.75, not
    // the fade-in's 0.875.
    if (fadeOut > 0.0 && t > fadeOutStart) {
        const float f = Fraction(static_cast<float>(t - fadeOutStart), static_cast<float>(fadeOut));
        return m_SustainEndGain + (m_EndGain - m_SustainEndGain) * f;
    }
    if (fadeIn > 0.0 && t < fadeInEnd) {
        const float f = Fraction(static_cast<float>(t - start), static_cast<float>(fadeIn));
        return m_StartGain + (m_SustainStartGain - m_StartGain) * f;
    }
    if (m_SustainStartGain == m_SustainEndGain)
        return m_SustainStartGain;
    const float f = Fraction(static_cast<float>(t - fadeInEnd), static_cast<float>(fadeOutStart - fadeInEnd));
    return m_SustainStartGain + (m_SustainEndGain - m_SustainStartGain) * f;
}

void SEnvelope::GetSubEnvelope(SEnvelope& out) const
{
    const SRangeTime& span = out.m_Range;
    if (!(m_Range.GetStart() <= span.GetStart() && m_Range.GetEnd() >= span.GetEnd()))
        return;
    // Reset leaves the range alone, so span, which refers to it, stays valid below.
    out.Reset();
    out.m_bActive = m_bActive;
    if (!m_bActive)
        return;

    const STime fadeInEnd = m_Range.GetStart() + m_FadeIn;
    // A span holding the fade-in's end keeps the rest of that fade: with a fade-in of 2 from time
    // 0 and default gains, a span of 1 to 5 starts at gain 0.5 and fades for 1 s. Otherwise the
    // span's first gain becomes the sustain start, so a span lying inside one fade becomes a plain
    // sloped sustain line.
    if (span.GetStart() <= fadeInEnd && fadeInEnd < span.GetEnd()) {
        out.m_StartGain = GetLinearGainAtTime(span.GetStart());
        out.m_FadeIn = fadeInEnd - span.GetStart();
        out.m_SustainStartGain = m_SustainStartGain;
    } else {
        out.m_SustainStartGain = GetLinearGainAtTime(span.GetStart());
        out.m_FadeIn = STime(0.0);
    }

    const STime fadeOutStart = m_Range.GetEnd() - m_FadeOut;
    if (span.GetStart() <= fadeOutStart && fadeOutStart < span.GetEnd()) {
        out.m_EndGain = GetLinearGainAtTime(span.GetEnd());
        out.m_FadeOut = span.GetEnd() - fadeOutStart;
        out.m_SustainEndGain = m_SustainEndGain;
    } else {
        out.m_SustainEndGain = GetLinearGainAtTime(span.GetEnd());
        out.m_FadeOut = STime(0.0);
    }
    out.m_bCrossfade = false;
}
