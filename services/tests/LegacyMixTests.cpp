#include "BroadcastTestSupport.h"
#include "GeneratedCueSupport.h"
#include "SElementMixLegacy.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SSeqElementBlock.h"
#include "SSeqTrack.h"

#include <gtest/gtest.h>

using namespace tf::test;
using Gen = tf::gen::BlockFileGenerator;

namespace {

// Two blocks of 4 s with two layers; the cue's stored mixes are those the
// generator gives it.
tf::gen::GeneratedCue TwoBlockCue()
{
    tf::gen::GeneratedCue cue;
    cue.uid = 9;
    cue.name = "Two";
    cue.bpm = 120.0;
    cue.layers = 2;
    double start = 0.0;
    for (const char* name : {"A", "B"}) {
        tf::gen::GeneratedBlock block;
        block.name = name;
        block.start = start;
        block.length = 4.0;
        block.flags = start == 0.0 ? Gen::kBeginning : Gen::kEnding;
        block.successors = start == 0.0 ? std::vector<int32_t>{2} : std::vector<int32_t>{};
        cue.blocks.push_back(block);
        start += 4.0;
    }
    return cue;
}

class LegacyMixTest : public ProjectXMLTest {
protected:
    void SetUp() override
    {
        ProjectXMLTest::SetUp();
        m_pCue = std::make_unique<GeneratedCueFiles>(TwoBlockCue());
        ASSERT_TRUE(m_pCue->IsReady());
    }
    void TearDown() override
    {
        m_pCue.reset();
        ProjectXMLTest::TearDown();
    }
    std::unique_ptr<GeneratedCueFiles> m_pCue;
};

// A version-100 group track whose mood markers lie on a child track of usage
// Mix: each becomes a point of the overlapping block's mix track, and the
// child goes.
TEST_F(LegacyMixTest, MoodMarkersOfVersion100BecomeMixPoints)
{
    SSoundFileTable files{{SString(u"1"), m_pCue->File()}};
    SSeqTrack group(SSeqTrackBase::kUsageGroup, m_pCue->File());
    SSeqElementBlockPtr block = SSeqElementBlock::MakeFromCueBlocking(*m_pCue->Blocking(), 1, true);
    ASSERT_TRUE(block && block->GetMixTrackSPtr());
    group.AddElement(block, STime(10.0)); // 10 .. 14 s
    Tick();
    ASSERT_TRUE(group.Serialize(false, &m_Xml, m_Root, &files, 100));

    // The legacy child: a custom mood marker inside the block, a numbered one
    // at its start, one outside it.
    SSeqTrackEdit legacy(SSeqTrackBase::kUsageMix);
    legacy.SetClass(SSeqTrackBase::kEditTrack);
    auto custom = boost::shared_ptr<SElementMixLegacy>(new SElementMixLegacy());
    SLayerMix mix;
    mix.SetLayersUsed(2);
    mix.SetLayerValue(2, 0.25f);
    custom->SetLayerMix(mix);
    custom->SetCustomMix(true);
    custom->SetTransitionDuration(STime(0.5));
    legacy.AddElement(custom, STime(13.0));
    auto numbered = boost::shared_ptr<SElementMixLegacy>(new SElementMixLegacy());
    numbered->SetPreset(1);
    // Old files gave mood markers a duration; one of 0 at an element's start
    // would overlap nothing.
    numbered->SetDuration(STime(1.0));
    legacy.AddElement(numbered, STime(10.0));
    auto outside = boost::shared_ptr<SElementMixLegacy>(new SElementMixLegacy());
    legacy.AddElement(outside, STime(30.0));
    Tick();
    ASSERT_TRUE(legacy.Serialize(false, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack"), m_Root), &files, 100));

    SSeqTrack read(SSeqTrackBase::kUsageGroup, m_pCue->File());
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack"), m_Root), &files, 100));
    SSeqTrackBaseVector mixChildren;
    read.GetChildTracks(mixChildren, SSeqTrackBase::kUsageMix, SSeqTrackBase::kAnyTrack, false);
    EXPECT_TRUE(mixChildren.empty()) << "the legacy track is dropped";
    ASSERT_EQ(read.GetNumElements(), 1u);
    auto* back = dynamic_cast<SSeqElementBlock*>(read.GetElement(0).get());
    ASSERT_TRUE(back && back->GetMixTrackSPtr());
    const SMixTrack& mixes = *back->GetMixTrackSPtr();
    ASSERT_EQ(mixes.GetNumParams(), 2u);
    const auto* first = dynamic_cast<const SMixParam*>(mixes.GetParam(0u).get());
    const auto* second = dynamic_cast<const SMixParam*>(mixes.GetParam(1u).get());
    ASSERT_TRUE(first && second);
    // The marker at the block's start took the first point, with its transition.
    EXPECT_FALSE(first->IsCustomMix());
    EXPECT_EQ(first->GetPreset(), 1u);
    EXPECT_EQ(first->GetTransitionDuration(), STime(2.0));
    // The custom marker inside it added a point at its place.
    EXPECT_EQ(second->GetStart(), STime(13.0));
    EXPECT_TRUE(second->IsCustomMix());
    EXPECT_FLOAT_EQ(second->GetLayerMix().GetLayerValue(2), 0.25f);

    // The same file read as version 101 keeps the child and converts nothing.
    SSeqTrack current(SSeqTrackBase::kUsageGroup, m_pCue->File());
    ASSERT_TRUE(current.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack"), m_Root), &files, 101));
    SSeqTrackBaseVector kept;
    current.GetChildTracks(kept, SSeqTrackBase::kUsageMix, SSeqTrackBase::kAnyTrack, false);
    EXPECT_EQ(kept.size(), 1u);
}

} // namespace
