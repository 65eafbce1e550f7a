#include "WavInFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

uint32_t ReadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t ReadLE16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

bool ReadExactly(std::FILE* f, void* buffer, size_t bytes)
{
    return std::fread(buffer, 1, bytes, f) == bytes;
}

// Skips bytes by reading them, so that a block running past the end of the file
// is noticed (seeking past the end would succeed silently).
bool SkipBytes(std::FILE* f, uint64_t bytes)
{
    char scratch[4096];
    while (bytes > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(bytes, sizeof scratch));
        if (!ReadExactly(f, scratch, chunk))
            return false;
        bytes -= chunk;
    }
    return true;
}

bool ReadLE32(std::FILE* f, uint32_t& value)
{
    unsigned char b[4];
    if (!ReadExactly(f, b, 4))
        return false;
    value = ReadLE32(b);
    return true;
}

// A block label is printable ASCII up to "z", optionally ended early by zero bytes.
bool IsValidLabel(const char* label)
{
    for (int i = 0; i < 4 && label[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c < 0x20 || c > 0x7A)
            return false;
    }
    return true;
}

std::string Quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

} // namespace

WavInFile::WavInFile(const char* fileName)
{
    m_File.reset(std::fopen(fileName, "rb"));
    if (!m_File)
        throw std::runtime_error("Error : Unable to open file " + Quoted(fileName) + " for reading.");
    if (!ReadHeaders()) {
        m_File.reset();
        throw std::runtime_error("File " + Quoted(fileName) + " is corrupt or not a WAV file");
    }
    if (m_Header.format != 1) {
        m_File.reset();
        throw std::runtime_error("File " + Quoted(fileName) + " uses unsupported encoding.");
    }
    m_Position = 0;
}

WavInFile::~WavInFile() = default;

bool WavInFile::ReadFormatBlock()
{
    uint32_t length = 0;
    if (!ReadLE32(m_File.get(), length))
        return false;
    unsigned char fields[16] = {};
    const uint32_t take = std::min<uint32_t>(length, 16);
    if (!ReadExactly(m_File.get(), fields, take))
        return false;
    // RIFF blocks are padded to an even length.
    if (!SkipBytes(m_File.get(), uint64_t(length - take) + (length & 1)))
        return false;
    std::memcpy(m_Header.fmt, "fmt ", 4);
    m_Header.formatLength = length;
    m_Header.format = ReadLE16(fields);
    m_Header.channels = ReadLE16(fields + 2);
    m_Header.sampleRate = ReadLE32(fields + 4);
    m_Header.bytesPerSecond = ReadLE32(fields + 8);
    m_Header.bytesPerFrame = ReadLE16(fields + 12);
    m_Header.bitsPerSample = ReadLE16(fields + 14);
    return true;
}

bool WavInFile::ReadHeaders()
{
    m_Header = WavHeader{};
    unsigned char start[12];
    if (!ReadExactly(m_File.get(), start, 12))
        return false;
    std::memcpy(m_Header.riff, start, 4);
    m_Header.riffLength = ReadLE32(start + 4);
    std::memcpy(m_Header.wave, start + 8, 4);
    if (std::memcmp(m_Header.riff, "RIFF", 4) != 0 || std::memcmp(m_Header.wave, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false;
    for (;;) {
        char label[4];
        if (!ReadExactly(m_File.get(), label, 4) || !IsValidLabel(label))
            return false;
        if (std::memcmp(label, "fmt ", 4) == 0) {
            if (!ReadFormatBlock())
                return false;
            haveFormat = true;
        } else if (std::memcmp(label, "data", 4) == 0) {
            std::memcpy(m_Header.data, label, 4);
            if (!ReadLE32(m_File.get(), m_Header.dataLength))
                return false;
            break;
        } else {
            uint32_t length = 0;
            if (!ReadLE32(m_File.get(), length))
                return false;
            const auto signedLength = static_cast<int32_t>(length);
            if (signedLength > 0 && !SkipBytes(m_File.get(), uint64_t(signedLength) + (signedLength & 1)))
                return false;
        }
    }
    return haveFormat;
}

int WavInFile::read(char* buffer, int maxBytes)
{
    if (m_Header.bitsPerSample != 8)
        throw std::runtime_error("Error: WavInFile::read(char*, int) works only with 8bit samples.");
    if (maxBytes <= 0)
        return 0;
    const uint32_t left = m_Header.dataLength - std::min(m_Position, m_Header.dataLength);
    const size_t want = std::min<size_t>(size_t(maxBytes), left);
    const size_t got = std::fread(buffer, 1, want, m_File.get());
    m_Position += uint32_t(got);
    return int(got);
}

int WavInFile::read(short* buffer, int maxSamples)
{
    if (maxSamples <= 0)
        return 0;
    if (m_Header.bitsPerSample == 8) {
        std::vector<char> bytes(size_t(maxSamples), 0);
        const int got = read(bytes.data(), maxSamples);
        for (int i = 0; i < got; ++i)
            buffer[i] = short((int(static_cast<unsigned char>(bytes[size_t(i)])) - 128) * 256);
        return got;
    }
    const uint32_t left = m_Header.dataLength - std::min(m_Position, m_Header.dataLength);
    const size_t want = std::min<size_t>(size_t(maxSamples) * 2, left);
    auto* raw = reinterpret_cast<unsigned char*>(buffer);
    const size_t got = std::fread(raw, 1, want, m_File.get());
    m_Position += uint32_t(got);
    const size_t samples = got / 2;
    for (size_t i = 0; i < samples; ++i)
        buffer[i] = short(ReadLE16(raw + 2 * i));
    return int(samples);
}
