/*
 * Tests the element that plays one block of a cue: how it is made from the cue's blocking, how its
 * file and neighbours limit edits, and how it is written to XML and read back. The fixtures build
 * on one another: a generated three-block cue with its files, then a group track with three layer
 * tracks, then a cue with repeating sections for long fits. To check the copies in the layers, a
 * test edits the group track, calls Tick and compares the layers' contents as text. The elements
 * name the cue's sound files, so tear-down lets go of the tracks before the files.
 */
#include "ElementTestSupport.h"
#include "GeneratedCueSupport.h"
#include "SBlockInfo.h"
#include "SElementFactory.h"
#include "SMixTrack.h"
#include "SPreparedVersions.h"
#include "SSeqElementBlock.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SVantrelFitAhead.h"
#include "VantrelTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>

#include <string>
#include <vector>

using namespace tf::test;

namespace {

using Gen = tf::gen::BlockFileGenerator;

// Three blocks of 4 s with three layers: an intro (a beginning), a body that
// may repeat and is silent in layer 2, an ending.
tf::gen::GeneratedCue BlockThreeBlockCue()
{
    tf::gen::GeneratedCue cue;
    cue.uid = 7;
    cue.name = "Three";
    cue.bpm = 120.0;
    cue.layers = 3;
    // Block numbers count from 1, so the successors {2, 3} of the body are the body itself and the
    // end. The silence mask has bit n for layer n: 1u << 2 is 4 and silences layer 2, leaving
    // layers 1 and 3 sounding.
    const struct {
        const char* name;
        uint32_t flags, silence;
        std::vector<int32_t> next;
    } blocks[] = {{"Intro", Gen::kBeginning, 0, {2}}, {"Body", 0, 1u << 2, {2, 3}}, {"End", Gen::kEnding, 0, {}}};
    // Blocks lie end to end, so they start at 0, 4 and 8 s and the last ends at 12 s. The tests
    // that reach past a block's end count on the file running on to 14 s.
    double start = 0.0;
    for (const auto& b : blocks) {
        tf::gen::GeneratedBlock block;
        block.name = b.name;
        block.start = start;
        block.length = 4.0;
        block.flags = b.flags;
        block.silence = b.silence;
        block.successors = b.next;
        cue.blocks.push_back(block);
        start += 4.0;
    }
    return cue;
}

// Holds the cue and its files for the length of one test. Cue() is virtual and called from SetUp,
// not from a constructor, so a derived fixture's override takes effect.
class BlockElementTest : public ProjectXMLTest {
protected:
    void SetUp() override
    {
        ProjectXMLTest::SetUp();
        m_pCue = std::make_unique<GeneratedCueFiles>(Cue(), 2.0);
        ASSERT_TRUE(m_pCue->IsReady());
    }
    void TearDown() override
    {
        // The cue goes before the base's tear-down, in the reverse order of SetUp. Elements local
        // to a test body are gone by then, so none is left naming a file of the cue.
        m_pCue.reset();
        ProjectXMLTest::TearDown();
    }
    // The cue of the test, with three layers.
    virtual tf::gen::GeneratedCue Cue() const { return BlockThreeBlockCue(); }
    // Makes the element of a block by its number, counted from 1. A number outside the blocking
    // gives a null pointer, as the test below checks with 0 and 4, so callers pass 1 to 3.
    SSeqElementBlockPtr Block(int32_t number, bool withMixTrack = false)
    {
        return SSeqElementBlock::MakeFromCueBlocking(*m_pCue->Blocking(), number, withMixTrack);
    }
    static double Start(const SElementBase& e) { return e.GetStart().GetDoubleValue(); }
    static std::vector<int32_t> ParticleTypes(SElementBase& e)
    {
        std::vector<int32_t> types;
        for (const SParticle& p : e.GetParticles())
            types.push_back(p.GetType());
        // Sorting makes the result independent of the order in which the element lists its
        // particles. Expected lists must therefore stand in ascending order of the type values.
        std::sort(types.begin(), types.end());
        return types;
    }

    // The text of a child value of node.
    SString Value(const char16_t* name, xercesc::DOMNode* node) const
    {
        // A missing child gives an empty string, the same as a child with no text. Tests that care
        // whether the child is there ask m_Xml.Exists instead.
        xercesc::DOMNode* child = m_Xml.FindOneOf(SString(name), node);
        return child != nullptr ? m_Xml.GetValueString(child) : SString();
    }

    std::unique_ptr<GeneratedCueFiles> m_pCue;
};

TEST_F(BlockElementTest, MadeFromTheCuesBlocks)
{
    struct Row {
        int32_t number;
        const char* name;
        double start;
        uint32_t flags;
    };
    const Row rows[] = {{1, "Intro", 0.0, SSeqElementBlock::kBeginningBlock},
                        {2, "Body", 4.0, 0},
                        {3, "End", 8.0, SSeqElementBlock::kEndingBlock}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqElementBlockPtr block = Block(row.number);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetType(), SElementBase::kBlockElement);
        EXPECT_EQ(block->GetName(false).ToUTF8(), row.name);
        EXPECT_EQ(block->GetVantrelIndex(), row.number);
        EXPECT_EQ(block->GetFlags().GetFlags(), row.flags);
        EXPECT_EQ(block->GetBlockRange().GetStart(), STime(row.start));
        EXPECT_EQ(block->GetDuration(), STime(4.0));
        // The qualified call skips the override and reads the duration kept by the base class.
        // Both must agree, because the block's length is also held as a range of the file.
        EXPECT_EQ(block->SElementBase::GetDuration(), STime(4.0));
        EXPECT_EQ(block->GetLength(), STime(4.0));
        EXPECT_EQ(block->LookupBlockInfo(), m_pCue->Blocking()->Get(row.number));
        EXPECT_FALSE(block->GetMixTrackSPtr());
        // One clip: the block of the cue's file, from the element's start.
        ASSERT_EQ(block->GetNumSoundClips(), 1u);
        // The element is on no track yet, so its clip starts at 0 while the source range starts
        // where the block lies in the file: for the body, clip start 0 and source 4 to 8 s.
        SSoundClip clip;
        EXPECT_EQ(block->GetSoundClip(0, clip), STime(4.0));
        EXPECT_EQ(clip.GetStart(), STime(0.0));
        EXPECT_EQ(clip.GetSourceRange().GetStart(), STime(row.start));
        EXPECT_EQ(clip.GetSourceRange().GetEnd(), STime(row.start + 4.0));
        EXPECT_EQ(clip.GetSourceFile(), m_pCue->File());
    }
    // Numbers just below and just above the three blocks make no element.
    EXPECT_FALSE(Block(0));
    EXPECT_FALSE(Block(4));
    // The mix track is made on request only, and it points back to the element that owns it.
    SSeqElementBlockPtr mixed = Block(1, true);
    ASSERT_TRUE(mixed->GetMixTrackSPtr());
    EXPECT_EQ(mixed->GetMixTrackSPtr()->GetParentElement(), mixed.get());
    EXPECT_EQ(mixed->GetMixTrackSPtr()->GetSourceFile(), m_pCue->File());
}

TEST_F(BlockElementTest, APlaceHolderHasNoClips)
{
    // A null file makes the element a place holder. It still has a length from its range, 3 - 1 =
    // 2 s, but nothing to play and no block to look up.
    SSeqElementBlockPtr block = SSeqElementBlock::Make(SRangeTime(STime(1.0), STime(3.0)), nullptr);
    EXPECT_TRUE(block->IsPlaceHolder());
    EXPECT_EQ(block->GetNumSoundClips(), 0u);
    EXPECT_EQ(block->GetDuration(), STime(2.0));
    EXPECT_EQ(block->LookupBlockInfo(), nullptr);
}

TEST_F(BlockElementTest, TheDurationMovesTheBlockEndWithinTheFile)
{
    // The file lasts 14 s; an unopened file of unknown length sets no limit.
    SSoundFile unopened;
    struct Row {
        SSoundFile* file;
        double duration;
        bool changed;
        double blockEnd;
    };
    // The range starts at 10 s, so a duration of 10 asks for an end at 20, which the cue's file
    // cuts to 14. A negative duration becomes zero length, with the end at 10. Asking for the
    // present 2 s reports no change. Without a known file length, or with no file, the end reaches
    // 20.
    const Row rows[] = {{m_pCue->File(), 3.0, true, 13.0},  {m_pCue->File(), 10.0, true, 14.0},
                        {m_pCue->File(), -1.0, true, 10.0}, {m_pCue->File(), 2.0, false, 12.0},
                        {&unopened, 10.0, true, 20.0},      {nullptr, 10.0, true, 20.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.duration);
        SSeqElementBlockPtr block = SSeqElementBlock::Make(SRangeTime(STime(10.0), STime(12.0)), row.file);
        EXPECT_EQ(block->SetDuration(STime(row.duration)), row.changed);
        EXPECT_EQ(block->GetBlockRange().GetStart(), STime(10.0));
        EXPECT_EQ(block->GetBlockRange().GetEnd(), STime(row.blockEnd));
        // The element's own duration follows the block range.
        EXPECT_EQ(block->SElementBase::GetDuration(), STime(row.blockEnd - 10.0));
    }
}

// The left edge moves in the track and in the file together, while the right edge stays where it
// is in both. The anchor is measured from the element's start, so it has to shift by the opposite
// amount.
TEST_F(BlockElementTest, ExtendingLeftKeepsTheAnchorOnItsPointOfTheFile)
{
    SSoundFile hit;
    hit.SetFileLength(STime(20.0));
    hit.SetUsageFlag(SSoundFileFlags::kHitFile, true);
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    SSeqElementBlockPtr block = SSeqElementBlock::Make(SRangeTime(STime(1.0), STime(6.0)), &hit);
    EXPECT_TRUE(block->IsHitFile());
    block->SetAnchor(STime(3.0));
    track.AddElement(block, STime(10.0));

    EXPECT_FALSE(block->ExtendLeft(STime(0.0)));
    // Only 1 s of the file lies before the block.
    ASSERT_TRUE(block->ExtendLeft(STime(-2.0)));
    // Asked for 2 s to the left, the block gets 1, because its range starts 1 s into the file. The
    // start goes from 10 to 9, the length from 5 to 6, and the anchor from 3 to 4: file second 1 +
    // 3 before and 0 + 4 after, the same point.
    EXPECT_EQ(block->GetStart(), STime(9.0));
    EXPECT_EQ(block->GetEnd(), STime(15.0));
    EXPECT_EQ(block->GetBlockRange().GetStart(), STime(0.0));
    EXPECT_EQ(block->GetDuration(), STime(6.0));
    EXPECT_EQ(block->GetAnchor(), STime(4.0));
    // The range now starts at 0 in the file, so there is nothing left to uncover and the call
    // reports no change.
    EXPECT_FALSE(block->ExtendLeft(STime(-1.0)));
    // Past the end: one sample stays.
    ASSERT_TRUE(block->ExtendLeft(STime(100.0)));
    // A move far beyond the right edge is cut so that kMinLength remains. The element never
    // becomes empty, and the end of its range stays at 6 s.
    EXPECT_NEAR(block->GetDuration().GetDoubleValue(), SElementBase::kMinLength, 1e-9);
    EXPECT_EQ(block->GetBlockRange().GetEnd(), STime(6.0));
}

// SetAnchor takes the value as given; GetAnchorTime decides whether it counts and answers 0 if
// not. The hit point particle follows the same decision, so the two cannot disagree.
TEST_F(BlockElementTest, TheAnchorCountsOnlyForAHitFileInsideTheElement)
{
    SSoundFile plain;
    plain.SetFileLength(STime(20.0));
    SSoundFile hit;
    hit.SetFileLength(STime(20.0));
    hit.SetUsageFlag(SSoundFileFlags::kHitFile, true);
    struct Row {
        SSoundFile* file;
        double anchor, expected;
    };
    // With a 5 s element, 0.04 s is too near the start to count and 5.0 lies on the end, so both
    // give 0. The same 2.0 counts for the hit file and not for the plain one.
    const Row rows[] = {{&hit, 0.04, 0.0}, {&hit, 5.0, 0.0}, {&hit, 2.0, 2.0}, {&plain, 2.0, 0.0}, {&hit, 0.0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.anchor);
        SSeqElementBlockPtr block = SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(5.0)), row.file);
        block->SetAnchor(STime(row.anchor));
        EXPECT_EQ(block->GetAnchorTime(), STime(row.expected));
        const auto types = ParticleTypes(*block);
        EXPECT_EQ(std::count(types.begin(), types.end(), SParticle::kHitPoint), row.expected > 0 ? 1 : 0);
    }
}

TEST_F(BlockElementTest, ParticlesMarkEdgesFlagsAndTheBlocksSilentLayers)
{
    using T = SParticle;
    // One list for each block, in block order. They are compared with sorted types, so a new
    // particle kind must be put in by its value and not simply at the end.
    const std::vector<std::vector<int32_t>> expected{{T::kBlockStart, T::kLeftEdge, T::kRightEdge, T::kBeginning},
                                                     {T::kBlockStart, T::kLeftEdge, T::kRightEdge},
                                                     {T::kBlockStart, T::kLeftEdge, T::kRightEdge, T::kEnding}};
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        SSeqElementBlockPtr block = Block(n);
        EXPECT_EQ(ParticleTypes(*block), expected[static_cast<size_t>(n - 1)]);
        for (const SParticle& p : block->GetParticles()) {
            if (p.GetType() == T::kBlockStart) {
                // The block start carries the block's silence mask as its parameter: 1u << 2 = 4
                // for the body, and 0 for the two blocks that sound in all layers.
                EXPECT_EQ(p.GetParam(), n == 2 ? 4u : 0u);
            } else if (p.GetType() == T::kRightEdge) {
                EXPECT_EQ(p.GetPosition(), STime(4.0));
            } else if (p.GetType() == T::kLeftEdge) {
                EXPECT_TRUE(p.IsAlignPoint() && p.IsSnapPoint());
            }
        }
    }
    // A layer file has no blocking: no block start.
    SSeqElementBlockPtr layer = SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(4.0)), m_pCue->Layer(1));
    EXPECT_EQ(ParticleTypes(*layer), (std::vector<int32_t>{T::kLeftEdge, T::kRightEdge}));
}

// Compatibility is directed: it asks whether the other element's block is among this block's
// successors. Joining is looser and lengthens the range by the other element's length, up to the
// end of the file.
TEST_F(BlockElementTest, CompatibilityJoiningAndVantrelExtension)
{
    SSeqElementBlockPtr intro = Block(1), body = Block(2), end = Block(3);
    // Intro lists 2, and body lists 2 and 3, so intro to body and body to itself fit. Body to
    // intro does not, and the end block has no successors at all.
    EXPECT_TRUE(intro->IsCompatibleToElement(body.get()));
    EXPECT_TRUE(body->IsCompatibleToElement(body.get()));
    EXPECT_FALSE(body->IsCompatibleToElement(intro.get()));
    EXPECT_FALSE(end->IsCompatibleToElement(intro.get()));
    // This element has the body's index and range but plays a layer's file. It shows that the
    // index alone does not decide: the blocks must belong to the same file.
    SSeqElementBlockPtr foreign = SSeqElementBlock::Make(SRangeTime(STime(4.0), STime(8.0)), m_pCue->Layer(1));
    foreign->SetVantrelIndex(2);
    EXPECT_FALSE(intro->IsCompatibleToElement(foreign.get()));
    auto file = TestElement::Make(0.0, 2.0, SElementBase::kFileElement);
    EXPECT_FALSE(intro->IsCompatibleToElement(file.get()));

    EXPECT_FALSE(intro->JoinElement(file.get()));
    // Intro covers 0 to 4 s and gains the body's 4 s, which gives an end at 8.
    EXPECT_TRUE(intro->JoinElement(body.get()));
    EXPECT_EQ(intro->GetBlockRange().GetEnd(), STime(8.0));
    // The file (14 s) limits a join.
    EXPECT_TRUE(end->JoinElement(intro.get()));
    // Intro is 8 s long after the join above, so the end block would reach 12 + 8 = 20 s and is
    // cut to 14.
    EXPECT_EQ(end->GetBlockRange().GetEnd(), STime(14.0));

    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    SSeqElementBlockPtr first = Block(1), second = Block(2);
    track.AddElement(first, STime(0.0));
    // The intro can extend while nothing follows it. Once the body starts right at its end, at 4
    // s, only the body can. Index 0 names no block, so an element with it cannot extend either.
    EXPECT_TRUE(first->CanVantrelExtend());
    track.AddElement(second, STime(4.0));
    EXPECT_FALSE(first->CanVantrelExtend());
    EXPECT_TRUE(second->CanVantrelExtend());
    second->SetVantrelIndex(0);
    EXPECT_FALSE(second->CanVantrelExtend());
}

// A group track of the cue with its three layer tracks.
class BlockLayerTest : public BlockElementTest {
protected:
    // The layer tracks are made by the group itself from its cue file. The loop below picks them
    // out by kind, since the tests index m_Layers by layer number less one, and the assertion
    // stops a test whose group has a different number of them.
    void SetUp() override
    {
        BlockElementTest::SetUp();
        m_pGroup.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_pCue->File()));
        m_pGroup->CreateLayerTracks();
        m_Root.AddChildTrack(m_pGroup);
        for (const SSeqTrackBasePtr& child : m_pGroup->GetChildTracks())
            if (auto* layer = dynamic_cast<SSeqTrack*>(child.get()); layer && layer->IsLayerTrack())
                m_Layers.push_back(layer);
        ASSERT_EQ(m_Layers.size(), 3u);
    }
    // The tracks go before the files their elements count on.
    void TearDown() override
    {
        // m_Layers holds plain pointers into the group, so it is emptied first. The root was given
        // the group as a child, so resetting m_pGroup alone does not end it; clearing the root's
        // children does.
        m_Layers.clear();
        m_pGroup.reset();
        m_Root.ClearChildTracks();
        BlockElementTest::TearDown();
    }
    // Per layer: "start-end:index" of each element.
    std::vector<std::string> LayerContents() const
    {
        // Times are cut to whole seconds and each element leaves a trailing space: a body at 4 to
        // 8 s reads "4-8:2 ". An element of another kind shows no index, and an empty layer gives
        // an empty string.
        std::vector<std::string> out;
        for (SSeqTrack* layer : m_Layers) {
            std::string text;
            for (const SElementPtr& e : layer->GetElements()) {
                text += std::to_string(int(Start(*e))) + "-" + std::to_string(int(e->GetEnd().GetDoubleValue()));
                if (auto* block = dynamic_cast<SSeqElementBlock*>(e.get()))
                    text += ":" + std::to_string(block->GetVantrelIndex());
                text += " ";
            }
            out.push_back(text);
        }
        return out;
    }

    // Hides the XML node of the same name that the base fixture's tests write into. Code in this
    // fixture and those derived from it that needs the node must name the base class.
    SSeqTrack m_Root{SSeqTrackBase::kUsageGroup, nullptr};
    boost::shared_ptr<SSeqTrack> m_pGroup;
    std::vector<SSeqTrack*> m_Layers;
};

TEST_F(BlockLayerTest, ABlockOfAGroupIsCopiedIntoEachLayerWhereItsBlockSounds)
{
    // Something already in layer 2 where the body goes is cleared.
    m_Layers[1]->AddElement(TestElement::Make(0.0, 4.0), STime(4.0));
    // The body is silent in layer 2, so that layer ends up empty: its range is cleared even though
    // no copy is put there.
    SSeqElementBlockPtr body = Block(2);
    // Selected on purpose, to show below that the copies do not take over the selection.
    body->SetSelected(true);
    m_pGroup->AddElement(body, STime(4.0));
    Tick();
    EXPECT_EQ(LayerContents(), (std::vector<std::string>{"4-8:2 ", "", "4-8:2 "}));
    // Each copy plays its layer's file, over the same part of it.
    for (uint32_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        // Layers are numbered from 1 and m_Layers from 0. Layer 2 is left out of the loop because
        // it holds no element to fetch.
        const SElementPtr copy = m_Layers[n - 1]->GetElement(0);
        EXPECT_EQ(copy->GetSourceFile(), m_pCue->Layer(n));
        EXPECT_FALSE(copy->IsSelected());
        EXPECT_FALSE(copy->UserMayControlQuickFades());
        SSoundClip clip;
        ASSERT_EQ(copy->GetSoundClip(0, clip), STime(4.0));
        // The clip starts at 4 s because the copy lies there in the track; the source starts at 4
        // s because the body lies there in the file. The two are equal by the choice of positions,
        // not by rule.
        EXPECT_EQ(clip.GetStart(), STime(4.0));
        EXPECT_EQ(clip.GetSourceRange().GetStart(), STime(4.0));
    }
    // The element of a group track has its mix track.
    ASSERT_TRUE(body->GetMixTrackSPtr());
    EXPECT_EQ(body->GetMixTrackSPtr()->GetParentTrack(), m_pGroup.get());
    EXPECT_TRUE(body->UserMayControlQuickFades());

    // An edit moves the copies with it.
    ASSERT_TRUE(m_pGroup->SlideElement(body, STime(2.0)));
    // The copies are compared after Tick and not straight after the edit. The slide by 2 s takes
    // them from 4-8 to 6-10, and nothing stays behind at the old place.
    Tick();
    EXPECT_EQ(LayerContents(), (std::vector<std::string>{"6-10:2 ", "", "6-10:2 "}));
    // A change of the mix alone leaves the layers' elements alone.
    body->Changed(0x100, true);
    Tick();
    EXPECT_EQ(LayerContents(), (std::vector<std::string>{"6-10:2 ", "", "6-10:2 "}));
    // A block that sounds in every layer fills all three.
    m_pGroup->AddElement(Block(1), STime(0.0));
    Tick();
    EXPECT_EQ(LayerContents(), (std::vector<std::string>{"0-4:1 6-10:2 ", "0-4:1 ", "0-4:1 6-10:2 "}));
    // Removing the element empties its range in the layers.
    ASSERT_TRUE(m_pGroup->DetachElement(body));
    Tick();
    EXPECT_EQ(LayerContents(), (std::vector<std::string>{"0-4:1 ", "0-4:1 ", "0-4:1 "}));
    // Once detached, the element keeps its mix track, but that track no longer names the group as
    // its parent.
    EXPECT_EQ(body->GetMixTrackSPtr()->GetParentTrack(), nullptr);
}

// A layer's block asks the group track above it for a cue element at its place. If there is one,
// that element's fades and range apply, so that the cue fades as a whole across its blocks.
TEST_F(BlockLayerTest, ALayerBlockSharesTheEnvelopeOfTheCueElementAboveIt)
{
    auto cue = TestElement::Make(0.0, 12.0, SElementBase::kVantrelElement);
    cue->SetLeftFadeLength(STime(1.0));
    cue->SetBlockVolume(0.5f);
    m_pGroup->AddElement(cue, STime(0.0));
    SSeqElementBlockPtr layerBlock = Block(2);
    m_Layers[0]->AddElement(layerBlock, STime(4.0));
    SEnvelope envelope;
    layerBlock->GetEnvelope(envelope);
    // The 1 s fade and the end at 12 s are the cue element's; the layer block itself covers 4 to 8
    // s and has no fade set.
    EXPECT_EQ(envelope.GetFadeInLength(), STime(1.0));
    EXPECT_EQ(envelope.GetRange().GetEnd(), STime(12.0));
    // Under a block (no cue element) its own envelope holds.
    SSeqElementBlockPtr own = Block(1);
    own->SetLeftFadeLength(STime(0.5));
    // 20 s lies past the cue element's end at 12 s, so nothing above covers this block and its own
    // 0.5 s fade is used.
    m_Layers[1]->AddElement(own, STime(20.0));
    own->GetEnvelope(envelope);
    EXPECT_EQ(envelope.GetFadeInLength(), STime(0.5));
    EXPECT_EQ(envelope.GetRange().GetStart(), STime(20.0));
}

TEST_F(BlockElementTest, CopiesCarryTheBlockAndTheMixTrack)
{
    SSeqElementBlockPtr block = Block(2, true);
    ASSERT_TRUE(block->GetMixTrackSPtr()->AddParam(STime(2.0), 1, true));
    block->SetRightFadeLength(STime(1.0));
    const SElementPtr copy = block->MakeCopy();
    auto* copied = dynamic_cast<SSeqElementBlock*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetVantrelIndex(), 2);
    EXPECT_EQ(copied->GetBlockRange().GetStart(), STime(4.0));
    EXPECT_EQ(copied->GetDuration(), STime(4.0));
    EXPECT_EQ(copied->SElementBase::GetDuration(), STime(4.0));
    EXPECT_EQ(copied->GetRightFadeLength(), STime(1.0));
    ASSERT_TRUE(copied->GetMixTrackSPtr());
    // The copy has a mix track of its own with the same parameters, naming the copy as parent.
    // Sharing one would let an edit of either element change the other.
    EXPECT_NE(copied->GetMixTrackSPtr(), block->GetMixTrackSPtr());
    EXPECT_EQ(copied->GetMixTrackSPtr()->GetNumParams(), 2u);
    EXPECT_EQ(copied->GetMixTrackSPtr()->GetParentElement(), copied);

    // A mix track outliving its element no longer names it.
    const boost::shared_ptr<SMixTrack> mix = block->GetMixTrackSPtr();
    // This drops the element while mix still holds its track. The track must then answer null,
    // since a parent kept beyond this point would name a destroyed element.
    block.reset();
    EXPECT_EQ(mix->GetParentElement(), nullptr);
    Tick();
}

TEST_F(BlockElementTest, TheFactoryMakesBlockElementsAgainAfterAStandIn)
{
    {
        // While this object lives, the factory makes a different element for the block kind. The
        // inner braces end its life, after which the factory must make real block elements again.
        StTestElementKinds standIn;
        EXPECT_EQ(dynamic_cast<SSeqElementBlock*>(SElementFactory::Create(SElementBase::kBlockElement).get()), nullptr);
    }
    const SElementPtr made = SElementFactory::Create(SElementBase::kBlockElement);
    ASSERT_NE(dynamic_cast<SSeqElementBlock*>(made.get()), nullptr);
    EXPECT_EQ(made->GetType(), SElementBase::kBlockElement);
}

TEST_F(BlockElementTest, WrittenAndReadBackWithItsMixTrack)
{
    // Files are written by their key in this table and looked up by it on reading. The same table
    // serves both ways, so the element read back names the very same file object.
    SSoundFileTable files{{SString(u"1"), m_pCue->File()}};
    SSeqTrack group(SSeqTrackBase::kUsageGroup, m_pCue->File());
    SSeqElementBlockPtr block = Block(3, true);
    ASSERT_TRUE(block->GetMixTrackSPtr()->AddParam(STime(1.0), 1, true));
    block->SetLeftFadeLength(STime(0.25));
    group.AddElement(block, STime(30.0));
    Tick();
    ASSERT_TRUE(group.Serialize(false, &m_Xml, m_Root, &files, 101));
    xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"SeqTrack/Element"), m_Root);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(m_Xml.GetAttributeString(SString(u"type"), node), SString(u"ElementBlock"));
    // The written range is the block's place in the file, 8 to 12 s, and not its place in the
    // track, which starts at 30 s.
    EXPECT_EQ(Value(u"RangeStart", node).GetDoubleValue(), 8.0);
    EXPECT_EQ(Value(u"RangeEnd", node).GetDoubleValue(), 12.0);
    EXPECT_EQ(Value(u"VantrelIndex", node), SString(u"3"));
    // An anchor of 0 is not written, and its absence reads back as 0. The nested SeqTrack is the
    // block's mix track.
    EXPECT_FALSE(m_Xml.Exists(SString(u"Anchor"), node));
    EXPECT_TRUE(m_Xml.Exists(SString(u"SeqTrack"), node));

    SSeqTrack read(SSeqTrackBase::kUsageGroup, m_pCue->File());
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack"), m_Root), &files, 101));
    ASSERT_EQ(read.GetNumElements(), 1u);
    auto* back = dynamic_cast<SSeqElementBlock*>(read.GetElement(0).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStart(), STime(30.0));
    EXPECT_EQ(back->GetBlockRange().GetStart(), STime(8.0));
    EXPECT_EQ(back->GetBlockRange().GetEnd(), STime(12.0));
    EXPECT_EQ(back->GetVantrelIndex(), 3);
    EXPECT_EQ(back->GetAnchor(), STime(0.0));
    EXPECT_EQ(back->GetLeftFadeLength(), STime(0.25));
    EXPECT_EQ(back->GetSourceFile(), m_pCue->File());
    EXPECT_EQ(back->GetName(false), SString(u"End"));
    ASSERT_TRUE(back->GetMixTrackSPtr());
    EXPECT_EQ(back->GetMixTrackSPtr()->GetNumParams(), 2u);
    EXPECT_EQ(back->GetMixTrackSPtr()->GetParentElement(), back);
}

TEST_F(BlockElementTest, AnAnchorIsWrittenAndBadBlockValuesAreRefused)
{
    SSoundFileTable files{{SString(u"1"), m_pCue->File()}};
    SSeqElementBlockPtr block = Block(1);
    block->SetAnchor(STime(1.5));
    ASSERT_TRUE(block->Serialize(false, &m_Xml, m_Root, &files, 101));
    xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"Element"), m_Root);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Value(u"Anchor", node).GetDoubleValue(), 1.5);
    SSeqElementBlock good;
    ASSERT_TRUE(good.Serialize(true, &m_Xml, node, &files, 101));
    EXPECT_EQ(good.GetAnchor(), STime(1.5));
    EXPECT_EQ(good.GetDuration(), STime(4.0));

    struct Row {
        const char* name;
        const char* value;
    };
    // The values stand for a range ending before it starts, a number that is not one, trailing
    // text, a negative and a fractional index, and an infinite anchor.
    const Row rows[] = {{"RangeEnd", "-1"},     {"RangeStart", "nan"},   {"RangeEnd", "2x"},
                        {"VantrelIndex", "-1"}, {"VantrelIndex", "1.5"}, {"Anchor", "inf"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + std::string("=") + row.value);
        ASSERT_TRUE(block->Serialize(false, &m_Xml, m_Root, &files, 101));
        // Each pass appends another element to the node, so the one just written is the last
        // child; a search by name could find an earlier one.
        xercesc::DOMNode* bad = m_Root->getLastChild();
        ASSERT_TRUE(
            m_Xml.SetValueString(SString::FromUTF8(row.value), m_Xml.FindOneOf(SString::FromUTF8(row.name), bad)));
        // The target is the body while the XML describes the intro. Had the failed read stored
        // anything before it met the bad value, the start would be 0, the index 1 or the name
        // Intro.
        SSeqElementBlockPtr target = Block(2);
        EXPECT_FALSE(target->Serialize(true, &m_Xml, bad, &files, 101));
        EXPECT_EQ(target->GetBlockRange().GetStart(), STime(4.0));
        EXPECT_EQ(target->GetVantrelIndex(), 2);
        EXPECT_EQ(target->GetName(false), SString(u"Body"));
    }
}

} // namespace

namespace {

// The group track and its three layer tracks of a cue whose versions run to
// any length (sections that repeat).
class LongFitLayerTest : public BlockLayerTest {
protected:
    // Three layers are set because the fixture below asserts that many when it collects the layer
    // tracks.
    tf::gen::GeneratedCue Cue() const override
    {
        tf::gen::GeneratedCue cue = vantreltest::SectionCue(8);
        cue.layers = 3;
        return cue;
    }
    void SetUp() override
    {
        BlockLayerTest::SetUp();
        juce::MessageManager::getInstance();
        // The sections must be known before a test fits the cue, as it is their repeating that
        // lets versions run to any length.
        m_pCue->Blocking()->IdentifySections();
    }
    void TearDown() override
    {
        // The prepared versions are kept outside the fixture, so they are emptied here, before the
        // cue and its files go and before another test counts them.
        SPreparedVersions::Clear();
        BlockLayerTest::TearDown();
    }
};

// A cue fitted ahead to a long length has the block elements of its layer
// tracks made on the worker that finds its versions: the layers take those
// (none is left over) and are filled as a fit made here fills them, with
// each layer's file, the blocks recording their changes again. Blocks made
// for an arrangement that is not the one shown when the fit is applied (the
// length changed once more meanwhile) are not taken: the layers hold the
// arrangement shown.
TEST_F(LongFitLayerTest, ALongFitMadeAheadFillsItsLayersWithTheBlocksItsWorkerMade)
{
    juce::MessageManager::getInstance();
    // The layers as a fit to the length made here fills them.
    const auto fittedHere = [&](double length) {
        // Fits in place, without the worker, to get the contents to compare with. The cue element
        // is detached again and Tick called, so the layers are empty for the fit that follows.
        auto cue = SSeqElementVantrel::Make(STime(40.0), m_pCue->File(), true);
        m_pGroup->AddElement(cue, STime(0.0));
        Tick();
        cue->SetDuration(STime(length));
        Tick();
        const std::vector<std::string> contents = LayerContents();
        m_pGroup->DetachElement(cue);
        Tick();
        return contents;
    };
    struct Row {
        const char* name;
        double asked, applied;
    };
    // In the second row the worker prepares for 413 s, but 189 s is applied, so its blocks belong
    // to an arrangement that is not shown.
    const Row rows[] = {{"the length fitted ahead", 413.0, 413.0}, {"another length meanwhile", 413.0, 189.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> expected = fittedHere(row.applied);
        // This counts characters of the first layer's text, not elements. It guards against a cue
        // whose fit is so short that the comparison would prove little.
        ASSERT_GT(expected[0].size(), 300u) << "a long fit";
        auto cue = SSeqElementVantrel::Make(STime(40.0), m_pCue->File(), true);
        m_pGroup->AddElement(cue, STime(0.0));
        Tick();
        SVantrelFitAhead fit;
        size_t madeAhead = 0;
        bool applied = false;
        fit.Request(cue, STime(row.asked), [&] {
            // Counted before SetDuration, because applying the fit takes the prepared blocks away
            // and the count would then be 0 in the first row.
            madeAhead = SPreparedVersions::CountBlocks();
            cue->SetDuration(STime(row.applied));
            Tick();
            applied = true;
        });
        // The callback arrives through the message loop, which is run in slices of 5 ms. The limit
        // of a minute turns a fit that never arrives into a failed assertion instead of a hang.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!applied && std::chrono::steady_clock::now() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        ASSERT_TRUE(applied);
        EXPECT_EQ(LayerContents(), expected);
        const bool taken = row.asked == row.applied;
        EXPECT_GT(madeAhead, 100u) << "the layers' blocks were not made with the versions";
        // A matching fit uses up the prepared blocks down to none. One for another length leaves
        // the full number untouched, so it is all or nothing.
        EXPECT_EQ(SPreparedVersions::CountBlocks(), taken ? 0u : madeAhead);
        for (uint32_t n = 1; n <= m_Layers.size(); ++n) {
            SCOPED_TRACE(n);
            for (const SElementPtr& block : m_Layers[n - 1]->GetElements()) {
                EXPECT_EQ(block->GetSourceFile(), m_pCue->Layer(n));
                // Blocks made on the worker must have change recording switched on again once they
                // are in a layer, or later edits to them would go unnoticed.
                ASSERT_FALSE(block->IsMyChangesDisabled());
            }
        }
        m_pGroup->DetachElement(cue);
        Tick();
        // Empties what the second row leaves over, so that a row added after it starts its count
        // from nothing.
        SPreparedVersions::Clear();
    }
}

} // namespace
