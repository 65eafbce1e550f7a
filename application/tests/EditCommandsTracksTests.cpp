// The track commands on the selected tracks of real project trees: the
// tri-state toggles, removing with solo and the selection that follows,
// adding beside a cue's group, duplicate names, and renaming exactly where
// the menu offers it.
#include "EditCommandsSupport.h"

#include <functional>

namespace {

using tf::test::EditCommandsFixture;

// Tracks are addressed by name and looked up afresh on each use, since commands and undo can
// replace the objects in the tree. A lookup returns the first match, so names should be distinct
// where a particular track is meant.
class EditCommandsTracksTest : public EditCommandsFixture {
protected:
    // A, B and C under the master track, after the document's own first track.
    void ThreeTracks()
    {
        // The element on each track gives the lock test something to select on B.
        for (const char* name : {"A", "B", "C"})
            AddElement(*AddTrack(name), 0.0, 2.0);
        Tick();
    }
    void Select(std::initializer_list<const char*> names)
    {
        // Clears the selection first, so the names given are the whole of it. Each name has to
        // exist, because the lookup returns an empty pointer for an unknown one and the result is
        // dereferenced unchecked.
        Commands().DeselectSelectedTracks();
        for (const char* name : names)
            Track(name)->SetSelected(true);
    }
    std::vector<std::string> SelectedNames()
    {
        SSeqTrackBaseVector tracks;
        Project().GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                            SSeqTrackBase::kSelectedTrack);
        std::vector<std::string> names;
        for (const SSeqTrackBasePtr& track : tracks)
            names.push_back(track->GetName().ToUTF8());
        return names;
    }
    std::vector<std::string> MasterChildren()
    {
        std::vector<std::string> names;
        // Direct children only, in tree order: a layer inside a group is not listed, and the usage
        // filter leaves out the marker track.
        for (const SSeqTrackBasePtr& track : Project().GetTrack()->GetChildTracks())
            if (track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio))
                names.push_back(track->GetName().ToUTF8());
        return names;
    }
};

TEST_F(EditCommandsTracksTest, MuteAndLockToggleAsTheirTriStateSays)
{
    ThreeTracks();
    Track("A")->SetEnabled(false);
    Select({"A", "B"});
    // 1 is the mixed state, here A disabled and B enabled. The first toggle therefore enables
    // both, and only the second, from a uniform state, disables them.
    EXPECT_EQ(Commands().GetSelectedTracksMuteState(), 1);
    ASSERT_TRUE(Commands().ToggleMuteSelectedTracks());
    EXPECT_TRUE(Track("A")->IsEnabled() && Track("B")->IsEnabled()) << "a mixed selection is enabled";
    ASSERT_TRUE(Commands().ToggleMuteSelectedTracks());
    EXPECT_FALSE(Track("A")->IsEnabled() || Track("B")->IsEnabled());
    EXPECT_EQ(TopStep(), StepLabel("UNDO_TRACK_ENABLE"));

    Track("A")->SetLocked(true);
    Track("B")->GetElements().front()->SetSelected(true);
    Select({"A", "B"});
    // A mixed selection goes to locked here, whereas a mixed mute selection goes to enabled. B's
    // element was selected beforehand so that locking has a selection to clear.
    ASSERT_TRUE(Commands().ToggleLockSelectedTracks());
    EXPECT_TRUE(Track("A")->IsLocked() && Track("B")->IsLocked()) << "some locked: all lock";
    EXPECT_FALSE(Track("B")->GetElements().front()->IsSelected()) << "a locked track keeps nothing selected";
    ASSERT_TRUE(Commands().ToggleLockSelectedTracks());
    EXPECT_FALSE(Track("A")->IsLocked() || Track("B")->IsLocked()) << "all locked: all unlock";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_TRACK_LOCK"));
}

TEST_F(EditCommandsTracksTest, RemovingTakesSoloOffAndSelectsANeighbour)
{
    struct Case {
        const char* removed;
        const char* selectedAfter;
    };
    // The master's children: the marker track, the document's first track, A, B, C.
    const Case cases[] = {{"B", "A"}, {"A", "Track 1 (Stereo)"}, {"Track 1 (Stereo)", "A"}, {"C", "B"}};
    // The selection passes to the track above: B to A, A to the first track, C to B. The first
    // track has only the marker track above it, so there the selection goes down to A.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        // Every row needs the full set of tracks, so the document is rebuilt and earlier removals
        // do not count.
        CloseDocument();
        OpenDocument();
        ThreeTracks();
        Select({c.removed});
        ASSERT_TRUE(Commands().RemoveSelectedTracks());
        EXPECT_FALSE(Track(c.removed));
        EXPECT_EQ(SelectedNames(), std::vector<std::string>{c.selectedAfter});
    }

    Track("A")->SetSolo(true);
    // This pointer keeps the track alive after it has left the tree, so its solo flag can still be
    // read.
    const SSeqTrackBasePtr solo = Track("A");
    Select({"A"});
    ASSERT_TRUE(Project().IsAnyTrackSolo());
    ASSERT_TRUE(Commands().RemoveSelectedTracks());
    EXPECT_FALSE(solo->IsSolo()) << "solo came off before the track went";
    EXPECT_FALSE(Project().IsAnyTrackSolo());
    EXPECT_EQ(TopStep(), StepLabel("UNDO_TRACK_DELETE"));
    // The removal has just selected a neighbour; without this line the next call would remove that
    // one.
    Commands().DeselectSelectedTracks();
    const int steps = Steps();
    EXPECT_FALSE(Commands().RemoveSelectedTracks()) << "nothing selected";
    EXPECT_EQ(Steps(), steps);
}

TEST_F(EditCommandsTracksTest, AddingBesideALayerGoesAfterTheCuesGroup)
{
    SSoundFile* layer = Wav("layer.wav", 1.0);
    ASSERT_NE(layer, nullptr);
    // The layer number on the sound file is what sets this track apart from an ordinary audio
    // track inside a folder.
    layer->SetLayerNumber(1);
    const auto group = AddTrack("Cue", SSeqTrackBase::kUsageGroup);
    AddTrack("Layer", SSeqTrackBase::kUsageAudio, group.get(), layer)->SetSelected(true);
    AddTrack("After");
    // This is the command under test, not the fixture's helper of the same name. With the layer
    // selected, the new track goes behind the whole group: first track, Cue, new track, After.
    ASSERT_TRUE(Commands().AddTrack());
    const std::vector<std::string> children = MasterChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[1], "Cue");
    EXPECT_EQ(children[3], "After");
    // The name is taken from the tree, so the test does not depend on how the program names a new
    // track.
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{children[2]}) << "the new track, selected alone";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_TRACK_ADD"));
}

TEST_F(EditCommandsTracksTest, DuplicatesCountOnWithoutOverflow)
{
    const std::pair<const char*, const char*> names[] = {
        {"Drums", "Drums.1"}, {"Drums.1", "Drums.2"},
        {"Mix.2b", "Mix.3"},  {"Take.0", "Take.0.1"},
        {"Bass.", "Bass..1"}, {"Strings.9", "Strings.10"},
        {"x.-3", "x.-3.1"},   {"x.99999999999999999999", "x.2147483648"},
    };
    // Only a positive number after the last dot is counted on. "Mix.2b" reads as 2 and loses its
    // "b", while "Take.0", "Bass." and "x.-3" get a fresh ".1". The twenty-digit number is held at
    // 2147483647 before one is added, and the sum does not wrap to a negative value.
    for (const auto& [name, copy] : names)
        EXPECT_EQ(STNRCommandController::DuplicateTrackName(SString::FromUTF8(name)).ToUTF8(), copy) << name;

    AddElement(*AddTrack("Strings.9"), 0.0, 2.0);
    for (int i = 0; i < 2; ++i) {
        // Selected again each round because the selection has moved to the copy, which would
        // otherwise be the one duplicated.
        Select({"Strings.9"});
        ASSERT_TRUE(Commands().DuplicateSelectedTracks());
    }
    // Both copies are called "Strings.10": the name is derived from the source alone and not
    // checked against the other tracks. The selection below holds one entry, the newest copy.
    EXPECT_EQ(MasterChildren(),
              (std::vector<std::string>{"Track 1 (Stereo)", "Strings.9", "Strings.10", "Strings.10"}));
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Strings.10"}) << "the selection passes to the copy";
    EXPECT_EQ(Steps(), 2);
}

TEST_F(EditCommandsTracksTest, RenameIsOfferedExactlyWhereItRenames)
{
    SSoundFile* layer = Wav("layer.wav", 1.0);
    ASSERT_NE(layer, nullptr);
    layer->SetLayerNumber(1);
    // In order: nothing selected, one main track, two tracks, a track in a plain folder, a cue's
    // layer, and a group. The layer's file is opened once, as it belongs to the sound-file manager
    // and outlives the documents reopened in the loop.
    const std::function<void()> scenes[] = {
        [] {},
        [&] { AddTrack("Main")->SetSelected(true); },
        [&] {
            AddTrack("Main")->SetSelected(true);
            AddTrack("Other")->SetSelected(true);
        },
        [&] {
            AddTrack("Inner", SSeqTrackBase::kUsageAudio, AddTrack("Folder", SSeqTrackBase::kUsageGroup).get())
                ->SetSelected(true);
        },
        [&] {
            AddTrack("Layer", SSeqTrackBase::kUsageAudio, AddTrack("Cue", SSeqTrackBase::kUsageGroup).get(), layer)
                ->SetSelected(true);
        },
        [&] { AddTrack("Group", SSeqTrackBase::kUsageGroup)->SetSelected(true); },
    };
    int offered = 0;
    for (size_t i = 0; i < std::size(scenes); ++i) {
        SCOPED_TRACE(i);
        CloseDocument();
        OpenDocument();
        scenes[i]();
        const bool enabled = Commands().CanRenameTrack();
        const std::string before = Tree();
        const bool renamed = Commands().RenameSelectedTrack(SString(u"Renamed"));
        // The return value, the printed tree and the lookup by the new name must all agree with
        // the offer, so a refused rename may not touch the tree either.
        EXPECT_EQ(renamed, enabled);
        EXPECT_EQ(Tree() != before, enabled);
        EXPECT_EQ(static_cast<bool>(Track("Renamed")), enabled);
        offered += enabled ? 1 : 0;
    }
    // The loop alone would also pass if renaming were refused everywhere; the count rules that
    // out.
    EXPECT_EQ(offered, 2) << "a main track and a track inside a folder";
}

} // namespace
