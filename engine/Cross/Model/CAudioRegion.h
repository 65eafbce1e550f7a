// A stretch of one audio file placed on a track.
//
// The region starts at a sample of its file (the file start), sits at a
// sample of the track (the track start), lasts a number of file samples (the
// stored length) and fades in and out. Reading delivers its part of a window
// of the track, converted from the file's rate to the play rate (the session
// rate) through libresample when they differ, with the fades applied.
//
// Units: the file start and the stored length count file samples (frames at
// the file's own rate); the track start, len(), the fade lengths and every
// read position count session samples. Positions are 64-bit.
//
// The file is opened through the session's reader pool, which owns the
// reader. Built on the interface thread; read by the thread that reads the
// session, under the session lock. A region played at the file's own rate
// reads without allocating. A converted region makes its rate converter when
// the converter starts: at its first read, or at a read that does not
// continue the previous one (a seek); resetPlayback() to a position inside
// the region does that ahead of the read. The converter (libresample's
// handles with their filter tables, some 200 KB a channel, and its buffers) is
// given back once the region has been read to its end, so that a session of
// many regions (a cue fitted to hours) holds converters only for the regions
// being read, and building it costs no filter copies.
#pragma once

#include "CResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

class CAudioSession;

class CAudioRegion {
public:
    explicit CAudioRegion(CAudioSession* session);
    virtual ~CAudioRegion();
    CAudioRegion(const CAudioRegion&) = delete;
    CAudioRegion& operator=(const CAudioRegion&) = delete;

    virtual bool loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles);
    virtual bool saveXml(juce::String& text, int& error);

    // Opens the file; the stored length becomes the file's length. Errors: 2
    // empty path, 1 no reader or an empty file.
    bool setFilepath(const juce::String& path, int& error, bool unused = false);
    juce::String filepath() const { return m_Path; }
    void setAssetDirectory(const juce::String& folder) { m_AssetDirectory = folder; }
    juce::String assetDirectory() const { return m_AssetDirectory; }

    bool setFileStart(std::uint64_t fileSamples, int& error);
    std::uint64_t fileStart() const { return m_FileStart; }
    // The reader's length in file samples; 0 without a reader.
    std::uint64_t fileLength() const;
    bool setTrackStart(std::uint64_t samples, int& error);
    std::uint64_t trackStart() const { return m_TrackStart; }
    // Stored length in file samples. With a reader, lengths beyond the file
    // are refused (false) and the stored length becomes the file's length.
    bool setLen(std::uint64_t fileSamples, int& error);
    std::uint64_t storedLength() const { return m_Length; }
    // The length in session samples.
    std::uint64_t len() const;
    // Converts session samples to file samples at this region's rates (rounded).
    std::uint64_t toFileSamples(std::uint64_t sessionSamples) const;

    // Fade lengths in session samples, limited so that the two fades together
    // do not exceed len().
    bool setFadeInLen(std::uint64_t samples, int& error);
    bool setFadeOutLen(std::uint64_t samples, int& error);
    std::uint64_t fadeInLen() const { return m_FadeIn; }
    std::uint64_t fadeOutLen() const { return m_FadeOut; }
    bool setXFadeIn(bool flag, int& error);
    bool setXFadeOut(bool flag, int& error);
    bool xFadeIn() const { return m_XFadeIn; }
    bool xFadeOut() const { return m_XFadeOut; }

    // Kept and copied; the fades always run from 0 to 1 and from 1 to 0.
    void setFadeInStartGain(double g) { m_FadeGains[0] = g; }
    void setFadeInEndGain(double g) { m_FadeGains[1] = g; }
    void setFadeOutStartGain(double g) { m_FadeGains[2] = g; }
    void setFadeOutEndGain(double g) { m_FadeGains[3] = g; }
    double fadeInStartGain() const { return m_FadeGains[0]; }
    double fadeInEndGain() const { return m_FadeGains[1]; }
    double fadeOutStartGain() const { return m_FadeGains[2]; }
    double fadeOutEndGain() const { return m_FadeGains[3]; }

    unsigned bitDepth() const;
    unsigned fileType() const { return 0; }
    unsigned numChannels() const { return m_NumChannels; }
    // The file's rate; -1 before a file is open.
    int sampleRate() const { return m_FileRate; }
    int playRate() const { return m_PlayRate; }
    // The play rate: one of the six session rates, else error 4 and false.
    bool setSampleRate(int rate, int& error);
    // The reader's block size. What the region reads does not depend on it.
    void setBlockSize(unsigned frames);

    // Reads the region's part of the window [position, position + count) into
    // numBuffers buffers from their first frame: destination channel d gets
    // file channel min(d, channels - 1). A window that starts before the
    // region is read from the region's first sample. Returns the frames
    // produced (never past the region's end); advance receives the same.
    unsigned long readSamples(std::uint64_t position, float* const* buffers, int numBuffers, unsigned long count,
                              std::uint64_t& advance, int& error);
    // Makes a converted region ready to read from position without
    // allocating when position lies inside it: its converter starts here, on
    // the caller's thread. Any other region gives its converter back.
    void resetPlayback(std::uint64_t position);
    // Whether the region holds a rate converter now.
    bool holdsConverter() const { return m_Converter != nullptr && m_Converter->isPrepared(); }

    void* tnrRegion() const { return m_Owner; }
    void setTnrRegion(void* owner) { m_Owner = owner; }

    // The "AudioRegion" element of this region.
    std::unique_ptr<juce::XmlElement> toXml() const;
    bool loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles);

private:
    class FileSource;
    bool initReader(int& error);
    bool needsConversion() const;
    void prepareConverter();
    void invalidateConverter();
    void releaseConverter();
    void readDirect(std::uint64_t filePosition, float* const* buffers, int numBuffers, int frames);
    void readConverted(std::uint64_t position, float* const* buffers, int numBuffers, int frames);
    void seekConverter(std::uint64_t position);
    void applyFades(std::uint64_t position, float* const* buffers, int numBuffers, int frames) const;

    CAudioSession* m_Session;
    juce::String m_Path;
    juce::String m_AssetDirectory;
    std::uint64_t m_FileStart = 0;
    std::uint64_t m_TrackStart = 0;
    std::uint64_t m_Length = 0;
    std::uint64_t m_FadeIn = 0;
    std::uint64_t m_FadeOut = 0;
    double m_FadeGains[4] = {0.0, 1.0, 1.0, 0.0};
    bool m_XFadeIn = false;
    bool m_XFadeOut = false;
    juce::AudioFormatReader* m_Reader = nullptr; // owned by the session's reader pool
    unsigned m_NumChannels = 0;
    int m_FileRate = -1;
    int m_PlayRate = -1;
    void* m_Owner = nullptr;

    // Made with the converter's start, gone with its release.
    std::unique_ptr<CResampler> m_Converter;
    static constexpr std::uint64_t kNoCursor = ~std::uint64_t(0);
    std::uint64_t m_ConverterCursor = kNoCursor; // session position the converter stands at
    std::uint64_t m_ConverterFilePosition = 0;   // next file sample it converts
};
