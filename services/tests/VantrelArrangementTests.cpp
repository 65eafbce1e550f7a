/*
 * Builds arrangements over one parsed cue and checks their whole life: a fit to a length searches
 * a list of versions and shows a copy of one, timing control lets the user mark, lock, request and
 * drag sections, and the result is written to XML and read back. An edit turns the shown copy into
 * a custom variation, which is kept beside the generated list and cut to the duration when the
 * change tasks run. The fixture parses the cue and identifies its sections before a test makes an
 * arrangement, and the arrangements work on it through a bare pointer. Expected numbers rest on 4
 * s blocks closed by a 5 s outro.
 */
#include "VantrelTestSupport.h"

#include "REVODatabase.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace vantreltest;

namespace {

class VantrelArrangementTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        Parse(Gen::FileXML({SectionCue(8)}));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use m_Cue
        // without checking it for null again.
        m_Cue = Cue("7");
        ASSERT_NE(m_Cue, nullptr);
        m_Cue->IdentifySections();
    }
    // Beats from the block file (eight a block, every other one marked).
    void LoadBeats() { ASSERT_TRUE(m_Cue->LoadBeatData(false)); }
    // An arrangement fitted to the length with timing control on.
    std::unique_ptr<TestArrangement> Timed(double seconds)
    {
        // The fit comes first, so timing control is switched on over a version that already
        // exists. The helper does not check that one was found, so pass a length that has
        // versions, such as 45 s.
        auto a = std::make_unique<TestArrangement>(m_Cue.get());
        a->Fit(seconds);
        a->SetTimingControlEnabled(true);
        return a;
    }

    // Owned by the fixture and handed to arrangements as a raw pointer. Arrangements are locals of
    // the test bodies, so they are gone before the cue is.
    std::unique_ptr<SCueBlockingInfo> m_Cue;
};

// Versions, the shown version and its clips ---------------------------------------------

TEST_F(VantrelArrangementTest, FitsVersionZeroAndItsClipsCoverTheDuration)
{
    // Ten blocks of 4 s and the 5 s outro make 45 s, so the search can meet this length exactly.
    TestArrangement a(m_Cue.get());
    a.Fit(45.0);
    ASSERT_GT(a.GetNumOfVersions(), 0);
    ASSERT_TRUE(a.HasKiru());
    EXPECT_EQ(a.GetVersionIndex(), 0);
    EXPECT_FALSE(a.IsCustomVariation());
    EXPECT_EQ(a.m_Name.ToUTF8(), a.GetNthVersionName(0).ToUTF8());
    EXPECT_EQ(a.m_Name.ToUTF8(), "Intro 1");
    // The version is a copy: editing it leaves the list alone.
    EXPECT_NE(static_cast<const void*>(a.GetKiru()), static_cast<const void*>(a.KiruVersionList().ReturnVersion(0)));

    // The duration becomes the version's length, within the search window.
    EXPECT_GT(a.m_Duration, STime(44.5));
    // The window is half a second to either side of the length asked for, with the lower edge
    // itself excluded.
    EXPECT_LE(a.m_Duration, STime(45.5));
    ExpectContiguous(*a.GetKiru(), "version 0");
    ASSERT_EQ(a.GetArrangementClipCount(), a.GetKiru()->GetSlotsUsed());
    // Running end of the clips seen so far. Each clip has to start exactly there, so a gap or an
    // overlap shows at the first wrong slot, and the final sum has to equal the duration.
    STime covered(0.0);
    for (int32_t n = 0; n < a.GetArrangementClipCount(); ++n) {
        SSoundClip clip;
        const STime length = a.GetArrangementClipTimings(n, clip);
        const SBlockInfo* block = a.GetBlockInfoForSlot(n);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(clip.GetStart(), covered) << n;
        // The clip's position in the arrangement and its range in the sound are separate: slot 6
        // starts at 24 s but plays block 3 from that block's own start.
        EXPECT_EQ(clip.GetSourceRange().GetStart(), block->GetStart()) << n;
        EXPECT_EQ(clip.GetSourceRange().GetLength(), length) << n;
        covered += length;
    }
    EXPECT_EQ(covered, a.m_Duration);
    EXPECT_TRUE(m_Cue->Get(static_cast<uint32_t>(a.GetBlockNumForSlot(a.GetKiru()->GetSlotsUsed() - 1)))->IsEnding());
    // An index equal to the clip count is one past the end. It has to yield zero length and leave
    // the caller's clip alone; the 3 s start is a marker that would show a write.
    SSoundClip untouched;
    untouched.SetStart(STime(3.0));
    EXPECT_EQ(a.GetArrangementClipTimings(a.GetArrangementClipCount(), untouched), STime(0.0));
    EXPECT_EQ(untouched.GetStart(), STime(3.0));
}

TEST_F(VantrelArrangementTest, NoSoundFileNoWork)
{
    TestArrangement a(m_Cue.get());
    // Cleared before the fit, because the fit is what would start the search. Afterwards an
    // explicit call to generate has to find nothing as well.
    a.m_bHasFile = false;
    a.Fit(45.0);
    EXPECT_EQ(a.GenerateVersions(), 0);
    EXPECT_FALSE(a.HasKiru());
    EXPECT_TRUE(a.m_Name.IsEmpty());
    EXPECT_FALSE(a.IsTimingControlAllowed());
}

TEST_F(VantrelArrangementTest, ImpossibleLengthGivesNoVariationsUntilReset)
{
    TestArrangement a(m_Cue.get());
    // Versions are 29 + 8k s long: 5 s fails, and so does the second try (6 to 8 s).
    a.Fit(5.0);
    EXPECT_FALSE(a.HasKiru());
    EXPECT_EQ(a.GetVersionIndex(), -1);
    EXPECT_EQ(a.m_Name.ToUTF8(), "< no variations at this length >");
    EXPECT_TRUE(a.IsNoVersions());
    EXPECT_EQ(a.GetArrangementClipCount(), 0);
    EXPECT_EQ(a.GenerateVersions(), 0); // no further attempts
    // A failed search leaves the duration at what was asked for; it moves to a version's length
    // only when one is found.
    EXPECT_EQ(a.m_Duration, STime(5.0));

    // 27 s is found by the widened second try (28 to 30 s): 29 s.
    a.Fit(27.0);
    // The new length makes the arrangement search again in spite of the earlier failure, and the
    // duration becomes the 29 s found rather than the 27 s asked for.
    ASSERT_TRUE(a.HasKiru());
    EXPECT_EQ(a.GetVersionIndex(), 0);
    EXPECT_EQ(a.m_Duration, STime(29.0));
}

TEST_F(VantrelArrangementTest, DurationIsAtLeastOnePointSixSeconds)
{
    TestArrangement a(m_Cue.get());
    // Without a file no versions are searched, so the duration is not moved afterwards and the
    // lower limit can be seen by itself.
    a.m_bHasFile = false;
    EXPECT_TRUE(a.SetArrangementDuration(STime(0.2)));
    EXPECT_EQ(a.m_Duration, STime(SVantrelArrangement::kMinDuration));
    // 1.0 s is raised to the same minimum that 0.2 s was, so nothing changes and the call reports
    // false.
    EXPECT_FALSE(a.SetArrangementDuration(STime(1.0)));
}

TEST_F(VantrelArrangementTest, FlagsExcludeEachOtherAndDiscardTheArrangement)
{
    // One call of the setter: the flag and its new state, with the whole flag word expected before
    // and after. The beginning flag is set throughout to show that it is left alone.
    struct Case {
        uint32_t mask;
        bool on;
        uint32_t before, after;
    };
    constexpr uint32_t B = SVantrelArrangement::kFlagBeginning, E = SVantrelArrangement::kFlagEnding,
                       L = SVantrelArrangement::kFlagLoopable;
    const Case cases[] = {
        {L, true, B | E, B | L},  // loopable clears ending
        {E, true, B | L, B | E},  // ending clears loopable
        {L, false, B | L, B | E}, // no longer looping: it ends
        {E, false, B | E, B},     // open end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " on " << c.on);
        TestArrangement a(m_Cue.get());
        // Written directly instead of through the setter, so the starting combination is exactly
        // the one in the table, with none of the setter's side effects on the other flags.
        a.m_Flags = c.before;
        a.Fit(45.0);
        ASSERT_TRUE(a.HasKiru());
        // A real change returns true and drops both the shown version and the generated list,
        // since they were searched under the old flags. Repeating the call below changes nothing
        // and returns false.
        EXPECT_TRUE(a.SetArrangementFlag(c.mask, c.on));
        EXPECT_EQ(a.m_Flags, c.after);
        EXPECT_FALSE(a.HasKiru());
        EXPECT_EQ(a.KiruVersionList().GetNumVersions(), 0);
        EXPECT_FALSE(a.SetArrangementFlag(c.mask, c.on));
    }
}

TEST_F(VantrelArrangementTest, FlagsChooseTheSearch)
{
    // Loop mode: the version leads back to its first block.
    TestArrangement loop(m_Cue.get());
    loop.SetArrangementFlag(SVantrelArrangement::kFlagLoopable, true);
    loop.Fit(45.0);
    ASSERT_TRUE(loop.HasKiru());
    EXPECT_TRUE(loop.KiruVersionList().GetLoopMode());
    const KIRU_New& looped = *loop.GetKiru();
    // The last block must be allowed to lead into block 1, which is where the version starts, or
    // the loop would not close.
    EXPECT_TRUE(looped.GetBlockInfoForSlot(looped.GetSlotsUsed() - 1)->IsCompatible(1));
    EXPECT_GT(loop.m_Duration, STime(44.5));
    // Loop mode accepts a length up to 3 s above the one asked for, against half a second in the
    // plain search.
    EXPECT_LE(loop.m_Duration, STime(48.0));

    // Open end: a version 10 s longer (53 s) is cut at the duration, on a beat.
    TestArrangement open(m_Cue.get());
    open.SetArrangementFlag(SVantrelArrangement::kFlagEnding, false);
    open.Fit(43.0);
    ASSERT_TRUE(open.HasKiru());
    EXPECT_FALSE(open.KiruVersionList().GetLoopMode());
    // The list keeps the uncut length, 43 + 10 = 53 s, which is 29 + 8 * 3, while the
    // arrangement's duration stays at 43 s.
    EXPECT_EQ(open.KiruVersionList().VersionLength(0), STime(53.0));
    EXPECT_EQ(open.m_Duration, STime(43.0));
    ExpectContiguous(*open.GetKiru(), "open end");
}

TEST_F(VantrelArrangementTest, ChoosingVersionsKeepsTheCustomVariation)
{
    TestArrangement a(m_Cue.get());
    a.Fit(45.0);
    const int32_t count = a.GetNumOfVersions();
    ASSERT_GT(count, 0);
    EXPECT_FALSE(a.ChooseVersion(0)); // shown already
    // Cleared so that the bits tested further down come from the edits and not from the first fit.
    a.m_ChangeFlags = 0;

    a.SetTimingControlEnabled(true);
    a.MakeCustomVariation(true);
    EXPECT_TRUE(a.HasCustomVariation());
    // The custom variation takes the index just after the generated versions, so with count
    // versions at 0 to count - 1 it answers to count.
    EXPECT_EQ(a.GetVersionIndex(), count);
    EXPECT_EQ(a.m_Name.ToUTF8(), "Intro 1 *");
    // Edit it so that it differs from every version.
    a.SetFocusedSlot(2);
    a.SetSectionRequest(SString(u"Chorus 1"));
    const std::vector<int32_t> custom = Blocks(a);
    // Slot 2 held Verse 1, block 3; the request puts Chorus 1, block 5, there.
    EXPECT_EQ(custom[2], 5);
    // Tests that the two bits 32 and 8 are both set; other bits may be set too.
    EXPECT_EQ(a.m_ChangeFlags & 40u, 40u);

    EXPECT_TRUE(a.ChooseVersion(0));
    EXPECT_FALSE(a.IsCustomVariation());
    EXPECT_TRUE(a.HasCustomVariation());
    // Choosing leaves the custom variation at once, but the shown version is checked after the
    // change tasks have run, as they complete the switch. The custom variation stays stored
    // meanwhile.
    a.PerformArrangementChangedTasks();
    EXPECT_EQ(a.GetVersionIndex(), 0);
    EXPECT_NE(Blocks(a), custom);
    EXPECT_EQ(a.m_Name.ToUTF8(), "Intro 1");

    // The index after the versions brings it back.
    EXPECT_TRUE(a.ChooseVersion(count));
    a.PerformArrangementChangedTasks();
    EXPECT_TRUE(a.IsCustomVariation());
    // The edited blocks come back unchanged, which shows that the switch to version 0 did not
    // overwrite or rebuild them.
    EXPECT_EQ(Blocks(a), custom);
    EXPECT_EQ(a.m_Name.ToUTF8(), "Intro 1 *");
    SString info;
    EXPECT_TRUE(a.GetCustomVariationInfo(info));
    EXPECT_EQ(info.ToUTF8(), "Intro 1 *");

    // Beyond the list without a custom variation: the last version.
    TestArrangement plain(m_Cue.get());
    plain.Fit(45.0);
    // With no custom variation to stand behind the list, index 99 is brought down to the last
    // generated version.
    plain.ChooseVersion(99);
    plain.PerformArrangementChangedTasks();
    EXPECT_EQ(plain.GetVersionIndex(), plain.GetNumOfVersions() - 1);
}

TEST_F(VantrelArrangementTest, VersionQueriesOutOfRange)
{
    TestArrangement a(m_Cue.get());
    a.Fit(45.0);
    ASSERT_GT(a.GetNumOfVersions(), 0);
    // The first invalid index. Together with -1 it covers both ends of the range; the queries
    // answer with an empty string or zero length.
    const int32_t past = a.GetNumOfVersions();
    EXPECT_TRUE(a.GetNthVersionName(past).IsEmpty());
    EXPECT_TRUE(a.GetNthVersionLengthString(-1).IsEmpty());
    EXPECT_EQ(a.GetNthVersionEndLength(past), STime(0.0));
    EXPECT_EQ(a.GetNthVersionEndLength(0), STime(5.0)); // the outro closes it
    EXPECT_FALSE(a.GetNthVersionLengthString(0).IsEmpty());
    EXPECT_TRUE(a.IsVersionStartingBlockNum(1));
    EXPECT_FALSE(a.ChooseVersionUsingBlockNum(4)); // no version starts there
    EXPECT_FALSE(a.ChooseVersionUsingBlockNum(1)); // shown already
}

TEST_F(VantrelArrangementTest, CopiesAreDeepAndShareOneCustomVariation)
{
    auto a = Timed(45.0);
    a->MakeCustomVariation(true);
    // While the custom variation is shown, the shown version and the custom variation are one
    // object, not two equal ones. A copy has to keep that link within itself, or edits to the
    // shown version would miss its custom variation.
    ASSERT_EQ(a->GetKiru(), a->GetCustomVariation());
    TestArrangement copy(*a);
    EXPECT_NE(copy.GetKiru(), a->GetKiru());
    EXPECT_EQ(copy.GetKiru(), copy.GetCustomVariation());
    EXPECT_EQ(Blocks(copy), Blocks(*a));
    // The generated list is not copied; the copy starts with an empty one and carries just the
    // shown version and its settings.
    EXPECT_EQ(copy.KiruVersionList().GetNumVersions(), 0);
    EXPECT_TRUE(copy.IsTimingControlEnabled());
    EXPECT_TRUE(copy.IsCustomVariation());
    // Discarding the original's version must not touch the copy's, which proves that the two share
    // no storage.
    a->KillKiru();
    EXPECT_FALSE(a->HasCustomVariation());
    EXPECT_TRUE(copy.HasKiru());
}

// Particles ------------------------------------------------------------------------------

TEST_F(VantrelArrangementTest, ParticleTable)
{
    TestArrangement a(m_Cue.get());
    a.Fit(45.0);
    ASSERT_TRUE(a.HasKiru());
    const int32_t slots = a.GetKiru()->GetSlotsUsed();

    // Timing control off: edges, marks and one unclickable handle per slot.
    EXPECT_EQ(a.ParticlesOfType(SParticle::kLeftEdge).size(), 1u);
    ASSERT_EQ(a.ParticlesOfType(SParticle::kRightEdge).size(), 1u);
    EXPECT_EQ(a.ParticlesOfType(SParticle::kRightEdge)[0].GetPosition(), a.m_Duration);
    EXPECT_EQ(a.ParticlesOfType(SParticle::kZeroMark).size(), 1u);
    EXPECT_EQ(a.ParticlesOfType(SParticle::kBeginning).size(), 1u);
    EXPECT_EQ(a.ParticlesOfType(SParticle::kEnding).size(), 1u);
    EXPECT_TRUE(a.ParticlesOfType(SParticle::kLoop).empty());
    const std::vector<SParticle> blockStarts = a.ParticlesOfType(SParticle::kBlockStart);
    ASSERT_EQ(static_cast<int32_t>(blockStarts.size()), slots);
    for (int32_t i = 0; i < slots; ++i) {
        // Handles come in slot order, so the i-th one must match the position and the length of
        // slot i.
        EXPECT_EQ(blockStarts[static_cast<size_t>(i)].GetPosition(), a.GetSlotRef(i).m_SlotRange.GetStart());
        EXPECT_EQ(blockStarts[static_cast<size_t>(i)].GetLength(), a.GetSlotRef(i).m_SlotRange.GetLength());
        EXPECT_FALSE(blockStarts[static_cast<size_t>(i)].IsLeftClickable());
    }
    EXPECT_TRUE(a.ParticlesOfType(SParticle::kSectionStart).empty());
    EXPECT_TRUE(a.ParticlesOfType(SParticle::kBeat).empty());

    // Timing control on: a section handle where the engine marked a section,
    // beats from the tempo (7 inside each 4 s block, 9 in the 5 s outro).
    a.SetTimingControlEnabled(true);
    // Set before the section handles are read, because the lock decides which of them may be moved
    // or clicked.
    a.SetSectionLock(true, 3);
    // Taken from the slots' own marks instead of being written out, as the engine decides where
    // sections start.
    std::vector<int32_t> expectedSections;
    for (int32_t i = 0; i < slots; ++i)
        if (a.GetSlotRef(i).m_bSectionStart)
            expectedSections.push_back(i);
    const std::vector<SParticle> sections = a.ParticlesOfType(SParticle::kSectionStart);
    ASSERT_EQ(sections.size(), expectedSections.size());
    for (size_t k = 0; k < sections.size(); ++k) {
        const int32_t slot = expectedSections[k];
        SCOPED_TRACE(slot);
        EXPECT_EQ(static_cast<int32_t>(sections[k].GetParam()), slot);
        EXPECT_EQ(sections[k].GetPosition(), a.GetSlotRef(slot).m_SlotRange.GetStart());
        // Slot 0 cannot be moved, since nothing before it could grow or shrink, yet it can be
        // clicked. With the lock at 3, slots 1 and 2 are free and everything from 3 on is fixed.
        EXPECT_EQ(sections[k].IsUserMoveable(), slot != 0 && slot < 3);
        EXPECT_EQ(sections[k].IsLeftClickable(), slot < 3);
        EXPECT_TRUE(sections[k].IsAlignPoint());
    }
    for (const SParticle& p : a.ParticlesOfType(SParticle::kBlockStart))
        EXPECT_TRUE(p.IsLeftClickable());
    const size_t beats = a.ParticlesOfType(SParticle::kBeat).size();
    // Beats lie half a second apart and a block's start is not counted among them: 0.5 to 3.5 s
    // gives 7, and 0.5 to 4.5 s in the outro gives 9. With 11 slots that is 10 * 7 + 9 = 79.
    EXPECT_EQ(beats, static_cast<size_t>((slots - 1) * 7 + 9));
    for (const SParticle& p : a.ParticlesOfType(SParticle::kBeat))
        EXPECT_TRUE(p.IsSnapPoint());
}

TEST_F(VantrelArrangementTest, BeatParticlesFromBeatData)
{
    // Loaded before the arrangement is made, so its beats come from the data and not from the
    // tempo.
    LoadBeats();
    auto a = Timed(45.0);
    const std::vector<SParticle> beats = a->ParticlesOfType(SParticle::kBeat);
    // Eight beats in each block, from its start; every other one is a
    // downbeat and snaps.
    const int32_t slots = a->GetKiru()->GetSlotsUsed();
    // Here the beat on a block's start is included, and the outro has eight beats like the rest,
    // so 11 slots give 88, against 79 from the tempo.
    ASSERT_EQ(static_cast<int32_t>(beats.size()), slots * 8);
    EXPECT_EQ(beats[0].GetPosition(), STime(0.0));
    EXPECT_TRUE(beats[0].IsSnapPoint());
    EXPECT_EQ(beats[1].GetPosition(), STime(0.5));
    EXPECT_FALSE(beats[1].IsSnapPoint());
    // The ninth beat is the first one of the second block, so beats are placed relative to the
    // slot and run on across it.
    EXPECT_EQ(beats[8].GetPosition(), STime(4.0));
}

TEST_F(VantrelArrangementTest, ClickingASlotHandleMarksAndLocks)
{
    auto a = Timed(45.0);
    // The particle gets a position but no slot parameter, so the click has to find slot 3 from the
    // time.
    const SParticle slot3(SParticle::kBlockStart, a->GetSlotRef(3).m_SlotRange.GetStart(), false, true);
    const bool mark = a->GetSlotRef(3).m_bUserSectionBreak;
    a->m_ChangeFlags = 0;
    // The click returns false although it flips the mark and moves the focus; the change shows in
    // the change flags.
    EXPECT_FALSE(a->ClickArrangementParticle(slot3, 0));
    EXPECT_NE(a->GetSlotRef(3).m_bUserSectionBreak, mark);
    EXPECT_EQ(a->GetFocusedSlot(), 3);
    // An exact comparison, unlike a mask test: 16 and 32 are set and nothing else.
    EXPECT_EQ(a->m_ChangeFlags, 48u);
    EXPECT_TRUE(a->IsParticleSelected(slot3));
    EXPECT_EQ(a->GetParticleLabel(slot3).ToUTF8(), a->GetBlockInfoForSlot(3)->GetName().ToUTF8());

    // With the lock modifier the lock starts at the new focus ...
    a->ClickArrangementParticle(slot3, SVantrelArrangement::kModifierLock);
    // The click still flips the section mark when the lock modifier is held, so this second click
    // restores the first state.
    EXPECT_EQ(a->GetSlotRef(3).m_bUserSectionBreak, mark);
    EXPECT_TRUE(a->IsSectionLockOn());
    EXPECT_EQ(a->GetLockSlot(), 3);
    EXPECT_EQ(a->GetSectionLockTime(), a->GetSlotRef(3).m_SlotRange.GetStart());
    // The lock runs from its slot to the end: 4 is inside it, 2 lies before it.
    EXPECT_TRUE(a->IsSlotLocked(4));
    EXPECT_FALSE(a->IsSlotLocked(2));
    EXPECT_TRUE(a->IsParticleLocked(slot3));
    EXPECT_FALSE(a->IsParticleActive(slot3));
    SString info;
    EXPECT_TRUE(a->GetSectionLockInfo(info));
    EXPECT_EQ(info.ToUTF8(), "Protect: " + a->GetBlockInfoForSlot(3)->GetName().ToUTF8());
    // ... and goes with a second click.
    a->ClickArrangementParticle(slot3, SVantrelArrangement::kModifierLock);
    EXPECT_FALSE(a->IsSectionLockOn());
    EXPECT_EQ(a->GetLockSlot(), 0);

    // A lock whose slot is gone switches itself off when described.
    a->SetSectionLock(true, 99);
    EXPECT_FALSE(a->GetSectionLockInfo(info));
    EXPECT_FALSE(a->IsSectionLockOn());
}

// Sections -------------------------------------------------------------------------------

TEST_F(VantrelArrangementTest, RecommendedBlocksAndSectionChoices)
{
    auto a = Timed(45.0);
    // Slots: Intro 1, Intro 2, Verse 1, ... ; the outro starts the last section.
    const int32_t last = a->GetKiru()->GetSlotsUsed() - 1;
    ASSERT_EQ(a->GetBlockNumForSlot(last), 7);
    EXPECT_EQ(a->RecommendBlockForSlot(last), 1); // wraps to the first section
    EXPECT_EQ(a->RecommendBlockForSlot(2), 5);    // Verse -> Chorus
    // A slot outside the version gets 0, which stands for no block, as the blocks here are
    // numbered from 1.
    EXPECT_EQ(a->RecommendBlockForSlot(99), 0);

    a->SetFocusedSlot(2);
    // Starts at -1 so that the check below can pass only if the call writes it.
    int32_t index = -1;
    const SVantrelArrangement::SectionList choices = a->GetSectionChoices(index);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(index, 1);
    a->SetFocusedSlot(3); // Verse 2: by its section number
    a->GetSectionChoices(index);
    // Slots 2 and 3 are both verses, so they point at the same entry of the list, counted from 0.
    EXPECT_EQ(index, 1);
    // The focus is still on slot 3, inside the locked range, so nothing is offered and the index
    // goes back to 0 rather than to -1.
    a->SetSectionLock(true, 2);
    EXPECT_TRUE(a->GetSectionChoices(index).empty());
    EXPECT_EQ(index, 0);
}

TEST_F(VantrelArrangementTest, NextSectionForADraggedSlot)
{
    auto a = Timed(45.0);
    // The cases below depend on these blocks. The ten slots before the outro last 4 s each, so
    // slot n starts at 4n seconds, and sections begin at blocks 1, 3, 5 and 7.
    ASSERT_EQ(Blocks(*a), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 7}));
    struct Case {
        int32_t slot;
        double into; // seconds after the slot's start
        const char* expected;
    };
    // The block rule looks for a section start above the slot's block + 2: from block 1 that is 5,
    // from block 3 it is 7, from block 5 there is none. The drop counts too: slot 2 starts at 8 s,
    // so + 12.5 lands in slot 5, three slots on, and is refused, while + 8.5 lands in slot 4 and
    // is allowed.
    const Case cases[] = {
        {0, 1.0, "Chorus 1"}, // the first section more than two blocks on
        {2, 1.0, "Outro 1"},  // Chorus 1 is only two blocks on
        {4, 1.0, ""},         // nothing more than two blocks after Chorus 1
        {2, 12.5, ""},        // dropped three slots further on
        {2, 8.5, "Outro 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " +" << c.into);
        const STime t = a->GetSlotRef(c.slot).m_SlotRange.GetStart() + STime(c.into);
        EXPECT_EQ(a->GetNextTCSegment(c.slot, t).ToUTF8(), c.expected);
    }
}

TEST_F(VantrelArrangementTest, AskingForASectionRebuildsFromTheFocus)
{
    auto a = Timed(45.0);
    const std::vector<int32_t> before = Blocks(*a);
    a->SetFocusedSlot(2);
    EXPECT_TRUE(a->SetSectionRequest(SString(u"Chorus 1")));
    const std::vector<int32_t> after = Blocks(*a);
    // Guards the slices and the index below, which would read past the end of a shorter result.
    ASSERT_GE(after.size(), 3u);
    // Slots before the focus keep their blocks; the rebuilding starts at the focused slot.
    EXPECT_EQ(std::vector<int32_t>(after.begin(), after.begin() + 2),
              std::vector<int32_t>(before.begin(), before.begin() + 2));
    EXPECT_EQ(after[2], 5);
    EXPECT_TRUE(a->GetSlotRef(2).m_bUserSectionBreak);
    EXPECT_EQ(a->GetFocusedSlot(), 2);
    EXPECT_TRUE(a->IsCustomVariation());
    ExpectContiguous(*a->GetKiru(), "after the request");
    // The rebuilt version may miss the 45 s by up to a second, which is looser than the half
    // second of a plain fit.
    EXPECT_GT(a->GetKiru()->GetCurrLength(), STime(44.0));
    EXPECT_LE(a->GetKiru()->GetCurrLength(), STime(46.0));
    EXPECT_TRUE(a->GetBlockInfoForSlot(static_cast<int32_t>(after.size()) - 1)->IsEnding());

    // A slot that does not exist moves the focus to 0 instead of leaving it where it was.
    a->SetFocusedSlot(99);
    EXPECT_EQ(a->GetFocusedSlot(), 0);
    // An arrangement that was never fitted has no version to edit, so the request is refused.
    TestArrangement empty(m_Cue.get());
    EXPECT_FALSE(empty.SetSectionRequest(SString(u"Chorus 1")));
}

TEST_F(VantrelArrangementTest, DraggingASectionRebuildsTheHead)
{
    // Without beat data the cut is quantized by the engine and nothing is fitted.
    struct Case {
        const char* what;
        double delta; // seconds from the slot's start
    };
    // Slot 4 starts at 16 s, so the drops fall at 14, 17.5 and 24 s. Each takes a different path:
    // shortening the slot before, stretching it, or searching a new head.
    const Case cases[] = {{"earlier", -2.0}, {"later by less than 8 s", 1.5}, {"later by 8 s or more", 8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Timed(45.0);
        const std::vector<int32_t> before = Blocks(*a);
        const int32_t slot = 4;
        const STime start = a->GetSlotRef(slot).m_SlotRange.GetStart();
        const int32_t block = a->GetBlockNumForSlot(slot);
        SParticle section(SParticle::kSectionStart, start, true, true);
        // A section handle carries its slot number in the parameter, as the particle table fills
        // it in, so a handle made by hand needs it too.
        section.SetParam(static_cast<uint32_t>(slot));
        EXPECT_TRUE(a->SlideArrangementParticle(section, start + STime(c.delta), 0));
        const KIRU_New& k = *a->GetKiru();
        const STime rebuilt = k.GetCurrLength();
        ExpectContiguous(k, c.what);
        EXPECT_TRUE(a->IsCustomVariation());
        // Read back instead of assumed to be 4, because a newly searched head may have another
        // number of slots.
        const int32_t focus = a->GetFocusedSlot();
        EXPECT_EQ(a->GetBlockNumForSlot(focus), block);
        EXPECT_TRUE(a->GetSlotRef(focus).m_bUserSectionBreak);
        // The moved section starts where it was dropped.
        EXPECT_EQ(a->GetSlotRef(focus).m_SlotRange.GetStart(), start + STime(c.delta));
        if (c.delta < 0) {
            // The head is cut: the slot before plays 2 s less.
            EXPECT_EQ(focus, slot);
            // Slot 3 ran from 12 to 16 s and now has to end at 14 s.
            EXPECT_EQ(a->GetSlotRef(slot - 1).m_SlotRange.GetLength(), STime(2.0));
        } else if (c.delta < 8.0) {
            EXPECT_EQ(focus, slot);
            // Slot 3 is stretched past its block's 4 s, to 5.5 s here, and the blocks before the
            // moved section stay as they were.
            EXPECT_EQ(a->GetSlotRef(slot - 1).m_SlotRange.GetLength(), STime(4.0 + c.delta));
            const std::vector<int32_t> after = Blocks(*a);
            EXPECT_EQ(std::vector<int32_t>(after.begin(), after.begin() + slot),
                      std::vector<int32_t>(before.begin(), before.begin() + slot));
        } else {
            // Searched again from the beginning block, closing on the block.
            EXPECT_EQ(a->GetBlockNumForSlot(0), before[0]);
            // Each block of the new head must be allowed to lead into the next, up to the one
            // before the moved section.
            for (int32_t i = 1; i < focus; ++i)
                EXPECT_TRUE(k.GetBlockInfoForSlot(i - 1)->IsCompatible(k.GetSlotRef(i).m_BlockNum)) << i;
        }
        // The body was searched from the block to an ending.
        EXPECT_TRUE(k.GetBlockInfoForSlot(k.GetSlotsUsed() - 1)->IsEnding());
        // The version has to go on beyond the start of the moved section, so a body was really
        // appended to the head.
        EXPECT_GT(rebuilt, a->GetSlotRef(focus).m_SlotRange.GetStart());
        // The next change task cuts the custom variation to the duration.
        a->PerformArrangementChangedTasks();
        // The version is fetched again after the tasks, and only an upper bound holds: a body that
        // is shorter than the duration is not stretched to fill it.
        EXPECT_LE(a->GetKiru()->GetCurrLength(), a->m_Duration);
    }
}

TEST_F(VantrelArrangementTest, DraggingSnapsToBeatsFromBeatData)
{
    LoadBeats();
    struct Case {
        uint32_t modifiers;
        double drop, expected; // seconds after the slot's start
    };
    // Marked beats every second; any beat every half second.
    const Case cases[] = {{0, 1.4, 1.0}, {0, 1.8, 2.0}, {SVantrelArrangement::kModifierAnyBeat, 1.4, 1.5}};
    // The nearest beat wins: 1.4 s is 0.4 from the marked beat at 1 s and 0.6 from the one at 2 s,
    // so it drops to 1.0, while 1.8 s rises to 2.0. With half-second beats allowed, 1.4 s goes to
    // 1.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        auto a = Timed(45.0);
        const int32_t slot = 4;
        const STime start = a->GetSlotRef(slot).m_SlotRange.GetStart();
        SParticle section(SParticle::kSectionStart, start, true, true);
        section.SetParam(static_cast<uint32_t>(slot));
        a->SlideArrangementParticle(section, start + STime(c.drop), c.modifiers);
        ExpectContiguous(*a->GetKiru(), "snapped");
        // The slot before takes up the snapped distance, not the dropped one: 4 + 1.0 = 5 s for a
        // drop at 1.4 s.
        EXPECT_EQ(a->GetSlotRef(slot - 1).m_SlotRange.GetLength(), STime(4.0 + c.expected));
        // Fitted back to the length, closing on an ending.
        const KIRU_New& k = *a->GetKiru();
        EXPECT_TRUE(k.GetBlockInfoForSlot(k.GetSlotsUsed() - 1)->IsEnding());
    }
}

TEST_F(VantrelArrangementTest, SectionLockKeepsTheTail)
{
    auto a = Timed(45.0);
    const int32_t slots = a->GetKiru()->GetSlotsUsed();
    // With 11 slots the lock starts at slot 8 and protects blocks 5, 6 and 7, the last chorus and
    // the outro.
    const int32_t lock = slots - 3;
    const std::vector<int32_t> before = Blocks(*a);
    a->SetSectionLock(true, lock);
    // The focus lies before the lock, so the part between slot 2 and the protected tail is what
    // can be rebuilt.
    a->SetFocusedSlot(2);
    ASSERT_TRUE(a->SetSectionRequest(SString(u"Chorus 1")));
    const std::vector<int32_t> after = Blocks(*a);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[2], 5);
    // The protected tail is still there, at the end, and the lock moved with it.
    EXPECT_EQ(std::vector<int32_t>(after.end() - 3, after.end()), std::vector<int32_t>(before.end() - 3, before.end()));
    // The lock is kept as a slot number, so it has to be renumbered when the middle gets more or
    // fewer slots; otherwise it would protect the wrong blocks.
    EXPECT_EQ(a->GetLockSlot(), static_cast<int32_t>(after.size()) - 3);
    EXPECT_TRUE(a->GetSlotRef(a->GetLockSlot()).m_bUserSectionBreak);
    ExpectContiguous(*a->GetKiru(), "locked");
    EXPECT_EQ(a->GetKiru()->GetCurrLength(), a->m_Duration);
}

TEST_F(VantrelArrangementTest, CustomVariationFollowsTheDuration)
{
    auto a = Timed(45.0);
    a->SetFocusedSlot(2);
    a->SetSectionRequest(SString(u"Chorus 1"));
    ASSERT_TRUE(a->IsCustomVariation());
    // 61 s is 29 + 8 * 4. A new length refits the custom variation rather than replacing it with a
    // generated version, and the result may fall up to 2 s short but not run over.
    a->Fit(61.0);
    ASSERT_TRUE(a->IsCustomVariation());
    EXPECT_EQ(a->GetBlockNumForSlot(0), 1);
    ExpectContiguous(*a->GetKiru(), "longer");
    EXPECT_LE(a->GetKiru()->GetCurrLength(), a->m_Duration);
    EXPECT_GT(a->GetKiru()->GetCurrLength(), STime(59.0));
}

// Stored form ----------------------------------------------------------------------------

class VantrelStoredFormTest : public VantrelArrangementTest {
protected:
    // Writes the arrangement into a fresh "Element" node and returns it.
    xercesc::DOMNode* Write(TestArrangement& a)
    {
        // Replaces the database of an earlier call, so a node returned before must not be used
        // after another Write.
        m_Out = std::make_unique<REVODatabase>();
        const std::string xml = "<Track><Element type=\"VantrelBlock\"/></Track>";
        // EXPECT and not ASSERT, because googletest's fatal assertions can be used only in
        // functions that return void.
        EXPECT_TRUE(
            m_Out->ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())));
        xercesc::DOMNode* node = m_Out->FindOneOf(SString(u"/Track/Element"), m_Out->GetDocument());
        // The first argument gives the direction: false writes to the node, true reads from it.
        EXPECT_TRUE(a.SerializeArrangement(false, m_Out.get(), node));
        return node;
    }
    // A new arrangement of the same duration and flags read from the node.
    std::unique_ptr<TestArrangement> Read(const TestArrangement& from, xercesc::DOMNode* node)
    {
        auto b = std::make_unique<TestArrangement>(m_Cue.get());
        // Both are set before reading, since the generated versions are searched again from them
        // and a version index means something only in the same list.
        b->m_Duration = from.m_Duration;
        b->m_Flags = from.m_Flags;
        EXPECT_TRUE(b->SerializeArrangement(true, m_Out.get(), node));
        return b;
    }
    // Holds the document between Write and Read; a node passed to Read must come from the latest
    // Write.
    std::unique_ptr<REVODatabase> m_Out;
};

TEST_F(VantrelStoredFormTest, CustomVariationReopensWithItsSlotsAndFocus)
{
    auto a = Timed(45.0);
    a->SetFocusedSlot(2);
    a->SetSectionRequest(SString(u"Chorus 1"));
    // Cuts the custom variation to the duration before it is written, so the stored slots are the
    // settled ones.
    a->PerformArrangementChangedTasks();
    xercesc::DOMNode* node = Write(*a);
    EXPECT_TRUE(m_Out->Exists(SString(u"KiruSlotArray"), node));
    EXPECT_TRUE(m_Out->Exists(SString(u"FocusSlot"), node));

    auto b = Read(*a, node);
    EXPECT_TRUE(b->IsTimingControlEnabled());
    EXPECT_TRUE(b->IsCustomVariation());
    EXPECT_EQ(Blocks(*b), Blocks(*a));
    EXPECT_EQ(b->GetFocusedSlot(), 2);
    EXPECT_EQ(b->GetVersionIndex(), b->GetNumOfVersions());
    EXPECT_EQ(b->m_Name.ToUTF8(), "Intro 1 *");
    ExpectContiguous(*b->GetKiru(), "read back");
}

TEST_F(VantrelStoredFormTest, GeneratedVersionReopensByItsIndex)
{
    TestArrangement a(m_Cue.get());
    a.Fit(45.0);
    xercesc::DOMNode* node = Write(a);
    // A generated version is stored without its slots. Reading has to search the list again and
    // pick the version by index, so the search must give the same result each time.
    EXPECT_FALSE(m_Out->Exists(SString(u"KiruSlotArray"), node));
    auto b = Read(a, node);
    EXPECT_FALSE(b->IsTimingControlEnabled());
    EXPECT_EQ(b->GetVersionIndex(), 0);
    EXPECT_EQ(Blocks(*b), Blocks(a));
}

TEST_F(VantrelStoredFormTest, EveryFlagSetReopensAtTheLengthItSettledAt)
{
    // Versions are 29 + 8k s long. An element keeps the generated version's
    // length unless it is cut at its duration (no ending, no loop); what it
    // settles at, the search of the stored duration must find again.
    constexpr uint32_t kBeg = SVantrelArrangement::kFlagBeginning;
    constexpr uint32_t kEnd = SVantrelArrangement::kFlagEnding;
    constexpr uint32_t kLoop = SVantrelArrangement::kFlagLoopable;
    struct Case {
        const char* name;
        uint32_t flags;
        double length;
        double settles; // 0: none fits, the element keeps the length
    };
    // Lengths of 37 and 27 s are met at 29 + 8 and by the second try. Without an ending the search
    // aims 10 s higher and cuts: 43 looks for 53, and 19 looks for 29, but 20 would need 30 and
    // finds none. With an ending there is no such addition, so 19 s fails even though 29 exists.
    // The loop's -1 skips the length checks and leaves the round trip.
    const Case cases[] = {
        {"both, exact", kBeg | kEnd, 37.0, 37.0},
        {"both, second try", kBeg | kEnd, 27.0, 29.0},
        {"no beginning, exact", kEnd, 37.0, 37.0},
        {"no beginning, second try", kEnd, 27.0, 29.0},
        {"no beginning, ten below the shortest", kEnd, 19.0, 0.0},
        {"no ending, cut", kBeg, 43.0, 43.0},
        {"neither, cut", 0, 19.0, 19.0},
        {"no ending, nothing 10 s longer", kBeg, 20.0, 0.0},
        {"loop", kBeg | kLoop, 45.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestArrangement a(m_Cue.get());
        a.m_Flags = c.flags;
        a.Fit(c.length);
        if (c.settles > 0.0) {
            ASSERT_TRUE(a.HasKiru());
            EXPECT_EQ(a.m_Duration, STime(c.settles));
            EXPECT_EQ(a.GetKiru()->GetCurrLength(), STime(c.settles));
        } else if (c.settles == 0.0) {
            EXPECT_FALSE(a.HasKiru());
            EXPECT_EQ(a.m_Duration, STime(c.length));
        }

        // The comparison covers arrangements without a version too: the index, the name and the
        // unchanged duration must come back the same.
        auto b = Read(a, Write(a));
        EXPECT_EQ(b->m_Flags, a.m_Flags);
        EXPECT_EQ(b->m_Duration, a.m_Duration);
        EXPECT_EQ(b->m_Name.ToUTF8(), a.m_Name.ToUTF8());
        EXPECT_EQ(b->GetVersionIndex(), a.GetVersionIndex());
        EXPECT_EQ(Blocks(*b), Blocks(a));
    }
}

TEST_F(VantrelStoredFormTest, DamagedSlotsLeaveTheGeneratedVersion)
{
    auto a = Timed(45.0);
    // Makes the arrangement store its slots; a generated version would leave no slot array to
    // damage.
    a->MakeCustomVariation(true);
    const char* const damages[] = {"nan", "-4", "1e300"};
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        // Written afresh for each value, so the damage of the previous pass is gone.
        xercesc::DOMNode* node = Write(*a);
        // XPath counts from 1, so this is the second slot; the others stay intact.
        xercesc::DOMNode* range = m_Out->FindOneOf(SString(u"KiruSlotArray/KiruSlot[2]/SourceRange"), node);
        ASSERT_NE(range, nullptr);
        ASSERT_TRUE(m_Out->CreateAttribute(SString(u"end"), SString::FromUTF8(damage), range));
        auto b = Read(*a, node);
        // One unusable slot rejects the whole custom variation, and timing control goes off with
        // it although it was on when written.
        EXPECT_FALSE(b->IsTimingControlEnabled());
        EXPECT_FALSE(b->IsCustomVariation());
        // The custom variation's index lay just past the list. Without the variation the last
        // generated version is shown, as when an index beyond the list is chosen.
        EXPECT_EQ(b->GetVersionIndex(), b->GetNumOfVersions() - 1);
        ExpectContiguous(*b->GetKiru(), damage);
    }
}

} // namespace
