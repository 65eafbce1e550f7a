// The records that reach the running program's instance socket: what a later
// start or a plug-in writes reads back the same, and anything else (another
// type, over the cap, lengths that do not add up) is refused whole.
#include "WInstanceChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> InstanceChannelBytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(word >> (8 * i)));
    return out;
}

TEST(InstanceChannelTest, RecordsReadBackAsWritten)
{
    const std::vector<std::vector<std::u16string>> commandLines = {
        {},
        {u""},
        {u"/Plugin_Vegas", u"/tmp/ignored.seq"},
        {u"\"/home/user/My Projects/Cue sheet.seq\""},
        {u"/tmp/Caf\u00e9 \U0001F3B5.seq"},
    };
    for (const auto& arguments : commandLines) {
        const std::vector<uint8_t> bytes = WInstanceChannel::EncodeCommandLine(arguments);
        WInstanceRecord record;
        ASSERT_TRUE(WInstanceChannel::Decode(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.type, WInstanceRecord::kCommandLine);
        EXPECT_EQ(record.arguments, arguments);
    }
    // The layout is fixed: type, length, count, then length-prefixed UTF-16LE.
    EXPECT_EQ(WInstanceChannel::EncodeCommandLine({u"ab"}),
              (std::vector<uint8_t>{1, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0}));

    const std::pair<int64_t, int64_t> messages[] = {{0, 0}, {1, 7}, {-1, -5}, {INT64_MAX, INT64_MIN}};
    for (const auto& [wParam, lParam] : messages) {
        const std::vector<uint8_t> bytes = WInstanceChannel::EncodeWindowMessage(wParam, lParam);
        ASSERT_EQ(bytes.size(), WInstanceChannel::kHeaderSize + 16);
        WInstanceRecord record;
        ASSERT_TRUE(WInstanceChannel::Decode(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.type, WInstanceRecord::kWindowMessage);
        EXPECT_EQ(record.wParam, wParam);
        EXPECT_EQ(record.lParam, lParam);
    }
}

TEST(InstanceChannelTest, MalformedRecordsAreRefusedWhole)
{
    const std::vector<uint8_t> good = WInstanceChannel::EncodeCommandLine({u"ab", u"c"});
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> overCap = InstanceChannelBytes({1, WInstanceChannel::kMaxPayload + 1});
    overCap.resize(overCap.size() + WInstanceChannel::kMaxPayload + 1);
    std::vector<uint8_t> oddTail = InstanceChannelBytes({1, 9, 1, 0}); // one argument of no units...
    oddTail.push_back(0);                                              // ...and a byte that belongs to none
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"half a header", {1, 0, 0, 0}},
        {"an unknown type", InstanceChannelBytes({3, 4, 0})},
        {"type zero", InstanceChannelBytes({0, 0})},
        {"a payload over the cap", overCap},
        {"a header whose length overstates the payload", InstanceChannelBytes({1, 8, 0})},
        {"a cut-off record", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a byte after the record", trailing},
        {"more arguments than the payload can hold", InstanceChannelBytes({1, 8, 0x40000000, 0})},
        {"an argument longer than the payload", InstanceChannelBytes({1, 8, 1, 5})},
        {"an odd tail after the arguments", oddTail},
        {"a window message of the wrong size", InstanceChannelBytes({2, 8, 1, 2})},
    };
    for (const auto& c : cases) {
        WInstanceRecord record;
        EXPECT_FALSE(WInstanceChannel::Decode(c.bytes.data(), c.bytes.size(), record)) << c.what;
    }
    // The header alone already refuses what the server must not read on.
    uint32_t type = 0;
    uint32_t length = 0;
    EXPECT_FALSE(WInstanceChannel::DecodeHeader(InstanceChannelBytes({1, 0xFFFFFFFF}).data(), type, length));
    EXPECT_FALSE(WInstanceChannel::DecodeHeader(InstanceChannelBytes({9, 0}).data(), type, length));

    // A command line too long for the cap is not written at all.
    EXPECT_TRUE(WInstanceChannel::EncodeCommandLine({std::u16string(WInstanceChannel::kMaxPayload / 2, u'x')}).empty());
}

} // namespace
