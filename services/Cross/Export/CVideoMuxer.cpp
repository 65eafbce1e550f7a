/*
 * Copies coded packets from two inputs into one output, changing their stream number and timing
 * and, at the picture's end, the length of the sound. Open prepares the inputs and writes the
 * header; the copy steps then pass one shared m_Packet from ReadPacket to WritePacket. A failure
 * or a raised stop flag sets m_Failed, which makes later reads give nothing, so the loops end by
 * themselves. Close reads that flag and the sink's to choose between committing and abandoning the
 * file.
 */
#include "CVideoMuxer.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ffmpeg;

namespace {

// Whether a file of that name is a movie this muxer writes: a container of
// pictures that is written into a file.
bool IsMovieName(const std::string& name)
{
    // Used as the filter when stale temporaries are removed, so other files' leftovers are not
    // matched: "a.mp4" passes, "a.wav" does not, as its container has no picture codec.
    const AVOutputFormat* format = av_guess_format(nullptr, name.c_str(), nullptr);
    return format != nullptr && format->video_codec != AV_CODEC_ID_NONE && (format->flags & AVFMT_NOFILE) == 0;
}

} // namespace

CVideoMuxer::~CVideoMuxer()
{
    Close();
}

int CVideoMuxer::Open(juce::String audioPath, juce::String videoPath, juce::String outputPath)
{
    m_OutputName = outputPath.toStdString();
    m_WriteErrno = 0;
    int failure = 0;
    m_VideoInput = OpenFormat(videoPath.toStdString(), failure);
    if (!m_VideoInput)
        return failure == 1 ? kVideoNotOpened : kVideoUnreadable;
    av_dump_format(m_VideoInput.get(), 0, videoPath.toRawUTF8(), 0);
    m_AudioInput = OpenFormat(audioPath.toStdString(), failure);
    if (!m_AudioInput)
        return failure == 1 ? kAudioNotOpened : kAudioUnreadable;
    av_dump_format(m_AudioInput.get(), 0, audioPath.toRawUTF8(), 0);

    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, nullptr, m_OutputName.c_str()) < 0 || !output)
        return kNoOutputFormat;
    // Owned from here on, so the early returns below free it; m_OutputFormat only points at the
    // format and is not released.
    m_Output.reset(output);
    m_OutputFormat = output->oformat;
    // Such formats do their own input and output and would bypass the sink that OpenOutput
    // installs.
    if (m_OutputFormat->flags & AVFMT_NOFILE)
        return kNoOutputFormat;
    const int opened = OpenOutput();
    if (opened != kOpenOK)
        return opened;

    // A short pause before the copying starts.
    juce::WaitableEvent().wait(200);
    // The container's duration is in microseconds: 12,500,000 gives 12.5 s. An unknown one becomes
    // infinity, so no comparison in CopyAudioPacket ever cuts the sound.
    m_VideoDuration = m_VideoInput->duration > 0 ? double(m_VideoInput->duration) / 1000000.0
                                                 : std::numeric_limits<double>::infinity();
    return kOpenOK;
}

int CVideoMuxer::OpenOutput()
{
    m_VideoStream = av_find_best_stream(m_VideoInput.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_AudioStream = av_find_best_stream(m_AudioInput.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_VideoStream < 0 || m_AudioStream < 0)
        return kMissingStream;
    // The order fixes the output stream numbers, 0 for the picture and 1 for the sound, which the
    // copy steps pass to WritePacket.
    const struct {
        const AVStream* input;
        bool keepTag;
    } copies[] = {{m_VideoInput->streams[m_VideoStream], false}, {m_AudioInput->streams[m_AudioStream], true}};
    for (const auto& copy : copies) {
        AVStream* stream = avformat_new_stream(m_Output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, copy.input->codecpar) < 0)
            return kOutputStreamFailed;
        // Zero lets the muxer choose a tag of its own; one taken from another kind of container
        // can make it refuse the header.
        if (!copy.keepTag)
            stream->codecpar->codec_tag = 0;
        // Only a proposal: writing the header may change it, which is why WritePacket reads the
        // output's time base afresh.
        stream->time_base = copy.input->time_base;
    }

    m_Packet.reset(av_packet_alloc());
    if (!m_Packet)
        return kOutputNotOpened;
    SSafeFileWriter::RemoveStaleTemporariesIn(
        juce::File(m_OutputName).getParentDirectory().getFullPathName().toStdString(), IsMovieName);
    m_WriteErrno = m_Writer.Begin(m_OutputName);
    if (m_WriteErrno != 0)
        return kOutputNotOpened;
    m_Sink = OutputSink();
    // The descriptor comes from the temporary file that Begin has made, so this has to follow it.
    m_Sink.fd = m_Writer.Descriptor();
    m_Io = MakeSinkIO(m_Sink);
    if (!m_Io)
        return kOutputNotOpened;
    m_Output->pb = m_Io.get();
    // Tells libavformat that the I/O context is not its own to close; m_Io owns it.
    m_Output->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The sink is checked too, because a refused write does not have to show in the return value.
    if (avformat_write_header(m_Output.get(), nullptr) < 0 || m_Sink.failed)
        return kHeaderNotWritten;
    m_HeaderWritten = true;
    return kOpenOK;
}

int CVideoMuxer::WritePacket(AVPacket& packet, int inputStream, const AVFormatContext& input, int outputStream)
{
    const AVRational from = input.streams[inputStream]->time_base;
    const AVRational to = m_Output->streams[outputStream]->time_base;
    // The second flag passes AV_NOPTS_VALUE through unchanged instead of scaling it into a false
    // time. An ordinary value is scaled: 512 ticks of 1/12800 become 3600 of 1/90000.
    const auto rounding = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
    packet.stream_index = outputStream;
    packet.pts = av_rescale_q_rnd(packet.pts, from, to, rounding);
    packet.dts = av_rescale_q_rnd(packet.dts, from, to, rounding);
    packet.duration = av_rescale_q(packet.duration, from, to);
    // The byte position in the input means nothing in the output; -1 marks it unknown.
    packet.pos = -1;
    // Takes over the packet's data and may hold it back to order the streams by decoding time, so
    // a write error can surface on a later packet.
    const int written = av_interleaved_write_frame(m_Output.get(), &packet);
    av_packet_unref(&packet);
    if (written < 0 || m_Sink.failed) {
        m_Failed = true;
        return written < 0 ? written : AVERROR(EIO);
    }
    return 0;
}

int CVideoMuxer::ReadPacket(AVFormatContext& input, int stream)
{
    if (!m_HeaderWritten || m_Failed)
        return kNoPacket;
    // Counted as a failure, so that Close abandons the movie.
    if (m_pStop != nullptr && m_pStop->load()) {
        m_Failed = true;
        return kNoPacket;
    }
    const int read = av_read_frame(&input, m_Packet.get());
    if (read < 0) {
        // Only the end of the file is a clean end; any other read error spoils the movie.
        m_Failed = read != AVERROR_EOF;
        return kNoPacket;
    }
    if (m_Packet->stream_index != stream) {
        av_packet_unref(m_Packet.get());
        return kOtherStream;
    }
    return kStreamPacket;
}

int CVideoMuxer::CopyVideoPacket()
{
    const int read = ReadPacket(*m_VideoInput, m_VideoStream);
    // A packet of another stream counts as copied, which keeps the caller's loop going.
    if (read != kStreamPacket)
        return read == kOtherStream ? kPacketCopied : kVideoDone;
    return WritePacket(*m_Packet, m_VideoStream, *m_VideoInput, 0) < 0 ? kVideoDone : kPacketCopied;
}

int CVideoMuxer::CopyAudioPacket()
{
    const int read = ReadPacket(*m_AudioInput, m_AudioStream);
    if (read != kStreamPacket)
        return read == kOtherStream ? kPacketCopied : kAudioDone;
    const AVStream& input = *m_AudioInput->streams[m_AudioStream];
    const AVRational base = input.time_base;
    const auto seconds = [base](int64_t ticks) { return double(ticks * base.num) / double(base.den); };
    // Where the packet plays: its presentation time (an encoder's priming plays before 0), else where the sound
    // copied so far ends.
    const double start = m_Packet->pts != AV_NOPTS_VALUE ? seconds(m_Packet->pts) : m_AudioTimeCopied;
    // The uncut end. With a picture of 10 s, a packet at 9.99 s lasting 1024 ticks of 1/48000 ends
    // at about 10.011 s, so it is cut to 0.01 s, or 480 ticks.
    m_AudioTimeCopied = start + seconds(m_Packet->duration);
    // Every packet that starts before the picture's end is kept, or the soundtrack's last moments go missing; the
    // one that crosses that end is cut there.
    if (start >= m_VideoDuration) {
        av_packet_unref(m_Packet.get());
        return kAudioReachedVideoEnd;
    }
    if (m_AudioTimeCopied > m_VideoDuration)
        EndPacketAt(m_VideoDuration - start, input);
    return WritePacket(*m_Packet, m_AudioStream, *m_AudioInput, 1) < 0 ? kAudioDone : kPacketCopied;
}

void CVideoMuxer::EndPacketAt(double length, const AVStream& input)
{
    const AVRational base = input.time_base;
    const int64_t ticks = std::max<int64_t>(1, std::llround(length * base.den / base.num));
    const AVCodecParameters& codec = *input.codecpar;
    // Plain samples are cut where the picture ends; a coded packet keeps its data, and its shorter duration ends
    // the track there for the container.
    const int bits = av_get_bits_per_sample(codec.codec_id);
    // True when a block is exactly one sample for each channel: 16-bit stereo has 4 * 8 == 16 * 2.
    // Then 480 frames keep 1920 bytes; cutting a coded packet like this would break it.
    if (bits > 0 && codec.sample_rate > 0 && codec.block_align * 8 == bits * codec.ch_layout.nb_channels) {
        const int64_t frames = std::max<int64_t>(1, std::llround(length * codec.sample_rate));
        const int64_t bytes = frames * codec.block_align;
        if (bytes < m_Packet->size)
            av_shrink_packet(m_Packet.get(), int(bytes));
    }
    if (ticks < m_Packet->duration)
        m_Packet->duration = ticks;
}

bool CVideoMuxer::CopyAll()
{
    while (CopyVideoPacket() != kVideoDone) {
    }
    int step = kPacketCopied;
    // After a failed picture copy the first step already gives kAudioDone, so no sound is written.
    while (step != kAudioDone && step != kAudioReachedVideoEnd)
        step = CopyAudioPacket();
    // The loops end alike on success and failure; m_Failed tells them apart.
    return m_HeaderWritten && !m_Failed;
}

bool CVideoMuxer::Close()
{
    bool complete = false;
    if (m_Output && m_HeaderWritten) {
        // Written even after a failure, since it also frees what the muxer allocated for the
        // header. The flush comes before m_Sink.failed is read, as bytes still buffered could be
        // refused.
        const bool trailer = av_write_trailer(m_Output.get()) >= 0;
        if (m_Io)
            avio_flush(m_Io.get());
        const bool written = trailer && !m_Failed && !m_Sink.failed;
        const int committed = written ? m_Writer.Commit() : 0;
        complete = written && committed == 0;
        if (committed != 0)
            m_WriteErrno = committed;
    }
    // A write refused at any step, the header's too.
    if (m_Io && m_Sink.failed)
        m_WriteErrno = m_Sink.error;
    if (!complete)
        m_Writer.Abandon();
    m_VideoInput.reset();
    m_AudioInput.reset();
    // Goes before m_Io, whose context it still points to. m_WriteErrno is kept, so WriteErrno
    // answers after Close.
    m_Output.reset();
    m_Io.reset();
    m_Packet.reset();
    m_OutputFormat = nullptr;
    m_HeaderWritten = false;
    m_Failed = false;
    return complete;
}
