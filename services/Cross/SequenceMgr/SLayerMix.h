// SLayerMix: a named set of levels, one per layer of a multi-layer cue.
//
// Layer k (1 ... 10) has its level at index k; index 0 exists but is no layer
// (it is kept and copied, and the version-1 byte record stores it). 1.0 is
// full level. The layer count says how many layers the mix describes. A cue's
// blocking data carries named mixes, a mix change point holds one, and a
// group track reports its layer volumes at a time as one.
//
// Stored forms:
// - XML: a "Mix" element with attribute "name" and one "V" child per layer
//   1 ... layer count, the level with two decimals.
// - A 180-byte little-endian record (Serialize): version, name length in
//   UTF-16 units (at most 64), the name, the layer count, ten levels. Records
//   of version 2 (written) hold layers 1 ... 10; records of version 1 hold
//   indices 0 ... 9 and are still read.
// Both come from files: a mix with more than ten layers, a record that is too
// short or of another version, a name length outside 0 ... 64 or a level that is not a
// finite number is refused, and the mix is left as it was.
//
// A plain value; one thread at a time.
#pragma once

#include "SString.h"

#include <xercesc/dom/DOMNode.hpp>

#include <array>
#include <cstdint>

class REVOBase;

class SLayerMix {
public:
    // Most layers a cue has.
    static constexpr uint32_t kMaxLayers = 10;
    // Levels held: index 0 and the ten layers.
    static constexpr uint32_t kNumLevels = kMaxLayers + 1;
    static constexpr int32_t kSerializeBufSize = 180;
    // Most UTF-16 units of the name in the byte record; longer names are cut.
    static constexpr int32_t kMaxRecordNameUnits = 64;
    // The byte record written: levels of layers 1 ... 10.
    static constexpr int32_t kRecordVersion = 2;
    // The older record: levels at indices 0 ... 9.
    static constexpr int32_t kRecordVersionIndex0 = 1;

    SLayerMix();
    SLayerMix(const SLayerMix& other) = default;
    virtual ~SLayerMix() = default;
    virtual SLayerMix& operator=(const SLayerMix& other);
    // Names, layer counts and the levels of layers 1 ... layer count (at most
    // ten) equal, levels bit for bit.
    virtual bool operator==(const SLayerMix& other) const;
    virtual bool operator!=(const SLayerMix& other) const { return !(*this == other); }

    // Indices 0 ... 10; a larger index reads 0.0 and writes nothing.
    float GetLayerValue(uint32_t index) const;
    void SetLayerValue(uint32_t index, float level);
    // All eleven levels.
    void SetAll(float level);

    const SString& GetName() const { return m_Name; }
    void SetName(const SString& name) { m_Name = name; }
    uint32_t GetLayersUsed() const { return m_LayersUsed; }
    void SetLayersUsed(uint32_t count) { m_LayersUsed = count; }

    // Levels and layer count, and the name when asked.
    void CopyMix(const SLayerMix& other, bool withName);
    // The levels of layers 1 ... layer count as the XML form keeps them (to
    // the hundredth), so that a mix read back equals the mix written.
    void RoundToStoredLevels();
    // For layers 1 ... 10: result = from + (to - from) * t. The result takes
    // from's layer count; its name and index 0 stay as they are.
    static void CalcMix_static(float t, const SLayerMix& from, const SLayerMix& to, SLayerMix& result);

    // Mean level of layers 1 ... layer count (0 without layers).
    float RateThisMix() const;
    // 0.75 x the mean of the first two layers + 0.25 x the mean of the rest.
    float RateThisMixForCopying() const;

    // Writes the "Mix" element under parent (the default node when null);
    // false without an accessor or when the document refuses.
    bool SaveMixToXML(REVOBase* xml, xercesc::DOMNode* parent) const;
    // Reads the first "Mix" child of node (of the accessor's default node when
    // node is null); false when there is none or it is refused.
    bool LoadMixFromXML(REVOBase* xml, xercesc::DOMNode* node = nullptr);
    // Reads a "Mix" element; false when the accessor or the node is missing or
    // the element is refused (the mix then stays as it was).
    bool LoadMixFromXMLMixNode(REVOBase* xml, xercesc::DOMNode* mixNode);

    // Writes or reads the byte record at the start of the buffer; false for a
    // missing buffer, one smaller than kSerializeBufSize and, when reading, a
    // refused record.
    bool Serialize(bool reading, uint8_t* buffer, int32_t size);
    static int32_t GetSerializeBufSize() { return kSerializeBufSize; }

    // "mix = " and the levels of layers 1 ... layer count (at most ten).
    void LogObject() const;

private:
    float LevelOfLayer(uint32_t layer) const { return layer <= kMaxLayers ? m_Levels[layer] : 0.0f; }
    // The level as the XML form writes it.
    SString StoredLevelText(uint32_t layer) const;

    std::array<float, kNumLevels> m_Levels;
    SString m_Name;
    uint32_t m_LayersUsed = 0;
};
