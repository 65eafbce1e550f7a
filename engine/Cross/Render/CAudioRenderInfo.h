// The settings of one offline render: destination, what is rendered, file
// type, sample format and rate, the range of session samples, and for a video
// render the video source, the video export choices and how the video's own
// sound is mixed in. Setters refuse out-of-range values (false, member
// unchanged); values compare as unsigned, so negative ones are refused too.
//
// A plain value class: copied for the render thread, filled on the interface
// thread.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

enum _eRenderType : int {
    kRenderMix = 0,    // one mixed file
    kRenderLayers = 1, // one file per track, group tracks split into their sub-tracks
    kRenderTracks = 2, // one file per track of the session
    kRenderNothing = 3,
    kRenderVideoAudio = 4 // the audio of a video render, muxed with the video source
};

enum _eRenderFileType : int { kRenderWav = 0, kRenderAiff = 1 };

// One entry of a video-export choice list: its display name, and for
// containers the file extension.
struct SRenderChoice {
    int index;
    const char* name;
    const char* extension;
};

class CAudioRenderInfo {
public:
    CAudioRenderInfo() = default;
    CAudioRenderInfo(const CAudioRenderInfo&) = default;
    CAudioRenderInfo& operator=(const CAudioRenderInfo&) = default;
    virtual ~CAudioRenderInfo() = default;

    // Errors: 3 when the text is not XML. Values are taken as read, without
    // the setters' checks; missing children leave their members alone.
    virtual bool loadXml(const juce::String& text, int& error);
    virtual bool saveXml(juce::String& text, int& error);

    juce::String destination() const { return m_Destination; }
    bool setDestination(const juce::String& path);
    juce::String videoSource() const { return m_VideoSource; }
    bool setVideoSource(const juce::String& path);
    _eRenderType renderType() const { return _eRenderType(m_RenderType); }
    bool setRenderType(int type);
    _eRenderFileType renderFileType() const { return _eRenderFileType(m_RenderFileType); }
    bool setRenderFileType(int type);
    int bitDepth() const { return m_BitDepth; }
    bool isFloat() const { return m_IsFloat; }
    // 16, 24 or 32 bits; the float flag is taken only together with 32 bits.
    bool setBitDepth(int bits, bool isFloat);
    int sampleRate() const { return m_SampleRate; }
    bool setSampleRate(int rate);
    std::uint64_t startPosition() const { return m_StartPosition; }
    bool setStartPosition(std::uint64_t sample);
    std::uint64_t stopPosition() const { return m_StopPosition; }
    // 0 is refused.
    bool setStopPosition(std::uint64_t sample);
    int videoRenderFileType() const { return m_VideoContainer; }
    bool setVideoRenderFileType(int index);
    int codec() const { return m_VideoCodec; }
    bool setVideoCodec(int index);
    int dataRate() const { return m_VideoDataRate; }
    bool setVideoDataRate(int index);
    int audioFormat() const { return m_AudioFormat; }
    bool setAudioFormat(int index);
    int audioBitRate() const { return m_AudioBitRate; }
    bool setAudioBitRate(int index);
    std::uint64_t mixAudioFromVideoFile() const { return m_MixAudioFromVideo ? 1 : 0; }
    bool setMixAudioFromVideoFile(bool flag);
    float audioFromVideoVolume() const { return m_AudioFromVideoVolume; }
    bool setAudioFromVideoVolume(float gain);

    std::unique_ptr<juce::XmlElement> toXml() const;
    bool loadElement(const juce::XmlElement& element, int& error);

    // The choice lists of the video export fields, in the order of those
    // fields; each ends with an entry whose name is null.
    static const SRenderChoice kContainers[];
    static const SRenderChoice kCodecs[];
    static const SRenderChoice kDataRates[];
    static const SRenderChoice kAudioFormats[];
    static const SRenderChoice kAudioBitRates[];

private:
    juce::String m_Destination;
    juce::String m_VideoSource;
    int m_RenderType = kRenderMix;
    int m_RenderFileType = kRenderWav;
    std::uint64_t m_StartPosition = 0;
    std::uint64_t m_StopPosition = 0;
    int m_BitDepth = 16;
    bool m_IsFloat = false;
    int m_SampleRate = 48000;
    int m_VideoContainer = 0;
    int m_VideoCodec = 0;
    int m_VideoDataRate = 0;
    int m_AudioFormat = 0;
    int m_AudioBitRate = 0;
    bool m_MixAudioFromVideo = false;
    float m_AudioFromVideoVolume = 1.0f;
};
