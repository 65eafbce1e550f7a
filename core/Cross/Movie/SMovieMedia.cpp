#include "SMovieMedia.h"

#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SSoundDesc.h"
#include "SString.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

constexpr AVRational kTicks{1, int(SMovieMedia::kTimeScale)};

FormatPtr OpenFormat(const std::string& path)
{
    AVFormatContext* context = nullptr;
    // A movie is read from its own file only: playlists and other indirect
    // formats in a file never make the reader fetch from the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    FormatPtr format(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return format;
}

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
    if (rate <= 0 || channels < 1 || channels > 2 || track.mediaType != MakeFourCharCode("soun"))
        return SMovieErrors::kParamErr;
    const FormatPtr format = OpenFormat(m_Path);
    if (!format || track.streamIndex >= int(format->nb_streams))
        return SMovieErrors::kCantFindHandlerErr;
    AVStream* stream = format->streams[track.streamIndex];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == track.streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return SMovieErrors::kCantFindHandlerErr;

    AVChannelLayout inLayout{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&codec->ch_layout) == 0)
        av_channel_layout_default(&inLayout, std::max(1, codec->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &codec->ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    SwrContext* rawSwr = nullptr;
    const int made = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout, codec->sample_fmt,
                                         codec->sample_rate, 0, nullptr);
    SwrPtr swr(rawSwr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || !swr || swr_init(swr.get()) < 0)
        return SMovieErrors::kCantFindHandlerErr;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return SMovieErrors::kMemFullErr;

    // Output frame positions in the movie, at the output rate.
    const int64_t first = av_rescale(from, rate, kTimeScale);
    const int64_t end = first + frames;
    int64_t position = av_rescale(track.offset, rate, kTimeScale);
    std::vector<int16_t> piece;
    const auto place = [&](int got) {
        for (int k = 0; k < got; ++k, ++position)
            if (position >= first && position < end)
                std::memcpy(&out[size_t(position - first) * size_t(channels)], &piece[size_t(k) * size_t(channels)],
                            sizeof(int16_t) * size_t(channels));
    };
    const auto convert = [&](const AVFrame* input) {
        const int inSamples = input ? input->nb_samples : 0;
        const int room = swr_get_out_samples(swr.get(), inSamples);
        if (room <= 0)
            return 0;
        piece.resize(size_t(room) * size_t(channels));
        auto* target = reinterpret_cast<uint8_t*>(piece.data());
        const int got = swr_convert(swr.get(), &target, room,
                                    input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, inSamples);
        if (got > 0)
            place(got);
        return got;
    };
    const auto drain = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };

    bool flushed = false;
    while (position < end && !flushed) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            avcodec_send_packet(codec.get(), nullptr);
            flushed = true;
        } else {
            if (packet->stream_index == track.streamIndex)
                avcodec_send_packet(codec.get(), packet.get()); // a damaged packet is skipped
            av_packet_unref(packet.get());
        }
        drain();
    }
    while (position < end && convert(nullptr) > 0) {
    }
    return SMovieErrors::kNoErr;
}
