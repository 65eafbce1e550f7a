#include "SOggCodec.h"

#include "SAppInfo.h"
#include "SFileSpec.h"
#include "SProgressBoxBase.h"
#include "SSafeFileWriter.h"
#include "SString.h"
#include "SStringPak.h"
#include "SText.h"
#include "SWavHeader.h"
#include "WavInFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDecodeReadBytes = 8192;
constexpr int kEncodeFrames = 1024;
// A WAV file counts its bytes in 32 bits, its header included.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

using SWavHeader::PutLE32;

bool WriteAll(std::FILE* f, const void* data, size_t bytes)
{
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

// The output of one conversion, written through a stdio stream: a save of the
// destination (SSafeFileWriter) that replaces it only through Commit. Dropping
// it unfinished removes the temporary file.
class TemporaryOutput {
public:
    TemporaryOutput() = default;
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput() { Discard(); }

    bool Open(const std::string& destination)
    {
        if (m_Save.Begin(destination) != 0)
            return false;
        // The stream has a descriptor of its own, so that closing it leaves
        // the save's descriptor (and its lock) open until the rename.
        const int fd = ::dup(m_Save.Descriptor());
        m_File = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!m_File) {
            if (fd >= 0)
                ::close(fd);
            m_Save.Abandon();
            return false;
        }
        return true;
    }

    std::FILE* File() const { return m_File; }

    // Flushes the stream and completes the save.
    bool Commit()
    {
        if (!m_File)
            return false;
        const bool flushed = std::fflush(m_File) == 0;
        const bool closed = std::fclose(m_File) == 0;
        m_File = nullptr;
        if (!flushed || !closed)
            m_Save.MarkFailed();
        return m_Save.Commit() == 0;
    }

    void Discard()
    {
        if (m_File) {
            std::fclose(m_File);
            m_File = nullptr;
        }
        m_Save.Abandon();
    }

private:
    SSafeFileWriter m_Save;
    std::FILE* m_File = nullptr;
};

// An open vorbisfile stream; owns the source FILE once ov_open has succeeded.
class VorbisInput {
public:
    VorbisInput() = default;
    VorbisInput(const VorbisInput&) = delete;
    VorbisInput& operator=(const VorbisInput&) = delete;
    ~VorbisInput()
    {
        if (m_Open)
            ov_clear(&m_File);
    }
    // Takes the FILE in every case: closes it itself when the stream cannot be opened.
    bool Open(std::FILE* source)
    {
        if (ov_open(source, &m_File, nullptr, 0) != 0) {
            std::fclose(source);
            return false;
        }
        m_Open = true;
        return true;
    }
    OggVorbis_File* Get() { return &m_File; }

private:
    OggVorbis_File m_File{};
    bool m_Open = false;
};

// The libvorbis encoder state of one encoding, released in the library's order.
struct VorbisEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool infoReady = false, commentReady = false, dspReady = false, blockReady = false, streamReady = false;

    VorbisEncoder() = default;
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
    ~VorbisEncoder()
    {
        if (streamReady)
            ogg_stream_clear(&stream);
        if (blockReady)
            vorbis_block_clear(&block);
        if (dspReady)
            vorbis_dsp_clear(&dsp);
        if (commentReady)
            vorbis_comment_clear(&comment);
        if (infoReady)
            vorbis_info_clear(&info);
    }
};

bool WritePage(std::FILE* f, const ogg_page& page)
{
    return WriteAll(f, page.header, size_t(page.header_len)) && WriteAll(f, page.body, size_t(page.body_len));
}

// Samples are decoded in the host's order; a WAV file holds them little-endian.
void ToLittleEndian(int16_t* samples, size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            samples[i] = int16_t(__builtin_bswap16(uint16_t(samples[i])));
    } else {
        (void)samples;
        (void)count;
    }
}

// Whether the file's last bytes are a whole Ogg page that marks the end of its
// stream: a file cut off in a download or copy ends in a partial page, or in a
// page that is not the last one.
bool EndsWithEndOfStreamPage(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // The largest page is 27 + 255 + 255 * 255 bytes; twice that holds the last
    // page whole with room for where it starts.
    constexpr long kTail = 2 * 65536;
    std::vector<char> tail;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    if (size > 0) {
        const long start = std::max(0L, size - kTail);
        tail.resize(size_t(size - start));
        ok = std::fseek(file, start, SEEK_SET) == 0 && std::fread(tail.data(), 1, tail.size(), file) == tail.size();
    }
    std::fclose(file);
    if (!ok || tail.empty())
        return false;

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(tail.size()));
    bool endOfStream = false;
    long consumed = 0;
    if (buffer) {
        std::memcpy(buffer, tail.data(), tail.size());
        ogg_sync_wrote(&sync, long(tail.size()));
        ogg_page page;
        for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
            consumed += step > 0 ? step : -step;
            if (step > 0)
                endOfStream = ogg_page_eos(&page) != 0;
        }
    }
    ogg_sync_clear(&sync);
    return endOfStream && consumed == long(tail.size());
}

// Shows what is being saved; encodings also carry the application's name as title.
void PrepareProgress(SProgressBoxBase& progress, const SFileSpec& destination, bool encoding)
{
    SString task;
    if (const auto strings = SText::Get()->GetStringPak("Cross\\Ogg\\SOggCodec"))
        task = strings->GetString("TEXT_SAVING");
    task += destination.GetFileName();
    progress.Begin();
    progress.SetCanCancel(true);
    if (encoding)
        if (const SAppInfo* info = SAppInfo::Get())
            progress.SetTitle(info->GetName());
    progress.SetTaskMessage(task);
}

} // namespace

short SOggCodec::WritePrelimHeader(std::FILE* file, int32_t sampleRate, int channels)
{
    SWavHeader::MakePcm16(m_Header, channels, uint32_t(sampleRate), kPrelimRiffLength, kPrelimDataLength);
    return WriteAll(file, m_Header, sizeof m_Header) ? kNoErr : kWriteErr;
}

short SOggCodec::RewriteHeader(std::FILE* file, uint32_t dataBytes)
{
    PutLE32(m_Header + 4, dataBytes + 36);
    PutLE32(m_Header + 40, dataBytes);
    // A header that cannot be finished would leave a file that claims 2 GB of
    // samples, so a failed repositioning fails the conversion.
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return kWriteErr;
    return WriteAll(file, m_Header, sizeof m_Header) ? kNoErr : kWriteErr;
}

short SOggCodec::Decode(int quality, const char* sourcePath, const char* destinationPath, SProgressBoxBase* progress)
{
    if (progress)
        progress->SetMaximumValue(100);

    std::FILE* source = std::fopen(sourcePath, "rb");
    if (!source)
        return kFileNotFoundErr;
    TemporaryOutput output;
    if (!output.Open(destinationPath)) {
        std::fclose(source);
        return kFileNotFoundErr;
    }
    VorbisInput input;
    if (!input.Open(source))
        return kBadCompressionErr;
    OggVorbis_File* vf = input.Get();

    const vorbis_info* info = ov_info(vf, 0);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > INT32_MAX)
        return kBadCompressionErr;
    const int channels = info->channels;
    const auto sourceRate = int32_t(info->rate);
    const bool seekable = ov_seekable(vf) != 0;
    const ogg_int64_t totalFrames = seekable ? ov_pcm_total(vf, 0) : 0;
    // A cut-off file would otherwise decode "successfully" into shortened music.
    if (seekable && !EndsWithEndOfStreamPage(sourcePath))
        return kBadSoundFileErr;

    int32_t targetRate = sourceRate;
    if (sourceRate == 22050 || sourceRate == 44100) {
        if (quality == kOutputQuality22k)
            targetRate = 22050;
        else if (quality == kOutputQuality44k)
            targetRate = 44100;
    }
    const bool halve = targetRate * 2 == sourceRate;
    const bool twice = sourceRate * 2 == targetRate;

    std::FILE* out = output.File();
    if (WritePrelimHeader(out, targetRate, channels) != kNoErr)
        return kWriteErr;

    const size_t frameSamples = size_t(channels);
    // Room for one carried frame in front of a full read, and for doubling.
    std::vector<int16_t> in(frameSamples + kDecodeReadBytes / 2);
    std::vector<int16_t> converted(2 * in.size());
    size_t carried = 0; // samples of a frame left over from an odd-sized read when halving
    uint64_t dataBytes = 0;
    ogg_int64_t framesDone = 0;
    long lastPercent = 0;

    auto write = [&](const int16_t* samples, size_t count) -> short {
        const uint64_t bytes = uint64_t(count) * 2;
        if (dataBytes + bytes > kMaxDataBytes)
            return kWriteErr;
        ToLittleEndian(const_cast<int16_t*>(samples), count);
        if (!WriteAll(out, samples, size_t(bytes)))
            return kWriteErr;
        dataBytes += bytes;
        return kNoErr;
    };

    for (;;) {
        int link = 0;
        auto* readAt = reinterpret_cast<char*>(in.data() + carried);
        const long got =
            ov_read(vf, readAt, kDecodeReadBytes, std::endian::native == std::endian::big ? 1 : 0, 2, 1, &link);
        if (got == 0)
            break;
        if (got < 0 || link != 0)
            return kBadSoundFileErr;
        const size_t frames = size_t(got) / (2 * frameSamples);
        short result = kNoErr;
        if (halve) {
            const size_t available = carried / frameSamples + frames;
            const size_t pairs = available / 2;
            for (size_t i = 0; i < pairs; ++i)
                for (size_t c = 0; c < frameSamples; ++c) {
                    const int a = in[(2 * i) * frameSamples + c];
                    const int b = in[(2 * i + 1) * frameSamples + c];
                    converted[i * frameSamples + c] = int16_t((a + b) / 2);
                }
            result = write(converted.data(), pairs * frameSamples);
            carried = (available % 2) ? frameSamples : 0;
            if (carried)
                std::copy_n(in.begin() + std::ptrdiff_t(2 * pairs * frameSamples), frameSamples, in.begin());
        } else if (twice) {
            for (size_t i = 0; i < frames; ++i) {
                std::copy_n(in.begin() + std::ptrdiff_t(i * frameSamples), frameSamples,
                            converted.begin() + std::ptrdiff_t(2 * i * frameSamples));
                std::copy_n(in.begin() + std::ptrdiff_t(i * frameSamples), frameSamples,
                            converted.begin() + std::ptrdiff_t((2 * i + 1) * frameSamples));
            }
            result = write(converted.data(), 2 * frames * frameSamples);
        } else {
            result = write(in.data(), frames * frameSamples);
        }
        if (result != kNoErr)
            return result;

        if (seekable && totalFrames > 0) {
            framesDone += ogg_int64_t(frames);
            const double percent = double(framesDone) / double(totalFrames) * 100.0;
            if (percent > double(lastPercent)) {
                lastPercent = long(percent);
                if (progress) {
                    progress->SetCurrentValue(lastPercent);
                    if (progress->UserHasCanceled())
                        return kUserCanceledErr;
                }
            }
        }
    }
    // The last frame of an odd-length source has no partner: it stands alone.
    if (carried) {
        if (const short result = write(in.data(), carried); result != kNoErr)
            return result;
    }

    if (const short result = RewriteHeader(out, uint32_t(dataBytes)); result != kNoErr)
        return result;
    return output.Commit() ? kNoErr : kWriteErr;
}

short SOggCodec::Encode(const char* sourcePath, const char* destinationPath, SProgressBoxBase* progress)
{
    std::unique_ptr<WavInFile> reader;
    try {
        reader = std::make_unique<WavInFile>(sourcePath);
    } catch (const std::exception&) {
        return kFileNotFoundErr;
    }
    const int channels = reader->GetNumChannels();
    const int bits = reader->GetNumBits();
    const long rate = long(reader->GetSampleRate());
    // Only what the reader can hand out as whole 16-bit frames is encoded.
    if (channels < 1 || channels > 255 || (bits != 8 && bits != 16) || rate < 1 ||
        reader->header().bytesPerFrame != channels * bits / 8)
        return kFileNotFoundErr;

    TemporaryOutput output;
    if (!output.Open(destinationPath))
        return kFileNotFoundErr;
    std::FILE* out = output.File();

    VorbisEncoder enc;
    vorbis_info_init(&enc.info);
    enc.infoReady = true;
    if (vorbis_encode_init_vbr(&enc.info, channels, rate, m_fVorbisQuality) != 0)
        return kBadCompressionErr;
    vorbis_comment_init(&enc.comment);
    enc.commentReady = true;
    vorbis_comment_add_tag(&enc.comment, "SOFTWARE", "Orvalon Inc.");
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0)
        return kBadCompressionErr;
    enc.dspReady = true;
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.blockReady = true;
    std::random_device rd;
    ogg_stream_init(&enc.stream, int(rd() & 0x7FFFFFFF));
    enc.streamReady = true;

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    ogg_page page;
    // The audio starts on a page of its own.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        if (!WritePage(out, page))
            return kWriteErr;

    if (progress)
        progress->SetBytesToTransfer(double(reader->GetDataLength()));

    const size_t bytesPerSample = size_t(bits / 8);
    std::vector<short> samples(size_t(kEncodeFrames) * size_t(channels));
    double bytesRead = 0;
    bool endOfStream = false;
    while (!endOfStream) {
        const int got = reader->read(samples.data(), int(samples.size()));
        bytesRead += double(size_t(got) * bytesPerSample);
        if (progress) {
            progress->SetBytesTransferred(bytesRead);
            if (progress->UserHasCanceled())
                return kUserCanceledErr;
        }
        const int frames = got / channels;
        if (frames == 0) {
            vorbis_analysis_wrote(&enc.dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, kEncodeFrames);
            constexpr float kScale = 1.0f / 32768.0f;
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(samples[size_t(i * channels + c)]) * kScale;
            vorbis_analysis_wrote(&enc.dsp, frames);
        }

        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (!endOfStream && ogg_stream_pageout(&enc.stream, &page) != 0) {
                    if (!WritePage(out, page))
                        return kWriteErr;
                    endOfStream = ogg_page_eos(&page) != 0;
                }
            }
        }
    }
    return output.Commit() ? kNoErr : kWriteErr;
}

short SOggCodec::DecodeFile(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                            SProgressBoxBase* progress)
{
    if (source.IsRemote() || destination.IsRemote())
        return kFileNotFoundErr;
    return Decode(quality, source.GetPath().ToUTF8().c_str(), destination.GetPath().ToUTF8().c_str(), progress);
}

short SOggCodec::EncodeFile(eOutputQuality, const SFileSpec& source, const SFileSpec& destination,
                            SProgressBoxBase* progress)
{
    if (source.IsRemote() || destination.IsRemote())
        return kFileNotFoundErr;
    return Encode(source.GetPath().ToUTF8().c_str(), destination.GetPath().ToUTF8().c_str(), progress);
}

short SOggCodec::RunWithProgress(bool encoding, eOutputQuality quality, const SFileSpec& source,
                                 const SFileSpec& destination, SProgressBoxBase* progress)
{
    SProgressBoxBase* box = progress ? progress : s_pProgressBox;
    if (box)
        PrepareProgress(*box, destination, encoding);
    SOggCodec codec;
    const short result = encoding ? codec.EncodeFile(quality, source, destination, box)
                                  : codec.DecodeFile(quality, source, destination, box);
    if (box)
        box->Finish();
    return result;
}

short SOggCodec::OGG_Decompress_Helper(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                                       SProgressBoxBase* progress)
{
    return RunWithProgress(false, quality, source, destination, progress);
}

short SOggCodec::OGG_Compress_Helper(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                                     SProgressBoxBase* progress)
{
    return RunWithProgress(true, quality, source, destination, progress);
}
