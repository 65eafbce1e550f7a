// What the sound engine plays and renders: an ordered list of tracks (some of
// them group tracks), a master gain curve, render settings, and the reader
// pool through which all its regions open their files.
//
// The session does not mix its tracks: every track fills channels of its own
// and the mixer folds them to the output. It announces changes of its content
// as a juce::ChangeBroadcaster.
//
// Threads: built on the interface thread, which holds sessionMutex() while it
// creates, fills or deletes tracks; read by the session file-read thread or
// the renderer, whose readSamples holds the same lock. Sample rate and block
// size change while no thread reads. Positions are 64-bit session samples.
#pragma once

#include "CAudioGroupTrack.h"
#include "CAudioRenderInfo.h"
#include "CAudioTrack.h"
#include "CReaderPool.h"
#include "CVolumePoint.h"

#include <juce_events/juce_events.h>

#include <cstdint>

class CAudioSession : public juce::ChangeBroadcaster {
public:
    CAudioSession();
    ~CAudioSession() override;
    CAudioSession(const CAudioSession&) = delete;
    CAudioSession& operator=(const CAudioSession&) = delete;

    // Replaces the tracks and the master curve from the text; render settings
    // in the text are appended. Errors: 3 not XML, 4 no "SampleRate" or a rate
    // a track refuses, 1 and 2 from region files (listed in missingFiles).
    virtual bool loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles);
    // Name, rate and tracks with their regions (not the curves, render
    // settings or asset directory).
    virtual bool saveXml(juce::String& text, int& error);

    const juce::String& name() const { return m_Name; }
    void setName(const juce::String& name) { m_Name = name; }
    const juce::String& assetDirectory() const { return m_AssetDirectory; }
    void setAssetDirectory(const juce::String& folder) { m_AssetDirectory = folder; }
    unsigned blockSize() const { return m_BlockSize; }
    juce::OwnedArray<CAudioTrack>& tracks() { return m_Tracks; }
    juce::OwnedArray<CAudioRenderInfo>& renderInfos() { return m_RenderInfos; }
    CVolumeCurve& masterCurve() { return m_MasterCurve; }
    // In milliseconds; tracks loaded from XML get it in samples.
    void setDefaultXFadeLen(int milliseconds) { m_DefaultXFadeMs = milliseconds; }
    int defaultXFadeLen() const { return m_DefaultXFadeMs; }
    juce::CriticalSection& sessionMutex() { return m_Lock; }
    CReaderPool& readerPool() { return m_ReaderPool; }

    // Stores the rate unchecked and hands it to each track, stopping at the
    // first refusal (error 4).
    bool setSampleRate(int rate, int& error);
    int sampleRate() const { return m_SampleRate; }
    void setBlockSize(unsigned frames);

    // The latest end of any track.
    std::uint64_t numSamples() const;
    unsigned numChannels();
    // As numChannels, but a group track counts its sub-tracks' channels.
    unsigned numChannelsIndividualTracks();

    // Writes up to count frames from position into the session's buffers,
    // which the caller passes silent: numChannelsIndividualTracks() of them
    // when individualTracks is set (group tracks split into their sub-tracks),
    // else numChannels(). Tracks take consecutive channels; the master curve
    // shapes them all. Returns the frames produced (0 at or after the end);
    // advance receives how far the read moved on.
    unsigned long readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                              std::uint64_t& advance, int& error, bool individualTracks = false);
    void resetPlayback(std::uint64_t position);

    // A track (group track) with the session's rate and block size, keyed by
    // owner and appended. Takes no lock: the caller holds sessionMutex().
    CAudioTrack* createTrack(void* owner);
    CAudioGroupTrack* createGroupTrack(void* owner);
    // Deletes the first track keyed by owner; false when there is none.
    bool deleteTrack(void* owner);
    // The file path of every region (sub-tracks included).
    juce::StringArray traceSession();

private:
    template <class Track> Track* addTrack(void* owner);
    int defaultXFadeSamples() const;

    // Declared first so that it is destroyed last, after the regions that
    // use its readers.
    CReaderPool m_ReaderPool;
    juce::CriticalSection m_Lock;
    juce::String m_Name;
    juce::String m_AssetDirectory;
    int m_SampleRate = 44100;
    unsigned m_BlockSize = 0;
    int m_DefaultXFadeMs = 10;
    juce::OwnedArray<CAudioTrack> m_Tracks;
    juce::OwnedArray<CAudioRenderInfo> m_RenderInfos;
    CVolumeCurve m_MasterCurve;
};
