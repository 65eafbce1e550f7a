// The document's controllers without a window: undo steps over real project
// trees (compared as printed by the project printer), the saved state, the
// audition, recommended lengths, selection by kind, the drop matrix,
// placeholders, zoom steps and the last document's clean-up.
#include "AudioTestFiles.h"
#include "SBroadcast.h"
#include "SCueInfo.h"
#include "SDocumentData.h"
#include "SDrawingScale.h"
#include "SElementMarker.h"
#include "SLanguageTypes.h"
#include "SMessageListener.h"
#include "SProjectTreePrinter.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "STNRApplicationController.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "SoundFileSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the transport in place of the engine: the playhead is a plain time.
class DocCtlRecordingSound : public STNRSoundController {
public:
    using STNRSoundController::STNRSoundController;
    bool IsPlaying() override { return playing; }
    // Keeps the flag the caller passed, so a test can tell playing up to a range end from plain
    // playing. Nothing advances the time while playing, so a test reads back exactly the time it
    // or the controller last set.
    bool Play(bool toRangeEnd) override
    {
        playing = true;
        playedToRangeEnd = toRangeEnd;
        return true;
    }
    bool Stop() override
    {
        playing = false;
        // Counts calls even when the transport is already idle. The audition table relies on this:
        // its first cases start from a stopped transport and still expect at least one stop.
        ++stops;
        return true;
    }
    STime GetTime() override { return time; }
    // Stores the time unchanged and ignores the second argument. There is no clamping here, so a
    // time that comes out as 0 after a negative request was limited by the controller under test.
    bool SetTime(const STime& t, bool) override
    {
        time = t;
        return true;
    }
    STime GetLength() override { return STime(600.0); }
    bool playing = false;
    bool playedToRangeEnd = false;
    int stops = 0;
    STime time{0.0};
};

// A library cue's description, single or multi-layer.
class DocCtlCue : public SCueInfo {
public:
    using SCueInfo::SetMLM;
};

// The program's document controller with the recording transport.
class DocCtlDocument : public STNRProjectController {
public:
    using STNRProjectController::STNRProjectController;
    // The base class must set itself up first, because the recording transport then replaces
    // whatever sound controller is in place. The raw pointer is taken before the move, since the
    // unique pointer is empty afterwards.
    void Initialize() override
    {
        STNRProjectController::Initialize();
        auto sound = std::make_unique<DocCtlRecordingSound>(GetProjectData());
        sound->SetProjectController(this);
        m_pSound = sound.get();
        SetSoundController(std::move(sound));
    }
    // Not owned: the base class receives the object through SetSoundController. The pointer stays
    // usable as long as this document keeps that sound controller, and it is null until Initialize
    // has run.
    DocCtlRecordingSound* m_pSound = nullptr;
};

// A document with three audio tracks of four 2 s elements each (at 0, 3, 6
// and 9 s), named after their places.
class DocumentControllersTest : public ::testing::Test {
protected:
    // Builds the state each test starts from: the string database, the preferences path, then the
    // project and its controller, and last the tracks. The tracks are added straight to the
    // project rather than through the command controller, and the undo stack is still empty when a
    // test begins, which several tests count on.
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_pProject = std::make_unique<SDocumentData>();
        // The controller works on a raw pointer to the project data, so the data must be created
        // before it and outlive it; TearDown releases the two in the opposite order.
        m_pDoc = std::make_unique<DocCtlDocument>(m_pProject.get());
        m_pDoc->Initialize();
        for (int t = 0; t < 3; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            track->SetName(SString::FromUTF8("Track " + std::to_string(t)));
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            for (int e = 0; e < 4; ++e) {
                // Starts are 3 s apart and lengths 2 s, which leaves a gap of 1 s between
                // neighbours. A slide of 0.5 s, as most tests use, therefore moves an element
                // without touching the next one: element 1 goes from 3-5 s to 3.5-5.5 s, and
                // element 2 begins at 6 s.
                SElementPtr element = track->CreateElement(SElementBase::kVantrelElement, STime(3.0 * e));
                ASSERT_TRUE(element);
                track->SetElementLength(element, STime(2.0));
            }
            // These are the track objects as first created. They stop being the project's own once
            // an undo or redo has replaced a track, so tests that go on after an undo look the
            // track up again with Track().
            m_Tracks.push_back(track);
        }
        SUserPrefs::Get()->SetAutoAudition(true);
    }
    void TearDown() override
    {
        // The controller goes before the project data it points to. The preferences are purged and
        // destroyed last, so that values set by one test do not reach the next.
        m_pDoc.reset();
        m_pProject.reset();
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
    }

    STNRCommandController& Commands() { return *m_pDoc->GetTNRCommandController(); }
    STNRUndoController& Undo() { return m_pDoc->GetUndoController(); }
    std::string Tree() const { return SProjectTreePrinter::PrintProject(*m_pProject); }
    // Track t as the project holds it now (undo and redo make new tracks).
    boost::shared_ptr<SSeqTrack> Track(int t) const
    {
        // The name is the one thing that identifies a track across undo, since both the object and
        // its position can change. This works as long as names stay unique and no test renames a
        // track. A name that is not found gives an empty pointer.
        const SString name = SString::FromUTF8("Track " + std::to_string(t));
        for (const SSeqTrackBasePtr& child : m_pProject->GetTrack()->GetChildTracks())
            if (child->GetName() == name)
                return boost::dynamic_pointer_cast<SSeqTrack>(child);
        return boost::shared_ptr<SSeqTrack>();
    }
    // Neither the track nor the index is checked, so the track must exist and n must be below its
    // element count, 0 to 3 in the fixture's tracks. The element belongs to the current track
    // object and should be fetched anew after an undo or redo.
    SElementPtr Element(int track, int n) const { return Track(track)->GetElements()[n]; }
    // Selects element n of the track alone.
    void Select(int track, int n)
    {
        // The old selection has to go first, because Slide moves whatever is selected on the
        // track. An element left over from an earlier step would move along and change the
        // expected tree.
        Commands().SelectAllElements(false);
        Element(track, n)->SetSelected(true);
    }
    // Slides the selected elements of the track by delta as one named step.
    bool Slide(int track, double delta) { return Commands().SlideElements(Track(track).get(), STime(delta)); }
    SString UndoLabel()
    {
        SString text;
        Undo().GetUndoLabel(text);
        return text;
    }

    tf::test::ScopedHome m_Home;
    tf::test::ScopedTempDir m_Dir;
    std::unique_ptr<SDocumentData> m_pProject;
    std::unique_ptr<DocCtlDocument> m_pDoc;
    std::vector<boost::shared_ptr<SSeqTrack>> m_Tracks;
};

TEST_F(DocumentControllersTest, UndoLabelsNameTheTopStep)
{
    SString text;
    // With an empty stack the call answers false but still fills in the bare word, so a menu entry
    // has a text even while it is disabled.
    EXPECT_FALSE(Undo().GetUndoLabel(text));
    EXPECT_EQ(text, SString(u"Undo"));
    EXPECT_FALSE(Undo().GetRedoLabel(text));
    EXPECT_EQ(text, SString(u"Redo"));
    Select(0, 1);
    ASSERT_TRUE(Slide(0, 0.5));
    EXPECT_TRUE(Undo().GetUndoLabel(text));
    EXPECT_EQ(text, SString(u"Undo ") + Commands().GetStepName("UNDO_BLOCK_MOVE"));
    // Guards the comparison above: if the step name had no text and came back as its key, both
    // sides would hold the key and the label check would still pass.
    EXPECT_NE(Commands().GetStepName("UNDO_BLOCK_MOVE"), SString(u"UNDO_BLOCK_MOVE"));
    ASSERT_TRUE(Undo().Undo());
    EXPECT_TRUE(Undo().GetRedoLabel(text));
    EXPECT_EQ(text, SString(u"Redo ") + Commands().GetStepName("UNDO_BLOCK_MOVE"));
}

TEST_F(DocumentControllersTest, UndoAndRedoRestoreTreeAndPlayhead)
{
    // The playhead stands at 4 s when the step is made and is moved to 20 s before both the undo
    // and the redo. Reading 4 s afterwards can then come only from the time kept with the step,
    // not from a playhead that nobody touched.
    m_pDoc->m_pSound->time = STime(4.0);
    Select(1, 2);
    const std::string before = Tree();
    ASSERT_TRUE(Slide(1, 0.5));
    const std::string after = Tree();
    // Without this check a slide that did nothing would make the tree comparisons below pass for
    // nothing.
    ASSERT_NE(before, after);
    m_pDoc->m_pSound->time = STime(20.0);
    ASSERT_TRUE(Undo().Undo());
    EXPECT_EQ(Tree(), before);
    EXPECT_DOUBLE_EQ(m_pDoc->m_pSound->time.GetDoubleValue(), 4.0);
    m_pDoc->m_pSound->time = STime(20.0);
    ASSERT_TRUE(Undo().Redo());
    EXPECT_EQ(Tree(), after);
    EXPECT_DOUBLE_EQ(m_pDoc->m_pSound->time.GetDoubleValue(), 4.0);
}

TEST_F(DocumentControllersTest, TwentyFirstStepDropsTheOldest)
{
    std::vector<std::string> trees; // before each step
    for (int i = 0; i < 21; ++i) {
        // The steps go round the three tracks, seven on each. The last element is used because
        // nothing follows it: seven slides of 0.25 s take it from 9 s to 10.75 s without meeting a
        // neighbour. The tree is recorded after the selection and before the slide, so trees[i] is
        // the state that undoing step i should bring back.
        Select(i % 3, 3);
        trees.push_back(Tree());
        ASSERT_TRUE(Slide(i % 3, 0.25)) << i;
    }
    EXPECT_EQ(Undo().GetUndoManager().GetStackSize(SUndoManager::kUndoStack), STNRUndoController::kCapacity);
    int undone = 0;
    // Undo answers false once the stack is empty, which ends the loop. Of the 21 steps, numbers 20
    // down to 1 are undone and step 0 remains applied, so the project ends at trees[1] and not at
    // trees[0].
    while (Undo().Undo())
        ++undone;
    EXPECT_EQ(undone, 20);
    // The first step can no longer be undone. Each step keeps the track it
    // slid, so the other tracks keep the selection of later steps.
    const auto unselected = [](std::string tree) {
        // Removes both forms of the mark, since a tree may print either value. The search restarts
        // from the front after each removal and ends because the text gets shorter every time.
        for (const char* mark : {" selected=1", " selected=0"})
            for (size_t at = tree.find(mark); at != std::string::npos; at = tree.find(mark))
                tree.erase(at, std::string(mark).size());
        return tree;
    };
    EXPECT_EQ(unselected(Tree()), unselected(trees[1]));
    // Step 0 is still applied and can't be taken back, so the project differs from its untouched
    // state although the undo stack is empty.
    EXPECT_TRUE(m_pDoc->HasUnsavedChanges());
}

TEST_F(DocumentControllersTest, NoOpEditsLeaveStackAndSavedStateAlone)
{
    // Each answers success or failure without changing the tree.
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"slide with nothing selected", [&] { return Commands().SlideSelectedElements(STime(1.0)); }},
        {"track onto its own place", [&] { return Commands().MoveTrack(m_Tracks[1], m_Tracks[0], true) || true; }},
        {"enable an enabled track", [&] { return Commands().SetTrackEnabled(m_Tracks[0], true) || true; }},
    };
    // Makes the first case true, a slide with nothing selected. It comes before the tree is
    // printed because the selection is part of the printed text.
    Commands().SelectAllElements(false);
    const std::string before = Tree();
    for (const auto& [name, edit] : cases) {
        // The result is dropped on purpose; what counts is the tree, the stack and the saved
        // state. The cases share one document, so the stack size of 0 also shows that none of the
        // earlier ones left a step behind.
        edit();
        EXPECT_EQ(Tree(), before) << name;
        EXPECT_EQ(Undo().GetUndoManager().GetStackSize(SUndoManager::kUndoStack), 0) << name;
        EXPECT_FALSE(m_pDoc->HasUnsavedChanges()) << name;
    }
}

TEST_F(DocumentControllersTest, SavedStateFollowsUndoPosition)
{
    Select(0, 0);
    ASSERT_TRUE(Slide(0, 0.5));
    EXPECT_TRUE(m_pDoc->HasUnsavedChanges());
    m_pDoc->DocumentSaved();
    EXPECT_FALSE(m_pDoc->HasUnsavedChanges());
    ASSERT_TRUE(Undo().Undo()); // back past the save
    EXPECT_TRUE(m_pDoc->HasUnsavedChanges());
    ASSERT_TRUE(Undo().Redo()); // back at the save
    EXPECT_FALSE(m_pDoc->HasUnsavedChanges());
    ASSERT_TRUE(Undo().Undo());
    const std::string tree = Tree();
    EXPECT_FALSE(Undo().Undo()); // nothing left: nothing changes
    EXPECT_EQ(Tree(), tree);
    EXPECT_TRUE(m_pDoc->HasUnsavedChanges());
    Select(2, 0);
    // The save was made after the slide on track 0, which at this point can be reached only by
    // redo. The new slide replaces that redo branch. Undoing it leads back to the state before
    // both slides, which was not the one saved, so the document still counts as changed.
    ASSERT_TRUE(Slide(2, 0.5)); // a new edit makes the saved state unreachable
    ASSERT_TRUE(Undo().Undo());
    EXPECT_TRUE(m_pDoc->HasUnsavedChanges());
}

TEST_F(DocumentControllersTest, TrackSwitchesAreStepsThatUndo)
{
    const std::string before = Tree();
    ASSERT_TRUE(Commands().SetTrackEnabled(Track(0), false));
    ASSERT_TRUE(Commands().SetTrackSolo(Track(1), true));
    // Selected directly on the element, which makes no undo step. It gives the lock something to
    // clear, and the stack size of 4 below counts just the enable, solo, lock and move commands.
    Element(2, 0)->SetSelected(true);
    ASSERT_TRUE(Commands().SetTrackLocked(Track(2), true));
    EXPECT_FALSE(Element(2, 0)->IsSelected()); // a locked track keeps nothing selected
    // Moving comes last so that the undo loop must put back the order of the tracks as well as
    // their switches. Track() finds them by name whatever their order.
    ASSERT_TRUE(Commands().MoveTrack(Track(0), Track(2), true));
    EXPECT_EQ(Undo().GetUndoManager().GetStackSize(SUndoManager::kUndoStack), 4);
    while (Undo().Undo()) {
    }
    EXPECT_EQ(Tree(), before);
}

// ---- Audition

TEST_F(DocumentControllersTest, AuditionTable)
{
    struct Case {
        const char* name;
        double t1, t2;
        bool onlyWhenStopped, playing, setting;
        bool started;
        double start; // playhead afterwards
        bool ranged;
    };
    const Case cases[] = {
        {"t1 below 2 s starts at 0", 1.0, 4.0, true, false, true, true, 0.0, true},
        {"starts 2 s early with a range", 10.0, 13.0, true, false, true, true, 8.0, true},
        {"t2 = 0 sets no range", 10.0, 0.0, true, false, true, true, 8.0, false},
        {"playing: no range", 10.0, 13.0, false, true, true, true, 8.0, false},
        {"only when stopped while playing", 10.0, 13.0, true, true, true, false, 30.0, false},
        {"setting off", 10.0, 13.0, false, false, false, false, 30.0, false},
    };
    for (const Case& c : cases) {
        DocCtlRecordingSound& sound = *m_pDoc->m_pSound;
        // One document serves all cases, so everything a case can change is reset first. The
        // playhead is parked at 30 s, a place no audition here leads to: a case that still reads
        // 30 afterwards was not started.
        sound.playing = c.playing;
        sound.time = STime(30.0);
        sound.stops = 0;
        sound.playedToRangeEnd = false;
        SUserPrefs::Get()->SetAutoAudition(c.setting);
        EXPECT_EQ(Commands().AutoAudition(STime(c.t1), STime(c.t2), c.onlyWhenStopped), c.started) << c.name;
        // The start is 2 s before t1 but not below 0: t1 = 10 gives 8, while t1 = 1 would give -1
        // and is held at 0.
        EXPECT_DOUBLE_EQ(sound.time.GetDoubleValue(), c.start) << c.name;
        // A refused audition leaves the transport as it was. With "only when stopped while
        // playing" it goes on playing, is not stopped and stays at 30 s; with the setting off it
        // stays idle.
        EXPECT_EQ(sound.playing, c.started || c.playing) << c.name;
        EXPECT_EQ(sound.stops > 0, c.started) << c.name;
        // Playing to a range end needs both a t2 other than 0 and a transport that was stopped.
        // The start at 8 s is the same with or without a range.
        EXPECT_EQ(sound.playedToRangeEnd, c.ranged) << c.name;
    }
}

// ---- Recommended length

TEST_F(DocumentControllersTest, RecommendedLengthTable)
{
    SSeqTrackBasePtr markerTrack = m_pProject->GetMasterMarkerTrack();
    auto* markers = dynamic_cast<SSeqTrackEdit*>(markerTrack.get());
    ASSERT_NE(markers, nullptr);
    SSnapMgr& snaps = m_pDoc->GetSnapMgr();
    // Registers under a number chosen here, and the check that follows makes sure the same number
    // came back, since the snap points below are added in its name.
    const SSnapMgr::ClientId client = snaps.Register(kSnapGlobal, 77);
    ASSERT_EQ(client, 77u);
    const STime fallback(30.0);

    EXPECT_DOUBLE_EQ(Commands().GetRecommendedElementLength(STime(5.0), fallback).GetDoubleValue(), 30.0)
        << "nothing to fit to";
    // From a start of 5.0 s this point is 0.3 s away, under the limit of 0.5 s, so the fallback of
    // 30 s still holds.
    ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(5.3))));
    EXPECT_DOUBLE_EQ(Commands().GetRecommendedElementLength(STime(5.0), fallback).GetDoubleValue(), 30.0)
        << "a snap point under 0.5 s is skipped";
    // This point lies exactly 0.5 s after the start and shows that the limit itself is included.
    // The one at 9.0 s would give 4 s and must lose to the nearer one.
    ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(5.5))));
    ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(9.0))));
    EXPECT_NEAR(Commands().GetRecommendedElementLength(STime(5.0), fallback).GetDoubleValue(), 0.5, 1e-6)
        << "the first point at 0.5 s counts";

    // The "Music In" marker lies nearer to the start, 2 s away against 12 s, so a search that took
    // the first marker of any type would answer 2. The snap points at 5.5 and 9.0 s remain in
    // place and would give 0.5 s.
    SElementPtr in = markers->CreateElement(SElementBase::kMarkerElement, STime(7.0));
    ASSERT_TRUE(in);
    dynamic_cast<SElementMarker&>(*in).SetMarkerType(SElementMarker::kMarkerMusicIn);
    SElementPtr out = markers->CreateElement(SElementBase::kMarkerElement, STime(17.0));
    ASSERT_TRUE(out);
    dynamic_cast<SElementMarker&>(*out).SetMarkerType(SElementMarker::kMarkerMusicOut);
    EXPECT_NEAR(Commands().GetRecommendedElementLength(STime(5.0), fallback).GetDoubleValue(), 12.0, 1e-6)
        << "\"Music Out\" wins over snap points; \"Music In\" is ignored";
    // From 18 s the "Music Out" marker at 17 s and all the snap points lie behind the start, so
    // the fallback is used again.
    EXPECT_NEAR(Commands().GetRecommendedElementLength(STime(18.0), fallback).GetDoubleValue(), 30.0, 1e-6)
        << "a marker before the start does not count";
}

// ---- Selection by kind

TEST_F(DocumentControllersTest, SelectionOperationsClearTheOtherKinds)
{
    SSeqTrackBasePtr markerTrack = m_pProject->GetMasterMarkerTrack();
    auto* markers = dynamic_cast<SSeqTrackEdit*>(markerTrack.get());
    ASSERT_NE(markers, nullptr);
    SElementPtr m1 = markers->CreateElement(SElementBase::kMarkerElement, STime(1.0));
    SElementPtr m2 = markers->CreateElement(SElementBase::kMarkerElement, STime(2.0));
    ASSERT_TRUE(m1 && m2);
    struct Case {
        const char* name;
        std::function<void()> op;
        std::vector<bool> elements; // 0/0, 0/1, 1/0
        std::vector<bool> markers;  // m1, m2
    };
    // Each case starts with element 0/0 and marker m2 selected. An "only" operation clears the
    // other kind and adds to its own, so choosing marker m1 leaves m1 and m2 selected and no
    // element. An "exclusive" one also clears the rest of its own kind, leaving m1 alone. The
    // third case picks an element that is already selected: the elements stay as they are, but the
    // marker is still cleared.
    const std::vector<Case> cases = {
        {"element only keeps other elements",
         [&] { Commands().SelectElementOnly(Element(1, 0), true); },
         {true, false, true},
         {false, false}},
        {"element exclusive",
         [&] { Commands().SelectElementExclusive(Element(0, 1), true); },
         {false, true, false},
         {false, false}},
        {"element exclusive at its state changes no element",
         [&] { Commands().SelectElementExclusive(Element(0, 0), true); },
         {true, false, false},
         {false, false}},
        {"marker only clears elements",
         [&] { Commands().SelectMarkerOnly(m1, true); },
         {false, false, false},
         {true, true}},
        {"marker exclusive", [&] { Commands().SelectMarkerExclusive(m1, true); }, {false, false, false}, {true, false}},
        {"toggle element",
         [&] { Commands().ToggleElementSelection(Element(0, 1)); },
         {true, true, false},
         {false, false}},
        {"track elements", [&] { Commands().SelectTrackElements(m_Tracks[1]); }, {true, false, true}, {false, false}},
        {"track elements in range",
         [&] { Commands().SelectTrackElementsInRange(m_Tracks[1]); },
         {false, false, true},
         {false, false}},
    };
    for (const Case& c : cases) {
        // Start: element 0/0 and marker m2 selected.
        Commands().SelectAllElements(false);
        // Cleared by hand because the marker cases leave m1 selected, and the next case must not
        // inherit that.
        m1->SetSelected(false);
        Element(0, 0)->SetSelected(true);
        m2->SetSelected(true);
        c.op();
        EXPECT_EQ(Element(0, 0)->IsSelected(), c.elements[0]) << c.name;
        EXPECT_EQ(Element(0, 1)->IsSelected(), c.elements[1]) << c.name;
        EXPECT_EQ(Element(1, 0)->IsSelected(), c.elements[2]) << c.name;
        EXPECT_EQ(m1->IsSelected(), c.markers[0]) << c.name;
        EXPECT_EQ(m2->IsSelected(), c.markers[1]) << c.name;
    }
}

// ---- Drops

TEST_F(DocumentControllersTest, DropMatrix)
{
    const auto wav = m_Dir.path() / "drop.wav";
    tf::test::writeAudioFile(wav, tf::test::makeNoise(1, 44100, 44100, 16, 3), "wav");
    SSoundFile plain, parent, layer;
    // The files are opened from one and the same path, so the cases can't pass by comparing names.
    // The plain file is refused by a group made for the parent file although both read the same
    // audio.
    ASSERT_EQ(plain.Open(SFileSpec(SString::FromUTF8(wav.string()))), 0);
    ASSERT_EQ(parent.Open(SFileSpec(SString::FromUTF8(wav.string()))), 0);
    ASSERT_EQ(layer.Open(SFileSpec(SString::FromUTF8(wav.string()))), 0);
    layer.SetLayerNumber(1);
    SSoundFilePtr layerShared(new SSoundFile);
    layerShared->SetLayerNumber(1);
    // A layer in this list is what sets the parent apart from the plain file: the plain one may go
    // on an ordinary audio track, the parent may not.
    parent.GetCreateFileVector()->push_back(layerShared);

    boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, &parent));
    ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(group));
    boost::shared_ptr<SSeqTrack> layerTrack(new SSeqTrack(SSeqTrackBase::kUsageAudio, layerShared.get()));
    ASSERT_TRUE(group->AddChildTrack(layerTrack));
    ASSERT_TRUE(layerTrack->IsLayerTrack());
    boost::shared_ptr<SSeqTrack> otherGroup(new SSeqTrack(SSeqTrackBase::kUsageGroup, &plain));
    SSeqTrackBase* audio = m_Tracks[0].get();
    SSeqTrackBase* markers = m_pProject->GetMasterMarkerTrack().get();

    DocCtlCue single, multi;
    multi.SetMLM(true);
    struct Case {
        const char* name;
        bool got, want;
    };
    // The calls run while the table is being built, and the loop below merely compares. Having no
    // target track accepts any cue, file or track, a multi-layer cue included, whereas a missing
    // cue or track is refused even on a track that would accept one. The marker track refuses
    // everything tried on it.
    const Case cases[] = {
        {"cue none", STNRCommandController::CanDropCueOnTrack(&single, nullptr), true},
        {"no cue", STNRCommandController::CanDropCueOnTrack(nullptr, audio), false},
        {"cue audio", STNRCommandController::CanDropCueOnTrack(&single, audio), true},
        {"multi-layer cue audio", STNRCommandController::CanDropCueOnTrack(&multi, audio), false},
        {"multi-layer cue none", STNRCommandController::CanDropCueOnTrack(&multi, nullptr), true},
        {"cue layer", STNRCommandController::CanDropCueOnTrack(&single, layerTrack.get()), false},
        {"cue markers", STNRCommandController::CanDropCueOnTrack(&single, markers), false},
        {"file none", STNRCommandController::CanDropFileOnTrack(&plain, nullptr), true},
        {"file audio", STNRCommandController::CanDropFileOnTrack(&plain, audio), true},
        {"parent file audio", STNRCommandController::CanDropFileOnTrack(&parent, audio), false},
        {"file layer", STNRCommandController::CanDropFileOnTrack(&plain, layerTrack.get()), false},
        {"own file group", STNRCommandController::CanDropFileOnTrack(&parent, group.get()), true},
        {"other file group", STNRCommandController::CanDropFileOnTrack(&plain, group.get()), false},
        {"file markers", STNRCommandController::CanDropFileOnTrack(&plain, markers), false},
        {"track none", STNRCommandController::CanDropTrackOnTrack(audio, nullptr, false), true},
        {"no track", STNRCommandController::CanDropTrackOnTrack(nullptr, audio, false), false},
        {"audio on audio", STNRCommandController::CanDropTrackOnTrack(m_Tracks[1].get(), audio, false), true},
        {"group on its group", STNRCommandController::CanDropTrackOnTrack(group.get(), group.get(), false), true},
        {"group on other group", STNRCommandController::CanDropTrackOnTrack(otherGroup.get(), group.get(), false),
         false},
        {"audio on group", STNRCommandController::CanDropTrackOnTrack(audio, group.get(), false), false},
        {"group on audio", STNRCommandController::CanDropTrackOnTrack(group.get(), audio, false), false},
        {"layer on its layer, same file",
         STNRCommandController::CanDropTrackOnTrack(layerTrack.get(), layerTrack.get(), true), true},
        {"group on its layer", STNRCommandController::CanDropTrackOnTrack(group.get(), layerTrack.get(), false), true},
        {"layer on markers", STNRCommandController::CanDropTrackOnTrack(layerTrack.get(), markers, false), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    // The group and its layer track were built on sound files that live in this function, while
    // the project lives until TearDown. They are taken out here so that the project holds no track
    // pointing to a file that is gone.
    group->ClearChildTracks();
    m_pProject->GetTrack()->DetachChildTrack(group);
}

// ---- Placeholders

TEST_F(DocumentControllersTest, PlaceholderCases)
{
    // With no track selected the placeholder has no track to go to and must make its own. The tree
    // is printed afterwards, so the deselection doesn't count as a difference when the undo is
    // compared.
    Commands().DeselectSelectedTracks();
    const std::string before = Tree();
    const size_t tracks = m_pProject->GetTrack()->GetChildTracks().size();
    // The fixture's last elements end at 11 s, so at 20 s every track is free and the second half
    // can place its element on an existing track.
    m_pDoc->m_pSound->time = STime(20.0);
    SUserPrefs::Get()->SetZVDefaultLength(30.0);
    // Nothing selected: a new audio track at the end.
    ASSERT_TRUE(Commands().AddPlaceholder());
    const SSeqTrackBaseVector& children = m_pProject->GetTrack()->GetChildTracks();
    ASSERT_EQ(children.size(), tracks + 1);
    auto* added = dynamic_cast<SSeqTrackEdit*>(children.back().get());
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->GetNumElements(), 1u);
    const SElementPtr element = added->GetElements()[0];
    EXPECT_EQ(element->GetName(false), SString(u"Placeholder"));
    EXPECT_TRUE(element->IsSelected());
    EXPECT_NEAR(element->GetStart().GetDoubleValue(), 20.0, 1e-6);
    EXPECT_NEAR(element->GetDuration().GetDoubleValue(), 30.0, 1e-6);
    // One undo takes the element and its track.
    ASSERT_TRUE(Undo().Undo());
    // Making the track and placing the element form one step. Were they two, a single undo would
    // leave an empty track in the tree.
    EXPECT_EQ(Tree(), before);

    // Under a "Music Out" 10 s on, on the selected track where it is free.
    SSeqTrackBasePtr markerTrack = m_pProject->GetMasterMarkerTrack();
    SElementPtr out =
        dynamic_cast<SSeqTrackEdit&>(*markerTrack).CreateElement(SElementBase::kMarkerElement, STime(30.0));
    dynamic_cast<SElementMarker&>(*out).SetMarkerType(SElementMarker::kMarkerMusicOut);
    // Looked up by name because the undo above may have replaced the track objects. The marker at
    // 30 s is 10 s from the playhead at 20 s, so the length becomes 10 and not the default 30. The
    // number of tracks stays the same, and Track 1 goes from four elements to five.
    Track(1)->SetSelected(true);
    ASSERT_TRUE(Commands().AddPlaceholder());
    EXPECT_EQ(m_pProject->GetTrack()->GetChildTracks().size(), tracks);
    ASSERT_EQ(Track(1)->GetNumElements(), 5u);
    EXPECT_NEAR(Track(1)->GetElements().back()->GetDuration().GetDoubleValue(), 10.0, 1e-6);
}

// ---- Zoom and view settings

TEST_F(DocumentControllersTest, ZoomSteps)
{
    STNRViewController& view = m_pDoc->GetViewController();
    // Without a bound view nothing fits: steps of ten.
    struct Step {
        uint32_t from, in, out;
    };
    // Zooming in goes to the next multiple of ten above, zooming out to the next one below: 37
    // gives 40 and 30, while 40, already a multiple, gives 50 and 30. The ends hold: 100 stays at
    // 100, and 0 stays at 0 instead of wrapping round in the unsigned type.
    for (const Step& s :
         {Step{37, 40, 30}, Step{95, 100, 90}, Step{100, 100, 90}, Step{40, 50, 30}, Step{5, 10, 0}, Step{0, 10, 0}}) {
        EXPECT_EQ(view.CalcZoomIn(s.from), s.in) << s.from;
        EXPECT_EQ(view.CalcZoomOut(s.from), s.out) << s.from;
    }
    // A bound scale: the zoom at which the project fills the view is taken
    // when it lies strictly between the steps.
    SDrawingScale scale;
    scale.SetMaxRange(STime(0.0), STime(600.0));
    view.SetElementsScale(&scale);
    const STime length = m_pProject->GetProjectLength();
    const uint32_t fit =
        scale.CalcZoomForRange(m_pProject->GetLeftEdgeOffset(), m_pProject->GetLeftEdgeOffset() + length);
    ASSERT_NE(fit, SDrawingScale::kNoFittingZoom);
    // A fit on a multiple of ten could not lie strictly between two steps, and the checks below
    // would prove nothing. With a fit of 63, for example, zooming in from 62 stops at 63 and from
    // there goes to 70; zooming out from 64 stops at 63 and then goes to 60.
    ASSERT_GT(fit % 10, 0u) << "choose a project whose fit is not a multiple of ten";
    EXPECT_EQ(view.CalcZoomIn(fit - 1), fit);
    EXPECT_EQ(view.CalcZoomIn(fit), (fit / 10 + 1) * 10) << "at the fit: the next step";
    EXPECT_EQ(view.CalcZoomOut(fit + 1), fit);
    EXPECT_EQ(view.CalcZoomOut(fit), (fit / 10) * 10) << "at the fit: the step below";
    // The scale is a local object and the view controller outlives it, so the binding is undone
    // before the function ends.
    view.SetElementsScale(nullptr);
}

TEST_F(DocumentControllersTest, ProjectZoomLivesInRootViewSettings)
{
    STNRViewController& view = m_pDoc->GetViewController();
    ASSERT_NE(m_pProject->GetTrack()->GetViewExtras(), nullptr);
    view.SetRootTrackViewValue(42);
    EXPECT_EQ(view.GetRootTrackViewValue(), 42u);

    SProjectData plain; // makes no view settings
    STNRProjectController other(&plain);
    other.Initialize();
    EXPECT_EQ(other.GetViewController().GetRootTrackViewValue(), 75u);
    // Without view settings on the root track there is nowhere to keep the value: the write is
    // dropped without an error, and reading goes on giving the default of 75.
    other.GetViewController().SetRootTrackViewValue(42);
    EXPECT_EQ(other.GetViewController().GetRootTrackViewValue(), 75u);
}

TEST_F(DocumentControllersTest, PlayheadDragPausesAndResumes)
{
    STNRViewController& view = m_pDoc->GetViewController();
    DocCtlRecordingSound& sound = *m_pDoc->m_pSound;
    const STime negative(-3.0);
    // The recording transport does not clamp, so the 0 for a negative time is the controller's
    // doing. A null position is accepted as well and gives 0 here.
    EXPECT_DOUBLE_EQ(view.SetPlayheadPosition(&negative).GetDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(view.SetPlayheadPosition(nullptr).GetDoubleValue(), 0.0);
    sound.playing = true;
    // The flag tells whether the drag has ended. A move with false pauses a running transport, and
    // the next one with true sets the final time and resumes, because the controller remembers
    // that it was playing.
    view.SetPlayTime(STime(5.0), false);
    EXPECT_FALSE(sound.playing);
    view.SetPlayTime(STime(6.0), true);
    EXPECT_TRUE(sound.playing);
    EXPECT_DOUBLE_EQ(sound.time.GetDoubleValue(), 6.0);
    sound.playing = false;
    view.SetPlayTime(STime(7.0), true);
    EXPECT_FALSE(sound.playing) << "a move while stopped never starts playback";
    view.ScrubToTime(STime(8.0));
    EXPECT_TRUE(view.IsGhostPlayheadActive());
    EXPECT_DOUBLE_EQ(sound.time.GetDoubleValue(), 8.0);
}

// ---- The last document

class DocCtlStartAndLength : public SMessageListener {
public:
    bool OnTempestoStartAndLength(const STime& start, const STime& length) override
    {
        // Each message is kept in order, so a test can check how often it came as well as its
        // values.
        heard.emplace_back(start.GetDoubleValue(), length.GetDoubleValue());
        return true;
    }
    std::vector<std::pair<double, double>> heard;
};

// Two documents share the bin's sound files and the element clipboard: only
// the last to close gives them up, a second after it reset the music-search
// start and length, on a timer (the message thread does not wait for it); a
// document opened within that second keeps them. The music-search mode's own
// file stays open.
TEST(DocumentControllersLastDocumentTest, CleanUpRunsWhenTheLastDocumentCloses)
{
    tf::test::ScopedHome home;
    tf::test::ScopedTempDir dir;
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SUserPrefs::Get()->SetZVDefaultLength(25.0);
    // The count covers the whole process. A document left open by another test would keep the
    // last-document clean-up from running, so the test stops here rather than fail later for an
    // unclear reason. It also does without the fixture, which would hold a document of its own.
    ASSERT_EQ(STNRProjectController::GetLiveCount(), 0u) << "no document may be open before";
    SApplicationController::SetInstance(new STNRApplicationController);
    SSoundFileMgr* files = SSoundFileMgr::Get();
    const SFileSpec binFile = tf::test::WriteNoiseWav(dir.path() / "bin.wav", 4410, 5);
    const SFileSpec modeFile = tf::test::WriteNoiseWav(dir.path() / "mode.wav", 4410, 5);
    ASSERT_EQ(files->ImportSpec(binFile, false), 0);
    // The exclusive usage flag is the difference that matters between this file and the one
    // imported into the bin: it must still be open after the clean-up has closed the other.
    ASSERT_EQ(files->OpenFile(nullptr, modeFile, nullptr, SSoundFileMgr::kLayersOptional,
                              SSoundFileFlags(SSoundFileFlags::kExclusiveUsage), SStretchSettings()),
              0);
    SSeqTrack copiedFrom(SSeqTrackBase::kUsageAudio, nullptr);
    SElementPtr copied = copiedFrom.CreateElement(SElementBase::kVantrelElement, STime(0.0));
    ASSERT_TRUE(copied);
    SApplicationController::Get()->PrepareElementClipboard(&copiedFrom);
    SApplicationController::Get()->AddClipboardElement(copied, STime(0.0));
    ASSERT_TRUE(SApplicationController::Get()->IsPasteDataAvailable());

    DocCtlStartAndLength listener;
    // Declared before the controllers, which hold pointers to them. The second one is used again
    // for the third document once its first controller is gone.
    SDocumentData firstData, secondData;
    auto first = std::make_unique<STNRProjectController>(&firstData);
    auto second = std::make_unique<STNRProjectController>(&secondData);
    first->Initialize();
    second->Initialize();
    EXPECT_EQ(STNRProjectController::GetLiveCount(), 2u);
    first.reset();
    EXPECT_TRUE(listener.heard.empty()) << "a document is still open";
    EXPECT_NE(files->GetSoundFile(binFile), nullptr);
    EXPECT_TRUE(SApplicationController::Get()->IsPasteDataAvailable());

    // Until the pause is over, the message thread runs on; the files and the clipboard stay meanwhile.
    const auto pump = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        // Runs the message loop in slices of 10 ms, since timers fire only while messages are
        // being dispatched. It ends early when the condition holds, and the condition is asked
        // once more at the end so that a change made in the last slice counts.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return done();
    };
    const auto closing = std::chrono::steady_clock::now();
    second.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing,
              std::chrono::milliseconds(STNRProjectController::kLastDocumentPauseMs))
        << "closing the last document waits on the message thread";
    EXPECT_EQ(STNRProjectController::GetLiveCount(), 0u);
    // The message has arrived before any message loop was run here, so the reset of start and
    // length is part of closing and does not wait for the timer. The length of 25 s is the default
    // set in the preferences above.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.heard[0].first, 0.0);
    EXPECT_DOUBLE_EQ(listener.heard[0].second, 25.0);
    EXPECT_NE(files->GetSoundFile(binFile), nullptr) << "closed before the pause";

    // A document opened within the pause keeps the files and the clipboard past it.
    auto third = std::make_unique<STNRProjectController>(&secondData);
    third->Initialize();
    // Waits 300 ms longer than the pause for something that must not happen. A false answer means
    // that the timer had time to fire and the file is still open, because a document was live
    // again.
    EXPECT_FALSE(pump([&] { return files->GetSoundFile(binFile) == nullptr; },
                      std::chrono::milliseconds(STNRProjectController::kLastDocumentPauseMs + 300)));
    EXPECT_TRUE(SApplicationController::Get()->IsPasteDataAvailable());

    // Taken before the close so that the measured time covers the whole pause. The 10 s below are
    // just an upper bound for a slow machine; the wait ends as soon as the file is gone. With a
    // pause of 1000 ms at least 750 ms must have passed.
    const auto closingThird = std::chrono::steady_clock::now();
    third.reset();
    ASSERT_TRUE(pump([&] { return files->GetSoundFile(binFile) == nullptr; }, std::chrono::seconds(10)))
        << "the documents' files are closed";
    // After the pause (JUCE's timers may fire a little early).
    EXPECT_GE(std::chrono::steady_clock::now() - closingThird,
              std::chrono::milliseconds(STNRProjectController::kLastDocumentPauseMs * 3 / 4));
    EXPECT_NE(files->GetSoundFile(modeFile), nullptr) << "the music-search mode keeps its own";
    EXPECT_FALSE(SApplicationController::Get()->IsPasteDataAvailable());

    // There is no TearDown here, so the shared objects are destroyed by hand. The files pointer
    // must not be used after the manager is destroyed, and the checks on it are therefore done by
    // now.
    SApplicationController::Destroy();
    SSoundFileMgr::Destroy();
    SUserPrefs::Get()->Purge();
    SUserPrefs::Destroy();
}

} // namespace
