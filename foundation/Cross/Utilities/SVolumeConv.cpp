/*
 * Converts by formula: the fader position is the square root of the gain, and decibels are 20
 * times the gain's base-10 logarithm.
 */
#include "SVolumeConv.h"

#include <juce_core/juce_core.h>

#include <cmath>

float SVolumeConv::GetDisplayFromActualScale(float gain)
{
    return std::sqrt(gain);
}

float SVolumeConv::GetActualFromDisplayScale(float position)
{
    if (position > 0.98f && position < 1.02f)
        return 1.0f;
    // The top position 1.41 gives a gain of about 1.99, close to +6 dB.
    return position * position;
}

float SVolumeConv::GetDBFromActualScale(float gain)
{
    // Keeps zero and negative gains away from the logarithm, which has no finite value there.
    if (gain < 1e-5f)
        return -100.0f;
    return 20.0f * std::log10(gain);
}

float SVolumeConv::GetActualFromDBScale(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

SString SVolumeConv::GetDBStringFromActualScale(float gain)
{
    const float db = GetDBFromActualScale(gain);
    if (db > -100.0f)
        return SString::Formatted(u"%1.1f dB", db);
    return SString(u"\u221E dB");
}

juce::String SVolumeConv::GetDBJuceStringFromActualScale(float gain, bool withUnit)
{
    const float db = GetDBFromActualScale(gain);
    SString text = (gain >= 1e-5f && db > -100.0f) ? SString::Formatted(u"%.1f", db) : SString(u"-\u221E");
    if (withUnit)
        text += u" dB";
    return text.GetJuceString();
}
