// The system's handle on one movie (SMovieMedia): opening it from a file,
// its tracks, its user data, and the sound of a stretch of it read into a
// sound package. Every movie it takes runs at 44,100 ticks a second.
//
// An owning wrapper disposes its movie when the movie is replaced or the
// wrapper goes, and counts it among the engine's open movies meanwhile
// (SQuickTime's movie count); a viewing wrapper leaves the movie alone.
// Segment edits change the tracks' edit lists in memory, never a file;
// AddMovie puts another movie's tracks in parallel; Export writes the movie
// as edited to a new file through an export component (SQTExportComponent).
// A movie made by CreateMovieFile has a movie file of its own, written by
// SaveMovieResource. m_err keeps the last result of Open, CreateMovieFile,
// SaveMovieResource and of the segment edits. One thread at a time.
#pragma once

#include "SRangeTime.h"
#include "STrack.h"

#include <chrono>
#include <functional>
#include <string>

class SFileSpec;
class SQTExportComponent;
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

    // The application's own export box: it may change the destination and
    // the file type; false when the user cancelled. Installed by the interface.
    using ExportBox = std::function<bool(SFileSpec& destination, uint32_t& fileType)>;

    long GetTimeScale() const override { return kStandardTimeScale; }
    SUserData* TheUserData() const override { return m_Movie ? &m_Movie->UserData() : nullptr; }

    // Disposes the current movie first. 0; kFileNotFoundErr for a missing file; -2003 for
    // a file no media reader accepts; -2002 for a movie file with damaged
    // boxes. References to other files are never followed, so resolve
    // changes nothing here.
    short Open(const SFileSpec& file, bool resolve);
    // A new empty movie (no tracks, length 0), owned.
    void New();
    // A new empty movie, owned, whose movie file is spec: SaveMovieResource
    // writes the movie there. Nothing is written before that, so an existing
    // file stays until a save replaces it. 0; kFileNotFoundErr when the
    // folder does not exist; kFileLockedErr when the file cannot be written.
    // The creator and the third argument are not used.
    short CreateMovieFile(const SFileSpec& spec, uint32_t creator, uint32_t unused);
    // Writes the movie as it stands into its movie file as a self-contained
    // QuickTime movie (its sound as 16-bit PCM, its picture copied or
    // re-encoded), replacing the file only when the whole write succeeded.
    // The resource ID is not used: the file holds one movie. 0; -50 without
    // a movie file; -2010 without a movie; the export's codes otherwise.
    short SaveMovieResource(short resID);
    // The movie file's reference: not 0 while the wrapper has one.
    short MovieRefNum() const { return m_FileRef; }
    // Forgets the movie file (the movie stays).
    void CloseFile();
    virtual void Dispose() { SetMovie(nullptr, false); }
    virtual void SetMovie(Movie movie, bool owns);
    virtual void MovieChanged() {}
    // Takes the other's movie: with take the ownership moves over, otherwise
    // the movie is shared.
    void Set(SMovieEdit& other, bool take);
    bool ValidateMovie() const { return m_Movie != nullptr; }
    bool HasMovie() const { return m_Movie != nullptr; }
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
    Track GetTrack(long index) const { return GetIndTrack(index); }
    Track GetTrackByID(long id) const { return GetMovieTrack(id); }
    Track GetFirstSoundTrack() const { return GetNextTrack(nullptr, STrack::kSoundMedia); }
    Track GetFirstVideoTrack() const { return GetNextTrack(nullptr, STrack::kVideoMedia); }
    // The first track of the media type (0: any) with media at t; null when none.
    Track GetTrackAtTime(const STime& t, uint32_t mediaType) const;
    bool HasSound() const { return NumTracks(STrack::kSoundMedia) > 0; }
    bool HasText() const { return NumTracks(STrack::kTextMedia) > 0; }
    bool HasVideo() const { return NumTracks(STrack::kVideoMedia) + NumTracks(STrack::kMpegMedia) > 0; }

    // Removes every track of the media type (0: all).
    void StripTracks(uint32_t mediaType);
    void Empty() { StripTracks(0); }
    // Adds every track of the other movie, as edited, in parallel to what is
    // there from `at` on; the selection becomes [at, at). 0; -2010 when
    // either has no movie; -50 for a negative time.
    short AddMovie(const SMovieEdit& other, const STime& at);

    // The movie's length as edited; 0 without a movie.
    STime GetLength() const { return GetDuration(); }
    // Segment edits on the movie's edit list (results also in m_err): 0, or
    // -2010 without a movie, -50 for a range outside the movie.
    // Removes the range's time; what follows moves up.
    short DeleteSegment(const SRangeTime& range);
    // Removes the range's time and puts empty time of its length in its
    // place, so that what follows keeps its time.
    short ClearSegment(const SRangeTime& range);
    // Inserts empty time of the range's length at its start.
    short InsertSegment(const SRangeTime& range);
    // Inserts the movie's own media of `source` at `at`.
    short InsertMediaSegment(const SRangeTime& source, const STime& at);
    // Gives the range the new length; only empty time can be scaled (-50
    // for a range holding media).
    short ScaleSegment(const SRangeTime& range, const STime& newLength);

    // The movie's current time and selection (a range of the movie), and a
    // time base that runs from the current time at rate 1 while playing. No
    // picture or sound is output here: that is the movie controller's work.
    virtual STime GetTime() const;
    virtual void SetTime(const STime& t);
    virtual void SetSelection(const STime& start, const STime& length);
    void GetSelection(SRangeTime& range) const;
    virtual void Stop();
    // Starts the time base at `from` (a negative start: the current time);
    // a positive `to` is ignored.
    virtual void Play(const STime& from, const STime& to);
    virtual bool IsPlaying() const;

    // The file's extension made right for the file type ('WAVE' wav, 'AIFF'
    // aif, 'MooV' mov, 'mpg4' mp4, 'OggS' ogg, 'snd ' raw); other types
    // leave it.
    static void ValidateFileExtension(SFileSpec& file, uint32_t fileType);
    static void SetNonQTExportBox(ExportBox box) { ExportBoxFunction() = std::move(box); }
    // Reports a long operation's progress to the registered progress box;
    // without enable the movie reports none.
    void EnableProgressBox(bool enable, bool canCancel);
    // Writes the movie as edited to dest as the file type, through the
    // exporter (its sound description and settings; null: a fresh one of the
    // file type). With showDialog the exporter's settings box is shown when
    // SQuickTime::GetUseQTExportBox() is true, else the application's export
    // box. The file is written beside dest under a temporary name and
    // replaces dest only when the export succeeded; a failed or cancelled
    // export leaves dest as it was and no file behind. 0; kUserCanceledErr cancelled
    // (box or progress); -2010 without a movie; -50 for a file type no
    // exporter takes; the exporter's codes otherwise (SMovieExport.h), and
    // the Ogg codec's for 'OggS'.
    short Export(SFileSpec& dest, bool showDialog, uint32_t fileType, SQTExportComponent* exporter);

    // Reads the sound of the range (with 100 ticks of margin each side) of
    // the movie as edited, through the shared sound exporter set to the
    // package's format (16-bit, one or two channels, its rate), into the
    // package's buffer: the sound header, then the frames; the package's
    // frame 0 is the range's start. A null track takes the sound of the
    // enabled sound tracks mixed. The sound exporter is closed afterwards.
    // Returns the length it holds; on any failure a silent package with no
    // frames and 0.
    STime LoadSoundBuffer(const SRangeTime& range, SSoundPackage& package, Track track);
    // The ID of the first sound track that ends before `at` and whose sound
    // description equals desc (or the given track's); -1 when none does.
    long LocateCompatibleSoundTrack(const SSoundDesc& desc, const STime& at) const;
    long LocateCompatibleSoundTrack(Track track, const STime& at) const;

private:
    static ExportBox& ExportBoxFunction();
    short ExportThrough(const SFileSpec& dest, uint32_t fileType, SQTExportComponent& exporter);
    long Ticks(const STime& t) const { return STime2MovieTime(t); }

    Movie m_Movie = nullptr;
    bool m_OwnsMovie = false;
    short m_FileRef = 0;
    std::string m_MovieFile; // UTF-8 path, while m_FileRef is not 0
    bool m_ReportProgress = false;
    int64_t m_Time = 0; // ticks
    int64_t m_SelectionStart = 0;
    int64_t m_SelectionLength = 0;
    bool m_Playing = false;
    std::chrono::steady_clock::time_point m_PlayStarted;
};

// A time range of one movie (not owned), with a track ID.
class SMovieClip : public SRangeTime {
public:
    SMovieClip() { Init(); }
    SMovieClip(const SMovieClip& other) : SRangeTime(other) { CopyClip(other); }
    SMovieClip& operator=(const SMovieClip& other)
    {
        SRangeTime::operator=(other);
        m_Movie = other.m_Movie;
        m_TrackID = other.m_TrackID;
        return *this;
    }
    ~SMovieClip() override = default;

    void Init();
    void SetClip(SMovieEdit& movie, const SRangeTime& range);
    void CopyClip(const SMovieClip& other);
    long GetTrackID() const { return m_TrackID; }
    void SetTrackID(long id) { m_TrackID = id; }
    SMovieEdit* GetMovie() const { return m_Movie; }

private:
    long m_TrackID = 0;
    SMovieEdit* m_Movie = nullptr;
};

// Stops a movie for the length of a scope and puts back its time, and its
// playing by the mode: 0 always resume, 1 never, 2 only if it was playing.
class StMoviePlayState {
public:
    enum : long { kAlwaysResume = 0, kNeverResume = 1, kResumeIfPlaying = 2 };

    StMoviePlayState(SMovieEdit& movie, long mode);
    StMoviePlayState(const StMoviePlayState&) = delete;
    StMoviePlayState& operator=(const StMoviePlayState&) = delete;
    virtual ~StMoviePlayState();

private:
    bool m_WasPlaying = false;
    long m_Mode;
    STime m_SavedTime;
    SMovieEdit* m_Movie = nullptr;
};
