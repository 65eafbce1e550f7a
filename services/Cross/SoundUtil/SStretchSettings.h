// SStretchSettings: a change of tempo, rate and pitch of a cue's audio.
//
// The tempo ratio is the new tempo over the cue's recorded tempo (1 leaves the
// tempo alone); the setters keep it to thousandths with a small bias above the
// last digit (trunc((r + 0.00001) x 1000) / 1000 + 0.00001, in single
// precision), so two settings that agree to 1/1000 compare equal and the ratio
// in thousandths reads back exactly. The rate change is a percentage handed to
// the stretcher; the pitch shift counts semitones.
//
// Settings that arrive from outside (project files, folder names) are checked
// with IsAllowable: the range the stretch dialog lets the user choose.
//
// A plain value; any thread.
#pragma once

#include "SString.h"

#include <cstdint>

class SStretchSettings {
public:
    // The range the stretch dialog offers: 80 % to 120 % of the recorded tempo,
    // and up to six semitones either way.
    static constexpr int32_t kMinTempoThousandths = 800;
    static constexpr int32_t kMaxTempoThousandths = 1200;
    static constexpr int32_t kMaxPitchShift = 6;

    SStretchSettings() = default;
    SStretchSettings(const SStretchSettings& other) = default;
    SStretchSettings& operator=(const SStretchSettings& other) = default;
    virtual ~SStretchSettings() = default;

    void SetTempoChange(float ratio);
    float GetTempoChange() const { return m_TempoChange; }
    void SetLongTempoChange(int32_t thousandths);
    int32_t GetLongTempoChange() const;
    void SetRateChange(float percent) { m_RateChange = percent; }
    float GetRateChange() const { return m_RateChange; }
    void SetPitchChange(int32_t semitones) { m_PitchChange = semitones; }
    int32_t GetPitchChange() const { return m_PitchChange; }

    bool IsStretched() const { return GetLongTempoChange() != 1000; }
    bool IsStretchedOrPitched() const { return IsStretched() || m_PitchChange != 0; }
    // Tempo within 800..1200 thousandths and pitch within -6..6 semitones.
    bool IsAllowable() const;

    // Tempo and rate equal as stored, pitch equal.
    bool operator==(const SStretchSettings& other) const;
    bool operator!=(const SStretchSettings& other) const { return !(*this == other); }

    void CopyStretchSettings(const SStretchSettings& other);
    void SetStretchSettings(const SStretchSettings& other) { CopyStretchSettings(other); }

    // The change in words, for a cue whose resulting tempo (beats per minute)
    // is given; a tempo below 1 describes the ratio instead.
    SString GetDescriptionGivenTempo(float tempo) const;
    // The same with the resulting tempo floor(ratio x recorded + 0.5).
    SString GetDescriptionComputeTempo(float recordedTempo) const;

    // The ratio a count of thousandths stands for, with the setters' bias.
    static float ThousandthsToRatio(int32_t thousandths);
    // trunc((ratio + 0.00001) x 1000) in single precision.
    static int32_t RatioToThousandths(float ratio);

private:
    float m_TempoChange = 1.0f;
    float m_RateChange = 0.0f;
    int32_t m_PitchChange = 0;
};
