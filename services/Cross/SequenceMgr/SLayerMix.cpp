#include "SLayerMix.h"

#include "REVOBase.h"
#include "SLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Offsets of the byte record.
constexpr int32_t kVersionOffset = 0;
constexpr int32_t kNameLengthOffset = 4;
constexpr int32_t kNameOffset = 8;
constexpr int32_t kLayerCountOffset = 136;
constexpr int32_t kLevelsOffset = 140;
constexpr uint32_t kRecordLevels = 10;

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

void PutFloat(uint8_t* at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(at, bits);
}

float GetFloat(const uint8_t* at)
{
    const uint32_t bits = GetU32(at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

SLayerMix::SLayerMix()
{
    m_Levels.fill(1.0f);
}

SLayerMix& SLayerMix::operator=(const SLayerMix& other)
{
    m_Levels = other.m_Levels;
    m_Name = other.m_Name;
    m_LayersUsed = other.m_LayersUsed;
    return *this;
}

bool SLayerMix::operator==(const SLayerMix& other) const
{
    if (m_Name != other.m_Name || m_LayersUsed != other.m_LayersUsed)
        return false;
    const uint32_t layers = std::min(m_LayersUsed, kMaxLayers);
    return std::memcmp(&m_Levels[1], &other.m_Levels[1], layers * sizeof(float)) == 0;
}

float SLayerMix::GetLayerValue(uint32_t index) const
{
    return index < kNumLevels ? m_Levels[index] : 0.0f;
}

void SLayerMix::SetLayerValue(uint32_t index, float level)
{
    if (index < kNumLevels)
        m_Levels[index] = level;
}

void SLayerMix::SetAll(float level)
{
    m_Levels.fill(level);
}

void SLayerMix::CopyMix(const SLayerMix& other, bool withName)
{
    m_Levels = other.m_Levels;
    m_LayersUsed = other.m_LayersUsed;
    if (withName)
        m_Name = other.m_Name;
}

void SLayerMix::CalcMix_static(float t, const SLayerMix& from, const SLayerMix& to, SLayerMix& result)
{
    for (uint32_t layer = 1; layer <= kMaxLayers; ++layer)
        result.m_Levels[layer] = from.m_Levels[layer] + (to.m_Levels[layer] - from.m_Levels[layer]) * t;
    result.m_LayersUsed = from.m_LayersUsed;
}

float SLayerMix::RateThisMix() const
{
    if (m_LayersUsed == 0)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t layer = 1; layer <= m_LayersUsed; ++layer)
        sum += LevelOfLayer(layer);
    return sum / static_cast<float>(m_LayersUsed);
}

float SLayerMix::RateThisMixForCopying() const
{
    const uint32_t main = std::min<uint32_t>(m_LayersUsed, 2);
    float mainSum = 0.0f;
    float restSum = 0.0f;
    for (uint32_t layer = 1; layer <= m_LayersUsed; ++layer)
        (layer <= main ? mainSum : restSum) += LevelOfLayer(layer);
    const float mainMean = main > 0 ? mainSum / static_cast<float>(main) : 0.0f;
    const uint32_t rest = m_LayersUsed - main;
    const float restMean = rest > 0 ? restSum / static_cast<float>(rest) : 0.0f;
    return 0.75f * mainMean + 0.25f * restMean;
}

void SLayerMix::RoundToStoredLevels()
{
    for (uint32_t layer = 1; layer <= m_LayersUsed && layer <= kMaxLayers; ++layer)
        m_Levels[layer] = static_cast<float>(StoredLevelText(layer).GetDoubleValue());
}

SString SLayerMix::StoredLevelText(uint32_t layer) const
{
    return SString::Formatted(u"%.2f", static_cast<double>(LevelOfLayer(layer)));
}

bool SLayerMix::SaveMixToXML(REVOBase* xml, xercesc::DOMNode* parent) const
{
    if (xml == nullptr)
        return false;
    xercesc::DOMNode* mix = xml->CreateNodeWithAttribute(SString(u"Mix"), SString(u"name"), m_Name, parent);
    if (mix == nullptr)
        return false;
    for (uint32_t layer = 1; layer <= m_LayersUsed; ++layer) {
        // Rounded to the nearest hundredth, so that a level read from the file
        // is written back as it was read.
        if (xml->CreateNodeWithValue(SString(u"V"), StoredLevelText(layer), mix) == nullptr)
            return false;
    }
    return true;
}

bool SLayerMix::LoadMixFromXML(REVOBase* xml, xercesc::DOMNode* node)
{
    if (xml == nullptr)
        return false;
    xercesc::DOMNode* context = node != nullptr ? node : xml->GetDefaultNode();
    if (context == nullptr)
        return false;
    xercesc::DOMNode* mix = xml->FindOneOf(SString(u"Mix"), context);
    return mix != nullptr && LoadMixFromXMLMixNode(xml, mix);
}

bool SLayerMix::LoadMixFromXMLMixNode(REVOBase* xml, xercesc::DOMNode* mixNode)
{
    if (xml == nullptr || mixNode == nullptr)
        return false;
    SStDefaultNode onMix(xml, mixNode);
    xml->Query(SString(u"V"));
    std::vector<xercesc::DOMNode*> values;
    xml->GetQueryResults(values);
    if (values.size() > kMaxLayers)
        return false;
    std::array<float, kMaxLayers> levels{};
    for (size_t i = 0; i < values.size(); ++i) {
        const double level = xml->GetValueDouble(values[i]);
        if (!std::isfinite(level))
            return false;
        levels[i] = static_cast<float>(level);
    }
    m_Name = xml->GetAttributeString(SString(u"name"));
    m_LayersUsed = static_cast<uint32_t>(values.size());
    std::copy(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(values.size()), m_Levels.begin() + 1);
    return true;
}

bool SLayerMix::Serialize(bool reading, uint8_t* buffer, int32_t size)
{
    if (buffer == nullptr || size < kSerializeBufSize)
        return false;
    if (!reading) {
        std::memset(buffer, 0, kSerializeBufSize);
        const std::u16string& name = m_Name.Str();
        const int32_t units = std::min<int32_t>(static_cast<int32_t>(name.size()), kMaxRecordNameUnits);
        PutU32(buffer + kVersionOffset, kRecordVersion);
        PutU32(buffer + kNameLengthOffset, static_cast<uint32_t>(units));
        for (int32_t i = 0; i < units; ++i) {
            buffer[kNameOffset + 2 * i] = static_cast<uint8_t>(name[static_cast<size_t>(i)] & 0xFF);
            buffer[kNameOffset + 2 * i + 1] = static_cast<uint8_t>(name[static_cast<size_t>(i)] >> 8);
        }
        PutU32(buffer + kLayerCountOffset, m_LayersUsed);
        for (uint32_t i = 0; i < kRecordLevels; ++i)
            PutFloat(buffer + kLevelsOffset + 4 * i, m_Levels[i + 1]);
        return true;
    }

    const int32_t version = static_cast<int32_t>(GetU32(buffer + kVersionOffset));
    const int32_t units = static_cast<int32_t>(GetU32(buffer + kNameLengthOffset));
    const uint32_t layers = GetU32(buffer + kLayerCountOffset);
    if (version != kRecordVersion && version != kRecordVersionIndex0)
        return false;
    if (units < 0 || units > kMaxRecordNameUnits || layers > kMaxLayers)
        return false;
    // The version-1 record starts its levels at index 0.
    const uint32_t first = version == kRecordVersion ? 1 : 0;
    std::array<float, kRecordLevels> levels{};
    for (uint32_t i = 0; i < kRecordLevels; ++i) {
        levels[i] = GetFloat(buffer + kLevelsOffset + 4 * i);
        if (!std::isfinite(levels[i]))
            return false;
    }
    std::u16string name;
    for (int32_t i = 0; i < units; ++i)
        name.push_back(static_cast<char16_t>(buffer[kNameOffset + 2 * i] | (buffer[kNameOffset + 2 * i + 1] << 8)));
    m_Name = SString(std::move(name));
    m_LayersUsed = layers;
    std::copy(levels.begin(), levels.end(), m_Levels.begin() + first);
    return true;
}

void SLayerMix::LogObject() const
{
    SString line(u"mix = ");
    const uint32_t layers = std::min(m_LayersUsed, kMaxLayers);
    for (uint32_t layer = 1; layer <= layers; ++layer)
        line += SString::Formatted(u"%0.3f\t", static_cast<double>(m_Levels[layer]));
    SLog::Get()->Log(line);
}
