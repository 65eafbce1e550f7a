#include "SMovieSoundReader.h"

#include "SFFmpegSupport.h"
#include "SMovieErrors.h"
#include "SSoundDesc.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ffmpeg;

struct SMovieSoundReader::State {
    FormatPtr format;
    CodecPtr codec;
    SwrPtr swr;
    PacketPtr packet;
    FramePtr frame;
    int stream = -1;
    bool flushed = false;      // the decoder was told the stream ended
    bool drained = false;      // and the converter gave its last frames
    int64_t cursor = 0;        // the next frame Read gives, at the output rate
    int64_t position = 0;      // the frame of pending's first frame
    bool placeByStamp = false; // after a seek: the next decoded frame's stamp sets position
    std::vector<int16_t> pending;
    std::vector<int16_t> piece;
};

SMovieSoundReader::SMovieSoundReader(const SMovieMedia::Media& media, int rate, int channels)
    : m_Media(media), m_Rate(rate), m_Channels(channels)
{
}

SMovieSoundReader::~SMovieSoundReader() = default;

short SMovieSoundReader::Start(int64_t from, bool seek)
{
    m_State.reset();
    if (m_Rate <= 0 || m_Channels < 1 || m_Channels > 2 || m_Media.mediaType != SMovieMedia::kSoundMedia ||
        m_Media.InMemory())
        return SMovieErrors::kParamErr;
    auto state = std::make_unique<State>();
    state->format = OpenFormat(m_Media.path);
    if (!state->format || m_Media.streamIndex >= int(state->format->nb_streams))
        return SMovieErrors::kCantFindHandlerErr;
    AVFormatContext& format = *state->format;
    state->stream = m_Media.streamIndex;
    for (unsigned i = 0; i < format.nb_streams; ++i)
        format.streams[i]->discard = int(i) == state->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    state->codec = OpenDecoder(*format.streams[state->stream]);
    if (!state->codec)
        return SMovieErrors::kCantFindHandlerErr;
    AVCodecContext& codec = *state->codec;

    AVChannelLayout inLayout{};
    if (codec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&codec.ch_layout) == 0)
        av_channel_layout_default(&inLayout, std::max(1, codec.ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &codec.ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_Channels);
    SwrContext* rawSwr = nullptr;
    const int made = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_S16, m_Rate, &inLayout, codec.sample_fmt,
                                         codec.sample_rate, 0, nullptr);
    state->swr.reset(rawSwr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || !state->swr || swr_init(state->swr.get()) < 0)
        return SMovieErrors::kCantFindHandlerErr;
    state->packet.reset(av_packet_alloc());
    state->frame.reset(av_frame_alloc());
    if (!state->packet || !state->frame)
        return SMovieErrors::kMemFullErr;
    state->cursor = av_rescale(from, m_Rate, SMovieMedia::kTimeScale);
    state->position = av_rescale(m_Media.offset, m_Rate, SMovieMedia::kTimeScale);
    if (seek && from > m_Media.offset) {
        const AVStream& stream = *format.streams[state->stream];
        const int64_t target = av_rescale_q(from - SMovieMedia::kTimeScale / 2,
                                            AVRational{1, int(SMovieMedia::kTimeScale)}, stream.time_base);
        state->placeByStamp = av_seek_frame(&format, state->stream, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    m_State = std::move(state);
    return SMovieErrors::kNoErr;
}

short SMovieSoundReader::Read(long frames, int16_t* out)
{
    if (!m_State)
        return SMovieErrors::kParamErr;
    State& s = *m_State;
    const size_t width = size_t(m_Channels);
    std::memset(out, 0, sizeof(int16_t) * size_t(std::max(0L, frames)) * width);
    const int64_t end = s.cursor + frames;

    // Converts one decoded frame (null: the converter's rest) onto pending.
    const auto convert = [&](const AVFrame* input) {
        const int inSamples = input ? input->nb_samples : 0;
        const int room = swr_get_out_samples(s.swr.get(), inSamples);
        if (room <= 0)
            return 0;
        s.piece.resize(size_t(room) * width);
        auto* target = reinterpret_cast<uint8_t*>(s.piece.data());
        const int got = swr_convert(s.swr.get(), &target, room,
                                    input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, inSamples);
        if (got > 0)
            s.pending.insert(s.pending.end(), s.piece.begin(), s.piece.begin() + long(size_t(got) * width));
        return got;
    };
    // Hands over what pending holds up to `end` and drops what lies before the cursor.
    const auto take = [&]() {
        const int64_t count = int64_t(s.pending.size() / width);
        const int64_t first = std::max(s.cursor, s.position);
        const int64_t last = std::min(end, s.position + count);
        if (last > first)
            std::memcpy(out + size_t(first - (end - frames)) * width,
                        s.pending.data() + size_t(first - s.position) * width,
                        sizeof(int16_t) * size_t(last - first) * width);
        const int64_t used = std::clamp<int64_t>(std::max(last, s.cursor) - s.position, 0, count);
        s.pending.erase(s.pending.begin(), s.pending.begin() + long(size_t(used) * width));
        s.position += used;
    };

    while (true) {
        take();
        if (s.position >= end || s.drained)
            break;
        if (!s.flushed) {
            const int read = av_read_frame(s.format.get(), s.packet.get());
            if (read < 0) {
                avcodec_send_packet(s.codec.get(), nullptr);
                s.flushed = true;
            } else {
                if (s.packet->stream_index == s.stream)
                    avcodec_send_packet(s.codec.get(), s.packet.get()); // a damaged packet is skipped
                av_packet_unref(s.packet.get());
            }
            while (avcodec_receive_frame(s.codec.get(), s.frame.get()) == 0) {
                if (s.placeByStamp && s.frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                    const AVRational base = s.format->streams[s.stream]->time_base;
                    s.position = av_rescale_q(s.frame->best_effort_timestamp, base, AVRational{1, m_Rate}) -
                                 int64_t(s.pending.size() / width);
                    s.placeByStamp = false;
                }
                convert(s.frame.get());
                av_frame_unref(s.frame.get());
            }
        } else if (convert(nullptr) <= 0) {
            s.drained = true;
        }
    }
    s.cursor = end;
    return SMovieErrors::kNoErr;
}
