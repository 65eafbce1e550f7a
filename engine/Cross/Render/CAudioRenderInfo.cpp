#include "CAudioRenderInfo.h"

#include "CEngineErrors.h"
#include "CEngineXml.h"

const SRenderChoice CAudioRenderInfo::kContainers[] = {
    {0, "AVI", "avi"},  {1, "DVD (VOB)", "vob"}, {2, "QuickTime", "mov"}, {3, "MP4", "mp4"},
    {4, "MPEG", "mpg"}, {5, "WMV", "wmv"},       {-1, nullptr, nullptr}};
const SRenderChoice CAudioRenderInfo::kCodecs[] = {
    {0, "DV", nullptr},    {1, "MPEG1", nullptr},      {2, "MPEG2", nullptr},         {3, "MPEG4", nullptr},
    {4, "H.264", nullptr}, {5, "Copy Video", nullptr}, {6, "Default Codec", nullptr}, {-1, nullptr, nullptr}};
const SRenderChoice CAudioRenderInfo::kDataRates[] = {
    {0, "128 kbps", nullptr}, {1, "192 kbps", nullptr}, {2, "256 kbps", nullptr}, {3, "384 kbps", nullptr},
    {4, "640 kbps", nullptr}, {5, "768 kbps", nullptr}, {-1, nullptr, nullptr}};
const SRenderChoice CAudioRenderInfo::kAudioFormats[] = {
    {0, "Uncompressed PCM", nullptr}, {1, "AC3", nullptr},   {2, "AAC", nullptr}, {3, "MPEG1, Layer 2", nullptr},
    {4, "Default Format", nullptr},   {-1, nullptr, nullptr}};
const SRenderChoice CAudioRenderInfo::kAudioBitRates[] = {
    {0, "64 kbps", nullptr},  {1, "128 kbps", nullptr}, {2, "192 kbps", nullptr}, {3, "256 kbps", nullptr},
    {4, "384 kbps", nullptr}, {5, "640 kbps", nullptr}, {-1, nullptr, nullptr}};

namespace {

// Stores value when it lies within 0..highest, compared as unsigned.
bool setIndex(int& member, int value, unsigned highest)
{
    if (unsigned(value) > highest)
        return false;
    member = value;
    return true;
}

} // namespace

bool CAudioRenderInfo::setDestination(const juce::String& path)
{
    m_Destination = path;
    return true;
}

bool CAudioRenderInfo::setVideoSource(const juce::String& path)
{
    m_VideoSource = path;
    return true;
}

bool CAudioRenderInfo::setRenderType(int type)
{
    return setIndex(m_RenderType, type, kRenderVideoAudio);
}

bool CAudioRenderInfo::setRenderFileType(int type)
{
    return setIndex(m_RenderFileType, type, kRenderAiff);
}

bool CAudioRenderInfo::setBitDepth(int bits, bool isFloat)
{
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    m_BitDepth = bits;
    if (bits == 32)
        m_IsFloat = isFloat;
    return true;
}

bool CAudioRenderInfo::setSampleRate(int rate)
{
    m_SampleRate = rate;
    return true;
}

bool CAudioRenderInfo::setStartPosition(std::uint64_t sample)
{
    m_StartPosition = sample;
    return true;
}

bool CAudioRenderInfo::setStopPosition(std::uint64_t sample)
{
    if (sample == 0)
        return false;
    m_StopPosition = sample;
    return true;
}

bool CAudioRenderInfo::setVideoRenderFileType(int index)
{
    return setIndex(m_VideoContainer, index, 5);
}

bool CAudioRenderInfo::setVideoCodec(int index)
{
    return setIndex(m_VideoCodec, index, 6);
}

bool CAudioRenderInfo::setVideoDataRate(int index)
{
    return setIndex(m_VideoDataRate, index, 5);
}

bool CAudioRenderInfo::setAudioFormat(int index)
{
    return setIndex(m_AudioFormat, index, 4);
}

bool CAudioRenderInfo::setAudioBitRate(int index)
{
    return setIndex(m_AudioBitRate, index, 5);
}

bool CAudioRenderInfo::setMixAudioFromVideoFile(bool flag)
{
    m_MixAudioFromVideo = flag;
    return true;
}

bool CAudioRenderInfo::setAudioFromVideoVolume(float gain)
{
    m_AudioFromVideoVolume = gain;
    return true;
}

std::unique_ptr<juce::XmlElement> CAudioRenderInfo::toXml() const
{
    auto e = std::make_unique<juce::XmlElement>("RenderInfo");
    CEngineXml::addValue(*e, "Destination", m_Destination);
    CEngineXml::addValue(*e, "RenderType", juce::String(m_RenderType));
    CEngineXml::addValue(*e, "RenderFileType", juce::String(m_RenderFileType));
    CEngineXml::addValue(*e, "StartPosition", juce::String(m_StartPosition));
    CEngineXml::addValue(*e, "StopPosition", juce::String(m_StopPosition));
    CEngineXml::addValue(*e, "BitDepth", juce::String(m_BitDepth));
    CEngineXml::addValue(*e, "IsFloat", m_IsFloat ? "1" : "0");
    CEngineXml::addValue(*e, "SampleRate", juce::String(m_SampleRate));
    CEngineXml::addValue(*e, "MixAudioFromVideoFile", m_MixAudioFromVideo ? "1" : "0");
    CEngineXml::addValue(*e, "AudioFromVideoVolume", juce::String(m_AudioFromVideoVolume));
    return e;
}

bool CAudioRenderInfo::saveXml(juce::String& text, int&)
{
    text = CEngineXml::toText(*toXml());
    return true;
}

bool CAudioRenderInfo::loadXml(const juce::String& text, int& error)
{
    const auto root = CEngineXml::parse(text);
    if (!root) {
        error = CEngineError::kBadXml;
        return false;
    }
    return loadElement(*root, error);
}

bool CAudioRenderInfo::loadElement(const juce::XmlElement& element, int& error)
{
    error = CEngineError::kNone;
    CEngineXml::readText(element, "Destination", m_Destination);
    CEngineXml::readInt(element, "RenderType", m_RenderType);
    CEngineXml::readInt(element, "RenderFileType", m_RenderFileType);
    CEngineXml::readPosition(element, "StartPosition", m_StartPosition);
    CEngineXml::readPosition(element, "StopPosition", m_StopPosition);
    CEngineXml::readInt(element, "BitDepth", m_BitDepth);
    CEngineXml::readBool(element, "IsFloat", m_IsFloat);
    CEngineXml::readInt(element, "SampleRate", m_SampleRate);
    CEngineXml::readBool(element, "MixAudioFromVideoFile", m_MixAudioFromVideo);
    CEngineXml::readFloat(element, "AudioFromVideoVolume", m_AudioFromVideoVolume);
    return true;
}
