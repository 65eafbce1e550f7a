// The plug-in pipe's records as bytes: every record built here matches, byte
// for byte, a record laid out independently at the documented offsets; texts
// stay inside their fields; and whatever a peer sends (unterminated texts,
// wild marker counts, legacy bytes with bad counts) reads to a defined result.
#include "SPipeLegacyData.h"
#include "SPipeMessage.h"
#include "SPipeMessageTwo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// A record laid out by offsets, as a host plug-in built elsewhere would lay it out.
class PipeGoldenBytes {
public:
    // All bytes start at zero, so whatever a chain of calls leaves out is expected to be zero in
    // the record too, including the gap between the marker count at 1072 and the first marker at
    // 1080.
    explicit PipeGoldenBytes(size_t size) : m_Bytes(size, 0) {}
    PipeGoldenBytes& Int(size_t offset, int32_t value)
    {
        // The low byte goes first whatever the machine's own order: 1848 is 0x738 and becomes 38
        // 07 00 00. An offset outside the record makes at() throw instead of writing past the end.
        for (int i = 0; i < 4; ++i)
            m_Bytes.at(offset + i) = uint8_t(uint32_t(value) >> (8 * i));
        return *this;
    }
    PipeGoldenBytes& Double(size_t offset, double value)
    {
        uint64_t bits = 0;
        // The bit pattern is copied into an integer so that it can be shifted out low byte first,
        // like the 32-bit values.
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_Bytes.at(offset + i) = uint8_t(bits >> (8 * i));
        return *this;
    }
    PipeGoldenBytes& Text(size_t offset, std::u16string_view text)
    {
        // Each UTF-16 unit takes two bytes, low byte first, so U+00E9 becomes e9 00. No terminator
        // is written, because the zero fill already supplies it.
        for (size_t i = 0; i < text.size(); ++i) {
            m_Bytes.at(offset + 2 * i) = uint8_t(text[i] & 0xff);
            m_Bytes.at(offset + 2 * i + 1) = uint8_t(text[i] >> 8);
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

template <typename Record> std::vector<uint8_t> PipeBytesOf(const Record& record)
{
    const auto* bytes = static_cast<const uint8_t*>(record.GetBytes());
    // The bytes are copied out, so the result is a snapshot that later changes to the record do
    // not touch.
    return std::vector<uint8_t>(bytes, bytes + Record::kSize);
}

// The index of the first differing byte, for a readable failure.
size_t PipeFirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    // Equal vectors give SIZE_MAX, which the tests compare against. If one is only the beginning
    // of the other, the result is the shorter length, so a wrong record size shows up as a
    // difference as well.
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

// The offsets and sizes are written as plain numbers, not taken from the record classes, so a
// changed field or padding fails here even if the classes still agree with themselves.
TEST(PipeMessageTest, RecordsMatchTheWireLayoutByteForByte)
{
    // Each text field is 260 units, or 520 bytes, which puts the texts at 16, 536 and 1056 and the
    // first number after them at 1576. The chain returns a reference to a temporary, so the result
    // must be copied into a value; a reference kept here would dangle.
    const PipeGoldenBytes defaultOne =
        PipeGoldenBytes(1848).Int(12, 1848).Text(16, u"Default").Text(536, u"Default").Text(1056, u"Default");
    EXPECT_EQ(PipeFirstDifference(PipeBytesOf(SPipeMessage()), defaultOne.Bytes()), SIZE_MAX);

    // The size follows from the markers: they start at 1080 and there is room for 200 of 112
    // bytes, so 1080 + 22400 = 23480. The record stores its own size at offset 12.
    const PipeGoldenBytes defaultTwo = PipeGoldenBytes(23480).Int(12, 23480).Text(16, u"Default").Text(536, u"Default");
    EXPECT_EQ(PipeFirstDifference(PipeBytesOf(SPipeMessageTwo()), defaultTwo.Bytes()), SIZE_MAX);

    // The information request that hands an exported file over.
    SPipeMessage info(1, eMsgInfo, u"Default", u"/home/me/Tenorfield Pro/Cue \u00e9.wav", u"Default");
    info.SetNumChannels(2);
    info.SetBitDepth(24);
    info.SetSamplingRate(48000);
    // A negative count checks that the sign survives: -5 is stored as fb ff ff ff.
    info.SetNumFrames(-5);
    // Offset 0 holds the message type, here 5 for eMsgInfo, and offset 8 the constructor's first
    // argument. Offset 4, the host, is left at zero.
    const PipeGoldenBytes infoBytes = PipeGoldenBytes(1848)
                                          .Int(0, 5)
                                          .Int(8, 1)
                                          .Int(12, 1848)
                                          .Text(16, u"Default")
                                          .Text(536, u"/home/me/Tenorfield Pro/Cue \u00e9.wav")
                                          .Text(1056, u"Default")
                                          .Int(1576, 2)
                                          .Int(1580, 24)
                                          .Int(1584, 48000)
                                          .Int(1588, -5);
    EXPECT_EQ(PipeFirstDifference(PipeBytesOf(info), infoBytes.Bytes()), SIZE_MAX);

    // A Vegas init record with its project and markers.
    SPipeMessageTwo vegas(1, eMsgInfo, u"Default", u"C:/Projects");
    vegas.SetHost(eHostVegas);
    vegas.SetLength(92.5);
    vegas.SetFrameRate(29.97);
    ASSERT_TRUE(vegas.AddMarker(1.25, u"Hit"));
    ASSERT_TRUE(vegas.AddMarker(60.0, u"Out"));
    // A marker is an 8-byte time followed by a name of 52 units, 8 + 104 = 112 bytes, so the
    // second marker's time is at 1192 and its name at 1200.
    const PipeGoldenBytes vegasBytes = PipeGoldenBytes(23480)
                                           .Int(0, 5)
                                           .Int(4, 4)
                                           .Int(8, 1)
                                           .Int(12, 23480)
                                           .Text(16, u"Default")
                                           .Text(536, u"C:/Projects")
                                           .Double(1056, 92.5)
                                           .Double(1064, 29.97)
                                           .Int(1072, 2)
                                           .Double(1080, 1.25)
                                           .Text(1088, u"Hit")
                                           .Double(1080 + 112, 60.0)
                                           .Text(1088 + 112, u"Out");
    EXPECT_EQ(PipeFirstDifference(PipeBytesOf(vegas), vegasBytes.Bytes()), SIZE_MAX);
}

TEST(PipeMessageTest, TextsAreCutToTheirFieldAndTerminated)
{
    const std::u16string longText(300, u'x');
    // A field holds 260 units and the last is kept for the terminator, so 259 of the 300 remain.
    const std::u16string kept(259, u'x');

    SPipeMessage one(1, eMsgInfo, longText.c_str(), longText.c_str(), longText.c_str());
    for (eMsgStr index : {eMsgStr0, eMsgStr1, eMsgStr2})
        EXPECT_EQ(std::u16string(one.GetMessageString(index)), kept) << index;
    // A number after the last text is untouched by the cut.
    EXPECT_EQ(one.GetNumChannels(), 0);

    SPipeMessage set;
    set.SetMessageString(eMsgStr1, longText.c_str());
    EXPECT_EQ(std::u16string(set.GetMessageString(eMsgStr1)), kept);
    // String 2 begins right where string 1 ends, so an overrun of string 1 would show here first.
    EXPECT_EQ(std::u16string(set.GetMessageString(eMsgStr2)), u"Default");
    // Any other index names string 2; a null text changes nothing.
    set.SetMessageString(eMsgStr(7), u"seven");
    // Only setting falls back to string 2 for an unknown index; getting one returns the error
    // text, as checked at the end of this test.
    EXPECT_EQ(std::u16string(set.GetMessageString(eMsgStr2)), u"seven");
    set.SetMessageString(eMsgStr0, nullptr);
    EXPECT_EQ(std::u16string(set.GetMessageString(eMsgStr0)), u"Default");
    // A shorter text leaves nothing of the longer one behind it.
    set.SetMessageString(eMsgStr1, u"ab");
    EXPECT_EQ(std::u16string(set.GetMessageString(eMsgStr1)), u"ab");
    // Units 0 to 2 are a, b and the terminator. Unit 3 still held an x from the long text, so it
    // is zero only if the rest of the field is cleared too.
    EXPECT_EQ(set.GetMessageString(eMsgStr1)[3], u'\0');

    SPipeMessageTwo two(1, eMsgInit, longText.c_str(), nullptr);
    EXPECT_EQ(std::u16string(two.GetMessageString(eMsgStr0)), kept);
    // A null text given to the constructor becomes an empty text, not "Default".
    EXPECT_EQ(std::u16string(two.GetMessageString(eMsgStr1)), u"");
    two.SetMessageString(eMsgStr1, longText.c_str());
    EXPECT_EQ(std::u16string(two.GetMessageString(eMsgStr1)), kept);
    // The length at 1056 directly follows string 1, so a text written past its field would make it
    // nonzero.
    EXPECT_EQ(two.GetLength(), 0.0);

    // The Vegas record has no string 2: setting it changes no byte.
    const std::vector<uint8_t> before = PipeBytesOf(two);
    two.SetMessageString(eMsgStr2, u"lost");
    two.SetMessageString(eMsgStr(-1), u"lost");
    EXPECT_EQ(PipeBytesOf(two), before);

    // Indexes a record does not have give the error text.
    for (eMsgStr index : {eMsgStr(3), eMsgStr(-1)})
        EXPECT_EQ(std::u16string(one.GetMessageString(index)),
                  u"Error! String type not handled in GetMessageString() switch");
    EXPECT_EQ(std::u16string(two.GetMessageString(eMsgStr2)),
              u"Error! String type not handled in GetMessageString() switch");
}

TEST(PipeMessageTest, MarkersStopAtTheirCount)
{
    SPipeMessageTwo record;
    // The time starts at 7 so that the 0.0 expected next proves that a refused index writes the
    // time and does not leave it alone.
    double time = 7;
    EXPECT_EQ(record.GetMarker(0, time), nullptr);
    EXPECT_EQ(time, 0.0);

    const std::u16string longName(60, u'm');
    // Marker i gets the time i * 0.5, so the last one, 199, must come back with 99.5. The 60-unit
    // names are cut to 51 plus a terminator.
    for (int i = 0; i < SPipeMessageTwo::kMaxMarkers; ++i)
        ASSERT_TRUE(record.AddMarker(i * 0.5, longName.c_str())) << i;
    // A full record refuses the marker and keeps its count; nothing already stored is replaced.
    EXPECT_FALSE(record.AddMarker(999, u"one too many"));
    EXPECT_EQ(record.GetMarkerCount(), 200);

    const char16_t* name = record.GetMarker(199, time);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(time, 99.5);
    EXPECT_EQ(std::u16string(name), std::u16string(51, u'm'));
    time = 7;
    EXPECT_EQ(record.GetMarker(200, time), nullptr);
    EXPECT_EQ(time, 0.0);
    time = 7;
    EXPECT_EQ(record.GetMarker(-1, time), nullptr);
    EXPECT_EQ(time, 0.0);

    record.ClearMarkers();
    EXPECT_EQ(record.GetMarkerCount(), 0);
}

// Bytes as a peer may send them: every unit of every text set, no terminator anywhere.
std::vector<uint8_t> PipeUnterminated(size_t size)
{
    // With every byte 0x41, no text unit is zero and every 32-bit number reads 0x41414141, so any
    // terminator found later was put there by ReadReceived.
    std::vector<uint8_t> bytes(size, 0x41);
    return bytes;
}

TEST(PipeMessageTest, ReceivedRecordsAreTerminatedAndClamped)
{
    SPipeMessage one;
    std::vector<uint8_t> bytes = PipeUnterminated(SPipeMessage::kSize);
    ASSERT_TRUE(SPipeMessage::ReadReceived(bytes.data(), bytes.size(), one));
    // The last unit of each field is overwritten with the terminator, which leaves 259 of the 260
    // units sent.
    for (eMsgStr index : {eMsgStr0, eMsgStr1, eMsgStr2})
        EXPECT_EQ(std::u16string(one.GetMessageString(index)).size(), 259u) << index;
    EXPECT_EQ(one.GetNumChannels(), 0x41414141);
    // Only a record of its own size is taken; the old one stays.
    EXPECT_FALSE(SPipeMessage::ReadReceived(bytes.data(), bytes.size() - 1, one));
    EXPECT_FALSE(SPipeMessage::ReadReceived(nullptr, SPipeMessage::kSize, one));
    // Both refused reads leave the record as the earlier successful one filled it.
    EXPECT_EQ(one.GetNumChannels(), 0x41414141);

    struct Case {
        int32_t count;
        int32_t expected;
    };
    // A negative count becomes 0 and one above 200 becomes 200, so the count can be used as a loop
    // limit over the marker array.
    const Case cases[] = {{-1, 0}, {0, 0}, {3, 3}, {200, 200}, {201, 200}, {INT32_MIN /* 2^31 */, 0}, {INT32_MAX, 200}};
    for (const Case& c : cases) {
        std::vector<uint8_t> two = PipeUnterminated(SPipeMessageTwo::kSize);
        // Only the marker count at offset 1072 is replaced; the names around it stay unterminated.
        std::memcpy(two.data() + 1072, &c.count, 4);
        SPipeMessageTwo record;
        ASSERT_TRUE(SPipeMessageTwo::ReadReceived(two.data(), two.size(), record));
        EXPECT_EQ(record.GetMarkerCount(), c.expected) << c.count;
        EXPECT_EQ(std::u16string(record.GetMessageString(eMsgStr0)).size(), 259u);
        EXPECT_EQ(std::u16string(record.GetMessageString(eMsgStr1)).size(), 259u);
        double time = 0;
        // These are the first and last valid index, the first invalid one, the array's end and the
        // raw count as sent. For a count of 201, indexes 0 and 199 are found while 200 and 201 are
        // refused. For a count of 0, all five are refused.
        for (int32_t i : {0, c.expected - 1, c.expected, 200, c.count}) {
            const char16_t* name = record.GetMarker(i, time);
            if (i >= 0 && i < c.expected) {
                ASSERT_NE(name, nullptr) << c.count << " " << i;
                EXPECT_EQ(std::u16string(name).size(), 51u);
            } else {
                EXPECT_EQ(name, nullptr) << c.count << " " << i;
                EXPECT_EQ(time, 0.0);
            }
        }
    }
}

// ---- Legacy bytes ----------------------------------------------------------

class PipeLegacyBytes {
public:
    // The header is filled with a nonzero pattern, so a reader that started too early would meet
    // 0xEE bytes instead of a tag. The specs are appended straight after it.
    PipeLegacyBytes() : m_Bytes(SPipeLegacyData::kHeaderSize, 0xEE) {}
    PipeLegacyBytes& U16(uint16_t v)
    {
        m_Bytes.push_back(uint8_t(v));
        m_Bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Values are appended low byte first with no padding, so a 32-bit value may follow a 16-bit
    // one at an unaligned offset.
    PipeLegacyBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    PipeLegacyBytes& F32(float f)
    {
        uint32_t bits = 0;
        // The float travels as its four raw bytes, copied through an integer to get the byte order
        // of U32.
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    PipeLegacyBytes& Chars(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A text is a 16-bit byte count followed by that many one-byte characters, with no terminator.
    // The tests call U16 directly where they need a count that does not match its text.
    PipeLegacyBytes& Text(const std::string& text) { return U16(uint16_t(text.size())).Chars(text); }
    // The 256 bytes of a record, zero after what was written.
    std::vector<uint8_t> Record() const
    {
        // Padding works on a copy, so the builder itself stays as it was. The zeros that follow
        // read as tag 0, which ends the sequence.
        std::vector<uint8_t> bytes = m_Bytes;
        bytes.resize(SPipeMessage::kLegacySize, 0);
        return bytes;
    }

private:
    std::vector<uint8_t> m_Bytes;
};

TEST(PipeLegacyDataTest, TheSpecsOfALegacyRequestAreRead)
{
    // Each spec begins with a 32-bit tag: 2 for the length, 3 for the title, 1 for the variation.
    // The variation ends the reading, so the tag 2 placed after it must not disturb the length
    // already read.
    const std::vector<uint8_t> bytes = PipeLegacyBytes()
                                           .U32(2)
                                           .U16(7)
                                           .F32(42.5f)
                                           .U32(9)
                                           .U32(3)
                                           .U16(1)
                                           .U32(77)
                                           .Text("Main Title")
                                           .Text("1234")
                                           .Text("Library")
                                           .U32(1)
                                           .U16(2)
                                           .U32(3)
                                           .U16(4)
                                           .Text("Full Mix")
                                           .U32(2) // after the variation: not read
                                           .Record();
    SPipeMessage record;
    // SetLegacyData is given no size, so the buffer must hold the full kLegacySize bytes, which
    // Record ensures.
    ASSERT_TRUE(record.SetLegacyData(bytes.data()));
    SPipeLegacyData data;
    ASSERT_TRUE(SPipeLegacyData::Read(record.GetLegacyData(), SPipeMessage::kLegacySize, data));
    EXPECT_TRUE(data.length.present);
    EXPECT_EQ(data.length.value16, 7);
    EXPECT_EQ(data.length.seconds, 42.5f);
    EXPECT_EQ(data.length.value32, 9u);
    EXPECT_TRUE(data.title.present);
    EXPECT_EQ(data.title.value32, 77u);
    EXPECT_EQ(data.title.text1, "Main Title");
    EXPECT_EQ(data.title.cueNumber, "1234");
    EXPECT_EQ(data.title.text3, "Library");
    EXPECT_TRUE(data.variation.present);
    EXPECT_EQ(data.variation.value16a, 2);
    EXPECT_EQ(data.variation.value32, 3u);
    EXPECT_EQ(data.variation.value16b, 4);
    EXPECT_EQ(data.variation.text, "Full Mix");

    // Another tag ends the sequence: what came before it stands, no variation.
    const std::vector<uint8_t> ended = PipeLegacyBytes().U32(2).U16(0).F32(10).U32(0).U32(99).Record();
    // The same data object is used again on purpose: its title and variation were present after
    // the first read and must be cleared by this one.
    ASSERT_TRUE(SPipeLegacyData::Read(ended.data(), ended.size(), data));
    EXPECT_TRUE(data.length.present);
    EXPECT_EQ(data.length.seconds, 10.0f);
    EXPECT_FALSE(data.title.present);
    EXPECT_FALSE(data.variation.present);

    // The zeroed bytes of a record the program builds say nothing.
    ASSERT_TRUE(SPipeLegacyData::Read(SPipeMessage().GetLegacyData(), SPipeMessage::kLegacySize, data));
    EXPECT_FALSE(data.length.present || data.title.present || data.variation.present);
}

TEST(PipeLegacyDataTest, BadCountsRefuseTheWholeRecord)
{
    // The count 0xFFFF is -1 when taken as signed and 65535 as unsigned, and must be refused
    // either way; 600 is larger than the whole record. In the first variation case a good length
    // spec comes before the bad count, and it must not be reported either.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"title's third text -1", PipeLegacyBytes().U32(3).U16(0).U32(0).Text("a").Text("1").U16(0xFFFF).Record()},
        {"title's third text 600", PipeLegacyBytes().U32(3).U16(0).U32(0).Text("a").Text("1").U16(600).Record()},
        {"title's first text 600", PipeLegacyBytes().U32(3).U16(0).U32(0).U16(600).Record()},
        {"cue number 65535", PipeLegacyBytes().U32(3).U16(0).U32(0).Text("a").U16(0xFFFF).Record()},
        {"variation text -1",
         PipeLegacyBytes().U32(2).U16(0).F32(1).U32(0).U32(1).U16(0).U32(0).U16(0).U16(0xFFFF).Record()},
        {"variation text 600", PipeLegacyBytes().U32(1).U16(0).U32(0).U16(0).U16(600).Record()},
        {"variation text one past the end", PipeLegacyBytes().U32(1).U16(0).U32(0).U16(0).U16(256 - 32 + 1).Record()},
    };
    for (const auto& c : cases) {
        SPipeLegacyData data;
        // A leftover text shows that a failed read also empties the result and does not merely
        // return false.
        data.title.text1 = "stale";
        EXPECT_FALSE(SPipeLegacyData::Read(c.bytes.data(), c.bytes.size(), data)) << c.what;
        EXPECT_FALSE(data.length.present || data.title.present || data.variation.present) << c.what;
        EXPECT_TRUE(data.title.text1.empty()) << c.what;
    }

    // A text that ends exactly at the last byte is whole.
    const std::vector<uint8_t> full = PipeLegacyBytes().U32(1).U16(0).U32(0).U16(0).U16(256 - 32).Record();
    SPipeLegacyData data;
    ASSERT_TRUE(SPipeLegacyData::Read(full.data(), full.size(), data));
    EXPECT_EQ(data.variation.text.size(), 256u - 32u);

    // A spec cut off by the end of the bytes, and bytes too short for the header.
    std::vector<uint8_t> cut = PipeLegacyBytes().U32(2).U16(0).Record();
    // Six bytes after the header hold the tag and the 16-bit value, so the data ends just before
    // the length spec's float.
    cut.resize(SPipeLegacyData::kHeaderSize + 6);
    EXPECT_FALSE(SPipeLegacyData::Read(cut.data(), cut.size(), data));
    EXPECT_FALSE(SPipeLegacyData::Read(cut.data(), 10, data));
    // A null pointer is refused even when it comes with a full size.
    EXPECT_FALSE(SPipeLegacyData::Read(nullptr, 256, data));
}

} // namespace
} // namespace tf::test
