// Mood points on a multi-layer cue of the starter library: a mood point
// selected alone is no selection for the edit commands but can be deleted;
// adding one at the playhead, an unchanged transition (no step) and a
// changed one (one step).
#include "../../interface/tests/TempestoTestSupport.h"

#include "SDocumentData.h"
#include "SElementGroup.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectTreePrinter.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EditCommandsMoodTest : public tf::test::TempestoFixture {
protected:
    void SetUp() override
    {
        tf::test::TempestoFixture::SetUp();
        if (HasFatalFailure())
            return;
        SUserPrefs::Get()->SetAutoAudition(false);
        m_pData = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<STNRProjectController>(m_pData.get());
        m_pDoc->Initialize();
    }
    void TearDown() override
    {
        m_pDoc.reset();
        m_pData.reset();
        tf::test::TempestoFixture::TearDown();
    }
    STNRCommandController& Commands() { return *m_pDoc->GetTNRCommandController(); }
    int Steps() { return m_pDoc->GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    std::string Tree() const { return SProjectTreePrinter::PrintProject(*m_pData); }
    SString TopStep()
    {
        SString text;
        m_pDoc->GetUndoController().GetUndoLabel(text);
        return text;
    }
    // The mix track of the one cue element of the project, as the tree holds it now.
    SMixTrack* Moods()
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        SSeqTrackBaseVector groups;
        m_pData->GetTracks(groups, SSeqTrackBase::kUsageGroup);
        for (const SSeqTrackBasePtr& group : groups) {
            SElementVector elements;
            group->GetElements(elements, SElementBase::kVantrelElement, SElementBase::kAnyElement);
            for (const SElementPtr& element : elements)
                if (auto* cue = dynamic_cast<SElementGroup*>(element.get()); cue && cue->GetMixTrackSPtr())
                    return cue->GetMixTrackSPtr().get();
        }
        return nullptr;
    }

    std::unique_ptr<SDocumentData> m_pData;
    std::unique_ptr<STNRProjectController> m_pDoc;
};

TEST_F(EditCommandsMoodTest, MoodPointsAreAddedTimedAndDeletedAsSteps)
{
    SCueInfo cue = Cue("Open Road");
    ASSERT_TRUE(Commands().InsertCue(cue, SStretchSettings(), true, nullptr, STime(0.0), STime(20.0), true, nullptr,
                                     SSoundFileFlags()));
    SMixTrack* moods = Moods();
    ASSERT_NE(moods, nullptr) << "a multi-layer cue carries a mix track";
    const uint32_t before = moods->GetNumParams();

    // The cue selected on its selected track: a mood point goes in at the playhead.
    Commands().PlayheadLocateAbsolute(STime(8.0), true, false);
    ASSERT_TRUE(Commands().CanAddMood());
    ASSERT_TRUE(Commands().AddMoodAtPlayhead());
    moods = Moods();
    ASSERT_EQ(moods->GetNumParams(), before + 1);
    EXPECT_EQ(TopStep(), SString(u"Undo ") + Commands().GetStepName("UNDO_MIX_ADD"));

    // A mood point alone is no selection for the edit commands, but delete takes it.
    const SParamPtr first = moods->GetParam(0u);
    Commands().SelectParamExclusive(first, true);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_FALSE(Commands().HasAnySelection());
    EXPECT_FALSE(Commands().HasSelectedElements());
    EXPECT_TRUE(Commands().CanDelete());

    // An unchanged transition leaves no step; a changed one leaves one.
    const auto* mix = dynamic_cast<const SMixParam*>(first.get());
    ASSERT_NE(mix, nullptr);
    const STime transition = mix->GetTransitionDuration();
    const int steps = Steps();
    EXPECT_FALSE(Commands().SetMixTransition(first, transition));
    EXPECT_EQ(Steps(), steps);
    ASSERT_TRUE(Commands().SetMixTransition(first, transition + STime(1.0)));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), SString(u"Undo ") + Commands().GetStepName("UNDO_MIX_CHANGE"));

    // Delete takes the selected mood point (the one at the playhead).
    moods = Moods();
    const SParamPtr added = moods->GetParam(STime(8.0), SParamTrackBase::kParamAt);
    ASSERT_TRUE(added);
    Commands().SelectParamExclusive(added, true);
    const std::string withMood = Tree();
    ASSERT_TRUE(Commands().DeleteSelection());
    EXPECT_EQ(Moods()->GetNumParams(), before);
    EXPECT_EQ(TopStep(), SString(u"Undo ") + Commands().GetStepName("UNDO_MIX_REMOVE"));
    ASSERT_TRUE(Commands().Undo());
    EXPECT_EQ(Tree(), withMood);
}

} // namespace
