// The canonical 44-byte header of a 16-bit PCM WAV file (RIFF, "fmt " of 16
// bytes, then "data"), as the decoders and extractors that write WAV files
// put it in front of their samples.
#pragma once

#include <cstdint>
#include <cstring>

namespace SWavHeader {

constexpr size_t kSize = 44;

inline void PutLE16(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLE32(unsigned char* p, uint32_t v)
{
    PutLE16(p, uint16_t(v));
    PutLE16(p + 2, uint16_t(v >> 16));
}

// Fills header with the header of a file of 16-bit samples. riffLength is the
// RIFF chunk's size (dataLength + 36 for a finished file).
inline void MakePcm16(unsigned char* header, int channels, uint32_t sampleRate, uint32_t riffLength,
                      uint32_t dataLength)
{
    const auto frameBytes = uint16_t(2 * channels);
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, riffLength);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, 1);
    PutLE16(header + 22, uint16_t(channels));
    PutLE32(header + 24, sampleRate);
    PutLE32(header + 28, sampleRate * frameBytes);
    PutLE16(header + 32, frameBytes);
    PutLE16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutLE32(header + 40, dataLength);
}

} // namespace SWavHeader
