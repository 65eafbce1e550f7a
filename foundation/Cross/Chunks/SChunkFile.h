// An existing WAV (RIFF/WAVE) or AIFF (FORM/AIFF or AIFC) file seen as a
// sequence of chunks: finds a chunk by its four-character id and returns its
// data, and appends new chunks at the end, keeping the container's size field
// right. Chunks already in the file are never rewritten or removed, and audio
// data is never touched.
//
// Files come from outside: every size read from the file is checked against
// the bytes that remain, and no chunk larger than kMaxChunkRead is loaded.
// The object owns its open file and is used by one thread at a time; two
// objects must not append to one file at once. Failures return false.
#pragma once

#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SRawFile.h"
#include "SString.h"

#include <cstdint>

class SChunkFile : public SRawFile {
public:
    enum eContainerKind : uint32_t { kContainerNone = 0, kContainerWAV = 1, kContainerAIFF = 2 };

    // The largest chunk that ReadChunk loads, in bytes.
    static constexpr uint32_t kMaxChunkRead = 256u * 1024u * 1024u;

    SChunkFile() = default;
    ~SChunkFile() override;
    // An open file is owned by one object only.
    SChunkFile(const SChunkFile&) = delete;
    SChunkFile& operator=(const SChunkFile&) = delete;

    // Opens spec in binary mode and checks its 12-byte header. Write-only
    // permission opens for reading and writing, since the file must be read.
    // True when the file is open and is a WAV or AIFF container.
    bool Open(eFilePermission permission, const SFileSpec& spec);
    // Writes the container size when chunks were appended, then closes. When
    // that write fails the file stays open and the result is false.
    bool Close() override;
    int64_t GetFileSize() override;

    uint32_t GetContainerKind() const { return m_Kind; }
    uint32_t GetContainerSize() const { return m_ContainerSize; }

    // Loads the data of the first chunk whose id equals id (4 characters, exact
    // case) into data. False when there is none, when the chunk runs past the
    // end of the file or is larger than kMaxChunkRead (data is then emptied).
    bool ReadChunk(const SString& id, SDataBlock& data);
    // Appends a chunk, padding the file to an even length first. Refused (the
    // file unchanged) without write permission, when a chunk with that id is
    // already present or when the container would exceed 4 GiB.
    bool WriteChunk(const SString& id, const SDataBlock& data);
    // Appends the XMP packet: "_PMX" in WAV, "APPL" with the signature "XMP "
    // in AIFF. Refused when the file already holds such a chunk.
    bool WriteXMPChunk(const SDataBlock& packet);

private:
    enum class eScan { kFound, kNotFound, kError };
    // Finds the chunk with the 4-byte id; on kFound, offset and size of its data.
    eScan FindChunk(const unsigned char id[4], int64_t& dataOffset, uint32_t& size);
    bool ReadWAVorAIFFChunk(const unsigned char id[4], SDataBlock& data);
    static bool IdBytes(const SString& id, unsigned char out[4]);
    bool WriteWAVorAIFFChunk(const unsigned char id[4], const unsigned char* data, uint32_t size);
    bool PadWithByte();
    bool ReadExact(int64_t offset, uint32_t count, SDataBlock& into);
    bool WriteBytes(const unsigned char* bytes, uint32_t count);
    void PutSize(unsigned char* at, uint32_t value) const;
    uint32_t GetSize(const unsigned char* at) const;
    bool CanAppend() const;

    uint32_t m_Kind = kContainerNone;
    bool m_Writable = false;
    uint32_t m_ContainerSize = 0;
    bool m_Modified = false;
};
