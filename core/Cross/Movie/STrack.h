// A view on one track of an open movie (SMovieMedia): its media type,
// enable flag, volume, place in time, user data and name, its references to
// other tracks, segments inserted and deleted in track time, and its samples
// by time. It never owns the track; Dispose removes the track from its movie
// and leaves the view with a stale reference that answers nothing harmful.
// Times are seconds, read from ticks of 1/44100 s.
//
// Samples: a media held in memory (text, tween) has samples of its own; a
// stretch of a file stream that a segment shows counts as one sample. The
// sample searches look at the samples as the track shows them, cut by its
// edits. One thread at a time.
#pragma once

#include "SMovieMedia.h"
#include "SRangeTime.h"
#include "STimeScalerMixin.h"
#include "SUserDataMixin.h"

class SFileSpec;
class SString;

class STrack : public STimeScalerMixin, public SUserDataMixin {
public:
    static constexpr uint32_t kSoundMedia = SMovieMedia::kSoundMedia;
    static constexpr uint32_t kVideoMedia = SMovieMedia::kVideoMedia;
    static constexpr uint32_t kTextMedia = SMovieMedia::kTextMedia;
    static constexpr uint32_t kTweenMedia = SMovieMedia::kTweenMedia;
    static constexpr uint32_t kMpegMedia = 0x4D504547;  // 'MPEG'
    static constexpr uint32_t kMusicMedia = 0x6D757369; // 'musi'
    // Track reference types.
    static constexpr uint32_t kModifierReference = SMovieMedia::kModifierReference; // 'ssrc'
    static constexpr uint32_t kChapterReference = SMovieMedia::kChapterReference;   // 'chap'
    // User data type of the track's name.
    static constexpr uint32_t kNameType = 0x6E616D65; // 'name'
    // The atoms of a media's modifier input map: an input ('in', its ID the
    // index of the modifier's reference), its type ('ty') and sub-input ('subi').
    static constexpr uint32_t kInputMapInput = 0x0000696E;
    static constexpr uint32_t kInputMapType = 0x00007479;
    static constexpr uint32_t kInputMapSubInput = 0x73756269;
    // The input type of a volume modifier.
    static constexpr long kVolumeModifierInput = 3;

    STrack() = default;
    explicit STrack(Track track) { SetTrack(track); }
    STrack(const STrack& other) = default;
    STrack& operator=(const STrack& other) = default;
    ~STrack() override = default;

    long GetTimeScale() const override { return SMovieMedia::kTimeScale; }
    SUserData* TheUserData() const override { return m_Track ? &m_Track->userData : nullptr; }
    virtual void LogObject() {}

    // A new track of the media type in the movie, with an empty media of its
    // own (in memory; the scale is that of every movie here), at full volume
    // for sound and silent otherwise. Null without a movie or a media type.
    static Track NewTrack(Movie movie, uint32_t mediaType, long scale, long unused);

    void SetTrack(Track track);
    Track GetTrack() const { return m_Track; }
    Movie GetMovie() const { return m_Track ? m_Track->movie : nullptr; }
    long TrackID() const { return m_Track ? m_Track->trackID : 0; }
    // The media's sample count (the samples in memory, the frames of a stream).
    long NumSamples() const;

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
    // Deletes the whole of the track's edit list.
    void Empty();

    // References to other tracks of the movie, index 1 first. AddReference
    // returns the new reference's index, 0 when either track is missing.
    long AddReference(Track referenced, uint32_t type);
    void DeleteReference(uint32_t type, long index);
    Track GetReference(uint32_t type, long index) const;
    // Makes `modifier` feed this track (reference 'ssrc') as an input of the
    // type given (3: volume), recorded in the media's input map. 0, or -50
    // without either track.
    short AttachModifierTrack(Track modifier, long inputType);

    // Segments in track time. InsertSegment with a source inserts the source
    // track's [range start, range end) at `at` (empty time first when this
    // track ends before it); without one, empty time of the range's length at
    // the range's start when the track reaches past it (otherwise nothing, 0).
    short InsertSegment(const SRangeTime& range, Track source, const STime& at);
    short DeleteSegment(const SRangeTime& range);
    // Deletes the range's time and puts empty time in its place, so that
    // what follows keeps its time.
    short ClearSegment(const SRangeTime& range);

    // The data format of the media's first sample description (0 without
    // one); name gets its readable name.
    uint32_t GetDataFormat(SString& name) const;
    // The name is the user data string 'name'; SetName replaces it.
    bool GetName(SString& name) const;
    void SetName(const SString& name);
    // The file of the track's media: 0 with spec set to it; 0 and spec left
    // alone for a media held in memory.
    short GetTrackSpec(SFileSpec* spec) const;

    // The start of the sample at `at` (the track's start when there is none).
    STime SampleStartTime(const STime& at) const;
    // The next sample start after `from`; -1/44100 s when there is none.
    STime SampleStartNext(const STime& from) const;
    // Returns SampleStartTime(at); sample becomes the sample shown at `at`,
    // or (track start, 10 s) when there is none.
    STime SampleRange(const STime& at, SRangeTime& sample) const;
    // The next edit of the track after `from`; -1/44100 s when there is none.
    STime NextTrackEdit(const STime& from) const;
    // The bytes of the sample at `at` of a media held in memory, as a new
    // memory handle (SMemoryHandle) owned by the caller, its size through
    // size and its range through sample when given; null when there is none.
    char** GetSampleAt(const STime& at, long* size, SRangeTime* sample) const;

protected:
    // The track's own media (its media handler's view), null without one.
    SMovieMedia::Media* GetMediaHandler() const { return m_Track ? m_Track->media.get() : nullptr; }
    // The sample shown at a track tick; false when none is.
    bool FindSample(int64_t t, SMovieMedia::VisibleSample& found) const;

    Track m_Track = nullptr;
    uint32_t m_MediaType = 0;
};
