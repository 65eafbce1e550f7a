#include "SMovieEdit.h"

#include "SBigEndian.h"
#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SMovieExport.h"
#include "SOggCodec.h"
#include "SProgressBoxBase.h"
#include "SQTExportComponent.h"
#include "SQuickTime.h"
#include "SSafeFileWriter.h"
#include "SSoundPackage.h"
#include "SText.h"
#include "STrackSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

short SMovieEdit::m_err = SMovieErrors::kNoErr;

namespace {

// The 80-bit extended number of a positive whole rate.
void PutExtended(uint8_t* p, long value)
{
    std::memset(p, 0, 10);
    if (value <= 0)
        return;
    int exponent = 0;
    while ((uint64_t(value) >> (exponent + 1)) != 0)
        ++exponent;
    SBigEndian::Put16(p, uint16_t(16383 + exponent));
    SBigEndian::Put64(p + 2, uint64_t(value) << (63 - exponent));
}

// A sound resource header (format 1, one sampled-sound modifier, one buffer
// command pointing at an extended sound header) for 16-bit frames.
void WriteSoundHeader(uint8_t* p, long channels, long rate, long frames)
{
    std::memset(p, 0, size_t(SMovieEdit::kSoundHeaderSize));
    SBigEndian::Put16(p, 1);                               // format
    SBigEndian::Put16(p + 2, 1);                           // modifiers
    SBigEndian::Put16(p + 4, 5);                           // sampled synthesizer
    SBigEndian::Put32(p + 6, channels == 2 ? 0xC0 : 0x80); // stereo or mono
    SBigEndian::Put16(p + 10, 1);                          // commands
    SBigEndian::Put16(p + 12, 0x8051);                     // buffer command, data offset
    SBigEndian::Put32(p + 16, 20);                         // where the sound header starts
    SBigEndian::Put32(p + 24, uint32_t(channels));
    SBigEndian::Put32(p + 28, uint32_t(std::min(rate, 65535L)) << 16);
    p[40] = 0xFF; // extended sound header
    p[41] = 60;   // base frequency
    SBigEndian::Put32(p + 42, uint32_t(frames));
    PutExtended(p + 46, rate);
    SBigEndian::Put16(p + 68, 16); // sample size
}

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

SMovieEdit::~SMovieEdit()
{
    SetMovie(nullptr, false);
}

void SMovieEdit::SetMovie(Movie movie, bool owns)
{
    if (m_OwnsMovie && m_Movie && m_Movie != movie) {
        delete m_Movie;
        SQuickTime::DecrementMovieCount();
    }
    m_Movie = movie;
    m_OwnsMovie = owns && movie != nullptr;
    MovieChanged();
}

void SMovieEdit::Set(SMovieEdit& other, bool take)
{
    const bool owns = take && other.m_OwnsMovie;
    if (take)
        other.m_OwnsMovie = false;
    SetMovie(other.m_Movie, owns);
}

short SMovieEdit::Open(const SFileSpec& file, bool /*resolve*/)
{
    Dispose();
    std::unique_ptr<SMovieMedia> movie;
    m_err = SMovieMedia::Open(file, movie);
    if (m_err == SMovieErrors::kNoErr && movie) {
        SQuickTime::IncrementMovieCount();
        SetMovie(movie.release(), true);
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

long SMovieEdit::NumTracks(uint32_t mediaType) const
{
    long count = 0;
    for (long i = 1; i <= NumTracks(); ++i)
        if (mediaType == 0 || m_Movie->TrackAt(i)->mediaType == mediaType)
            ++count;
    return count;
}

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

STime SMovieEdit::LoadSoundBuffer(const SRangeTime& range, SSoundPackage& package, Track track)
{
    // The shared sound exporter, set to the package's description, gives the
    // format the sound is read in.
    const SQTExporterInstance* exporter = package.Is_16Bit() ? SQuickTime::GetSoundExporter(package) : nullptr;
    if (!m_Movie || !exporter)
        return Failed(package);
    const long rate = exporter->sampleRate;
    const long channels = exporter->channels;
    std::vector<Track> tracks;
    if (track) {
        tracks.push_back(track);
    } else {
        long index = 0;
        while (Track sound = GetNextTrack(&index, STrack::kSoundMedia))
            tracks.push_back(sound);
    }
    if (tracks.empty())
        return Failed(package);

    const STime pad = STime::TV2S(100, int32_t(kStandardTimeScale));
    const STime readStart = std::max(STime(0.0), range.GetStart() - pad);
    const STime readEnd = std::min(GetDuration(), range.GetEnd() + pad);
    const long first = readStart.GetTimeValue(int32_t(rate));
    const long frames = std::max(0L, readEnd.GetTimeValue(int32_t(rate)) - first);

    // The sound of every track read, mixed with clipping.
    std::vector<int32_t> mix(size_t(frames * channels), 0);
    std::vector<int16_t> sound;
    for (Track t : tracks) {
        if (m_Movie->DecodeSound(*t, STime2MovieTime(readStart), frames, int(rate), int(channels), sound) !=
            SMovieErrors::kNoErr)
            return Failed(package);
        for (size_t s = 0; s < mix.size(); ++s)
            mix[s] += sound[s];
    }

    SBufferShorts& buffer = package.GetBuffer();
    if (!buffer.GetHandle() && !buffer.NewArray(0))
        return Failed(package);
    buffer.SetHeaderSize(0);
    const long bytes = kSoundHeaderSize + frames * channels * long(sizeof(int16_t));
    if (buffer.Resize(bytes) != bytes)
        return Failed(package);
    auto* base = reinterpret_cast<uint8_t*>(buffer.GetPtr());
    WriteSoundHeader(base, channels, rate, frames);
    auto* samples = reinterpret_cast<int16_t*>(base + kSoundHeaderSize);
    for (size_t s = 0; s < mix.size(); ++s)
        samples[s] = int16_t(std::clamp(mix[s], -32768, 32767));

    const long leadIn = std::max(0L, range.GetStart().GetTimeValue(int32_t(rate)) - first);
    if (frames < leadIn)
        return Failed(package);
    const long count = std::min(frames - leadIn, long(range.GetLength().GetTimeValue(int32_t(rate))));
    buffer.SetHeaderSize(kSoundHeaderSize + leadIn * channels * long(sizeof(int16_t)));
    buffer.SetItemsUsed(std::max(0L, count));
    return STime::TV2S(int32_t(package.NumFrames()), int32_t(rate));
}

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

long SMovieEdit::LocateCompatibleSoundTrack(Track track, const STime& at) const
{
    SSoundDesc desc;
    if (!STrackSound(track).SoundDescription(desc))
        return -1;
    return LocateCompatibleSoundTrack(desc, at);
}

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

short SMovieEdit::ClearSegment(const SRangeTime& range)
{
    if (DeleteSegment(range) == SMovieErrors::kNoErr)
        InsertSegment(range);
    return m_err;
}

short SMovieEdit::InsertSegment(const SRangeTime& range)
{
    m_err = m_Movie ? m_Movie->InsertEmptyTime(Ticks(range.GetStart()), Ticks(range.GetLength()))
                    : short(SMovieErrors::kInvalidMovieErr);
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

STime SMovieEdit::GetTime() const
{
    if (!m_Movie)
        return STime(0.0);
    int64_t t = m_Time;
    if (m_Playing) {
        const auto elapsed = std::chrono::steady_clock::now() - m_PlayStarted;
        t += std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * kStandardTimeScale / 1000000;
    }
    return MovieTime2STime(long(std::min(t, m_Movie->GetDuration())));
}

void SMovieEdit::SetTime(const STime& t)
{
    if (!m_Movie)
        return;
    m_Time = std::clamp<int64_t>(Ticks(t), 0, m_Movie->GetDuration());
    if (m_Playing)
        m_PlayStarted = std::chrono::steady_clock::now();
}

void SMovieEdit::SetSelection(const STime& start, const STime& length)
{
    m_SelectionStart = Ticks(start);
    m_SelectionLength = std::max(0L, Ticks(length));
}

void SMovieEdit::GetSelection(SRangeTime& range) const
{
    range.SetStart(MovieTime2STime(long(m_SelectionStart)));
    range.SetLength(MovieTime2STime(long(m_SelectionLength)));
}

void SMovieEdit::Stop()
{
    if (!m_Playing)
        return;
    const STime now = GetTime();
    m_Playing = false;
    m_Time = Ticks(now);
}

void SMovieEdit::Play(const STime& from, const STime& /*to*/)
{
    if (!m_Movie)
        return;
    if (from >= STime(0.0))
        SetTime(from);
    else
        m_Time = Ticks(GetTime());
    m_Playing = true;
    m_PlayStarted = std::chrono::steady_clock::now();
}

bool SMovieEdit::IsPlaying() const
{
    return m_Movie && m_Playing && Ticks(GetTime()) < m_Movie->GetDuration();
}

void SMovieEdit::ValidateFileExtension(SFileSpec& file, uint32_t fileType)
{
    static const struct {
        uint32_t type;
        const char16_t* extension;
    } kExtensions[] = {
        {MakeFourCharCode("WAVE"), u"wav"}, {MakeFourCharCode("AIFF"), u"aif"}, {MakeFourCharCode("MooV"), u"mov"},
        {MakeFourCharCode("mpg4"), u"mp4"}, {MakeFourCharCode("OggS"), u"ogg"}, {MakeFourCharCode("snd "), u"raw"},
    };
    for (const auto& entry : kExtensions)
        if (entry.type == fileType) {
            if (file.GetFileNameExtension().CompareIgnoreCase(SString(entry.extension)) != 0)
                file.SetFileNameExtension(SString(entry.extension));
            return;
        }
}

SMovieEdit::ExportBox& SMovieEdit::ExportBoxFunction()
{
    static ExportBox box;
    return box;
}

void SMovieEdit::EnableProgressBox(bool enable, bool canCancel)
{
    m_ReportProgress = enable;
    if (enable)
        SQuickTime::UseProgressBox(m_Movie, canCancel);
}

short SMovieEdit::Export(SFileSpec& dest, bool showDialog, uint32_t fileType, SQTExportComponent* exporter)
{
    if (!m_Movie)
        return SMovieErrors::kInvalidMovieErr;
    ValidateFileExtension(dest, fileType);
    SQTExportComponent own;
    const bool qtBox = showDialog && SQuickTime::GetUseQTExportBox();
    if (showDialog && !qtBox) {
        if (const ExportBox& box = ExportBoxFunction(); box && !box(dest, fileType))
            return SMovieErrors::kUserCanceledErr;
        ValidateFileExtension(dest, fileType);
    }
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
    if (m_ReportProgress)
        SQuickTime::CustomProgressProc(m_Movie, SQuickTime::kProgressOpen, 0, 0, 0);
    const short result = ExportThrough(dest, fileType, *exporter);
    if (m_ReportProgress)
        SQuickTime::CustomProgressProc(m_Movie, SQuickTime::kProgressClose, 0, 0x10000, 0);
    return result;
}

short SMovieEdit::ExportThrough(const SFileSpec& dest, uint32_t fileType, SQTExportComponent& exporter)
{
    const SQTExporterInstance& instance = *exporter.GetInstance();
    const bool ogg = fileType == MakeFourCharCode("OggS");
    // An Ogg file is the Ogg codec's encoding of a WAV file written first.
    SMovieExportSettings settings;
    settings.subtype = ogg ? MakeFourCharCode("WAVE") : fileType;
    settings.soundFormat = ogg ? MakeFourCharCode("sowt") : instance.dataFormat;
    settings.sampleRate = instance.sampleRate;
    settings.channels = instance.channels;

    SSafeFileWriter writer;
    if (writer.Begin(dest.GetPath().ToUTF8()) != 0)
        return SMovieErrors::kWritErr;
    const Movie movie = m_Movie;
    const bool report = m_ReportProgress;
    const auto progress = [movie, report](double done) {
        return !report ||
               SQuickTime::CustomProgressProc(movie, SQuickTime::kProgressUpdate, 0,
                                              int32_t(std::clamp(done, 0.0, 1.0) * 65536.0), 0) == SMovieErrors::kNoErr;
    };
    short result = SMovieExportTo(*m_Movie, settings, writer.Descriptor(), progress);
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
    result = codec.EncodeFile(SOggCodec::kOutputQualitySource, SFileSpec(SString::FromUTF8(writer.TemporaryPath())),
                              dest, report ? SQuickTime::GetRegisteredProgressBox() : nullptr);
    writer.Abandon();
    return result;
}

void SMovieClip::Init()
{
    SetRange(STime(-1.0), STime(0.0));
    m_TrackID = 0;
    m_Movie = nullptr;
}

void SMovieClip::SetClip(SMovieEdit& movie, const SRangeTime& range)
{
    SetRange(range.GetStart(), range.GetEnd());
    m_Movie = &movie;
}

void SMovieClip::CopyClip(const SMovieClip& other)
{
    SetRange(other.GetStart(), other.GetEnd());
    m_Movie = other.m_Movie;
}

StMoviePlayState::StMoviePlayState(SMovieEdit& movie, long mode) : m_Mode(mode)
{
    if (!movie.ValidateMovie())
        return;
    m_Movie = &movie;
    m_SavedTime = movie.GetTime();
    m_WasPlaying = movie.IsPlaying();
    if (m_WasPlaying)
        movie.Stop();
}

StMoviePlayState::~StMoviePlayState()
{
    if (!m_Movie || !m_Movie->ValidateMovie())
        return;
    m_Movie->SetTime(m_SavedTime);
    if ((m_Mode == kAlwaysResume || (m_Mode == kResumeIfPlaying && m_WasPlaying)) && !m_Movie->IsPlaying())
        m_Movie->Play(STime(-1.0), STime(0.0));
}
