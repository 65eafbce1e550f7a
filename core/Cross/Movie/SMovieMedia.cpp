#include "SMovieMedia.h"

#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SSoundDesc.h"
#include "SString.h"

#include "SFFmpegSupport.h"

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

using Segment = SMovieMedia::Segment;
using Edits = std::vector<Segment>;

int64_t LengthOf(const Edits& edits)
{
    int64_t total = 0;
    for (const Segment& segment : edits)
        total += segment.duration;
    return total;
}

// The index of the segment that starts at t, splitting one when t falls
// inside it; the segment count when t is the end. A t past the end first
// gets empty time up to it.
size_t SplitAt(Edits& edits, int64_t t)
{
    const int64_t length = LengthOf(edits);
    if (t > length)
        edits.push_back(Segment{0, t - length, true});
    int64_t start = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        Segment& segment = edits[i];
        if (t == start)
            return i;
        if (t < start + segment.duration) {
            Segment tail = segment;
            const int64_t head = t - start;
            segment.duration = head;
            tail.duration -= head;
            if (!tail.empty)
                tail.source += head;
            edits.insert(edits.begin() + long(i) + 1, tail);
            return i + 1;
        }
        start += segment.duration;
    }
    return edits.size();
}

// The segments of [from, from + length), empty time where the list is shorter.
Edits Slice(Edits edits, int64_t from, int64_t length)
{
    const size_t first = SplitAt(edits, from);
    const size_t last = SplitAt(edits, from + length);
    return Edits(edits.begin() + long(first), edits.begin() + long(last));
}

} // namespace

const std::string& SMovieMedia::TrackMedia::Path() const
{
    static const std::string none;
    return source ? source->path : none;
}

int64_t SMovieMedia::TrackMedia::EditedDuration() const
{
    return LengthOf(edits);
}

int64_t SMovieMedia::TrackMedia::MediaTimeAt(int64_t t) const
{
    int64_t start = 0;
    for (const Segment& segment : edits) {
        if (t >= start && t < start + segment.duration) {
            if (segment.empty)
                return -1;
            const int64_t at = segment.source + (t - start);
            return at >= offset && at < offset + duration ? at - offset : -1;
        }
        start += segment.duration;
    }
    return -1;
}

void SMovieMedia::TrackMedia::MediaSpan(int64_t& first, int64_t& end) const
{
    first = end = 0;
    bool found = false;
    int64_t start = 0;
    for (const Segment& segment : edits) {
        if (!segment.empty) {
            // The part of the segment that holds the stream's media.
            const int64_t from = std::max(segment.source, offset);
            const int64_t to = std::min(segment.source + segment.duration, offset + duration);
            if (from < to) {
                if (!found)
                    first = start + from - segment.source;
                end = start + to - segment.source;
                found = true;
            }
        }
        start += segment.duration;
    }
}

SMovieMedia::~SMovieMedia() = default;

short SMovieMedia::Open(const SFileSpec& file, std::unique_ptr<SMovieMedia>& movie)
{
    movie.reset();
    if (!file.Exists())
        return SMovieErrors::kFileNotFoundErr;
    std::unique_ptr<SMovieMedia> media(new SMovieMedia);
    media->m_Path = file.GetPath().GetMultiByteString();
    auto source = std::make_shared<SMovieMedia::Source>(SMovieMedia::Source{media->m_Path});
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
    int64_t fileDuration = format->duration == AV_NOPTS_VALUE ? 0 : ToTicks(format->duration, AV_TIME_BASE_Q);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        auto track = std::make_unique<TrackMedia>();
        track->movie = media.get();
        track->source = source;
        track->streamIndex = int(i);
        track->trackID = quickTime && stream.id > 0 ? long(stream.id) : long(i) + 1;
        track->mediaType = MediaTypeOf(codec);
        track->offset = std::max<int64_t>(0, ToTicks(stream.start_time, stream.time_base));
        track->duration = stream.duration == AV_NOPTS_VALUE ? fileDuration - track->offset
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
        fileDuration = std::max(fileDuration, track->offset + track->duration);
        media->m_Tracks.push_back(std::move(track));
    }
    // Every track starts with the whole file.
    for (const auto& track : media->m_Tracks)
        if (fileDuration > 0)
            track->edits.push_back(Segment{0, fileDuration, false});
    movie = std::move(media);
    return SMovieErrors::kNoErr;
}

std::unique_ptr<SMovieMedia> SMovieMedia::NewEmpty()
{
    return std::unique_ptr<SMovieMedia>(new SMovieMedia);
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

int64_t SMovieMedia::GetDuration() const
{
    int64_t total = 0;
    for (const auto& track : m_Tracks)
        total = std::max(total, track->EditedDuration());
    return total;
}

short SMovieMedia::DeleteTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks) {
        Edits& edits = track->edits;
        const int64_t own = LengthOf(edits);
        if (at >= own)
            continue;
        const size_t first = SplitAt(edits, at);
        const size_t end = SplitAt(edits, std::min(own, at + length));
        edits.erase(edits.begin() + long(first), edits.begin() + long(end));
        track->edited = true;
    }
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertEmptyTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks) {
        if (at > LengthOf(track->edits))
            continue;
        track->edits.insert(track->edits.begin() + long(SplitAt(track->edits, at)), Segment{0, length, true});
        track->edited = true;
    }
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertMediaTime(int64_t at, int64_t source, int64_t length)
{
    const int64_t duration = GetDuration();
    if (at < 0 || length < 0 || at > duration || source < 0 || source + length > duration)
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks) {
        const Edits copy = Slice(track->edits, source, length);
        Edits& edits = track->edits;
        edits.insert(edits.begin() + long(SplitAt(edits, at)), copy.begin(), copy.end());
        track->edited = true;
    }
    return SMovieErrors::kNoErr;
}

short SMovieMedia::ScaleTime(int64_t at, int64_t length, int64_t newLength)
{
    if (at < 0 || length < 0 || newLength < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    for (const auto& track : m_Tracks) {
        int64_t start = 0;
        for (const Segment& segment : track->edits) {
            if (!segment.empty && start < at + length && start + segment.duration > at)
                return SMovieErrors::kParamErr;
            start += segment.duration;
        }
    }
    const short removed = DeleteTime(at, length);
    return removed == SMovieErrors::kNoErr ? InsertEmptyTime(at, newLength) : removed;
}

short SMovieMedia::AddTracks(const SMovieMedia& other, int64_t at)
{
    if (at < 0)
        return SMovieErrors::kParamErr;
    long nextID = 0;
    for (const auto& track : m_Tracks)
        nextID = std::max(nextID, track->trackID);
    std::vector<std::unique_ptr<TrackMedia>> added;
    for (const auto& theirs : other.m_Tracks) {
        auto track = std::make_unique<TrackMedia>(*theirs);
        track->movie = this;
        track->trackID = ++nextID;
        if (at > 0) {
            track->edits.insert(track->edits.begin(), Segment{0, at, true});
            track->edited = true;
        }
        added.push_back(std::move(track));
    }
    for (auto& track : added)
        m_Tracks.push_back(std::move(track));
    return SMovieErrors::kNoErr;
}
