/*
 * Answers questions for a picture on a worker thread, decoding through FFmpeg. Ask leaves a
 * question under m_Lock and wakes Run, which copies it, decodes with the lock released, and stores
 * the picture with its question for Take. There is one slot for the question and one for the
 * answer, so a newer one overwrites an older one. Within the Decoder, Seek chooses between
 * decoding on and jumping, DecodeNext supplies one picture at a time, and Convert turns the chosen
 * one into an image.
 */
#include "SMovieFrameReader.h"

#include "SFFmpegSupport.h"

#include <algorithm>

namespace {

constexpr AVRational kFrameReaderTicks{1, 44100};
// A picture this far ahead of the last one is reached by decoding on, not by seeking.
constexpr int64_t kFrameReaderDecodeOnTicks = 44100;

} // namespace

struct SMovieFrameReader::Decoder {
    std::string path;
    int stream = -1;
    ffmpeg::FormatPtr format;
    ffmpeg::CodecPtr codec;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    ffmpeg::FramePtr shown{av_frame_alloc()}; // the last picture not after the time asked for
    ffmpeg::FramePtr next{av_frame_alloc()};  // the first picture after it, once decoded
    int64_t shownTick = -1;
    int64_t nextTick = -1;
    bool ended = false;
    ffmpeg::SwsPtr sws;

    bool Open(const Question& q)
    {
        format = ffmpeg::OpenFormat(q.path);
        codec.reset();
        if (!format || q.stream < 0 || q.stream >= int(format->nb_streams))
            return false;
        // Discarded streams are dropped by the demuxer, so reading on does not hand over packets
        // of tracks nobody asked for.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == q.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        codec = ffmpeg::OpenDecoder(*format->streams[q.stream]);
        if (!codec)
            return false;
        path = q.path;
        stream = q.stream;
        Reset();
        return true;
    }

    void Reset()
    {
        av_frame_unref(shown.get());
        av_frame_unref(next.get());
        shownTick = nextTick = -1;
        ended = false;
    }

    // Rescales from the stream's time base: stamp 50 at 1/25 s is 2 s, so tick 88200. A picture
    // without any stamp counts as tick 0.
    int64_t TickOf(const AVFrame& frame) const
    {
        const int64_t stamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        return stamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(stamp, format->streams[stream]->time_base, kFrameReaderTicks);
    }

    // The next decoded picture into `next`; false at the end of the stream.
    bool DecodeNext()
    {
        // Pictures the codec already has ready are taken first; a packet is read only when it has
        // none to give, since one packet need not yield one picture.
        while (!ended) {
            const int got = avcodec_receive_frame(codec.get(), next.get());
            if (got == 0) {
                nextTick = TickOf(*next);
                return true;
            }
            if (got == AVERROR_EOF) {
                ended = true;
                break;
            }
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                // The null packet tells the codec that no input follows. It then gives out the
                // pictures it still holds back, and after them AVERROR_EOF ends the loop.
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec.get(), packet.get()); // a damaged packet is skipped
            av_packet_unref(packet.get());
        }
        return false;
    }

    // Makes `shown` the picture at tick; false when the stream has none.
    bool Seek(int64_t tick)
    {
        // With the shown picture at 88200, ticks 88200 to 132299 are reached by decoding on; 88199
        // or 132300 makes it seek.
        const bool ahead = shownTick >= 0 && tick >= shownTick && tick < shownTick + kFrameReaderDecodeOnTicks;
        if (!ahead) {
            const int64_t target = av_rescale_q(tick, kFrameReaderTicks, format->streams[stream]->time_base);
            av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD);
            // The codec still holds pictures from the old position, and after the end of the
            // stream it takes no more packets until flushed. Reset clears `ended` for the same
            // reason.
            avcodec_flush_buffers(codec.get());
            Reset();
        }
        while (true) {
            // At the end of the stream the last picture stays shown for later times.
            if (nextTick < 0 && !DecodeNext())
                return shownTick >= 0;
            // With pictures at 0, 1764 and 3528, tick 2000 stops here showing 1764. The one at
            // 3528 stays in `next` for the following call.
            if (nextTick > tick && shownTick >= 0)
                return true;
            // The decoded picture is not after the time (or is the first there is): it is shown.
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), next.get());
            shownTick = nextTick;
            nextTick = -1;
            if (shownTick > tick)
                return true;
        }
    }

    juce::Image Convert()
    {
        const AVFrame& frame = *shown;
        if (frame.width <= 0 || frame.height <= 0)
            return {};
        // sws_getCachedContext either returns the context it is given or frees it and makes
        // another, so ownership is released to it and the result taken back.
        sws.reset(sws_getCachedContext(sws.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                       frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr));
        if (!sws)
            return {};
        // Left uncleared, as the conversion writes the whole picture at its own size.
        juce::Image image(juce::Image::ARGB, frame.width, frame.height, false, juce::SoftwareImageType());
        {
            juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            uint8_t* target[4] = {pixels.data, nullptr, nullptr, nullptr};
            const int strides[4] = {pixels.lineStride, 0, 0, 0};
            sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, target, strides);
        }
        return image;
    }
};

// m_Thread is declared last in the class, so the lock, the flags and the condition exist before
// Run starts using them.
SMovieFrameReader::SMovieFrameReader() : m_Thread([this] { Run(); }) {}

SMovieFrameReader::~SMovieFrameReader()
{
    {
        // Set under the lock so that Run cannot test the flag, miss the wake-up and then sleep for
        // good. A picture being decoded is finished before the join returns.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void SMovieFrameReader::Ask(const Question& question)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_HaveAsked && question.path == m_LastAsked.path && question.stream == m_LastAsked.stream &&
            question.tick == m_LastAsked.tick)
            return;
        m_Question = question;
        m_LastAsked = question;
        m_HaveAsked = true;
        m_Asked = true;
    }
    m_Wake.notify_all();
}

bool SMovieFrameReader::Take(juce::Image& picture, Question& answered)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Answered)
        return false;
    picture = m_Picture;
    answered = m_Answer;
    m_Answered = false;
    return true;
}

bool SMovieFrameReader::Busy() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Run clears m_Asked and sets m_Working under one lock, so no moment between them looks idle.
    return m_Asked || m_Working;
}

void SMovieFrameReader::Run()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    while (true) {
        m_Wake.wait(lock, [this] { return m_Stop || m_Asked; });
        if (m_Stop)
            return;
        const Question question = m_Question;
        m_Asked = false;
        m_Working = true;
        lock.unlock();

        juce::Image picture;
        if (!m_Decoder)
            m_Decoder = std::make_unique<Decoder>();
        Decoder& decoder = *m_Decoder;
        const bool open = (decoder.path == question.path && decoder.stream == question.stream && decoder.format) ||
                          decoder.Open(question);
        if (open && decoder.Seek(question.tick))
            picture = decoder.Convert();

        // A failed open or seek is answered too, with a null image. If Ask came in meanwhile,
        // m_Asked is set again and the next wait returns at once.
        lock.lock();
        m_Working = false;
        m_Picture = picture;
        m_Answer = question;
        m_Answered = true;
    }
}
