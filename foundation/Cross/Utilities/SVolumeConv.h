// SVolumeConv: conversions between a gain factor, decibels and the position of a
// volume fader. The fader's display scale runs from 0 (silence) over 1.0 (gain 1)
// to 1.41, or in whole hundredths from 0 over 100 to 141. Stateless.
#pragma once

#include "SString.h"

namespace juce {
class String;
}

class SVolumeConv {
public:
    static float GetDisplayFromActualScale(float gain);
    // Exactly 1 near the middle position (0.98 to 1.02, exclusive), so that a fader
    // left near unity gives unchanged volume.
    static float GetActualFromDisplayScale(float position);
    // -100 dB for gains below 1e-5.
    static float GetDBFromActualScale(float gain);
    static float GetActualFromDBScale(float decibels);
    // "%1.1f dB", or the infinity sign and " dB" at -100 dB and below.
    static SString GetDBStringFromActualScale(float gain);
    // One decimal place, or minus and the infinity sign; " dB" appended on request.
    static juce::String GetDBJuceStringFromActualScale(float gain, bool withUnit);

    static float GetDisplayScaleMinFloat() { return 0.0f; }
    static float GetDisplayScaleNormalFloat() { return 1.0f; }
    static float GetDisplayScaleMaxFloat() { return 1.41f; }
    static int32_t GetDisplayScaleMinLong() { return 0; }
    static int32_t GetDisplayScaleNormalLong() { return 100; }
    static int32_t GetDisplayScaleMaxLong() { return 141; }
};
