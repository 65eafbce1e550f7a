// A track's view settings in the project file: only values off their defaults are written, a track at its
// defaults writes no element, what is written reads back, and default heights follow the track and the setting.
#include "REVODatabase.h"
#include "SDataBlock.h"
#include "SSeqTrack.h"
#include "SViewExtras.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tf::test {
namespace {

// Each test starts from a fresh document whose root is a SeqTrack node. The tests pass that root
// to Serialize as the parent for writing and search it for the element to read back.
class ViewExtrasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REVODatabase::InitializeXMLFramework();
        ASSERT_TRUE(m_Xml.CreateDocument(SString(u"SeqTrack")));
        m_Root = m_Xml.GetDocumentRootNode();
        m_Xml.SetDefaultNode(m_Root);
    }
    // The height type is static, so a value set by one test would carry over into the next. The
    // height test leaves it at type 3.
    void TearDown() override { SViewExtras::SetHeightType(kTimelineHeightMedium); }

    std::string Text() const
    {
        SDataBlock block;
        EXPECT_TRUE(m_Xml.ExportXMLString(block));
        // The block is turned into a string by pointer and size, so it needs no terminating zero.
        return std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize());
    }

    REVODatabase m_Xml;
    xercesc::DOMNode* m_Root = nullptr;
};

TEST_F(ViewExtrasTest, OnlyValuesOffTheirDefaultsAreWrittenAndReadBack)
{
    SSeqTrack track(2u, nullptr);
    SViewExtras extras;
    // The default height comes from the track: usage 2 at the medium setting gives the 65 expected
    // below.
    extras.SetParentSeqTrack(&track, true);
    EXPECT_EQ(extras.GetProjectEnd(), STime(1800.0));
    EXPECT_EQ(extras.GetProjectZoom(), 75u);
    EXPECT_EQ(extras.GetTrackHeight(), 65u);
    // The first argument gives the direction: false writes under the given node, true reads from
    // it.
    ASSERT_TRUE(extras.Serialize(false, &m_Xml, m_Root, 0));
    EXPECT_EQ(Text().find("ViewExtras"), std::string::npos) << "a track at its defaults writes nothing";

    extras.SetProjectStart(STime(12.5));
    extras.SetProjectZoom(120);
    extras.SetShowVolume(true);
    // The first call wrote no element, so this second write into the same root leaves a single
    // ViewExtras to find.
    ASSERT_TRUE(extras.Serialize(false, &m_Xml, m_Root, 0));
    const std::string text = Text();
    EXPECT_NE(text.find("<ProjectStart>12.5000000000</ProjectStart>"), std::string::npos) << text;
    EXPECT_NE(text.find("<ProjectZoom>120</ProjectZoom>"), std::string::npos) << text;
    EXPECT_NE(text.find("<ShowVolume>true</ShowVolume>"), std::string::npos) << text;
    // The names are searched without brackets, so an opening, closing or empty tag would each be
    // caught.
    for (const char* absent : {"ProjectEnd", "TrackHeight", "ExpandTrack", "ShowSubItems", "ShowPan"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    SViewExtras read;
    read.SetParentSeqTrack(&track, true);
    // ShowPan is missing from the element, so the false expected below shows that reading resets a
    // value it does not find.
    read.SetShowPan(true); // reading starts from the defaults
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"ViewExtras"), m_Root), 0));
    EXPECT_EQ(read.GetProjectStart(), STime(12.5));
    EXPECT_EQ(read.GetProjectEnd(), STime(1800.0));
    EXPECT_EQ(read.GetProjectZoom(), 120u);
    EXPECT_EQ(read.GetTrackHeight(), 65u);
    EXPECT_TRUE(read.ShowVolume());
    EXPECT_FALSE(read.ShowPan());

    // A copy keeps the values but not the track.
    std::unique_ptr<SViewExtrasBase> copy(read.Copy());
    // Copy returns the base type and the caller owns the result, hence the unique_ptr and the
    // cast.
    auto* typed = dynamic_cast<SViewExtras*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetProjectZoom(), 120u);
    EXPECT_EQ(typed->GetParentSeqTrack(), nullptr);
}

TEST_F(ViewExtrasTest, DefaultHeightsFollowTheTrackAndTheSetting)
{
    struct Case {
        uint32_t usage;
        uint32_t heights[4]; // small, medium, large, another setting
    };
    // Usages 1, 2 and 0x10010 follow the setting: usage 2 goes 45, 65, 145, and usage 1 is 22
    // higher at each step. Usages 65, 66 and 4 keep one height whatever the setting.
    const Case cases[] = {
        {1, {67, 87, 167, 87}}, {2, {45, 65, 145, 65}}, {0x10010, {45, 65, 145, 65}},
        {65, {45, 45, 45, 45}}, {66, {45, 45, 45, 45}}, {4, {65, 65, 65, 65}},
    };
    for (const Case& c : cases) {
        SSeqTrack track(c.usage, nullptr);
        for (int type = 0; type < 4; ++type) {
            // Type 3 lies past small, medium and large, and is expected to give the medium height,
            // such as 87 for usage 1.
            SViewExtras::SetHeightType(static_cast<eTimelineItemSetHeight>(type));
            EXPECT_EQ(SViewExtras::GetDefaultTrackHeight(&track), c.heights[type]) << c.usage << " type " << type;
        }
    }
}

} // namespace
} // namespace tf::test
