#include "SDataBlock.h"
#include "SCRC.h"
#include "SGuid.h"
#include "SMD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string Valid(const SDataBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize());
}

TEST(SDataBlock, KeepsAllocatedAndValidSizesApart)
{
    SDataBlock block(4, 32);
    EXPECT_EQ(Valid(block), "    ");
    block.SetValidDataSize(6);
    EXPECT_EQ(Valid(block), "      ");
    block.SetValidDataSize(2);
    EXPECT_EQ(block.GetSize(), 2u);
    EXPECT_EQ(block.GetAllocatedSize(), 6u);

    SDataBlock data("abcd", 4, 0);
    data.CopyData("xyz", 10, 3);
    EXPECT_EQ(data.GetSize(), 13u);
    EXPECT_EQ(data.GetAllocatedSize(), 13u);
    EXPECT_EQ(Valid(data).substr(0, 4), "abcd");
    EXPECT_EQ(Valid(data).substr(10), "xyz");
    data.CopyData("Q", 1, 1);
    EXPECT_EQ(Valid(data).substr(0, 4), "aQcd");
    EXPECT_EQ(data.GetSize(), 13u);

    SDataBlock copy = data;
    copy.GetPtr()[0] = 'Z';
    EXPECT_EQ(Valid(data)[0], 'a');
    data.InitMemoryWithKey('#');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.GetPtr(3)), 3), "###");

    data.Clear();
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(data.GetPtr(), nullptr);
    EXPECT_EQ(data.GetSize(), 0u);
}

TEST(SCRC, ComputesTheStandardCRC32)
{
    struct Case {
        const char16_t* text;
        const char16_t* full;
        const char16_t* shortForm;
    };
    const Case cases[] = {
        {u"123456789", u"CBF43926", u"CBF"},
        {u"abc", u"352441C2", u"352"},
        // The short form starts at the first digit printed, not at the zeros of the full form.
        {u"k241", u"00786D2D", u"786"},
        {u"k637807", u"0000064B", u"64B"},
        {u"k15609891", u"00000074", u"074"},
    };
    for (const auto& c : cases) {
        SCRC crc;
        ASSERT_TRUE(crc.Calculate(SString(c.text)));
        EXPECT_EQ(crc.GetString(false), c.full);
        EXPECT_EQ(crc.GetString(true), c.shortForm);
    }

    SCRC twice;
    twice.Calculate(SString(u"abc"));
    twice.Calculate(SString(u"abc"));
    EXPECT_NE(twice.GetString(), u"352441C2");
    twice.Reset();
    EXPECT_EQ(twice.Get(), 0xFFFFFFFFu);
    EXPECT_FALSE(twice.Calculate(SString()));
    EXPECT_EQ(twice.Get(), 0xFFFFFFFFu);

    EXPECT_TRUE(SCRC::IsTruncated(SString(u"352")));
    EXPECT_FALSE(SCRC::IsTruncated(SString(u"352441C2")));
    EXPECT_FALSE(SCRC::IsTruncated(SString(u"AB")));
}

TEST(SCRC, CountsEveryCharacter)
{
    // A narrow form that drops or replaces characters would make these collide.
    const char16_t* texts[] = {u"\u20ACuro", u"\u00A3uro", u"?uro", u"\u65E5\u672C"};
    std::set<uint32_t> crcs;
    std::set<std::u16string> digests;
    for (const char16_t* text : texts) {
        SCRC crc;
        EXPECT_TRUE(crc.Calculate(SString(text)));
        crcs.insert(crc.Get());
        SMD5 md5;
        EXPECT_TRUE(md5.Calculate(SString(text)));
        digests.insert(md5.GetDigestString().Str());
    }
    EXPECT_EQ(crcs.size(), std::size(texts));
    EXPECT_EQ(digests.size(), std::size(texts));

    // The bytes are those of UTF-8.
    const struct {
        const char16_t* text;
        uint32_t crc;
    } known[] = {{u"\u00E9", 0x0E048D3Eu}, {u"\u65E5\u672C", 0xC7B7CDCCu}};
    for (const auto& k : known) {
        SCRC crc;
        crc.Calculate(SString(k.text));
        EXPECT_EQ(crc.Get(), k.crc);
    }
    SMD5 md5;
    md5.Calculate(SString(u"\u20ACuro"));
    EXPECT_EQ(md5.GetDigestString(), u"36F9D3BB76279BE66536E2D4E250C7AD");
}

TEST(SMD5, DigestsTexts)
{
    SMD5 md5;
    EXPECT_EQ(md5.Get(), ~0ULL);
    ASSERT_TRUE(md5.Calculate(SString()));
    EXPECT_EQ(md5.GetDigestString(), u"D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5.GetString(), u"4B2008FD98C1DD47");
    ASSERT_TRUE(md5.Calculate(SString(u"abc")));
    EXPECT_EQ(md5.GetDigestString(), u"900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5.GetString(), u"B04FD23C98500190");
    EXPECT_EQ(md5.Get(), 0xB04FD23C98500190ULL);
    md5.Reset();
    EXPECT_EQ(md5.Get(), ~0ULL);
}

TEST(SGuid, MakesNewIdentifiers)
{
    const SString a = SGuid::GetNewGuid();
    const SString b = SGuid::GetNewGuid();
    EXPECT_NE(a, b);
    for (const SString& guid : {a, b}) {
        ASSERT_EQ(guid.Length(), 36u);
        for (uint32_t i = 0; i < 36; ++i) {
            const char16_t c = guid.GetCharAtIndex(i);
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(c, u'-');
            else
                EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << guid;
        }
    }
}

} // namespace
