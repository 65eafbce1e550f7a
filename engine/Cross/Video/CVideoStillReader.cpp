#include "CVideoStillReader.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>

namespace {

// A time this close after a picture's start still counts as that picture:
// times come as doubles from sample positions and picture numbers.
constexpr double kStillSlackSeconds = 1e-6;
// A question at most this far after the last picture decoded is reached by
// decoding on (frame steps, short locates); farther, by seeking.
constexpr double kStillDecodeOnSeconds = 2.0;

} // namespace

// The open file, on the reader's thread: its video stream, the decoder, the
// picture last reached (`held`) and the one decoded after it (`ahead`), which
// a later question may need.
class CVideoStillReader::Decoder {
public:
    bool open(const std::string& path, Facts& facts)
    {
        m_Input = ffmpeg::OpenFormat(path);
        if (!m_Input)
            return false;
        AVFormatContext* context = m_Input.get();
        const AVCodec* codec = nullptr;
        m_Stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_Stream < 0 || codec == nullptr)
            return false;
        AVStream& stream = *context->streams[m_Stream];
        for (unsigned i = 0; i < context->nb_streams; ++i)
            context->streams[i]->discard = int(i) == m_Stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        m_Codec.reset(avcodec_alloc_context3(codec));
        if (!m_Codec || avcodec_parameters_to_context(m_Codec.get(), stream.codecpar) < 0)
            return false;
        m_Codec->thread_count = 0; // as many as the machine has
        if (avcodec_open2(m_Codec.get(), codec, nullptr) < 0)
            return false;
        m_TimeBase = stream.time_base;
        m_Start =
            context->start_time != AV_NOPTS_VALUE ? av_rescale_q(context->start_time, AV_TIME_BASE_Q, m_TimeBase) : 0;
        facts.width = stream.codecpar->width;
        facts.height = stream.codecpar->height;
        const AVRational shape = av_guess_sample_aspect_ratio(context, &stream, nullptr);
        const double pixelShape = shape.num > 0 && shape.den > 0 ? av_q2d(shape) : 1.0;
        facts.aspect = facts.height > 0 ? facts.width * pixelShape / facts.height : 0.0;
        const AVRational rate = av_guess_frame_rate(context, &stream, nullptr);
        facts.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        return facts.width > 0 && facts.height > 0;
    }

    // Makes `held` the picture at seconds; counts the pictures decoded on the
    // way. False when the stream has no picture at all.
    bool reach(double seconds, uint64_t& decoded)
    {
        const int64_t target = m_Start + int64_t(std::floor((seconds + kStillSlackSeconds) / av_q2d(m_TimeBase)));
        const int64_t decodeOn = int64_t(kStillDecodeOnSeconds / av_q2d(m_TimeBase));
        if (!(m_HeldAt != AV_NOPTS_VALUE && target >= m_HeldAt && target - m_HeldAt < decodeOn))
            seekBefore(target);
        while (true) {
            if (m_AheadAt == AV_NOPTS_VALUE) {
                if (!decodeAhead())
                    return m_HeldAt != AV_NOPTS_VALUE; // the end: the last picture stays
                ++decoded;
            }
            if (m_AheadAt > target && m_HeldAt != AV_NOPTS_VALUE)
                return true;
            // Not after the time, or the first picture there is: it is the one so far.
            std::swap(m_Held, m_Ahead);
            m_HeldAt = m_AheadAt;
            m_AheadAt = AV_NOPTS_VALUE;
            av_frame_unref(m_Ahead.get());
            if (m_HeldAt > target)
                return true;
        }
    }

    // The held picture at width x height, opaque BGRA.
    juce::Image picture(int width, int height)
    {
        const AVFrame& frame = *m_Held;
        if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0)
            return {};
        m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                            width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_Scaler)
            return {};
        juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        uint8_t* planes[4] = {pixels.data, nullptr, nullptr, nullptr};
        const int strides[4] = {pixels.lineStride, 0, 0, 0};
        sws_scale(m_Scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
        return image;
    }

private:
    void seekBefore(int64_t target)
    {
        av_seek_frame(m_Input.get(), m_Stream, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_Codec.get());
        av_frame_unref(m_Held.get());
        av_frame_unref(m_Ahead.get());
        m_HeldAt = m_AheadAt = AV_NOPTS_VALUE;
        m_Drained = false;
    }

    // The next picture into `ahead`; false at the end of the stream.
    bool decodeAhead()
    {
        while (true) {
            const int received = avcodec_receive_frame(m_Codec.get(), m_Ahead.get());
            if (received == 0) {
                const int64_t at = m_Ahead->best_effort_timestamp;
                m_AheadAt = at != AV_NOPTS_VALUE ? at : m_Ahead->pts != AV_NOPTS_VALUE ? m_Ahead->pts : m_Start;
                return true;
            }
            if (received == AVERROR_EOF || m_Drained)
                return false;
            if (av_read_frame(m_Input.get(), m_Packet.get()) < 0) {
                avcodec_send_packet(m_Codec.get(), nullptr); // the end: what the decoder holds comes out
                m_Drained = true;
                continue;
            }
            if (m_Packet->stream_index == m_Stream)
                avcodec_send_packet(m_Codec.get(), m_Packet.get()); // a damaged packet is passed over
            av_packet_unref(m_Packet.get());
        }
    }

    ffmpeg::FormatPtr m_Input;
    ffmpeg::CodecPtr m_Codec;
    ffmpeg::PacketPtr m_Packet{av_packet_alloc()};
    ffmpeg::FramePtr m_Held{av_frame_alloc()};
    ffmpeg::FramePtr m_Ahead{av_frame_alloc()};
    ffmpeg::SwsPtr m_Scaler;
    int m_Stream = -1;
    AVRational m_TimeBase{1, 1};
    int64_t m_Start = 0;
    int64_t m_HeldAt = AV_NOPTS_VALUE;
    int64_t m_AheadAt = AV_NOPTS_VALUE;
    bool m_Drained = false;
};

CVideoStillReader::CVideoStillReader(std::function<void()> notify)
    : m_Notify(std::move(notify)), m_Thread([this] { run(); })
{
}

CVideoStillReader::~CVideoStillReader()
{
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void CVideoStillReader::open(const std::string& path)
{
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        m_Path = path;
        m_PathChanged = true;
        m_FactsKnown = m_HasVideo = false;
        m_Asked = m_Answered = false;
        m_Answer = {};
    }
    m_Wake.notify_all();
}

bool CVideoStillReader::facts(Facts& facts, int waitMs) const
{
    std::unique_lock<std::mutex> hold(m_Lock);
    m_Wake.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return m_FactsKnown || m_Path.empty(); });
    if (!m_FactsKnown || !m_HasVideo)
        return false;
    facts = m_Facts;
    return true;
}

uint64_t CVideoStillReader::ask(double seconds, int width, int height)
{
    uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        number = ++m_Questions;
        m_Question = Question{std::max(0.0, seconds), width, height, number};
        m_Asked = true;
    }
    m_Wake.notify_all();
    return number;
}

bool CVideoStillReader::take(juce::Image& picture, uint64_t& question)
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    if (!m_Answered)
        return false;
    picture = m_Answer;
    question = m_AnswerNumber;
    m_Answered = false;
    return true;
}

juce::Rectangle<int> CVideoStillReader::fitPicture(double aspect, int width, int height)
{
    if (width <= 0 || height <= 0 || !(aspect > 0.0))
        return {};
    int w = width;
    int h = juce::roundToInt(width / aspect);
    if (h > height) {
        h = height;
        w = juce::roundToInt(height * aspect);
    }
    w = juce::jlimit(1, width, w);
    h = juce::jlimit(1, height, h);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

uint64_t CVideoStillReader::picturesDecoded() const
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    return m_Decoded;
}

void CVideoStillReader::run()
{
    std::unique_lock<std::mutex> hold(m_Lock);
    while (true) {
        m_Wake.wait(hold, [this] { return m_Stop || m_PathChanged || (m_Asked && m_FactsKnown); });
        if (m_Stop)
            return;
        if (m_PathChanged) {
            const std::string path = m_Path;
            m_PathChanged = false;
            hold.unlock();
            Facts found;
            auto decoder = std::make_unique<Decoder>();
            const bool opened = !path.empty() && decoder->open(path, found);
            m_Decoder = opened ? std::move(decoder) : nullptr;
            hold.lock();
            if (m_PathChanged)
                continue; // another file meanwhile
            m_FactsKnown = true;
            m_HasVideo = opened;
            m_Facts = found;
            m_Wake.notify_all();
            hold.unlock();
            m_Notify();
            hold.lock();
            continue;
        }
        const Question question = m_Question;
        const Facts facts = m_Facts;
        m_Asked = false;
        hold.unlock();
        // A box too small for a picture gets the video's own size (painted scaled).
        auto size = fitPicture(facts.aspect, question.width, question.height);
        if (size.getWidth() < 2 || size.getHeight() < 2)
            size = {juce::roundToInt(facts.height * facts.aspect), facts.height};
        uint64_t decoded = 0;
        juce::Image picture;
        if (m_Decoder && m_Decoder->reach(question.seconds, decoded))
            picture = m_Decoder->picture(size.getWidth(), size.getHeight());
        hold.lock();
        m_Decoded += decoded;
        if (m_PathChanged)
            continue; // an answer about a file that is gone
        m_Answer = picture;
        m_AnswerNumber = question.number;
        m_Answered = true;
        hold.unlock();
        m_Notify();
        hold.lock();
    }
}
