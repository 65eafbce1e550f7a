// The command controller's element edits, selection queries and transport,
// on a project with a two-layer library cue on its group track and plain
// sound-file elements on its audio track. Every edit runs as a named undo
// step; undoing and redoing it must give back the project exactly.
#include "BroadcastTestSupport.h"
#include "CommandControllerTestSupport.h"
#include "GeneratedCueSupport.h"
#include "SoundFileMgrTestSupport.h"
#include "VantrelTestSupport.h"

#include "AudioTestFiles.h"
#include "SCommandController.h"
#include "SCommandUndo.h"
#include "SLayerMix.h"
#include "SMediaController.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "SUndoManager.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tf::test;
using namespace vantreltest;

namespace {

constexpr uint32_t kBeginning = SVantrelArrangement::kFlagBeginning;
constexpr uint32_t kEnding = SVantrelArrangement::kFlagEnding;
constexpr uint32_t kLoopable = SVantrelArrangement::kFlagLoopable;

// Markers, a group track playing the cue (a 45 s vantrel element at 10 s),
// then the default audio track with three sound-file elements of 4 s at 0,
// 6 and 12 s (the first selected).
class CommandControllerEditsTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        juce::MessageManager::getInstance();
        tf::gen::GeneratedCue cue = SectionCue(8);
        cue.layers = 2;
        cue.blocks[2].flags |= kBeg; // versions may also begin with Verse 1
        m_Cue = std::make_unique<GeneratedCueFiles>(cue);
        ASSERT_TRUE(m_Cue->IsReady());
        m_Cue->Blocking()->IdentifySections();

        const auto path = m_Dir.path() / "effect.wav";
        writeAudioFile(path, makeNoise(1, 44100 * 8, 44100, 16, 7), "wav");
        ASSERT_EQ(m_Plain.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);

        m_pProject = std::make_unique<SProjectData>();
        m_pController = std::make_unique<Document>(m_pProject.get());
        m_pController->Initialize();
        m_pCommands = m_pController->GetCommandController();
        m_pUndo = std::make_unique<SCommandUndo>(*m_pCommands, m_Manager);

        boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_Cue->File()));
        ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(group, 1));
        group->CreateLayerTracks();
        group->AddElement(SSeqElementVantrel::Make(STime(45.0), m_Cue->File(), true), STime(10.0));
        for (double start : {0.0, 6.0, 12.0})
            AudioTrack()->AddElement(SSeqElementFile::Make(STime(4.0), &m_Plain), STime(start));
        FileElement(0)->SetSelected(true);
        Tick();
        ASSERT_TRUE(Vantrel()->HasKiru());
    }
    void TearDown() override
    {
        m_pUndo.reset();
        m_Manager.ClearUndo();
        m_pController.reset();
        m_pProject.reset();
        Tick();
        SMediaMgr::Destroy();
        m_Cue.reset();
        BroadcastTest::TearDown();
    }
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }

    // Looked up afresh each time: undo and redo replace the tracks.
    SSeqTrack* TrackOfUsage(uint32_t usage) const
    {
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, usage);
        for (const SSeqTrackBasePtr& track : tracks) {
            auto* sequence = dynamic_cast<SSeqTrack*>(track.get());
            if (sequence != nullptr && !sequence->IsLayerTrack())
                return sequence;
        }
        return nullptr;
    }
    SSeqTrack* GroupTrack() const { return TrackOfUsage(SSeqTrackBase::kUsageGroup); }
    SSeqTrack* AudioTrack() const { return TrackOfUsage(SSeqTrackBase::kUsageAudio); }
    std::vector<SSeqTrack*> LayerTracks() const
    {
        std::vector<SSeqTrack*> layers;
        for (const SSeqTrackBasePtr& child : GroupTrack()->GetChildTracks())
            if (auto* layer = dynamic_cast<SSeqTrack*>(child.get()); layer != nullptr && layer->IsLayerTrack())
                layers.push_back(layer);
        return layers;
    }
    SElementPtr FileElement(uint32_t index) const { return AudioTrack()->GetElement(index); }
    SElementPtr VantrelPtr() const { return GroupTrack()->GetElement(0); }
    SSeqElementVantrel* Vantrel() const { return dynamic_cast<SSeqElementVantrel*>(VantrelPtr().get()); }
    SMixParam* FirstMixPoint() const
    {
        const SMixTrack* mixes = Vantrel()->GetMixTrackSPtr().get();
        return mixes != nullptr && mixes->GetNumParams() > 0 ? dynamic_cast<SMixParam*>(mixes->GetParam(0).get())
                                                             : nullptr;
    }

    // The printed tree with the editing state of the vantrel element that
    // the project file does not keep.
    std::string State() const
    {
        std::ostringstream out;
        out << SProjectTreePrinter::PrintProject(*m_pProject);
        const SSeqElementVantrel* v = Vantrel();
        out << "version=" << v->GetVersionIndex() << " custom=" << v->IsCustomVariation()
            << " timing=" << v->IsTimingControlEnabled() << " lock=" << v->IsSectionLockOn() << "@" << v->GetLockSlot()
            << " slots=";
        for (int32_t block : Blocks(*v))
            out << block << ",";
        return out.str();
    }

    RecordingSound& Sound() const { return *m_pController->m_pSound; }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    std::unique_ptr<GeneratedCueFiles> m_Cue;
    SSoundFile m_Plain;
    // A cue preview's sound file, for an element on a track: it outlives the project.
    SSoundFile m_Preview;
    std::unique_ptr<SProjectData> m_pProject;
    std::unique_ptr<Document> m_pController;
    SCommandController* m_pCommands = nullptr;
    SUndoManager m_Manager;
    std::unique_ptr<SCommandUndo> m_pUndo;
};

// Each command changes the project, is one undo step of its name, and undo
// and redo bring back the states before and after it. The commands follow
// one another on the same project, so each also starts from the state the
// redo of the one before left.
TEST_F(CommandControllerEditsTest, EveryEditIsOneNamedStepThatUndoAndRedoReplay)
{
    SCommandController& c = *m_pCommands;
    struct Case {
        const char* name;
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"Extend Element Left", [&] { return c.ElementExtendLeft(FileElement(1), STime(-1.0)); }},
        {"Extend Element Right", [&] { return c.ElementExtendRight(VantrelPtr(), STime(8.0)); }},
        {"Set Element Length", [&] { return c.SetElementLength(FileElement(2), STime(2.5)); }},
        {"Move Element",
         [&] {
             c.MoveElement(FileElement(2), STime(30.0));
             return true;
         }},
        {"Slide Elements", [&] { return c.SlideElements(AudioTrack(), STime(0.5)); }},
        {"Slide Selected Elements", [&] { return c.SlideSelectedElements(STime(-0.25)); }},
        {"Version",
         [&] {
             SSeqElementVantrel& v = *Vantrel();
             const int32_t count = v.GetNumOfVersions();
             return count > 1 && c.SetVariationOnElement(v, (v.GetVersionIndex() + 1) % count);
         }},
        {"Version From Block",
         [&] { return c.SetVariationOnElementUsingBlockNumber(*Vantrel(), Blocks(*Vantrel()).front() == 1 ? 3 : 1); }},
        {"Beginning",
         [&] {
             SElementBase& e = *FileElement(0);
             return c.SetBeginningOnElement(&e, !e.GetFlags().IsFlagSet(kBeginning));
         }},
        {"Timing Control",
         [&] {
             c.SetCustomizedOnElement(*Vantrel(), true);
             return true;
         }},
        {"Section",
         [&] {
             c.SetSectionOnElement(*Vantrel(), SString(u"Chorus 1"));
             return true;
         }},
        {"Section Lock",
         [&] {
             c.SetSectionLockOnElement(*Vantrel(), true);
             return true;
         }},
        {"Mix Of The Whole Cue", [&] { return c.SetEntireElementMix(*Vantrel(), 1, false); }},
        {"Mix Point", [&] { return c.SetMixLayer(*FirstMixPoint(), 0); }},
        {"Custom Mix Point",
         [&] {
             SLayerMix levels = FirstMixPoint()->GetLayerMix();
             levels.SetLayerValue(1, 0.25f);
             return c.SetMixLayer(*FirstMixPoint(), 1, levels, true);
         }},
        // Last: a loopable cue may take a length no version without a loop fits.
        {"Loopable", [&] { return c.SetLoopableOnElement(Vantrel(), true); }},
        {"Ending", [&] { return c.SetEndingOnElement(Vantrel(), true); }},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const std::string before = State();
        ASSERT_TRUE(m_pUndo->Run(SString::FromUTF8(step.name), step.run));
        Tick();
        const std::string after = State();
        EXPECT_NE(after, before);
        EXPECT_EQ(m_Manager.GetActionName(SUndoManager::kUndoStack, 0).ToUTF8(), step.name);

        ASSERT_TRUE(m_pUndo->Undo());
        Tick();
        EXPECT_EQ(State(), before);
        ASSERT_TRUE(m_pUndo->Redo());
        Tick();
        EXPECT_EQ(State(), after);
    }
}

// The three flags of an element stay consistent: loopable implies beginning
// and excludes ending. Each setter answers whether its own flag changed.
TEST_F(CommandControllerEditsTest, BeginningEndingAndLoopableStayConsistent)
{
    enum Op { kSetBeginning, kSetEnding, kSetLoopable };
    struct Case {
        const char* what;
        uint32_t flags; // before
        Op op;
        bool on;
        bool result;
        uint32_t fileAfter;    // a sound-file element: the table alone
        uint32_t vantrelAfter; // a vantrel element adds its own rules
    };
    const Case cases[] = {
        {"beginning again", kBeginning, kSetBeginning, true, false, kBeginning, kBeginning},
        // A vantrel element that stops looping ends.
        {"beginning off clears loopable", kBeginning | kLoopable, kSetBeginning, false, true, 0, kEnding},
        {"beginning off, not loopable", kBeginning | kEnding, kSetBeginning, false, true, kEnding, kEnding},
        {"beginning on", 0, kSetBeginning, true, true, kBeginning, kBeginning},
        {"ending on a loopable element", kBeginning | kLoopable, kSetEnding, true, true, kBeginning | kEnding,
         kBeginning | kEnding},
        {"ending off keeps loopable", kBeginning | kEnding | kLoopable, kSetEnding, false, true, kBeginning | kLoopable,
         kBeginning | kLoopable},
        {"ending again", kEnding, kSetEnding, true, false, kEnding, kEnding},
        {"loopable on", kEnding, kSetLoopable, true, true, kBeginning | kLoopable, kBeginning | kLoopable},
        {"loopable again", kBeginning | kLoopable, kSetLoopable, true, false, kBeginning | kLoopable,
         kBeginning | kLoopable},
        {"loopable off", kBeginning | kLoopable, kSetLoopable, false, true, kBeginning, kBeginning | kEnding},
    };
    SCommandController& c = *m_pCommands;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (SElementBase* element : {FileElement(1).get(), static_cast<SElementBase*>(Vantrel())}) {
            const bool vantrel = element->GetType() == SElementBase::kVantrelElement;
            SCOPED_TRACE(vantrel ? "vantrel" : "file");
            element->SetFlags(k.flags);
            ASSERT_EQ(element->GetFlags().GetFlags(), k.flags);
            bool result = false;
            switch (k.op) {
            case kSetBeginning:
                result = c.SetBeginningOnElement(element, k.on);
                break;
            case kSetEnding:
                result = c.SetEndingOnElement(element, k.on);
                break;
            case kSetLoopable:
                result = c.SetLoopableOnElement(element, k.on);
                break;
            }
            EXPECT_EQ(result, k.result);
            EXPECT_EQ(element->GetFlags().GetFlags(), vantrel ? k.vantrelAfter : k.fileAfter);
        }
    }
    EXPECT_FALSE(c.SetBeginningOnElement(nullptr, true));
    EXPECT_FALSE(c.SetEndingOnElement(nullptr, true));
    EXPECT_FALSE(c.SetLoopableOnElement(nullptr, true));
}

// What the edits refuse, and that a refusal changes nothing.
TEST_F(CommandControllerEditsTest, RefusalsChangeNothing)
{
    SCommandController& c = *m_pCommands;
    const SElementPtr loose = SSeqElementFile::Make(STime(4.0), &m_Plain); // on no track
    m_Preview.SetUsageFlag(SSoundFileFlags::kCuePreview, true);
    const SElementPtr previewElement = SSeqElementFile::Make(STime(4.0), &m_Preview);
    ASSERT_TRUE(AudioTrack()->DetachElement(FileElement(2)));
    AudioTrack()->AddElement(previewElement, STime(30.0));
    Tick();

    struct Case {
        const char* what;
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"extend left, null", [&] { return c.ElementExtendLeft(SElementPtr(), STime(1.0)); }},
        {"extend left, no track", [&] { return c.ElementExtendLeft(loose, STime(1.0)); }},
        {"extend left by 0", [&] { return c.ElementExtendLeft(FileElement(1), STime(0.0)); }},
        // Refused by the element: the layer tracks keep the cue's blocks.
        {"a cue shorter than nothing", [&] { return c.ElementExtendRight(VantrelPtr(), STime(-100.0)); }},
        {"a cue starting past its end", [&] { return c.ElementExtendLeft(VantrelPtr(), STime(100.0)); }},
        {"extend right, null", [&] { return c.ElementExtendRight(SElementPtr(), STime(1.0)); }},
        {"extend right, no track", [&] { return c.ElementExtendRight(loose, STime(1.0)); }},
        {"length, null", [&] { return c.SetElementLength(SElementPtr(), STime(5.0)); }},
        {"length 0", [&] { return c.SetElementLength(FileElement(1), STime(0.0)); }},
        {"negative length", [&] { return c.SetElementLength(FileElement(1), STime(-2.0)); }},
        {"length of a cue preview", [&] { return c.SetElementLength(previewElement, STime(2.0)); }},
        {"slide by 0", [&] { return c.SlideElements(AudioTrack(), STime(0.0)); }},
        {"slide within the tolerance", [&] { return c.SlideSelectedElements(STime(0.000005)); }},
        {"slide, no sequence track",
         [&] { return c.SlideElements(m_pProject->GetMasterMarkerTrack().get(), STime(1.0)); }},
        {"slide, null track", [&] { return c.SlideElements(nullptr, STime(1.0)); }},
        // The first file element (selected) starts at time 0.
        {"a selection at time 0 slid left", [&] { return c.SlideSelectedElements(STime(-1.0)); }},
        {"a track's selection at time 0 slid left", [&] { return c.SlideElements(AudioTrack(), STime(-1.0)); }},
        {"a left edge at time 0 dragged left", [&] { return c.ElementExtendLeft(FileElement(0), STime(-2.0)); }},
        {"the version shown", [&] { return c.SetVariationOnElement(*Vantrel(), Vantrel()->GetVersionIndex()); }},
        {"the first block shown",
         [&] { return c.SetVariationOnElementUsingBlockNumber(*Vantrel(), Blocks(*Vantrel()).front()); }},
        {"a block no version begins with", [&] { return c.SetVariationOnElementUsingBlockNumber(*Vantrel(), 5); }},
        {"the mix of an audio-track element", [&] { return c.SetEntireElementMix(*FileElement(0), 1, true); }},
        {"the mix the cue has", [&] { return c.SetEntireElementMix(*Vantrel(), 0, false); }},
        {"a mix point of no track",
         [&] {
             SMixParam point(STime(0.0));
             return c.SetMixLayer(point, 1);
         }},
        {"a custom mix point of no track",
         [&] {
             SMixParam point(STime(0.0));
             return c.SetMixLayer(point, 1, SLayerMix(), true);
         }},
    };
    MessageLog messages;
    c.SetMessageReporter(&messages);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string before = State();
        EXPECT_FALSE(k.run());
        Tick();
        EXPECT_EQ(State(), before);
    }
    // Refused before playback is touched, and without the mix warning.
    EXPECT_TRUE(Sound().calls.empty());
    EXPECT_TRUE(messages.keys.empty());
    // A length for an element on no track stops playback and changes nothing.
    EXPECT_FALSE(c.SetElementLength(loose, STime(2.0)));
    EXPECT_EQ(Sound().calls, std::vector<std::string>({"stop"}));
    EXPECT_EQ(loose->GetLength(), STime(4.0));

    // A vantrel element in a version outside a loose element.
    SSeqElementVantrel detached;
    EXPECT_FALSE(c.SetVariationOnElement(detached, 1));
    EXPECT_FALSE(c.SetVariationOnElementUsingBlockNumber(detached, 1));
    c.SetMessageReporter(nullptr);
}

// Nothing is moved before time 0: the selection of several tracks stops as
// one when its earliest element gets there, and single moves stop there.
TEST_F(CommandControllerEditsTest, EditsStopAtTimeZero)
{
    SCommandController& c = *m_pCommands;
    FileElement(0)->SetSelected(false);
    FileElement(2)->SetSelected(true);
    VantrelPtr()->SetSelected(true);
    Tick();
    ASSERT_TRUE(c.SlideSelectedElements(STime(-30.0)));
    Tick();
    // The cue (at 10 s) reached 0; the file element (at 12 s) went to 2 s
    // and was pushed behind the first one.
    EXPECT_EQ(VantrelPtr()->GetStart(), STime(0.0));
    std::vector<double> starts;
    for (const SElementPtr& element : AudioTrack()->GetElements())
        starts.push_back(element->GetStart().GetDoubleValue());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 4.0, 8.0}));

    c.MoveElement(FileElement(2), STime(20.0));
    c.MoveElement(FileElement(2), STime(-3.0));
    Tick();
    EXPECT_EQ(FileElement(0)->GetStart(), STime(0.0));
    EXPECT_TRUE(c.ElementExtendLeft(VantrelPtr(), STime(5.0)));
    Tick();
    EXPECT_TRUE(c.ElementExtendLeft(VantrelPtr(), STime(-8.0)));
    Tick();
    EXPECT_EQ(VantrelPtr()->GetStart(), STime(0.0));
    for (const SElementPtr& element : FileElement(0)->GetTrack()->GetElements())
        EXPECT_GE(element->GetStart().GetDoubleValue(), 0.0);
}

// Setting a length answers what the track did: playback stops first, and a
// move the track refuses is no success.
TEST_F(CommandControllerEditsTest, SetElementLengthReportsTheTracksAnswer)
{
    SCommandController& c = *m_pCommands;
    struct Case {
        const char* what;
        std::function<SElementPtr()> element;
        double length;
        bool result;
        double lengthAfter;
    };
    const std::vector<Case> cases = {
        {"a shorter file element", [&] { return FileElement(1); }, 2.0, true, 2.0},
        {"the length it has", [&] { return FileElement(1); }, 2.0, false, 2.0},
        {"a longer one pushes the next", [&] { return FileElement(0); }, 7.0, true, 7.0},
        // A vantrel element is never shorter than 1.6 s.
        {"the shortest vantrel element", [&] { return VantrelPtr(); }, 1.6, true, 1.6},
        {"shorter than the shortest", [&] { return VantrelPtr(); }, 1.0, false, 1.6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.StartPlaying(false);
        Sound().calls.clear();
        const SElementPtr element = k.element();
        EXPECT_EQ(c.SetElementLength(element, STime(k.length)), k.result);
        Tick();
        EXPECT_EQ(element->GetLength(), STime(k.lengthAfter));
        EXPECT_EQ(Sound().calls, std::vector<std::string>({"stop"}));
        EXPECT_FALSE(c.IsPlaying());
    }
    // The element after the lengthened first one was pushed to its end.
    EXPECT_EQ(FileElement(1)->GetStart(), STime(7.0));
}

// The mix warning comes only for a multi-layer cue, and only when asked for.
TEST_F(CommandControllerEditsTest, TheWholeCueMixWarnsOnce)
{
    SCommandController& c = *m_pCommands;
    MessageLog messages;
    c.SetMessageReporter(&messages);
    EXPECT_FALSE(c.SetEntireElementMix(*FileElement(0), 1, true));
    EXPECT_TRUE(messages.keys.empty());
    EXPECT_TRUE(c.SetEntireElementMix(*Vantrel(), 1, true));
    EXPECT_EQ(messages.keys, std::vector<std::string>({"WARN_MIX_TRACK_RESET|||once 4"}));
    Tick();
    const SMixTrack& mixes = *Vantrel()->GetMixTrackSPtr();
    ASSERT_EQ(mixes.GetNumParams(), 1u);
    EXPECT_EQ(dynamic_cast<const SMixParam&>(*mixes.GetParam(0)).GetPreset(), 1u);
    EXPECT_FALSE(c.SetEntireElementMix(*Vantrel(), 1, false));
    EXPECT_EQ(messages.keys.size(), 1u);
    c.SetMessageReporter(nullptr);
}

// A preset mix takes its number; custom levels keep the number of the mix
// they were made from.
TEST_F(CommandControllerEditsTest, MixPointsTakePresetsAndCustomLevels)
{
    SCommandController& c = *m_pCommands;
    ASSERT_NE(FirstMixPoint(), nullptr);
    EXPECT_TRUE(c.SetMixLayer(*FirstMixPoint(), 1));
    EXPECT_EQ(FirstMixPoint()->GetPreset(), 1u);
    EXPECT_FALSE(FirstMixPoint()->IsCustomMix());

    SLayerMix levels = FirstMixPoint()->GetLayerMix();
    levels.SetLayerValue(2, 0.5f);
    EXPECT_TRUE(c.SetMixLayer(*FirstMixPoint(), 1, levels, true));
    EXPECT_TRUE(FirstMixPoint()->IsCustomMix());
    // No preset is taken for it: the point names the mix it was made from.
    EXPECT_EQ(FirstMixPoint()->GetPreset(), 1u);
    EXPECT_FLOAT_EQ(FirstMixPoint()->GetLayerMix().GetLayerValue(2), 0.5f);
}

// A version chosen through the command plays on the group track and in its
// layers.
TEST_F(CommandControllerEditsTest, AVersionChosenByItsFirstBlockReachesTheLayers)
{
    SCommandController& c = *m_pCommands;
    ASSERT_EQ(Blocks(*Vantrel()).front(), 1);
    ASSERT_TRUE(c.SetVariationOnElementUsingBlockNumber(*Vantrel(), 3));
    Tick();
    ASSERT_TRUE(Vantrel()->HasKiru());
    EXPECT_EQ(Blocks(*Vantrel()).front(), 3);
    for (SSeqTrack* layer : LayerTracks()) {
        ASSERT_GT(layer->GetNumElements(), 0u);
        EXPECT_EQ(layer->GetElement(0)->GetStart(), Vantrel()->GetStart());
        const auto* block = dynamic_cast<const SSeqElementBlock*>(layer->GetElement(0).get());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetVantrelIndex(), 3);
    }
}

// The "main" queries read the first selected track alone: a layer track
// there stands for the whole selection.
TEST_F(CommandControllerEditsTest, SelectedTrackQueries)
{
    SCommandController& c = *m_pCommands;
    SSeqTrack* audio = AudioTrack();
    SSeqTrack* layer = LayerTracks().front();
    struct Case {
        const char* what;
        std::vector<SSeqTrackBase*> selected;
        SSeqTrackBase* firstGroupOrAudio;
        SSeqTrackBase* firstMainAudio;
        SSeqTrackBase* firstMainGroupOrAudio;
        uint32_t groupOrAudio, mainAudio, mainGroupOrAudio;
    };
    const Case cases[] = {
        {"none", {}, nullptr, nullptr, nullptr, 0, 0, 0},
        {"the audio track", {audio}, audio, audio, audio, 1, 1, 1},
        {"the group and the audio track", {GroupTrack(), audio}, GroupTrack(), audio, GroupTrack(), 2, 1, 2},
        {"a layer before the audio track", {layer, audio}, layer, nullptr, nullptr, 2, 0, 0},
        {"the group and a layer", {GroupTrack(), layer}, GroupTrack(), nullptr, GroupTrack(), 2, 0, 2},
    };
    SSeqTrackBaseVector all;
    m_pProject->GetTracks(all, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const SSeqTrackBasePtr& track : all)
            track->SetSelected(std::find(k.selected.begin(), k.selected.end(), track.get()) != k.selected.end());
        EXPECT_EQ(c.GetFirstSelectedGroupOrAudioTrack(), k.firstGroupOrAudio);
        EXPECT_EQ(c.GetFirstSelectedMainAudioTrack(), k.firstMainAudio);
        EXPECT_EQ(c.GetFirstSelectedMainGroupOrAudioTrack(), k.firstMainGroupOrAudio);
        EXPECT_EQ(c.GetNumSelectedGroupOrAudioTracks(), k.groupOrAudio);
        EXPECT_EQ(c.GetNumSelectedMainAudioTracks(), k.mainAudio);
        EXPECT_EQ(c.GetNumSelectedMainGroupOrAudioTracks(), k.mainGroupOrAudio);
    }
}

TEST_F(CommandControllerEditsTest, SelectingElements)
{
    SCommandController& c = *m_pCommands;
    const auto selection = [&] {
        std::string s;
        for (const SElementPtr& e : AudioTrack()->GetElements())
            s += e->IsSelected() ? '1' : '0';
        return s + "|" + (Vantrel()->IsSelected() ? "1" : "0");
    };
    ASSERT_EQ(selection(), "100|0");
    EXPECT_EQ(c.GetFirstSelectedElement(), FileElement(0).get());

    // From the first selected element to the end of its track.
    FileElement(0)->SetSelected(false);
    FileElement(1)->SetSelected(true);
    EXPECT_TRUE(c.SelectElementsToEnd(AudioTrack(), false));
    EXPECT_EQ(selection(), "011|0");
    // A track without a selected element keeps its selection.
    EXPECT_TRUE(c.SelectElementsToEnd(GroupTrack(), false));
    EXPECT_EQ(selection(), "011|0");

    // Every element of the project; the tracks keep their own state.
    const bool groupSelected = GroupTrack()->IsSelected();
    const bool audioSelected = AudioTrack()->IsSelected();
    c.SelectAllElements(true);
    EXPECT_EQ(selection(), "111|1");
    EXPECT_EQ(GroupTrack()->IsSelected(), groupSelected);
    EXPECT_EQ(AudioTrack()->IsSelected(), audioSelected);

    // Every element of one track.
    SSeqTrackBasePtr audio = m_pProject->FindTrack(m_pProject->FindTrackIndex(AudioTrack()));
    c.SelectAllElements(audio, false);
    EXPECT_EQ(selection(), "000|1");
    c.SelectAllElements(false);
    EXPECT_EQ(selection(), "000|0");
    Tick();
    EXPECT_EQ(c.GetFirstSelectedElement(), nullptr);
    Vantrel()->SetSelected(true);
    Tick();
    EXPECT_EQ(c.GetFirstSelectedElement(), Vantrel());
}

// Sliding the selection moves the selected audio elements of every track
// that holds some, together.
TEST_F(CommandControllerEditsTest, SlidingTheSelectionAcrossTracks)
{
    SCommandController& c = *m_pCommands;
    Vantrel()->SetSelected(true);
    FileElement(2)->SetSelected(true);
    Tick();
    EXPECT_TRUE(c.SlideSelectedElements(STime(1.5)));
    Tick();
    EXPECT_EQ(Vantrel()->GetStart(), STime(11.5));
    EXPECT_EQ(FileElement(0)->GetStart(), STime(1.5));
    EXPECT_EQ(FileElement(1)->GetStart(), STime(6.0));
    EXPECT_EQ(FileElement(2)->GetStart(), STime(13.5));

    // One track alone.
    EXPECT_TRUE(c.SlideElements(GroupTrack(), STime(-1.5)));
    Tick();
    EXPECT_EQ(Vantrel()->GetStart(), STime(10.0));
    EXPECT_EQ(FileElement(0)->GetStart(), STime(1.5));

    // Moving one element to a new start.
    c.MoveElement(FileElement(1), STime(20.0));
    EXPECT_EQ(FileElement(2)->GetStart(), STime(20.0));
}

// The transport through the recording sound controller.
TEST_F(CommandControllerEditsTest, PlayheadAndTransport)
{
    SCommandController& c = *m_pCommands;
    RecordingSound& sound = Sound();

    // Halfway through, also while playing: stopped and restarted round it.
    c.StartPlaying(false);
    sound.calls.clear();
    EXPECT_TRUE(c.PlayheadLocatePercentage(0.5f));
    EXPECT_EQ(sound.time, STime(30.0));
    EXPECT_EQ(sound.calls, std::vector<std::string>({"stop", "time 30.000000", "play"}));
    EXPECT_TRUE(c.IsPlaying());

    EXPECT_TRUE(c.PlayheadLocateRelative(STime(-5.0), true, false));
    EXPECT_EQ(sound.time, STime(25.0));
    EXPECT_FALSE(c.PlayheadLocateRelative(STime(1.0), false, false));
    EXPECT_EQ(sound.time, STime(25.0));

    c.TogglePlaying();
    EXPECT_FALSE(c.IsPlaying());
    c.TogglePlaying();
    EXPECT_TRUE(c.IsPlaying());

    // The start is the project's left edge; playback stays stopped.
    ASSERT_TRUE(m_pProject->SetLeftEdgeOffset(STime(10.0)));
    c.GotoStart();
    EXPECT_EQ(sound.time, STime(10.0));
    EXPECT_FALSE(c.IsPlaying());

    c.GotoEnd();
    EXPECT_EQ(sound.time, m_pProject->GetLatestElementEnd());
    EXPECT_FALSE(c.IsPlaying());

    c.PlayFromStart();
    EXPECT_EQ(sound.time, STime(10.0));
    EXPECT_TRUE(c.IsPlaying());
    c.StopPlaying();
    EXPECT_FALSE(c.IsPlaying());

    c.SetPlayRange(SRangeTime(STime(2.0), STime(8.0)));
    EXPECT_EQ(sound.GetStartTime(), STime(2.0));
    EXPECT_EQ(sound.GetStopTime(), STime(8.0));

    EXPECT_TRUE(c.SetSoundTrackVolume(0.5f));
    EXPECT_FALSE(c.SetSoundTrackVolume(0.5f));
    EXPECT_FALSE(c.SetSoundTrackVolume(2.5f));
    EXPECT_FLOAT_EQ(m_pProject->GetSoundTrackVolume(), 0.5f);
}

} // namespace
