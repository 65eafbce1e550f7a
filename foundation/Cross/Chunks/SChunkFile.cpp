/*
 * Finds, reads and appends chunks in existing WAV and AIFF files. Open recognises the container
 * from its first 12 bytes, and the kind it stores decides the byte order of every size read or
 * written afterwards. Reads and appends both go through FindChunk, which walks the chunks from the
 * start. An append puts the chunk at the end of the file and raises the container size in memory
 * only; Close writes that size into the header, so the file's own size field is out of date until
 * then.
 */
#include "SChunkFile.h"

#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

const unsigned char kRIFF[4] = {'R', 'I', 'F', 'F'};
const unsigned char kWAVE[4] = {'W', 'A', 'V', 'E'};
const unsigned char kFORM[4] = {'F', 'O', 'R', 'M'};
const unsigned char kAIFF[4] = {'A', 'I', 'F', 'F'};
const unsigned char kAIFC[4] = {'A', 'I', 'F', 'C'};
const unsigned char kPMX[4] = {'_', 'P', 'M', 'X'};
const unsigned char kAPPL[4] = {'A', 'P', 'P', 'L'};
const unsigned char kXMPSignature[4] = {'X', 'M', 'P', ' '};

bool Same4(const unsigned char* a, const unsigned char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

} // namespace

// Writes a container size that is still pending. A failure cannot be reported from here, so code
// that needs to know calls Close itself.
SChunkFile::~SChunkFile()
{
    Close();
}

// Accepts exactly four characters, each up to 0xFF, and stores one byte for each; on false, out
// may be partly filled.
bool SChunkFile::IdBytes(const SString& id, unsigned char out[4])
{
    if (id.Length() != 4)
        return false;
    for (uint32_t i = 0; i < 4; ++i) {
        const char16_t c = id.GetCharAtIndex(i);
        if (c > 0xFF)
            return false;
        out[i] = static_cast<unsigned char>(c);
    }
    return true;
}

// AIFF stores sizes with the high byte first, WAV with the low byte first: 258 becomes 00 00 01 02
// in AIFF and 02 01 00 00 in WAV.
void SChunkFile::PutSize(unsigned char* at, uint32_t v) const
{
    if (m_Kind == kContainerAIFF) {
        at[0] = static_cast<unsigned char>(v >> 24);
        at[1] = static_cast<unsigned char>(v >> 16);
        at[2] = static_cast<unsigned char>(v >> 8);
        at[3] = static_cast<unsigned char>(v);
    } else {
        at[0] = static_cast<unsigned char>(v);
        at[1] = static_cast<unsigned char>(v >> 8);
        at[2] = static_cast<unsigned char>(v >> 16);
        at[3] = static_cast<unsigned char>(v >> 24);
    }
}

uint32_t SChunkFile::GetSize(const unsigned char* at) const
{
    if (m_Kind == kContainerAIFF)
        return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

bool SChunkFile::CanAppend() const
{
    return m_Kind != kContainerNone && m_Writable;
}

bool SChunkFile::Open(eFilePermission permission, const SFileSpec& spec)
{
    // Closing first writes the pending size of the previous file before the state below is
    // cleared.
    if (HasFileRef())
        Close();
    m_Kind = kContainerNone;
    m_Modified = false;
    m_ContainerSize = 0;
    // Write access alone is not enough, since the header and the chunk list have to be read before
    // anything is appended.
    if (permission == kWritePermission)
        permission = kReadWritePermission;
    m_Writable = permission == kReadWritePermission;
    // Opening for writing would create a missing file; only existing files are
    // chunk containers.
    if (!spec.Exists() || !SRawFile::Open(permission, true, spec))
        return false;

    SDataBlock header;
    if (!ReadExact(0, 12, header)) {
        SRawFile::Close();
        return false;
    }
    const auto* h = static_cast<const unsigned char*>(header.GetPtr());
    if (Same4(h, kRIFF) && Same4(h + 8, kWAVE))
        m_Kind = kContainerWAV;
    else if (Same4(h, kFORM) && (Same4(h + 8, kAIFF) || Same4(h + 8, kAIFC)))
        m_Kind = kContainerAIFF;
    else {
        SRawFile::Close();
        return false;
    }
    // GetSize depends on m_Kind, so this can only come after the container has been recognised.
    m_ContainerSize = GetSize(h + 4);
    return true;
}

bool SChunkFile::Close()
{
    // Bytes 4 to 7 hold the container size. If writing them fails, the file stays open and
    // m_Modified stays set, so Close can be called again. PutSize needs m_Kind, which is therefore
    // reset only afterwards.
    if (m_Modified && HasFileRef()) {
        unsigned char size[4];
        PutSize(size, m_ContainerSize);
        if (!SetPos(4) || !WriteBytes(size, 4))
            return false;
        m_Modified = false;
    }
    m_Kind = kContainerNone;
    return SRawFile::Close();
}

int64_t SChunkFile::GetFileSize()
{
    return SRawFile::GetFileSize();
}

// Succeeds only when all the requested bytes arrive; a short read counts as a failure. A count of
// 0 empties the block and succeeds without reading.
bool SChunkFile::ReadExact(int64_t offset, uint32_t count, SDataBlock& into)
{
    if (!SetPos(offset))
        return false;
    if (count == 0) {
        into.Clear();
        return true;
    }
    const int32_t got = Read(into, static_cast<int32_t>(count), true);
    return got >= 0 && static_cast<uint32_t>(got) == count;
}

bool SChunkFile::WriteBytes(const unsigned char* bytes, uint32_t count)
{
    SDataBlock block(bytes, count, 0);
    return Write(block) == static_cast<int32_t>(count);
}

// Returns the first chunk with this id. The outputs are set only on kFound, and the size is the
// one stored in the file, not yet checked against the file's end. kError is kept apart from
// kNotFound so that a failed read is not taken for proof that the chunk is absent.
SChunkFile::eScan SChunkFile::FindChunk(const unsigned char id[4], int64_t& dataOffset, uint32_t& size)
{
    if (m_Kind == kContainerNone || !HasFileRef())
        return eScan::kError;
    const int64_t end = GetFileSize();
    // The first chunk follows the 12 bytes of form id, size and type.
    int64_t pos = 12;
    SDataBlock header;
    // Each step moves at least 8 bytes on, so the walk ends on every file.
    while (pos + 8 <= end) {
        if (!ReadExact(pos, 8, header))
            return eScan::kError;
        const auto* h = static_cast<const unsigned char*>(header.GetPtr());
        const uint32_t chunkSize = GetSize(h + 4);
        const int64_t data = pos + 8;
        if (Same4(h, id)) {
            dataOffset = data;
            size = chunkSize;
            return eScan::kFound;
        }
        // A size that runs past the end of the file ends the scan.
        const int64_t next = data + int64_t(chunkSize) + int64_t(chunkSize & 1u);
        if (next > end)
            return eScan::kNotFound;
        pos = next;
    }
    return eScan::kNotFound;
}

bool SChunkFile::ReadWAVorAIFFChunk(const unsigned char id[4], SDataBlock& data)
{
    int64_t offset = 0;
    uint32_t size = 0;
    if (FindChunk(id, offset, size) != eScan::kFound)
        return false;
    // The limits are checked before the read, so a false size in the file cannot cause a huge
    // allocation.
    if (size > kMaxChunkRead || offset + int64_t(size) > GetFileSize() || !ReadExact(offset, size, data)) {
        data.Clear();
        return false;
    }
    return true;
}

bool SChunkFile::ReadChunk(const SString& id, SDataBlock& data)
{
    unsigned char bytes[4];
    if (!IdBytes(id, bytes))
        return false;
    return ReadWAVorAIFFChunk(bytes, data);
}

bool SChunkFile::PadWithByte()
{
    const unsigned char zero = 0;
    return WriteBytes(&zero, 1);
}

// Only adds, never replaces: an id that is already present is refused, and so is a scan that
// failed. The data itself gets no trailing pad byte; when its size is odd, the next append
// supplies it.
bool SChunkFile::WriteWAVorAIFFChunk(const unsigned char id[4], const unsigned char* data, uint32_t size)
{
    if (!CanAppend())
        return false;
    int64_t offset = 0;
    uint32_t existing = 0;
    if (FindChunk(id, offset, existing) != eScan::kNotFound)
        return false;

    int64_t end = GetFileSize();
    // With a file of 101 bytes and 10 bytes of data, one pad byte goes to 101, the chunk starts at
    // 102 and the container size grows by 1 + 8 + 10 = 19.
    const uint32_t pad = static_cast<uint32_t>(end & 1);
    // The container's size field is 32 bits: refuse what it cannot count.
    if (uint64_t(m_ContainerSize) + pad + 8u + size > 0xFFFFFFFFull)
        return false;
    // A write that fails part-way (a full disk) is cut off again: a partial
    // chunk would stand in the way of every later one of its id.
    const int64_t original = end;
    const uint32_t containerBefore = m_ContainerSize;
    const bool modifiedBefore = m_Modified;
    // Returns false in each case, so a failing step can end with "return undo()". The saved values
    // come back only if the file was really cut.
    const auto undo = [&]() {
        if (::ftruncate(GetDescriptor(), static_cast<off_t>(original)) == 0) {
            m_ContainerSize = containerBefore;
            m_Modified = modifiedBefore;
        }
        return false;
    };
    if (!SetPos(end))
        return false;
    if (pad) {
        if (!PadWithByte())
            return undo();
        m_ContainerSize += 1;
        m_Modified = true;
        end += 1;
        if (!SetPos(end))
            return undo();
    }

    // Id, size and data are joined so that the chunk goes out in a single write.
    std::vector<unsigned char> block(8 + size_t(size));
    std::memcpy(block.data(), id, 4);
    PutSize(block.data() + 4, size);
    if (size)
        std::memcpy(block.data() + 8, data, size);
    if (!WriteBytes(block.data(), static_cast<uint32_t>(block.size())))
        return undo();
    m_Modified = true;
    m_ContainerSize += 8 + size;
    return true;
}

bool SChunkFile::WriteChunk(const SString& id, const SDataBlock& data)
{
    unsigned char bytes[4];
    if (!IdBytes(id, bytes))
        return false;
    return WriteWAVorAIFFChunk(bytes, static_cast<const unsigned char*>(data.GetPtr()), data.GetSize());
}

// A WAV file takes the packet as it is in a "_PMX" chunk. An AIFF file takes it in an "APPL" chunk
// behind the four signature bytes, so a packet of 100 bytes makes a chunk of size 104.
bool SChunkFile::WriteXMPChunk(const SDataBlock& packet)
{
    const auto* bytes = static_cast<const unsigned char*>(packet.GetPtr());
    const uint32_t size = packet.GetSize();
    if (m_Kind == kContainerWAV)
        return WriteWAVorAIFFChunk(kPMX, bytes, size);
    // The size limit keeps the four added bytes from overflowing the 32-bit chunk size.
    if (m_Kind != kContainerAIFF || size > 0xFFFFFFFFu - 4)
        return false;
    std::vector<unsigned char> data(4 + size_t(size));
    std::memcpy(data.data(), kXMPSignature, 4);
    if (size)
        std::memcpy(data.data() + 4, bytes, size);
    return WriteWAVorAIFFChunk(kAPPL, data.data(), static_cast<uint32_t>(data.size()));
}
