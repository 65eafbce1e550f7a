#include "SMovieEdit.h"

#include "SBigEndian.h"
#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SQuickTime.h"
#include "SSoundPackage.h"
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
    const long rate = package.GetSampleRate();
    const long channels = package.GetNumChannels();
    if (!m_Movie || rate <= 0 || (channels != 1 && channels != 2) || !package.Is_16Bit())
        return Failed(package);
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
