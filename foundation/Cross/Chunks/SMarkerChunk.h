// Builds, in memory, the two RIFF chunks that carry named markers in a WAV
// file: "cue " (one cue point per marker) and "LIST" of type "adtl" (one "labl"
// per marker with its name). The caller appends them with SChunkFile::WriteChunk,
// the cue chunk first. Integers inside both chunks are little-endian whatever
// the container. The object owns both blocks; the references returned stay
// valid while it lives and is not changed. One thread at a time.
#pragma once

#include "SDataBlock.h"
#include "SString.h"

#include <cstdint>

extern const SString kMarkerChunkId; // "cue "
extern const SString kLabelChunkId;  // "LIST"

class SMarkerChunk {
public:
    SMarkerChunk() = default;
    SMarkerChunk(const SMarkerChunk&) = default;
    SMarkerChunk& operator=(const SMarkerChunk&) = default;
    virtual ~SMarkerChunk() = default;

    // Appends one cue point at samplePosition (samples at the file's rate) and
    // one label; the cue point ids run 1, 2, 3 in the order of the calls. The
    // label holds the name's 8-bit form (SString::GetCString: Latin-1, "?" for
    // a character outside it), always one byte per code unit and a zero.
    void AddMarker(uint32_t samplePosition, const SString& name);

    // The data of the "cue " chunk, with the current count in its first 4 bytes.
    const SDataBlock& GetFinalMarkerData();
    // The data of the "LIST" chunk as built so far (empty without markers).
    const SDataBlock& GetFinalLabelData() const { return m_LabelData; }

    const SString& GetMarkerChunkId() const { return kMarkerChunkId; }
    const SString& GetLabelChunkId() const { return kLabelChunkId; }

private:
    void CreateHeader();
    void CreateLabelHeader();
    void Append(SDataBlock& block, const void* bytes, uint32_t count);
    void AppendU32(SDataBlock& block, uint32_t value);

    uint32_t m_MarkerCount = 0;
    SDataBlock m_MarkerData;
    SDataBlock m_LabelData;
};
