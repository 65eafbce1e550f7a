// The system's handle on one movie (SMovieMedia): opening it from a file,
// its tracks, its user data, and the sound of a stretch of it read into a
// sound package. Every movie it takes runs at 44,100 ticks a second.
//
// An owning wrapper disposes its movie when the movie is replaced or the
// wrapper goes, and counts it among the engine's open movies meanwhile
// (SQuickTime's movie count); a viewing wrapper leaves the movie alone.
// m_err keeps the last result of Open. One thread at a time.
#pragma once

#include "SRangeTime.h"
#include "STrack.h"

class SFileSpec;
class SSoundDesc;
class SSoundPackage;

class SMovieEdit : public STimeScalerMixin, public SUserDataMixin {
public:
    // The sound read by LoadSoundBuffer: a sound resource header of this
    // size, then the frames.
    static constexpr long kSoundHeaderSize = 84;

    static short m_err;

    SMovieEdit() = default;
    SMovieEdit(const SMovieEdit&) = delete;
    SMovieEdit& operator=(const SMovieEdit&) = delete;
    ~SMovieEdit() override;

    long GetTimeScale() const override { return kStandardTimeScale; }
    SUserData* TheUserData() const override { return m_Movie ? &m_Movie->UserData() : nullptr; }

    // Disposes the current movie first. 0; -43 for a missing file; -2003 for
    // a file no media reader accepts; -2002 for a movie file with damaged
    // boxes. References to other files are never followed, so resolve
    // changes nothing here.
    short Open(const SFileSpec& file, bool resolve);
    virtual void Dispose() { SetMovie(nullptr, false); }
    virtual void SetMovie(Movie movie, bool owns);
    virtual void MovieChanged() {}
    // Takes the other's movie: with take the ownership moves over, otherwise
    // the movie is shared.
    void Set(SMovieEdit& other, bool take);
    bool ValidateMovie() const { return m_Movie != nullptr; }
    Movie GetMovie() const { return m_Movie; }
    bool OwnsMovie() const { return m_OwnsMovie; }
    STime GetDuration() const;

    long NumTracks() const;
    // Tracks of one media type (0: all).
    long NumTracks(uint32_t mediaType) const;
    // The next track of the media type (0: any) after the position *index
    // (0 to start); stores its position through index, or 0 when there is
    // none left.
    Track GetNextTrack(long* index, uint32_t mediaType) const;
    Track GetIndTrack(long index) const { return m_Movie ? m_Movie->TrackAt(index) : nullptr; }
    Track GetMovieTrack(long trackID) const { return m_Movie ? m_Movie->TrackByID(trackID) : nullptr; }

    // Reads the sound of the range (with 100 ticks of margin each side) in
    // the package's format (16-bit, one or two channels, its rate) into the
    // package's buffer: the sound header, then the frames; the package's
    // frame 0 is the range's start. A null track takes the sound of all sound
    // tracks mixed. Returns the length it holds; on any failure a silent
    // package with no frames and 0.
    STime LoadSoundBuffer(const SRangeTime& range, SSoundPackage& package, Track track);
    // The ID of the first sound track that ends before `at` and whose sound
    // description equals desc (or the given track's); -1 when none does.
    long LocateCompatibleSoundTrack(const SSoundDesc& desc, const STime& at) const;
    long LocateCompatibleSoundTrack(Track track, const STime& at) const;

private:
    Movie m_Movie = nullptr;
    bool m_OwnsMovie = false;
};
