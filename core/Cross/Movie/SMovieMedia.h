// One open movie of the movie engine: a media file read through FFmpeg
// (libavformat, libavcodec, libswresample) together with the user data of its
// QuickTime/MP4 boxes (SMovieFile). It stands where the media platform's movie
// stands: SMovieEdit and STrack are views on it.
//
// A track is one stream of the file. Its ID is the file's own track ID
// (QuickTime and MP4 files), otherwise its stream index + 1. Times are ticks
// of 1/44100 s, the time scale of every movie the engine holds. Disposed
// tracks stay allocated until the movie goes, so that a view on one never
// dangles. One thread at a time.
#pragma once

#include "SUserData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SFileSpec;

class SMovieMedia {
public:
    static constexpr long kTimeScale = 44100;

    // One piece of the movie's edit list: `duration` ticks of the file's own
    // timeline from `source` on, or empty time (silence, no picture).
    struct Segment {
        int64_t source = 0;
        int64_t duration = 0;
        bool empty = false;
    };

    // One stream.
    struct TrackMedia {
        SMovieMedia* movie = nullptr;
        int streamIndex = -1;
        long trackID = 0;
        uint32_t mediaType = 0; // 'soun', 'vide', 'text', 'tmcd', 0 for others
        bool enabled = true;
        long volume = 0;      // 8.8 fixed, 256 = full
        int64_t offset = 0;   // ticks from the movie's start to the track's media
        int64_t duration = 0; // ticks
        int64_t sampleCount = 0;
        SUserData userData;
        // Sound streams: what their sample description says.
        uint32_t dataFormat = 0;
        int channels = 0;
        int sampleSize = 0; // bits
        int sampleRate = 0; // Hz
    };

    ~SMovieMedia();

    // Opens the file: 0, kFileNotFoundErr when it is missing, -2003 when no media reader
    // accepts it, -2002 when it is a QuickTime/MP4 file with damaged boxes.
    static short Open(const SFileSpec& file, std::unique_ptr<SMovieMedia>& movie);

    const std::string& GetPath() const { return m_Path; }
    // The length of the movie as edited.
    int64_t GetDuration() const;
    // The length of the file's own media.
    int64_t GetMediaDuration() const { return m_Duration; }

    // The edit list: the movie is its segments one after the other. A movie
    // opens with one segment holding the whole file. Edits change only this
    // list, never the file.
    const std::vector<Segment>& Edits() const { return m_Edits; }
    bool IsEdited() const { return m_Edited; }
    // Removes `length` ticks from `at` on. 0, or -50 for a range outside the movie.
    short DeleteTime(int64_t at, int64_t length);
    // Inserts `length` ticks of empty time at `at` (at most the duration).
    short InsertEmptyTime(int64_t at, int64_t length);
    // Inserts `length` ticks of the file's own media from `source` at `at`.
    short InsertMediaTime(int64_t at, int64_t source, int64_t length);
    // Stretches or squeezes the stretch [at, at + length) to newLength ticks.
    // Only empty time can change its length: a stretch holding media gives
    // -50 (the export has no time-stretching).
    short ScaleTime(int64_t at, int64_t length, int64_t newLength);
    SUserData& UserData() { return m_UserData; }
    long TrackCount() const { return long(m_Tracks.size()); }
    // 1-based position; null when out of range.
    TrackMedia* TrackAt(long index) const;
    TrackMedia* TrackByID(long id) const;
    void DisposeTrack(TrackMedia* track);

    // Decodes a sound track from the tick `from` for `frames` frames,
    // converted to 16-bit signed samples in host order at the given rate and
    // channel count (1 or 2), interleaved. Frames before the track's media
    // and after its end are silent. 0, or the failure's code.
    short DecodeSound(const TrackMedia& track, int64_t from, long frames, int rate, int channels,
                      std::vector<int16_t>& out) const;

private:
    SMovieMedia() = default;
    // The index of the segment that starts at t, splitting one when t falls
    // inside it; the segment count when t is the end.
    size_t SplitAt(int64_t t);

    std::string m_Path;
    int64_t m_Duration = 0;
    std::vector<Segment> m_Edits;
    bool m_Edited = false;
    SUserData m_UserData;
    std::vector<std::unique_ptr<TrackMedia>> m_Tracks;
    std::vector<std::unique_ptr<TrackMedia>> m_Disposed;
};

// The movie and track references the movie engine passes around.
using Movie = SMovieMedia*;
using Track = SMovieMedia::TrackMedia*;
