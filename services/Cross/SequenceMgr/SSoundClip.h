// SSoundClip: one contiguous piece of one sound file placed at a time on a
// track, with a volume envelope. Elements describe themselves to playback as
// clips; the track collects them into its SSoundClipVector.
//
// Times are seconds: the start is element-relative while an element fills the
// clip and track time afterwards; the source range is in seconds of the file.
// The clip points at its file without holding a reference (the element that
// made it holds one). A plain value; no locks.
#pragma once

#include "SEnvelope.h"
#include "SRangeTime.h"
#include "STime.h"

#include <vector>

class SSoundFile;

class SSoundClip {
public:
    SSoundClip();
    SSoundClip(const SSoundClip& other) = default;
    SSoundClip& operator=(const SSoundClip& other) = default;
    virtual ~SSoundClip() = default;

    // Start, file and both ends of the source range (not the envelope).
    bool operator==(const SSoundClip& other) const;
    bool operator!=(const SSoundClip& other) const { return !(*this == other); }
    // By start.
    bool operator<(const SSoundClip& other) const { return m_Start < other.m_Start; }

    const STime& GetStart() const { return m_Start; }
    void SetStart(const STime& start) { m_Start = start; }
    // Start plus the length of the source range.
    STime GetStop() const { return m_Start + m_SourceRange.GetLength(); }
    const SRangeTime& GetSourceRange() const { return m_SourceRange; }
    void SetSourceRange(const SRangeTime& range) { m_SourceRange = range; }
    void SetSourceRange(const STime& start, const STime& end) { m_SourceRange.SetRange(start, end); }
    SSoundFile* GetSourceFile() const { return m_pSourceFile; }
    void SetSourceFile(SSoundFile* file) { m_pSourceFile = file; }
    SEnvelope& GetEnvelope() { return m_Envelope; }
    const SEnvelope& GetEnvelope() const { return m_Envelope; }
    // The envelope's range becomes start..stop.
    void SyncEnvelopeWithClip() { m_Envelope.SetRange(m_Start, GetStop()); }

    // The other plays on from the same file exactly where this one stops.
    bool CanMergeClipTimings(const SSoundClip& other) const;
    // This clip's source end moves to the other's; false (nothing changed)
    // when the two cannot merge.
    bool MergeClipTimings(const SSoundClip& other);

    // A crossfade of length X centred on a join: this piece is lengthened by
    // X/2 and fades out over X ...
    void ExtendForCrossfadeOut(const STime& length);
    // ... and the next begins X/2 earlier and fades in over X.
    void SlideEarlierForCrossfadeIn(const STime& length);

    // The envelope's gain at a time, shaped equal-power.
    float GetVolumeAtTime(const STime& t) const;
    // x from 1.0 up unchanged; below that sin(x * pi / 2).
    static float ScaleLinearToEqualPowerMultiplier(float x);

    bool ValidateClipForFile() const { return false; }
    void LogObject() const {}

private:
    SEnvelope m_Envelope;
    STime m_Start;
    SRangeTime m_SourceRange;
    SSoundFile* m_pSourceFile = nullptr;
};

// The clips of one track in element order, with the flag that the track sets
// while it rebuilds them.
class SSoundClipVector : public std::vector<SSoundClip> {
public:
    bool IsBeingRebuilt() const { return m_bBeingRebuilt; }
    void SetBeingRebuilt(bool rebuilding) { m_bBeingRebuilt = rebuilding; }
    static void LogVector(const SSoundClipVector&) {}

private:
    bool m_bBeingRebuilt = false;
};
