/*
 * Builds small WAV and AIFF containers as byte strings, lets SChunkFile open, read and extend them
 * in a temporary folder, and compares the bytes left on disk. A chunk is a four-letter id, a
 * four-byte size and a body, with a pad byte after an odd body when another chunk follows. The
 * tests close the file before they compare its bytes.
 */
#include "SChunkFile.h"

#include "FileAccessSupport.h"
#include "FileSpecSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using tf::test::ReadFileBytes;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Lowest byte first, as WAV sizes are stored: 258 becomes 02 01 00 00.
std::string LE(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

// Highest byte first, as AIFF sizes are stored: 258 becomes 00 00 01 02. The tests use bodies of
// 258 bytes because two differing bytes reveal a wrong order.
std::string BE(uint32_t v)
{
    return std::string{char((v >> 24) & 0xFF), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// A container whose size field matches its body.
std::string Wav(const std::string& body)
{
    // The size counts the four letters of "WAVE" and the body, but not the eight bytes before
    // them: an empty body gives 4 in a file of 12 bytes.
    return "RIFF" + LE(uint32_t(4 + body.size())) + "WAVE" + body;
}

std::string Aiff(const std::string& body, const char* form = "AIFF")
{
    return "FORM" + BE(uint32_t(4 + body.size())) + form + body;
}

SDataBlock Block(const std::string& bytes)
{
    return SDataBlock(bytes.data(), uint32_t(bytes.size()), 0);
}

// The length comes from the block and not from a closing zero, so zero bytes inside a chunk are
// compared too. A block without data gives an empty string.
std::string ChunkBytes(const SDataBlock& block)
{
    const auto* p = reinterpret_cast<const char*>(block.GetPtr());
    return p ? std::string(p, block.GetSize()) : std::string();
}

using tf::test::Spec;

class ChunkFileTest : public ::testing::Test {
protected:
    // Overwrites the one test file and returns its path, so each call replaces what the call
    // before it left.
    std::filesystem::path Make(const std::string& bytes)
    {
        WriteFileBytes(m_Path, bytes);
        return m_Path;
    }
    // Must stay declared before the path below, which is built from it; members are initialized in
    // the order of their declaration.
    ScopedTempDir m_Dir;
    std::filesystem::path m_Path = m_Dir / "audio.wav";
};

} // namespace

TEST_F(ChunkFileTest, OpenAcceptsOnlyWavAndAiffContainers)
{
    const struct {
        std::string bytes;
        bool opens;
        uint32_t kind;
    } cases[] = {
        {Wav("fmt " + LE(0)), true, SChunkFile::kContainerWAV},
        {Aiff(""), true, SChunkFile::kContainerAIFF},
        {Aiff("", "AIFC"), true, SChunkFile::kContainerAIFF},
        {"RIFF" + LE(4) + "AVI ", false, 0},
        {"FORM" + BE(4) + "8SVX", false, 0},
        {"RIFX" + LE(4) + "WAVE", false, 0},
        {"RIFF" + LE(4) + "WAV", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SChunkFile file;
        EXPECT_EQ(file.Open(kReadPermission, Spec(Make(c.bytes))), c.opens) << c.bytes;
        EXPECT_EQ(file.GetContainerKind(), c.kind);
        // Close succeeds only after a successful Open, so it repeats the row's answer.
        EXPECT_EQ(file.Close(), c.opens);
    }
    SChunkFile missing;
    EXPECT_FALSE(missing.Open(kReadPermission, Spec(m_Dir / "missing.wav")));
    // Opening for writing does not create a file that is absent, which the next check confirms on
    // disk.
    EXPECT_FALSE(missing.Open(kWritePermission, Spec(m_Dir / "missing.wav")));
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "missing.wav"));
}

TEST_F(ChunkFileTest, AppendsPadAndKeepTheWavContainerSizeRight)
{
    // The header of 12 bytes and the chunk of 10 make a file of 22 bytes with a container size of
    // 14.
    const std::string original = Wav("data" + LE(2) + "ab");
    {
        SChunkFile file;
        ASSERT_TRUE(file.Open(kWritePermission, Spec(Make(original))));
        EXPECT_TRUE(file.WriteChunk(u"one ", Block("12345")));
        // Eight bytes of chunk header and five of body add 13. The odd body has no pad byte yet,
        // as it is still the last chunk.
        EXPECT_EQ(file.GetContainerSize(), 14u + 13u);
        EXPECT_EQ(file.GetFileSize(), 22 + 13);
        EXPECT_TRUE(file.WriteChunk(u"two ", Block(std::string(258, 'x'))));
        // The pad byte that "one " lacked is written now, ahead of the next chunk: 1 + 8 + 258 =
        // 267 more bytes.
        EXPECT_EQ(file.GetContainerSize(), 14u + 13u + 1u + 266u);
        // The same id again is refused and changes nothing.
        EXPECT_FALSE(file.WriteChunk(u"one ", Block("zz")));
        EXPECT_EQ(file.GetFileSize(), 22 + 13 + 1 + 266);
        EXPECT_TRUE(file.Close());
    }
    const std::string expected =
        Wav("data" + LE(2) + "ab" + "one " + LE(5) + "12345" + '\0' + "two " + LE(258) + std::string(258, 'x'));
    EXPECT_EQ(ReadFileBytes(m_Path), expected);

    SChunkFile file;
    ASSERT_TRUE(file.Open(kReadPermission, Spec(m_Path)));
    SDataBlock data;
    EXPECT_TRUE(file.ReadChunk(u"two ", data)); // found behind the odd chunk and its pad byte
    EXPECT_EQ(ChunkBytes(data), std::string(258, 'x'));
    EXPECT_TRUE(file.ReadChunk(u"one ", data));
    EXPECT_EQ(ChunkBytes(data), "12345");
    EXPECT_FALSE(file.ReadChunk(u"ONE ", data)); // ids are case-sensitive
    // A short id is not filled up with a blank to match "one ".
    EXPECT_FALSE(file.ReadChunk(u"one", data));
}

// A write that the disk refuses part-way (here the process's file size limit
// stands for a full disk) is cut off again: the file is what it was, and a
// later write of the same chunk succeeds.
TEST_F(ChunkFileTest, AWriteThatFailsPartWayLeavesTheFileAsItWas)
{
    const std::string original = Wav("data" + LE(3) + "abc");
    Make(original);
    {
        SChunkFile file;
        ASSERT_TRUE(file.Open(kReadWritePermission, Spec(m_Path)));
        bool written = true;
        {
            // The original has 23 bytes, so the limit is 123. Pad byte and chunk header take 9 of
            // the 100 bytes left, and the body of 5000 cannot fit. The limit ends with this block,
            // so the result is checked and the file closed without it.
            const tf::test::ScopedFileSizeLimit full(original.size() + 100);
            ASSERT_TRUE(full.IsSet());
            written = file.WriteChunk(u"TNR4", Block(std::string(5000, 'p')));
        }
        EXPECT_FALSE(written);
        // Back to 23 - 8 = 15, so the size kept in memory is undone as well as the bytes on disk.
        EXPECT_EQ(file.GetContainerSize(), uint32_t(original.size() - 8));
        EXPECT_TRUE(file.Close());
    }
    // The pad byte put after the odd "abc" has to be gone too.
    EXPECT_EQ(ReadFileBytes(m_Path), original);

    SChunkFile again;
    ASSERT_TRUE(again.Open(kReadWritePermission, Spec(m_Path)));
    EXPECT_TRUE(again.WriteChunk(u"TNR4", Block(std::string(5000, 'p'))));
    EXPECT_TRUE(again.Close());
    EXPECT_EQ(ReadFileBytes(m_Path).size(), original.size() + 1 + 8 + 5000); // a pad byte first
}

TEST_F(ChunkFileTest, AiffSizesAreBigEndianAndXmpCarriesItsSignature)
{
    {
        SChunkFile file;
        ASSERT_TRUE(file.Open(kReadWritePermission, Spec(Make(Aiff("COMM" + BE(2) + "cc")))));
        EXPECT_TRUE(file.WriteChunk(u"ANNO", Block(std::string(258, 'a'))));
        // In AIFF the packet goes into an APPL chunk behind the signature "XMP ", so the size is 4
        // + 4 = 8 for "<x/>".
        EXPECT_TRUE(file.WriteXMPChunk(Block("<x/>")));
        EXPECT_FALSE(file.WriteXMPChunk(Block("<y/>")));
        EXPECT_TRUE(file.Close());
    }
    const std::string expected =
        Aiff("COMM" + BE(2) + "cc" + "ANNO" + BE(258) + std::string(258, 'a') + "APPL" + BE(8) + "XMP <x/>");
    EXPECT_EQ(ReadFileBytes(m_Path), expected);

    // Any APPL chunk, whatever its signature, refuses the XMP chunk.
    SChunkFile other;
    ASSERT_TRUE(other.Open(kReadWritePermission, Spec(Make(Aiff("APPL" + BE(4) + "abcd")))));
    EXPECT_FALSE(other.WriteXMPChunk(Block("<x/>")));
}

TEST_F(ChunkFileTest, WavXmpChunkIsThePacketItself)
{
    SChunkFile file;
    ASSERT_TRUE(file.Open(kReadWritePermission, Spec(Make(Wav("")))));
    // In WAV the chunk has the id "_PMX" and no signature, so its size is that of the packet
    // alone, 6.
    EXPECT_TRUE(file.WriteXMPChunk(Block("<xmp/>")));
    EXPECT_FALSE(file.WriteXMPChunk(Block("<xmp/>")));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes(m_Path), Wav("_PMX" + LE(6) + "<xmp/>"));
}

TEST_F(ChunkFileTest, PermissionsDecideWhatMayBeDone)
{
    const std::string original = Wav("abcd" + LE(1) + "z" + '\0');
    SChunkFile reader;
    ASSERT_TRUE(reader.Open(kReadPermission, Spec(Make(original))));
    SDataBlock data;
    EXPECT_TRUE(reader.ReadChunk(u"abcd", data));
    EXPECT_FALSE(reader.WriteChunk(u"new ", Block("x")));
    EXPECT_FALSE(reader.WriteXMPChunk(Block("x")));
    reader.Close();
    EXPECT_EQ(ReadFileBytes(m_Path), original);

    SChunkFile writer;
    ASSERT_TRUE(writer.Open(kWritePermission, Spec(m_Path)));
    // Write permission includes reading, while read permission above refuses both kinds of write.
    EXPECT_TRUE(writer.ReadChunk(u"abcd", data));
    EXPECT_EQ(ChunkBytes(data), "z");

    // Never opened, so reading and writing must both answer false.
    SChunkFile closed;
    EXPECT_FALSE(closed.ReadChunk(u"abcd", data));
    EXPECT_FALSE(closed.WriteChunk(u"new ", Block("x")));
}

TEST_F(ChunkFileTest, DamagedSizesNeverReadPastTheEnd)
{
    // A chunk that claims nearly 4 GiB in a file of a few bytes: not found,
    // and the scan stops there.
    const std::string lying = "RIFF" + LE(100) + "WAVE" + "huge" + LE(0xFFFFFFF0u) + "tiny" + "next" + LE(1) + "n";
    Make(lying);
    SChunkFile file;
    ASSERT_TRUE(file.Open(kReadWritePermission, Spec(m_Path)));
    // Filled beforehand to show that a failed read empties the block and leaves no old data in it.
    SDataBlock data = Block("old");
    EXPECT_FALSE(file.ReadChunk(u"huge", data));
    EXPECT_EQ(data.GetSize(), 0u);
    EXPECT_FALSE(file.ReadChunk(u"next", data));
    // A header cut short ends the scan as well.
    EXPECT_FALSE(file.ReadChunk(u"tiny", data));
    file.Close();

    // A chunk larger than the read cap is not loaded even when the file holds
    // it (a sparse file costs no disk); the chunk after it is still found.
    const uint32_t big = SChunkFile::kMaxChunkRead + 2;
    // The container size adds the form letters (4), the header of "big " (8), its body and the
    // whole of "last" (8 + 1 = 9).
    std::string head = "RIFF" + LE(4 + 8 + big + 9) + "WAVE" + "big " + LE(big);
    Make(head);
    // Lengthens the file with zeros to the end of the big body. It must come before the append
    // below, which writes at the end of the file.
    std::filesystem::resize_file(m_Path, head.size() + big);
    {
        std::ofstream out(m_Path, std::ios::binary | std::ios::app);
        out << "last" << LE(1) << "L";
    }
    // The same object is opened a second time, after the Close above.
    ASSERT_TRUE(file.Open(kReadPermission, Spec(m_Path)));
    EXPECT_FALSE(file.ReadChunk(u"big ", data));
    EXPECT_TRUE(file.ReadChunk(u"last", data));
    EXPECT_EQ(ChunkBytes(data), "L");
}
