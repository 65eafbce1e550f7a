// Test helpers for the vantrel arrangement: a hand-made cue with sections and
// an element side (duration, flags, name, change flags) kept in plain fields,
// standing where the timeline element stands.
#pragma once

#include "KiruTestSupport.h"

#include "SCueBlockingInfo.h"
#include "SVantrelArrangement.h"

#include <memory>
#include <string>
#include <vector>

namespace vantreltest {

using namespace kirutest;

// Sections Intro (1, 2), Verse (3, 4), Chorus (5, 6), Outro (7); blocks of
// 4 s (8 beats at 120 BPM) but the 5 s outro. Every version runs through
// Intro, Verse, Chorus and Outro (29 s) and repeats by 8 s (Verse 2 back to
// Verse 1, Chorus 2 back to any section), so versions are 29 + 8k s long;
// Chorus 2 may lead back to the start (loops).
inline tf::gen::GeneratedCue SectionCue(int32_t beatsPerBlock)
{
    tf::gen::GeneratedCue cue = MakeCue(7, "Sections",
                                        {{"Intro 1", 4, kBeg, {2}},
                                         {"Intro 2", 4, 0, {3}},
                                         {"Verse 1", 4, 0, {4}},
                                         {"Verse 2", 4, 0, {3, 5}},
                                         {"Chorus 1", 4, 0, {6}},
                                         {"Chorus 2", 4, 0, {1, 3, 5, 7}},
                                         {"Outro 1", 5, kEnd, {}}});
    cue.beatsPerBlock = beatsPerBlock;
    return cue;
}

// The element side of an arrangement, in plain fields.
class TestArrangement : public SVantrelArrangement {
public:
    explicit TestArrangement(SCueBlockingInfo* blocking) : m_pBlocking(blocking) {}
    TestArrangement(const TestArrangement& other) = default;

    using SVantrelArrangement::AppendArrangementParticles;
    using SVantrelArrangement::ClickArrangementParticle;
    using SVantrelArrangement::GetArrangementClipCount;
    using SVantrelArrangement::GetArrangementClipTimings;
    using SVantrelArrangement::PerformArrangementChangedTasks;
    using SVantrelArrangement::SerializeArrangement;
    using SVantrelArrangement::SetArrangementDuration;
    using SVantrelArrangement::SetArrangementFlag;
    using SVantrelArrangement::SlideArrangementParticle;

    // The element's duration setter followed by its change task.
    void Fit(double seconds)
    {
        SetArrangementDuration(STime(seconds));
        PerformArrangementChangedTasks();
    }
    std::vector<SParticle> Particles() const
    {
        std::vector<SParticle> particles;
        AppendArrangementParticles(particles);
        return particles;
    }
    std::vector<SParticle> ParticlesOfType(int32_t type) const
    {
        std::vector<SParticle> out;
        for (const SParticle& p : Particles())
            if (p.GetType() == type)
                out.push_back(p);
        return out;
    }

    SCueBlockingInfo* m_pBlocking;
    bool m_bHasFile = true;
    STime m_Duration;
    uint32_t m_Flags = kFlagBeginning | kFlagEnding;
    SString m_Name;
    uint32_t m_ChangeFlags = 0;
    bool m_bParticlesStale = false;

protected:
    SCueBlockingInfo* ArrangementBlocking() const override { return m_bHasFile ? m_pBlocking : nullptr; }
    bool ArrangementHasSoundFile() const override { return m_bHasFile; }
    bool ArrangementIsPlaceHolder() const override { return !m_bHasFile; }
    STime ArrangementDuration() const override { return m_Duration; }
    STime ArrangementLength() const override { return m_Duration; }
    bool ArrangementSetBaseDuration(const STime& duration) override
    {
        if (duration == m_Duration)
            return false;
        m_Duration = duration;
        return true;
    }
    bool ArrangementIsFlagSet(uint32_t mask) const override { return (m_Flags & mask) != 0; }
    bool ArrangementSetBaseFlag(uint32_t mask, bool on) override
    {
        const uint32_t flags = on ? (m_Flags | mask) : (m_Flags & ~mask);
        if (flags == m_Flags)
            return false;
        m_Flags = flags;
        return true;
    }
    void ArrangementSetName(const SString& name) override { m_Name = name; }
    void SetChangeFlags(uint32_t flags) override
    {
        m_ChangeFlags |= flags;
        m_bParticlesStale = true;
    }
    void ArrangementParticlesStale() override { m_bParticlesStale = true; }
};

// The cue of the document whose "UID" is the id, or null.
inline std::unique_ptr<SCueBlockingInfo> FindCueByUID(REVODatabase& db, const std::string& uid)
{
    const SString path =
        SString(u"/Libraries/Library/Cue[@UID=") + REVOBase::MakeXPathLiteral(SString::FromUTF8(uid)) + SString(u"]");
    xercesc::DOMNode* node = db.FindOneOf(path, db.GetDocument());
    return node ? std::make_unique<SCueBlockingInfo>(&db, node, nullptr) : nullptr;
}

// The block numbers of the arrangement's slots.
inline std::vector<int32_t> Blocks(const SVantrelArrangement& a)
{
    return a.GetKiru() ? SlotBlocks(*a.GetKiru()) : std::vector<int32_t>{};
}

// The slots lie end to end from 0 and each plays as long as its source.
inline void ExpectContiguous(const KIRU_New& kiru, const std::string& where)
{
    SCOPED_TRACE(where);
    STime end(0.0);
    for (int32_t i = 0; i < kiru.GetSlotsUsed(); ++i) {
        const SKiruSlot& slot = kiru.GetSlotRef(i);
        EXPECT_EQ(slot.m_SlotRange.GetStart(), end) << "slot " << i;
        EXPECT_EQ(slot.m_SlotRange.GetLength(), slot.m_SourceRange.GetLength()) << "slot " << i;
        end = slot.m_SlotRange.GetEnd();
    }
    EXPECT_EQ(kiru.GetCurrLength(), end);
}

} // namespace vantreltest
