/*
 * Holds the tempo, rate and pitch settings and puts them into words. The tempo setters pass
 * through whole thousandths, so a tempo ratio set here lies on a fixed grid and can be compared
 * exactly. The descriptions take their words from the string database and choose between a ratio
 * and a beats-per-minute figure by the tempo they are given.
 */
#include "SStretchSettings.h"

#include "SStringPak.h"
#include "SText.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A hundredth of one thousandth, added so that truncation doesn't drop a ratio that lies just
// under a step: 1.249999 becomes 1250.009 and gives 1250, where it would otherwise give 1249.
constexpr float kBias = 0.00001f;

std::unique_ptr<SStringPak> Strings()
{
    SText* text = SText::Get();
    return text ? text->GetStringPak("Cross\\SoundUtil\\SSoundStretch") : nullptr;
}

// Without a string database the key itself becomes the text and the value is not used.
SString Text(const SStringPak* strings, const char* key, const SString& value = SString())
{
    return strings ? strings->GetString(key, value) : SString(key);
}

} // namespace

int32_t SStretchSettings::RatioToThousandths(float ratio)
{
    // Infinite and huge values go to the int32 limit of their sign. NaN is not below 0, so it
    // gives INT32_MAX.
    const float scaled = (ratio + kBias) * 1000.0f;
    // Outside int32 the ratio is nonsense anyway; keep the conversion defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 2.0e9f)
        return scaled < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<int32_t>(std::trunc(scaled));
}

float SStretchSettings::ThousandthsToRatio(int32_t thousandths)
{
    // Adding the bias here makes a positive value survive the round trip: 1250 becomes 1.25001,
    // and RatioToThousandths turns that back into 1250.
    return static_cast<float>(thousandths) / 1000.0f + kBias;
}

void SStretchSettings::SetTempoChange(float ratio)
{
    // Digits beyond the thousandths are cut, not rounded: 1.2345 gives 1234 and is stored as about
    // 1.23401.
    m_TempoChange = ThousandthsToRatio(RatioToThousandths(ratio));
}

void SStretchSettings::SetLongTempoChange(int32_t thousandths)
{
    m_TempoChange = ThousandthsToRatio(thousandths);
}

int32_t SStretchSettings::GetLongTempoChange() const
{
    return RatioToThousandths(m_TempoChange);
}

// Tempo and pitch have limits, the rate must merely be finite. Stretch calls this before it opens
// a file.
bool SStretchSettings::IsAllowable() const
{
    const int32_t tempo = GetLongTempoChange();
    return tempo >= kMinTempoThousandths && tempo <= kMaxTempoThousandths &&
           std::abs(m_PitchChange) <= kMaxPitchShift && std::isfinite(m_RateChange);
}

bool SStretchSettings::operator==(const SStretchSettings& other) const
{
    // Exact comparison works for tempos from the setters, since equal thousandths produce the same
    // float: SetTempoChange(1.25f) and SetLongTempoChange(1250) compare equal.
    return m_TempoChange == other.m_TempoChange && m_RateChange == other.m_RateChange &&
           m_PitchChange == other.m_PitchChange;
}

// Copies just these three values, so the files and range of a derived SSoundStretch stay as they
// are.
void SStretchSettings::CopyStretchSettings(const SStretchSettings& other)
{
    m_TempoChange = other.m_TempoChange;
    m_RateChange = other.m_RateChange;
    m_PitchChange = other.m_PitchChange;
}

SString SStretchSettings::GetDescriptionGivenTempo(float tempo) const
{
    const auto strings = Strings();
    if (!IsStretched() && m_PitchChange == 0)
        return Text(strings.get(), "SOUNDSTRETCH_ORIGINAL_TEMPO", SString(static_cast<int32_t>(std::trunc(tempo))));

    // The string database trims its texts, so the blank before a number is ours.
    SString number;
    SString description;
    // A tempo below 1 can't serve as a beats-per-minute figure, so the stored ratio is shown
    // instead.
    if (tempo < 1.0f) {
        number.FormatArgs(u"%.3f", {m_TempoChange});
        description = Text(strings.get(), "SOUNDSTRETCH_RATIO");
    } else {
        number.FormatArgs(u"%d", {static_cast<int32_t>(std::trunc(tempo + 0.5f))});
        description = Text(strings.get(), "SOUNDSTRETCH_BPM");
    }
    description += u" ";
    description += number;
    if (m_PitchChange != 0) {
        description += u" ";
        description += Text(strings.get(), "SOUNDSTRETCH_PITCH_SUFFIX");
        description += u" ";
        // Only the plus needs adding; a negative number brings its own sign.
        if (m_PitchChange > 0)
            description += u"+";
        description += SString(m_PitchChange);
    }
    return description;
}

SString SStretchSettings::GetDescriptionComputeTempo(float recordedTempo) const
{
    // Rounds to whole beats: a recorded tempo of 100 at ratio 1.25 gives 125. A recorded tempo of
    // 0 gives 0, which leads to the ratio text when the settings change anything.
    return GetDescriptionGivenTempo(std::floor(m_TempoChange * recordedTempo + 0.5f));
}
