#include "SMovieExport.h"

#include "SFFmpegSupport.h"
#include "SMovieErrors.h"
#include "SMovieSoundReader.h"
#include "SSoundDesc.h"
#include "STrackSound.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ffmpeg;

namespace {

constexpr AVRational kExportTicks{1, int(SMovieMedia::kTimeScale)};
constexpr long kBlockFrames = 4096;

struct Target {
    const char* muxer;
    AVCodecID sound;
    bool picture;
};

bool ChooseTarget(const SMovieExportSettings& settings, Target& target)
{
    const bool ima = settings.soundFormat == MakeFourCharCode("ima4");
    const bool little = settings.soundFormat == MakeFourCharCode("sowt");
    if (settings.subtype == MakeFourCharCode("WAVE"))
        target = {"wav", ima ? AV_CODEC_ID_ADPCM_IMA_WAV : AV_CODEC_ID_PCM_S16LE, false};
    else if (settings.subtype == MakeFourCharCode("AIFF"))
        target = {"aiff",
                  ima      ? AV_CODEC_ID_ADPCM_IMA_QT
                  : little ? AV_CODEC_ID_PCM_S16LE
                           : AV_CODEC_ID_PCM_S16BE,
                  false};
    else if (settings.subtype == MakeFourCharCode("MooV"))
        target = {"mov", ima ? AV_CODEC_ID_ADPCM_IMA_QT : little ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_S16BE, true};
    else if (settings.subtype == MakeFourCharCode("mpg4"))
        target = {"mp4", AV_CODEC_ID_AAC, true};
    else if (settings.subtype == MakeFourCharCode("VfW "))
        target = {"avi", ima ? AV_CODEC_ID_ADPCM_IMA_WAV : AV_CODEC_ID_PCM_S16LE, true};
    else if (settings.subtype == MakeFourCharCode("snd "))
        target = {"s16le", AV_CODEC_ID_PCM_S16LE, false};
    else
        return false;
    return settings.sampleRate >= 8000 && settings.sampleRate <= 192000 &&
           (settings.channels == 1 || settings.channels == 2);
}

// Sends a frame (null: the end) to an encoder and writes what comes out.
int EncodeAndWrite(AVCodecContext& codec, AVFrame* frame, AVFormatContext& output, AVStream& stream, AVPacket& packet)
{
    int result = avcodec_send_frame(&codec, frame);
    if (result < 0)
        return result;
    while ((result = avcodec_receive_packet(&codec, &packet)) == 0) {
        av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
        packet.stream_index = stream.index;
        result = av_interleaved_write_frame(&output, &packet);
        if (result < 0)
            return result;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
}

// The sound of one track along its edit list, frame by frame in order; each
// segment is read from its own media.
class TrackSound {
public:
    TrackSound(const SMovieMedia::TrackMedia& track, int rate, int channels, bool withVolume)
        : m_Track(track), m_Rate(rate), m_Channels(channels), m_Width(size_t(channels))
    {
        if (withVolume) {
            m_Volume = track.volume;
            m_Ramps = STrackSound::VolumeRamps(track);
        }
    }

    // The gain of a frame of the movie in 1/65536: the track's volume and
    // the level of its volume envelope.
    int64_t Gain(int64_t frame) const
    {
        if (m_Ramps.empty())
            return int64_t(m_Volume) * 256;
        const int64_t tick = av_rescale(frame, SMovieMedia::kTimeScale, m_Rate);
        return int64_t(m_Volume) * STrackSound::LevelAt(m_Ramps, tick);
    }
    bool Plain() const { return m_Ramps.empty(); }
    long Volume() const { return m_Volume; }

    // The movie's frames [first, first + frames) into out; the calls follow
    // each other in time.
    short Fill(int64_t first, long frames, int16_t* out)
    {
        std::fill(out, out + size_t(frames) * m_Width, int16_t(0));
        const std::vector<SMovieMedia::Segment>& edits = m_Track.edits;
        const int64_t end = first + frames;
        int64_t at = first;
        while (at < end) {
            while (m_Segment < edits.size() && FrameAt(m_SegmentStart + edits[m_Segment].duration) <= at) {
                m_SegmentStart += edits[m_Segment].duration;
                ++m_Segment;
                m_Started = false;
            }
            if (m_Segment >= edits.size())
                break;
            const SMovieMedia::Segment& segment = edits[m_Segment];
            const int64_t count = std::min(end, FrameAt(m_SegmentStart + segment.duration)) - at;
            if (!segment.empty && segment.media && !segment.media->InMemory()) {
                if (!m_Started) {
                    if (!m_Reader || m_ReaderMedia != segment.media.get()) {
                        m_Reader = std::make_unique<SMovieSoundReader>(*segment.media, m_Rate, m_Channels);
                        m_ReaderMedia = segment.media.get();
                    }
                    // Where this frame lies in the source file's timeline.
                    const int64_t into = at - FrameAt(m_SegmentStart);
                    if (const short started =
                            m_Reader->Start(segment.source + av_rescale(into, SMovieMedia::kTimeScale, m_Rate));
                        started != SMovieErrors::kNoErr)
                        return started;
                    m_Started = true;
                }
                if (const short read = m_Reader->Read(long(count), out + size_t(at - first) * m_Width);
                    read != SMovieErrors::kNoErr)
                    return read;
            }
            at += count;
        }
        return SMovieErrors::kNoErr;
    }

private:
    int64_t FrameAt(int64_t tick) const { return av_rescale(tick, m_Rate, SMovieMedia::kTimeScale); }

    const SMovieMedia::TrackMedia& m_Track;
    std::unique_ptr<SMovieSoundReader> m_Reader;
    const SMovieMedia::Media* m_ReaderMedia = nullptr;
    int m_Rate;
    int m_Channels;
    size_t m_Width;
    long m_Volume = 256;
    std::vector<STrackSound::Ramp> m_Ramps;
    size_t m_Segment = 0;
    int64_t m_SegmentStart = 0; // movie tick of the segment's start
    bool m_Started = false;
};

// The movie's sound tracks mixed at their volumes and volume envelopes
// (clipped), each along its own edit list, encoded into one stream; or one
// track alone as it is.
class SoundPump {
public:
    // `alone`: only that track, at full volume and without its envelope.
    SoundPump(const SMovieMedia& movie, const SMovieExportSettings& settings,
              const SMovieMedia::TrackMedia* alone = nullptr)
        : m_Movie(movie), m_Settings(settings), m_Alone(alone)
    {
    }

    short Setup(AVFormatContext& output, AVCodecID id)
    {
        const AVCodec* encoder = avcodec_find_encoder(id);
        m_Codec.reset(encoder ? avcodec_alloc_context3(encoder) : nullptr);
        m_Stream = avformat_new_stream(&output, nullptr);
        if (!m_Codec || !m_Stream || !encoder->sample_fmts)
            return SMovieErrors::kNoCodecErr;
        AVCodecContext& codec = *m_Codec;
        codec.sample_fmt = encoder->sample_fmts[0];
        codec.sample_rate = int(m_Settings.sampleRate);
        av_channel_layout_default(&codec.ch_layout, m_Settings.channels);
        codec.time_base = AVRational{1, codec.sample_rate};
        if (id == AV_CODEC_ID_AAC)
            codec.bit_rate = 96000L * m_Settings.channels;
        if (output.oformat->flags & AVFMT_GLOBALHEADER)
            codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(&codec, encoder, nullptr) < 0 ||
            avcodec_parameters_from_context(m_Stream->codecpar, &codec) < 0)
            return SMovieErrors::kNoCodecErr;
        m_Stream->time_base = codec.time_base;
        m_FrameSize = codec.frame_size > 0 ? codec.frame_size : int(kBlockFrames);
        m_PadLast = codec.frame_size > 0 &&
                    !(encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));

        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &codec.ch_layout, codec.sample_fmt, codec.sample_rate, &codec.ch_layout,
                                AV_SAMPLE_FMT_S16, codec.sample_rate, 0, nullptr) < 0)
            return SMovieErrors::kNoCodecErr;
        m_Swr.reset(raw);
        m_Frame.reset(av_frame_alloc());
        m_Packet.reset(av_packet_alloc());
        if (swr_init(m_Swr.get()) < 0 || !m_Frame || !m_Packet)
            return SMovieErrors::kMemFullErr;

        long index = 0;
        if (m_Alone)
            m_Tracks.push_back(std::make_unique<TrackSound>(*m_Alone, codec.sample_rate, m_Settings.channels, false));
        else
            while (const SMovieMedia::TrackMedia* track = m_Movie.TrackAt(++index))
                if (track->mediaType == SMovieMedia::kSoundMedia &&
                    (m_Settings.track ? track == m_Settings.track : track->enabled))
                    m_Tracks.push_back(
                        std::make_unique<TrackSound>(*track, codec.sample_rate, m_Settings.channels, true));
        if (m_Settings.track && m_Tracks.empty())
            return SMovieErrors::kParamErr;
        const int64_t end = m_Settings.length < 0 ? m_Movie.GetDuration() : m_Settings.from + m_Settings.length;
        m_First = m_Done = FrameAt(m_Settings.from);
        m_Total = FrameAt(end);
        return SMovieErrors::kNoErr;
    }

    double Fraction() const { return m_Total > m_First ? double(m_Done - m_First) / double(m_Total - m_First) : 1.0; }
    // The movie time reached.
    int64_t TickReached() const { return av_rescale(m_Done, SMovieMedia::kTimeScale, m_Settings.sampleRate); }
    bool Finished() const { return m_Done >= m_Total; }

    // Encodes the next block of the movie; once it is all read, the encoder's rest.
    short Step(AVFormatContext& output)
    {
        if (Finished())
            return Finish(output);
        const long frames = long(std::min<int64_t>(kBlockFrames, m_Total - m_Done));
        const size_t width = size_t(m_Settings.channels);
        const size_t base = m_Fifo.size();
        m_Fifo.resize(base + size_t(frames) * width, 0);
        if (!m_Tracks.empty()) {
            std::vector<int32_t> mix(size_t(frames) * width, 0);
            m_Read.resize(mix.size());
            for (auto& track : m_Tracks) {
                if (const short read = track->Fill(m_Done, frames, m_Read.data()); read != SMovieErrors::kNoErr)
                    return read;
                if (track->Plain()) {
                    const int32_t volume = int32_t(track->Volume());
                    for (size_t s = 0; s < mix.size(); ++s)
                        mix[s] += volume == kFullVolume ? m_Read[s] : m_Read[s] * volume / kFullVolume;
                    continue;
                }
                for (long f = 0; f < frames; ++f) {
                    const int64_t gain = track->Gain(m_Done + f);
                    for (size_t c = 0; c < width; ++c) {
                        const size_t s = size_t(f) * width + c;
                        mix[s] += int32_t(int64_t(m_Read[s]) * gain / 65536);
                    }
                }
            }
            for (size_t s = 0; s < mix.size(); ++s)
                m_Fifo[base + s] = int16_t(std::clamp(mix[s], -32768, 32767));
        }
        m_Done += frames;
        return Encode(output, false);
    }

private:
    static constexpr int32_t kFullVolume = 256;

    int64_t FrameAt(int64_t tick) const { return av_rescale(tick, m_Settings.sampleRate, SMovieMedia::kTimeScale); }

    short Finish(AVFormatContext& output)
    {
        const short encoded = Encode(output, true);
        if (encoded != SMovieErrors::kNoErr)
            return encoded;
        return EncodeAndWrite(*m_Codec, nullptr, output, *m_Stream, *m_Packet) < 0 ? SMovieErrors::kWritErr
                                                                                   : SMovieErrors::kNoErr;
    }

    // Encodes whole encoder frames from the FIFO (and at the end its rest).
    short Encode(AVFormatContext& output, bool last)
    {
        const size_t width = size_t(m_Settings.channels);
        size_t used = 0;
        while (true) {
            long count = long((m_Fifo.size() - used) / width);
            if (count == 0 || (count < m_FrameSize && !last))
                break;
            count = std::min<long>(count, m_FrameSize);
            const int samples = m_PadLast ? m_FrameSize : int(count);
            AVFrame& frame = *m_Frame;
            av_frame_unref(&frame);
            frame.nb_samples = samples;
            frame.format = m_Codec->sample_fmt;
            frame.sample_rate = m_Codec->sample_rate;
            if (av_channel_layout_copy(&frame.ch_layout, &m_Codec->ch_layout) < 0 || av_frame_get_buffer(&frame, 0) < 0)
                return SMovieErrors::kMemFullErr;
            std::vector<int16_t> block(m_Fifo.begin() + long(used),
                                       m_Fifo.begin() + long(used + size_t(count) * width));
            block.resize(size_t(samples) * width, 0);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(block.data());
            if (swr_convert(m_Swr.get(), frame.extended_data, samples, &in, samples) != samples)
                return SMovieErrors::kNoCodecErr;
            frame.pts = m_Pts;
            m_Pts += samples;
            if (EncodeAndWrite(*m_Codec, &frame, output, *m_Stream, *m_Packet) < 0)
                return SMovieErrors::kWritErr;
            used += size_t(count) * width;
        }
        m_Fifo.erase(m_Fifo.begin(), m_Fifo.begin() + long(used));
        return SMovieErrors::kNoErr;
    }

    const SMovieMedia& m_Movie;
    const SMovieExportSettings& m_Settings;
    const SMovieMedia::TrackMedia* m_Alone;
    CodecPtr m_Codec;
    AVStream* m_Stream = nullptr;
    SwrPtr m_Swr;
    FramePtr m_Frame;
    PacketPtr m_Packet;
    int m_FrameSize = int(kBlockFrames);
    bool m_PadLast = false;
    std::vector<std::unique_ptr<TrackSound>> m_Tracks;
    std::vector<int16_t> m_Read;
    std::vector<int16_t> m_Fifo;
    int64_t m_First = 0; // frames of the movie
    int64_t m_Total = 0;
    int64_t m_Done = 0;
    int64_t m_Pts = 0;
};

// The movie's first enabled picture track, copied or re-encoded segment by
// segment, written up to a movie time at a time so that it interleaves with
// the sound.
class PicturePump {
public:
    explicit PicturePump(const SMovieMedia& movie) : m_Movie(movie) {}

    // False when the movie has no picture track.
    bool Find()
    {
        long index = 0;
        while (const SMovieMedia::TrackMedia* track = m_Movie.TrackAt(++index))
            if (track->mediaType == SMovieMedia::kVideoMedia && track->enabled) {
                m_Track = track;
                return true;
            }
        return false;
    }
    const SMovieMedia::TrackMedia* GetTrack() const { return m_Track; }

    short Setup(AVFormatContext& output)
    {
        // The stream that sets the picture's size: the track's own, or its first segment's.
        const SMovieMedia::Media* first = m_Track->media.get();
        for (const SMovieMedia::Segment& segment : m_Track->edits)
            if (first->InMemory() && segment.media && !segment.media->InMemory())
                first = segment.media.get();
        if (first->InMemory())
            return SMovieErrors::kCantFindHandlerErr;
        FormatPtr probe = OpenFormat(first->path);
        if (!probe || first->streamIndex >= int(probe->nb_streams))
            return SMovieErrors::kCantFindHandlerErr;
        const AVStream& source = *probe->streams[first->streamIndex];
        m_SourceBase = source.time_base;
        m_Packet.reset(av_packet_alloc());
        m_Frame.reset(av_frame_alloc());
        m_Stream = avformat_new_stream(&output, nullptr);
        if (!m_Packet || !m_Frame || !m_Stream)
            return SMovieErrors::kMemFullErr;
        // AVI holds pictures at a constant rate: they are always re-encoded at it.
        m_ConstantRate = std::strcmp(output.oformat->name, "avi") == 0;
        m_Copy = !m_Track->edited && !m_ConstantRate &&
                 avformat_query_codec(output.oformat, source.codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1;
        if (m_Copy) {
            if (avcodec_parameters_copy(m_Stream->codecpar, source.codecpar) < 0)
                return SMovieErrors::kMemFullErr;
            m_Stream->codecpar->codec_tag = 0;
            m_Stream->time_base = source.time_base;
            return SMovieErrors::kNoErr;
        }
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        m_Encoder.reset(encoder ? avcodec_alloc_context3(encoder) : nullptr);
        if (!m_Encoder || source.codecpar->width <= 0 || source.codecpar->height <= 0)
            return SMovieErrors::kNoCodecErr;
        AVCodecContext& codec = *m_Encoder;
        codec.width = source.codecpar->width;
        codec.height = source.codecpar->height;
        codec.pix_fmt = AV_PIX_FMT_YUV420P;
        const AVRational rate = source.avg_frame_rate.num > 0 ? source.avg_frame_rate : AVRational{25, 1};
        codec.time_base = m_ConstantRate ? av_inv_q(rate) : kExportTicks;
        codec.framerate = source.avg_frame_rate;
        codec.gop_size = 12;
        codec.bit_rate = 2000000;
        if (output.oformat->flags & AVFMT_GLOBALHEADER)
            codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(&codec, encoder, nullptr) < 0 ||
            avcodec_parameters_from_context(m_Stream->codecpar, &codec) < 0)
            return SMovieErrors::kNoCodecErr;
        m_Stream->time_base = codec.time_base;
        m_Scaled.reset(av_frame_alloc());
        if (!m_Scaled)
            return SMovieErrors::kMemFullErr;
        m_Scaled->format = codec.pix_fmt;
        m_Scaled->width = codec.width;
        m_Scaled->height = codec.height;
        return av_frame_get_buffer(m_Scaled.get(), 0) < 0 ? SMovieErrors::kMemFullErr : SMovieErrors::kNoErr;
    }

    // Writes the pictures of the movie before the tick `until` (all that is
    // left with the end flag).
    short Advance(AVFormatContext& output, int64_t until, bool end)
    {
        const std::vector<SMovieMedia::Segment>& edits = m_Track->edits;
        while (!m_Finished && (end || m_Reached < until)) {
            if (m_Segment >= edits.size() || (m_Copy && m_Segment > 0))
                return Finish(output);
            const SMovieMedia::Segment& segment = edits[m_Segment];
            if (segment.empty || !segment.media || segment.media->InMemory()) {
                NextSegment(segment);
                continue;
            }
            if (!m_Input) {
                m_StreamIndex = segment.media->streamIndex;
                m_Input = OpenFormat(segment.media->path);
                if (!m_Input || m_StreamIndex < 0 || m_StreamIndex >= int(m_Input->nb_streams))
                    return SMovieErrors::kCantFindHandlerErr;
                for (unsigned i = 0; i < m_Input->nb_streams; ++i)
                    m_Input->streams[i]->discard = int(i) == m_StreamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
                m_SourceBase = m_Input->streams[m_StreamIndex]->time_base;
                if (!m_Copy && !(m_Decoder = OpenDecoder(*m_Input->streams[m_StreamIndex])))
                    return SMovieErrors::kCantFindHandlerErr;
                m_InputEnded = false;
            }
            const short stepped = m_Copy ? CopyStep(output) : DecodeStep(output, segment);
            if (stepped != SMovieErrors::kNoErr)
                return stepped;
            if (m_InputEnded)
                NextSegment(segment);
        }
        return SMovieErrors::kNoErr;
    }

private:
    void NextSegment(const SMovieMedia::Segment& segment)
    {
        m_SegmentStart += segment.duration;
        m_Reached = std::max(m_Reached, m_SegmentStart);
        ++m_Segment;
        m_Input.reset();
        m_Decoder.reset();
    }

    short CopyStep(AVFormatContext& output)
    {
        AVPacket& packet = *m_Packet;
        if (av_read_frame(m_Input.get(), &packet) < 0) {
            m_InputEnded = true;
            return SMovieErrors::kNoErr;
        }
        if (packet.stream_index != m_StreamIndex) {
            av_packet_unref(&packet);
            return SMovieErrors::kNoErr;
        }
        const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
        if (stamp != AV_NOPTS_VALUE)
            m_Reached = std::max(m_Reached, av_rescale_q(stamp, m_SourceBase, kExportTicks));
        av_packet_rescale_ts(&packet, m_SourceBase, m_Stream->time_base);
        packet.stream_index = m_Stream->index;
        packet.pos = -1;
        return av_interleaved_write_frame(&output, &packet) < 0 ? SMovieErrors::kWritErr : SMovieErrors::kNoErr;
    }

    short DecodeStep(AVFormatContext& output, const SMovieMedia::Segment& segment)
    {
        AVPacket& packet = *m_Packet;
        const int read = av_read_frame(m_Input.get(), &packet);
        if (read < 0) {
            avcodec_send_packet(m_Decoder.get(), nullptr);
        } else {
            if (packet.stream_index == m_StreamIndex)
                avcodec_send_packet(m_Decoder.get(), &packet); // a damaged packet is skipped
            av_packet_unref(&packet);
        }
        bool past = false;
        while (avcodec_receive_frame(m_Decoder.get(), m_Frame.get()) == 0) {
            AVFrame& frame = *m_Frame;
            const int64_t stamp = frame.best_effort_timestamp;
            const int64_t source = stamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(stamp, m_SourceBase, kExportTicks);
            if (source >= segment.source + segment.duration)
                past = true;
            if (!past && source >= segment.source) {
                const short written = WritePicture(output, frame, m_SegmentStart + source - segment.source);
                if (written != SMovieErrors::kNoErr)
                    return written;
            }
            av_frame_unref(&frame);
        }
        m_InputEnded = read < 0 || past;
        return SMovieErrors::kNoErr;
    }

    short WritePicture(AVFormatContext& output, const AVFrame& frame, int64_t tick)
    {
        const int64_t pts = m_ConstantRate ? av_rescale_q(tick, kExportTicks, m_Encoder->time_base) : tick;
        if (pts <= m_LastPts)
            return SMovieErrors::kNoErr;
        m_Sws.reset(sws_getCachedContext(m_Sws.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                         m_Scaled->width, m_Scaled->height, AVPixelFormat(m_Scaled->format),
                                         SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_Sws || av_frame_make_writable(m_Scaled.get()) < 0)
            return SMovieErrors::kNoCodecErr;
        sws_scale(m_Sws.get(), frame.data, frame.linesize, 0, frame.height, m_Scaled->data, m_Scaled->linesize);
        m_Scaled->pts = pts;
        m_LastPts = pts;
        m_Reached = std::max(m_Reached, tick);
        return EncodeAndWrite(*m_Encoder, m_Scaled.get(), output, *m_Stream, *m_Packet) < 0 ? SMovieErrors::kWritErr
                                                                                            : SMovieErrors::kNoErr;
    }

    short Finish(AVFormatContext& output)
    {
        m_Finished = true;
        m_Input.reset();
        if (m_Encoder && EncodeAndWrite(*m_Encoder, nullptr, output, *m_Stream, *m_Packet) < 0)
            return SMovieErrors::kWritErr;
        return SMovieErrors::kNoErr;
    }

    const SMovieMedia& m_Movie;
    const SMovieMedia::TrackMedia* m_Track = nullptr;
    int m_StreamIndex = -1;
    AVRational m_SourceBase{1, 1};
    AVStream* m_Stream = nullptr;
    bool m_Copy = false;
    bool m_ConstantRate = false;
    CodecPtr m_Encoder;
    CodecPtr m_Decoder;
    FormatPtr m_Input;
    bool m_InputEnded = false;
    SwsPtr m_Sws;
    FramePtr m_Frame;
    FramePtr m_Scaled;
    PacketPtr m_Packet;
    size_t m_Segment = 0;
    int64_t m_SegmentStart = 0;
    int64_t m_Reached = 0;
    int64_t m_LastPts = -1;
    bool m_Finished = false;
};

} // namespace

namespace {

short ExportInto(const SMovieMedia& movie, const SMovieExportSettings& settings, OutputSink& sink,
                 const SMovieExportProgress& progress)
{
    Target target{};
    const bool whole = settings.from == 0 && settings.length < 0;
    if (!ChooseTarget(settings, target) || settings.from < 0 || (target.picture && !whole))
        return SMovieErrors::kParamErr;
    const AVOutputFormat* muxer = av_guess_format(target.muxer, nullptr, nullptr);
    AVFormatContext* raw = nullptr;
    if (!muxer || avformat_alloc_output_context2(&raw, muxer, nullptr, nullptr) < 0 || !raw)
        return SMovieErrors::kNoCodecErr;
    OutputPtr output(raw);

    IoPtr io = MakeSinkIO(sink);
    if (!io)
        return SMovieErrors::kMemFullErr;
    output->pb = io.get();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;

    // Mixed: one sound stream, then the picture. Separate: every sound track
    // and the picture track as streams in the movie's track order.
    std::vector<std::unique_ptr<SoundPump>> sounds;
    PicturePump picture(movie);
    const bool withPicture = target.picture && picture.Find();
    std::vector<const SMovieMedia::TrackMedia*> written;
    short result = SMovieErrors::kNoErr;
    if (!settings.separateTracks) {
        sounds.push_back(std::make_unique<SoundPump>(movie, settings));
        result = sounds.back()->Setup(*output, target.sound);
        if (result == SMovieErrors::kNoErr && withPicture)
            result = picture.Setup(*output);
    } else {
        for (long index = 1; result == SMovieErrors::kNoErr && index <= movie.TrackCount(); ++index) {
            const SMovieMedia::TrackMedia* track = movie.TrackAt(index);
            if (track->mediaType == SMovieMedia::kSoundMedia) {
                sounds.push_back(std::make_unique<SoundPump>(movie, settings, track));
                result = sounds.back()->Setup(*output, target.sound);
            } else if (withPicture && track == picture.GetTrack()) {
                result = picture.Setup(*output);
            } else {
                continue;
            }
            written.push_back(track);
        }
    }
    if (result != SMovieErrors::kNoErr)
        return result;
    if (output->nb_streams == 0)
        return SMovieErrors::kParamErr;
    AVDictionary* options = nullptr;
    if (std::strcmp(target.muxer, "mov") == 0 || std::strcmp(target.muxer, "mp4") == 0)
        // The movie formats keep the engine's time scale for their movie times.
        av_dict_set(&options, "movie_timescale", "44100", 0);
    const int headerWritten = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (headerWritten < 0)
        return sink.failed ? SMovieErrors::kWritErr : SMovieErrors::kNoCodecErr;

    const auto finished = [&sounds]() {
        return std::all_of(sounds.begin(), sounds.end(), [](const auto& sound) { return sound->Finished(); });
    };
    while (!sounds.empty() && !finished()) {
        for (auto& sound : sounds)
            if (result == SMovieErrors::kNoErr && !sound->Finished())
                result = sound->Step(*output);
        if (result == SMovieErrors::kNoErr && withPicture)
            result = picture.Advance(*output, sounds.front()->TickReached(), false);
        if (result != SMovieErrors::kNoErr)
            return result;
        if (progress && !progress(sounds.front()->Fraction()))
            return SMovieErrors::kUserCanceledErr;
    }
    for (auto& sound : sounds)
        if (result == SMovieErrors::kNoErr)
            result = sound->Step(*output); // the encoder's rest
    if (result == SMovieErrors::kNoErr && withPicture)
        result = picture.Advance(*output, 0, true);
    if (result != SMovieErrors::kNoErr)
        return result;
    if (av_write_trailer(output.get()) < 0 || sink.failed)
        return SMovieErrors::kWritErr;
    avio_flush(io.get());
    if (settings.written)
        *settings.written = written;
    return sink.failed ? SMovieErrors::kWritErr : SMovieErrors::kNoErr;
}

} // namespace

short SMovieExportTo(const SMovieMedia& movie, const SMovieExportSettings& settings, int descriptor,
                     const SMovieExportProgress& progress)
{
    if (descriptor < 0)
        return SMovieErrors::kParamErr;
    OutputSink sink;
    sink.fd = descriptor;
    return ExportInto(movie, settings, sink, progress);
}

short SMovieExportToMemory(const SMovieMedia& movie, const SMovieExportSettings& settings, std::vector<uint8_t>& out,
                           const SMovieExportProgress& progress)
{
    out.clear();
    OutputSink sink;
    sink.memory = &out;
    const short result = ExportInto(movie, settings, sink, progress);
    if (result != SMovieErrors::kNoErr)
        out.clear();
    return result;
}
