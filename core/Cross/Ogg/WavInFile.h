// Reader of an uncompressed RIFF/WAVE file for the Ogg Vorbis encoder.
//
// The constructor opens the file, checks its headers and leaves it standing at
// the first sample byte; the reads then hand out the sample data block and never
// read past it. Failures to open or parse throw std::runtime_error with a text
// naming the file; reads never throw except for a byte read of a file whose
// samples are not 8 bits wide. One reader belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// The header fields as read from the file, in file order.
struct WavHeader {
    char riff[4] = {};
    uint32_t riffLength = 0;
    char wave[4] = {};
    char fmt[4] = {};
    uint32_t formatLength = 0;
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t bytesPerFrame = 0;
    uint16_t bitsPerSample = 0;
    char data[4] = {};
    uint32_t dataLength = 0;
};

class WavInFile {
public:
    explicit WavInFile(const char* fileName);
    ~WavInFile();
    WavInFile(const WavInFile&) = delete;
    WavInFile& operator=(const WavInFile&) = delete;

    // Reads up to `maxBytes` bytes of 8-bit samples; returns the bytes read.
    // Throws when the samples are not 8 bits wide.
    int read(char* buffer, int maxBytes);

    // Reads up to `maxSamples` samples as signed 16-bit values (8-bit samples are
    // widened); returns the samples delivered.
    int read(short* buffer, int maxSamples);

    const WavHeader& header() const { return m_Header; }
    uint32_t GetDataLength() const { return m_Header.dataLength; }
    uint16_t GetNumChannels() const { return m_Header.channels; }
    uint32_t GetSampleRate() const { return m_Header.sampleRate; }
    uint16_t GetNumBits() const { return m_Header.bitsPerSample; }
    bool IsEnd() const { return m_Position >= m_Header.dataLength; }

private:
    bool ReadHeaders();
    bool ReadFormatBlock();

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_File;
    uint32_t m_Position = 0; // sample bytes read so far
    WavHeader m_Header;
};
