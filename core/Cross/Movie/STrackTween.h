// A tween track: its samples are ramps of a value over their time. The
// movie engine uses them as volume envelopes of sound tracks (STrackSound):
// each sample is an atom container with one 'twen' atom holding 'twnt' (the
// tween type, 1: 16-bit values) and 'data' (the start and end level, two
// big-endian 16-bit values; 256 is full volume).
#pragma once

#include "SAtomContainer.h"
#include "STrack.h"

#include <memory>

// A volume ramp over a range: its level at a time inside the range (start
// included, end excluded) goes in a straight line from the start level to
// the end level; -1 outside it.
class SVolumeTweenPackage : public SRangeTime {
public:
    SVolumeTweenPackage() = default;
    SVolumeTweenPackage(const SRangeTime& range, short startLevel, short endLevel)
        : SRangeTime(range), m_StartLevel(startLevel), m_EndLevel(endLevel)
    {
    }

    bool TimeInRange(const STime& t) const { return t >= GetStart() && t < GetEnd(); }
    // start + (t - range start) x (end - start) / range length, computed in
    // double and truncated; -1 outside the range.
    short GetValueAtTime(const STime& t) const;

    short GetStartLevel() const { return m_StartLevel; }
    short GetEndLevel() const { return m_EndLevel; }
    void SetLevels(short startLevel, short endLevel)
    {
        m_StartLevel = startLevel;
        m_EndLevel = endLevel;
    }

private:
    short m_StartLevel = 0;
    short m_EndLevel = 0;
};

class STrackTween : public STrack {
public:
    static constexpr uint32_t kTweenAtom = 0x7477656E;     // 'twen'
    static constexpr uint32_t kTweenTypeAtom = 0x74776E74; // 'twnt'
    static constexpr uint32_t kTweenDataAtom = 0x64617461; // 'data'
    static constexpr long kTweenTypeShort = 1;

    STrackTween() = default;
    explicit STrackTween(Track track) : STrack(track) {}
    ~STrackTween() override = default;
    void LogObject() override {}

    // A volume tween sample from `from` to `to` (the caller owns it).
    static std::unique_ptr<SAtomContainer> MakeTweenContainerShort(short from, short to);
    // The levels of a tween sample's bytes; false when they are no 16-bit tween.
    static bool ReadTweenSample(const uint8_t* bytes, size_t size, short& from, short& to);

    // Adds a sample ramping from `from` to `to` to the media and shows it
    // over the range. 0, or the first failure's code.
    short MakeFadeSegment(const SRangeTime& range, short from, short to);

    // The ramp shown at t: its range the sample's, its levels the sample's
    // (an empty range at t, so level -1, when no sample is shown there). One
    // package for the whole process: valid until the next call, UI thread only.
    SVolumeTweenPackage& GetVolumeTweenAtTime(const STime& t) const;
    // The level of the ramp at t; -1 where there is none.
    short GetVolumeValueAtTime(const STime& t) const;
};
