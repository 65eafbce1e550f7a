#include "SMovieMedia.h"

#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SSoundDesc.h"
#include "SString.h"

#include "SFFmpegSupport.h"
#include "SMovieSoundReader.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace ffmpeg;

constexpr AVRational kTicks{1, int(SMovieMedia::kTimeScale)};

bool IsQuickTimeFamily(const AVFormatContext& format)
{
    return format.iformat && std::strstr(format.iformat->name, "mov") != nullptr;
}

// The four-character code of a sound stream's sample description: the one
// stored in the file when there is one, else the code of its codec.
uint32_t SoundFormatOf(const AVCodecParameters& codec)
{
    if (codec.codec_tag != 0) {
        const uint32_t t = codec.codec_tag; // first character in the low byte
        return ((t & 0xFF) << 24) | (((t >> 8) & 0xFF) << 16) | (((t >> 16) & 0xFF) << 8) | (t >> 24);
    }
    switch (codec.codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
        return MakeFourCharCode("sowt");
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S8:
        return MakeFourCharCode("twos");
    case AV_CODEC_ID_PCM_U8:
        return MakeFourCharCode("raw ");
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
        return MakeFourCharCode("in24");
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
        return MakeFourCharCode("in32");
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
        return MakeFourCharCode("fl32");
    case AV_CODEC_ID_AAC:
        return MakeFourCharCode("mp4a");
    case AV_CODEC_ID_MP3:
        return MakeFourCharCode(".mp3");
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return MakeFourCharCode("ima4");
    case AV_CODEC_ID_ALAC:
        return MakeFourCharCode("alac");
    case AV_CODEC_ID_VORBIS:
        return MakeFourCharCode("OggV");
    default:
        return 0;
    }
}

uint32_t MediaTypeOf(const AVCodecParameters& codec)
{
    switch (codec.codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        return MakeFourCharCode("soun");
    case AVMEDIA_TYPE_VIDEO:
        return MakeFourCharCode("vide");
    case AVMEDIA_TYPE_SUBTITLE:
        return MakeFourCharCode("text");
    case AVMEDIA_TYPE_DATA:
        return codec.codec_tag == MKTAG('t', 'm', 'c', 'd') ? MakeFourCharCode("tmcd") : 0;
    default:
        return 0;
    }
}

int64_t ToTicks(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0 : av_rescale_q(value, base, kTicks);
}

} // namespace

SMovieMedia::~SMovieMedia() = default;

short SMovieMedia::Open(const SFileSpec& file, std::unique_ptr<SMovieMedia>& movie)
{
    movie.reset();
    if (!file.Exists())
        return SMovieErrors::kFileNotFoundErr;
    std::unique_ptr<SMovieMedia> media(new SMovieMedia);
    media->m_Path = file.GetPath().GetMultiByteString();
    const FormatPtr format = OpenFormat(media->m_Path);
    if (!format)
        return SMovieErrors::kCantFindHandlerErr;

    SMovieFile boxes;
    const bool quickTime = IsQuickTimeFamily(*format);
    if (quickTime) {
        const short result = boxes.Read(file);
        if (result != SMovieErrors::kNoErr)
            return result;
        media->m_UserData = boxes.UserData();
    }
    media->m_Duration = format->duration == AV_NOPTS_VALUE ? 0 : ToTicks(format->duration, AV_TIME_BASE_Q);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        auto track = std::make_unique<TrackMedia>();
        track->movie = media.get();
        track->streamIndex = int(i);
        track->trackID = quickTime && stream.id > 0 ? long(stream.id) : long(i) + 1;
        track->mediaType = MediaTypeOf(codec);
        track->offset = std::max<int64_t>(0, ToTicks(stream.start_time, stream.time_base));
        track->duration = stream.duration == AV_NOPTS_VALUE ? media->m_Duration - track->offset
                                                            : ToTicks(stream.duration, stream.time_base);
        track->sampleCount = stream.nb_frames;
        if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            track->volume = 256;
            track->dataFormat = SoundFormatOf(codec);
            track->channels = codec.ch_layout.nb_channels;
            track->sampleRate = codec.sample_rate;
            track->sampleSize = codec.bits_per_coded_sample > 0              ? codec.bits_per_coded_sample
                                : av_get_bits_per_sample(codec.codec_id) > 0 ? av_get_bits_per_sample(codec.codec_id)
                                                                             : 16;
        }
        for (const SMovieFile::Track& stored : boxes.Tracks())
            if (long(stored.trackID) == track->trackID)
                track->userData = stored.userData;
        media->m_Duration = std::max(media->m_Duration, track->offset + track->duration);
        media->m_Tracks.push_back(std::move(track));
    }
    if (media->m_Duration > 0)
        media->m_Edits.push_back(Segment{0, media->m_Duration, false});
    movie = std::move(media);
    return SMovieErrors::kNoErr;
}

SMovieMedia::TrackMedia* SMovieMedia::TrackAt(long index) const
{
    return index >= 1 && index <= TrackCount() ? m_Tracks[size_t(index - 1)].get() : nullptr;
}

SMovieMedia::TrackMedia* SMovieMedia::TrackByID(long id) const
{
    for (const auto& track : m_Tracks)
        if (track->trackID == id)
            return track.get();
    return nullptr;
}

void SMovieMedia::DisposeTrack(TrackMedia* track)
{
    const auto it = std::find_if(m_Tracks.begin(), m_Tracks.end(), [&](const auto& t) { return t.get() == track; });
    if (it == m_Tracks.end())
        return;
    m_Disposed.push_back(std::move(*it));
    m_Tracks.erase(it);
}

short SMovieMedia::DecodeSound(const TrackMedia& track, int64_t from, long frames, int rate, int channels,
                               std::vector<int16_t>& out) const
{
    out.assign(size_t(std::max(0L, frames)) * size_t(std::max(0, channels)), 0);
    if (frames <= 0)
        return SMovieErrors::kNoErr;
    SMovieSoundReader reader(track, rate, channels);
    short result = reader.Start(from);
    if (result == SMovieErrors::kNoErr)
        result = reader.Read(frames, out.data());
    return result;
}

int64_t SMovieMedia::GetDuration() const
{
    int64_t total = 0;
    for (const Segment& segment : m_Edits)
        total += segment.duration;
    return total;
}

size_t SMovieMedia::SplitAt(int64_t t)
{
    int64_t start = 0;
    for (size_t i = 0; i < m_Edits.size(); ++i) {
        Segment& segment = m_Edits[i];
        if (t == start)
            return i;
        if (t < start + segment.duration) {
            Segment tail = segment;
            const int64_t head = t - start;
            segment.duration = head;
            tail.duration -= head;
            if (!tail.empty)
                tail.source += head;
            m_Edits.insert(m_Edits.begin() + long(i) + 1, tail);
            return i + 1;
        }
        start += segment.duration;
    }
    return m_Edits.size();
}

short SMovieMedia::DeleteTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    const size_t first = SplitAt(at);
    const size_t end = SplitAt(at + length);
    m_Edits.erase(m_Edits.begin() + long(first), m_Edits.begin() + long(end));
    m_Edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertEmptyTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    m_Edits.insert(m_Edits.begin() + long(SplitAt(at)), Segment{0, length, true});
    m_Edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertMediaTime(int64_t at, int64_t source, int64_t length)
{
    if (at < 0 || length < 0 || at > GetDuration() || source < 0 || source + length > m_Duration)
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    m_Edits.insert(m_Edits.begin() + long(SplitAt(at)), Segment{source, length, false});
    m_Edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::ScaleTime(int64_t at, int64_t length, int64_t newLength)
{
    if (at < 0 || length < 0 || newLength < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    int64_t start = 0;
    for (const Segment& segment : m_Edits) {
        if (!segment.empty && start < at + length && start + segment.duration > at)
            return SMovieErrors::kParamErr;
        start += segment.duration;
    }
    const short removed = DeleteTime(at, length);
    return removed == SMovieErrors::kNoErr ? InsertEmptyTime(at, newLength) : removed;
}
