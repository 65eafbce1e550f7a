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
#include <climits>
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
    if (movie != m_Movie)
        CloseFile();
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
    if (take && other.m_FileRef != 0) {
        m_FileRef = other.m_FileRef;
        m_MovieFile = other.m_MovieFile;
        other.CloseFile();
    }
}

void SMovieEdit::New()
{
    SetMovie(SMovieMedia::NewEmpty().release(), true);
    SQuickTime::IncrementMovieCount();
}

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
    s_LastFileRef = short(s_LastFileRef == SHRT_MAX ? 1 : s_LastFileRef + 1);
    m_FileRef = s_LastFileRef;
    m_MovieFile = spec.GetPath().ToUTF8();
    return m_err;
}

short SMovieEdit::SaveMovieResource(short /*resID*/)
{
    if (!m_Movie)
        m_err = SMovieErrors::kInvalidMovieErr;
    else if (m_FileRef == 0)
        m_err = SMovieErrors::kParamErr;
    else {
        SQTExportComponent exporter(MakeFourCharCode("MooV"));
        m_err = exporter.IsOpen()
                    ? ExportThrough(SFileSpec(SString::FromUTF8(m_MovieFile)), MakeFourCharCode("MooV"), exporter)
                    : short(SMovieErrors::kNoCodecErr);
    }
    return m_err;
}

void SMovieEdit::CloseFile()
{
    m_FileRef = 0;
    m_MovieFile.clear();
}

void SMovieEdit::StripTracks(uint32_t mediaType)
{
    while (Track track = GetNextTrack(nullptr, mediaType))
        m_Movie->DisposeTrack(track);
}

short SMovieEdit::AddMovie(const SMovieEdit& other, const STime& at)
{
    SetSelection(at, STime(0.0));
    if (!m_Movie || !other.m_Movie)
        return SMovieErrors::kInvalidMovieErr;
    return m_Movie->AddTracks(*other.m_Movie, Ticks(at));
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
    // The shared sound exporter, set to the package's description, writes
    // the stretch as raw 16-bit frames.
    const SQTExporterInstance* exporter = package.Is_16Bit() ? SQuickTime::GetSoundExporter(package) : nullptr;
    if (!exporter)
        return Failed(package);
    const auto fail = [&package]() {
        SQuickTime::CloseSoundExporter();
        return Failed(package);
    };
    if (!m_Movie || (!track && NumTracks(STrack::kSoundMedia) == 0))
        return fail();
    const long rate = exporter->sampleRate;
    const long channels = exporter->channels;
    constexpr long kPad = 100; // ticks
    const int64_t readStart = std::max<int64_t>(0, Ticks(range.GetStart()) - kPad);
    const int64_t readEnd = std::min<int64_t>(m_Movie->GetDuration(), Ticks(range.GetEnd()) + kPad);

    SMovieExportSettings settings;
    settings.subtype = MakeFourCharCode("snd ");
    settings.soundFormat = MakeFourCharCode("sowt");
    settings.sampleRate = rate;
    settings.channels = int(channels);
    settings.from = readStart;
    settings.length = std::max<int64_t>(0, readEnd - readStart);
    settings.track = track;
    std::vector<uint8_t> sound;
    if (SMovieExportToMemory(*m_Movie, settings, sound, nullptr) != SMovieErrors::kNoErr)
        return fail();
    const long frameBytes = channels * long(sizeof(int16_t));
    const long frames = long(sound.size()) / frameBytes;

    SBufferShorts& buffer = package.GetBuffer();
    if (!buffer.GetHandle() && !buffer.NewArray(0))
        return fail();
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
    const long leadIn = long(std::max<int64_t>(0, frameAt(Ticks(range.GetStart())) - frameAt(readStart)));
    if (frames < leadIn)
        return fail();
    const long count = std::min(frames - leadIn, long(frameAt(Ticks(range.GetLength()))));
    buffer.SetHeaderSize(kSoundHeaderSize + leadIn * frameBytes);
    buffer.SetItemsUsed(std::max(0L, count));
    SQuickTime::CloseSoundExporter();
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
