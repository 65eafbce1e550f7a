// Markers, volume points and hit files on real project trees: toggles at
// the playhead, locked tracks, hits from the hit-file folder placed by their
// anchors on the hit track, changes of a hit that fail and keep the old one,
// and the steps each edit leaves.
#include "EditCommandsSupport.h"

#include "SHitFileInfo.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementBlock.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "STrackItem.h"

namespace {

using tf::test::EditCommandsFixture;

// Edits go through the command controller, apart from one test that enters through the timeline
// view and must reach the same kind of steps. For hits, a test first writes a sound file into a
// category folder, then has the sound file manager find it by category and title, and hands the
// result to the add or change command. The volume and marker tests work on tracks directly and
// need no files. Refused edits are checked in pairs: the printed tree and the step count must both
// equal what they were before.
class EditCommandsMarkersTest : public EditCommandsFixture {
protected:
    // A hit file of the category, its anchor (in ms) in its name, in the hit-file folder.
    void WriteHit(const std::string& category, const std::string& name, double seconds)
    {
        const std::filesystem::path folder = m_Dir.path() / "Hit Files" / category;
        // Leaves an existing folder as it is, so several hits can be written to one category.
        std::filesystem::create_directories(folder);
        // The length is given in sample frames: 1.0 s at 44100 per second is 44100.
        tf::test::WriteNoiseWav(folder / name, static_cast<std::uint64_t>(seconds * 44100.0), 3);
    }
    // The title is the file name without anchor and extension: "Boom" finds "Boom [250].wav". A
    // failed lookup is reported but does not stop the test, which then goes on with a hit that was
    // not filled in.
    SHitFileInfo Hit(const char* category, const char* title)
    {
        SHitFileInfo hit;
        EXPECT_TRUE(SSoundFileMgr::Get()->GetHitFileInfo(SString::FromUTF8(category), SString::FromUTF8(title), hit))
            << title;
        return hit;
    }
    static std::vector<double> Times(const SParamTrackBase& track)
    {
        std::vector<double> times;
        for (const SParamPtr& point : track.GetParams())
            times.push_back(point->GetStart().GetDoubleValue());
        return times;
    }
};

TEST_F(EditCommandsMarkersTest, VolumeTogglesAtThePlayheadAndLockedTracksStayAsTheyAre)
{
    const auto track = AddTrack("A");
    AddElement(*track, 0.0, 20.0);
    SParamTrack* volume = track->GetVolumeTrack();
    ASSERT_TRUE(volume->CreateParam(STime(5.0), 0.5f, false));
    Tick();
    // Counted after the point at 5.0 was made, so the checks below can be relative and need not
    // know what else the track holds.
    const size_t points = volume->GetNumParams();

    SetPlayhead(5.0);
    ASSERT_TRUE(Commands().ToggleParamAtPlayhead(volume));
    EXPECT_EQ(Track("A")->GetVolumeTrack()->GetNumParams(), points - 1) << "the point at the playhead goes";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_DELETE"));
    // Brings the point at 5.0 back, which the next toggle needs as the near miss it must not
    // remove.
    ASSERT_TRUE(Commands().Undo());

    SetPlayhead(5.0 + STNRCommandController::OneFrame().GetDoubleValue());
    // Fetched again because the undo may have put another track object into the tree.
    volume = Track("A")->GetVolumeTrack();
    ASSERT_TRUE(Commands().ToggleParamAtPlayhead(volume));
    EXPECT_EQ(Track("A")->GetVolumeTrack()->GetNumParams(), points + 1) << "one frame off, a point is added";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_CHANGE"));

    volume = Track("A")->GetVolumeTrack();
    volume->SetLocked(true);
    // Taken after locking, so the lock itself does not count as a change.
    const std::string before = Tree();
    const int steps = Steps();
    SetPlayhead(8.0);
    EXPECT_FALSE(Commands().ToggleParamAtPlayhead(volume));
    // The lock has to stop adding at a given time too, not just the toggle.
    EXPECT_FALSE(Commands().AddVolumePointAt(volume, STime(9.0), 0.7f));
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(EditCommandsMarkersTest, AVolumePointDraggedOutOfRangeIsClamped)
{
    const auto track = AddTrack("A");
    SParamTrack* volume = track->GetVolumeTrack();
    const SParamPtr point = volume->CreateParam(STime(2.0), 0.5f, false);
    ASSERT_TRUE(point);
    // The time stays at 2.0 and only the level is out of range. The command still succeeds, with
    // the level cut to the upper limit, and the point can be found again at 2.0.
    ASSERT_TRUE(Commands().ChangeVolumePoint(point, STime(2.0), volume->GetParamLimitMax() + 10.0f));
    const auto& moved = static_cast<const SParam&>(*Track("A")->GetVolumeTrack()->GetParam(STime(2.0), 0));
    EXPECT_FLOAT_EQ(moved.GetValue(), volume->GetParamLimitMax());
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_CHANGE"));
}

TEST_F(EditCommandsMarkersTest, AChangeOfTheLevelAloneIsOneStep)
{
    const auto track = AddTrack("A");
    const SParamPtr point = track->GetVolumeTrack()->CreateParam(STime(2.0), 0.5f, false);
    ASSERT_TRUE(point);
    Tick();
    const std::string before = Tree();
    const int steps = Steps();
    // The return value is left unchecked on purpose of the count below: what matters is that an
    // unchanged point adds no step.
    Commands().ChangeVolumePoint(point, STime(2.0), 0.5f);
    EXPECT_EQ(Steps(), steps) << "the same place and level keep no step";
    ASSERT_TRUE(Commands().ChangeVolumePoint(point, STime(2.0), 0.8f));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_CHANGE"));
    const auto& changed = static_cast<const SParam&>(*Track("A")->GetVolumeTrack()->GetParam(STime(2.0), 0));
    EXPECT_FLOAT_EQ(changed.GetValue(), 0.8f);
    ASSERT_TRUE(Commands().Undo());
    EXPECT_EQ(Tree(), before);
}

TEST_F(EditCommandsMarkersTest, TheElementsViewAddsAHitAndAVolumePointAtAPoint)
{
    WriteHit("Booms", "Boom [250].wav", 1.0);
    const auto track = AddTrack("A");
    tf::test::HostsOwner owner(*m_pDoc);
    owner.setSize(1000, 600);
    STimelineViewElements& lanes = owner.elements.GetView();
    lanes.SetScale(STime(0.2));
    Tick();
    STrackItem* lane = nullptr;
    // A lane is recognised by the track its header shows, since the view's items can be of other
    // kinds or have no header.
    for (int32_t i = 0; i < lanes.GetNumItems(); ++i)
        if (auto* item = dynamic_cast<STrackItem*>(lanes.GetItem(i));
            item != nullptr && item->GetHeader() != nullptr && item->GetHeader()->GetTrack() == track)
            lane = item;
    ASSERT_NE(lane, nullptr);
    const int steps = Steps();
    // The view gets a position and has to turn it back into a time and a track: x stands for 10 s,
    // and the middle of the lane keeps y clear of its neighbours.
    lanes.AddHitFileAtPoint(SString(u"Booms"), SString(u"Boom"),
                            SPoint(lanes.TimeToPos(STime(10.0)), lane->GetMiddle()));
    Tick();
    EXPECT_EQ(Steps(), steps + 1);
    // The hit is 1 s long with its anchor at 250 ms, so it covers 10.0 whether its start or its
    // anchor was put there.
    const SElementPtr hit = track->GetElementAtTime(STime(10.0));
    ASSERT_TRUE(hit) << "the hit lies on the lane's track";
    EXPECT_TRUE(hit->IsHitFile());

    const size_t points = track->GetVolumeTrack()->GetNumParams();
    // Here the height within the lane carries the level, so y is worked out from the value 0.5 and
    // not from the lane's middle.
    lanes.AddVolumePointAtPoint(SPoint(lanes.TimeToPos(STime(20.0)), lane->YForValue(0.5f)));
    Tick();
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(Track("A")->GetVolumeTrack()->GetNumParams(), points + 1);
}

TEST_F(EditCommandsMarkersTest, MarkersAreAddedRenamedInOneStepAndNeedAMarkerTrack)
{
    SetPlayhead(3.0);
    ASSERT_TRUE(Commands().AddMarkerAtPlayhead(SElementMarker::kMarkerMusicOut));
    ASSERT_TRUE(Commands().AddMarkerAt(STime(6.0), SElementMarker::kMarkerNone));
    auto* markers = dynamic_cast<SSeqTrackEdit*>(Project().GetMasterMarkerTrack().get());
    ASSERT_EQ(markers->GetNumElements(), 2u);
    EXPECT_EQ(dynamic_cast<SElementMarker&>(*markers->GetElement(0)).GetMarkerType(), SElementMarker::kMarkerMusicOut);
    // Adding the second marker has to take the selection away from the first.
    EXPECT_FALSE(markers->GetElement(0)->IsSelected()) << "the new marker is selected alone";
    EXPECT_TRUE(markers->GetElement(1)->IsSelected());

    // Selects the first marker in addition to the second, so the rename has two markers to change
    // and must still leave one step.
    markers->GetElement(0)->SetSelected(true);
    const int steps = Steps();
    ASSERT_TRUE(Commands().RenameSelectedMarker(SString(u"Hit point")));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(markers->GetElement(0)->GetName(false).ToUTF8(), "Hit point");
    EXPECT_EQ(markers->GetElement(1)->GetName(false).ToUTF8(), "Hit point");

    // Without a marker track nothing changes and no step is left.
    ASSERT_TRUE(Project().GetTrack()->DetachChildTrack(Project().GetMasterMarkerTrack()));
    // Taken after the marker track was detached, so the comparison covers only the refused
    // command.
    const std::string before = Tree();
    const int after = Steps();
    EXPECT_FALSE(Commands().AddMarkerAtPlayhead(SElementMarker::kMarkerNone));
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Steps(), after);
}

TEST_F(EditCommandsMarkersTest, HitsArePlacedByTheirAnchorOnTheHitTrack)
{
    WriteHit("Booms", "Boom [250].wav", 1.0);
    WriteHit("Booms", "Thud [100].wav", 1.0);
    const SHitFileInfo boom = Hit("Booms", "Boom");

    // No track is passed, so the command has to provide the hit track itself; the project had none
    // before.
    ASSERT_TRUE(Commands().AddHit(boom, STime(10.0), nullptr, 1.0f));
    Tick();
    const SSeqTrackBaseVector& children = Project().GetTrack()->GetChildTracks();
    ASSERT_GT(children.size(), 1u);
    EXPECT_EQ(children[1]->GetName().ToUTF8(), "Hit Track") << "the master's second child";
    const auto hits = Track("Hit Track");
    ASSERT_TRUE(hits && hits->IsHitTrack());
    ASSERT_EQ(hits->GetNumElements(), 1u);
    // The file name puts the anchor at 250 ms, and 10.0 - 0.25 = 9.75.
    EXPECT_NEAR(hits->GetElement(0)->GetStart().GetDoubleValue(), 9.75, 1e-6) << "the anchor falls on 10 s";
    EXPECT_EQ(TopStep(), SString(u"Undo Add Hit"));

    ASSERT_TRUE(Commands().AddHit(boom, STime(0.1), nullptr, 1.0f));
    Tick();
    // The new hit is element 0 because it starts before the one at 9.75. Subtracting the anchor
    // would give 0.1 - 0.25 = -0.15, which is before the project's start, so the anchor is left
    // out.
    EXPECT_NEAR(Track("Hit Track")->GetElement(0)->GetStart().GetDoubleValue(), 0.1, 1e-6)
        << "before its anchor a hit starts at its time";

    // The same hit again, and a hit whose file is gone: nothing changes.
    const SElementPtr placed = Track("Hit Track")->GetElementAtTime(STime(10.0));
    ASSERT_TRUE(placed);
    const std::string before = Tree();
    const int steps = Steps();
    EXPECT_FALSE(Commands().ChangeHitFile(placed, boom));
    // Names a file in the right folder that was not written, so the change has to fail before the
    // old hit is taken away.
    SHitFileInfo gone(SFileSpec(SString::FromUTF8((m_Dir.path() / "Hit Files" / "Booms" / "Gone.wav").string())));
    EXPECT_FALSE(Commands().ChangeHitFile(placed, gone));
    EXPECT_EQ(Tree(), before) << "the old hit stays";
    EXPECT_EQ(Steps(), steps);

    // Another hit takes its place, anchored at the same moment.
    ASSERT_TRUE(Commands().ChangeHitFile(placed, Hit("Booms", "Thud")));
    Tick();
    const SElementPtr changed = Track("Hit Track")->GetElementAtTime(STime(10.0));
    ASSERT_TRUE(changed);
    // The moment of the anchor is kept, not the start: 9.75 + 0.25 = 10.0, and with an anchor at
    // 100 ms the new start is 10.0 - 0.1 = 9.9.
    EXPECT_NEAR(changed->GetStart().GetDoubleValue(), 9.9, 1e-6);
    EXPECT_EQ(TopStep(), SString(u"Undo EChange Hit"));
    ASSERT_TRUE(Commands().Undo());
    // The tree was printed before the two refused changes, so one undo must lead back past them to
    // the first hit in its old place.
    EXPECT_EQ(Tree(), before);
}

} // namespace
