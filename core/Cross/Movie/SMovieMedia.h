// One open movie of the movie engine: a media file read through FFmpeg
// (libavformat, libavcodec, libswresample) together with the user data of its
// QuickTime/MP4 boxes (SMovieFile). It stands where the media platform's movie
// stands: SMovieEdit and STrack are views on it.
//
// A track is one stream of a media file. The tracks of an opened movie are
// the streams of its file: a track's ID is the file's own track ID
// (QuickTime and MP4 files), otherwise its stream index + 1. Another movie's
// tracks can be added in parallel (AddTracks); they keep reading their own
// file. Every track has its own edit list, which maps the movie's time onto
// its file's timeline; the movie's edits change every track's list alike.
// Times are ticks of 1/44100 s, the time scale of every movie the engine
// holds. Disposed tracks stay allocated until the movie goes, so that a view
// on one never dangles. One thread at a time.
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

    // A media file the movie's tracks read.
    struct Source {
        std::string path;
    };

    // One stream.
    struct TrackMedia {
        SMovieMedia* movie = nullptr;
        std::shared_ptr<const Source> source;
        // The track's edit list, one after the other from the movie's start,
        // in the timeline of its source file; edited once it changed.
        std::vector<Segment> edits;
        bool edited = false;
        int streamIndex = -1;
        long trackID = 0;
        uint32_t mediaType = 0; // 'soun', 'vide', 'text', 'tmcd', 0 for others
        bool enabled = true;
        long volume = 0;      // 8.8 fixed, 256 = full
        int64_t offset = 0;   // ticks from the source file's start to the stream's media
        int64_t duration = 0; // ticks of the stream's media
        int64_t sampleCount = 0;
        SUserData userData;
        // Sound streams: what their sample description says.
        uint32_t dataFormat = 0;
        int channels = 0;
        int sampleSize = 0; // bits
        int sampleRate = 0; // Hz

        const std::string& Path() const;
        // The movie time the edit list covers.
        int64_t EditedDuration() const;
        // The time of the track's media at a movie time, counted from the
        // stream's start; -1 where the track has no media.
        int64_t MediaTimeAt(int64_t t) const;
        // The first and the end movie time at which the track has media;
        // both 0 when it has none.
        void MediaSpan(int64_t& first, int64_t& end) const;
    };

    ~SMovieMedia();

    // Opens the file: 0, kFileNotFoundErr when it is missing, -2003 when no media reader
    // accepts it, -2002 when it is a QuickTime/MP4 file with damaged boxes.
    static short Open(const SFileSpec& file, std::unique_ptr<SMovieMedia>& movie);
    // A movie without tracks (length 0) and without a file of its own.
    static std::unique_ptr<SMovieMedia> NewEmpty();

    // The file the movie was opened from; empty for a new movie.
    const std::string& GetPath() const { return m_Path; }
    // The length of the movie as edited: its longest track's edit list.
    int64_t GetDuration() const;

    // Segment edits: each changes every track's edit list at the same movie
    // time (a track that ends before the time is left as it is). A movie
    // opens with one segment per track holding the whole file. Edits change
    // only the lists, never a file.
    // Removes `length` ticks from `at` on. 0, or -50 for a range outside the movie.
    short DeleteTime(int64_t at, int64_t length);
    // Inserts `length` ticks of empty time at `at` (at most the duration).
    short InsertEmptyTime(int64_t at, int64_t length);
    // Inserts a copy of the movie's own time [source, source + length), as it
    // stands before the insertion, at `at`.
    short InsertMediaTime(int64_t at, int64_t source, int64_t length);
    // Stretches or squeezes the stretch [at, at + length) to newLength ticks.
    // Only empty time can change its length: a stretch holding media gives
    // -50 (the export has no time-stretching).
    short ScaleTime(int64_t at, int64_t length, int64_t newLength);
    // Adds every track of the other movie, as it is edited, in parallel to
    // what is there, starting at `at` (empty time before it). Added tracks
    // get IDs above this movie's own. 0, or -50 for a negative time.
    short AddTracks(const SMovieMedia& other, int64_t at);
    SUserData& UserData() { return m_UserData; }
    long TrackCount() const { return long(m_Tracks.size()); }
    // 1-based position; null when out of range.
    TrackMedia* TrackAt(long index) const;
    TrackMedia* TrackByID(long id) const;
    void DisposeTrack(TrackMedia* track);

private:
    SMovieMedia() = default;

    std::string m_Path;
    SUserData m_UserData;
    std::vector<std::unique_ptr<TrackMedia>> m_Tracks;
    std::vector<std::unique_ptr<TrackMedia>> m_Disposed;
};

// The movie and track references the movie engine passes around.
using Movie = SMovieMedia*;
using Track = SMovieMedia::TrackMedia*;
