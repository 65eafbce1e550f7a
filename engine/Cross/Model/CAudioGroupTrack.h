// A track that holds sub-tracks instead of regions: the layers of a cue.
//
// Its read mixes the sub-tracks that play (a soloed sub-track always plays;
// a muted one, or any other while one is soloed, is silent) and applies the
// group's volume curve; the individual read gives each sub-track channels of
// its own. Owned by the session; threads as for CAudioTrack.
#pragma once

#include "CAudioTrack.h"

class CAudioGroupTrack : public CAudioTrack {
public:
    explicit CAudioGroupTrack(CAudioSession* session);
    ~CAudioGroupTrack() override;

    bool loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles) override;
    // Hands the rate to the sub-tracks, stopping at the first refusal.
    bool setSampleRate(int rate, int& error) override;
    void setBlockSize(unsigned frames) override;
    std::uint64_t numSamples() const override;
    unsigned numChannels() override;
    // Adds the mix of the playing sub-tracks into the group's numChannels()
    // buffers (they are added to, never cleared). Returns the most frames a
    // sub-track produced.
    unsigned long readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                              std::uint64_t& advance, int& error) override;
    void setNumChannels() override;
    void resetPlayback(std::uint64_t position) override;
    void setDefaultXFades() override;
    void setDefaultXFadeLen(int samples) override { m_DefaultXFadeLen = samples; }

    // Sum of the sub-tracks' channel counts.
    virtual unsigned numChannelsIndividualTracks();
    // Each sub-track, playing or not, takes the next numChannels() buffers;
    // the group's volume curve then applies to all of them.
    virtual unsigned long readSamplesIndividualTracks(std::uint64_t position, float* const* buffers,
                                                      unsigned long count, std::uint64_t& advance, int& error);

    juce::OwnedArray<CAudioTrack>& tracks() { return m_Tracks; }
    // A plain sub-track with the group's rate and block size, keyed by owner.
    CAudioTrack* createTrack(void* owner);

    std::unique_ptr<juce::XmlElement> toXml() const override;
    bool loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles) override;

private:
    bool isSilent(const CAudioTrack& track, bool anySolo) const;
    bool anySolo() const;

    juce::OwnedArray<CAudioTrack> m_Tracks;
    juce::AudioBuffer<float> m_TrackBuffer; // one sub-track's read, before it is added
};
