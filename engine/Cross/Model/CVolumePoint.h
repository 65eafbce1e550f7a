// One point of a gain curve, and the application of such curves to audio.
//
// A curve is an ordered list of owned points with ascending positions (the
// engine never sorts one; whoever appends points appends them in time order).
// Before the first point lies an implicit point at position 0 with gain 1.0,
// between two points the gain changes linearly with the position, and after
// the last point it stays at that point's volume. The gain of a frame depends
// on its position alone, so a curve sounds the same however a range is cut
// into reads and wherever a read starts.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class CVolumePoint {
public:
    CVolumePoint() = default;
    // The volume is kept only when it lies within 0.0..2.0; otherwise 1.0.
    CVolumePoint(std::uint64_t samplePosition, float volume);

    std::uint64_t samplePosition() const { return m_Position; }
    void setSamplePosition(std::uint64_t position) { m_Position = position; }
    float volume() const { return m_Volume; }
    // Values outside 0.0..2.0 are ignored.
    void setVolume(float volume);

    static bool isValidVolume(float volume) { return volume >= 0.0f && volume <= 2.0f; }

private:
    std::uint64_t m_Position = 0; // session samples
    float m_Volume = 1.0f;
};

using CVolumeCurve = juce::OwnedArray<CVolumePoint>;

// The gain of the curve at a position (1.0 for an empty curve).
double curveGainAt(const CVolumeCurve& curve, std::uint64_t position);

// Multiplies frames [0, count) of numChannels buffers, which hold the audio of
// positions [position, position + count), by the curve's gain. Gains are
// limited to 0.0..2.0 when clampGain is set. An empty curve changes nothing.
// Allocation-free.
void applyVolumeCurve(const CVolumeCurve& curve, std::uint64_t position, int count, float* const* buffers,
                      int numChannels, bool clampGain);

// Multiplies frames [offset, offset + count) of the buffers by a ramp whose
// gain at frame offset + i is startGain + (endGain - startGain) * i / count,
// in double precision.
void applyGainRamp(float* const* buffers, int numChannels, int offset, int count, double startGain, double endGain);

// Appends a point for every "VolumePoint" child of element: its "Position"
// and, when within 0.0..2.0, its "Volume" (else 1.0). A point without a
// position is dropped and makes the result false.
bool loadVolumePoints(const juce::XmlElement& element, CVolumeCurve& curve);

// The most channels one track, region or read handles.
constexpr int kMaxEngineChannels = 64;
