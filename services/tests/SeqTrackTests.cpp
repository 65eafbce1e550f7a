/*
 * Tests the tree of sequence tracks: how it is built from a cue file with layer files, edited,
 * numbered, mixed, mirrored into layers and written to and read from XML. Most tests build a file,
 * put a group track for it under a root, act on the tree and read the result back through the
 * track's own queries. Tracks are given bare file pointers, so the file is created before the root
 * and outlives it. Where change events matter, the waiting ones must be delivered before the
 * check. The XML tests add a document and a table from index text to file, which both directions
 * share.
 */
#include "ElementTestSupport.h"
#include "REVODatabase.h"
#include "SLayerMix.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using SeqTrackPtrOf = SSeqTrackBasePtr;
using SeqTrackOf = SSeqTrackBase;

// The helpers hand out raw track pointers that own nothing. They stay valid while the tree that
// they were taken from still holds those tracks.
class SeqTrackTest : public BroadcastTest {
protected:
    // A cue file with the given number of layer files, numbered from 1.
    static std::unique_ptr<SSoundFile> CueFile(uint32_t layers, const char16_t* name = u"Cue")
    {
        auto file = std::make_unique<SSoundFile>();
        file->SetDisplayName(SString(name));
        // Layer numbers start at 1 but positions in the file vector start at 0, so layer 2 sits at
        // index 1. With zero layers the vector is left as it was.
        for (uint32_t i = 1; i <= layers; ++i) {
            auto layer = std::make_shared<SSoundFile>();
            layer->SetLayerNumber(i);
            layer->SetDisplayName(SString::Formatted(u"Layer %u", i));
            file->GetCreateFileVector()->push_back(layer);
        }
        return file;
    }
    // A group track of the cue under root, with its layer tracks.
    static boost::shared_ptr<SSeqTrack> AddGroup(SSeqTrack& root, SSoundFile* file)
    {
        // The caller keeps ownership of the file and must hold on to its unique_ptr as long as the
        // tree is used.
        boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SeqTrackOf::kUsageGroup, file));
        // Adds one layer track per layer file behind the volume track that the constructor made. A
        // cue with two layers therefore gives three children.
        group->CreateLayerTracks();
        root.AddChildTrack(group);
        return group;
    }
    // Gives null for an empty pointer and for a track of another class, such as a parameter track,
    // so callers can use it as a class test.
    static SSeqTrack* Seq(const SeqTrackPtrOf& track) { return dynamic_cast<SSeqTrack*>(track.get()); }
    // The layer tracks of a group, in order.
    static std::vector<SSeqTrack*> Layers(SSeqTrack& group)
    {
        std::vector<SSeqTrack*> layers;
        for (const SeqTrackPtrOf& child : group.GetChildTracks()) {
            // The null test has to come first, since the group's volume track is among the
            // children and fails the cast. IsLayerTrack then drops sequence tracks that were added
            // to the group by hand.
            if (SSeqTrack* layer = Seq(child); layer && layer->IsLayerTrack())
                layers.push_back(layer);
        }
        return layers;
    }
    static std::string N(const SString& s) { return s.ToUTF8(); }
};

TEST_F(SeqTrackTest, ANewTrackHasItsVolumeTrack)
{
    SSeqTrack track;
    EXPECT_EQ(track.GetClass(), SeqTrackOf::kSequenceTrack);
    ASSERT_EQ(track.GetChildTracks().size(), 1u);
    const SeqTrackPtrOf volume = track.GetChildTracks()[0];
    EXPECT_EQ(volume->GetUsage(), SeqTrackOf::kUsageVolumeTrack);
    EXPECT_EQ(volume->GetParentTrack(), &track);
    EXPECT_EQ(track.GetVolumeTrackSP(), volume);
    // Counted again after GetVolumeTrackSP to show that the lookup returned the existing child and
    // did not create a second one.
    EXPECT_EQ(track.GetChildTracks().size(), 1u);
    EXPECT_FLOAT_EQ(track.GetVolumeAtTime(STime(3.0)), 1.0f);

    // The first parameter track is taken, whatever its bits.
    track.ClearChildTracks();
    SeqTrackPtrOf pan = track.CreateChildTrack(SeqTrackOf::kParamTrack, SeqTrackOf::kUsagePanTrack);
    track.CreateChildTrack(SeqTrackOf::kParamTrack, SeqTrackOf::kUsageVolumeTrack);
    EXPECT_EQ(track.GetVolumeTrackSP(), pan);
    // A refused class gives an empty pointer and adds nothing, so the count stays at the two
    // parameter tracks made above.
    EXPECT_FALSE(track.CreateChildTrack(SeqTrackOf::kMixTrack, SeqTrackOf::kUsageMix));
    EXPECT_FALSE(track.CreateChildTrack(5, 0));
    EXPECT_EQ(track.GetChildTracks().size(), 2u);
}

TEST_F(SeqTrackTest, ACopyHasTheSameChildrenAndFile)
{
    auto file = CueFile(2);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    // Set on the source so that the check on the copy means something: MakeCopy is expected to
    // leave the hit mark behind.
    group->SetHitTrack(true);
    ASSERT_TRUE(group->GetVolumeTrack()->AddParam(STime(2.0), 0.5f, false));
    const auto copy = boost::dynamic_pointer_cast<SSeqTrack>(group->MakeCopy());
    ASSERT_TRUE(copy);
    // One volume track and two layer tracks. Each must be a new object whose parent is the copy,
    // which makes the copy independent of the source tree.
    ASSERT_EQ(copy->GetChildTracks().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy->GetChildTracks()[i], group->GetChildTracks()[i]);
        EXPECT_EQ(copy->GetChildTracks()[i]->GetName(), group->GetChildTracks()[i]->GetName());
        EXPECT_EQ(copy->GetChildTracks()[i]->GetParentTrack(), copy.get());
    }
    // Unlike the child tracks, the sound files are shared: the copy and its layers point at the
    // same file objects as the source.
    EXPECT_EQ(copy->GetTrackExclusiveSoundFile(), file.get());
    EXPECT_FALSE(copy->IsHitTrack());
    EXPECT_FLOAT_EQ(copy->GetVolumeAtTime(STime(2.0)), 0.5f);
    EXPECT_EQ(Layers(*copy)[1]->GetTrackExclusiveSoundFile(), (*file->GetCreateFileVector())[1].get());
}

TEST_F(SeqTrackTest, ChildrenAreAddedMovedAndDetached)
{
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    SeqTrackPtrOf a(new SSeqTrack(SeqTrackOf::kUsageAudio, nullptr));
    SeqTrackPtrOf b(new SSeqTrack(SeqTrackOf::kUsageAudio, nullptr));
    SeqTrackPtrOf c(new SParamTrack(SeqTrackOf::kUsagePanTrack));
    const SeqTrackPtrOf volume = root.GetChildTracks()[0];
    EXPECT_FALSE(root.AddChildTrack(SeqTrackPtrOf()));
    // The root starts as {volume}. Index 0 gives {a, volume}, index 99 lies past the end and so
    // appends b, and kAppend puts c last.
    EXPECT_TRUE(root.AddChildTrack(a, 0));
    EXPECT_TRUE(root.AddChildTrack(b, 99));
    EXPECT_TRUE(root.AddChildTrack(c, SSeqTrack::kAppend));
    EXPECT_EQ(root.GetChildTracks(), (std::vector<SeqTrackPtrOf>{a, volume, b, c}));
    // An audio track announces itself; a parameter track does not.
    EXPECT_FALSE(a->IsChanged());
    EXPECT_FALSE(c->IsChanged());

    // The last argument chooses the side of the target: true places the track behind it, false in
    // front. A track moved relative to itself, or one that is not a child, is refused.
    EXPECT_TRUE(root.MoveChildTrack(a, c, true));
    EXPECT_EQ(root.GetChildTracks(), (std::vector<SeqTrackPtrOf>{volume, b, c, a}));
    EXPECT_TRUE(root.MoveChildTrack(a, volume, false));
    EXPECT_EQ(root.GetChildTracks(), (std::vector<SeqTrackPtrOf>{a, volume, b, c}));
    EXPECT_FALSE(root.MoveChildTrack(a, a, true));
    SeqTrackPtrOf stranger(new SParamTrack());
    EXPECT_FALSE(root.MoveChildTrack(stranger, a, true));
    EXPECT_FALSE(root.DetachChildTrack(stranger));

    SeqTrackPtrOf sibling(new SSeqTrack(SeqTrackOf::kUsageMarkers, nullptr));
    // Added in front of b, which stands at index 2 of {a, volume, b, c}. The sibling takes index 2
    // and b moves on to 3.
    EXPECT_TRUE(Seq(b)->AddSiblingTrack(sibling, false));
    EXPECT_EQ(root.GetChildLocalIndex(sibling.get()), 2);
    EXPECT_FALSE(root.AddSiblingTrack(sibling, true)); // the root has no parent

    // Detaching clears the parent and leaves the track alive through the local pointer. The root
    // keeps a, volume, sibling and c.
    EXPECT_TRUE(root.DetachChildTrack(b));
    EXPECT_EQ(b->GetParentTrack(), nullptr);
    EXPECT_EQ(root.GetChildLocalIndex(b.get()), -1);
    EXPECT_EQ(root.GetChildTracks().size(), 4u);
}

// Records the flags of each change event of a sequence track.
class RecordingSeqTrack : public SSeqTrack {
public:
    using SSeqTrack::SSeqTrack;
    // Copies the flags before the base class handles the event, so that nothing the base does to
    // them can alter the record.
    void HandleChange() override
    {
        handled.push_back(GetChangedFlags().GetFlags());
        SSeqTrack::HandleChange();
    }
    std::vector<uint32_t> handled;
};

TEST_F(SeqTrackTest, AParentHearsOfChildrenComingAndGoing)
{
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    boost::shared_ptr<RecordingSeqTrack> group(new RecordingSeqTrack(SeqTrackOf::kUsageGroup, nullptr));
    root.AddChildTrack(group);
    // Delivers the events caused by building the tree. Their records are then dropped, so the
    // lists checked below hold just what the test itself causes.
    B()->BroadcastAllWaiting();
    group->handled.clear();
    SeqTrackPtrOf layer(new SSeqTrack(SeqTrackOf::kUsageAudio, nullptr));
    SeqTrackPtrOf pan(new SParamTrack(SeqTrackOf::kUsagePanTrack));
    ASSERT_TRUE(group->AddChildTrack(layer));
    ASSERT_TRUE(group->AddChildTrack(pan));
    B()->BroadcastAllWaiting();
    // Both children were added before a single broadcast, and one record is expected, not one per
    // child.
    EXPECT_EQ(group->handled, std::vector<uint32_t>{0x80040000u});
    group->handled.clear();
    ASSERT_TRUE(group->DetachChildTrack(layer));
    B()->BroadcastAllWaiting();
    EXPECT_EQ(group->handled, std::vector<uint32_t>{0x80020000u});
    EXPECT_EQ(layer->GetParentTrack(), nullptr);
}

// group <- layer 1, layer 2: the table of linked enabled and solo states.
TEST_F(SeqTrackTest, EnabledAndSoloAreLinkedBetweenGroupAndLayers)
{
    // The same three flags serve for enabled and for solo, since both follow the same linking
    // rules.
    struct State {
        bool group, one, two;
        bool operator==(const State& o) const { return group == o.group && one == o.one && two == o.two; }
    };
    // The result field is what the setter returns, which is false when the track already had the
    // value.
    struct Row {
        const char* name;
        State start;
        int track; // 0 group, 1 or 2 a layer
        bool value;
        bool result;
        State after;
    };
    // In the third row layer 2 goes off while layer 1 is already off, so no layer is left on and
    // the group follows. In the last row layer 1 is already off: the setter returns false and the
    // group stays on, although neither layer is on.
    const std::vector<Row> rows{
        {"layer on switches its group on", {false, false, false}, 1, true, true, {true, true, false}},
        {"one layer of two off keeps the group", {true, true, true}, 1, false, true, {true, false, true}},
        {"last layer off switches the group off", {true, false, true}, 2, false, true, {false, false, false}},
        {"group off switches every layer", {true, true, true}, 0, false, true, {false, false, false}},
        {"group on switches every layer", {false, false, true}, 0, true, true, {true, true, true}},
        {"no change, no links", {true, false, false}, 1, false, false, {true, false, false}},
    };
    for (const bool solo : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (solo ? " (solo)" : " (enabled)"));
            auto file = CueFile(2);
            SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
            auto group = AddGroup(root, file.get());
            // The order matches the track field of a row: 0 is the group, 1 and 2 are the layers.
            std::vector<SSeqTrack*> tracks{group.get(), Layers(*group)[0], Layers(*group)[1]};
            auto get = [&](SSeqTrack* t) { return solo ? t->IsSolo() : t->IsEnabled(); };
            // The class-qualified calls bypass the overrides that link group and layers, so a row
            // can start from a state that linked edits would not leave. Setting up {true, false,
            // false} with the linked setters would end with the group off, because switching off
            // the last layer takes the group with it.
            auto setBase = [&](SSeqTrack* t, bool v) {
                if (solo)
                    t->SSeqTrackEdit::SetSolo(v);
                else
                    t->SSeqTrackBase::SetEnabled(v);
            };
            setBase(tracks[0], row.start.group);
            setBase(tracks[1], row.start.one);
            setBase(tracks[2], row.start.two);
            const bool result = solo ? tracks[row.track]->SetSolo(row.value) : tracks[row.track]->SetEnabled(row.value);
            EXPECT_EQ(result, row.result);
            const State after{get(tracks[0]), get(tracks[1]), get(tracks[2])};
            EXPECT_TRUE(after == row.after) << after.group << after.one << after.two;
        }
    }
}

TEST_F(SeqTrackTest, LockingPassesDownToChildrenThatChange)
{
    auto file = CueFile(2);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    SSeqTrack* second = Layers(*group)[1];
    // One layer is locked beforehand, to show that a child that already has the value does not
    // stop the lock from reaching the others.
    ASSERT_TRUE(second->SetLocked(true));
    EXPECT_TRUE(root.SetLocked(true));
    for (const SeqTrackPtrOf& child : group->GetChildTracks())
        EXPECT_TRUE(child->IsLocked());
    EXPECT_TRUE(root.SetLocked(false));
    // The layer does not remember that it was locked by itself: unlocking the root unlocks it, and
    // its volume track one level further down as well.
    EXPECT_FALSE(second->IsLocked());
    EXPECT_FALSE(second->GetChildTracks()[0]->IsLocked());
    EXPECT_FALSE(root.SetLocked(false));
}

TEST_F(SeqTrackTest, TracksAreNumberedInPreOrderAndFoundByNumber)
{
    auto file = CueFile(2);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    SeqTrackPtrOf audio = root.CreateChildTrack(SeqTrackOf::kSequenceTrack, SeqTrackOf::kUsageAudio);
    // root 0, root volume 1, group 2, group volume 3, layer 1 4, its volume 5,
    // layer 2 6, its volume 7, audio 8, its volume 9.
    std::vector<const SeqTrackOf*> expected{&root,
                                       root.GetChildTracks()[0].get(),
                                       group.get(),
                                       group->GetChildTracks()[0].get(),
                                       Layers(*group)[0],
                                       Layers(*group)[0]->GetChildTracks()[0].get(),
                                       Layers(*group)[1],
                                       Layers(*group)[1]->GetChildTracks()[0].get(),
                                       audio.get(),
                                       Seq(audio)->GetChildTracks()[0].get()};
    // The position in the list is the expected number, so one loop checks both directions: from
    // track to number and from number to track.
    for (uint32_t number = 0; number < expected.size(); ++number) {
        // FindTrackIndex counts up in this variable as it passes tracks, so it has to start at 0
        // for each search.
        uint32_t counter = 0;
        ASSERT_TRUE(root.FindTrackIndex(expected[number], counter)) << number;
        EXPECT_EQ(counter, number);
        if (number == 0)
            continue;
        // Counting starts at 1 because the root holds number 0 and is not one of its own children.
        // For the same reason number 0 is skipped above.
        uint32_t first = 1;
        EXPECT_EQ(root.FindChildTrack(number, first).get(), expected[number]) << number;
    }
    uint32_t counter = 0;
    SSeqTrack stranger;
    EXPECT_FALSE(root.FindTrackIndex(&stranger, counter));
    // A failed search has passed the whole tree, so the counter ends at the number of tracks,
    // which is 10.
    EXPECT_EQ(counter, expected.size());
    uint32_t first = 1;
    // The numbers run from 0 to 9, so 10 is the first one without a track.
    EXPECT_FALSE(root.FindChildTrack(10, first));

    // Lookup by usage: appended, a group before its layers.
    SSeqTrackBaseVector found{SeqTrackPtrOf(new SParamTrack())};
    // The vector already holds one track and must keep it. The group, its two layers and the audio
    // track are added behind it, which makes five.
    root.GetChildTracks(found, SeqTrackOf::kUsageGroup | SeqTrackOf::kUsageAudio, SeqTrackOf::kAnyTrack, true);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[1], group);
    EXPECT_EQ(found[2].get(), Layers(*group)[0]);
    EXPECT_EQ(found[4], audio);
    // Without descending, the audio track is the one match. The two layer tracks have the same
    // usage but lie a level deeper.
    EXPECT_EQ(root.GetNumChildTracks(SeqTrackOf::kUsageAudio, false), 1);
    // One each for the root, the group, the two layers and the audio track.
    EXPECT_EQ(root.GetNumChildTracks(SeqTrackOf::kUsageVolumeTrack, true), 5);
}

TEST_F(SeqTrackTest, LayerTracksAndTheirVolumeMix)
{
    auto file = CueFile(10);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    EXPECT_EQ(N(group->GetName()), "Cue");
    const auto layers = Layers(*group);
    ASSERT_EQ(layers.size(), 10u);
    EXPECT_EQ(N(layers[9]->GetName()), "Layer 10");
    EXPECT_EQ(layers[9]->GetLayerNumber(), 10u);
    EXPECT_EQ(group->GetChildTracks()[0]->GetUsage(), SeqTrackOf::kUsageVolumeTrack);
    // Overwrites the first volume point of each layer with a tenth of its index. Layer number n
    // therefore reads (n - 1) / 10, which is 0.9 for layer 10 and 0 for layer 1.
    for (uint32_t i = 0; i < 10; ++i)
        layers[i]->GetVolumeTrack()->ChangeParamValue(layers[i]->GetVolumeTrack()->GetParam(0), i / 10.0f);
    SLayerMix mix;
    EXPECT_EQ(group->GetLayerVolumeMixAtTime(mix, STime(1.0)), 10u);
    EXPECT_EQ(mix.GetLayersUsed(), 10u);
    EXPECT_FLOAT_EQ(mix.GetLayerValue(10), 0.9f);
    EXPECT_FLOAT_EQ(mix.GetLayerValue(1), 0.0f);
    // Asks for the volume of the group above, which was not touched, and not for the 0.3 that the
    // layer itself now has.
    EXPECT_FLOAT_EQ(layers[3]->GetParentVolumeAtTime(STime()), 1.0f);
    SLayerMix none;
    // The root's own children are a volume track and a group, neither of them a layer track. The
    // mix stays empty even though layers lie further down.
    EXPECT_EQ(root.GetLayerVolumeMixAtTime(none, STime(1.0)), 0u);
    EXPECT_EQ(none.GetLayersUsed(), 0u);
}

TEST_F(SeqTrackTest, MixesAreWrittenIntoTheLayersVolumeTracks)
{
    auto file = CueFile(10);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    SMixTrack mixes(file.get());
    SLayerMix custom;
    custom.SetLayersUsed(10);
    // Odd layers sound and even layers are silent, so neighbouring layers 9 and 10 tell whether a
    // value landed in the right layer.
    for (uint32_t layer = 1; layer <= 10; ++layer)
        custom.SetLayerValue(layer, layer % 2 == 0 ? 0.0f : 1.0f);
    // A mix track starts out with a point of its own, so the one added at 4 s has index 1.
    ASSERT_TRUE(mixes.AddParam(STime(4.0), 0, false));
    ASSERT_TRUE(mixes.SetLayerInfo(mixes.GetParam(1), custom, SMixParam::kNoMixNumber, true));
    const auto layers = Layers(*group);
    // Each call writes one layer's share of the mixes into that layer's volume track, so it needs
    // the number counted from 1. The group then reads the result back without knowing of the mix
    // track.
    for (SSeqTrack* layer : layers)
        mixes.PropagateIntoLayer(layer, layer->GetLayerNumber(), true);
    SLayerMix at;
    ASSERT_EQ(group->GetLayerVolumeMixAtTime(at, STime(5.0)), 10u);
    EXPECT_FLOAT_EQ(at.GetLayerValue(9), 1.0f);
    EXPECT_FLOAT_EQ(at.GetLayerValue(10), 0.0f);
    // Before 4 s the starting mix applies in full. A straight ramp from 1 at 0 s to 0 at 4 s would
    // read 0.75 here, so the expected 1.0 shows that the value holds until the next point.
    ASSERT_EQ(group->GetLayerVolumeMixAtTime(at, STime(1.0)), 10u);
    EXPECT_FLOAT_EQ(at.GetLayerValue(10), 1.0f);
}

TEST_F(SeqTrackTest, LayerUsageAtATimeComesFromTheBlockSlots)
{
    auto file = CueFile(2);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    auto element = TestElement::Make(0.0, 6.0, SElementBase::kVantrelElement);
    group->AddElement(element, STime(10.0));
    element->GetParticles();
    // Slots at 0 s (layers 1) and 2 s (layers 3), a beat at 4 s after them.
    SParticle first(SParticle::kBlockStart, STime(0.0), false, false);
    first.SetParam(1);
    SParticle second(SParticle::kBlockStart, STime(2.0), false, false);
    second.SetParam(3);
    element->AddParticle(first);
    element->AddParticle(second);
    element->AddParticle(SParticle(SParticle::kBeat, STime(4.0), false, false));
    struct Row {
        double time;
        bool found;
        uint32_t flags;
    };
    // The second slot's time runs to the beat; after the beat no slot qualifies.
    const std::vector<Row> rows{
        {10.0, true, 1}, {11.9, true, 1}, {12.5, true, 3}, {14.5, false, 0x0FFFFFFF}, {9.0, false, 0x0FFFFFFF}};
    // Row times are track times and the element starts at 10 s, so 12.5 falls 2.5 s into it, in
    // the second slot. At 14.5 the beat has passed, and 9.0 lies before the element.
    for (const Row& row : rows) {
        // Starts from a value that no row expects, to show that the flags are overwritten even
        // when nothing is found.
        SBitFlags flags(7);
        EXPECT_EQ(group->GetLayerUsageUsageAtTime(flags, STime(row.time)), row.found) << row.time;
        EXPECT_EQ(flags.GetFlags(), row.flags) << row.time;
    }
    SSeqTrack* layer = Layers(*group)[0];
    layer->AddElement(TestElement::Make(0.0, 6.0), STime(10.0));
    // On a layer track the query succeeds with no flags set, here with an element that was given
    // no block slots.
    SBitFlags flags(7);
    EXPECT_TRUE(layer->GetLayerUsageUsageAtTime(flags, STime(11.0)));
    EXPECT_EQ(flags.GetFlags(), 0u);
}

// Records the layer tracks an element is mirrored into.
class MirroredElement : public TestElement {
public:
    // Notes the call as "flags:name#number" and does not call the base class, so nothing is really
    // written into the layer track.
    void PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber, bool) override
    {
        calls.push_back(std::to_string(flags) + ":" + layerTrack->GetName().ToUTF8() + "#" +
                        std::to_string(layerNumber));
    }
    std::vector<std::string> calls;
};

TEST_F(SeqTrackTest, AnElementOfAGroupIsMirroredIntoEachLayerTrack)
{
    auto file = CueFile(3);
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    auto group = AddGroup(root, file.get());
    group->CreateChildTrack(SeqTrackOf::kSequenceTrack, SeqTrackOf::kUsageAudio); // no layer: no file
    boost::shared_ptr<MirroredElement> element(new MirroredElement);
    element->SetDuration(STime(2.0));
    group->AddElement(element, STime(1.0));
    // Delivering what is waiting before the check means that a call made late is counted too.
    // Exactly one entry per layer, in layer order, is expected, and none for the extra audio
    // track.
    B()->BroadcastAllWaiting();
    EXPECT_EQ(element->calls, (std::vector<std::string>{"3:Layer 1#1", "3:Layer 2#2", "3:Layer 3#3"}));
}

TEST_F(SeqTrackTest, AutoNamedElementsAreNumberedAfterTheLastNamedOne)
{
    SSeqTrack track(SeqTrackOf::kUsageAudio, nullptr);
    track.SetName(SString(u"Drums"));
    const std::vector<std::pair<bool, const char16_t*>> elements{
        {true, u""}, {true, u""}, {false, u"Intro"}, {true, u"Old"}};
    double start = 0.0;
    for (const auto& [autoName, name] : elements) {
        auto element = TestElement::Make(0.0, 1.0);
        element->SetAutoNameFlag(autoName);
        element->SetName(SString(name));
        // Each element lasts one second and starts where the one before ended, so the list order
        // is also the time order.
        track.AddElement(element, STime(start));
        start += 1.0;
    }
    // The first two take the track's name and count up. "Intro" is not auto-named, so it keeps its
    // name and becomes the new base with the count back at 1. The auto-named "Old" is therefore
    // replaced by "Intro 1".
    track.AutoNameBlocks();
    std::vector<std::string> names;
    for (const SElementPtr& element : track.GetElements())
        names.push_back(N(element->GetName(false)));
    EXPECT_EQ(names, (std::vector<std::string>{"Drums 1", "Drums 2", "Intro", "Intro 1"}));
}

TEST_F(SeqTrackTest, BeatTimesKeepTheEarlierKindAtNearlyTheSameTime)
{
    SSeqTrack root(SeqTrackOf::kUsageGroup, nullptr);
    SeqTrackPtrOf audio = root.CreateChildTrack(SeqTrackOf::kSequenceTrack, SeqTrackOf::kUsageAudio);
    auto first = TestElement::Make(0.0, 4.0, SElementBase::kBlockElement);
    auto second = TestElement::Make(0.0, 4.0, SElementBase::kVantrelElement);
    Seq(audio)->AddElement(first, STime(0.0));
    Seq(audio)->AddElement(second, STime(4.05));
    second->GetParticles();
    // second: a section start on its start, a block start at 1 s, a downbeat
    // at 2 s, beats at 2 s and 3 s, and a beat after its end.
    second->AddParticle(SParticle(SParticle::kSectionStart, STime(0.0), false, false));
    second->AddParticle(SParticle(SParticle::kBlockStart, STime(1.0), false, false));
    second->AddParticle(SParticle(SParticle::kBeat, STime(2.0), false, true));
    second->AddParticle(SParticle(SParticle::kBeat, STime(3.0), false, false));
    second->AddParticle(SParticle(SParticle::kBeat, STime(9.0), false, false));
    // An element of the root itself is not looked at.
    root.AddElement(TestElement::Make(0.0, 1.0), STime(20.0));

    // The first argument is a mask of the kinds wanted, and suppress turns on the merging of times
    // closer than 0.1 s.
    auto collect = [&](uint32_t kinds, bool suppress) {
        SBeatTimeSet times;
        root.GetBeatTimes(times, kinds, suppress, STime(0.1));
        // Rounding to hundredths removes the error of sums such as 4.05 + 1, so the pairs can be
        // compared exactly with the literals.
        std::vector<std::pair<double, uint32_t>> out;
        for (const auto& [t, kind] : times)
            out.emplace_back(std::round(t.GetDoubleValue() * 100) / 100, kind);
        return out;
    };
    using Times = std::vector<std::pair<double, uint32_t>>;
    // Kind 1 marks the starts and ends of elements. The second element starts at 4.05, within 0.1
    // s of the first one's end at 4.0, and is dropped. Its last beat would fall at 13.05, past its
    // end at 8.05, and is left out.
    EXPECT_EQ(collect(31, true), (Times{{0.0, 1}, {4.0, 1}, {5.05, 4}, {6.05, 8}, {7.05, 16}, {8.05, 1}}));
    // Without merging, 4.05 comes back, but one time still has one kind: the start (1) wins over
    // the section start (2) at the same place.
    EXPECT_EQ(collect(31, false), (Times{{0.0, 1}, {4.0, 1}, {4.05, 1}, {5.05, 4}, {6.05, 8}, {7.05, 16}, {8.05, 1}}));
    // With kind 1 not asked for, the section start shows at 4.05. The downbeat at 6.05 counts as a
    // plain beat (16) when kind 8 is not in the mask.
    EXPECT_EQ(collect(2 | 16, true), (Times{{4.05, 2}, {6.05, 16}, {7.05, 16}}));
}

class SeqTrackXMLTest : public SeqTrackTest {
protected:
    void SetUp() override
    {
        SeqTrackTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    }
    void TearDown() override
    {
        // The document has to be released while the XML framework is still running, since its
        // nodes belong to Xerces. Terminating first would leave the database to free them too
        // late.
        m_pDb.reset();
        REVODatabase::TerminateXMLFramework();
        SeqTrackTest::TearDown();
    }
    // Writes the track under a new "Project" and reads it into a new root.
    boost::shared_ptr<SSeqTrack> RoundTrip(SSeqTrack& written, SSoundFileTable& files)
    {
        // Replaces the document of an earlier call, so nodes taken from that one must no longer be
        // used.
        m_pDb = std::make_unique<REVODatabase>();
        EXPECT_TRUE(m_pDb->CreateDocument(SString(u"Project")));
        REVOBase xml(m_pDb.get(), m_pDb->GetDocumentRootNode());
        // The first argument of Serialize picks the direction: false writes, true reads. Both
        // calls get the same table, which turns a file into its index text and back.
        EXPECT_TRUE(written.Serialize(false, &xml, m_pDb->GetDocumentRootNode(), &files, 101));
        // The new track already has a volume track of its own. Reading must not leave it beside
        // the stored children, or the trees compared by the callers would differ.
        boost::shared_ptr<SSeqTrack> read(new SSeqTrack());
        xercesc::DOMNode* node = xml.FindOneOf(SString(u"SeqTrack"));
        // The fatal ASSERT macros of GoogleTest need a function that returns void, so this helper
        // can only record a failure and go on.
        EXPECT_NE(node, nullptr);
        EXPECT_TRUE(read->Serialize(true, &xml, node, &files, 101));
        return read;
    }
    // One line per track in pre-order: depth, class, usage, name, states,
    // file, hit mark, elements and volume points.
    static void Describe(const SeqTrackPtrOf& track, std::vector<std::string>& out, int depth = 0)
    {
        // The line holds values and no addresses, so two separate trees with equal content give
        // equal text. Numbers are printed with six decimals, which hides smaller differences.
        std::string line = std::string(static_cast<size_t>(depth), ' ') + std::to_string(track->GetClass()) + " " +
                           std::to_string(track->GetUsage()) + " " + N(track->GetName()) +
                           (track->IsEnabled() ? " E" : " -") + (track->IsSolo() ? "S" : "-") +
                           (track->IsSelected() ? "s" : "-") + (track->IsLocked() ? "L" : "-");
        if (auto* seq = dynamic_cast<SSeqTrack*>(track.get())) {
            const SSoundFile* file = seq->GetTrackExclusiveSoundFile();
            line += file ? " file:" + N(file->GetName()) : " nofile";
            line += seq->IsHitTrack() ? " hit" : "";
            for (const SElementPtr& e : seq->GetElements())
                line += " [" + std::to_string(e->GetStart().GetDoubleValue()) + "+" +
                        std::to_string(e->GetLength().GetDoubleValue()) + "]";
        }
        if (auto* param = dynamic_cast<SParamTrack*>(track.get())) {
            for (const SParamPtr& p : param->GetParams())
                line += " " + std::to_string(p->GetStart(true).GetDoubleValue()) + "=" +
                        std::to_string(static_cast<const SParam&>(*p).GetValue());
        }
        out.push_back(line);
        // The track's own line was pushed before this step, so a parent comes before its children,
        // and sibling order counts in the comparison.
        if (auto* seq = dynamic_cast<SSeqTrack*>(track.get())) {
            for (const SeqTrackPtrOf& child : seq->GetChildTracks())
                Describe(child, out, depth + 1);
        }
    }
    static std::vector<std::string> Describe(const SeqTrackPtrOf& track)
    {
        std::vector<std::string> out;
        Describe(track, out);
        return out;
    }
    std::unique_ptr<REVODatabase> m_pDb;
    StTestElementKinds m_Kinds;
};

TEST_F(SeqTrackXMLTest, ATreeIsWrittenAndReadBackIdentical)
{
    auto cue = CueFile(10, u"Big cue");
    auto other = CueFile(2, u"Small cue");
    SSoundFileTable files{{SString(u"0"), cue.get()}, {SString(u"1"), other.get()}};
    // A layer's key is the cue's key, a dot and the layer number counted from 1: index 9 becomes
    // "0.10".
    for (uint32_t i = 0; i < 10; ++i)
        files[SString::Formatted(u"0.%u", i + 1)] = (*cue->GetCreateFileVector())[i].get();
    for (uint32_t i = 0; i < 2; ++i)
        files[SString::Formatted(u"1.%u", i + 1)] = (*other->GetCreateFileVector())[i].get();

    boost::shared_ptr<SSeqTrack> root(new SSeqTrack(SeqTrackOf::kUsageGroup, nullptr));
    root->SetName(SString(u"Root"));
    auto big = AddGroup(*root, cue.get());
    auto small = AddGroup(*root, other.get());
    SeqTrackPtrOf hits = root->CreateChildTrack(SeqTrackOf::kSequenceTrack, SeqTrackOf::kUsageAudio);
    Seq(hits)->SetHitTrack(true);
    // The ampersand and angle brackets have to be escaped in XML, so this name tests that they
    // survive both ways.
    Seq(hits)->SetName(SString(u"Hits & <more>"));
    Seq(hits)->AddElement(TestElement::Make(0.0, 2.5), STime(1.0));
    Seq(hits)->AddElement(TestElement::Make(0.0, 1.25), STime(6.0));
    root->CreateChildTrack(SeqTrackOf::kEditTrack, SeqTrackOf::kUsageMarkers);
    root->CreateChildTrack(SeqTrackOf::kParamTrack, SeqTrackOf::kUsagePanTrack);

    // The ten-layer cue's mixes, written into its layers' volume tracks.
    SMixTrack mixes(cue.get());
    SLayerMix custom;
    custom.SetLayersUsed(10);
    // Eighths are exact in binary, so they can be compared for equality after passing through
    // text. Layer 10 gets 1.25, which also covers a value above 1.
    for (uint32_t layer = 1; layer <= 10; ++layer)
        custom.SetLayerValue(layer, layer / 8.0f);
    ASSERT_TRUE(mixes.AddParam(STime(3.0), 0, false));
    ASSERT_TRUE(mixes.SetLayerInfo(mixes.GetParam(1), custom, SMixParam::kNoMixNumber, true));
    for (SSeqTrack* layer : Layers(*big))
        mixes.PropagateIntoLayer(layer, layer->GetLayerNumber(), true);
    // Changes some states from their defaults, so that a reader that ignored them would be
    // noticed.
    Layers(*small)[0]->SetSelected(true);
    Layers(*small)[1]->SetLocked(true);
    big->GetVolumeTrack()->AddParam(STime(2.0), 1.5f, false);

    // A preview track is never written.
    const auto expected = Describe(root);
    // Added after the expected lines were taken, so it would appear as an extra line if it were
    // written.
    root->CreateChildTrack(SeqTrackOf::kSequenceTrack, 0x42);
    const auto read = RoundTrip(*root, files);
    EXPECT_EQ(Describe(read), expected);
    SLayerMix before, after;
    // The times include the group's own volume point at 2 s and the mix point at 3 s, with others
    // before and after them.
    for (double t : {0.0, 1.5, 2.0, 3.0, 10.0}) {
        big->GetLayerVolumeMixAtTime(before, STime(t));
        // Child 0 is the root's volume track, so the big group is at index 1.
        Seq(read->GetChildTracks()[1])->GetLayerVolumeMixAtTime(after, STime(t));
        EXPECT_TRUE(before == after) << t;
    }
    // The mix still holds the last pass of the loop, at 10 s, where layer 10 has its 10 / 8.
    EXPECT_FLOAT_EQ(after.GetLayerValue(10), 1.25f);
}

// Every combination of enabled and solo states of a group and its two layers
// reads back as it was written.
TEST_F(SeqTrackXMLTest, EveryEnabledAndSoloCombinationReadsBack)
{
    auto cue = CueFile(2);
    SSoundFileTable files{{SString(u"0"), cue.get()},
                          {SString(u"0.1"), (*cue->GetCreateFileVector())[0].get()},
                          {SString(u"0.2"), (*cue->GetCreateFileVector())[1].get()}};
    // Six independent states make 64 cases. Bits 0 to 2 enable the group, layer 1 and layer 2, and
    // bits 3 to 5 set solo in the same order. For example, 10 is 8 + 2: layer 1 enabled and the
    // group solo.
    for (uint32_t bits = 0; bits < 64; ++bits) {
        boost::shared_ptr<SSeqTrack> root(new SSeqTrack(SeqTrackOf::kUsageGroup, nullptr));
        auto group = AddGroup(*root, cue.get());
        std::vector<SSeqTrack*> tracks{group.get(), Layers(*group)[0], Layers(*group)[1]};
        for (size_t i = 0; i < 3; ++i) {
            // The unlinked setters allow mixtures such as a group that is off with a layer on. A
            // reader that used the linked setters would change such states while loading.
            tracks[i]->SSeqTrackBase::SetEnabled((bits >> i & 1) != 0);
            tracks[i]->SSeqTrackEdit::SetSolo((bits >> (i + 3) & 1) != 0);
        }
        const auto read = RoundTrip(*root, files);
        EXPECT_EQ(Describe(read), Describe(root)) << bits;
    }
}

TEST_F(SeqTrackXMLTest, StoredStatesAreTakenAsTheyAre)
{
    // A group stored enabled whose first layer is disabled and second
    // enabled; a group stored not solo whose layer is solo.
    const std::string text = R"(<Project><SeqTrack class="Sequence" name="Root" enabled="true"><usage>Group</usage>
        <SeqTrack class="Sequence" name="Cue" enabled="true" solo="false"><usage>Group</usage>
          <SeqTrack class="Sequence" name="One" enabled="false" solo="true"><usage>Audio</usage>
            <SoundFileIndex>0.1</SoundFileIndex></SeqTrack>
          <SeqTrack class="Sequence" name="Two" enabled="true"><usage>Audio</usage>
            <SoundFileIndex>0.2</SoundFileIndex></SeqTrack>
          <SoundFileIndex>0</SoundFileIndex><CueID>7</CueID></SeqTrack>
        <SeqTrack class="Sequence" name="Found by id"><usage>Group</usage><CueID>7</CueID></SeqTrack>
        <SeqTrack class="Mix" name="Unknown"><usage>Mix</usage></SeqTrack>
        <SeqTrack class="Sequence" name="Missing file"><usage>Audio</usage><SoundFileIndex>9</SoundFileIndex>
        </SeqTrack></SeqTrack></Project>)";
    m_pDb = std::make_unique<REVODatabase>();
    // The text is passed as bytes with an explicit length.
    ASSERT_TRUE(
        m_pDb->ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
    REVOBase xml(m_pDb.get(), m_pDb->GetDocumentRootNode());
    auto cue = CueFile(2);
    // Matches the CueID in the text, which is all that the "Found by id" group has to find its
    // file by.
    cue->SetCueID(7);
    SSoundFileTable files{{SString(u"0"), cue.get()},
                          {SString(u"0.1"), (*cue->GetCreateFileVector())[0].get()},
                          {SString(u"0.2"), (*cue->GetCreateFileVector())[1].get()}};
    SSeqTrack root;
    ASSERT_TRUE(root.Serialize(true, &xml, xml.FindOneOf(SString(u"SeqTrack")), &files, 101));
    // The cue group, the group found by id and the track with the missing file remain. The mix
    // track is dropped, and so is the volume track that the root was constructed with.
    ASSERT_EQ(root.GetChildTracks().size(), 3u);
    SSeqTrack* group = Seq(root.GetChildTracks()[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsEnabled());
    EXPECT_FALSE(group->IsSolo());
    const auto layers = Layers(*group);
    ASSERT_EQ(layers.size(), 2u);
    // With linked setters, switching the group on would have enabled this layer, and its solo
    // would have set the group solo. Both stay as stored.
    EXPECT_FALSE(layers[0]->IsEnabled());
    EXPECT_TRUE(layers[0]->IsSolo());
    EXPECT_TRUE(layers[1]->IsEnabled());
    // Stored tracks bring their volume tracks with them: none here.
    EXPECT_EQ(group->GetChildTracks().size(), 2u);
    EXPECT_EQ(Seq(root.GetChildTracks()[1])->GetTrackExclusiveSoundFile(), cue.get());
    // Index 9 is not in the table. The track is kept all the same, without a file.
    EXPECT_EQ(Seq(root.GetChildTracks()[2])->GetTrackExclusiveSoundFile(), nullptr);
    // After reading, the user's edits are linked again.
    EXPECT_TRUE(layers[1]->SetEnabled(false));
    EXPECT_FALSE(group->IsEnabled());
}

} // namespace
