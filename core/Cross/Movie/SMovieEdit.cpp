/*
 * Holds one movie through a raw pointer, and also a shared reference when this object is an owner,
 * and turns edit, playback and export requests in seconds into tick calls on that movie. SetMovie
 * is where the movie changes; it forgets the movie file too, so a file reference has to be set
 * after it. Saving and exporting meet in ExportThrough, which writes through a temporary file and
 * commits or abandons it at the end; a save needs CreateMovieFile first, since that supplies the
 * path. The clip code at the end pastes a time range of one movie into another, and the play state
 * guard stops a movie for a scope and then puts its time and playback back.
 */
#include "SMovieEdit.h"

#include "SBigEndian.h"
#include "SDataBlock.h"
#include "SFileChooser.h"
#include "SFileSpec.h"
#include "SLog.h"
#include "SMessageDialog.h"
#include "SMovieErrors.h"
#include "SMovieExport.h"
#include "SMovieFile.h"
#include "SOggCodec.h"
#include "SProgressBoxBase.h"
#include "SQTExportComponent.h"
#include "SQuickTime.h"
#include "SRawFile.h"
#include "SSafeFileWriter.h"
#include "SSoundPackage.h"
#include "SStringPak.h"
#include "SText.h"
#include "STrackSound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

// One value shared by every SMovieEdit, so a call on another movie overwrites it. AddMovie and
// Export hand their result back without storing it here.
short SMovieEdit::m_err = SMovieErrors::kNoErr;

namespace {

// The 80-bit extended number of a positive whole rate.
void PutExtended(uint8_t* p, long value)
{
    // A value of zero or less leaves all ten bytes zero, which is the number 0 in this format.
    std::memset(p, 0, 10);
    if (value <= 0)
        return;
    // Finds the index of the highest set bit: 44100 lies between 2^15 and 2^16, so the loop stops
    // at 15.
    int exponent = 0;
    while ((uint64_t(value) >> (exponent + 1)) != 0)
        ++exponent;
    // 16383 is the exponent bias, so 44100 stores 16398 (0x400E). The shift below moves the top
    // set bit to bit 63, because this format keeps its leading 1 explicitly; the mantissa of 44100
    // starts with 0xAC44.
    SBigEndian::Put16(p, uint16_t(16383 + exponent));
    SBigEndian::Put64(p + 2, uint64_t(value) << (63 - exponent));
}

// A sound resource header (format 1, one sampled-sound modifier, one buffer
// command pointing at an extended sound header) for 16-bit frames.
void WriteSoundHeader(uint8_t* p, long channels, long rate, long frames)
{
    // The fields not written below stay zero, so kSoundHeaderSize must reach at least past the
    // sample size at bytes 68 and 69.
    std::memset(p, 0, size_t(SMovieEdit::kSoundHeaderSize));
    SBigEndian::Put16(p, 1);                               // format
    SBigEndian::Put16(p + 2, 1);                           // modifiers
    SBigEndian::Put16(p + 4, 5);                           // sampled synthesizer
    SBigEndian::Put32(p + 6, channels == 2 ? 0xC0 : 0x80); // stereo or mono
    SBigEndian::Put16(p + 10, 1);                          // commands
    SBigEndian::Put16(p + 12, 0x8051);                     // buffer command, data offset
    // Counted from the start of the resource; the fields from byte 24 on belong to the sound
    // header that begins at byte 20.
    SBigEndian::Put32(p + 16, 20);                         // where the sound header starts
    SBigEndian::Put32(p + 24, uint32_t(channels));
    // 16.16 fixed point with 16 bits for the whole part, hence the cap at 65535: 48000 becomes
    // 0xBB800000. A higher rate is still held in full by the extended number at byte 46.
    SBigEndian::Put32(p + 28, uint32_t(std::min(rate, 65535L)) << 16);
    p[40] = 0xFF; // extended sound header
    p[41] = 60;   // base frequency
    SBigEndian::Put32(p + 42, uint32_t(frames));
    PutExtended(p + 46, rate);
    SBigEndian::Put16(p + 68, 16); // sample size
}

// The common end of a failed load: the package is left with no items and a zeroed buffer, so that
// sound from an earlier load is not taken for the new one. The zero time tells the caller that
// nothing was loaded.
STime Failed(SSoundPackage& package)
{
    SBufferShorts& buffer = package.GetBuffer();
    buffer.SetHeaderSize(0);
    buffer.SetItemsUsed(0);
    if (buffer.GetPtr())
        std::memset(buffer.GetPtr(), 0, size_t(buffer.Size()));
    return STime(0.0);
}

} // namespace

// With own false the copy is a mere viewer, and somebody else must keep the movie alive. The file
// reference is not copied, so SaveMovieResource on the copy gives kParamErr until it gets a file
// of its own.
SMovieEdit::SMovieEdit(const SMovieEdit& other, bool own)
{
    SetMovie(other.m_Movie, own);
    m_MovieBox = other.m_MovieBox;
    m_UseTempDiskTracks = other.m_UseTempDiskTracks;
}

// The result views the movie without owning it, whatever the other object does, and drops any
// ownership it had before. Unlike the copy constructor, this takes over the file reference and
// path.
SMovieEdit& SMovieEdit::operator=(const SMovieEdit& other)
{
    // Assigning to itself would otherwise let go of its own reference to the movie, perhaps the
    // last one.
    if (this == &other)
        return *this;
    SetMovie(other.m_Movie, false);
    // After SetMovie, which clears both file fields.
    m_FileRef = other.m_FileRef;
    m_MovieFile = other.m_MovieFile;
    m_MovieBox = other.m_MovieBox;
    m_UseTempDiskTracks = other.m_UseTempDiskTracks;
    return *this;
}

SMovieEdit::~SMovieEdit()
{
    SetMovie(nullptr, false);
}

// Null empties the object. With owns true the caller must hold a shared pointer until this
// returns, because the weak reference can be locked only while an owner exists; with owns false
// the movie must be kept alive elsewhere.
void SMovieEdit::SetMovie(Movie movie, bool owns)
{
    // The movie file goes with every change of movie (Set hands it on afterwards).
    CloseFile();
    // Owning shares the reference of the movie's other owners (every movie
    // comes from SMovieMedia's factories, held by reference count); the last
    // owner letting go disposes the old movie.
    m_Owner = movie && owns ? movie->weak_from_this().lock() : nullptr;
    m_Movie = movie;
    // Without a movie the last box is kept.
    if (movie)
        m_MovieBox = movie->GetBox();
    MovieChanged();
}

// With take, both the ownership and the movie file move over, so that one object remains in charge
// of saving; the other goes on as a viewer without a file. Without take this object just views the
// movie. A source that owns nothing can still hand over its file.
void SMovieEdit::Set(SMovieEdit& other, bool take)
{
    const bool owns = take && other.m_Owner != nullptr;
    const short fileRef = other.m_FileRef;
    const std::string movieFile = other.m_MovieFile;
    if (owns) {
        // The ownership moves over: the other keeps viewing the movie.
        std::shared_ptr<SMovieMedia> moved = std::move(other.m_Owner);
        // The local pointer keeps the movie alive here, in the moment when neither object owns it.
        SetMovie(other.m_Movie, false);
        m_Owner = std::move(moved);
    } else {
        SetMovie(other.m_Movie, false);
    }
    if (take && fileRef != 0) {
        m_FileRef = fileRef;
        m_MovieFile = movieFile;
        other.CloseFile();
    }
}

void SMovieEdit::New()
{
    std::shared_ptr<SMovieMedia> movie = SMovieMedia::NewEmpty();
    movie->CountAsOpen();
    // The local shared pointer is what lets SetMovie find an owner to share; it goes out of scope
    // once the object holds its own reference.
    SetMovie(movie.get(), true);
}

// Checks the destination and starts an empty movie; the disk is not written to until
// SaveMovieResource. The previous movie is disposed before the checks, so it is gone even when
// they fail.
short SMovieEdit::CreateMovieFile(const SFileSpec& spec, uint32_t /*creator*/, uint32_t /*unused*/)
{
    Dispose();
    const SFileSpec folder = spec.GetSpecNoFileName();
    if (!spec.IsValid() || spec.GetFileName().IsEmpty() || !folder.Exists() || !folder.IsFolder())
        m_err = SMovieErrors::kFileNotFoundErr;
    else if ((spec.Exists() && (!spec.IsFile() || !spec.IsWritable())) || !folder.IsWritable())
        m_err = ::kFileLockedErr;
    else
        m_err = SMovieErrors::kNoErr;
    if (m_err != SMovieErrors::kNoErr)
        return m_err;
    New();
    static short s_LastFileRef = 0;
    // 0 means no movie file, so the counter goes from SHRT_MAX back to 1 and skips both 0 and the
    // negative numbers.
    s_LastFileRef = short(s_LastFileRef == SHRT_MAX ? 1 : s_LastFileRef + 1);
    // Has to follow New, whose SetMovie resets the reference and the path.
    m_FileRef = s_LastFileRef;
    m_MovieFile = spec.GetPath().ToUTF8();
    return m_err;
}

// Works for a movie whose file came from CreateMovieFile, directly or handed on by Set or an
// assignment. A movie from Open has no file reference and gives kParamErr. It goes to
// ExportThrough directly, so no box is shown and the file name stays as given.
short SMovieEdit::SaveMovieResource(short /*resID*/)
{
    if (!m_Movie)
        m_err = SMovieErrors::kInvalidMovieErr;
    else if (m_FileRef == 0)
        m_err = SMovieErrors::kParamErr;
    else {
        SQTExportComponent exporter(MakeFourCharCode("MooV"));
        m_err = exporter.IsOpen()
                    ? ExportThrough(SFileSpec(SString::FromUTF8(m_MovieFile)), MakeFourCharCode("MooV"), exporter, true)
                    : short(SMovieErrors::kNoCodecErr);
    }
    return m_err;
}

// Just forgets the reference and the path; there is no open file behind them. SaveMovieResource
// gives kParamErr afterwards.
void SMovieEdit::CloseFile()
{
    m_FileRef = 0;
    m_MovieFile.clear();
}

// Searches from the first track again after each removal, because removing a track shifts the
// positions of those behind it. Type 0 matches every track; without a movie no track is found and
// nothing happens.
void SMovieEdit::StripTracks(uint32_t mediaType)
{
    while (Track track = GetNextTrack(nullptr, mediaType))
        m_Movie->DisposeTrack(track);
}

// The selection is set to an empty one at the insertion point before the movies are checked, so it
// moves even if adding the tracks fails. The error goes to the caller alone; m_err keeps its
// value.
short SMovieEdit::AddMovie(const SMovieEdit& other, const STime& at)
{
    SetSelection(at, STime(0.0));
    if (!m_Movie || !other.m_Movie)
        return SMovieErrors::kInvalidMovieErr;
    return m_Movie->AddTracks(*other.m_Movie, Ticks(at));
}

// The previous movie is disposed first, so a failed open leaves the object without one.
short SMovieEdit::Open(const SFileSpec& file, bool /*resolve*/)
{
    Dispose();
    std::shared_ptr<SMovieMedia> movie;
    m_err = SMovieMedia::Open(file, movie);
    if (m_err == SMovieErrors::kNoErr && movie) {
        movie->CountAsOpen();
        SetMovie(movie.get(), true);
    }
    return m_err;
}

STime SMovieEdit::GetDuration() const
{
    return m_Movie ? MovieTime2STime(long(m_Movie->GetDuration())) : STime(0.0);
}

long SMovieEdit::NumTracks() const
{
    return m_Movie ? m_Movie->TrackCount() : 0;
}

// Track positions run from 1, and type 0 counts tracks of every type.
long SMovieEdit::NumTracks(uint32_t mediaType) const
{
    long count = 0;
    for (long i = 1; i <= NumTracks(); ++i)
        if (mediaType == 0 || m_Movie->TrackAt(i)->mediaType == mediaType)
            ++count;
    return count;
}

// Start with an index of 0 and pass the same variable again: it holds the position of the track
// last found, and returns to 0 at the end. With sound tracks at positions 2 and 5 it goes 0, 2, 5,
// 0, so a call after the null result starts over. Without an index the first match is returned
// each time.
Track SMovieEdit::GetNextTrack(long* index, uint32_t mediaType) const
{
    for (long i = (index ? *index : 0) + 1; i <= NumTracks(); ++i) {
        Track track = m_Movie->TrackAt(i);
        if (track && (mediaType == 0 || track->mediaType == mediaType)) {
            if (index)
                *index = i;
            return track;
        }
    }
    if (index)
        *index = 0;
    return nullptr;
}

// Exports the range with some padding into memory, copies it behind a sound header into the
// package's buffer, and then enlarges the header size so that the items begin at the range's first
// frame. Returns the time loaded, which is shorter than the range when the movie ends earlier, and
// zero on failure.
STime SMovieEdit::LoadSoundBuffer(const SRangeTime& range, SSoundPackage& package, Track track)
{
    // The shared sound exporter, set to the package's description, writes
    // the stretch as raw 16-bit frames.
    const SQTExporterInstance* exporter = package.Is_16Bit() ? SQuickTime::GetSoundExporter(package) : nullptr;
    if (!exporter)
        return Failed(package);
    // From here on the shared exporter is in use, so each failure must close it, as the end of the
    // method does on success. The return above had none to close.
    const auto fail = [&package]() {
        SQuickTime::CloseSoundExporter();
        return Failed(package);
    };
    if (!m_Movie || (!track && NumTracks(STrack::kSoundMedia) == 0))
        return fail();
    const long rate = exporter->sampleRate;
    const long channels = exporter->channels;
    constexpr long kPad = 100; // ticks
    // The pad is cut off at the movie's start: a range starting at tick 40 is read from 0, not
    // -60. The lead-in below is therefore computed from readStart and not from kPad.
    const int64_t readStart = std::max<int64_t>(0, Ticks(range.GetStart()) - kPad);
    const int64_t readEnd = std::min<int64_t>(m_Movie->GetDuration(), Ticks(range.GetEnd()) + kPad);

    SMovieExportSettings settings;
    settings.subtype = MakeFourCharCode("snd ");
    settings.soundFormat = MakeFourCharCode("sowt");
    settings.sampleRate = rate;
    settings.channels = int(channels);
    settings.from = readStart;
    // A range that begins beyond the movie's end would otherwise give a negative length.
    settings.length = std::max<int64_t>(0, readEnd - readStart);
    settings.track = track;
    std::vector<uint8_t> sound;
    if (SMovieExportToMemory(*m_Movie, settings, sound, nullptr) != SMovieErrors::kNoErr)
        return fail();
    const long frameBytes = channels * long(sizeof(int16_t));
    // The division drops an incomplete last frame; a stereo frame takes 4 bytes.
    const long frames = long(sound.size()) / frameBytes;

    SBufferShorts& buffer = package.GetBuffer();
    if (!buffer.GetHandle() && !buffer.NewArray(0))
        return fail();
    // A header size from an earlier load may still be set. It goes back to 0 so that base is the
    // first byte of the block, where the new header belongs.
    buffer.SetHeaderSize(0);
    const long bytes = kSoundHeaderSize + frames * frameBytes;
    if (buffer.Resize(bytes) != bytes)
        return fail();
    auto* base = reinterpret_cast<uint8_t*>(buffer.GetPtr());
    WriteSoundHeader(base, channels, rate, frames);
    std::memcpy(base + kSoundHeaderSize, sound.data(), size_t(frames * frameBytes));

    // Frames at the package's rate, counted as the exporter counts them.
    const auto frameAt = [rate](int64_t ticks) {
        return int64_t(std::llround(double(ticks) * double(rate) / 44100.0));
    };
    // Both positions are rounded before subtracting, since the exporter places frames by rounded
    // positions. At 48000, a start at tick 1000 read from tick 900 gives 1088 - 980 = 108 frames,
    // while rounding the 100 ticks by themselves would give 109 and start one frame late.
    const long leadIn = long(std::max<int64_t>(0, frameAt(Ticks(range.GetStart())) - frameAt(readStart)));
    // The export ended before the range begins, so there is nothing to load.
    if (frames < leadIn)
        return fail();
    // The frames behind the lead-in are the limit: a range running past the movie's end gets what
    // is there, without silence added.
    const long count = std::min(frames - leadIn, long(frameAt(Ticks(range.GetLength()))));
    // The lead-in is counted as part of the header, which puts the first item on the range's first
    // frame without moving the data.
    buffer.SetHeaderSize(kSoundHeaderSize + leadIn * frameBytes);
    buffer.SetItemsUsed(std::max(0L, count));
    SQuickTime::CloseSoundExporter();
    return STime::TV2S(int32_t(package.NumFrames()), int32_t(rate));
}

// Looks for the first sound track with the same format that has already ended at the given time,
// so that sound can be appended to it. One tick is taken off the end because the comparison is
// strict: a track ending at tick 1000 qualifies for tick 1000, one ending at 1001 does not.
// Returns -1 when there is none.
long SMovieEdit::LocateCompatibleSoundTrack(const SSoundDesc& desc, const STime& at) const
{
    long index = 0;
    while (Track track = GetNextTrack(&index, STrack::kSoundMedia)) {
        const STrackSound sound(track);
        const STime end = sound.GetEnd() - STime::TV2S(1, int32_t(kStandardTimeScale));
        SSoundDesc own;
        if (end < at && sound.SoundDescription(own) && own == desc)
            return track->trackID;
    }
    return -1;
}

// A track whose format cannot be read matches nothing, so the result is -1.
long SMovieEdit::LocateCompatibleSoundTrack(Track track, const STime& at) const
{
    SSoundDesc desc;
    if (!STrackSound(track).SoundDescription(desc))
        return -1;
    return LocateCompatibleSoundTrack(desc, at);
}

// Where several tracks have something at this time, the first in track order wins.
Track SMovieEdit::GetTrackAtTime(const STime& t, uint32_t mediaType) const
{
    long index = 0;
    while (Track track = GetNextTrack(&index, mediaType))
        if (STrack(track).IsTimeBusyInTrack(t))
            return track;
    return nullptr;
}

short SMovieEdit::DeleteSegment(const SRangeTime& range)
{
    m_err = m_Movie ? m_Movie->DeleteTime(Ticks(range.GetStart()), Ticks(range.GetLength()))
                    : short(SMovieErrors::kInvalidMovieErr);
    return m_err;
}

// Two separate steps: if the empty time cannot be inserted, the cut stays made and the error is
// returned.
short SMovieEdit::ClearSegment(const SRangeTime& range)
{
    // The empty time goes in also where nothing follows, so that the movie keeps its length.
    if (DeleteSegment(range) == SMovieErrors::kNoErr)
        m_err = m_Movie->InsertEmptyTime(Ticks(range.GetStart()), Ticks(range.GetLength()));
    return m_err;
}

// With a source, its range is copied in at the given time. A null source asks for empty time
// instead, and then the range itself says where and how long; the last argument is not used.
short SMovieEdit::InsertSegment(const SRangeTime& range, const SMovieEdit* source, const STime& at)
{
    if (!m_Movie) {
        m_err = SMovieErrors::kInvalidMovieErr;
        return m_err;
    }
    if (source) {
        m_err = source->m_Movie ? m_Movie->InsertMovieTime(*source->m_Movie, Ticks(range.GetStart()),
                                                           Ticks(range.GetLength()), Ticks(at))
                                : short(SMovieErrors::kInvalidMovieErr);
        return m_err;
    }
    // Empty time only inside the movie; past its end nothing is done.
    if (GetLength() > range.GetStart())
        m_err = m_Movie->InsertEmptyTime(Ticks(range.GetStart()), Ticks(range.GetLength()));
    return m_err;
}

short SMovieEdit::InsertMediaSegment(const SRangeTime& source, const STime& at)
{
    m_err = m_Movie ? m_Movie->InsertMediaTime(Ticks(at), Ticks(source.GetStart()), Ticks(source.GetLength()))
                    : short(SMovieErrors::kInvalidMovieErr);
    return m_err;
}

short SMovieEdit::ScaleSegment(const SRangeTime& range, const STime& newLength)
{
    m_err = m_Movie ? m_Movie->ScaleTime(Ticks(range.GetStart()), Ticks(range.GetLength()), Ticks(newLength))
                    : short(SMovieErrors::kInvalidMovieErr);
    return m_err;
}

short SMovieEdit::TrimToRange(const SRangeTime& keep)
{
    if (!m_Movie) {
        m_err = SMovieErrors::kInvalidMovieErr;
        return m_err;
    }
    const int64_t length = m_Movie->GetDuration();
    // The end is clamped to the movie first and the start to that end, so neither cut can have a
    // negative length. With 1000 ticks and 200 to 700 to keep, 300 go at 700 and then 200 at 0,
    // leaving 500. A range wholly past the end leaves an empty movie.
    const int64_t end = std::clamp<int64_t>(Ticks(keep.GetEnd()), 0, length);
    const int64_t start = std::clamp<int64_t>(Ticks(keep.GetStart()), 0, end);
    // The tail first, so that the first cut does not move the second.
    m_err = m_Movie->DeleteTime(end, length - end);
    if (m_err == SMovieErrors::kNoErr)
        m_err = m_Movie->DeleteTime(0, start);
    return m_err;
}

STime SMovieEdit::NextMovieEdit(const STime& from) const
{
    return MovieTime2STime(m_Movie ? long(m_Movie->NextEditTime(Ticks(from), true, false)) : -1);
}

STime SMovieEdit::MovieEditRange(const STime& from, SRangeTime& edit) const
{
    const int64_t start = m_Movie ? m_Movie->NextEditTime(Ticks(from), false, true) : -1;
    // A missing movie gives the start -1 and stops at the first test, before the pointer is used.
    // Callers recognise the failure by the negative start of the range, since the return value is
    // the time passed in either way.
    if (start < 0 || Ticks(from) >= m_Movie->GetDuration()) {
        edit.SetRange(STime(-1.0), STime(0.0));
        return from;
    }
    const int64_t next = m_Movie->NextEditTime(start, true, false);
    // Where no further edit follows, the stretch runs to the movie's end.
    edit.SetRange(MovieTime2STime(long(start)), MovieTime2STime(long(next < 0 ? m_Movie->GetDuration() : next)));
    return from;
}

STime SMovieEdit::GetTime() const
{
    return m_Movie ? MovieTime2STime(long(m_Movie->GetCurrentTime())) : STime(0.0);
}

void SMovieEdit::SetTime(const STime& t)
{
    if (m_Movie)
        m_Movie->SetCurrentTime(Ticks(t));
}

void SMovieEdit::SetSelection(const STime& start, const STime& length)
{
    if (m_Movie)
        m_Movie->SetSelection(Ticks(start), Ticks(length));
}

// Without a movie the range becomes an empty one at time 0.
void SMovieEdit::GetSelection(SRangeTime& range) const
{
    int64_t start = 0, length = 0;
    if (m_Movie)
        m_Movie->GetSelection(start, length);
    range.SetStart(MovieTime2STime(long(start)));
    range.SetLength(MovieTime2STime(long(length)));
}

// Takes an end, unlike SetSelection, which takes a length.
void SMovieEdit::SetActiveSegment(const STime& start, const STime& end)
{
    if (m_Movie)
        m_Movie->SetActiveSegment(Ticks(start), Ticks(end - start));
}

// Tells whether the movie was playing before, so that the caller can decide to resume it.
bool SMovieEdit::Stop()
{
    const bool playing = IsPlaying();
    if (playing)
        m_Movie->SetRate(0.0);
    return playing;
}

// An end of 0 means no end: the active segment stays as it is, and a start of -1 then plays on
// from the current time. Play(2, 5) limits playing to that stretch, Play(2, 0) jumps to 2, and
// Play(-1, 0) just resumes. With an end given the start must be a real time, because -1 is not
// treated specially there.
void SMovieEdit::Play(const STime& from, const STime& to)
{
    if (!m_Movie)
        return;
    if (to != STime(0.0)) {
        SetActiveSegment(from, to);
        SetTime(from);
    } else if (from != STime(-1.0)) {
        SetTime(from);
    }
    if (PreparePlay())
        m_Movie->SetRate(1.0);
}

bool SMovieEdit::PlayToggle()
{
    if (IsPlaying())
        Stop();
    else
        Play(STime(-1.0), STime(0.0));
    return IsPlaying();
}

bool SMovieEdit::PreparePlay()
{
    return m_Movie != nullptr;
}

bool SMovieEdit::IsPlaying() const
{
    return m_Movie && m_Movie->IsRunning();
}

// Blocks the calling thread until the movie no longer runs, so something must bring it to a stop,
// such as the end of its active segment.
void SMovieEdit::TaskToEnd()
{
    while (IsPlaying()) {
        Idle();
        int64_t first = 0, last = 0;
        m_Movie->GetActiveSegment(first, last);
        const int64_t left = std::abs(last - m_Movie->GetCurrentTime());
        // Sleeps for the time left, but between 1 and 20 ms: with half a second left it wakes
        // every 20 ms to give the movie a turn, and with 5 ms left it sleeps about 5 ms and does
        // not overshoot by much.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::clamp<int64_t>(left * 1000000 / kStandardTimeScale, 1000, 20000)));
    }
}

void SMovieEdit::Idle()
{
    if (m_Movie)
        MovieChanged();
}

long SMovieEdit::GetMovieLoadState()
{
    Idle();
    return m_Movie ? kMovieLoadStateComplete : kMovieLoadStateError;
}

// Fixed steps for the load states and not a measured share; -1 keeps an error apart from 0
// percent.
long SMovieEdit::GetMovieLoadPercent()
{
    switch (GetMovieLoadState()) {
    case kMovieLoadStateError:
        return -1;
    case 10000: // playable
        return 30;
    case 20000: // play-through possible
        return 60;
    case kMovieLoadStateComplete:
        return 100;
    default:
        return 0;
    }
}

bool SMovieEdit::WaitUntilMovieLoadCompleted()
{
    // Every file is read from local storage: an open movie is whole at once,
    // and without one there is nothing to wait for.
    return GetMovieLoadState() >= kMovieLoadStateComplete;
}

void SMovieEdit::SetDisplayOffscreen()
{
    if (m_Movie)
        m_Movie->SetOffscreen(true);
}

// A null box moves the present one to the origin and keeps its size. Either way the movie is taken
// out of offscreen display, which undoes SetDisplayOffscreen.
void SMovieEdit::SetMovieBox(const SMovieMedia::Box* box)
{
    if (!m_Movie)
        return;
    SMovieMedia::Box placed = box ? *box : m_Movie->GetBox();
    if (!box) {
        // The far edges must be reduced before left and top are cleared: left 10, top 20, right
        // 330, bottom 260 becomes 0, 0, 320, 240.
        placed.right -= placed.left;
        placed.bottom -= placed.top;
        placed.left = placed.top = 0;
    }
    m_Movie->SetBox(placed);
    m_Movie->SetOffscreen(false);
    m_MovieBox = placed;
    MovieChanged();
}

// Measures the first sound track that has sound at the current time, not a mix of all; both levels
// are 0 when there is none.
void SMovieEdit::MeterLevel(long& left, long& right) const
{
    left = right = 0;
    if (Track track = GetTrackAtTime(GetTime(), STrack::kSoundMedia))
        STrackSound(track).MeterLevel(left, right);
}

// Says no just for an AVI file whose handler code is one of three DV codes. A file that cannot be
// opened, is too short or cannot be read counts as supported, so the actual open reports what is
// wrong with it.
bool SMovieEdit::IsSupportedFileFormat(const SFileSpec& file)
{
    if (file.GetFileNameExtension().CompareIgnoreCase(SString(u"avi")) != 0)
        return true;
    SRawFile raw;
    if (!raw.Open(kReadPermission, true, file))
        return true;
    constexpr int64_t kHandlerOffset = 112; // the first stream header's handler code in a plain AVI file
    SDataBlock code;
    if (raw.GetFileSize() <= kHandlerOffset || !raw.SetPos(kHandlerOffset) || raw.Read(code, 4, true) != 4)
        return true;
    const std::string handler(reinterpret_cast<const char*>(code.GetPtr()), 4);
    return handler != "dvsd" && handler != "dv25" && handler != "CDVC";
}

short SMovieEdit::IsSupportedVideoCodec()
{
    Idle();
    Track video = GetFirstVideoTrack();
    if (!video)
        return SMovieErrors::kNoErr;
    SString name;
    SFileSpec spec;
    STrack track(video);
    // The format of the media's last sample description: the stream it plays last.
    uint32_t format = track.GetDataFormat(name);
    // Runs through all edits without stopping, so the last piece that comes from a file decides
    // both format and path. Pieces held in memory have no file and are passed over.
    for (const SMovieMedia::Segment& segment : video->edits)
        if (segment.media && !segment.media->InMemory()) {
            format = segment.media->dataFormat;
            spec = SFileSpec(SString::FromUTF8(segment.media->path));
        }
    if (spec.GetPath().IsEmpty())
        track.GetTrackSpec(&spec);
    // DV video is refused in an AVI file alone; the same format in another kind of file passes.
    if (format == MakeFourCharCode("dvc ") && spec.GetFileNameExtension() == SString(u"avi"))
        return SMovieErrors::kNoCodecErr;
    return SMovieErrors::kNoErr;
}

// Replaces the extension to suit the type: "clip.mov" as AIFF becomes "clip.aif". A "kds" file
// saved as WAVE keeps its name. A type missing from the table loses its extension altogether,
// while type 0 is listed and gives "avi".
void SMovieEdit::ValidateFileExtension(SFileSpec& file, uint32_t fileType)
{
    if (fileType == MakeFourCharCode("WAVE") && file.GetFileNameExtension().CompareIgnoreCase(SString(u"kds")) == 0)
        return;
    static const struct {
        uint32_t type;
        const char16_t* extension;
    } kExtensions[] = {
        {MakeFourCharCode("MooV"), u"mov"},
        {MakeFourCharCode("AIFF"), u"aif"},
        {MakeFourCharCode("OggS"), u"ogg"},
        {MakeFourCharCode("VfW "), u"avi"},
        {0, u"avi"},
        {MakeFourCharCode("WAVE"), u"wav"},
        {MakeFourCharCode("mpg4"), u"mp4"},
    };
    const SString base = file.GetFileNameNoExtension();
    for (const auto& entry : kExtensions)
        if (entry.type == fileType) {
            file.SetFileName(base + SString(u".") + SString(entry.extension));
            return;
        }
    file.SetFileName(base);
}

// The way back from extension to type, ignoring case. 0 means unknown here, whereas
// ValidateFileExtension reads 0 as an AVI file, so callers must test for it before using the
// result.
uint32_t SMovieEdit::FileTypeForExtension(const SString& extension)
{
    static const struct {
        const char16_t* extension;
        uint32_t type;
    } kTypes[] = {
        {u"mov", MakeFourCharCode("MooV")}, {u"aif", MakeFourCharCode("AIFF")}, {u"aiff", MakeFourCharCode("AIFF")},
        {u"ogg", MakeFourCharCode("OggS")}, {u"avi", MakeFourCharCode("VfW ")}, {u"wav", MakeFourCharCode("WAVE")},
        {u"mp4", MakeFourCharCode("mpg4")},
    };
    for (const auto& entry : kTypes)
        if (extension.CompareIgnoreCase(SString(entry.extension)) == 0)
            return entry.type;
    return 0;
}

// Returns false when the user cancels or the chosen file cannot be written. In the second case the
// caller's file specification already holds the refused choice.
bool SMovieEdit::NonQTExportBox(SFileSpec* file, uint32_t fileType)
{
    if (!file)
        return false;
    const std::unique_ptr<SStringPak> strings =
        SText::Get() ? SText::Get()->GetStringPak("Cross\\Movie\\SMovie") : nullptr;
    SString title = strings ? strings->GetString("NON_QT_EXPORT_SAVING") : SString();
    SFileChooser chooser;
    SFileSpec chosen;
    SString extension = file->GetFileNameExtension();
    if (!extension.IsEmpty()) {
        extension.MakeUpper();
        title = SString::Formatted(title.Str().c_str(), extension);
        chosen = chooser.DesignateFile(nullptr, file->GetPath(), fileType, title);
    } else {
        // Without an extension the box saves a WAV file.
        title = SString::Formatted(title.Str().c_str(), SString(u"WAV"));
        chosen = chooser.DesignateWaveFile(nullptr, file->GetPath(), title);
    }
    if (!chosen.IsValid() || chosen.GetFileName().IsEmpty())
        return false;
    *file = chosen;
    if (chosen.Exists() && !chosen.IsWritable()) {
        if (SMessageDialog* dialog = SMessageDialog::Get())
            dialog->ShowMessage("SM_CANT_SAVE_FILE", kErrTypeReport, SString(), SString(), SString());
        return false;
    }
    return true;
}

void SMovieEdit::InstallNonQTExportBox()
{
    // The extension the user typed can change the type: "x.wav" in a box opened for a movie file
    // makes it a WAVE export. An unknown extension leaves the type alone, and Export then replaces
    // the extension with the fitting one.
    SetNonQTExportBox([](SFileSpec& destination, uint32_t& fileType) {
        if (!NonQTExportBox(&destination, fileType))
            return false;
        // The type the user picked is the one of the extension given.
        if (const uint32_t picked = FileTypeForExtension(destination.GetFileNameExtension()); picked != 0)
            fileType = picked;
        return true;
    });
}

// One function for the whole program, created on first use. While it is empty, Export goes on
// without asking.
SMovieEdit::ExportBox& SMovieEdit::ExportBoxFunction()
{
    static ExportBox box;
    return box;
}

// Turning it off stops the reports of this object; the call to SQuickTime is made just for turning
// it on.
void SMovieEdit::EnableProgressBox(bool enable, bool canCancel)
{
    m_ReportProgress = enable;
    if (enable)
        SQuickTime::UseProgressBox(m_Movie, canCancel);
}

// The destination is changed for the caller too: it receives the type's extension and whatever the
// user picks. Errors are returned and not stored in m_err.
short SMovieEdit::Export(SFileSpec& dest, bool showDialog, uint32_t fileType, SQTExportComponent* exporter)
{
    if (!m_Movie)
        return SMovieErrors::kInvalidMovieErr;
    ValidateFileExtension(dest, fileType);
    SQTExportComponent own;
    // The two boxes come at different points. The program's own box may change the type, so it
    // must run before an exporter is chosen; the other one belongs to the exporter and needs it
    // open.
    const bool qtBox = showDialog && SQuickTime::GetUseQTExportBox();
    if (showDialog && !qtBox) {
        if (const ExportBox& box = ExportBoxFunction(); box && !box(dest, fileType))
            return SMovieErrors::kUserCanceledErr;
        // Once more, because the box may have changed the name or the type.
        ValidateFileExtension(dest, fileType);
    }
    // Type 0 is the type of the extension it gets: a Video for Windows file.
    if (fileType == 0)
        fileType = MakeFourCharCode("VfW ");
    // A given exporter is used with its settings if it is open and made for the final type.
    // Otherwise a local one takes its place with the settings it opens with.
    if (!exporter || !exporter->IsOpen() || exporter->GetSubtype() != fileType) {
        if (!own.Open(fileType))
            return SMovieErrors::kParamErr;
        exporter = &own;
    }
    if (qtBox && !exporter->ShowUserBox(dest.GetFileName()))
        return SMovieErrors::kUserCanceledErr;

    if (const auto strings = SText::Get() ? SText::Get()->GetStringPak("Cross\\Movie\\SMovie") : nullptr)
        SQuickTime::SetProgressString(qtBox ? strings->GetString("EXPORT_SAVING_FILE")
                                            : strings->GetString("EXPORT_SAVING") + dest.GetFileName());
    // Opened after the last early return, so that each open is matched by the close below, whether
    // the export succeeds or not.
    if (m_ReportProgress)
        SQuickTime::CustomProgressProc(m_Movie, SQuickTime::kProgressOpen, 0, 0, 0);
    const short result = ExportThrough(dest, fileType, *exporter);
    if (m_ReportProgress)
        SQuickTime::CustomProgressProc(m_Movie, SQuickTime::kProgressClose, 0, 0x10000, 0);
    return result;
}

namespace {

// A text or tween track as the movie file holds it: its samples in the order
// the track shows them, each piece it shows one sample, and an edit list
// over them.
SMovieFile::MemoryTrack SMovieEditMemoryTrack(const SMovieMedia::TrackMedia& track)
{
    // The track must have a media, as its input map is read without a check.
    SMovieFile::MemoryTrack out;
    out.handler = track.mediaType;
    out.enabled = track.enabled;
    out.userData = track.userData;
    out.inputMap = track.media->inputMap;
    // The position in the new media. It runs on through all pieces, because the samples are
    // written one after another; a stretch shown twice is stored twice.
    int64_t mediaTime = 0;
    // Joins an edit to the previous one where both are empty or where the media simply continues:
    // 100 ticks from 0 followed by 50 from 100 become 150 from 0. A media time of -1 marks empty
    // time, and edits without a length are dropped.
    const auto addEdit = [&out](int64_t duration, int64_t at) {
        if (duration <= 0)
            return;
        if (!out.edits.empty()) {
            SMovieFile::Edit& last = out.edits.back();
            const bool bothEmpty = last.mediaTime < 0 && at < 0;
            const bool continues = last.mediaTime >= 0 && at >= 0 && last.mediaTime + last.duration == at;
            if (bothEmpty || continues) {
                last.duration += duration;
                return;
            }
        }
        out.edits.push_back({duration, at});
    };
    for (const SMovieMedia::Segment& segment : track.edits) {
        const SMovieMedia::Media* media = segment.media.get();
        // A piece without samples in memory becomes empty time of the same length, so that what
        // follows keeps its place.
        if (segment.empty || !media || !media->InMemory()) {
            addEdit(segment.duration, -1);
            continue;
        }
        const int64_t first = mediaTime;
        int64_t shown = 0;
        int64_t at = 0;
        for (const SMovieMedia::Sample& sample : media->samples) {
            // Cuts each sample to the part the piece shows. With two samples of 100 ticks and a
            // piece of 180 from 50, the parts are 50 and 100; the remaining 30 ticks lie past the
            // media and become empty time below.
            const int64_t from = std::max(segment.source, at);
            const int64_t to = std::min(segment.source + segment.duration, at + sample.duration);
            if (from < to) {
                out.samples.push_back({sample.data, to - from, sample.format});
                mediaTime += to - from;
                shown += to - from;
            }
            at += sample.duration;
        }
        addEdit(shown, first);
        addEdit(segment.duration - shown, -1); // past the end of its media
    }
    return out;
}

} // namespace

// Needs a movie and an open exporter, since neither is tested here; both callers see to that. With
// saveTracks the tracks stay separate, and the text and tween tracks are added to the finished
// file in a second step.
short SMovieEdit::ExportThrough(const SFileSpec& dest, uint32_t fileType, SQTExportComponent& exporter, bool saveTracks)
{
    const SQTExporterInstance& instance = *exporter.GetInstance();
    const bool ogg = fileType == MakeFourCharCode("OggS");
    // An Ogg file is the Ogg codec's encoding of a WAV file written first.
    SMovieExportSettings settings;
    settings.subtype = ogg ? MakeFourCharCode("WAVE") : fileType;
    settings.soundFormat = ogg ? MakeFourCharCode("sowt") : instance.dataFormat;
    settings.sampleRate = instance.sampleRate;
    settings.channels = instance.channels;
    std::vector<const SMovieMedia::TrackMedia*> written;
    if (saveTracks) {
        settings.separateTracks = true;
        // The export fills this list with the tracks it wrote; its order gives the track numbers
        // used below.
        settings.written = &written;
    }

    SSafeFileWriter writer;
    if (writer.Begin(dest.GetPath().ToUTF8()) != 0)
        return SMovieErrors::kWritErr;
    const Movie movie = m_Movie;
    const bool report = m_ReportProgress;
    // Turns the share done into 16.16 fixed point, so a half is 32768. An error from the progress
    // call becomes false, which is how a cancel reaches the export; without reports the answer is
    // true.
    const auto progress = [movie, report](double done) {
        return !report ||
               SQuickTime::CustomProgressProc(movie, SQuickTime::kProgressUpdate, 0,
                                              int32_t(std::clamp(done, 0.0, 1.0) * 65536.0), 0) == SMovieErrors::kNoErr;
    };
    short result = SMovieExportTo(*m_Movie, settings, writer.Descriptor(), progress);
    if (result == SMovieErrors::kNoErr && saveTracks) {
        // The tracks in the file's numbering: the written ones first, then
        // the text and tween tracks; references to tracks not saved go.
        std::vector<const SMovieMedia::TrackMedia*> memory;
        for (long i = 1; i <= m_Movie->TrackCount(); ++i) {
            const SMovieMedia::TrackMedia* track = m_Movie->TrackAt(i);
            if (track->mediaType == STrack::kTextMedia || track->mediaType == STrack::kTweenMedia)
                memory.push_back(track);
        }
        // Maps the movie's track IDs to the file's numbers, which start at 1. If tracks 4 and 7
        // were written and track 2 is text, then 4 becomes 1, 7 becomes 2 and 2 becomes 3.
        std::map<long, long> ids;
        for (size_t i = 0; i < written.size(); ++i)
            ids[written[i]->trackID] = long(i + 1);
        for (size_t i = 0; i < memory.size(); ++i)
            ids[memory[i]->trackID] = long(written.size() + i + 1);
        // Used after the map is complete. A reference to a track that is not saved becomes 0 and
        // keeps its place, so the later entries of the list do not move up.
        const auto renumber = [&ids](const std::map<uint32_t, std::vector<long>>& references) {
            std::map<uint32_t, std::vector<long>> out;
            for (const auto& [type, list] : references)
                for (const long id : list)
                    out[type].push_back(ids.count(id) ? ids[id] : 0);
            return out;
        };
        std::vector<SMovieFile::WrittenTrack> writtenTracks;
        for (const SMovieMedia::TrackMedia* track : written)
            writtenTracks.push_back(
                {track->enabled, track->volume, renumber(track->references), track->media->inputMap, track->userData});
        std::vector<SMovieFile::MemoryTrack> memoryTracks;
        for (const SMovieMedia::TrackMedia* track : memory) {
            memoryTracks.push_back(SMovieEditMemoryTrack(*track));
            memoryTracks.back().references = renumber(track->references);
        }
        result = SMovieFile::CompleteMovie(writer.Descriptor(), writtenTracks, memoryTracks, m_Movie->UserData());
    }
    if (result != SMovieErrors::kNoErr) {
        writer.Abandon();
        return result;
    }
    if (!ogg)
        return writer.Commit() == 0 ? SMovieErrors::kNoErr : SMovieErrors::kWritErr;

    // The WAV file stays the writer's temporary, removed whatever happens;
    // the Ogg codec writes the destination under its own temporary name.
    SOggCodec codec;
    codec.SetVorbisQuality(float(instance.vorbisQuality) / 100.0f);
    // Reads the temporary file by its path, so the writer must not abandon it before the encoder
    // has finished.
    result = codec.EncodeFile(SOggCodec::kOutputQualitySource, SFileSpec(SString::FromUTF8(writer.TemporaryPath())),
                              dest, report ? SQuickTime::GetRegisteredProgressBox() : nullptr);
    writer.Abandon();
    return result;
}

void SMovieEdit::LogObject() const
{
    if (!m_Movie)
        return;
    std::string text = "Movie " + m_Movie->GetPath() + ", " + std::to_string(m_Movie->GetDuration()) + " ticks";
    for (long i = 1; i <= m_Movie->TrackCount(); ++i) {
        const SMovieMedia::TrackMedia& track = *m_Movie->TrackAt(i);
        text += "\n  track " + std::to_string(track.trackID) + " '";
        // Writes the media type as its four characters, highest byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            text += char((track.mediaType >> shift) & 0xFF);
        text += track.enabled ? "' on:" : "' off:";
        // A piece of media appears as start+length, for instance [50+120], and empty time with its
        // length alone.
        for (const SMovieMedia::Segment& segment : track.edits)
            text += segment.empty
                        ? " [empty " + std::to_string(segment.duration) + "]"
                        : " [" + std::to_string(segment.source) + "+" + std::to_string(segment.duration) + "]";
    }
    if (SLog* log = SLog::Get())
        log->Log(SString::FromUTF8OrLatin1(text), kLogPlain);
}

void SMovieClip::Init()
{
    SetRange(STime(-1.0), STime(0.0));
    m_TrackID = 0;
    m_Movie = nullptr;
}

// Keeps the address of the movie object and does not own it, so that object must outlive the
// clip's use of it.
void SMovieClip::SetClip(SMovieEdit& movie, const SRangeTime& range)
{
    SetRange(range.GetStart(), range.GetEnd());
    m_Movie = &movie;
}

// The track ID is left out, since it tells where this clip itself was last inserted.
void SMovieClip::CopyClip(const SMovieClip& other)
{
    SetRange(other.GetStart(), other.GetEnd());
    m_Movie = other.m_Movie;
}

// A clip without a movie inserts empty time at its own start instead of at the given time. The
// track ID becomes -1 because the insertion concerns the whole movie and not one track.
short SMovieClip::InsertIntoMovie(SMovieEdit& dest, const STime& at)
{
    const short result = dest.InsertSegment(*this, m_Movie, at);
    m_TrackID = -1;
    return result;
}

// A track ID of -1 asks for a search for a track of the same sound format that is free from that
// time on. If the search or a given ID leads to no track, a new sound track is made.
short SMovieClip::InsertIntoMovieTrack(SMovieEdit& dest, const STime& at, long trackID)
{
    m_TrackID = 0;
    Track source = m_Movie ? m_Movie->GetFirstSoundTrack() : nullptr;
    if (trackID == -1)
        trackID = source ? dest.LocateCompatibleSoundTrack(source, at) : -1;
    Track target = dest.GetMovieTrack(trackID);
    if (!target)
        target = STrack::NewTrack(dest.GetMovie(), STrack::kSoundMedia, SMovieMedia::kTimeScale, 0);
    if (!target)
        return 1;
    // Set before the insertion, so it names the target even if that fails; 0 means that no track
    // could be had.
    m_TrackID = target->trackID;
    return STrack(target).InsertSegment(*this, source, at);
}

// Without a valid movie nothing is recorded, and the destructor then has nothing to restore. The
// movie object must outlive this guard.
StMoviePlayState::StMoviePlayState(SMovieEdit& movie, long mode) : m_Mode(mode)
{
    if (!movie.ValidateMovie())
        return;
    m_Movie = &movie;
    // Both the time and the playing state are taken before the stop, which would change them.
    m_SavedTime = movie.GetTime();
    m_WasPlaying = movie.IsPlaying();
    if (m_WasPlaying)
        movie.Stop();
}

// Asks again whether the movie is valid, because the object may have lost it during the scope.
StMoviePlayState::~StMoviePlayState()
{
    if (!m_Movie || !m_Movie->ValidateMovie())
        return;
    // The time comes first, as the preroll and the resumed playback both start from it. Play with
    // -1 and 0 goes on from there and leaves the active segment alone; a movie already started
    // again within the scope is not started twice.
    m_Movie->SetTime(m_SavedTime);
    m_Movie->Preroll();
    if ((m_Mode == kAlwaysResume || (m_Mode == kResumeIfPlaying && m_WasPlaying)) && !m_Movie->IsPlaying())
        m_Movie->Play(STime(-1.0), STime(0.0));
}
