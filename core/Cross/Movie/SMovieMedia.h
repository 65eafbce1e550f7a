// One open movie of the movie engine: a media file read through FFmpeg
// (libavformat, libavcodec, libswresample) together with what its QuickTime/MP4
// boxes hold beyond the streams (SMovieFile: user data, track references,
// enable flags, volumes, and the tracks whose samples live in memory). It
// stands where the media platform's movie stands: SMovieEdit and STrack are
// views on it.
//
// A track has one media of its own and an edit list. A media is either a
// stream of a media file (sound, picture) or samples held in memory (text,
// tween, and what is added to a new track); a track's ID is the file's own
// track ID (QuickTime and MP4 files), otherwise its stream index + 1. The edit
// list maps the movie's time onto media time, segment by segment; a segment
// names the media it shows, so that a segment of another track or movie can
// be inserted into a track (it then goes on reading its own file). Another
// movie's tracks can be added in parallel (AddTracks). The movie's edits change
// every track's list alike.
//
// Times are ticks of 1/44100 s, the time scale of every movie the engine
// holds (media in memory run at the same scale). Disposed tracks stay
// allocated until the movie goes, so that a view on one never dangles. The
// movie is shared by reference count among the wrappers that own it
// (SMovieEdit); views hold it by plain pointer. One thread at a time.
#pragma once

#include "SUserData.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SFileSpec;

class SMovieMedia : public std::enable_shared_from_this<SMovieMedia> {
public:
    static constexpr long kTimeScale = 44100;
    static constexpr uint32_t kSoundMedia = 0x736F756E; // 'soun'
    static constexpr uint32_t kVideoMedia = 0x76696465; // 'vide'
    static constexpr uint32_t kTextMedia = 0x74657874;  // 'text'
    static constexpr uint32_t kTweenMedia = 0x7477656E; // 'twen'
    // Track reference types: a modifier track feeding this one; a chapter track.
    static constexpr uint32_t kModifierReference = 0x73737263; // 'ssrc'
    static constexpr uint32_t kChapterReference = 0x63686170;  // 'chap'

    // One sample of a media held in memory: its bytes, its length in ticks
    // and the data format of its sample description.
    struct Sample {
        std::vector<uint8_t> data;
        int64_t duration = 0;
        uint32_t format = 0;
    };

    // A track's media.
    struct Media {
        uint32_t mediaType = 0; // 'soun', 'vide', 'text', 'twen', 'tmcd', 0 for others
        // A stream of a media file (path not empty):
        std::string path;
        int streamIndex = -1;
        int64_t offset = 0;   // ticks from the file's start to the stream's media
        int64_t duration = 0; // ticks of the stream's media
        int64_t sampleCount = 0;
        // The data format of its sample description: the sound format, the
        // picture codec; sound streams also their channels, bits and rate.
        uint32_t dataFormat = 0;
        int channels = 0;
        int sampleSize = 0; // bits
        int sampleRate = 0; // Hz
        int width = 0;      // pictures, in pixels
        int height = 0;
        std::string codecName; // the readable name of the stream's codec
        // Samples in memory, one after the other from media time 0.
        std::vector<Sample> samples;
        // The modifier input map of the media (a flattened atom container); empty for none.
        std::vector<uint8_t> inputMap;

        bool InMemory() const { return path.empty(); }
        int64_t MemoryDuration() const;
        // The sample of memory media holding media time t and where it starts;
        // -1 when none does.
        long SampleAt(int64_t t, int64_t* start) const;
        // The ticks of media time the media covers from `offset` on.
        int64_t End() const { return InMemory() ? MemoryDuration() : offset + duration; }
        int64_t Begin() const { return InMemory() ? 0 : offset; }
    };

    // One piece of a track's edit list: `duration` ticks of its media's
    // timeline from `source` on (a file stream's timeline is its file's), or
    // empty time (silence, no picture).
    struct Segment {
        int64_t source = 0;
        int64_t duration = 0;
        bool empty = false;
        std::shared_ptr<const Media> media; // null for empty time
    };

    // A sample as a track shows it: where it starts in track time, how long
    // it shows there, and which sample of which media it is.
    struct VisibleSample {
        int64_t start = 0;
        int64_t duration = 0;
        const Media* media = nullptr;
        long index = -1; // in media->samples; -1 for a file stream's stretch
    };

    struct TrackMedia {
        SMovieMedia* movie = nullptr;
        std::shared_ptr<Media> media; // the track's own
        // The track's edit list, one after the other from the movie's start;
        // edited once it changed.
        std::vector<Segment> edits;
        bool edited = false;
        long trackID = 0;
        uint32_t mediaType = 0;
        bool enabled = true;
        long volume = 0; // 8.8 fixed, 256 = full
        SUserData userData;
        // Track references by type: the IDs of the referenced tracks, index 1
        // first; a deleted reference leaves 0 in its place.
        std::map<uint32_t, std::vector<long>> references;

        const std::string& Path() const;
        // The movie time the edit list covers.
        int64_t EditedDuration() const;
        // The media time at a movie time (from the start of the stream, or of
        // the samples in memory); -1 where the track has no media.
        int64_t MediaTimeAt(int64_t t) const;
        // The first and the end movie time at which the track has media;
        // both 0 when it has none.
        void MediaSpan(int64_t& first, int64_t& end) const;
        // The samples the track shows, in track time order (a stretch of a
        // file stream counts as one sample).
        std::vector<VisibleSample> VisibleSamples() const;
        // The edit boundaries (segment starts, and the end of the last one).
        std::vector<int64_t> EditTimes() const;
        // The referenced track (index 1 first); null when there is none.
        TrackMedia* Reference(uint32_t type, long index) const;
    };

    ~SMovieMedia();

    // Opens the file: 0, kFileNotFoundErr when it is missing, -2003 when no media reader
    // accepts it, -2002 when it is a QuickTime/MP4 file with damaged boxes.
    static short Open(const SFileSpec& file, std::shared_ptr<SMovieMedia>& movie);
    // A movie without tracks (length 0) and without a file of its own.
    static std::shared_ptr<SMovieMedia> NewEmpty();

    // Counts the movie among the engine's open movies (SQuickTime's count)
    // until it goes.
    void CountAsOpen();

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
    // Inserts the other movie's time [from, from + length) at `at`: each of
    // its tracks goes into the first track of this movie of the same media
    // type not yet given one (a new track when there is none), and the other
    // tracks get empty time there. 0, or -50 for a range outside either movie.
    short InsertMovieTime(const SMovieMedia& other, int64_t from, int64_t length, int64_t at);
    // Stretches or squeezes the stretch [at, at + length) to newLength ticks.
    // Only empty time can change its length: a stretch holding media gives
    // -50 (the export has no time-stretching).
    short ScaleTime(int64_t at, int64_t length, int64_t newLength);
    // Adds every track of the other movie, as it is edited, in parallel to
    // what is there, starting at `at` (empty time before it). Added tracks
    // get IDs above this movie's own. 0, or -50 for a negative time.
    short AddTracks(const SMovieMedia& other, int64_t at);

    // The next edit boundary of any track after `from` (at `from` too with
    // edgeOK), searching forwards or backwards; -1 when there is none. A
    // backward search with edgeOK gives the start of the edit holding `from`.
    int64_t NextEditTime(int64_t from, bool forward, bool edgeOK) const;

    // Track-level edits, on one track's list only: 0, or -50 for bad times.
    static short DeleteTrackTime(TrackMedia& track, int64_t at, int64_t length);
    // Empty time at `at`, only where the track reaches `at`.
    static short InsertEmptyTrackTime(TrackMedia& track, int64_t at, int64_t length);
    // The source track's time [from, from + length) inserted at `at` (empty
    // time first when the track ends before it).
    static short InsertTrackTime(const TrackMedia& source, int64_t from, int64_t length, TrackMedia& track, int64_t at);
    // Media time [mediaTime, mediaTime + length) of the track's own media
    // inserted at `at` (empty time first when the track ends before it).
    static short InsertMediaIntoTrack(TrackMedia& track, int64_t at, int64_t mediaTime, int64_t length);

    // A new track with an empty media of its own held in memory (no edits), an ID
    // above every other, at the volume given.
    TrackMedia* NewTrack(uint32_t mediaType, long volume);

    SUserData& UserData() { return m_UserData; }
    const SUserData& UserData() const { return m_UserData; }
    long TrackCount() const { return long(m_Tracks.size()); }
    // 1-based position; null when out of range.
    TrackMedia* TrackAt(long index) const;
    TrackMedia* TrackByID(long id) const;
    void DisposeTrack(TrackMedia* track);

    // Where the movie is shown (left, top, right, bottom in pixels): its first
    // picture track's size at the origin until a box is set.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box GetBox() const { return m_Box; }
    void SetBox(const Box& box) { m_Box = box; }
    // A movie drawn into the offscreen world is shown by no view.
    bool IsOffscreen() const { return m_Offscreen; }
    void SetOffscreen(bool offscreen) { m_Offscreen = offscreen; }

    // The movie's time base, shared by every view of the movie: where it
    // stands (ticks) and the rate at which it runs (0: stopped), on the steady
    // clock. While running it stops at the end of the active segment (its
    // start when running backwards), or goes round when looping.
    int64_t GetCurrentTime() const;
    void SetCurrentTime(int64_t t);
    void SetRate(double rate);
    double GetRate() const { return m_Rate; }
    // Running and not yet at the end it runs to.
    bool IsRunning() const;
    void SetLooping(bool looping);
    bool IsLooping() const { return m_Looping; }
    // The stretch that plays: [start, start + length); a start of -1 is the whole movie.
    void SetActiveSegment(int64_t start, int64_t length);
    void GetActiveSegment(int64_t& start, int64_t& end) const;
    // The movie's volume (8.8 fixed, 256 full).
    short GetVolume() const { return m_Volume; }
    void SetVolume(short volume) { m_Volume = volume; }
    // The selection (start and length in ticks).
    void SetSelection(int64_t start, int64_t length);
    void GetSelection(int64_t& start, int64_t& length) const;

private:
    SMovieMedia() = default;
    long NextTrackID() const;

    std::string m_Path;
    SUserData m_UserData;
    std::vector<std::unique_ptr<TrackMedia>> m_Tracks;
    std::vector<std::unique_ptr<TrackMedia>> m_Disposed;
    Box m_Box;
    bool m_Offscreen = false;
    bool m_Counted = false;
    // The time base: m_Time at m_Since, running at m_Rate.
    int64_t TimeNow(bool& atEnd) const;
    int64_t m_Time = 0;
    double m_Rate = 0.0;
    int64_t m_SinceMicros = 0;
    bool m_Looping = false;
    int64_t m_ActiveStart = -1;
    int64_t m_ActiveLength = 0;
    int64_t m_SelectionStart = 0;
    int64_t m_SelectionLength = 0;
    short m_Volume = 256;
};

// The movie and track references the movie engine passes around.
using Movie = SMovieMedia*;
using Track = SMovieMedia::TrackMedia*;
