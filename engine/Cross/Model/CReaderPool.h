// The readers of a session's audio files, one per path, shared by every region
// that plays from that file.
//
// Paths are compared exactly (Linux paths are case-sensitive). The pool owns
// its readers and deletes them when it is destroyed; regions hold plain
// pointers and never close them. Readers come from the engine's format
// manager: first by the file's extension, then by content.
//
// Library audio files (".kds") are RIFF WAVE files whose first four bytes say
// "KDSS". They are never written: they are read through a stream that shows
// "RIFF" in place of the tag, so shared and read-only libraries stay as they
// are.
//
// No lock of its own: readers are requested while the session is built (under
// the session lock, on the interface thread) and used by the thread that reads
// the session, one read after another.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

// What a probe learns of an audio file without keeping it open.
struct CAudioFileFacts {
    int sampleRate = 0;
    std::int64_t numFrames = 0; // frames at the file's own rate
    unsigned numChannels = 0;
    unsigned bitsPerSample = 0;
};

class CReaderPool {
public:
    CReaderPool() = default;
    virtual ~CReaderPool();
    CReaderPool(const CReaderPool&) = delete;
    CReaderPool& operator=(const CReaderPool&) = delete;

    // The reader of the file, opened on first request; null when no format
    // reads it (nothing is entered then).
    juce::AudioFormatReader* readerForFile(const juce::String& path);

    // Deletes every reader, last first.
    void destroy();

    int numReaders() const { return int(m_Entries.size()); }

    // Opens the file the way a region would, reads its facts and closes it
    // again. Errors: 2 empty path, 1 no reader reads it or it holds no audio.
    static bool probeFile(const juce::String& path, CAudioFileFacts& facts, int& error);

    // Whether the first four bytes of the stream are the library tag "KDSS".
    static bool hasLibraryTag(juce::InputStream& stream);

private:
    struct Entry {
        juce::String path;
        std::unique_ptr<juce::AudioFormatReader> reader;
    };
    std::vector<Entry> m_Entries;
};

// A read-only stream over a library audio file that shows "RIFF" where the
// file holds "KDSS"; every other byte is the file's own.
class CLibraryAudioInputStream : public juce::InputStream {
public:
    explicit CLibraryAudioInputStream(std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override { return m_Source->getTotalLength(); }
    bool isExhausted() override { return m_Source->isExhausted(); }
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return m_Source->getPosition(); }
    bool setPosition(juce::int64 newPosition) override { return m_Source->setPosition(newPosition); }

private:
    std::unique_ptr<juce::InputStream> m_Source;
};
