/*
 * Streams samples into a temporary WAV file and puts it in place once its final sizes are known.
 * The constructor writes a header with zero data bytes to reserve the space, the write overloads
 * append samples and count them in m_DataBytes, and Finish writes the header again over the first.
 * Every result passes through Fail, so after one failure each later write and Finish returns that
 * same error.
 */
#include "WavOutFile.h"

#include "SWavHeader.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <unistd.h>

WavOutFile::WavOutFile(const std::string& path, int sampleRate, int bitsPerSample, int channels)
    : m_SampleRate(sampleRate), m_Bits(bitsPerSample), m_Channels(channels)
{
    // A refused format returns before Begin, so nothing is created for the path.
    if (sampleRate <= 0 || channels <= 0 || (bitsPerSample != 8 && bitsPerSample != 16)) {
        m_Error = EINVAL;
        return;
    }
    m_Error = m_Writer.Begin(path);
    if (m_Error == 0) {
        unsigned char header[SWavHeader::kSize];
        MakeHeader(header);
        Fail(m_Writer.Write(header, sizeof header));
    }
}

// Only the first error is kept and abandons the writer. Passing 0 is harmless and returns the
// standing error, so callers can wrap any result.
int WavOutFile::Fail(int error)
{
    if (error != 0 && m_Error == 0) {
        m_Error = error;
        m_Writer.Abandon();
    }
    return m_Error;
}

void WavOutFile::MakeHeader(unsigned char* header) const
{
    // The RIFF length leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 data bytes give 1036.
    const uint32_t riff = m_DataBytes + 36;
    SWavHeader::MakePcm16(header, m_Channels, uint32_t(m_SampleRate), riff, m_DataBytes);
    // MakePcm16 assumes 16 bits, so the fields that depend on sample width are overwritten. For
    // 8-bit stereo at 44100 Hz the block is 2 bytes and the byte rate 88200.
    if (m_Bits != 16) {
        const auto block = uint16_t(m_Bits * m_Channels / 8);
        SWavHeader::PutLE32(header + 28, uint32_t(m_SampleRate) * block);
        SWavHeader::PutLE16(header + 32, block);
        SWavHeader::PutLE16(header + 34, uint16_t(m_Bits));
    }
}

void WavOutFile::StartWriteback()
{
    constexpr uint64_t kWritebackBytes = 4 << 20;
    const uint64_t end = SWavHeader::kSize + uint64_t(m_DataBytes);
    if (end - m_WritebackFrom < kWritebackBytes)
        return;
    // Only a hint: a failure here changes nothing, the flush at Commit decides.
    ::sync_file_range(m_Writer.Descriptor(), off64_t(m_WritebackFrom), off64_t(end - m_WritebackFrom),
                      SYNC_FILE_RANGE_WRITE);
    m_WritebackFrom = end;
}

int16_t WavOutFile::ToPcm16(float x)
{
    const float scaled = std::trunc(x * 32768.0f);
    // The negated test lets NaN in as well, which becomes 0. Examples: 0.5 gives 16384, 1.0 scales
    // to 32768 and is limited to 32767.
    if (!(scaled > -32768.0f)) // also NaN
        return scaled != scaled ? 0 : -32768;
    if (scaled > 32767.0f)
        return 32767;
    return int16_t(scaled);
}

int WavOutFile::write(const float* samples, int count)
{
    if (m_Error)
        return m_Error;
    if (m_Bits != 16)
        return Fail(EINVAL);
    if (count <= 0)
        return 0;
    const uint64_t bytes = uint64_t(count) * 2;
    // The RIFF length field must hold the data and the rest of the header.
    if (uint64_t(m_DataBytes) + bytes > UINT32_MAX - 36)
        return Fail(EFBIG);
    m_Buffer.resize(size_t(bytes));
    for (int i = 0; i < count; ++i)
        SWavHeader::PutLE16(m_Buffer.data() + 2 * size_t(i), uint16_t(ToPcm16(samples[i])));
    if (Fail(m_Writer.Write(m_Buffer.data(), m_Buffer.size())))
        return m_Error;
    // Counted only after a successful write, because the final header and the writeback range are
    // computed from it.
    m_DataBytes += uint32_t(bytes);
    StartWriteback();
    return 0;
}

int WavOutFile::write(const char* bytes, int count)
{
    if (m_Error)
        return m_Error;
    if (m_Bits != 8)
        return Fail(EINVAL);
    if (count <= 0)
        return 0;
    if (uint64_t(m_DataBytes) + uint64_t(count) > UINT32_MAX - 36)
        return Fail(EFBIG);
    if (Fail(m_Writer.Write(bytes, size_t(count))))
        return m_Error;
    m_DataBytes += uint32_t(count);
    StartWriteback();
    return 0;
}

int WavOutFile::Finish()
{
    if (m_Error)
        return m_Error;
    unsigned char header[SWavHeader::kSize];
    MakeHeader(header);
    // This must precede Commit, which puts the file in place. A short write may leave errno at 0,
    // and Fail(0) would report success, hence EIO.
    if (::pwrite(m_Writer.Descriptor(), header, sizeof header, 0) != ssize_t(sizeof header))
        return Fail(errno ? errno : EIO);
    return Fail(m_Writer.Commit());
}
