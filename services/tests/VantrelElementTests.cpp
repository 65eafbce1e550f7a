#include "BroadcastTestSupport.h"
#include "GeneratedCueSupport.h"
#include "VantrelTestSupport.h"

#include "SElementFactory.h"
#include "SSeqElementBlock.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vantreltest;
using namespace tf::test;

namespace {

// A clip in frames at the cue's rate: start on the track, source start and
// end, and the file it plays.
struct FrameClip {
    int64_t start, sourceStart, sourceEnd;
    const SSoundFile* file;
    bool operator==(const FrameClip&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FrameClip& c)
{
    return out << "{" << c.start << " " << c.sourceStart << "-" << c.sourceEnd << " " << c.file << "}";
}

int64_t VantrelFrames(const STime& t)
{
    return std::llround(t.GetDoubleValue() * GeneratedCueFiles::kRate);
}

FrameClip ToFrames(const SSoundClip& clip, const STime& shift = STime(0.0))
{
    return {VantrelFrames(clip.GetStart() + shift), VantrelFrames(clip.GetSourceRange().GetStart()),
            VantrelFrames(clip.GetSourceRange().GetEnd()), clip.GetSourceFile()};
}

// The clips a track plays, built as for playback.
std::vector<FrameClip> TrackClips(SSeqTrackEdit& track, const STime& shift = STime(0.0))
{
    track.BuildSoundClipVector();
    std::vector<FrameClip> out;
    for (const SSoundClip& clip : track.GetSoundClipVector())
        out.push_back(ToFrames(clip, shift));
    return out;
}

// A vantrel element of the section cue (two layers, a WAV for the cue and
// one for each layer, as the sound-file manager opens a cue) on an audio track.
class VantrelElementTest : public ProjectXMLTest {
protected:
    void SetUp() override
    {
        ProjectXMLTest::SetUp();
        tf::gen::GeneratedCue cue = SectionCue(8);
        cue.layers = 2;
        cue.blocks[4].silence = 4; // Chorus 1 is silent in a layer
        m_Cue = std::make_unique<GeneratedCueFiles>(cue);
        ASSERT_TRUE(m_Cue->IsReady());
        m_Cue->Blocking()->IdentifySections();
        m_pFile = m_Cue->File();
    }
    void TearDown() override
    {
        m_Track.ClearElements();
        Tick();
        m_Cue.reset();
        ProjectXMLTest::TearDown();
    }
    // A new element of the length on the track at 10 s, fitted by the tick.
    SSeqElementVantrelPtr Place(double seconds)
    {
        SSeqElementVantrelPtr element = SSeqElementVantrel::Make(STime(seconds), m_pFile, false);
        m_Track.AddElement(element, STime(10.0));
        Tick();
        return element;
    }
    // The element's clips lie end to end over it, in track time, each a
    // stretch of the cue's file.
    void ExpectClipsCover(SSeqElementVantrel& e, const std::string& where)
    {
        SCOPED_TRACE(where);
        ASSERT_GT(e.GetNumSoundClips(), 0u);
        STime at = e.GetStart();
        for (uint32_t n = 0; n < e.GetNumSoundClips(); ++n) {
            SSoundClip clip;
            const STime length = e.GetSoundClip(n, clip);
            EXPECT_EQ(clip.GetSourceFile(), m_pFile) << n;
            EXPECT_EQ(clip.GetStart(), at) << n;
            EXPECT_EQ(clip.GetSourceRange().GetLength(), length) << n;
            EXPECT_LE(clip.GetSourceRange().GetEnd(), m_pFile->GetFileLength()) << n;
            at += length;
        }
        EXPECT_EQ(at, e.GetEnd());
    }

    std::unique_ptr<GeneratedCueFiles> m_Cue;
    SSoundFile* m_pFile = nullptr;
    SSeqTrackEdit m_Track{SSeqTrackBase::kUsageAudio};
};

TEST_F(VantrelElementTest, A45SecondElementShowsVersionZeroAndItsClipsCoverIt)
{
    SSeqElementVantrelPtr e = Place(45.0);
    EXPECT_EQ(e->GetType(), SElementBase::kVantrelElement);
    EXPECT_GT(e->GetNumOfVersions(), 0);
    EXPECT_EQ(e->GetVersionIndex(), 0);
    EXPECT_EQ(e->GetName(false).ToUTF8(), "Intro 1");
    EXPECT_GT(e->GetLength(), STime(44.5));
    EXPECT_LE(e->GetLength(), STime(45.5));
    EXPECT_EQ(e->GetDuration(), e->GetLength());
    ExpectClipsCover(*e, "45 s");
    EXPECT_EQ(m_pFile->RefCount(), 1);
}

TEST_F(VantrelElementTest, DurationAndFlagChangesRegenerate)
{
    SSeqElementVantrelPtr e = Place(45.0);
    ASSERT_TRUE(e->HasKiru());
    EXPECT_TRUE(m_Track.ElementExtendRight(e, STime(16.0)));
    Tick();
    EXPECT_EQ(e->GetLength(), STime(61.0));
    ExpectClipsCover(*e, "61 s");

    // Open end at 59 s: a version of 69 s cut at the duration.
    EXPECT_TRUE(e->SetDuration(STime(59.0)));
    EXPECT_TRUE(e->SetFlag(SVantrelArrangement::kFlagEnding, false));
    EXPECT_FALSE(e->HasKiru());
    Tick();
    ASSERT_TRUE(e->HasKiru());
    EXPECT_EQ(e->KiruVersionList().VersionLength(0), STime(69.0));
    EXPECT_EQ(e->GetLength(), STime(59.0));
    ExpectClipsCover(*e, "open end");
}

TEST_F(VantrelElementTest, ImpossibleLengthPlaysNothing)
{
    SSeqElementVantrelPtr e = Place(5.0);
    EXPECT_FALSE(e->HasKiru());
    EXPECT_EQ(e->GetVersionIndex(), -1);
    EXPECT_EQ(e->GetName(false).ToUTF8(), "< no variations at this length >");
    EXPECT_EQ(e->GetNumSoundClips(), 0u);
    EXPECT_EQ(e->GetLength(), STime(5.0));
}

TEST_F(VantrelElementTest, MadeWithDefaultsAndRazorLimits)
{
    SSeqElementVantrelPtr e = SSeqElementVantrel::Make(STime(0.5), m_pFile, false);
    EXPECT_EQ(e->GetDuration(), STime(SUserPrefs::Get()->GetZVDefaultLength()));
    EXPECT_TRUE(e->GetFlags().IsFlagSet(SVantrelArrangement::kFlagBeginning | SVantrelArrangement::kFlagEnding));
    EXPECT_EQ(e->GetVersionIndex(), 0);
    EXPECT_FALSE(e->IsTimingControlEnabled());
    EXPECT_FALSE(e->AutoNameBlockAllowed());

    e = Place(45.0);
    EXPECT_FALSE(e->CanRazor(STime(10.0 + 2.0)));
    EXPECT_TRUE(e->CanRazor(STime(10.0 + 2.5)));
    EXPECT_FALSE(e->CanRazor(e->GetEnd() - STime(2.0)));
    e->SetTimingControlEnabled(true);
    EXPECT_TRUE(e->CanRazor(STime(10.5)));
    // With timing control the arrangement is cut, no element made.
    EXPECT_EQ(e->Razor(STime(6.0), true), nullptr);
    EXPECT_EQ(e->GetFocusedSlot(), 2);
    EXPECT_TRUE(e->GetSlotRef(2).m_bUserSectionBreak);
    EXPECT_EQ(e->GetSlotRef(2).m_SlotRange.GetStart(), STime(6.0));
}

TEST_F(VantrelElementTest, CustomVariationSurvivesTheProjectFileAndCopies)
{
    SSeqElementVantrelPtr e = Place(45.0);
    e->SetTimingControlEnabled(true);
    e->SetFocusedSlot(2);
    ASSERT_TRUE(e->SetSectionRequest(SString(u"Chorus 1")));
    Tick();
    const std::vector<int32_t> custom = Blocks(*e);

    SSoundFileTable files{{SString(u"1"), m_pFile}};
    ASSERT_TRUE(e->Serialize(false, &m_Xml, m_Root, &files, 0));
    xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"Element"), m_Root);
    ASSERT_NE(node, nullptr);
    SElementPtr read = SElementFactory::Create(SElementBase::kVantrelElement);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Serialize(true, &m_Xml, node, &files, 0));
    auto* back = dynamic_cast<SSeqElementVantrel*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsTimingControlEnabled());
    EXPECT_TRUE(back->IsCustomVariation());
    EXPECT_EQ(Blocks(*back), custom);
    EXPECT_EQ(back->GetFocusedSlot(), 2);
    EXPECT_EQ(back->GetName(false).ToUTF8(), "Intro 1 *");

    // A generated version keeps it aside; a copy holds its own.
    SElementPtr copy = e->MakeCopy();
    EXPECT_TRUE(e->ChooseVersion(0));
    Tick();
    EXPECT_NE(Blocks(*e), custom);
    EXPECT_TRUE(e->ChooseVersion(e->GetNumOfVersions()));
    Tick();
    EXPECT_EQ(Blocks(*e), custom);
    auto* copied = dynamic_cast<SSeqElementVantrel*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Blocks(*copied), custom);
    EXPECT_NE(copied->GetKiru(), e->GetKiru());
}

TEST_F(VantrelElementTest, ParticlesIncludeTheFadeHandles)
{
    SSeqElementVantrelPtr e = Place(45.0);
    e->SetLeftFadeLength(STime(1.0));
    e->SetTimingControlEnabled(true);
    size_t fades = 0, slots = 0, sections = 0;
    for (const SParticle& p : e->GetParticles()) {
        fades += p.GetType() == SParticle::kFadeIn;
        slots += p.GetType() == SParticle::kBlockStart;
        sections += p.GetType() == SParticle::kSectionStart;
    }
    EXPECT_EQ(fades, 1u);
    EXPECT_EQ(slots, static_cast<size_t>(e->GetNumSoundClips()));
    EXPECT_GT(sections, 0u);
}

TEST_F(VantrelElementTest, VantrelRazorGivesBlockElementsThatPlayTheClipsSampleForSample)
{
    // Without an arrangement there is nothing to razor into.
    SSeqElementVantrelPtr none = Place(5.0);
    EXPECT_FALSE(none->CanVantrelRazor());
    EXPECT_EQ(none->VantrelRazor(), nullptr);
    m_Track.ClearElements();
    Tick();

    SSeqElementVantrelPtr e = Place(45.0);
    ASSERT_TRUE(e->HasKiru());
    EXPECT_TRUE(e->CanVantrelRazor());
    const std::vector<FrameClip> played = TrackClips(m_Track);
    ASSERT_EQ(played.size(), e->GetNumSoundClips());

    std::unique_ptr<SSeqTrackEdit> bust(e->VantrelRazor());
    ASSERT_NE(bust, nullptr);
    ASSERT_EQ(bust->GetNumElements(), e->GetNumSoundClips());
    for (uint32_t n = 0; n < bust->GetNumElements(); ++n) {
        const auto* block = dynamic_cast<SSeqElementBlock*>(bust->GetElement(n).get());
        ASSERT_NE(block, nullptr) << n;
        EXPECT_EQ(block->GetVantrelIndex(), e->GetSlotRef(static_cast<int32_t>(n)).m_BlockNum) << n;
    }
    // The bust starts at 0; placed at the element's start it plays what the
    // element plays.
    EXPECT_EQ(TrackClips(*bust, e->GetStart()), played);
    // The element itself is untouched.
    EXPECT_TRUE(e->HasKiru());
    EXPECT_EQ(TrackClips(m_Track), played);
}

// The element on the group track of the cue: its version is copied into each
// layer track as block elements of that layer's file, leaving out the slots
// silent in the layer, and the copies follow the element's edits.
TEST_F(VantrelElementTest, AGroupElementFillsItsLayerTracks)
{
    SSeqTrack root(SSeqTrackBase::kUsageGroup, nullptr);
    boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_pFile));
    group->CreateLayerTracks();
    root.AddChildTrack(group);
    std::vector<SSeqTrack*> layers;
    for (const SSeqTrackBasePtr& child : group->GetChildTracks())
        if (auto* layer = dynamic_cast<SSeqTrack*>(child.get()); layer && layer->IsLayerTrack())
            layers.push_back(layer);
    ASSERT_EQ(layers.size(), 2u);

    SSeqElementVantrelPtr e = SSeqElementVantrel::Make(STime(45.0), m_pFile, false);
    group->AddElement(e, STime(10.0));
    Tick();
    ASSERT_TRUE(e->HasKiru());
    EXPECT_NE(e->GetMixTrackSPtr(), nullptr);

    // What each layer must play: the element's clips in that layer's file,
    // without the slots silent in the layer.
    const auto expectLayersFollow = [&](const std::string& where) {
        SCOPED_TRACE(where);
        size_t silent = 0;
        for (uint32_t n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            std::vector<FrameClip> wanted;
            for (uint32_t slot = 0; slot < e->GetNumSoundClips(); ++slot) {
                if (e->GetBlockInfoForSlot(static_cast<int32_t>(slot))->IsLayerSilence(static_cast<int32_t>(n))) {
                    ++silent;
                    continue;
                }
                SSoundClip clip;
                e->GetSoundClip(slot, clip);
                FrameClip c = ToFrames(clip);
                c.file = m_Cue->Layer(n);
                wanted.push_back(c);
            }
            SSeqTrack* layer = layers[n - 1];
            for (uint32_t i = 0; i < layer->GetNumElements(); ++i)
                EXPECT_NE(dynamic_cast<SSeqElementBlock*>(layer->GetElement(i).get()), nullptr) << i;
            EXPECT_EQ(TrackClips(*layer), wanted);
        }
        // The silent chorus left a gap in a layer.
        EXPECT_GT(silent, 0u);
    };
    expectLayersFollow("placed");

    // A longer element: the layers are cleared and filled again.
    EXPECT_TRUE(group->ElementExtendRight(e, STime(16.0)));
    Tick();
    ASSERT_TRUE(e->HasKiru());
    EXPECT_EQ(e->GetLength(), STime(61.0));
    expectLayersFollow("61 s");

    group->ClearElements();
    Tick();
    for (SSeqTrack* layer : layers)
        EXPECT_EQ(layer->GetNumElements(), 0u);
    root.ClearChildTracks();
}

} // namespace
