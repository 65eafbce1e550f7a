// Feeds arbitrary bytes, as a WAV or AIFF file on disk, to the chunk reader and
// the chunk appender. Besides not crashing, an append that reports success must
// have grown the file by exactly the new chunk (and its leading pad byte) and
// left the container size on disk equal to the one the object kept.
#include "FuzzScratch.h"
#include "SChunkFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = (tf::fuzz::ScratchFolder::Get() / "input.wav").string();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

uint32_t HeaderSize(const std::string& bytes, bool bigEndian)
{
    const auto b = [&](int i) { return uint32_t(uint8_t(bytes[size_t(i)])); };
    return bigEndian ? (b(4) << 24) | (b(5) << 16) | (b(6) << 8) | b(7)
                     : b(4) | (b(5) << 8) | (b(6) << 16) | (b(7) << 24);
}

std::string ReadAll()
{
    std::string bytes;
    if (FILE* f = std::fopen(ScratchPath().c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    const SFileSpec spec(SString::FromUTF8(ScratchPath()), false);

    {
        SChunkFile reader;
        if (reader.Open(kReadPermission, spec)) {
            SDataBlock block;
            for (const char16_t* id : {u"fmt ", u"data", u"cue ", u"LIST", u"_PMX", u"APPL", u"COMM", u"SSND"})
                reader.ReadChunk(id, block);
            if (size >= 16) {
                // The id of the first chunk, whatever it is.
                const SString first(
                    std::u16string{char16_t(data[12]), char16_t(data[13]), char16_t(data[14]), char16_t(data[15])});
                reader.ReadChunk(first, block);
            }
        }
    }

    SChunkFile writer;
    if (!writer.Open(kReadWritePermission, spec))
        return 0;
    const bool aiff = writer.GetContainerKind() == SChunkFile::kContainerAIFF;
    const int64_t before = writer.GetFileSize();
    const uint32_t payloadSize = uint32_t(size % 7);
    const SDataBlock payload(data, uint32_t(std::min<size_t>(payloadSize, size)), 0);
    const bool appended = writer.WriteChunk(u"tfzz", payload);
    const uint32_t containerSize = writer.GetContainerSize();
    if (!writer.Close())
        std::abort();
    if (appended) {
        const std::string after = ReadAll();
        const int64_t expected = before + (before & 1) + 8 + payload.GetSize();
        if (int64_t(after.size()) != expected || HeaderSize(after, aiff) != containerSize)
            std::abort();
    }
    return 0;
}
