// SSoundClipIterator: walks the sound clips of one track for the engine
// adapter, handing out each clip snapped to whole samples of the output.
//
// The iterator works on its own snapshot of the track's clip vector. An
// update (OnUpdateClips) takes a new snapshot and checks that the clips
// already delivered since the last seek, up to the look-behind count, are
// unchanged; when they are not, the walk is invalid and GetNextClip answers 2
// until the next SeekPosition.
//
// Times are seconds; rates are samples per second. A clip is delivered with
// its start and stop on the output grid (the assembly rate, else the file's
// rate) and its source start on a whole sample of the file.
//
// Ownership: the track is not owned and must outlive the iterator's use of
// it; the snapshot and the working clip are the iterator's.
//
// Threads: OnUpdateClips copies the track's clips on the thread that owns the
// track (the interface thread); the walk's state is guarded by a recursive
// mutex, so SeekPosition and GetNextClip may run on another thread. The
// engine adapter uses one iterator on one thread.
#pragma once

#include "SSoundClip.h"
#include "STime.h"

#include <cstdint>
#include <memory>
#include <mutex>

class SSeqTrackEdit;

class SSoundClipIterator {
public:
    enum eNextClip : int32_t { kClipDelivered = 0, kAtEnd = 1, kRestartNeeded = 2 };

    SSoundClipIterator();
    ~SSoundClipIterator();
    SSoundClipIterator(const SSoundClipIterator&) = delete;
    SSoundClipIterator& operator=(const SSoundClipIterator&) = delete;

    // 22,050 to 192,000: stored, 0; any other rate is ignored, 1.
    int32_t SetAssemblySRate(uint32_t rate);
    void Initialize(SSeqTrackEdit* track, uint32_t lookBehind);
    // A new snapshot of the track's clips; returns whether the walk is
    // invalid. False without a track.
    bool OnUpdateClips();
    // The same, for a change inside a range (an empty range changes nothing).
    bool OnUpdateClips(const SRangeTime& range);
    // The walk restarts at the first clip that stops after t; false when
    // there is no usable snapshot or no such clip.
    bool SeekPosition(const STime& t);
    // 0 and the next clip (trackClip: as the track holds it; adjusted: the
    // snapped copy, valid until the next call), 1 at the end, 2 when the walk
    // must be restarted with a seek. With snappedStart, the source start is
    // taken whole-sample below the clip's start and snappedStart receives
    // the start that goes with it.
    int32_t GetNextClip(SSoundClip* trackClip, const SSoundClip** adjusted, STime* snappedStart);
    void LogObject() const {}

    bool IsInvalid() const;
    bool IsAtEnd() const;

private:
    // The first clip of the snapshot that stops after t; its size when none.
    static size_t FirstStoppingAfter(const SSoundClipVector& clips, const STime& t);

    SSeqTrackEdit* m_pTrack = nullptr;
    std::unique_ptr<SSoundClipVector> m_pSnapshot;
    size_t m_Current = 0;
    mutable std::recursive_mutex m_Lock;
    STime m_Position;
    uint32_t m_LookBehind = 0;
    uint32_t m_Delivered = 0;
    bool m_bAtEnd = false;
    bool m_bInvalid = true;
    uint32_t m_AssemblyRate = 0;
    SSoundClip m_WorkingClip;
};
