#include "CMFAudioEncoder.h"

#include "SFFmpegSupport.h"
#include "SLog.h"
#include "SSafeFileWriter.h"
#include "SString.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

using namespace ffmpeg;

namespace {

constexpr int kChannels = 2;

struct FifoFreer {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFreer>;

// Tells the log which call failed and with what code.
bool Failed(const char* call, int code)
{
    char text[256];
    std::snprintf(text, sizeof(text), "'%s' failed with error code 0x%08lx", call,
                  static_cast<unsigned long>(static_cast<uint32_t>(code)));
    if (SLog* log = SLog::Get())
        log->Log(SString::FromUTF8(text), kLogError);
    return false;
}

// One encoding from a source file into a destination file.
class Encoding {
public:
    Encoding(AVCodecID codec, int outputRate, int bytesPerSecond, const std::atomic<bool>* stop)
        : m_CodecID(codec), m_OutputRate(outputRate), m_BitRate(int64_t(bytesPerSecond) * 8), m_pStop(stop)
    {
    }

    bool Run(const juce::File& source, const juce::File& destination)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(source));
        if (!reader)
            return Failed("createReaderFor(source)", -1);
        const int sourceRate = int(reader->sampleRate);
        if (sourceRate < 8000 || reader->lengthInSamples < 0)
            return Failed("reader->sampleRate", sourceRate);
        if (m_OutputRate == 0)
            m_OutputRate = sourceRate;
        if (!Begin(destination.getFullPathName().toStdString(), sourceRate))
            return false;

        // Chunks of 100 ms; the count is rounded up so that the end is kept.
        const int chunkFrames = sourceRate / 10;
        const int64_t chunks = (reader->lengthInSamples + chunkFrames - 1) / chunkFrames;
        const int fadeFrames = std::min(chunkFrames, int(sourceRate * CMFAudioEncoder::kFadeInSeconds));
        juce::AudioBuffer<float> block(kChannels, chunkFrames);
        std::vector<int16_t> samples(size_t(chunkFrames) * kChannels);
        for (int64_t i = 0; i < chunks; ++i) {
            if (m_pStop != nullptr && m_pStop->load())
                return false;
            block.clear();
            if (!reader->read(&block, 0, chunkFrames, i * chunkFrames, true, true))
                return Failed("reader->read(chunk)", int(i));
            if (i == 0)
                for (int c = 0; c < kChannels; ++c)
                    block.applyGainRamp(c, 0, fadeFrames, 0.0f, 1.0f);
            for (int f = 0; f < chunkFrames; ++f)
                for (int c = 0; c < kChannels; ++c) {
                    const double value = std::clamp(double(block.getSample(c, f)), -1.0, 1.0);
                    samples[size_t(f * kChannels + c)] = int16_t(int32_t(value * 2147483647.0) >> 16);
                }
            if (!Convert(samples.data(), chunkFrames) || !EncodeWhole(false))
                return false;
        }
        return Convert(nullptr, 0) && EncodeWhole(true) && Finish();
    }

private:
    bool Begin(const std::string& path, int sourceRate)
    {
        AVFormatContext* raw = nullptr;
        int result = avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str());
        if (result < 0 || !raw)
            return Failed("avformat_alloc_output_context2(destination)", result);
        m_Output.reset(raw);
        if (raw->oformat->flags & AVFMT_NOFILE)
            return Failed("avformat_alloc_output_context2(destination)", AVERROR(EINVAL));
        const AVCodec* encoder = avcodec_find_encoder(m_CodecID);
        if (!encoder || !encoder->sample_fmts)
            return Failed("avcodec_find_encoder", AVERROR_ENCODER_NOT_FOUND);
        m_Codec.reset(avcodec_alloc_context3(encoder));
        m_Stream = avformat_new_stream(raw, nullptr);
        if (!m_Codec || !m_Stream)
            return Failed("avformat_new_stream", AVERROR(ENOMEM));
        AVCodecContext& codec = *m_Codec;
        codec.sample_fmt = encoder->sample_fmts[0];
        codec.sample_rate = m_OutputRate;
        av_channel_layout_default(&codec.ch_layout, kChannels);
        codec.bit_rate = m_BitRate;
        codec.time_base = AVRational{1, m_OutputRate};
        if (raw->oformat->flags & AVFMT_GLOBALHEADER)
            codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(&codec, encoder, nullptr)) < 0)
            return Failed("avcodec_open2(encoder)", result);
        if ((result = avcodec_parameters_from_context(m_Stream->codecpar, &codec)) < 0)
            return Failed("avcodec_parameters_from_context", result);
        m_Stream->time_base = codec.time_base;
        m_FrameSize = codec.frame_size > 0 ? codec.frame_size : 1024;
        m_PadLast = !(encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));

        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, kChannels);
        SwrContext* swr = nullptr;
        result = swr_alloc_set_opts2(&swr, &codec.ch_layout, codec.sample_fmt, m_OutputRate, &stereo, AV_SAMPLE_FMT_S16,
                                     sourceRate, 0, nullptr);
        m_Swr.reset(swr);
        if (result < 0 || (result = swr_init(swr)) < 0)
            return Failed("swr_init", result);
        m_Fifo.reset(av_audio_fifo_alloc(codec.sample_fmt, kChannels, m_FrameSize * 4));
        m_Frame.reset(av_frame_alloc());
        m_Packet.reset(av_packet_alloc());
        if (!m_Fifo || !m_Frame || !m_Packet)
            return Failed("av_frame_alloc", AVERROR(ENOMEM));

        if ((result = m_Writer.Begin(path)) != 0)
            return Failed("SSafeFileWriter::Begin(destination)", AVERROR(result));
        m_Sink.fd = m_Writer.Descriptor();
        m_Io = MakeSinkIO(m_Sink);
        if (!m_Io)
            return Failed("avio_alloc_context", AVERROR(ENOMEM));
        raw->pb = m_Io.get();
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        if ((result = avformat_write_header(raw, nullptr)) < 0 || m_Sink.failed)
            return Failed("avformat_write_header", result);
        return true;
    }

    // Converts 16-bit stereo frames (null: the converter's rest) onto the FIFO.
    bool Convert(const int16_t* samples, int frames)
    {
        const int room = swr_get_out_samples(m_Swr.get(), frames);
        if (room <= 0)
            return true;
        uint8_t** planes = nullptr;
        int result = av_samples_alloc_array_and_samples(&planes, nullptr, kChannels, room, m_Codec->sample_fmt, 0);
        if (result < 0)
            return Failed("av_samples_alloc_array_and_samples", result);
        const auto* in = reinterpret_cast<const uint8_t*>(samples);
        const int got = swr_convert(m_Swr.get(), planes, room, samples ? &in : nullptr, frames);
        result = got < 0 ? got : av_audio_fifo_write(m_Fifo.get(), reinterpret_cast<void**>(planes), got);
        av_freep(&planes[0]);
        av_freep(&planes);
        return result < 0 ? Failed("swr_convert", result) : true;
    }

    // Encodes whole encoder frames from the FIFO (at the end its rest too).
    bool EncodeWhole(bool last)
    {
        while (true) {
            const int held = av_audio_fifo_size(m_Fifo.get());
            if (held == 0 || (held < m_FrameSize && !last))
                return true;
            const int count = std::min(held, m_FrameSize);
            AVFrame& frame = *m_Frame;
            av_frame_unref(&frame);
            frame.nb_samples = m_PadLast ? m_FrameSize : count;
            frame.format = m_Codec->sample_fmt;
            frame.sample_rate = m_OutputRate;
            int result = av_channel_layout_copy(&frame.ch_layout, &m_Codec->ch_layout);
            if (result < 0 || (result = av_frame_get_buffer(&frame, 0)) < 0)
                return Failed("av_frame_get_buffer", result);
            av_samples_set_silence(frame.extended_data, 0, frame.nb_samples, kChannels, m_Codec->sample_fmt);
            if ((result = av_audio_fifo_read(m_Fifo.get(), reinterpret_cast<void**>(frame.extended_data), count)) < 0)
                return Failed("av_audio_fifo_read", result);
            frame.pts = m_Pts;
            m_Pts += frame.nb_samples;
            if (!Send(&frame))
                return false;
        }
    }

    // Sends a frame (null: the end) and writes what the encoder gives.
    bool Send(const AVFrame* frame)
    {
        int result = avcodec_send_frame(m_Codec.get(), frame);
        if (result < 0)
            return Failed("avcodec_send_frame", result);
        while ((result = avcodec_receive_packet(m_Codec.get(), m_Packet.get())) == 0) {
            av_packet_rescale_ts(m_Packet.get(), m_Codec->time_base, m_Stream->time_base);
            m_Packet->stream_index = m_Stream->index;
            if ((result = av_interleaved_write_frame(m_Output.get(), m_Packet.get())) < 0 || m_Sink.failed)
                return Failed("av_interleaved_write_frame", result);
        }
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? true : Failed("avcodec_receive_packet", result);
    }

    bool Finish()
    {
        if (!Send(nullptr))
            return false;
        int result = av_write_trailer(m_Output.get());
        avio_flush(m_Io.get());
        if (result < 0 || m_Sink.failed)
            return Failed("av_write_trailer", result);
        if ((result = m_Writer.Commit()) != 0)
            return Failed("SSafeFileWriter::Commit(destination)", AVERROR(result));
        return true;
    }

    AVCodecID m_CodecID;
    int m_OutputRate;
    int64_t m_BitRate;
    const std::atomic<bool>* m_pStop;
    SSafeFileWriter m_Writer; // abandoned unless committed
    OutputSink m_Sink;
    IoPtr m_Io;
    OutputPtr m_Output;
    AVStream* m_Stream = nullptr;
    CodecPtr m_Codec;
    SwrPtr m_Swr;
    FifoPtr m_Fifo;
    FramePtr m_Frame;
    PacketPtr m_Packet;
    int m_FrameSize = 1024;
    bool m_PadLast = false;
    int64_t m_Pts = 0;
};

} // namespace

bool CMFAudioEncoder::EncodeToAAC(juce::File source, juce::File destination, int /*sampleRate*/)
{
    return Encoding(AV_CODEC_ID_AAC, 0, kAACBytesPerSecond, m_pStop).Run(source, destination);
}

bool CMFAudioEncoder::EncodeToWMA(juce::File source, juce::File destination)
{
    return Encoding(AV_CODEC_ID_WMAV2, kWMASampleRate, kWMABytesPerSecond, m_pStop).Run(source, destination);
}
