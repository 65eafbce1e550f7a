/*
 * Carries versions from the re-arrangement engines onto sequence tracks and back again, and checks
 * that both forms play the same audio. Engine slots and track clips are each turned into Played
 * records in whole frames, so one vector comparison covers order, position, source range, block
 * and file. The forward path goes through MakeSequence, and the way back through
 * KIRU_Classic::SeedFromSequence. The tests share one generated cue, while each test's tracks
 * belong to its fixture and go before the base class is torn down.
 */
#include "ElementTestSupport.h"
#include "GeneratedCueSupport.h"
#include "KIRU_Classic.h"
#include "KIRU_New.h"
#include "SBlockInfo.h"
#include "SMixTrack.h"
#include "SSeqElementBlock.h"
#include "SSeqTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tf::test;

namespace {

// Rounds to the nearest frame instead of truncating, so two times that reach the same frame
// through different floating-point sums still compare equal.
int64_t Frames(const STime& t)
{
    return std::llround(t.GetDoubleValue() * GeneratedCueFiles::kRate);
}

// What a track or an arrangement plays: clip start, source start and end, in
// frames at the cue's rate, the block and the file.
struct Played {
    int64_t start, sourceStart, sourceEnd;
    int32_t block;
    const SSoundFile* file;
    // Files are compared by pointer, so an equal record means the very same SSoundFile object, not
    // just equal contents.
    bool operator==(const Played&) const = default;
};

// Lets a failed vector comparison print readable records. The file is left out, so two records
// that print alike can still differ in it.
std::ostream& operator<<(std::ostream& out, const Played& p)
{
    return out << "{" << p.start << " " << p.sourceStart << "-" << p.sourceEnd << " #" << p.block << "}";
}

// A generated cue of three layers, made once for the suite; versions are
// sought for 45 s.
class KiruSequenceTest : public ProjectXMLTest {
protected:
    static void SetUpTestSuite()
    {
        tf::gen::BlockFileGenerator generator(3207);
        tf::gen::GeneratedCue cue = generator.MakeCue(1, 30, 40);
        // Three layers match the silence mask below, where 1 + i % 3 stays within bits 1 to 3:
        // index 1 sets bit 2, index 2 sets bit 3, index 3 sets bit 1, and so on round.
        cue.layers = 3;
        // Every block but the first is silent somewhere, in turn.
        for (size_t i = 1; i < cue.blocks.size(); ++i)
            cue.blocks[i].silence = 1u << (1 + i % 3);
        m_pCue = std::make_unique<GeneratedCueFiles>(cue);
    }
    static void TearDownTestSuite() { m_pCue.reset(); }
    void SetUp() override
    {
        ProjectXMLTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // m_pCue without checking it again.
        ASSERT_TRUE(m_pCue && m_pCue->IsReady());
    }
    void TearDown() override
    {
        // Fixture members would otherwise outlive TearDown; clearing here destroys the tracks
        // while the base fixture is still set up.
        m_Tracks.clear();
        ProjectXMLTest::TearDown();
    }
    // A version of about 45 s from the first beginning block that has one.
    bool FindVersion(KIRU_New& version)
    {
        // Block numbers count from 1, hence the inclusive loop bound. The first start block whose
        // Initialize succeeds leaves its result in version; callers must assert the return value
        // before they read any slots.
        const SCueBlockingInfo* blocking = m_pCue->Blocking();
        for (uint32_t b = 1; b <= blocking->GetNumBlocks(); ++b) {
            if (blocking->Get(b)->IsBeginning() &&
                version.Initialize(SKiruID(blocking, static_cast<int32_t>(b), STime(45.0)), STime(0.0)))
                return true;
        }
        return false;
    }
    SSeqTrackEdit& NewTrack(uint32_t usage)
    {
        // Each track is held through its own pointer, so a reference returned earlier stays valid
        // when the vector grows.
        m_Tracks.push_back(std::make_unique<SSeqTrackEdit>(usage));
        return *m_Tracks.back();
    }
    // The slots of a version that a layer hears, moved by offset.
    static std::vector<Played> Slots(const KIRU_New& v, double offset, const SSoundFile* file, int32_t layer = 0)
    {
        // Layer 0 keeps all slots; another number drops those whose block is silent in that layer.
        // The offset moves the clip start alone: with 3.5, a slot at 2 s starts at 5.5 s but still
        // reads the same source range.
        std::vector<Played> out;
        for (int32_t i = 0; i < v.GetSlotsUsed(); ++i) {
            const SKiruSlot& slot = v.GetSlotRef(i);
            if (layer != 0 && v.GetBlockInfo(slot.m_BlockNum)->IsLayerSilence(layer))
                continue;
            out.push_back({Frames(slot.m_SlotRange.GetStart() + STime(offset)), Frames(slot.m_SourceRange.GetStart()),
                           Frames(slot.m_SourceRange.GetEnd()), slot.m_BlockNum, file});
        }
        return out;
    }
    static std::vector<Played> Slots(const KIRU_Classic& v, const SSoundFile* file)
    {
        std::vector<Played> out;
        for (int32_t i = 0; i < v.GetSlotsUsed(); ++i) {
            STime start, end, sourceStart, sourceEnd;
            v.GetSlotClipTimes(i, start, end);
            v.GetSourceClipTimes(i, sourceStart, sourceEnd);
            // Classic slots are read here as times only, so the block is found from where the
            // source starts; 0 stands for no block there.
            const SBlockInfo* block = v.GetBlocking()->GetBlockAtTime(sourceStart);
            out.push_back({Frames(start), Frames(sourceStart), Frames(sourceEnd),
                           block != nullptr ? block->GetBlockNum() : 0, file});
        }
        return out;
    }
    // The clips the track builds, with the block of each element.
    static std::vector<Played> Clips(SSeqTrackEdit& track)
    {
        // The clip vector has to be built before it is read. Clips and elements are then paired by
        // index, and since the size check is not fatal, the loop is bounded by both counts. An
        // element that is not a block gets -1, which cannot match a block number counted from 1.
        track.BuildSoundClipVector();
        std::vector<Played> out;
        const SSoundClipVector& clips = track.GetSoundClipVector();
        EXPECT_EQ(clips.size(), track.GetNumElements());
        for (size_t i = 0; i < clips.size() && i < track.GetNumElements(); ++i) {
            const auto* block = dynamic_cast<SSeqElementBlock*>(track.GetElement(static_cast<uint32_t>(i)).get());
            out.push_back({Frames(clips[i].GetStart()), Frames(clips[i].GetSourceRange().GetStart()),
                           Frames(clips[i].GetSourceRange().GetEnd()), block ? block->GetVantrelIndex() : -1,
                           clips[i].GetSourceFile()});
        }
        return out;
    }

    static std::unique_ptr<GeneratedCueFiles> m_pCue;
    std::vector<std::unique_ptr<SSeqTrackEdit>> m_Tracks;
};

std::unique_ptr<GeneratedCueFiles> KiruSequenceTest::m_pCue;

TEST_F(KiruSequenceTest, AVersionBecomesBlockElementsThatPlayItSampleForSample)
{
    KIRU version;
    ASSERT_TRUE(FindVersion(version));
    // At least three slots give the loop below a first, a middle and a last element to tell apart.
    ASSERT_GT(version.GetSlotsUsed(), 2);
    SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageAudio);
    ASSERT_TRUE(version.MakeSequence(track, STime(3.5), 0));
    EXPECT_EQ(Clips(track), Slots(version, 3.5, m_pCue->File()));
    // Named and flagged after their blocks; the last carries the fade.
    for (int32_t i = 0; i < version.GetSlotsUsed(); ++i) {
        SCOPED_TRACE(i);
        const SElementPtr element = track.GetElement(static_cast<uint32_t>(i));
        const SBlockInfo* block = version.GetBlockInfoForSlot(i);
        EXPECT_EQ(element->GetName(false), block->GetName());
        EXPECT_EQ(element->GetFlags().IsFlagSet(SSeqElementBlock::kBeginningBlock), block->IsBeginning());
        // An audio track's elements carry no mix track, in contrast to the group track tested
        // further down.
        EXPECT_FALSE(boost::dynamic_pointer_cast<SSeqElementBlock>(element)->GetMixTrackSPtr());
        const bool last = i == version.GetSlotsUsed() - 1;
        EXPECT_EQ(element->GetRightFadeLength(), last ? version.GetFadeableLength() : STime(0.0));
    }
    // The track ends where the version does, moved by the 3.5 s insert position.
    EXPECT_EQ(track.GetEnd(), version.GetLength() + STime(3.5));
}

TEST_F(KiruSequenceTest, ALayerHearsOnlyTheBlocksThatSoundInIt)
{
    KIRU version;
    ASSERT_TRUE(FindVersion(version));
    for (int32_t layer = 1; layer <= 3; ++layer) {
        SCOPED_TRACE(layer);
        SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageAudio);
        ASSERT_TRUE(version.MakeSequence(track, STime(0.0), layer));
        const std::vector<Played> expected = Slots(version, 0.0, m_pCue->File(), layer);
        // Proves that the layer really loses at least one slot. Without it, the comparison below
        // could pass on a version where the layer is never silent.
        EXPECT_LT(expected.size(), static_cast<size_t>(version.GetSlotsUsed()));
        EXPECT_EQ(Clips(track), expected);
    }
}

TEST_F(KiruSequenceTest, OnAGroupTrackTheElementsCarryMixTracks)
{
    KIRU version;
    ASSERT_TRUE(FindVersion(version));
    SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageGroup);
    ASSERT_TRUE(version.MakeSequence(track, STime(0.0), 0));
    // Layer 0 drops nothing, so there is one element per slot. The count also keeps the loop below
    // from passing on an empty track.
    ASSERT_EQ(track.GetNumElements(), static_cast<uint32_t>(version.GetSlotsUsed()));
    for (const SElementPtr& element : track.GetElements()) {
        const auto block = boost::dynamic_pointer_cast<SSeqElementBlock>(element);
        ASSERT_TRUE(block && block->GetMixTrackSPtr());
        EXPECT_EQ(block->GetMixTrackSPtr()->GetSourceFile(), m_pCue->File());
    }
}

TEST_F(KiruSequenceTest, AnEmptyVersionMakesNothing)
{
    KIRU empty;
    SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageAudio);
    EXPECT_FALSE(empty.MakeSequence(track, STime(0.0), 0));
    // Having a cue is not enough: with blocking set but no version built, the classic engine has
    // no slots to place. Both refusals must leave the same track empty.
    KIRU_Classic classic;
    classic.SetBlocking(m_pCue->Blocking());
    EXPECT_FALSE(classic.MakeSequence(track, STime(0.0), 0));
    EXPECT_EQ(track.GetNumElements(), 0u);
}

TEST_F(KiruSequenceTest, TheClassicEngineMakesItsVersionAndSeedsFromIt)
{
    KIRU_Classic classic;
    classic.SetBlocking(m_pCue->Blocking());
    ASSERT_TRUE(classic.BuildOriginalLength());
    ASSERT_GT(classic.GetSlotsUsed(), 2);
    SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageAudio);
    ASSERT_TRUE(classic.MakeSequence(track, STime(0.0), 0));
    const std::vector<Played> expected = Slots(classic, m_pCue->File());
    EXPECT_EQ(Clips(track), expected);

    // From the last element: the whole run, back into the same slots.
    auto element = boost::dynamic_pointer_cast<SSeqElementBlock>(track.GetElement(track.GetNumElements() - 1));
    // Seeding walks back from the given element and also changes the caller's pointer, which ends
    // up at the first element of the run, as the next checks show.
    std::unique_ptr<KIRU_Classic> seeded = KIRU_Classic::SeedFromSequence(element);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(element, track.GetElement(0));
    EXPECT_EQ(Slots(*seeded, m_pCue->File()), expected);
    EXPECT_EQ(seeded->GetLength(), classic.GetLength());

    // From the third: the run up to it.
    element = boost::dynamic_pointer_cast<SSeqElementBlock>(track.GetElement(2));
    seeded = KIRU_Classic::SeedFromSequence(element);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(Slots(*seeded, m_pCue->File()), std::vector<Played>(expected.begin(), expected.begin() + 3));
}

TEST_F(KiruSequenceTest, ANewEnginesVersionIsReadBackIntoTheSameSlots)
{
    KIRU version;
    ASSERT_TRUE(FindVersion(version));
    SSeqTrackEdit& track = NewTrack(SSeqTrackBase::kUsageAudio);
    // Something of another file before the run does not join it.
    auto other = TestElement::Make(0.0, 1.0, SElementBase::kBlockElement);
    // This element fills 0 to 1 s and the version is placed from 1 s, so the run begins at element
    // 1. The walk back has to stop there and not reach element 0.
    track.AddElement(other, STime(0.0));
    ASSERT_TRUE(version.MakeSequence(track, STime(1.0), 0));
    auto last = boost::dynamic_pointer_cast<SSeqElementBlock>(track.GetElement(track.GetNumElements() - 1));
    std::unique_ptr<KIRU_Classic> seeded = KIRU_Classic::SeedFromSequence(last);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(last, track.GetElement(1));
    // The offset is 0 although the run sits at 1 s on the track: seeded slots count from the start
    // of the version.
    EXPECT_EQ(Slots(*seeded, m_pCue->File()), Slots(version, 0.0, m_pCue->File()));
    // A cut last block comes back as the classic engine's fade (its cut).
    if (version.GetFadeableLength() > STime(0.0)) {
        // The fade length is not carried over as it was. The seeded engine reports the whole
        // source length of the last slot as its fadeable length.
        EXPECT_EQ(seeded->GetFadeableLength(),
                  version.GetSlotRef(version.GetSlotsUsed() - 1).m_SourceRange.GetLength());
    }
}

TEST_F(KiruSequenceTest, NoSeedWithoutABlockOfACue)
{
    // Three refusals, each for its own reason: a null pointer, a block of the cue's file without a
    // block number, and a block numbered 1 whose file is a layer and not the cue's own.
    SSeqElementBlockPtr none;
    EXPECT_FALSE(KIRU_Classic::SeedFromSequence(none));
    SSeqElementBlockPtr unnumbered = SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(1.0)), m_pCue->File());
    EXPECT_FALSE(KIRU_Classic::SeedFromSequence(unnumbered));
    SSeqElementBlockPtr layerBlock = SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(1.0)), m_pCue->Layer(1));
    layerBlock->SetVantrelIndex(1);
    EXPECT_FALSE(KIRU_Classic::SeedFromSequence(layerBlock));
}

} // namespace
