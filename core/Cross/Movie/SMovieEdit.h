// The system's handle on one movie (SMovieMedia): opening it from a file,
// its tracks, its user data, playing it, editing it, the sound of a stretch
// of it read into a sound package, and export. Every movie it takes runs at
// 44,100 ticks a second.
//
// Ownership: an owning wrapper holds a reference on its movie, which goes
// (and leaves the engine's count of open movies, SQuickTime) when the last
// owner lets go; a viewing wrapper leaves the movie alone. So a copy made
// with ownership (the copy constructor with own, or Set with take) shares
// it: the movie lives as long as any owner does. The plain copy and
// assignment view the movie.
//
// Segment edits change the tracks' edit lists in memory, never a file;
// AddMovie puts another movie's tracks in parallel; InsertSegment with a
// source inserts a stretch of another movie. Export writes the movie as
// edited to a new file through an export component (SQTExportComponent). A
// movie made by CreateMovieFile has a movie file of its own, written by
// SaveMovieResource with every track as it is. m_err keeps the last result
// of Open, CreateMovieFile, SaveMovieResource, TrimToRange and of the
// segment edits.
//
// Playing runs the movie's time base (shared by every view of the movie)
// within its active segment; the picture and sound are the movie
// controller's (SMovieController). One thread at a time: the UI thread.
#pragma once

#include "SRangeTime.h"
#include "STrack.h"

#include <functional>
#include <memory>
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
    // GetMovieLoadState's answers.
    static constexpr long kMovieLoadStateError = -1;
    static constexpr long kMovieLoadStateComplete = 100000;

    static short m_err;

    SMovieEdit() = default;
    // Takes the movie and owns it.
    explicit SMovieEdit(Movie movie) { SetMovie(movie, true); }
    // Views the other's movie.
    SMovieEdit(const SMovieEdit& other) : SMovieEdit(other, false) {}
    // Takes the other's movie, sharing its ownership with own.
    SMovieEdit(const SMovieEdit& other, bool own);
    // Views the other's movie: the file reference, box and temporary-track
    // flag are copied; ownership stays with the other.
    SMovieEdit& operator=(const SMovieEdit& other);
    ~SMovieEdit() override;

    // The application's own export box: it may change the destination and
    // the file type; false when the user cancelled. Installed by the program
    // (InstallNonQTExportBox); tests install their own.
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
    // QuickTime movie: each sound track (16-bit PCM) and the first enabled
    // picture track (copied or re-encoded) flattened along their edit lists,
    // the text and tween tracks with their samples and edit lists, every
    // track's enable flag, volume, references, input map and user data, and
    // the movie's user data; the file is replaced only when the whole write
    // succeeded. The resource ID is not used: the file holds one movie. 0;
    // -50 without a movie file or with no track to write; -2010 without a
    // movie; the export's codes otherwise.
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
    Movie GetMovie(bool = false) const { return m_Movie; }
    bool OwnsMovie() const { return m_Owner != nullptr; }
    STime GetDuration() const;
    // Every movie it takes runs at 44,100 ticks a second already; kept for
    // the callers that ask for it.
    void SetStandardTimeScale() {}
    bool GetUseTempDiskTracks() const { return m_UseTempDiskTracks; }
    void SetUseTempDiskTracks(bool use) { m_UseTempDiskTracks = use; }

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
    // With a source: inserts the source movie's [range start, range end) at
    // `at` (its tracks go into this movie's tracks of their kinds, new tracks
    // where there are none). Without one: empty time of the range's length at
    // the range's start when the movie reaches past it; otherwise nothing is
    // done and the earlier m_err is returned.
    short InsertSegment(const SRangeTime& range, const SMovieEdit* source, const STime& at);
    // Inserts the movie's own media of `source` at `at`.
    short InsertMediaSegment(const SRangeTime& source, const STime& at);
    // Gives the range the new length; only empty time can be scaled (-50
    // for a range holding media).
    short ScaleSegment(const SRangeTime& range, const STime& newLength);
    // Keeps only the range: the tail goes first, then the head.
    short TrimToRange(const SRangeTime& keep);
    // The start of the next edit of any track after `from`; -1/44100 s when
    // there is none.
    STime NextMovieEdit(const STime& from) const;
    // edit becomes the edit holding `from`: from its start to the start of
    // the next (the movie's end after the last); start -1 s and end 0 when
    // there is none. Returns from.
    STime MovieEditRange(const STime& from, SRangeTime& edit) const;

    // The movie's time base (see above).
    virtual STime GetTime() const;
    virtual void SetTime(const STime& t);
    // The selection: start and length (SMovieController takes an end).
    virtual void SetSelection(const STime& start, const STime& length);
    void SetSelection(const SRangeTime& range) { SetSelection(range.GetStart(), range.GetLength()); }
    void SetSelectionAll() { SetSelection(STime(0.0), GetLength()); }
    void GetSelection(SRangeTime& range) const;
    // Only [start, end) plays (also when end is before the current time).
    void SetActiveSegment(const STime& start, const STime& end);
    // Stops the time base; whether it was playing.
    virtual bool Stop();
    // With `to` not 0: [from, to) becomes the active segment and the movie
    // goes to `from`; otherwise a `from` other than -1 s moves it there. Then
    // it starts when PreparePlay agrees: it plays to the active segment's
    // end. Play(-1 s, 0) plays on from where it stands.
    virtual void Play(const STime& from, const STime& to);
    // Play(0, 0).
    void PlayStart() { Play(STime(0.0), STime(0.0)); }
    // Stops a playing movie, starts a stopped one; whether it plays afterwards.
    bool PlayToggle();
    // Gets the movie ready to play from where it stands: true (the sound and
    // tween tracks are read as they play, nothing is to be loaded first)
    // with a movie, false without.
    virtual bool PreparePlay();
    // Prepares playing from the current time; the same answer.
    bool Preroll() { return PreparePlay(); }
    virtual bool IsPlaying() const;
    // Gives the movie its turn while it plays until it stops (blocks the caller).
    void TaskToEnd();
    // Gives the movie its turn: the views of it draw what changed.
    virtual void Idle();
    // Asks the views of the movie to draw it again.
    void UpdateMovie() { MovieChanged(); }

    // The movie's load state: complete once it is open (every file it reads
    // is local); kMovieLoadStateError without a movie.
    long GetMovieLoadState();
    // -1 for an error, 100 complete, 60 play-through possible, 30 playable, else 0.
    long GetMovieLoadPercent();
    bool IsMovieLoadComplete() { return GetMovieLoadState() >= kMovieLoadStateComplete; }
    bool WaitUntilMovieLoadCompleted();

    // Shows the movie in the offscreen world: no view draws it.
    void SetDisplayOffscreen();
    // Where the movie is shown (left, top, right, bottom); null puts the
    // current box at the origin.
    void SetMovieBox(const SMovieMedia::Box* box);
    SMovieMedia::Box GetMovieBox() const { return m_MovieBox; }
    // The sound level at the current time of the first sound track that
    // plays there (STrackSound::MeterLevel); 0 and 0 without one.
    void MeterLevel(long& left, long& right) const;

    // Whether the sound loader may read the file through the movie engine:
    // false for an ".avi" file (any letter case) whose first stream's handler
    // code (bytes 112 to 115) says DV ("dvsd", "dv25", "CDVC"); true for
    // every other file and for an AVI file that cannot be read.
    static bool IsSupportedFileFormat(const SFileSpec& file);
    // The movie's status, or -8961 when its first picture track is DV
    // ('dvc ') read from an ".avi" file; 0 otherwise.
    short IsSupportedVideoCodec();

    // The file's extension made right for the file type: 'MooV' ".mov",
    // 'AIFF' ".aif", 'OggS' ".ogg", 'VfW ' and 0 ".avi", 'WAVE' ".wav",
    // 'mpg4' ".mp4"; any other type takes the extension off. A ".kds" file
    // exported as 'WAVE' keeps its name (library audio is WAV inside).
    static void ValidateFileExtension(SFileSpec& file, uint32_t fileType);
    static void ValidateFileExtension(SFileSpec* file, uint32_t fileType) { ValidateFileExtension(*file, fileType); }
    // The file type an extension stands for (the table above); 0 for none.
    static uint32_t FileTypeForExtension(const SString& extension);
    // The system's own save box for an export (SFileChooser): titled with
    // "NON_QT_EXPORT_SAVING" of "Cross\Movie\SMovie", it proposes the file's
    // name and folder; the chosen file replaces spec. False when the user
    // cancelled, or (after "SM_CANT_SAVE_FILE") chose a file that is locked.
    static bool NonQTExportBox(SFileSpec* file, uint32_t fileType);
    // Makes NonQTExportBox the application's export box, the file type
    // following the extension of the file chosen.
    static void InstallNonQTExportBox();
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

    // Writes the movie's tracks and edits to the log (a diagnostic).
    void LogObject() const;

private:
    static ExportBox& ExportBoxFunction();
    short ExportThrough(const SFileSpec& dest, uint32_t fileType, SQTExportComponent& exporter,
                        bool saveTracks = false);
    long Ticks(const STime& t) const { return STime2MovieTime(t); }

    Movie m_Movie = nullptr;
    std::shared_ptr<SMovieMedia> m_Owner; // while owning
    short m_FileRef = 0;
    std::string m_MovieFile; // UTF-8 path, while m_FileRef is not 0
    bool m_ReportProgress = false;
    bool m_UseTempDiskTracks = false;
    SMovieMedia::Box m_MovieBox;
};

// A time range of one movie (not owned), with the ID of the track it went into.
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

    // Inserts the clip into the movie at `at` (InsertSegment with the clip's
    // movie as source); the track ID becomes -1.
    short InsertIntoMovie(SMovieEdit& dest, const STime& at);
    // Inserts the sound of the clip (its movie's first sound track) into one
    // sound track of dest: trackID, or with -1 the first that ends before
    // `at` and plays the same sound format, or a new sound track when there
    // is no such track. The track ID becomes the track's. 0, 1 when no track
    // could be had, or the insertion's code.
    short InsertIntoMovieTrack(SMovieEdit& dest, const STime& at, long trackID);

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
