// A view on one track of an open movie (SMovieMedia): its media type,
// enable flag, volume, place in time and user data. It never owns the
// track; Dispose removes the track from its movie and leaves the view with a
// stale reference that answers nothing harmful. Times are seconds, read
// from ticks of 1/44100 s. One thread at a time.
#pragma once

#include "SMovieMedia.h"
#include "STimeScalerMixin.h"
#include "SUserDataMixin.h"

class SString;

class STrack : public STimeScalerMixin, public SUserDataMixin {
public:
    static constexpr uint32_t kSoundMedia = 0x736F756E; // 'soun'
    static constexpr uint32_t kVideoMedia = 0x76696465; // 'vide'
    static constexpr uint32_t kTextMedia = 0x74657874;  // 'text'
    static constexpr uint32_t kMpegMedia = 0x4D504547;  // 'MPEG'
    static constexpr uint32_t kMusicMedia = 0x6D757369; // 'musi'
    static constexpr uint32_t kTweenMedia = 0x7477656E; // 'twen'

    STrack() = default;
    explicit STrack(Track track) { SetTrack(track); }
    STrack(const STrack& other) = default;
    STrack& operator=(const STrack& other) = default;
    ~STrack() override = default;

    long GetTimeScale() const override { return SMovieMedia::kTimeScale; }
    SUserData* TheUserData() const override { return m_Track ? &m_Track->userData : nullptr; }
    virtual void LogObject() {}

    void SetTrack(Track track);
    Track GetTrack() const { return m_Track; }
    Movie GetMovie() const { return m_Track ? m_Track->movie : nullptr; }
    long TrackID() const { return m_Track ? m_Track->trackID : 0; }
    long NumSamples() const { return m_Track ? long(m_Track->sampleCount) : 0; }

    uint32_t GetMediaType() const { return m_MediaType; }
    bool IsSound() const { return m_MediaType == kSoundMedia; }
    bool IsVideo() const { return m_MediaType == kVideoMedia; }
    bool IsText() const { return m_MediaType == kTextMedia; }
    bool IsMpeg() const { return m_MediaType == kMpegMedia; }
    bool IsMidi() const { return m_MediaType == kMusicMedia; }
    bool IsTween() const { return m_MediaType == kTweenMedia; }

    void Enable(bool enable);
    void Disable() { Enable(false); }
    bool IsEnabled() const { return m_Track && m_Track->enabled; }
    // Percent: the 8.8 volume (256 = full) / 2.56, truncated; no clamping.
    long GetVolume() const;
    void SetVolume(long percent);
    void FullVolume();
    long GetRawVolume() const { return m_Track ? m_Track->volume : 0; }

    // Where the track's media begins in the movie as edited, and how long
    // it runs from there to the end of its last media (empty time inside
    // counts; before and after it does not).
    STime GetStart() const;
    STime GetLength() const;
    STime GetEnd() const { return GetStart() + GetLength(); }
    bool IsTimeInTrack(const STime& t) const { return t >= GetStart() && t < GetEnd(); }
    // The media time (from the stream's start) at a movie time, along the
    // track's edit list; -1/44100 s where the track has no media.
    STime MediaTimeAt(const STime& t) const;
    bool IsTimeBusyInTrack(const STime& t) const;
    // Removes the track from its movie.
    void Dispose();

protected:
    Track m_Track = nullptr;
    uint32_t m_MediaType = 0;
};
