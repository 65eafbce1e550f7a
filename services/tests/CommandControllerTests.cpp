// The command controller's insertions on a project of a real document
// controller, with cues from the generated library of the sound-file
// manager's tests and a stand-in of the sound controller that records the
// transport instead of playing. Every command also runs as an undo step:
// undoing it must give back the printed tree from before, redoing it the
// tree from after.
#include "CommandControllerTestSupport.h"
#include "SoundFileMgrTestSupport.h"

#include "SCommandController.h"
#include "SCommandUndo.h"
#include "SCueInfo.h"
#include "SElementFactory.h"
#include "SExportController.h"
#include "SFileChooser.h"
#include "SLibraryMgr.h"
#include "SMediaController.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementFile.h"
#include "SSoundController.h"
#include "SStretchSettings.h"
#include "SUndoManager.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// Each test drives the command controller of a fresh document, either directly or as a step of
// m_pUndo, and judges the outcome by the printed tree, the raw track and element objects and what
// the recording sound controller noted. Raw pointers taken from the project hold only until the
// next undo or redo, which puts copies in place of the old objects.
class CommandControllerTest : public SoundFileMgrFixture {
protected:
    // The order matters. The document keeps a pointer to the project data, so the data is made
    // first, and the undo wrapper dereferences the command controller, which exists only once
    // Initialize has set it. The base fixture comes first because the helpers below use its
    // sound-file manager and home directory.
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        juce::MessageManager::getInstance();
        m_pProject = std::make_unique<SProjectData>();
        m_pDocument = std::make_unique<Document>(m_pProject.get());
        m_pDocument->Initialize();
        m_pUndo = std::make_unique<SCommandUndo>(*C(), m_Manager);
    }
    // Takes things down against the order of SetUp. The undo wrapper refers to the command
    // controller and goes before the document; the recorded steps are cleared while document and
    // project still exist; the document goes before the project data it points to.
    void TearDown() override
    {
        m_pUndo.reset();
        m_Manager.ClearUndo();
        m_pDocument.reset();
        m_pProject.reset();
        Tick();
        SMediaMgr::Destroy();
        SoundFileMgrFixture::TearDown();
    }

    // The cast is unchecked and holds because Document::Initialize installs a Commands object. A
    // document set up in another way would make this undefined behaviour.
    Commands* C() { return static_cast<Commands*>(m_pDocument->GetCommandController()); }
    // The document's sound controller owns this object, so the pointer is good only while the
    // document lives and keeps that controller.
    RecordingSound* Sound() { return m_pDocument->m_pSound; }
    SProjectData& P() { return *m_pProject; }
    // States are compared as printed text and not by address, so a tree rebuilt from copies by
    // undo or redo can equal the tree from before.
    std::string Tree()
    {
        Tick();
        return SProjectTreePrinter::PrintProject(P());
    }
    SSeqTrack* Master() { return P().GetTrack().get(); }
    // The direct children of the master track of the usage, in order.
    std::vector<SSeqTrack*> Tracks(uint32_t usage)
    {
        // The usage may join several bits, as the clean insert test does with group and audio. A
        // matching child that is no SSeqTrack would enter the list as a null pointer, since the
        // result of the cast is not filtered.
        std::vector<SSeqTrack*> out;
        for (const SSeqTrackBasePtr& child : Master()->GetChildTracks())
            if (child->IsUsage(usage))
                out.push_back(dynamic_cast<SSeqTrack*>(child.get()));
        return out;
    }
    // The first audio track in the master track's order, looked up anew on each call, so it finds
    // the current copy after an undo. A new audio track placed in front would be returned instead,
    // and with no audio track at all front() would be undefined.
    SSeqTrack* DefaultAudio() { return Tracks(SSeqTrackBase::kUsageAudio).front(); }
    // A null track gives a readable text, so a failed lookup shows up as a mismatch of names and
    // not as a crash.
    static std::string Name(const SSeqTrackBase* track) { return track ? track->GetName().ToUTF8() : "<none>"; }

    // Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
    // failed lookup the test is marked as failed but goes on with the cue info as it is.
    SCueInfo Cue(long id)
    {
        SCueInfo cue;
        EXPECT_TRUE(SLibraryMgr::Get()->GetCueFromID(id, cue));
        return cue;
    }
    // A sound file of the manager: a plain WAV tone of the given length.
    SSoundFile* Tone(const std::string& name, double seconds, uint32_t extraFlags = 0)
    {
        const auto path = m_Home.path() / "audio" / name;
        WriteTone(path, seconds);
        // OpenFile reports success with 0 and hands the file back through this pointer. Document
        // usage is part of the flags for each tone, so the file counts as one of the project's;
        // extraFlags only adds to it.
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenFile(nullptr, File(path), &file, SSoundFileMgr::kLayersOptional,
                                  SSoundFileFlags::kDocumentUsage | extraFlags, SStretchSettings()),
                  0);
        return file;
    }
    // InsertSoundFile takes the address of the track pointer and may change it to the track that
    // received the file. This helper works on a local copy and drops that answer; tests that need
    // the receiving track call the controller themselves.
    bool InsertFile(SSoundFile* file, SSeqTrack* target, double time, double length = 0.0, bool toStart = true,
                    bool forceNew = false)
    {
        SSeqTrack* track = target;
        return C()->InsertSoundFile(*file, toStart, &track, STime(time), STime(length), forceNew, nullptr);
    }
    // Unlike InsertFile, the default here is toStart false, which leaves the playhead at the end
    // of the new element. A length of 0 asks for the user's default length.
    bool InsertCue(long id, double time, double length = 0.0, SSeqTrack* track = nullptr, bool toStart = false)
    {
        SCueInfo cue = Cue(id);
        return C()->InsertCue(cue, SStretchSettings(), toStart, track, STime(time), STime(length), false, nullptr,
                              SSoundFileFlags());
    }
    // A file element without a file: music still to be chosen.
    static SElementPtr Placeholder(double length)
    {
        SElementPtr element = SElementFactory::Create(SElementBase::kFileElement);
        EXPECT_TRUE(element);
        element->SetDuration(STime(length));
        return element;
    }
    // Runs the command as an undo step and checks the round trip.
    void ExpectUndoRoundTrip(const std::function<bool()>& command)
    {
        // The ASSERT macros leave only this helper, not the calling test, so a test goes on with
        // its own checks after a failure in here.
        const std::string before = Tree();
        ASSERT_TRUE(m_pUndo->Run(SString(u"Step"), command));
        const std::string after = Tree();
        // A command that changes nothing fails here. Without this check such a command would pass
        // the comparisons below without proving anything.
        ASSERT_NE(before, after);
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), before);
        // The round trip ends in the redone state. What a test inspects afterwards are therefore
        // the objects that redo put in place, not the ones the command made, and pointers taken
        // before the call must be looked up again.
        ASSERT_TRUE(m_pUndo->Redo());
        EXPECT_EQ(Tree(), after);
    }

    // Members are destroyed from the last to the first, so even without TearDown the undo wrapper
    // would go before the manager, the document and the project it depends on.
    std::unique_ptr<SProjectData> m_pProject;
    std::unique_ptr<Document> m_pDocument;
    SUndoManager m_Manager{20};
    std::unique_ptr<SCommandUndo> m_pUndo;
};

TEST_F(CommandControllerTest, ACueAtANegativeTimeLandsAtThePlayheadWithTheDefaultLength)
{
    // The insertion below passes -1.0, and a negative time stands for the playhead, so the element
    // must start at 5.0. No length is given either, which brings in the default of 30 s.
    Sound()->time = STime(5.0);
    ExpectUndoRoundTrip([&] {
        const bool inserted = InsertCue(1, -1.0);
        // The playhead goes to the element's end (undo and redo put it back
        // where the step began).
        const SElementPtr element = DefaultAudio()->GetElement(0);
        EXPECT_TRUE(element && Sound()->time == element->GetEnd());
        return inserted;
    });
    EXPECT_EQ(Sound()->time, STime(5.0));
    // The project's selected, empty audio track takes the cue and its name.
    SSeqTrack* track = DefaultAudio();
    ASSERT_EQ(track->GetNumElements(), 1u);
    const SElementPtr element = track->GetElement(0);
    EXPECT_EQ(element->GetType(), SElementBase::kVantrelElement);
    EXPECT_EQ(element->GetStart(), STime(5.0));
    // 30 s wanted of a cue of 2 s blocks: the version comes within a block.
    EXPECT_NEAR(element->GetLength().GetDoubleValue(), 30.0, 2.0);
    EXPECT_TRUE(element->IsSelected());
    EXPECT_EQ(Name(track), element->GetSourceFile()->GetDisplayName().ToUTF8());
    EXPECT_FALSE(Sound()->playing);
}

TEST_F(CommandControllerTest, AMultiLayerCueGetsAGroupTrackWithItsLayers)
{
    ExpectUndoRoundTrip([&] { return InsertCue(2, 0.0, 8.0); });
    const std::vector<SSeqTrack*> groups = Tracks(SSeqTrackBase::kUsageGroup);
    ASSERT_EQ(groups.size(), 1u);
    SSeqTrack* group = groups.front();
    ASSERT_NE(group->GetTrackExclusiveSoundFile(), nullptr);
    EXPECT_TRUE(group->GetTrackExclusiveSoundFile()->IsMultiLayerParentFile());
    ASSERT_EQ(group->GetNumElements(), 1u);
    EXPECT_EQ(group->GetElement(0)->GetType(), SElementBase::kVantrelElement);
    EXPECT_EQ(group->GetElement(0)->GetStart(), STime(0.0));
    std::vector<std::string> layers;
    // A child audio track that is not a layer track gets a question mark behind its name, so the
    // one comparison below checks names, order and kind together: a plain track would read "Bass?"
    // and fail.
    for (const SSeqTrackBasePtr& child : group->GetChildTracks())
        if (dynamic_cast<SSeqTrack*>(child.get()) != nullptr && child->IsUsage(SSeqTrackBase::kUsageAudio))
            layers.push_back(Name(child.get()) + (static_cast<SSeqTrack*>(child.get())->IsLayerTrack() ? "" : "?"));
    EXPECT_EQ(layers, (std::vector<std::string>{"Bass", "Drums"}));
    // The default audio track was left alone.
    EXPECT_TRUE(DefaultAudio()->IsEmpty());
    EXPECT_FALSE(DefaultAudio()->IsSelected());
    EXPECT_TRUE(group->IsSelected());
}

TEST_F(CommandControllerTest, ACueThatCannotBeOpenedInsertsNothing)
{
    const std::string before = Tree();
    // Two kinds of failure are tried: a cue info that was never filled from the library, and cue
    // 4, which the library does know but which cannot be inserted.
    SCueInfo missing;
    EXPECT_FALSE(C()->InsertCue(missing, SStretchSettings(), false, nullptr, STime(0.0), STime(0.0), false, nullptr,
                                SSoundFileFlags()));
    // A failed step leaves neither a change nor an undo step.
    EXPECT_FALSE(m_pUndo->Run(SString(u"Step"), [&] { return InsertCue(4, 0.0); }));
    EXPECT_EQ(Tree(), before);
    EXPECT_FALSE(m_Manager.CanUndo(1));
}

TEST_F(CommandControllerTest, ADropIsTestedAgainstTheElementsOfTheTarget)
{
    SSoundFile* a = Tone("A.wav", 4.0);
    SSoundFile* b = Tone("B.wav", 4.0);
    // With the placeholder added below, the target holds A from 2 to 6 and the placeholder from 10
    // to 14. The cases drop a 4 s file at the start of A, inside A, inside the placeholder and
    // into the gap between them.
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 2.0));
    {
        // The block limits the life of this pointer. Later undo steps replace the placeholder with
        // a copy, so this object must not be used in the cases below.
        const SElementPtr placeholder = Placeholder(4.0);
        DefaultAudio()->AddElement(placeholder, STime(10.0));
        placeholder->SetFlags(0x10);
        // A selected placeholder attracts insertions meant for other places, as the next test
        // shows. Deselecting it makes the drop time alone decide each case.
        placeholder->SetSelected(false);
        ASSERT_TRUE(placeholder->IsPlaceHolder());
    }
    // Undo puts copies in place: the placeholder is looked up each time.
    const auto placeholders = [&] {
        SElementVector elements;
        DefaultAudio()->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement);
        return std::count_if(elements.begin(), elements.end(),
                             [](const SElementPtr& element) { return element->IsPlaceHolder(); });
    };

    // The cases describe one drop each. In the gap case the file covers 7 to 11 and so reaches
    // past the placeholder's start at 10, yet the target takes it with its full length and the
    // placeholder stays: the place of the start decides.
    struct Case {
        const char* what;
        double time;
        bool locked;
        bool ontoTarget; // else onto a new audio track
        // The expected start differs from the drop time only over a placeholder: a drop at 11.0
        // takes the placeholder's place and so begins at 10.0.
        double start;
        bool placeholderGone;
    };
    for (const Case c :
         {Case{"at an element's start", 2.0, false, true, 2.0, false},
          Case{"inside an element", 3.0, false, false, 3.0, false},
          Case{"inside a placeholder", 11.0, false, true, 10.0, true}, Case{"in a gap", 7.0, false, true, 7.0, false},
          Case{"onto a locked track", 7.0, true, false, 7.0, false}}) {
        SCOPED_TRACE(c.what);
        // Set in each case, outside the step and before the tree is printed, so the lock belongs
        // to the state that undo must return to and does not leak into the next case.
        DefaultAudio()->SetLocked(c.locked);
        const size_t tracks = Tracks(SSeqTrackBase::kUsageAudio).size();
        // Goes in as the wanted target and comes out as the track that took the file. It is set
        // inside the step and read right after it, before the undo below makes it stale.
        SSeqTrack* received = nullptr;
        const std::string before = Tree();
        ASSERT_TRUE(m_pUndo->Run(SString(u"Drop"), [&] {
            received = DefaultAudio();
            return C()->InsertSoundFile(*b, true, &received, STime(c.time), STime(0.0), false, nullptr);
        }));
        ASSERT_NE(received, nullptr);
        // The comparison works because a new track made without a hint does not go in front of the
        // default one; otherwise DefaultAudio would return the new track and the two would be
        // equal in the refused cases too.
        EXPECT_EQ(received == DefaultAudio(), c.ontoTarget);
        EXPECT_EQ(Tracks(SSeqTrackBase::kUsageAudio).size(), tracks + (c.ontoTarget ? 0 : 1));
        const SElementPtr element = received->GetElementAtTime(STime(c.start));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->GetSourceFile(), b);
        EXPECT_EQ(element->GetStart(), STime(c.start));
        EXPECT_EQ(element->GetLength(), STime(4.0));
        // The placeholder's flag value comes over; no ending cut (4 s of 4 s).
        if (c.placeholderGone) {
            EXPECT_EQ(element->GetFlags().GetFlags(), 0x10u);
        }
        EXPECT_EQ(placeholders(), c.placeholderGone ? 0 : 1);
        EXPECT_EQ(Sound()->time, STime(c.start));
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(CommandControllerTest, ASelectedPlaceholderElsewhereReceivesTheInsertion)
{
    SSeqTrack* other = dynamic_cast<SSeqTrack*>(
        Master()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio).get());
    ASSERT_NE(other, nullptr);
    const SElementPtr placeholder = Placeholder(1.5);
    other->AddElement(placeholder, STime(20.0));
    // The selection is what draws the insertion here, since the command gets no target track.
    placeholder->SetSelected(true);
    SSoundFile* file = Tone("A.wav", 2.0);
    const uint64_t otherId = other->GetTrackId();
    // The command asks for time 0.0 without a target, but the placeholder's place wins over the
    // time: the file begins at 20.0 and takes the placeholder's 1.5 s, so it ends at 21.5.
    ExpectUndoRoundTrip([&] { return InsertFile(file, nullptr, 0.0); });
    // Undo and redo put copies of the step's track in place: the track is looked up afresh by its identity.
    other = dynamic_cast<SSeqTrack*>(m_pProject->FindTrackById(otherId).get());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetNumElements(), 1u);
    EXPECT_EQ(other->GetElement(0)->GetSourceFile(), file);
    EXPECT_EQ(other->GetElement(0)->GetStart(), STime(20.0));
    EXPECT_EQ(other->GetElement(0)->GetEnd(), STime(21.5));
    // 1.5 s of a 2 s file: cut at its end.
    EXPECT_TRUE(other->GetElement(0)->GetFlags().IsAnyFlagSet(32));
    EXPECT_TRUE(DefaultAudio()->IsEmpty());
}

TEST_F(CommandControllerTest, ANewTrackTakesTheHintsPlaceAndALockedTargetIsPassedOver)
{
    SSoundFile* a = Tone("A.wav", 4.0);
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 0.0));
    // Kept as a pointer, because the new track goes in front of this one and DefaultAudio could
    // then return the new track. No undo runs in this test, so the pointer stays good.
    SSeqTrack* hint = DefaultAudio();
    const int32_t at = Master()->GetChildLocalIndex(hint);
    // Inside an element of the hint: refused, and the forced new track
    // takes the hint's place among the master track's children.
    SSeqTrack* track = nullptr;
    ASSERT_TRUE(C()->InsertSoundFile(*a, true, &track, STime(1.0), STime(0.0), true, hint));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(Master()->GetChildLocalIndex(track), at);
    EXPECT_EQ(Master()->GetChildLocalIndex(hint), at + 1);

    // A locked track takes nothing, even over a placeholder.
    const SElementPtr placeholder = Placeholder(2.0);
    hint->AddElement(placeholder, STime(10.0));
    // Deselected, so that only the drop at 11.0, inside the placeholder's span of 10 to 12, could
    // lead the file to it. The lock must stop even that.
    placeholder->SetSelected(false);
    hint->SetLocked(true);
    SSeqTrack* target = hint;
    ASSERT_TRUE(C()->InsertSoundFile(*a, true, &target, STime(11.0), STime(0.0), false, nullptr));
    EXPECT_NE(target, hint);
    // The placeholder still belongs to the locked track, which shows that it was neither replaced
    // nor moved to the track that took the file.
    EXPECT_EQ(placeholder->GetTrack(), hint);
}

TEST_F(CommandControllerTest, ALayerFileGoesOnlyOntoTheLayerTrackOfItsFile)
{
    ASSERT_TRUE(InsertCue(2, 0.0, 8.0));
    SSeqTrack* group = Tracks(SSeqTrackBase::kUsageGroup).front();
    SSoundFile* parent = group->GetTrackExclusiveSoundFile();
    ASSERT_EQ(parent->NumberOfChildLayers(), 2u);
    // The file's child layers and the group's layer tracks are taken to be in the same order, so
    // entry 0 here belongs to layers[0]. The refused case with layers[1] rests on this as well.
    SSoundFile* bass = parent->GetFileVector()->at(0).get();
    std::vector<SSeqTrack*> layers;
    for (const SSeqTrackBasePtr& child : group->GetChildTracks())
        if (auto* layer = dynamic_cast<SSeqTrack*>(child.get()); layer != nullptr && layer->IsLayerTrack())
            layers.push_back(layer);
    ASSERT_EQ(layers.size(), 2u);

    struct Case {
        const char* what;
        SSeqTrack* target;
        bool inserted;
    };
    // The case that succeeds stands last because nothing is undone in this loop. For the same
    // reason the track pointers collected above stay valid through all the cases.
    for (const Case c :
         {Case{"no target", nullptr, false}, Case{"an audio track", DefaultAudio(), false},
          Case{"another layer's track", layers[1], false}, Case{"its own layer track", layers[0], true}}) {
        SCOPED_TRACE(c.what);
        const std::string before = Tree();
        EXPECT_EQ(InsertFile(bass, c.target, 10.0), c.inserted);
        if (c.inserted) {
            EXPECT_EQ(layers[0]->GetElementAtTime(STime(10.0))->GetSourceFile(), bass);
        } else {
            EXPECT_EQ(Tree(), before);
        }
    }
}

TEST_F(CommandControllerTest, HitFilesMakeNumberedHitTracksAtPositionOne)
{
    SSoundFile* boom = Tone("Boom.wav", 1.0, SSoundFileFlags::kHitFile);
    SSoundFile* crash = Tone("Crash.wav", 1.5, SSoundFileFlags::kHitFile);
    ExpectUndoRoundTrip([&] { return InsertFile(boom, nullptr, 0.0, 0.0, true, true); });
    ExpectUndoRoundTrip([&] { return InsertFile(crash, nullptr, 0.0, 0.0, true, true); });
    const SSeqTrackBaseVector& children = Master()->GetChildTracks();
    ASSERT_GE(children.size(), 3u);
    // Each new hit track goes to position 1 and pushes the earlier one back. Crash was inserted
    // second, so it stands here with the name "Hit Track 1", and Boom, which got the plain name,
    // has moved to position 2.
    const auto* first = dynamic_cast<SSeqTrack*>(children[1].get());
    const auto* second = dynamic_cast<SSeqTrack*>(children[2].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Name(first), "Hit Track 1");
    EXPECT_EQ(Name(second), "Hit Track");
    EXPECT_TRUE(first->IsHitTrack());
    EXPECT_TRUE(second->IsHitTrack());
    // A block element over the whole hit file.
    ASSERT_EQ(first->GetNumElements(), 1u);
    EXPECT_EQ(first->GetElement(0)->GetType(), SElementBase::kBlockElement);
    // The 1.5 s are the length of Crash.wav, which also confirms that the track in front is the
    // later one.
    EXPECT_EQ(first->GetElement(0)->GetLength(), STime(1.5));
}

TEST_F(CommandControllerTest, TheNextHitTrackNameSkipsNamesInUseIgnoringCase)
{
    struct Case {
        std::vector<const char16_t*> names;
        const char* next;
    };
    // The plain name is tried first, then the lowest free number. With the plain name, 1 and 3 in
    // use the answer is 2, so a gap is filled and the count does not go on from the highest
    // number.
    for (const Case& c : {Case{{}, "Hit Track"}, Case{{u"hIT tRACK"}, "Hit Track 1"},
                          Case{{u"Hit Track", u"HIT TRACK 1", u"Hit Track 3"}, "Hit Track 2"}}) {
        SCOPED_TRACE(c.next);
        SSeqTrackBaseVector made;
        for (const char16_t* name : c.names) {
            made.push_back(Master()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio));
            made.back()->SetName(SString(name));
        }
        EXPECT_EQ(C()->GetNextHitTrackName().ToUTF8(), c.next);
        // The tracks of one case are taken out again, or their names would count as in use in the
        // next one.
        for (const SSeqTrackBasePtr& track : made)
            Master()->DetachChildTrack(track);
    }
}

TEST_F(CommandControllerTest, ASoundFileGetsItsOwnLengthOrACutAtItsEnd)
{
    SSoundFile* file = Tone("A.wav", 3.0);
    struct Case {
        double length;
        double expected;
        bool cut;
    };
    // A file element is never longer than its file.
    for (const Case c : {Case{0.0, 3.0, false}, Case{2.0, 2.0, true}, Case{5.0, 3.0, false}}) {
        SCOPED_TRACE(c.length);
        const std::string before = Tree();
        ASSERT_TRUE(m_pUndo->Run(SString(u"Insert"), [&] { return InsertFile(file, DefaultAudio(), 1.0, c.length); }));
        const SElementPtr element = DefaultAudio()->GetElementAtTime(STime(1.0));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->GetType(), SElementBase::kFileElement);
        EXPECT_EQ(element->GetLength(), STime(c.expected));
        EXPECT_EQ(element->GetFlags().IsAnyFlagSet(32), c.cut);
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), before);
    }
    // A recommended length that a derived controller fits is taken.
    C()->scale = 0.5;
    // No length is passed, so the recommended one applies: the override in Commands multiplies the
    // file's 3 s by 0.5, which gives 1.5 s.
    ASSERT_TRUE(InsertFile(file, DefaultAudio(), 1.0));
    EXPECT_EQ(DefaultAudio()->GetElementAtTime(STime(1.0))->GetLength(), STime(1.5));
}

TEST_F(CommandControllerTest, SeveralSoundFilesFollowOneAnotherFromThePlayhead)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    SSoundFile* b = Tone("B.wav", 3.0);
    struct Case {
        bool playheadToStart;
        std::vector<double> starts;
        size_t newTracks;
    };
    // The time of -1.0 below means the playhead, here at 1.0. When it moves to each element's end,
    // A covers 1 to 3 and B starts at 3 on the same track. When it stays at the element's start, B
    // also wants 1.0, where A already is, and gets a new track.
    for (const Case& c : {Case{false, {1.0, 3.0}, 0}, Case{true, {1.0, 1.0}, 1}}) {
        SCOPED_TRACE(c.playheadToStart);
        Sound()->time = STime(1.0);
        const size_t tracks = Tracks(SSeqTrackBase::kUsageAudio).size();
        const std::string before = Tree();
        // The null in the middle is passed over and does not stop the files after it. A list of
        // nothing but nulls, tried at the end, makes the call fail.
        std::vector<SSoundFile*> files{a, nullptr, b};
        ASSERT_TRUE(m_pUndo->Run(SString(u"Insert"), [&] {
            return C()->InsertSoundFiles(files, c.playheadToStart, nullptr, STime(-1.0), STime(0.0), false, nullptr);
        }));
        EXPECT_EQ(Tracks(SSeqTrackBase::kUsageAudio).size(), tracks + c.newTracks);
        std::vector<double> starts;
        for (SSeqTrack* track : Tracks(SSeqTrackBase::kUsageAudio))
            for (const SElementPtr& element : track->GetElements())
                starts.push_back(element->GetStart().GetDoubleValue());
        EXPECT_EQ(starts, c.starts);
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), before);
    }
    std::vector<SSoundFile*> none{nullptr};
    EXPECT_FALSE(C()->InsertSoundFiles(none, false, nullptr, STime(0.0), STime(0.0), false, nullptr));
}

TEST_F(CommandControllerTest, ACleanInsertReplacesTheAudioTracksAndKeepsTheOthers)
{
    ASSERT_TRUE(InsertCue(2, 0.0, 8.0));
    // Forced onto a new track, so the project now holds the group track, the default audio track
    // and this one. The clean insert has to leave a single track in place of them.
    ASSERT_TRUE(InsertFile(Tone("A.wav", 2.0), nullptr, 0.0, 0.0, true, true));
    const size_t markers = Tracks(SSeqTrackBase::kUsageMarkers).size();
    ASSERT_EQ(markers, 1u);
    SCueInfo cue = Cue(1);
    const std::string before = Tree();
    // Bad arguments remove nothing.
    EXPECT_FALSE(C()->CleanInsertCue(nullptr, SStretchSettings(), STime(12.0), false, SSoundFileFlags()));
    EXPECT_FALSE(C()->CleanInsertCue(&cue, SStretchSettings(), STime(0.0), false, SSoundFileFlags()));
    EXPECT_EQ(Tree(), before);

    // The playhead is away from the start and playing, so that stopping it and returning it to 0
    // both show. These are checked inside the step because undo and redo may set the playhead
    // again.
    Sound()->time = STime(7.0);
    Sound()->playing = true;
    ExpectUndoRoundTrip([&] {
        const bool inserted = C()->CleanInsertCue(&cue, SStretchSettings(), STime(12.0), true, SSoundFileFlags());
        EXPECT_FALSE(Sound()->playing);
        EXPECT_EQ(Sound()->time, STime(0.0));
        return inserted;
    });
    // Group and audio tracks are asked for together, so a group track left over from the
    // multi-layer cue would raise the count as well.
    const std::vector<SSeqTrack*> audio = Tracks(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
    ASSERT_EQ(audio.size(), 1u);
    ASSERT_EQ(audio.front()->GetNumElements(), 1u);
    EXPECT_EQ(audio.front()->GetElement(0)->GetType(), SElementBase::kVantrelElement);
    EXPECT_EQ(audio.front()->GetElement(0)->GetStart(), STime(0.0));
    EXPECT_EQ(Tracks(SSeqTrackBase::kUsageMarkers).size(), markers);
}

TEST_F(CommandControllerTest, AnInsertedTrackBringsItsElementsSelected)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    SSoundFile* b = Tone("B.wav", 2.0);
    // The source stands on the stack outside the project. The printed tree does not cover it, so
    // whether its elements were moved or only copied is checked on the source itself.
    SSeqTrack source(SSeqTrackBase::kUsageAudio, nullptr);
    source.AddElement(SSeqElementFile::Make(STime(2.0), a), STime(0.0));
    source.AddElement(SSeqElementFile::Make(STime(2.0), b), STime(3.0));
    SSeqTrack empty(SSeqTrackBase::kUsageAudio, nullptr);

    const std::string before = Tree();
    // An empty source and a null source are both refused before anything changes.
    EXPECT_FALSE(C()->InsertTrack(&empty, DefaultAudio(), false, STime(0.0), false, false, nullptr, false));
    EXPECT_FALSE(C()->InsertTrack(nullptr, DefaultAudio(), false, STime(0.0), false, false, nullptr, false));
    EXPECT_EQ(Tree(), before);

    // The copy has to run before the move: a move empties the source, and the second pass still
    // needs its elements.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move);
        const std::string start = Tree();
        ASSERT_TRUE(m_pUndo->Run(SString(u"Insert"), [&] {
            return C()->InsertTrack(&source, DefaultAudio(), move, STime(1.0), false, false, nullptr, false);
        }));
        std::vector<std::string> placed;
        for (const SElementPtr& element : DefaultAudio()->GetElements())
            placed.push_back(std::to_string(element->GetStart().GetDoubleValue()) + (element->IsSelected() ? "*" : ""));
        // The elements keep their distance. Those at 0 and 3 in the source arrive at 1 and 4 when
        // inserted at 1.0, and the star marks each as selected. The playhead then stands at 6.0,
        // the end of the later one.
        EXPECT_EQ(placed, (std::vector<std::string>{"1.000000*", "4.000000*"}));
        EXPECT_EQ(Sound()->time, STime(6.0));
        EXPECT_EQ(source.IsEmpty(), move);
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), start);
    }
}

// A track from the music search (whose files carry its exclusive usage
// alone) brings its files into this project's usage, as an inserted cue's
// file: the search's next cue no longer closes them.
TEST_F(CommandControllerTest, AnInsertedTrackTakesUpItsFilesForTheProject)
{
    // Opens a file with the exclusive usage alone, where Tone would give it document usage from
    // the start and leave the insertion nothing to add.
    const auto open = [&](const std::string& name) {
        WriteTone(m_Home.path() / "search" / name, 2.0);
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenFile(nullptr, File(m_Home.path() / "search" / name), &file, SSoundFileMgr::kLayersOptional,
                                  SSoundFileFlags(SSoundFileFlags::kExclusiveUsage), SStretchSettings()),
                  0);
        return file;
    };
    SSoundFile* shown = open("Shown.wav");
    ASSERT_NE(shown, nullptr);
    SSeqTrack source(SSeqTrackBase::kUsageAudio, nullptr);
    source.AddElement(SSeqElementFile::Make(STime(2.0), shown), STime(0.0));
    ASSERT_TRUE(C()->InsertTrack(&source, nullptr, false, STime(0.0), false, true, nullptr, false));
    EXPECT_EQ(shown->GetFlags(), SSoundFileFlags::kDocumentUsage | SSoundFileFlags::kExclusiveUsage);

    // Opening another exclusive file takes that usage away from the first one. Only the document
    // usage added by the insertion keeps the first file open, so it must still be found by the
    // manager and carry that flag alone.
    ASSERT_NE(open("Next.wav"), nullptr);
    EXPECT_EQ(m_Mgr->GetSPtrSoundFile(shown).get(), shown);
    EXPECT_EQ(shown->GetFlags(), SSoundFileFlags::kDocumentUsage);
}

// When a file of the bin closes, the undo steps that hold it go, with the
// steps recorded before them; the later ones stay, and the file is freed.
TEST_F(CommandControllerTest, ClosingABinFileDropsTheUndoStepsThatHoldIt)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    SSoundFile* b = Tone("B.wav", 2.0);
    SSoundFile* c = Tone("C.wav", 2.0);
    // The timeline goes from A to A and B, then to B alone, then to B and C. The deletion is the
    // last step whose state from before holds A, so closing A drops it and the two older steps.
    // Insert C begins with B alone and can stay.
    ASSERT_TRUE(m_pUndo->Run(SString(u"Insert A"), [&] { return InsertFile(a, DefaultAudio(), 0.0); }));
    ASSERT_TRUE(m_pUndo->Run(SString(u"Insert B"), [&] { return InsertFile(b, DefaultAudio(), 10.0); }));
    ASSERT_TRUE(m_pUndo->Run(SString(u"Delete A"),
                             [&] { return DefaultAudio()->DetachElement(DefaultAudio()->GetElement(0)); }));
    ASSERT_TRUE(m_pUndo->Run(SString(u"Insert C"), [&] { return InsertFile(c, DefaultAudio(), 20.0); }));
    // Moves Insert C to the redo stack, so the test covers a step kept for redo besides the three
    // kept for undo.
    ASSERT_TRUE(m_pUndo->Undo());
    Tick();
    const std::string withoutC = Tree();
    ASSERT_EQ(m_Manager.GetStackSize(SUndoManager::kUndoStack), 3);
    ASSERT_EQ(m_Manager.GetStackSize(SUndoManager::kRedoStack), 1);

    // B is on the timeline: the document keeps it, and no step goes.
    EXPECT_FALSE(m_Mgr->CloseSoundFile(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), b, false, false));
    EXPECT_EQ(m_Manager.GetStackSize(SUndoManager::kUndoStack), 3);

    // A is in the bin only, and in the copies of the first three steps.
    EXPECT_TRUE(m_Mgr->CloseSoundFile(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), a, false, false));
    EXPECT_EQ(m_Manager.GetStackSize(SUndoManager::kUndoStack), 0);
    ASSERT_EQ(m_Manager.GetStackSize(SUndoManager::kRedoStack), 1);
    EXPECT_EQ(m_Manager.GetActionName(SUndoManager::kRedoStack, 0).ToUTF8(), "Insert C");
    // The file is gone by now, so the pointer serves only as an address to look up and must not be
    // dereferenced.
    EXPECT_EQ(m_Mgr->GetSPtrSoundFile(a), nullptr);
    EXPECT_EQ(Tree(), withoutC);
    ASSERT_TRUE(m_pUndo->Redo());
    EXPECT_EQ(DefaultAudio()->GetNumElements(), 2u);
    // Only Insert C is left to undo after the redo. A second undo finds no step, so the pair
    // cannot succeed.
    EXPECT_FALSE(m_pUndo->Undo() && m_pUndo->Undo());
}

TEST_F(CommandControllerTest, AnInsertedTrackCanFitItsFirstFileElement)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    SSeqTrack source(SSeqTrackBase::kUsageAudio, nullptr);
    source.AddElement(SSeqElementFile::Make(STime(2.0), a), STime(0.0));
    // The insertion asks for the first file element to be fitted: 2 s times 0.25 gives the 0.5 s
    // expected below.
    C()->scale = 0.25;
    ASSERT_TRUE(C()->InsertTrack(&source, nullptr, false, STime(0.0), true, true, nullptr, false));
    // No target is given, so a new track is made. It is looked up as the last audio track and then
    // checked not to be the default one.
    SSeqTrack* made = Tracks(SSeqTrackBase::kUsageAudio).back();
    ASSERT_NE(made, DefaultAudio());
    EXPECT_EQ(Name(made), a->GetDisplayName().ToUTF8());
    ASSERT_EQ(made->GetNumElements(), 1u);
    EXPECT_EQ(made->GetElement(0)->GetDuration(), STime(0.5));
}

TEST_F(CommandControllerTest, SelectedElementsMoveOrCopyOntoAnotherTrack)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 0.0));
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 4.0));
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 8.0));
    // Selects the elements at 0 and 4 and leaves the one at 8 out. The state is set for each
    // element because the insertions above change the selection themselves.
    for (const SElementPtr& element : DefaultAudio()->GetElements())
        element->SetSelected(element->GetStart() < STime(6.0));
    SSeqTrack* target = dynamic_cast<SSeqTrack*>(
        Master()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio).get());
    ASSERT_NE(target, nullptr);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        const std::string before = Tree();
        ASSERT_TRUE(m_pUndo->Run(SString(u"Move"), [&] {
            return C()->InsertAndCutTrackElemIntoTrack(DefaultAudio(), target, nullptr, STime(10.0), cut);
        }));
        std::vector<double> starts;
        for (const SElementPtr& element : target->GetElements())
            starts.push_back(element->GetStart().GetDoubleValue());
        // The first selected element goes to the given time and the others keep their distance to
        // it: 0 and 4 become 10 and 14. The element at 8 is not selected and stays behind, so a
        // cut leaves one element and a copy all three.
        EXPECT_EQ(starts, (std::vector<double>{10.0, 14.0}));
        EXPECT_EQ(DefaultAudio()->GetNumElements(), cut ? 1u : 3u);
        ASSERT_TRUE(m_pUndo->Undo());
        EXPECT_EQ(Tree(), before);
        // The tracks below the master track are new after an undo.
        target = Tracks(SSeqTrackBase::kUsageAudio).back();
    }
    SSeqTrack empty(SSeqTrackBase::kUsageAudio, nullptr);
    EXPECT_FALSE(C()->InsertAndCutTrackElemIntoTrack(&empty, target, nullptr, STime(0.0), true));
}

TEST_F(CommandControllerTest, APreviewGoesOnItsOwnTrackAndKeepsTheSelection)
{
    SSoundFile* a = Tone("A.wav", 2.0);
    ASSERT_TRUE(InsertFile(a, DefaultAudio(), 0.0));
    // Undo and redo put copies in place: the selection is compared by place.
    const auto selection = [&] {
        Tick();
        std::vector<std::string> out;
        for (const SElementPtr& element : P().GetSelectedElements())
            out.push_back(Name(element->GetTrack()) + "@" + std::to_string(element->GetStart().GetDoubleValue()));
        return out;
    };
    const std::vector<std::string> selected = selection();
    ASSERT_EQ(selected.size(), 1u);
    SCueInfo cue = Cue(1);
    // The preview has to begin at this playhead position and must leave the playhead there.
    Sound()->time = STime(3.0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second preview replaces the first with the same.
        const auto audition = [&] {
            return C()->InsertCueForPreview(&cue, SStretchSettings(), STime(8.0), false, SSoundFileFlags());
        };
        if (round == 0) {
            ExpectUndoRoundTrip(audition);
        } else {
            // Run without the round trip, because the same preview again gives the same printed
            // tree and the helper demands a change. One preview track must remain, not two.
            ASSERT_TRUE(audition());
        }
        const SSeqTrackBasePtr preview = P().GetPreviewTrack();
        ASSERT_TRUE(preview);
        EXPECT_EQ(Tracks(SSeqTrackBase::kUsagePreview).size(), 1u);
        auto* track = dynamic_cast<SSeqTrack*>(preview.get());
        ASSERT_EQ(track->GetNumElements(), 1u);
        EXPECT_EQ(track->GetElement(0)->GetStart(), STime(3.0));
        EXPECT_EQ(selection(), selected);
        EXPECT_EQ(Sound()->time, STime(3.0));
    }
    // A length of 0 is refused and the preview stays.
    const std::string before = Tree();
    EXPECT_FALSE(C()->InsertCueForPreview(&cue, SStretchSettings(), STime(0.0), false, SSoundFileFlags()));
    EXPECT_EQ(Tree(), before);

    // A track auditioned: copies of its elements from the playhead, the
    // first one not selected.
    SSeqTrack source(SSeqTrackBase::kUsageAudio, nullptr);
    source.AddElement(SSeqElementFile::Make(STime(2.0), a), STime(0.0));
    // Selected in the source, so the check on the copy shows that the audition clears the
    // selection and does not merely carry it over.
    source.GetElement(0)->SetSelected(true);
    Sound()->time = STime(5.0);
    ExpectUndoRoundTrip([&] { return C()->InsertTrackForPreview(&source); });
    auto* track = dynamic_cast<SSeqTrack*>(P().GetPreviewTrack().get());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(Name(track), a->GetDisplayName().ToUTF8());
    ASSERT_EQ(track->GetNumElements(), 1u);
    EXPECT_EQ(track->GetElement(0)->GetStart(), STime(5.0));
    EXPECT_FALSE(track->GetElement(0)->IsSelected());
    // The audition copies, so the source keeps its element.
    EXPECT_EQ(source.GetNumElements(), 1u);
    C()->DeletePreviewTrack();
    EXPECT_FALSE(P().GetPreviewTrack());
}

TEST_F(CommandControllerTest, ThePlayheadStopsAndRestartsAroundAMove)
{
    struct Case {
        const char* what;
        bool playing;
        bool allowWhilePlaying;
        double leftEdge;
        double to;
        bool moved;
        std::vector<std::string> calls;
    };
    // A move during playback needs permission, and then the sound is stopped, moved and started
    // again in that order; without permission nothing is called. A target before the left edge is
    // raised to it: 3.0 with the edge at 10.0 becomes 10.0.
    for (const Case& c : {Case{"stopped", false, false, 0.0, 3.0, true, {"time 3.000000"}},
                          Case{"playing, not allowed", true, false, 0.0, 3.0, false, {}},
                          Case{"playing, allowed", true, true, 0.0, 3.0, true, {"stop", "time 3.000000", "play"}},
                          Case{"before the left edge", false, false, 10.0, 3.0, true, {"time 10.000000"}}}) {
        SCOPED_TRACE(c.what);
        // The result counts only for an edge other than 0; for 0 the call may return false without
        // failing the case.
        ASSERT_TRUE(P().SetLeftEdgeOffset(STime(c.leftEdge)) || c.leftEdge == 0.0);
        // The fields are written directly and not through Play or SetTime, so preparing a case
        // records nothing. Clearing the calls also removes those of the case before.
        Sound()->playing = c.playing;
        Sound()->time = STime(1.0);
        Sound()->calls.clear();
        EXPECT_EQ(C()->PlayheadLocateAbsolute(STime(c.to), c.allowWhilePlaying, false), c.moved);
        EXPECT_EQ(Sound()->calls, c.calls);
        EXPECT_EQ(Sound()->playing, c.playing);
    }
    // Without a sound controller nothing moves.
    SCommandController alone(&P());
    EXPECT_FALSE(alone.PlayheadLocateAbsolute(STime(1.0), true, false));
}

TEST_F(CommandControllerTest, RecommendedLengthsComeFromTheUsersDefault)
{
    EXPECT_EQ(C()->GetRecommendedElementLength(), STime(30.0));
    // The preference is reached through a static accessor and not through the project, and the
    // controller reads it at each request, so the new value acts at once on a controller that
    // already exists. The 2.0 passed below does not change the result.
    ASSERT_TRUE(SUserPrefs::Get()->SetZVDefaultLength(45.0));
    EXPECT_EQ(C()->GetRecommendedElementLength(STime(2.0)), STime(45.0));
    // A cue inserted with length 0 gets it.
    ASSERT_TRUE(InsertCue(1, 0.0));
    EXPECT_NEAR(DefaultAudio()->GetElement(0)->GetLength().GetDoubleValue(), 45.0, 2.0);
}

TEST_F(CommandControllerTest, AFileIsInUseThroughAGroupTrackOrAnElement)
{
    ASSERT_TRUE(InsertCue(2, 0.0, 8.0));
    SSoundFile* group = Tracks(SSeqTrackBase::kUsageGroup).front()->GetTrackExclusiveSoundFile();
    SSoundFile* placed = Tone("A.wav", 2.0);
    ASSERT_TRUE(InsertFile(placed, DefaultAudio(), 20.0));
    SSoundFile* unused = Tone("B.wav", 2.0);
    // Emptied of its elements, the group track still binds its file.
    Tracks(SSeqTrackBase::kUsageGroup).front()->ClearElements();
    Tick();
    struct Case {
        SSoundFile* file;
        uint32_t used;
    };
    for (const Case c : {Case{group, 1}, Case{placed, 1}, Case{unused, 0}}) {
        SCOPED_TRACE(c.file->GetDisplayName().ToUTF8());
        // Starts at a value none of the cases expects, so the call must write the count even when
        // it is 0.
        uint32_t used = 7;
        // The return value runs against the count: it is true when the file is not in use and
        // false once a use is found.
        EXPECT_EQ(C()->OnIsSoundFileUsed(c.file, &used), c.used == 0);
        EXPECT_EQ(used, c.used);
        // Asked through the broadcaster, the document adds its use.
        EXPECT_EQ(m_Mgr->IsSoundFileUsed(c.file), c.used != 0);
    }
}

// Uses the plain project controller and not the Document above, so this covers the real Initialize
// with the real sound controller. The project data is declared first and therefore outlives the
// controller that points to it.
TEST_F(CommandControllerTest, TheProjectControllerMakesItsCommandSoundAndExportControllers)
{
    SProjectData project;
    SProjectController controller(&project);
    EXPECT_EQ(controller.GetCommandController(), nullptr);
    controller.Initialize();
    SCommandController* commands = controller.GetCommandController();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->GetProjectData(), &project);
    EXPECT_EQ(commands->GetProjectController(), &controller);
    ASSERT_NE(controller.GetSoundController(), nullptr);
    // The command controller has no sound controller of its own set here; it must give the same
    // one as the project controller it belongs to.
    EXPECT_EQ(commands->GetSoundController(), controller.GetSoundController());
    EXPECT_TRUE(commands->PlayheadLocateAbsolute(STime(2.0), true, false));
    EXPECT_EQ(controller.GetSoundController()->GetTime(), STime(2.0));
    ASSERT_NE(controller.GetExportController(), nullptr);
    EXPECT_EQ(controller.GetExportController()->GetProject(), &project);
    // It asks its questions through the system's own file chooser.
    EXPECT_NE(dynamic_cast<SFileChooser*>(controller.GetExportController()->GetFileChooser()), nullptr);

    // Without project data Initialize must come through without a crash and leave the command and
    // export controllers unset.
    SProjectController empty(nullptr);
    empty.Initialize();
    EXPECT_EQ(empty.GetCommandController(), nullptr);
    EXPECT_EQ(empty.GetExportController(), nullptr);
}

} // namespace
