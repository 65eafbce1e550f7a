/*
 * Stores the stretch only as a ratio and derives tempo and length from it on request. The tempo
 * and length setters convert their value to a ratio and go through SetRatioStretch, so one clamp
 * serves all three.
 */
#include "SSoundStretchDlgBase.h"

#include "SStringPak.h"
#include "SText.h"

#include <algorithm>
#include <cmath>

SSoundStretchDlgBase::SSoundStretchDlgBase(juce::Component* parent) : SCrossPlatformDlg(parent) {}

float SSoundStretchDlgBase::ConstrainRatio(float ratio)
{
    return std::clamp(ratio, kMinRatio, kMaxRatio);
}

bool SSoundStretchDlgBase::SetRatioStretch(float ratio)
{
    // Not a number counts as out of range and becomes the lower bound.
    const bool allowable = IsRatioAllowable(ratio);
    if (!allowable)
        ratio = ratio > kMaxRatio ? kMaxRatio : kMinRatio;
    // Thousandths with a small bias above the last one (the stretch's rule).
    m_Stretch.SetTempoChange(ratio);
    return allowable;
}

bool SSoundStretchDlgBase::SetTempoStretch(float bpm)
{
    // 126 over an original of 120 gives 1.05.
    return SetRatioStretch(bpm / m_fTempoOriginal);
}

bool SSoundStretchDlgBase::SetLengthStretch(const STime& length)
{
    // The quotient is inverted because a longer result is slower: 100 stretched to 125 gives 0.8.
    return SetRatioStretch(static_cast<float>(m_LengthOriginal.GetDoubleValue() / length.GetDoubleValue()));
}

float SSoundStretchDlgBase::GetTempoStretch() const
{
    // Rounds to whole beats: 125 x 1.05 = 131.25 gives 131.
    return std::floor(m_fTempoOriginal * GetRatioStretch() + 0.5f);
}

STime SSoundStretchDlgBase::GetLengthStretch() const
{
    return STime(m_LengthOriginal.GetDoubleValue() / static_cast<double>(GetRatioStretch()));
}

SString SSoundStretchDlgBase::GetMessageString() const
{
    const std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Cross\\Util\\SSoundStretchDlg");
    // Without the string pak the text is empty.
    return strings ? strings->GetString("SOUNDSTRETCH_DLG_MESSAGE") : SString();
}
