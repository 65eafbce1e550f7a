// WavOutFile: writes a PCM WAV file (16-bit from floats, or 8-bit bytes as
// they are) for the time-stretcher.
//
// The file is saved through the foundation's safe writer: samples go into a
// temporary file beside the target, and only Finish, which writes the final
// header, puts the file in place. A writer that is dropped without Finish, or
// any failed write, leaves the target as it was. Results are 0 or an errno
// value; nothing throws. One thread.
//
// Large copies would otherwise wait at the end for the whole file to reach the
// disk; the writer hands finished stretches to the kernel's writeback as it
// goes.
#pragma once

#include "SSafeFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class WavOutFile {
public:
    // Starts writing path (UTF-8); Error() tells whether that worked.
    WavOutFile(const std::string& path, int sampleRate, int bitsPerSample, int channels);
    ~WavOutFile() = default;
    WavOutFile(const WavOutFile&) = delete;
    WavOutFile& operator=(const WavOutFile&) = delete;

    // The first failure, 0 while all went well.
    int Error() const { return m_Error; }

    // Each float x becomes trunc(x x 32768) limited to -32768..32767 (16-bit
    // files only).
    int write(const float* samples, int count);
    // 8-bit samples as they are (8-bit files only).
    int write(const char* bytes, int count);

    // Writes the final header and puts the file in place.
    int Finish();

    uint32_t DataBytes() const { return m_DataBytes; }
    // The 16-bit value a float sample is written as.
    static int16_t ToPcm16(float x);

private:
    int Fail(int error);
    // Starts the disk write of what was written so far without waiting, so
    // that the flush before the rename finds little left to do.
    void StartWriteback();
    void MakeHeader(unsigned char* header) const;

    SSafeFileWriter m_Writer;
    int m_SampleRate;
    int m_Bits;
    int m_Channels;
    uint32_t m_DataBytes = 0;
    uint64_t m_WritebackFrom = 0; // file offset up to which writeback was started
    int m_Error = 0;
    std::vector<unsigned char> m_Buffer;
};
