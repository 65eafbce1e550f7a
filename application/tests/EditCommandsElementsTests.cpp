// The element edits of the Edit and Timeline menus on real project trees:
// each one named step (or none), compared as printed trees before and after
// undo; the clipboard across documents with real sound files.
#include "EditCommandsSupport.h"

#include "SApplicationController.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementFile.h"

#include <cmath>
#include <limits>

namespace {

using tf::test::EditCommandsFixture;

// Each test builds a small project through the fixture, selects something, lets Tick deliver what
// is waiting, runs one command and looks at the outcome. After an edit the tracks are mostly
// looked up again by name, so the checks read the project's present tree and not a pointer from
// before the edit. Step count and step label tell whether a command was recorded, and a refused
// command must leave the count alone. The clipboard belongs to the application controller and not
// to a document, which the last two tests rely on.
class EditCommandsElementsTest : public EditCommandsFixture {
protected:
    static double Start(const SElementPtr& element) { return element->GetStart().GetDoubleValue(); }
    static std::vector<double> Starts(const SSeqTrack& track)
    {
        std::vector<double> starts;
        // Rounded to whole milliseconds, so that a list can be compared with == although moved
        // starts carry floating-point error: 3.9999998 becomes 4.0.
        for (const SElementPtr& element : track.GetElements())
            starts.push_back(std::round(element->GetStart().GetDoubleValue() * 1000.0) / 1000.0);
        return starts;
    }
};

TEST_F(EditCommandsElementsTest, NudgesStopAtZeroAndMoveThePlayheadWithElementsOnly)
{
    const auto track = AddTrack("A");
    const SElementPtr element = AddElement(*track, 0.4, 2.0);
    SelectOnly({element});
    Tick();
    // Far from the element on purpose: a playhead that merely moved back with the nudge would end
    // at 4.0 or 4.6, and not at 0.
    SetPlayhead(5.0);
    // A full second would put the start at -0.6, so the move is cut to the 0.4 s there is.
    ASSERT_TRUE(Commands().NudgeBackOneSecond());
    Tick();
    EXPECT_NEAR(Start(Track("A")->GetElements().front()), 0.0, 1e-9) << "moved by 0.4 s only";
    EXPECT_NEAR(Playhead(), 0.0, 1e-9) << "the playhead goes to the element";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_NUDGE"));
    const int steps = Steps();
    EXPECT_FALSE(Commands().NudgeBackOneSecond()) << "at 0 already";
    // NaN compares false with every number, so a plain range check would let it through; the
    // command has to refuse it and leave no step.
    EXPECT_FALSE(Commands().NudgeSelection(STime(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(Steps(), steps);

    // Volume points move alone, and the playhead stays.
    Commands().SelectAllElements(false);
    // The element was deselected just before, which leaves this point as the whole selection once
    // it is selected.
    const SParamPtr point = Track("A")->GetVolumeTrack()->CreateParam(STime(2.0), 0.5f, false);
    ASSERT_TRUE(point);
    Commands().SelectParamOnly(point, true);
    Tick();
    SetPlayhead(7.0);
    ASSERT_TRUE(Commands().NudgeForwardOneSecond());
    Tick();
    // Read through the pointer held from before the nudge: the point itself must move from 2.0 to
    // 3.0, and not be replaced by another one.
    EXPECT_NEAR(point->GetStart().GetDoubleValue(), 3.0, 1e-9);
    EXPECT_NEAR(Playhead(), 7.0, 1e-9);
}

TEST_F(EditCommandsElementsTest, RazorTrimAndDeleteActWhereTheirRulesSay)
{
    const auto track = AddTrack("A");
    const SElementPtr first = AddFile(*track, Wav("a.wav", 2.0), 0.0);
    // The elements cover 0 to 2 and 3 to 5, with a gap of one second, so a playhead at 2.0 touches
    // the first element's end and nothing else.
    const SElementPtr second = AddFile(*track, Wav("b.wav", 2.0), 3.0);
    ASSERT_TRUE(first && second);
    SelectOnly({first});
    Tick();

    // On the end of the selected element the razor cuts nothing.
    SetPlayhead(2.0);
    EXPECT_FALSE(Commands().RazorAtPlayhead());
    EXPECT_EQ(Steps(), 0);

    // Trim takes the element under the playhead on the selected element's track, and selects it.
    SetPlayhead(4.0);
    // The selected element ends at 2.0, so it only names the track here; the element that gets
    // trimmed is the unselected one from 3 to 5.
    ASSERT_TRUE(Commands().TrimStartToPlayhead());
    Tick();
    const SElementPtr trimmed = Track("A")->GetElementAtTime(STime(4.5));
    ASSERT_TRUE(trimmed);
    EXPECT_NEAR(Start(trimmed), 4.0, 1e-6);
    EXPECT_TRUE(trimmed->IsSelected());
    EXPECT_NEAR(trimmed->GetEnd().GetDoubleValue(), 5.0, 1e-6) << "the end stays";
    // The start went from 3.0 to 4.0 under a fixed end, so the element now skips the first second
    // of its file.
    EXPECT_NEAR(dynamic_cast<SSeqElementFile&>(*trimmed).GetClipStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_TRIM_START"));
    SetPlayhead(4.5);
    ASSERT_TRUE(Commands().TrimEndToPlayhead());
    Tick();
    const SElementPtr ended = Track("A")->GetElementAtTime(STime(4.2));
    ASSERT_TRUE(ended);
    EXPECT_NEAR(ended->GetStart().GetDoubleValue(), 4.0, 1e-6);
    EXPECT_NEAR(ended->GetEnd().GetDoubleValue(), 4.5, 1e-6) << "cut once, at the playhead";
    // The clip end counts what is left out at the end of the file, not a position in it: the
    // element plays 1.0 to 1.5 of a 2 s file, which leaves 0.5.
    EXPECT_NEAR(dynamic_cast<SSeqElementFile&>(*ended).GetClipEnd().GetDoubleValue(), 0.5, 1e-6);

    // Delete: the volume points first, the elements the next time.
    const SParamPtr point = Track("A")->GetVolumeTrack()->CreateParam(STime(1.0), 0.5f, false);
    // Joins a selection that already holds both elements, the first from SelectOnly and the second
    // from the trim, so the delete has to choose between points and elements.
    point->SetSelected(true);
    Tick();
    const size_t elements = Track("A")->GetNumElements();
    ASSERT_TRUE(Commands().DeleteSelection());
    Tick();
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_DELETE"));
    EXPECT_EQ(Track("A")->GetNumElements(), elements);
    // The same call again: with the point gone, the elements are what is left to delete.
    ASSERT_TRUE(Commands().DeleteSelection());
    Tick();
    EXPECT_EQ(TopStep(), StepLabel("UNDO_BLOCK_DELETE"));
    EXPECT_EQ(Track("A")->GetNumElements(), elements - 2) << "both selected elements";
}

TEST_F(EditCommandsElementsTest, RippleDeleteOfOneLayerClosesTheGapOnEveryLayer)
{
    SSoundFile* one = Wav("layer1.wav", 1.0);
    SSoundFile* two = Wav("layer2.wav", 1.0);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    one->SetLayerNumber(1);
    two->SetLayerNumber(2);
    const auto group = AddTrack("Cue", SSeqTrackBase::kUsageGroup);
    SElementPtr middle;
    // Both layers get the same layout, 0 to 2, 3 to 5 and 6 to 8, but only the middle element of
    // L1 is kept for the selection.
    for (SSoundFile* file : {one, two}) {
        const auto layer = AddTrack(file == one ? "L1" : "L2", SSeqTrackBase::kUsageAudio, group.get(), file);
        AddElement(*layer, 0.0, 2.0);
        const SElementPtr element = AddElement(*layer, 3.0, 2.0);
        AddElement(*layer, 6.0, 2.0);
        if (file == one)
            middle = element;
    }
    SelectOnly({middle});
    Tick();
    const std::string before = Tree();
    ASSERT_TRUE(Commands().RippleDelete());
    Tick();
    for (const char* name : {"L1", "L2"}) {
        SCOPED_TRACE(name);
        // The last element moves from 6.0 to 4.0, by the 2 s length of the deleted one. The pauses
        // that were around it stay, so 2 s of silence remain after the first element.
        EXPECT_EQ(Starts(*Track(name)), (std::vector<double>{0.0, 4.0}));
    }
    // A single undo has to bring back both layers, so the edit of L2 must belong to the same step
    // as that of L1.
    ASSERT_TRUE(Commands().Undo());
    EXPECT_EQ(Tree(), before);
}

TEST_F(EditCommandsElementsTest, CrossfadeOfOverlappingElementsFadesBothOverTheOverlap)
{
    const SElementPtr a = AddFile(*AddTrack("A"), Wav("a.wav", 4.0), 0.0);
    const SElementPtr b = AddFile(*AddTrack("B"), Wav("b.wav", 4.0), 2.5);
    ASSERT_TRUE(a && b);
    // The later element is passed first: the side each fade goes to must follow from the times.
    // The elements cover 0 to 4 and 2.5 to 6.5, which overlap by 1.5 s.
    SelectOnly({b, a});
    Tick();
    ASSERT_TRUE(Commands().Crossfade());
    Tick();
    EXPECT_NEAR(Track("A")->GetElements().front()->GetRightFadeLength().GetDoubleValue(), 1.5, 1e-6);
    EXPECT_NEAR(Track("B")->GetElements().front()->GetLeftFadeLength().GetDoubleValue(), 1.5, 1e-6);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_CROSSFADE"));
}

TEST_F(EditCommandsElementsTest, CopyTakesTheFirstTrackAndPasteLandsAtThePlayheadInOneStep)
{
    const auto a = AddTrack("A");
    const auto b = AddTrack("B");
    const SElementPtr first = AddFile(*a, Wav("a.wav", 1.0), 1.0);
    const SElementPtr second = AddFile(*a, Wav("b.wav", 1.0), 3.0);
    const SElementPtr other = AddFile(*b, Wav("c.wav", 1.0), 0.0);
    SelectOnly({first, second, other});
    Tick();
    Commands().CopySelection(false);
    const SSeqTrack* clipboard = SApplicationController::Get()->GetElementClipboard();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->GetNumElements(), 2u) << "only the first element's track";
    EXPECT_EQ(Steps(), 0) << "a copy changes nothing";

    Commands().SelectAllElements(false);
    // Paste goes to the selected track, here a different one from the track that was copied.
    Track("B")->SetSelected(true);
    SetPlayhead(10.0);
    Tick();
    const std::string before = Tree();
    ASSERT_TRUE(Commands().Paste());
    Tick();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_PASTE"));
    // The first copied element lands on the playhead and the second keeps its distance: starts 1.0
    // and 3.0 become 10.0 and 12.0. The element at 0.0 was there before.
    EXPECT_EQ(Starts(*Track("B")), (std::vector<double>{0.0, 10.0, 12.0}));
    ASSERT_TRUE(Commands().Undo());
    EXPECT_EQ(Tree(), before) << "one undo takes the paste back";
}

// The clipboard holds its elements' files: closing the document they came
// from (and sweeping the files nothing uses) leaves them open, and a paste
// into another document plays them.
TEST_F(EditCommandsElementsTest, ACopyOutlivesItsDocument)
{
    SSoundFile* file = Wav("kept.wav", 1.0);
    ASSERT_NE(file, nullptr);
    // Copied while the document is open, so the file can be looked up later without touching the
    // old pointer.
    const SFileSpec spec = file->GetFile();
    SelectOnly({AddFile(*AddTrack("A"), file, 0.0)});
    Tick();
    Commands().CopySelection(false);
    CloseDocument();
    // Has to come after closing the document, whose element would otherwise keep the file in use
    // and hide whether the clipboard does.
    SSoundFileMgr::Get()->CloseFilesNoLongerReferenced();

    OpenDocument();
    const auto target = AddTrack("T");
    target->SetSelected(true);
    SetPlayhead(2.0);
    Tick();
    ASSERT_TRUE(Commands().Paste());
    Tick();
    const SElementPtr pasted = Track("T")->GetElementAtTime(STime(2.5));
    ASSERT_TRUE(pasted);
    SSoundFile* plays = pasted->GetSourceFile();
    ASSERT_NE(plays, nullptr);
    // The pasted element must share the sound file object the manager has for this path, and not
    // hold a second one.
    EXPECT_EQ(SSoundFileMgr::Get()->GetSoundFile(spec), plays) << "still the manager's open file";
    EXPECT_TRUE(plays->IsFileOpen());
    EXPECT_TRUE(SSoundFileMgr::Get()->IsSoundFileUsed(plays));
}

} // namespace
