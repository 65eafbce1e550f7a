/*
 * Decodes the sound of a video file with FFmpeg and writes it as a 16-bit stereo WAV file. Run
 * leads the way: Open prepares demuxer, decoder and resampler, Extract pumps packets through them,
 * and the header is filled in once the length is known. Converted frames gather in m_Pending,
 * which Convert fills and Flush empties in large blocks. The destination is written through a safe
 * file writer that is committed only after every step succeeded and is abandoned otherwise.
 */
#include "VideoSoundExtractor.h"

#include "CVideoAudioExtraction.h"
#include "SMovieErrors.h"
#include "SProgressBoxBase.h"
#include "SSafeFileWriter.h"
#include "SString.h"
#include "SWavHeader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <juce_core/juce_core.h>

#include <bit>
#include <cstring>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "WAV samples are written in host order");

namespace {

constexpr size_t kHeaderBytes = SWavHeader::kSize;
// A frame is one sample for each channel; pending and written sound is counted in frames, not in
// samples or bytes.
constexpr size_t kFrameBytes = VideoSoundExtractor::kChannels * sizeof(int16_t);
// Converted sound is written in blocks of this many frames (about a second).
constexpr size_t kWriteFrames = 65536;

// The index of the stream to decode, -1 when the file has no sound.
int FindSoundStream(AVFormatContext& input)
{
    // FFmpeg reports a missing stream as a negative error code, which is folded into -1 here.
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return index >= 0 && unsigned(index) < input.nb_streams ? index : -1;
}

double DurationInSeconds(const AVFormatContext& input, const AVStream& stream)
{
    // The container's duration counts in microseconds, so 2500000 gives 2.5 seconds. The stream's
    // own counts in its time base: 120000 at 1/48000 is 2.5 seconds as well. A result of 0.0 means
    // the length is unknown.
    if (input.duration > 0 && input.duration != AV_NOPTS_VALUE)
        return double(input.duration) / AV_TIME_BASE;
    if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE)
        return double(stream.duration) * av_q2d(stream.time_base);
    return 0.0;
}

short CheckOpened(const std::string& videoPath, ffmpeg::FormatPtr& input, int& stream, double& seconds)
{
    // Tested apart from opening, so that a missing file and an unsupported format give different
    // errors.
    if (::access(videoPath.c_str(), F_OK) != 0)
        return kFileNotFoundErr;
    input = ffmpeg::OpenFormat(videoPath);
    if (!input)
        return kCantFindHandlerErr;
    stream = FindSoundStream(*input);
    if (stream < 0)
        return kInvalidTrackErr;
    seconds = DurationInSeconds(*input, *input->streams[stream]);
    // A stream of unknown length is refused with the same code as a file without sound.
    return seconds > 0.0 ? kNoErr : kInvalidTrackErr;
}

std::string ToUTF8(const std::wstring& text)
{
    return SString(juce::String(text.c_str())).ToUTF8();
}

} // namespace

short VideoSoundExtractor::CheckVideo(const std::string& videoPath)
{
    // The file is opened just for the check; the local pointer closes it again on return.
    ffmpeg::FormatPtr input;
    int stream = -1;
    double seconds = 0.0;
    return CheckOpened(videoPath, input, stream, seconds);
}

short VideoSoundExtractor::Open(const std::string& videoPath, int sampleRate)
{
    double seconds = 0.0;
    if (const short checked = CheckOpened(videoPath, m_Input, m_AudioStream, seconds))
        return checked;

    // Only the sound stream is wanted; the demuxer skips the others' packets.
    for (unsigned i = 0; i < m_Input->nb_streams; ++i)
        if (int(i) != m_AudioStream)
            m_Input->streams[i]->discard = AVDISCARD_ALL;

    const AVCodecParameters* parameters = m_Input->streams[m_AudioStream]->codecpar;
    // Kept apart from CheckOpened, so CheckVideo can accept a file whose sound later turns out to
    // have no decoder.
    m_Decoder = ffmpeg::OpenDecoder(*m_Input->streams[m_AudioStream]);
    if (!m_Decoder)
        return kNoCodecErr;
    if (sampleRate == kSourceRate) {
        const int own = m_Decoder->sample_rate;
        // The source's own rate is used only inside the supported limits; otherwise the fallback
        // rate applies and the resampler converts.
        sampleRate = own >= kMinSampleRate && own <= kMaxSampleRate ? own : kFallbackSampleRate;
    }
    m_SampleRate = sampleRate;
    // An estimate that serves the progress display only: 2.5 seconds at 48000 make 120000 frames.
    // The header uses the frames really written.
    m_ExpectedFrames = int64_t(double(sampleRate) * seconds);

    // A source that does not name its channels gets the usual layout of its count.
    AVChannelLayout inLayout{};
    if (m_Decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_Decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, m_Decoder->ch_layout.nb_channels > 0 ? m_Decoder->ch_layout.nb_channels
                                                                                  : parameters->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&inLayout, &m_Decoder->ch_layout) < 0)
        return kMemoryFullErr;
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &inLayout,
                                         m_Decoder->sample_fmt, m_Decoder->sample_rate, 0, nullptr);
    // The resampler options have their own copy of the layout, so this one is released before the
    // checks that may return.
    av_channel_layout_uninit(&inLayout);
    m_Resampler.reset(resampler);
    if (made < 0 || !m_Resampler || swr_init(m_Resampler.get()) < 0)
        return kNoCodecErr;

    m_Frame.reset(av_frame_alloc());
    m_Packet.reset(av_packet_alloc());
    if (!m_Frame || !m_Packet)
        return kMemoryFullErr;
    // Room for one block to begin with; Convert enlarges it when a conversion needs more.
    m_Pending.resize(kWriteFrames * kChannels);
    return kNoErr;
}

// Appends converted frames behind those already pending. A null input with 0 frames draws out what
// the resampler still holds. Returns the frames made, or a negative FFmpeg error.
int VideoSoundExtractor::Convert(const uint8_t** input, int inputFrames)
{
    // An upper bound that includes samples buffered in the resampler, so the result may be shorter
    // than the room reserved.
    const int64_t room = swr_get_out_samples(m_Resampler.get(), inputFrames);
    if (room < 0)
        return int(room);
    if (m_Pending.size() < (m_PendingFrames + size_t(room)) * kChannels)
        m_Pending.resize((m_PendingFrames + size_t(room)) * kChannels);
    // Taken after the resize, which may have moved the buffer.
    auto* out = reinterpret_cast<uint8_t*>(m_Pending.data() + m_PendingFrames * kChannels);
    const int made = swr_convert(m_Resampler.get(), &out, int(room), input, inputFrames);
    if (made > 0)
        m_PendingFrames += size_t(made);
    return made;
}

short VideoSoundExtractor::Flush(SSafeFileWriter& writer, bool all)
{
    // Below a full block nothing is written unless all is set. With 65000 frames pending, 1024
    // more make 66024, and all of them go out in one write.
    if (m_PendingFrames == 0 || (!all && m_PendingFrames < kWriteFrames))
        return kNoErr;
    if (writer.Write(m_Pending.data(), m_PendingFrames * kFrameBytes) != 0)
        return kIOErr;
    m_FramesWritten += int64_t(m_PendingFrames);
    m_PendingFrames = 0;
    return kNoErr;
}

short VideoSoundExtractor::ReceiveFrames(SSafeFileWriter& writer)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_Decoder.get(), m_Frame.get());
        // EAGAIN means the decoder wants another packet, and EOF that it is drained; both end this
        // round normally.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return kNoErr;
        if (received < 0)
            return kNoErr; // a frame the decoder cannot make is skipped like a refused packet
        const int frames = m_Frame->nb_samples;
        if (frames > 0) {
            const int made = Convert(const_cast<const uint8_t**>(m_Frame->extended_data), frames);
            // Released only after the conversion, which reads the samples straight from the frame.
            av_frame_unref(m_Frame.get());
            if (made < 0)
                return kIOErr;
            if (const short flushed = Flush(writer, false))
                return flushed;
        } else {
            av_frame_unref(m_Frame.get());
        }
    }
}

short VideoSoundExtractor::Extract(SSafeFileWriter& writer, SProgressBoxBase* progress)
{
    long shownPercent = -1;
    for (;;) {
        // Asked once per packet, and also on each retry after EAGAIN, so a cancel is noticed while
        // reading stalls.
        if (progress && progress->UserHasCanceled())
            return kUserCanceledErr;
        const int read = av_read_frame(m_Input.get(), m_Packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return kIOErr;
        // Empty packets are left out because the decoder would take one as the end of the stream
        // and refuse what follows.
        if (m_Packet->stream_index == m_AudioStream && m_Packet->size > 0) {
            // A packet the decoder refuses is skipped; the rest of the sound is still wanted.
            if (avcodec_send_packet(m_Decoder.get(), m_Packet.get()) == 0)
                if (const short received = ReceiveFrames(writer)) {
                    av_packet_unref(m_Packet.get());
                    return received;
                }
        }
        av_packet_unref(m_Packet.get());
        if (progress && m_ExpectedFrames > 0) {
            // Pending frames count as done too; otherwise the display would move only when a block
            // is written.
            const int64_t done = m_FramesWritten + int64_t(m_PendingFrames);
            // Held at 99 because the expected length is an estimate: of 120000 frames, 30000 show
            // 25, while 121000 would give 100 too early. The 100 is set once everything has been
            // flushed.
            const long percent = long(std::min<int64_t>(99, done * 100 / m_ExpectedFrames));
            if (percent != shownPercent) {
                // The first known percentage turns the indeterminate bar into a measured one;
                // later the box is touched only when the number changes.
                if (shownPercent < 0)
                    progress->SetIndeterminate(false);
                shownPercent = percent;
                progress->SetCurrentValue(percent);
            }
        }
    }
    // The end of the file: what the decoder and the converter still hold is
    // the end of the sound.
    if (avcodec_send_packet(m_Decoder.get(), nullptr) == 0)
        if (const short received = ReceiveFrames(writer))
            return received;
    // Must follow the draining of the decoder, whose last frames still pass through the resampler.
    // It repeats until a call yields no more frames.
    for (;;) {
        const int made = Convert(nullptr, 0);
        if (made < 0)
            return kIOErr;
        if (made == 0)
            break;
    }
    // Writes the remainder, which is usually shorter than a block.
    if (const short flushed = Flush(writer, true))
        return flushed;
    if (progress)
        progress->SetCurrentValue(100);
    return kNoErr;
}

short VideoSoundExtractor::Run(const std::string& videoPath, const std::string& destinationPath, int sampleRate,
                               SProgressBoxBase* progress)
{
    if (sampleRate != kSourceRate && (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate))
        return kParamErr;
    // Opened before the writer begins, so a video that cannot be used never touches the
    // destination.
    if (const short opened = Open(videoPath, sampleRate))
        return opened;
    // From here on this is the rate Open settled on; the header must not get the kSourceRate
    // marker.
    sampleRate = m_SampleRate;

    SSafeFileWriter writer;
    if (writer.Begin(destinationPath) != 0)
        return kIOErr;
    // Zeros hold the header's place, since its sizes are known only after all samples have been
    // written behind it.
    unsigned char header[kHeaderBytes] = {};
    if (writer.Write(header, sizeof header) != 0)
        return kIOErr;

    if (progress) {
        progress->SetTitle(SString("Extracting Video's Audio..."));
        progress->SetTaskMessage(SString(u"Extracting the sound of \"") +
                                 SString::FromUTF8(videoPath.substr(videoPath.find_last_of('/') + 1)) +
                                 SString(u"\"..."));
        progress->SetCanCancel(true);
        progress->SetMaximumValue(100);
        progress->Begin();
        progress->SetIndeterminate(true);
    }
    short result = Extract(writer, progress);
    if (result == kNoErr) {
        const uint64_t dataBytes = uint64_t(m_FramesWritten) * kFrameBytes;
        // The header stores the data size plus 36 in 32 bits. At 44100 Hz stereo, 176400 bytes a
        // second, the limit is reached after a little over 6 hours 45 minutes.
        if (dataBytes > UINT32_MAX - 36)
            result = kIOErr; // more than a WAV file can hold
        else {
            SWavHeader::MakePcm16(header, kChannels, uint32_t(sampleRate), uint32_t(dataBytes) + 36,
                                  uint32_t(dataBytes));
            // Writes at offset 0 without moving the file position. It has to happen before Commit,
            // so that the finished file never shows the zeros.
            if (::pwrite(writer.Descriptor(), header, sizeof header, 0) != ssize_t(sizeof header))
                result = kIOErr;
        }
    }
    if (result == kNoErr && writer.Commit() != 0)
        result = kIOErr;
    // Cancelling takes this path as well, as kUserCanceledErr is not kNoErr.
    if (result != kNoErr)
        writer.Abandon();
    if (progress)
        progress->Finish();
    return result;
}

bool VideoSoundExtractor::ExtractAudioFromVideoFile(const std::wstring& videoPath, const std::wstring& destinationPath,
                                                    int sampleRate, int& error, SProgressBoxBase* progress)
{
    // A fresh extractor for each call, so that frame counts and decoder state start from nothing.
    VideoSoundExtractor extractor;
    error = extractor.Run(ToUTF8(videoPath), ToUTF8(destinationPath), sampleRate, progress);
    return error == kNoErr;
}

void VideoSoundExtractor::RegisterWithEngine()
{
    // The engine's callback has no progress box to hand over, so extraction started this way
    // passes none.
    CVideoAudioExtraction::setExtractor([](const std::wstring& video, const std::wstring& wav, int rate, int& error) {
        return ExtractAudioFromVideoFile(video, wav, rate, error);
    });
}
