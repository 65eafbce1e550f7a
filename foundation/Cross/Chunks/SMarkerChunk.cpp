#include "SMarkerChunk.h"

#include <cstring>
#include <vector>

const SString kMarkerChunkId(u"cue ");
const SString kLabelChunkId(u"LIST");

void SMarkerChunk::Append(SDataBlock& block, const void* bytes, uint32_t count)
{
    block.CopyData(bytes, block.GetSize(), count);
}

void SMarkerChunk::AppendU32(SDataBlock& block, uint32_t value)
{
    const unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                 static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Append(block, le, 4);
}

void SMarkerChunk::CreateHeader()
{
    AppendU32(m_MarkerData, 0);
}

void SMarkerChunk::CreateLabelHeader()
{
    Append(m_LabelData, "adtl", 4);
}

void SMarkerChunk::AddMarker(uint32_t samplePosition, const SString& name)
{
    if (m_MarkerData.GetSize() == 0)
        CreateHeader();
    if (m_LabelData.GetSize() == 0)
        CreateLabelHeader();
    const uint32_t id = ++m_MarkerCount;

    AppendU32(m_MarkerData, id);
    AppendU32(m_MarkerData, samplePosition);
    Append(m_MarkerData, "data", 4);
    AppendU32(m_MarkerData, 0);
    AppendU32(m_MarkerData, 0);
    AppendU32(m_MarkerData, samplePosition);

    // The text is always length + 1 bytes, whatever the narrow form holds.
    const uint32_t length = name.Length();
    const uint32_t size = length + 5;
    std::vector<char> text(length + 1u + (size % 2), '\0');
    SString narrow(name);
    const char* bytes = narrow.GetCString();
    if (bytes)
        std::memcpy(text.data(), bytes, std::min<size_t>(std::strlen(bytes), length));
    Append(m_LabelData, "labl", 4);
    AppendU32(m_LabelData, size);
    AppendU32(m_LabelData, id);
    Append(m_LabelData, text.data(), static_cast<uint32_t>(text.size()));
}

const SDataBlock& SMarkerChunk::GetFinalMarkerData()
{
    const unsigned char le[4] = {
        static_cast<unsigned char>(m_MarkerCount), static_cast<unsigned char>(m_MarkerCount >> 8),
        static_cast<unsigned char>(m_MarkerCount >> 16), static_cast<unsigned char>(m_MarkerCount >> 24)};
    m_MarkerData.CopyData(le, 0, 4);
    return m_MarkerData;
}
