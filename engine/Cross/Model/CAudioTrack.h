// A track of a session: audio regions placed at sample positions, mixed
// together, then shaped by two gain curves (the fade curve, then the volume
// curve).
//
// The session owns its tracks, a track its regions and points. Tracks are
// built on the interface thread under the session lock and read, under the
// same lock, by the thread that reads the session. Mute and solo are read by
// the mixer thread without a lock, so they are atomic.
//
// Positions and lengths are session samples; audio is 32-bit float, one
// buffer per channel. After preparation (regions, then block size) reading
// allocates nothing.
#pragma once

#include "CAudioRegion.h"
#include "CVolumePoint.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CAudioSession;

class CAudioTrack {
public:
    explicit CAudioTrack(CAudioSession* session);
    virtual ~CAudioTrack();
    CAudioTrack(const CAudioTrack&) = delete;
    CAudioTrack& operator=(const CAudioTrack&) = delete;

    virtual bool loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles);
    virtual bool saveXml(juce::String& text, int& error);
    // Accepts only the six session rates (else error 4, nothing changed) and
    // hands the rate to every region.
    virtual bool setSampleRate(int rate, int& error);
    // Sizes the read buffers: call after the regions are in place.
    virtual void setBlockSize(unsigned frames);
    // The latest end of any region; 0 without regions.
    virtual std::uint64_t numSamples() const;
    virtual unsigned numChannels();
    // Writes `count` frames of the track, from `position` on, into its
    // numChannels() buffers (silence where no region plays). Returns count
    // (0 when count is 0); advance receives the same.
    virtual unsigned long readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                                      std::uint64_t& advance, int& error);
    // Channel count = the widest region's, 2 when there is none.
    virtual void setNumChannels();
    virtual void resetPlayback(std::uint64_t position);
    // Fades and cross-fades of the given default length between the regions.
    virtual void setDefaultXFades();

    const juce::String& name() const { return m_Name; }
    void setName(const juce::String& name) { m_Name = name; }
    void mute(bool flag) { m_Mute = flag; }
    bool mute() const { return m_Mute; }
    void solo(bool flag) { m_Solo = flag; }
    bool solo() const { return m_Solo; }

    CVolumeCurve& volumeCurve() { return m_VolumeCurve; }
    CVolumeCurve& fadeCurve() { return m_FadeCurve; }
    // Kept in ascending track start by whoever appends them.
    juce::OwnedArray<CAudioRegion>& regions() { return m_Regions; }

    void setAssetDirectory(const juce::String& folder) { m_AssetDirectory = folder; }
    const juce::String& assetDirectory() const { return m_AssetDirectory; }
    // In session samples.
    virtual void setDefaultXFadeLen(int samples) { m_DefaultXFadeLen = samples; }
    int defaultXFadeLen() const { return m_DefaultXFadeLen; }
    void* tnrTrack() const { return m_Owner; }
    void setTnrTrack(void* owner) { m_Owner = owner; }
    int sampleRate() const { return m_SampleRate; }
    unsigned blockSize() const { return m_BlockSize; }
    CAudioSession* session() const { return m_Session; }

    void destroyRegions() { m_Regions.clear(true); }
    void destroyVolumeCurve() { m_VolumeCurve.clear(true); }
    void destroyFadeCurve() { m_FadeCurve.clear(true); }

    // The element of this track.
    virtual std::unique_ptr<juce::XmlElement> toXml() const;
    virtual bool loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles);

    // The most frames one pass of a read handles; longer reads are cut up.
    static constexpr int kLargestRead = 1 << 16;

protected:
    // Makes the scratch buffer hold channels x frames without shrinking.
    static void ensureScratch(juce::AudioBuffer<float>& scratch, int channels, int frames);
    void readFlags(const juce::XmlElement& element);

    CAudioSession* m_Session;
    juce::String m_Name;
    juce::String m_AssetDirectory;
    std::atomic<bool> m_Mute{false};
    std::atomic<bool> m_Solo{false};
    int m_SampleRate = 44100;
    unsigned m_NumChannels = 2;
    int m_DefaultXFadeLen = 0;
    CVolumeCurve m_VolumeCurve;
    CVolumeCurve m_FadeCurve;
    juce::OwnedArray<CAudioRegion> m_Regions;
    unsigned m_BlockSize = 0;
    void* m_Owner = nullptr;

private:
    void readRegions(std::uint64_t position, float* const* buffers, int numChannels, int count, int& error);

    // Where a region meets others in the window it is read here and added.
    juce::AudioBuffer<float> m_Scratch;
};

// What a session and a group track do to the list of tracks they own.
using CAudioTrackList = juce::OwnedArray<CAudioTrack>;
namespace CTrackList {
// Hands the rate to each track in order, stopping at the first refusal.
bool setSampleRate(CAudioTrackList& tracks, int rate, int& error);
void setBlockSize(CAudioTrackList& tracks, unsigned frames);
// The latest end of any track; 0 without tracks.
std::uint64_t numSamples(const CAudioTrackList& tracks);
// Loads element into track and appends it. The track first takes the folder,
// default cross-fade length (samples), rate and block size. One that refuses
// the rate is left out; one that lost regions to missing files is kept with
// the others. False, with error set, for either.
bool load(CAudioTrackList& tracks, std::unique_ptr<CAudioTrack> track, const juce::XmlElement& element,
          const juce::String& assetDirectory, int defaultXFadeLen, int rate, unsigned blockSize, int& error,
          juce::StringArray& missingFiles);
} // namespace CTrackList
