/*
 * Compares the cue and label blocks that SMarkerChunk builds, byte for byte, with layouts put
 * together by hand. Small helpers spell out little-endian numbers and cue records, so each
 * expected string reads like the chunk itself. The tests add markers, fetch the final blocks and
 * go on adding, which shows that fetching does not end the building.
 */
#include "SMarkerChunk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string MarkerBytes(const SDataBlock& block)
{
    const auto* p = reinterpret_cast<const char*>(block.GetPtr());
    // An empty block may have no pointer, and std::string must not be built from null.
    return p ? std::string(p, block.GetSize()) : std::string();
}

std::string MarkerLE(uint32_t v)
{
    // Low byte first: 44100 is 0xAC44 and gives 44 AC 00 00.
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

std::string CuePoint(uint32_t id, uint32_t position)
{
    // Six four-byte fields, 24 bytes in total, with the position in both the second and the last.
    return MarkerLE(id) + MarkerLE(position) + "data" + MarkerLE(0) + MarkerLE(0) + MarkerLE(position);
}

} // namespace

TEST(MarkerChunk, OneMarkerGivesTheStandardCueAndLabelLayout)
{
    SMarkerChunk chunk;
    chunk.AddMarker(44100, u"Verse");
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()), MarkerLE(1) + CuePoint(1, 44100));
    // The size 10 is the id (4), "Verse" (5) and its terminator (1). With "adtl", "labl" and the
    // size field the block has 4 + 4 + 4 + 10 = 22 bytes.
    EXPECT_EQ(MarkerBytes(chunk.GetFinalLabelData()),
              std::string("adtl") + "labl" + MarkerLE(10) + MarkerLE(1) + std::string("Verse\0", 6));
    EXPECT_EQ(chunk.GetFinalMarkerData().GetSize(), 28u);
    EXPECT_EQ(chunk.GetFinalLabelData().GetSize(), 22u);
    EXPECT_TRUE(chunk.GetMarkerChunkId() == SString(u"cue "));
    EXPECT_TRUE(chunk.GetLabelChunkId() == SString(u"LIST"));
}

TEST(MarkerChunk, LabelsArePaddedToEvenSizesAndIdsFollowTheOrderAdded)
{
    SMarkerChunk chunk;
    chunk.AddMarker(900, u"Bass"); // size 9: one pad byte
    chunk.AddMarker(10, u"");      // size 5: id, terminator, pad
    chunk.AddMarker(500, u"Caf\u00E9");
    // The explicit lengths keep the embedded zero bytes, which a plain C string would drop. The
    // pad byte is written but not counted in the size.
    const std::string labels = std::string("adtl") +                                 //
                               "labl" + MarkerLE(9) + MarkerLE(1) + std::string("Bass\0\0", 6) + //
                               "labl" + MarkerLE(5) + MarkerLE(2) + std::string("\0\0", 2) +     //
                               "labl" + MarkerLE(9) + MarkerLE(3) + std::string("Caf\xE9\0\0", 6);
    EXPECT_EQ(MarkerBytes(chunk.GetFinalLabelData()), labels);
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()), MarkerLE(3) + CuePoint(1, 900) + CuePoint(2, 10) + CuePoint(3, 500));
}

TEST(MarkerChunk, CharactersOutsideLatin1BecomeQuestionMarks)
{
    SMarkerChunk chunk;
    chunk.AddMarker(1, u"A\u20AC"); // length 2: size 7, text, terminator and a pad
    EXPECT_EQ(MarkerBytes(chunk.GetFinalLabelData()),
              std::string("adtl") + "labl" + MarkerLE(7) + MarkerLE(1) + std::string("A?\0\0", 4));
}

TEST(MarkerChunk, FinalDataTracksTheCountAcrossCalls)
{
    SMarkerChunk chunk;
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()), MarkerLE(0));
    EXPECT_EQ(chunk.GetFinalLabelData().GetSize(), 0u);

    chunk.AddMarker(7, u"x");
    const std::string once = MarkerBytes(chunk.GetFinalMarkerData());
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()), once);
    chunk.AddMarker(8, u"y");
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()), MarkerLE(2) + CuePoint(1, 7) + CuePoint(2, 8));

    SMarkerChunk copy(chunk);
    copy.AddMarker(9, u"z");
    // 4 + 2 * 24 = 52: the marker added to the copy has not reached the original.
    EXPECT_EQ(MarkerBytes(chunk.GetFinalMarkerData()).size(), 52u);
    EXPECT_EQ(MarkerBytes(copy.GetFinalMarkerData()).substr(0, 4), MarkerLE(3));
}
