/*
 * Checks the layer mix in memory, then its two stored forms, XML text and a 180-byte record, and
 * last the list of mixes that a cue keeps. MixOf builds most inputs from a plain list of levels.
 * The XML tests save or load a mix below the root of a small parsed document, and the record tests
 * go through MixRecord to read or damage single fields by their byte position. The cue tests take
 * a cue from a parsed document and reach its mixes through SCueBlockingInfo. Refused loads are
 * tried on a mix that already holds values, so that a partial change would show.
 */
#include "BlockingTestSupport.h"
#include "SLayerMix.h"
#include "SSoundFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A mix of the given levels for layers 1, 2, 3 ...
SLayerMix MixOf(const std::vector<float>& levels, const char16_t* name = u"")
{
    // Element i of the vector becomes layer i + 1, so {0.5, 0.25} gives layer 1 = 0.5 and layer 2
    // = 0.25 with a count of 2. Index 0 and the layers past the count keep the 1.0 of a new mix.
    SLayerMix mix;
    mix.SetName(SString(name));
    mix.SetLayersUsed(static_cast<uint32_t>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i)
        mix.SetLayerValue(static_cast<uint32_t>(i + 1), levels[i]);
    return mix;
}

TEST(LayerMixTest, TenLayersAreSettableAndIndexTenIsTheLast)
{
    // A new mix reads as full level at indexes 0 to 10 although it uses no layers: the level at an
    // index does not tell whether that layer is in use.
    SLayerMix mix;
    EXPECT_EQ(mix.GetLayersUsed(), 0u);
    EXPECT_TRUE(mix.GetName().IsEmpty());
    for (uint32_t i = 0; i <= 10; ++i)
        EXPECT_EQ(mix.GetLayerValue(i), 1.0f) << i;
    mix.SetLayerValue(10, 0.25f);
    // Index 11 is past the end. The write leaves nothing that can be read back, and the read gives
    // 0, not the 1.0 of an untouched layer.
    mix.SetLayerValue(11, 0.5f);
    EXPECT_EQ(mix.GetLayerValue(10), 0.25f);
    EXPECT_EQ(mix.GetLayerValue(11), 0.0f);
    // SetAll reaches index 0 too, unlike the interpolation tested further down, which leaves it
    // alone.
    mix.SetAll(0.5f);
    EXPECT_EQ(mix.GetLayerValue(0), 0.5f);
    EXPECT_EQ(mix.GetLayerValue(10), 0.5f);
}

TEST(LayerMixTest, EqualityLooksAtNameCountAndTheUsedLayersOnly)
{
    // Each copy differs from the base in one respect, so a failed expectation points at that
    // respect. With three layers in use, index 0 and layer 4 lie outside the compared range of 1
    // to 3.
    const SLayerMix base = MixOf({0.5f, 0.25f, 1.0f}, u"A");
    SLayerMix index0 = base;
    index0.SetLayerValue(0, 0.0f);
    SLayerMix beyond = base;
    beyond.SetLayerValue(4, 0.0f);
    SLayerMix level = base;
    // A thousandth is enough to make two mixes differ, although the XML text with its two decimals
    // would show 1.00 for both.
    level.SetLayerValue(3, 0.999f);
    SLayerMix renamed = base;
    renamed.SetName(SString(u"B"));
    SLayerMix count = base;
    // Layer 4 is 1.0 in both mixes, so the count alone makes the difference.
    count.SetLayersUsed(4);
    EXPECT_TRUE(base == index0);
    EXPECT_TRUE(base == beyond);
    EXPECT_TRUE(base != level);
    EXPECT_TRUE(base != renamed);
    EXPECT_TRUE(base != count);
    // Layer ten takes part in a ten-layer mix.
    SLayerMix ten = MixOf(std::vector<float>(10, 1.0f));
    SLayerMix tenOther = ten;
    // A comparison that stopped at index 9 would find these two equal.
    tenOther.SetLayerValue(10, 0.0f);
    EXPECT_TRUE(ten != tenOther);
}

TEST(LayerMixTest, InterpolationCoversTenLayersAndKeepsNameAndIndexZero)
{
    SLayerMix from = MixOf(std::vector<float>(10, 0.0f), u"From");
    SLayerMix to = MixOf(std::vector<float>(10, 1.0f), u"To");
    // The counts now differ, 10 against 7. Layers 8 to 10 must still be interpolated, and the
    // result must report ten layers.
    to.SetLayersUsed(7);
    SLayerMix result;
    result.SetName(SString(u"Result"));
    // Neither input has 0.3 at index 0 or the name Result, so a value copied from either of them
    // would show.
    result.SetLayerValue(0, 0.3f);
    // Each layer becomes from + 0.5 * (to - from), here 0 + 0.5 * (1 - 0) = 0.5, which a float
    // holds exactly.
    SLayerMix::CalcMix_static(0.5f, from, to, result);
    for (uint32_t layer = 1; layer <= 10; ++layer)
        EXPECT_EQ(result.GetLayerValue(layer), 0.5f) << layer;
    EXPECT_EQ(result.GetLayerValue(0), 0.3f);
    EXPECT_EQ(result.GetLayersUsed(), 10u);
    EXPECT_EQ(result.GetName(), SString(u"Result"));
    // The two ends must give the inputs without a rounding error: 0 the level of from, 1 the level
    // of to.
    SLayerMix::CalcMix_static(0.0f, from, to, result);
    EXPECT_EQ(result.GetLayerValue(10), 0.0f);
    SLayerMix::CalcMix_static(1.0f, from, to, result);
    EXPECT_EQ(result.GetLayerValue(10), 1.0f);
}

TEST(LayerMixTest, CopyMixTakesTheNameOnlyWhenAsked)
{
    const SLayerMix source = MixOf({0.1f, 0.2f}, u"Source");
    SLayerMix target = MixOf({1.0f}, u"Target");
    // The count grows from one to two with the copy while the name stays. Equality includes the
    // name, so the full comparison can hold only after the second copy.
    target.CopyMix(source, false);
    EXPECT_EQ(target.GetName(), SString(u"Target"));
    EXPECT_EQ(target.GetLayersUsed(), 2u);
    EXPECT_EQ(target.GetLayerValue(2), 0.2f);
    target.CopyMix(source, true);
    EXPECT_TRUE(target == source);
}

TEST(LayerMixTest, Ratings)
{
    // The expected results of RateThisMix and RateThisMixForCopying for the same levels.
    struct Row {
        std::vector<float> levels;
        float rating, forCopying;
    };
    // The first rating fits the mean of the used layers: eight of ten at 1.0 give 0.8. The second
    // fits 0.75 times the mean of the first two layers plus 0.25 times the mean of the rest: {1,
    // 1, 0, 0} gives 0.75 + 0 = 0.75, and the last row gives 0 + 0.25 = 0.25. A mix without layers
    // rates 0 in both.
    const std::vector<Row> rows{
        {{}, 0.0f, 0.0f},
        {{0.8f}, 0.8f, 0.6f},
        {{1.0f, 0.0f}, 0.5f, 0.375f},
        {{1.0f, 1.0f, 0.0f, 0.0f}, 0.5f, 0.75f},
        {{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0.8f, 0.25f},
    };
    for (const Row& row : rows) {
        const SLayerMix mix = MixOf(row.levels);
        EXPECT_FLOAT_EQ(mix.RateThisMix(), row.rating) << row.levels.size();
        EXPECT_FLOAT_EQ(mix.RateThisMixForCopying(), row.forCopying) << row.levels.size();
    }
}

// Both helpers bind a REVOBase to the root of the parsed document, so paths such as Mix/V start
// below that root.
class LayerMixXMLTest : public BlockFileTest {
protected:
    // Writes the mix under a fresh "Cue" and returns the "V" texts.
    std::vector<std::string> SavedTexts(const SLayerMix& mix)
    {
        // The new document holds no V from an earlier save, so the texts returned belong to this
        // mix alone, one for each used layer in layer order.
        REVODatabase& db = Parse("<Cue/>");
        REVOBase xml(&db, db.GetDocumentRootNode());
        EXPECT_TRUE(mix.SaveMixToXML(&xml, nullptr));
        std::vector<SString> values;
        xml.GetValueStrings(SString(u"Mix/V"), values);
        std::vector<std::string> texts;
        for (const SString& v : values)
            texts.push_back(N(v));
        return texts;
    }
    // Reads the first "Mix" of the document text into mix.
    bool Load(const std::string& text, SLayerMix& mix)
    {
        REVODatabase& db = Parse(text);
        REVOBase xml(&db, db.GetDocumentRootNode());
        return mix.LoadMixFromXML(&xml);
    }
};

TEST_F(LayerMixXMLTest, LevelTextsHaveTwoDecimalsAndReadBackAsWritten)
{
    // Levels are rounded to the nearest hundredth: 0.123 gives 0.12, and 0.335, whose float lies
    // just above that value, gives 0.34. A level above 1 is written as it stands.
    const std::vector<std::pair<float, std::string>> rows{{0.5f, "0.50"},  {1.0f, "1.00"},   {0.123f, "0.12"},
                                                          {0.33f, "0.33"}, {0.335f, "0.34"}, {0.0f, "0.00"},
                                                          {2.0f, "2.00"},  {0.07f, "0.07"}};
    for (const auto& [level, text] : rows)
        EXPECT_EQ(SavedTexts(MixOf({level})), std::vector<std::string>{text}) << level;

    // Every hundredth survives a save and a load unchanged, however often.
    for (int hundredths = 0; hundredths <= 100; ++hundredths) {
        // Whole numbers up to 100 are exact floats, so the division gives the float nearest to,
        // say, 0.07. Reading the text 0.07 must give that same float, since the comparison below
        // allows no tolerance.
        SLayerMix mix = MixOf({hundredths / 100.0f});
        // The loaded mix is what the next cycle saves, so an error of one step would add up
        // instead of cancelling out.
        for (int cycle = 0; cycle < 3; ++cycle) {
            REVODatabase& db = Parse("<Cue/>");
            REVOBase xml(&db, db.GetDocumentRootNode());
            ASSERT_TRUE(mix.SaveMixToXML(&xml, nullptr));
            ASSERT_TRUE(mix.LoadMixFromXML(&xml));
        }
        EXPECT_EQ(mix.GetLayerValue(1), hundredths / 100.0f) << hundredths;
    }
}

TEST_F(LayerMixXMLTest, ATenLayerMixIsWrittenAndReadBack)
{
    std::vector<float> levels;
    // Steps of 1 / 20 are whole hundredths, from 0.05 to 0.50, so two decimals lose nothing and
    // the exact comparison after loading can hold.
    for (int i = 1; i <= 10; ++i)
        levels.push_back(i / 20.0f);
    // The ampersand and the quotes have to be escaped in an XML attribute and must come back as
    // plain characters.
    const SLayerMix written = MixOf(levels, u"Strings & \"Brass\"");
    REVODatabase& db = Parse("<Cue/>");
    REVOBase xml(&db, db.GetDocumentRootNode());
    ASSERT_TRUE(written.SaveMixToXML(&xml, nullptr));
    EXPECT_EQ(N(xml.GetAttributeString(SString(u"name"), SString(u"Mix"))), "Strings & \"Brass\"");
    SLayerMix read;
    ASSERT_TRUE(read.LoadMixFromXML(&xml));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.GetLayerValue(10), 0.5f);
    EXPECT_FALSE(written.SaveMixToXML(nullptr, nullptr));
}

TEST_F(LayerMixXMLTest, MixesFromFilesAreReadOrRefusedWhole)
{
    // For a refused document, layers and levels give what the mix held before the load.
    struct Row {
        const char* name;
        std::string xml;
        bool accepted;
        uint32_t layers;
        std::vector<float> levels;
    };
    // One layer more than a mix can hold.
    const std::string eleven = [] {
        std::string v;
        for (int i = 0; i < 11; ++i)
            v += "<V>0.5</V>";
        return v;
    }();
    // 1e999 is too large for a number and becomes infinite, which refuses the whole mix, even the
    // good 0.5 before it. The text nan is read as 0 and accepted.
    const std::vector<Row> rows{
        {"two layers", "<Cue><Mix name='Drums'><V>0.00</V><V>0.75</V></Mix></Cue>", true, 2, {0.0f, 0.75f}},
        {"no layers", "<Cue><Mix name='Empty'/></Cue>", true, 0, {}},
        {"first mix only", "<Cue><Mix><V>0.25</V></Mix><Mix><V>0.5</V><V>0.5</V></Mix></Cue>", true, 1, {0.25f}},
        {"eleven layers", "<Cue><Mix name='Big'>" + eleven + "</Mix></Cue>", false, 3, {0.9f, 0.9f, 0.9f}},
        // A text that is no number reads as 0, as every number of the file.
        {"not a number", "<Cue><Mix><V>0.5</V><V>nan</V></Mix></Cue>", true, 2, {0.5f, 0.0f}},
        {"infinite", "<Cue><Mix><V>0.5</V><V>1e999</V></Mix></Cue>", false, 3, {0.9f, 0.9f, 0.9f}},
        {"negative infinite", "<Cue><Mix><V>-1e999</V></Mix></Cue>", false, 3, {0.9f, 0.9f, 0.9f}},
        {"no mix", "<Cue><Mixes/></Cue>", false, 3, {0.9f, 0.9f, 0.9f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mix starts with three layers of 0.9 and a name. A refused load must leave exactly
        // these, and an accepted one must replace the count as well as the levels.
        SLayerMix mix = MixOf({0.9f, 0.9f, 0.9f}, u"Before");
        EXPECT_EQ(Load(row.xml, mix), row.accepted);
        EXPECT_EQ(mix.GetLayersUsed(), row.layers);
        for (size_t i = 0; i < row.levels.size(); ++i)
            EXPECT_EQ(mix.GetLayerValue(static_cast<uint32_t>(i + 1)), row.levels[i]) << i;
        if (!row.accepted) {
            EXPECT_EQ(mix.GetName(), SString(u"Before"));
        }
    }
}

// The byte record.
struct MixRecord {
    // The record is little-endian: version at 0, name length at 4, name from 8, layer count at
    // 136, levels from 140. The name has room for 64 units of two bytes, so 8 + 128 = 136, and ten
    // levels of four bytes end at 180.
    std::array<uint8_t, SLayerMix::kSerializeBufSize> bytes{};
    void PutU32(size_t at, uint32_t value)
    {
        // The lowest byte comes first whatever the order of the machine: 0x80000000 is stored as
        // 00 00 00 80.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint32_t GetU32(size_t at) const
    {
        uint32_t value = 0;
        // The cast comes before the shift because a byte is promoted to a signed int, which a byte
        // of 128 or more, shifted by 24 bits, would overflow.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        return value;
    }
    void PutFloat(size_t at, float value)
    {
        // The bits are copied, not converted, so that a NaN or an infinity reaches the record as
        // it is.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        PutU32(at, bits);
    }
};

TEST(LayerMixRecordTest, TheRecordHoldsNameCountAndTenLayers)
{
    std::vector<float> levels;
    for (int i = 1; i <= 10; ++i)
        levels.push_back(i / 10.0f);
    SLayerMix written = MixOf(levels, u"Kl\u00e4nge \U0001F3B5");
    // Index 0 gets a level unlike that of a new mix, so that the last check on it can tell whether
    // it was stored.
    written.SetLayerValue(0, 0.125f);
    EXPECT_EQ(SLayerMix::GetSerializeBufSize(), 180);
    MixRecord record;
    // False writes the mix into the buffer, true fills the mix from it.
    ASSERT_TRUE(written.Serialize(false, record.bytes.data(), 180));
    EXPECT_EQ(record.GetU32(0), 2u);
    EXPECT_EQ(record.GetU32(4), 9u); // UTF-16 units, the note taking two
    EXPECT_EQ(record.bytes[8], 'K');
    EXPECT_EQ(record.bytes[9], 0);
    // The count stands behind the full room for the name, at 136, however short the name is.
    EXPECT_EQ(record.GetU32(136), 10u);

    SLayerMix read;
    ASSERT_TRUE(read.Serialize(true, record.bytes.data(), 180));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.GetLayerValue(10), 1.0f);
    EXPECT_EQ(read.GetLayerValue(0), 1.0f); // index 0 is no layer and is not stored

    // Names are cut to 64 units.
    SLayerMix longName = MixOf({0.5f}, std::u16string(70, u'x').c_str());
    // The write succeeds although six of the 70 units are lost.
    ASSERT_TRUE(longName.Serialize(false, record.bytes.data(), 180));
    ASSERT_TRUE(read.Serialize(true, record.bytes.data(), 180));
    EXPECT_EQ(read.GetName(), SString(std::u16string(64, u'x')));
}

TEST(LayerMixRecordTest, AVersionOneRecordStartsItsLevelsAtIndexZero)
{
    // A version 1 record is built by hand. Its ten levels belong to indexes 0 to 9, so the float
    // at 140 + 4 * 9 = 176 is index 9, where a version 2 record has layer 10.
    MixRecord record;
    record.PutU32(0, 1);
    record.PutU32(4, 1);
    // The array starts as zeros, so the low byte alone completes the UTF-16 unit.
    record.bytes[8] = 'A';
    record.PutU32(136, 3);
    for (int i = 0; i < 10; ++i)
        record.PutFloat(140 + 4 * i, i / 10.0f);
    SLayerMix read;
    ASSERT_TRUE(read.Serialize(true, record.bytes.data(), 180));
    EXPECT_EQ(read.GetName(), SString(u"A"));
    EXPECT_EQ(read.GetLayersUsed(), 3u);
    EXPECT_EQ(read.GetLayerValue(0), 0.0f);
    EXPECT_EQ(read.GetLayerValue(9), 0.9f);
    // Layer 10 has no place in this record and reads as full level.
    EXPECT_EQ(read.GetLayerValue(10), 1.0f);
}

TEST(LayerMixRecordTest, BadRecordsAreRefusedAndChangeNothing)
{
    // The damage changes one field of a good record; size is the buffer length that the call is
    // told.
    struct Row {
        const char* name;
        std::function<void(MixRecord&)> damage;
        int32_t size;
    };
    // Read as signed numbers, 0xFFFFFFFF and 0x80000000 are negative, so a check against the upper
    // limit alone would let them pass. Levels are checked beyond the count too: 176 is layer 10,
    // while the record uses two layers.
    const std::vector<Row> rows{
        {"version 0", [](MixRecord& r) { r.PutU32(0, 0); }, 180},
        {"version 3", [](MixRecord& r) { r.PutU32(0, 3); }, 180},
        {"negative name length", [](MixRecord& r) { r.PutU32(4, 0xFFFFFFFF); }, 180},
        {"name length 65", [](MixRecord& r) { r.PutU32(4, 65); }, 180},
        {"eleven layers", [](MixRecord& r) { r.PutU32(136, 11); }, 180},
        {"huge layer count", [](MixRecord& r) { r.PutU32(136, 0x80000000); }, 180},
        {"level not a number", [](MixRecord& r) { r.PutFloat(144, std::numeric_limits<float>::quiet_NaN()); }, 180},
        {"infinite level", [](MixRecord& r) { r.PutFloat(176, std::numeric_limits<float>::infinity()); }, 180},
        {"short buffer", [](MixRecord&) {}, 179},
        {"no size", [](MixRecord&) {}, 0},
    };
    const SLayerMix source = MixOf({0.5f, 0.25f}, u"Source");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MixRecord record;
        // The record is written from a temporary copy, so each row starts from the same source.
        ASSERT_TRUE(SLayerMix(source).Serialize(false, record.bytes.data(), 180));
        row.damage(record);
        SLayerMix read = MixOf({0.9f}, u"Before");
        const SLayerMix before = read;
        EXPECT_FALSE(read.Serialize(true, record.bytes.data(), row.size));
        EXPECT_TRUE(read == before);
    }
    SLayerMix mix;
    // A missing buffer is refused in both directions, and the 100 bytes below are too few to write
    // into.
    EXPECT_FALSE(mix.Serialize(true, nullptr, 180));
    EXPECT_FALSE(mix.Serialize(false, nullptr, 180));
    std::array<uint8_t, 100> small{};
    EXPECT_FALSE(mix.Serialize(false, small.data(), 100));
}

// The mixes of a cue's blocking.
class CueMixesTest : public BlockFileTest {};

TEST_F(CueMixesTest, TheCuesMixesAreReadByIndexAndInOrder)
{
    OpenFixture();
    auto cue = Cue("5");
    ASSERT_TRUE(cue);
    // Indexes count from 0, so index 2 is the first one refused.
    EXPECT_EQ(cue->GetNumMixes(), 2u);
    SLayerMix mix;
    ASSERT_TRUE(cue->GetMix(1, mix));
    EXPECT_EQ(N(mix.GetName()), "Drums only");
    EXPECT_EQ(mix.GetLayersUsed(), 2u);
    EXPECT_EQ(mix.GetLayerValue(1), 0.0f);
    EXPECT_EQ(mix.GetLayerValue(2), 1.0f);
    EXPECT_FALSE(cue->GetMix(2, mix));

    // The vector starts with one entry to show that GetMixes replaces the contents: two mixes must
    // give a size of 2, not 3.
    std::vector<SLayerMix> mixes{SLayerMix()};
    EXPECT_EQ(cue->GetMixes(mixes, false), 2u);
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(N(mixes[0].GetName()), "Full");
    // Besides the order, this shows that the refused GetMix(2) left the mix read before it
    // unchanged.
    EXPECT_TRUE(mixes[1] == mix);
    // With defaults the cue's own mixes are followed by silence only.
    EXPECT_EQ(cue->GetMixes(mixes, true), 3u);
    EXPECT_EQ(N(mixes[2].GetName()), "Silence");
    // Silence takes over the two layers that the cue's own mixes use.
    EXPECT_EQ(mixes[2].GetLayersUsed(), 2u);
    EXPECT_EQ(mixes[2].GetLayerValue(1), 0.0f);
}

TEST_F(CueMixesTest, ACueWithoutMixesGetsFullAndSilence)
{
    OpenFixture();
    auto cue = Cue("6");
    ASSERT_TRUE(cue);
    std::vector<SLayerMix> mixes;
    EXPECT_EQ(cue->GetMixes(mixes, false), 0u);
    ASSERT_EQ(cue->GetMixes(mixes, true), 2u);
    EXPECT_EQ(N(mixes[0].GetName()), "Full");
    EXPECT_EQ(mixes[0].GetLayerValue(1), 1.0f);
    EXPECT_EQ(N(mixes[1].GetName()), "Silence");
    // Silence claims no layers here, yet its levels are 0 up to layer 10, not the 1.0 of a new
    // mix.
    EXPECT_EQ(mixes[1].GetLayerValue(10), 0.0f);
    EXPECT_EQ(mixes[1].GetLayersUsed(), 0u);

    // With a sound file the defaults describe its layers.
    SSoundFile file;
    // Each entry counts as one layer, so both default mixes must report three.
    for (int i = 0; i < 3; ++i)
        file.GetCreateFileVector()->push_back(std::make_shared<SSoundFile>());
    cue->SetSoundFile(&file);
    ASSERT_EQ(cue->GetMixes(mixes, true), 2u);
    EXPECT_EQ(mixes[0].GetLayersUsed(), 3u);
    EXPECT_EQ(mixes[1].GetLayersUsed(), 3u);
    // The file was declared after the cue and is destroyed before it, so the cue has to give up
    // the pointer first.
    cue->SetSoundFile(nullptr);
}

TEST_F(CueMixesTest, SavedMixesReplaceTheOldOnesAndReadBack)
{
    OpenFixture();
    auto cue = Cue("5");
    ASSERT_TRUE(cue);
    std::vector<float> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(i % 2 == 0 ? 0.25f : 0.75f);
    // The three mixes cover the full ten layers, one layer and none; a mix without layers must
    // still keep its place and its name.
    const std::vector<SLayerMix> saved{MixOf(ten, u"Ten"), MixOf({0.5f}, u"One"), MixOf({}, u"None")};
    ASSERT_TRUE(cue->SaveMixes(saved));
    EXPECT_EQ(cue->GetCountOf(SString(u"Mixes")), 1u);
    std::vector<SLayerMix> read;
    ASSERT_EQ(cue->GetMixes(read, false), 3u);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(read[i] == saved[i]) << i;

    // An empty list removes the mixes but leaves the one Mixes element in place.
    ASSERT_TRUE(cue->SaveMixes({}));
    EXPECT_EQ(cue->GetNumMixes(), 0u);
    EXPECT_EQ(cue->GetCountOf(SString(u"Mixes")), 1u);

    SCueBlockingInfo unbound;
    EXPECT_FALSE(unbound.SaveMixes(saved));
    SLayerMix mix;
    EXPECT_FALSE(unbound.GetMix(0, mix));
}

TEST_F(CueMixesTest, ADamagedMixIsLeftOutOfTheList)
{
    // The level 1e999 becomes infinite, so Bad is refused and two of three mixes are listed. The
    // positions then differ: C is second in the list, while index 1 of GetMix still means the
    // damaged one and fails.
    Parse("<Libraries><Library><Cue UID='1'><Mixes><Mix name='A'><V>0.5</V></Mix>"
          "<Mix name='Bad'><V>1e999</V></Mix><Mix name='C'><V>0.25</V></Mix></Mixes></Cue></Library></Libraries>");
    auto cue = Cue("1");
    ASSERT_TRUE(cue);
    std::vector<SLayerMix> mixes;
    ASSERT_EQ(cue->GetMixes(mixes, false), 2u);
    EXPECT_EQ(N(mixes[1].GetName()), "C");
    SLayerMix mix;
    EXPECT_FALSE(cue->GetMix(1, mix));
}

} // namespace
