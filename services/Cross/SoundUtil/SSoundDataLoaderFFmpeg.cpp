/*
 * Decodes one audio stream into two pending float buffers and serves segments from their front.
 * LoadSource builds the chain of demuxer, decoder and resampler, and Fill pulls packets through it
 * and appends the converted frames. LoadSegmentData skips to the wanted frame, copies from the
 * buffers and lets Consume advance the position. Chain, buffers and position live in one state
 * object, so replacing it restarts the decoding at frame 0.
 */
#include "SSoundDataLoaderFFmpeg.h"

#include "SFFmpegSupport.h"

#include <algorithm>
#include <cstring>

struct SSoundDataLoaderFFmpeg::State {
    ffmpeg::FormatPtr format;
    ffmpeg::CodecPtr decoder;
    ffmpeg::SwrPtr resampler;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    int stream = -1;
    bool inputDone = false;   // no more packets
    bool decoderDone = false; // the decoder and the converter are drained
    int64_t position = 0;     // frame of the stream that pending[0] holds
    // Both channels grow and shrink together, so Pending can measure left alone.
    std::vector<float> left, right;
    size_t head = 0; // first pending frame in left/right
    size_t Pending() const { return left.size() - head; }
};

SSoundDataLoaderFFmpeg::SSoundDataLoaderFFmpeg(const SFileSpec& file, unsigned long sampleRate)
{
    SetFile(file);
    SetSampleRate(static_cast<int32_t>(sampleRate));
    m_RequestedRate = static_cast<int32_t>(sampleRate);
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
SSoundDataLoaderFFmpeg::~SSoundDataLoaderFFmpeg() = default;

bool SSoundDataLoaderFFmpeg::OpenMovieFile(const SFileSpec& file)
{
    SetFile(file);
    m_bLoaded = LoadSource();
    return m_bLoaded;
}

void SSoundDataLoaderFFmpeg::ClearMovie()
{
    m_pState.reset();
    m_File = SFileSpec();
    m_bLoaded = false;
    m_Length = STime();
}

bool SSoundDataLoaderFFmpeg::LoadSource()
{
    m_pState.reset();
    m_Length = STime();
    if (!IsFileUseable())
        return false;
    // Built in a local and moved to the member only after the last check, so an early return frees
    // the half-built chain.
    auto state = std::make_unique<State>();
    state->format = ffmpeg::OpenFormat(m_File.GetPath().ToUTF8());
    if (!state->format)
        return false;
    state->stream = av_find_best_stream(state->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (state->stream < 0)
        return false;
    const AVStream& stream = *state->format->streams[state->stream];
    state->decoder = ffmpeg::OpenDecoder(stream);
    if (!state->decoder || state->decoder->sample_rate <= 0 || state->decoder->ch_layout.nb_channels <= 0)
        return false;
    const int inRate = state->decoder->sample_rate;
    // The request is kept apart from m_SampleRate, which is overwritten below; a request of 0 thus
    // takes the stream's own rate at each open.
    const int outRate = m_RequestedRate > 0 ? m_RequestedRate : inRate;

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout input;
    if (av_channel_layout_check(&state->decoder->ch_layout) &&
        state->decoder->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&input, &state->decoder->ch_layout);
    else
        av_channel_layout_default(&input, state->decoder->ch_layout.nb_channels);
    SwrContext* swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, outRate, &input, state->decoder->sample_fmt,
                                         inRate, 0, nullptr);
    av_channel_layout_uninit(&input);
    // The owner takes the converter before the result is checked, so a failed setup still frees
    // it.
    state->resampler.reset(swr);
    if (made < 0 || swr_init(swr) < 0)
        return false;
    state->packet.reset(av_packet_alloc());
    state->frame.reset(av_frame_alloc());
    if (!state->packet || !state->frame)
        return false;

    double seconds = 0.0;
    // The stream counts its duration in time_base units: 480000 units of 1/48000 s are 10 s.
    // Without one, the container's duration in AV_TIME_BASE units is used, and if that is missing
    // too the length is 0 although the audio can be read.
    if (stream.duration > 0 && stream.time_base.den > 0)
        seconds = double(stream.duration) * av_q2d(stream.time_base);
    else if (state->format->duration > 0)
        seconds = double(state->format->duration) / AV_TIME_BASE;
    m_SampleRate = outRate;
    m_Length = STime(seconds);
    m_pState = std::move(state);
    return true;
}

// False means a read or decode error. A stream that ends early still gives true, so callers must
// check Pending afterwards.
bool SSoundDataLoaderFFmpeg::Fill(size_t frames)
{
    State& s = *m_pState;
    // Converts straight into the tail of the pending buffers.
    const auto convert = [&s](const uint8_t** input, int inputFrames) {
        // This is an upper bound that includes samples held back in the converter. The buffers
        // grow by it and are then cut to the number produced.
        const int room = swr_get_out_samples(s.resampler.get(), inputFrames);
        if (room <= 0)
            return room;
        const size_t at = s.left.size();
        s.left.resize(at + size_t(room));
        s.right.resize(at + size_t(room));
        uint8_t* out[2] = {reinterpret_cast<uint8_t*>(s.left.data() + at),
                           reinterpret_cast<uint8_t*>(s.right.data() + at)};
        const int produced = swr_convert(s.resampler.get(), out, room, input, inputFrames);
        // A negative result is an error code; clamping it to 0 restores the old size, so no
        // unfilled frames stay pending.
        s.left.resize(at + size_t(std::max(produced, 0)));
        s.right.resize(at + size_t(std::max(produced, 0)));
        return produced;
    };

    while (s.Pending() < frames && !s.decoderDone) {
        // Frames are taken out before a packet is sent: EAGAIN here means that the decoder needs
        // input and can accept the next packet.
        const int received = avcodec_receive_frame(s.decoder.get(), s.frame.get());
        if (received == 0) {
            convert(const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
            av_frame_unref(s.frame.get());
            continue;
        }
        if (received == AVERROR_EOF) {
            // The decoder is drained: flush what the converter still holds.
            while (convert(nullptr, 0) > 0) {
            }
            // Set only after the converter is flushed, because it ends the loop for good and later
            // calls add nothing.
            s.decoderDone = true;
            break;
        }
        if (received != AVERROR(EAGAIN))
            return false;
        if (s.inputDone) {
            avcodec_send_packet(s.decoder.get(), nullptr);
            continue;
        }
        const int read = av_read_frame(s.format.get(), s.packet.get());
        if (read < 0) {
            if (read != AVERROR_EOF)
                return false;
            s.inputDone = true;
            // The null packet starts draining: the decoder gives out the frames it still holds and
            // then reports AVERROR_EOF.
            avcodec_send_packet(s.decoder.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            const int sent = avcodec_send_packet(s.decoder.get(), s.packet.get());
            // A damaged packet is skipped, as players do.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(s.packet.get());
                return false;
            }
        }
        // Packets of other streams are released here too, since av_read_frame hands over a
        // reference with each one.
        av_packet_unref(s.packet.get());
    }
    return true;
}

void SSoundDataLoaderFFmpeg::Consume(size_t frames)
{
    State& s = *m_pState;
    // The clamp keeps head from passing the end of the buffers, which would make the unsigned
    // Pending wrap.
    frames = std::min(frames, s.Pending());
    s.head += frames;
    s.position += int64_t(frames);
    // Compact once the consumed part dominates, so the buffers stay small.
    if (s.head > 0 && s.head >= s.Pending()) {
        // Erasing at this point moves no more frames than it drops, so the cost stays in
        // proportion to the frames read. With 1000 frames held, a head of 499 waits and a head of
        // 500 erases.
        s.left.erase(s.left.begin(), s.left.begin() + std::ptrdiff_t(s.head));
        s.right.erase(s.right.begin(), s.right.begin() + std::ptrdiff_t(s.head));
        s.head = 0;
    }
}

STime SSoundDataLoaderFFmpeg::LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range)
{
    // A rewind that fails leaves no state while m_bLoaded can still be true, so HasSource alone
    // does not protect this method.
    if (!m_pState)
        return STime();
    const int64_t first = NearestSample(range.GetStart());
    const int64_t end = NearestSample(range.GetEnd());
    if (end <= first)
        return STime();
    if (first < m_pState->position) {
        // Decode again from the start.
        if (!LoadSource())
            return STime();
    }
    // Skip to the first frame in bounded steps.
    constexpr size_t kSkipStep = 1 << 16;
    // Ends once first lies within the pending frames or just behind them, so the Consume after the
    // loop never needs more than is pending. Nothing pending after a Fill means that the stream
    // ended before the segment.
    while (m_pState->position + int64_t(m_pState->Pending()) < first) {
        Consume(m_pState->Pending());
        if (!Fill(kSkipStep) || m_pState->Pending() == 0)
            return STime();
    }
    Consume(size_t(first - m_pState->position));
    const auto want = size_t(std::min<int64_t>(end - first, UINT32_MAX));
    if (!Fill(want))
        return STime();
    // Near the end fewer frames than wanted may be pending: with 441000 wanted and 100000 left, n
    // is 100000 and about 2.27 s is returned at 44100 Hz.
    const auto n = uint32_t(std::min(want, m_pState->Pending()));
    if (n == 0)
        return STime();
    package.Reserve(n);
    std::memcpy(package.GetLeft(), m_pState->left.data() + m_pState->head, n * sizeof(float));
    std::memcpy(package.GetRight(), m_pState->right.data() + m_pState->head, n * sizeof(float));
    package.SetFrameCount(n);
    // Moves the position to the end of the segment, so an adjoining one continues without a
    // rewind.
    Consume(n);
    return STime(double(n) / double(m_SampleRate));
}
