// What the timeline's commands may offer: the enable tests of the command
// controller on real project trees, one scene per case, each asked every
// test that the scene decides. The tests change nothing, so the printed tree
// is the same after asking.
#include "EditCommandsSupport.h"

#include "SElementGroup.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrack.h"

#include <functional>
#include <map>
#include <vector>

namespace {

using tf::test::EditCommandsFixture;

// Asks the command controller what it would allow, without running the edits themselves. The first
// test is driven by two tables: one maps a readable name to a question, the other pairs a scene
// with the answers expected for some of those names. For each scene a loop opens a fresh document,
// builds the scene, and then asks the questions the scene lists. The second test skips the tables
// and changes the selection step by step, with no Tick between a change and the question.
class EditCommandsEnableTest : public EditCommandsFixture {};

TEST_F(EditCommandsEnableTest, ScenesEnableExactlyTheirCommands)
{
    using Tests = std::map<std::string, std::function<bool()>>;
    // Commands() is called when a question is asked and not when the table is made, because the
    // loop replaces the document before each scene.
    const Tests tests = {
        {"crossfade", [&] { return Commands().CanCrossfade(); }},
        {"delete", [&] { return Commands().CanDelete(); }},
        {"cut or copy", [&] { return Commands().CanCutOrCopy(); }},
        {"any selection", [&] { return Commands().HasAnySelection(); }},
        {"selected markers", [&] { return Commands().HasSelectedMarkers(); }},
        {"paste", [&] { return Commands().CanPaste(); }},
        {"select to end", [&] { return Commands().CanSelectToEnd(); }},
        {"close gaps", [&] { return Commands().CanCloseGaps(); }},
        {"duplicate", [&] { return Commands().CanDuplicate(); }},
        {"razor", [&] { return Commands().CanRazorAtPlayhead(); }},
        {"trim", [&] { return Commands().CanTrimAtPlayhead(); }},
    };
    // Two tracks with an element each: the first over [0, 5), the second at b over [b, end).
    const auto twoTracks = [&](double b, double end) {
        const auto first = AddTrack("A");
        const auto second = AddTrack("B");
        // AddElement takes a start and a length, hence the subtraction: twoTracks(3.0, 4.0) gives
        // a second element of 1 s that lies wholly inside the first.
        SelectOnly({AddElement(*first, 0.0, 5.0), AddElement(*second, b, end - b)});
    };
    // Clipboard from a layer track of file one; selected: a layer track of file `selected` (0: none).
    const auto layers = [&](int selected) {
        SSoundFile* one = Wav("layer1.wav", 1.0);
        SSoundFile* two = Wav("layer2.wav", 1.0);
        // A failed ASSERT leaves only this lambda, not the test, so the loop below checks for a
        // fatal failure after each build.
        ASSERT_TRUE(one != nullptr && two != nullptr);
        one->SetLayerNumber(1);
        two->SetLayerNumber(2);
        const auto group = AddTrack("Cue", SSeqTrackBase::kUsageGroup);
        const auto first = AddTrack("Layer 1", SSeqTrackBase::kUsageAudio, group.get(), one);
        const auto second = AddTrack("Layer 2", SSeqTrackBase::kUsageAudio, group.get(), two);
        // The track given here decides where the clipboard may be pasted. The copied element
        // itself comes from the unrelated Scratch track, yet the scenes expect a paste onto Layer
        // 1 to be allowed and one onto Layer 2 to be refused.
        SApplicationController::Get()->PrepareElementClipboard(first.get());
        SElementPtr copy = AddElement(*AddTrack("Scratch"), 0.0, 1.0)->MakeCopy();
        SApplicationController::Get()->AddClipboardElement(copy, STime(0.0));
        if (selected == 1)
            first->SetSelected(true);
        if (selected == 2)
            second->SetSelected(true);
    };
    // The expected map holds just the answers a scene is about; questions it leaves out are not
    // asked, so a gap there says nothing about the command.
    struct Case {
        const char* scene;
        std::function<void()> build;
        std::map<std::string, bool> expected;
    };
    // The first two scenes sit on either side of the shortest overlap a crossfade accepts. The
    // first element ends at 5.0, so a start of 4.81 leaves 0.19 s, which is too short, and 4.8
    // leaves 0.2 s, which is enough.
    const Case cases[] = {
        {"overlap of 0.19 s on two tracks", [&] { twoTracks(4.81, 9.0); }, {{"crossfade", false}}},
        {"overlap of 0.2 s on two tracks", [&] { twoTracks(4.8, 9.0); }, {{"crossfade", true}, {"cut or copy", false}}},
        {"the later element ends inside the earlier", [&] { twoTracks(3.0, 4.0); }, {{"crossfade", false}}},
        {"two elements on one track",
         [&] {
             const auto track = AddTrack("A");
             // These overlap by a full second, from 4 to 5, so it is the shared track and not the
             // length that rules out the crossfade. The same shared track is what allows cut and
             // copy, refused above for two tracks.
             SelectOnly({AddElement(*track, 0.0, 5.0), AddElement(*track, 4.0, 5.0)});
         },
         {{"crossfade", false}, {"cut or copy", true}, {"close gaps", true}, {"duplicate", false}}},
        {"one marker",
         [&] {
             AddElement(*AddTrack("A"), 0.0, 5.0);
             AddMarker(2.0)->SetSelected(true);
         },
         {{"delete", true}, {"cut or copy", false}, {"any selection", true}, {"selected markers", true}}},
        {"a volume point alone",
         [&] {
             const auto track = AddTrack("A");
             AddElement(*track, 0.0, 5.0);
             // The element on this track stays unselected, so the point alone must be enough to
             // enable delete.
             track->GetVolumeTrack()->CreateParam(STime(1.0), 0.5f, false)->SetSelected(true);
         },
         {{"delete", true}, {"any selection", true}}},
        {"elements copied from a layer, nothing selected", [&] { layers(0); }, {{"paste", false}}},
        {"elements copied from a layer, that layer's track selected", [&] { layers(1); }, {{"paste", true}}},
        {"elements copied from a layer, another layer's track selected", [&] { layers(2); }, {{"paste", false}}},
        {"elements copied from a plain track, nothing selected",
         [&] {
             const auto track = AddTrack("A");
             SApplicationController::Get()->PrepareElementClipboard(track.get());
             // MakeCopy puts a separate element on the clipboard; the one on the track stays where
             // it is. With a plain source track no selected target is needed for a paste.
             SElementPtr copy = AddElement(*track, 0.0, 1.0)->MakeCopy();
             SApplicationController::Get()->AddClipboardElement(copy, STime(0.0));
         },
         {{"paste", true}}},
        {"the last element of every track selected",
         [&] {
             for (const char* name : {"A", "B"}) {
                 const auto track = AddTrack(name);
                 AddElement(*track, 0.0, 2.0);
                 // Nothing follows the element from 3 to 5 on either track, so selecting to the
                 // end would add nothing.
                 AddElement(*track, 3.0, 2.0)->SetSelected(true);
             }
         },
         {{"select to end", false}}},
        {"an element followed by another selected",
         [&] {
             const auto track = AddTrack("A");
             AddElement(*track, 0.0, 2.0)->SetSelected(true);
             AddElement(*track, 3.0, 2.0);
         },
         {{"select to end", true}}},
        {"playhead on a selected element's end",
         [&] {
             const auto track = AddTrack("A");
             AddFile(*track, Wav("a.wav", 2.0), 0.0)->SetSelected(true);
             // Starts at 2.5, after a gap, so that no neighbour lies under the playhead at 2.0
             // which trim could take instead.
             AddFile(*track, Wav("b.wav", 2.0), 2.5);
             SetPlayhead(2.0);
         },
         {{"razor", false}, {"trim", false}}},
        {"playhead inside a selected element",
         [&] {
             AddFile(*AddTrack("A"), Wav("a.wav", 2.0), 0.0)->SetSelected(true);
             SetPlayhead(1.0);
         },
         {{"razor", true}, {"trim", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        CloseDocument();
        // The clipboard survives closing a document, so without this an earlier scene's copy could
        // enable paste in a later one.
        SApplicationController::Get()->ClearClipboard();
        OpenDocument();
        c.build();
        // Stops the whole test when a scene could not be built, since its answers would mean
        // nothing.
        if (HasFatalFailure())
            return;
        Tick();
        const std::string before = Tree();
        for (const auto& [test, expected] : c.expected) {
            // Catches a misspelt name in a scene and reports it; at() on a missing key would throw
            // instead.
            ASSERT_EQ(tests.count(test), 1u) << test;
            EXPECT_EQ(tests.at(test)(), expected) << test;
        }
        EXPECT_EQ(Tree(), before) << "asking changed the project";
        // Holds for the building as well: the scenes are put together without leaving a step, so
        // one found here would come from asking.
        EXPECT_EQ(Steps(), 0);
    }
}

// The tests read the tree as it stands: a selection made a moment ago
// counts before its change messages are delivered, and one undone no more.
TEST_F(EditCommandsEnableTest, TestsFollowTheTreeBeforeTheMessagesArrive)
{
    const auto track = AddTrack("A");
    const SElementPtr a = AddElement(*track, 0.0, 2.0);
    const SElementPtr b = AddElement(*track, 3.0, 2.0);
    // Delivers the messages from building the tracks first, so that those still waiting at the
    // checks below come from the selection changes alone.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_FALSE(Commands().HasSelectedElements());
    a->SetSelected(true);
    EXPECT_TRUE(Commands().HasSelectedElements());
    // Duplicate wants exactly one element here: it is offered with a selected and withdrawn as
    // soon as b joins.
    EXPECT_TRUE(Commands().CanDuplicate());
    b->SetSelected(true);
    EXPECT_FALSE(Commands().CanDuplicate());
    // The answer is a count and not a yes or no, here one for each selected element.
    EXPECT_EQ(Commands().CanRippleDelete(), 2u);
    Commands().SelectAllElements(false);
    EXPECT_FALSE(Commands().CanDelete());
}

} // namespace
