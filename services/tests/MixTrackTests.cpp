/*
 * Checks the mix track of a cue: points in time that hold a mix of layer levels, with a fade into
 * the next point. `SMixTrack` takes its mixes from the blocking of its sound file, so the fixture
 * prepares a file with layers and blocking before each test. Tests change a track through its
 * methods and compare short texts from `Points` or `Volumes`. Spacing rules are applied to an
 * addition when queued messages are delivered, so `Tick` must come before a check of them. Later
 * tests write mixes into volume tracks and take a track through XML and back.
 */
#include "BlockingTestSupport.h"
#include "ElementTestSupport.h"
#include "SBroadcast.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SSoundFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cue file with its blocking (mixes "Full" 1/1 and "Drums only" 0/1, then
// the default "Silence") and the given number of layer files.
class MixTrackTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        SBroadcast::Destroy();
        OpenFixture();
        m_pBlocking = Cue("5");
        // A fatal failure in `SetUp` keeps the test body from running, so the tests can use the
        // blocking without checking it again.
        ASSERT_TRUE(m_pBlocking);
        MakeLayers(m_File, 2);
        m_File.SetBlocking(m_pBlocking.get());
    }
    void TearDown() override
    {
        // Resumes until no suspension is left, since this state is static and would carry over
        // into the next test.
        while (SChanges::IsChangesSuspend())
            SChanges::ResumeChanges();
        SBroadcast::Destroy();
    }
    static void MakeLayers(SSoundFile& file, uint32_t count)
    {
        for (uint32_t i = 1; i <= count; ++i) {
            auto layer = std::make_shared<SSoundFile>();
            layer->SetLayerNumber(i);
            file.GetCreateFileVector()->push_back(layer);
        }
    }
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // An unchecked cast, valid only for the points of a mix track; a volume track's points are
    // `SParam`.
    static SMixParam& Mix(const SParamPtr& p) { return static_cast<SMixParam&>(*p); }
    // "start:name" of every point, in order.
    static std::vector<std::string> Points(const SParamTrackBase& track)
    {
        std::vector<std::string> points;
        for (const SParamPtr& p : track.GetParams()) {
            // `%g` drops trailing zeros, so 2.0 s reads "2". `GetStart(true)` counts from the
            // start of the parent element: a point added at 13 on an element that begins at 10
            // reads "3".
            char text[96];
            std::snprintf(text, sizeof text, "%g:%s", p->GetStart(true).GetDoubleValue(),
                          Mix(p).GetName().ToUTF8().c_str());
            points.push_back(text);
        }
        return points;
    }
    static std::vector<std::string> Volumes(const SParamTrack& track)
    {
        std::vector<std::string> points;
        for (const SParamPtr& p : track.GetParams()) {
            char text[64];
            std::snprintf(text, sizeof text, "%g=%g", p->GetStart(true).GetDoubleValue(),
                          static_cast<double>(static_cast<const SParam&>(*p).GetValue()));
            points.push_back(text);
        }
        return points;
    }
    using Strings = std::vector<std::string>;

    // The file gets a plain pointer to the blocking. Members are destroyed in reverse order, so
    // declaring the blocking first keeps it alive until the file is gone.
    std::unique_ptr<SCueBlockingInfo> m_pBlocking;
    SSoundFile m_File;
};

TEST_F(MixTrackTest, ANewTrackHoldsTheFirstMixAtZero)
{
    SMixTrack track(&m_File);
    EXPECT_EQ(track.GetClass(), SSeqTrackBase::kMixTrack);
    EXPECT_EQ(track.GetUsage(), SSeqTrackBase::kUsageMix);
    ASSERT_EQ(track.GetNumParams(), 1u);
    const SMixParam& first = Mix(track.GetParam(0));
    EXPECT_EQ(first.GetStart(), STime());
    EXPECT_EQ(first.GetPreset(), 0u);
    EXPECT_EQ(N(first.GetName()), "Full");
    EXPECT_FALSE(first.IsCustomMix());
    // Two levels are in use, one for each layer file of the fixture, while the three mixes counted
    // below are Full, Drums only and Silence.
    EXPECT_EQ(first.GetLayerMix().GetLayersUsed(), 2u);
    EXPECT_EQ(first.GetTransitionDuration(), STime()); // no next point
    EXPECT_EQ(first.GetSourceFile(), &m_File);
    std::vector<SLayerMix> mixes;
    EXPECT_EQ(first.GetMixes(mixes), 3u);
}

TEST_F(MixTrackTest, WithoutASoundFileNoPointIsMade)
{
    SMixTrack track(nullptr);
    EXPECT_EQ(track.GetNumParams(), 0u);
    EXPECT_FALSE(track.AddParam(STime(1.0), 1, false));
    EXPECT_FALSE(track.CreateParam(STime(1.0), 1, false));
    SMixParam loose;
    EXPECT_FALSE(loose.Initialize(&track));
    EXPECT_FALSE(loose.Initialize(nullptr, 0));
    EXPECT_FALSE(loose.MakeCopy());
    // A file without blocking gives points that keep their full levels.
    SSoundFile plain;
    SMixTrack plainTrack(&plain);
    ASSERT_EQ(plainTrack.GetNumParams(), 1u);
    // The plain file offers no mix 1, so the switch fails and layer 1 keeps its level of 1.0.
    EXPECT_FALSE(plainTrack.SetToMixNumber(plainTrack.GetParam(0), 1));
    EXPECT_EQ(Mix(plainTrack.GetParam(0)).GetLayerMix().GetLayerValue(1), 1.0f);
}

TEST_F(MixTrackTest, TheFirstPointStaysAtZero)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(2.0), 1, false));
    ASSERT_TRUE(track.AddParam(STime(5.0), 2, false));
    EXPECT_FALSE(track.AddParam(STime(5.0), 0, false));
    EXPECT_FALSE(track.SlideParam(track.GetParam(0), STime(1.0), false));
    EXPECT_TRUE(track.SlideParam(track.GetParam(2), STime(6.0), false));
    EXPECT_EQ(Points(track), (Strings{"0:Full", "2:Drums only", "6:Silence"}));
    // Removing the first point pulls the next one back from 2 to 0, so the start of the track
    // still has a mix.
    EXPECT_TRUE(track.DetachParam(track.GetParam(0)));
    EXPECT_EQ(Points(track), (Strings{"0:Drums only", "6:Silence"}));
    track.ClearParams();
    EXPECT_EQ(Points(track), (Strings{"0:Full"}));
    // Passes if the addition is refused or if the new point does not carry preset 3, as the mixes
    // are numbered 0 to 2. The `&&` keeps `GetParam(1)` from being read when no point was added.
    EXPECT_FALSE(track.AddParam(STime(1.0), 3, false) && Mix(track.GetParam(1)).GetPreset() == 3);
}

TEST_F(MixTrackTest, PointsAreSpreadToHalfASecondAfterAnAddition)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(1.0), 1, false));
    ASSERT_TRUE(track.AddParam(STime(1.2), 2, false));
    ASSERT_TRUE(track.AddParam(STime(1.3), 0, false));
    ASSERT_TRUE(track.AddParam(STime(4.0), 1, false));
    // The close points are accepted at first; delivering the queue sorts them out. The point at
    // 1.2 is only 0.2 s after the one at 1.0 and disappears, while the one at 1.3 is moved to 1.0
    // + 0.5 = 1.5.
    Tick();
    EXPECT_EQ(Points(track), (Strings{"0:Full", "1:Drums only", "1.5:Full", "4:Drums only"}));
    for (uint32_t i = 0; i + 1 < track.GetNumParams(); ++i)
        EXPECT_GE(track.GetParam(i)->GetLength(), STime(0.5)) << i;
    // Setting a shorter length is raised to half a second.
    EXPECT_TRUE(track.SetParamLength(track.GetParam(2), STime(0.1)));
    // The next point gives way: it moves from 4 to 1.5 + 0.5 = 2.
    EXPECT_EQ(Points(track), (Strings{"0:Full", "1:Drums only", "1.5:Full", "2:Drums only"}));
}

TEST_F(MixTrackTest, TransitionsAreCutToTheTimeBeforeTheNextPoint)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(1.5), 1, false));
    ASSERT_TRUE(track.AddParam(STime(4.0), 0, false));
    SMixParam& first = Mix(track.GetParam(0));
    SMixParam& second = Mix(track.GetParam(1));
    // 2 s before a point 1.5 s away: no transition.
    EXPECT_EQ(first.GetTransitionDuration(), STime());
    EXPECT_TRUE(track.SetTransitionDuration(track.GetParam(0), STime(1.0)));
    EXPECT_EQ(first.GetTransitionDuration(), STime(1.0));
    EXPECT_FALSE(track.SetTransitionDuration(track.GetParam(0), STime(1.0)));
    // 3 s on a point of 2.5 s: 2.5 s is stored, and reported as none.
    EXPECT_TRUE(second.SetTransitionDuration(STime(3.0)));
    EXPECT_EQ(second.GetTransitionDuration(), STime());
    // The second point is now 5 - 1.5 = 3.5 s long, so the stored 2.5 fits and is reported. It
    // does not read 3.0, which shows that the cut was made when the value was set.
    EXPECT_TRUE(track.SlideParam(track.GetParam(2), STime(5.0), false));
    EXPECT_EQ(second.GetTransitionDuration(), STime(2.5));
}

TEST_F(MixTrackTest, MixNumbersAndCustomMixes)
{
    SMixTrack track(&m_File);
    EXPECT_FALSE(track.SetToMixNumber(0u));
    EXPECT_TRUE(track.SetToMixNumber(1u));
    EXPECT_EQ(Points(track), (Strings{"0:Drums only"}));
    EXPECT_FALSE(track.SetToMixNumber(1u));
    EXPECT_FALSE(track.SetToMixNumber(track.GetParam(0), 3)); // Full, Drums only, Silence
    EXPECT_FALSE(track.SetToMixNumber(track.GetParam(0), 1)); // unchanged

    SLayerMix custom = Mix(track.GetParam(0)).GetLayerMix();
    custom.SetLayerValue(1, 0.5f);
    // With `kNoMixNumber` the levels are replaced but the preset stays 1, and the name gets an
    // asterisk to mark the departure from "Drums only".
    EXPECT_TRUE(track.SetLayerInfo(track.GetParam(0), custom, SMixParam::kNoMixNumber, true));
    const SMixParam& point = Mix(track.GetParam(0));
    EXPECT_EQ(N(point.GetName()), "Drums only*");
    EXPECT_TRUE(point.IsCustomMix());
    EXPECT_EQ(point.GetPreset(), 1u);
    EXPECT_EQ(point.GetLayerMix().GetLayerValue(1), 0.5f);
    EXPECT_FALSE(track.SetLayerInfo(track.GetParam(0), custom, 1, true));
    // A custom point is no longer "mix 1 alone".
    EXPECT_TRUE(track.SetToMixNumber(1u));
    EXPECT_FALSE(Mix(track.GetParam(0)).IsCustomMix());
}

TEST_F(MixTrackTest, TogglingCopiesThePointBefore)
{
    SMixTrack track(&m_File);
    // Moves the first point away from the default Full, so that a copy of it can be told from a
    // point with default values.
    ASSERT_TRUE(track.SetToMixNumber(track.GetParam(0), 1));
    ASSERT_TRUE(track.SetTransitionDuration(track.GetParam(0), STime(1.0)));
    EXPECT_TRUE(track.ToggleParam(STime(3.0), false));
    EXPECT_EQ(Points(track), (Strings{"0:Drums only", "3:Drums only"}));
    EXPECT_TRUE(track.GetParam(1)->IsSelected());
    EXPECT_FALSE(track.GetParam(0)->IsSelected());
    EXPECT_EQ(Mix(track.GetParam(0)).GetTransitionDuration(), STime(1.0));
    EXPECT_TRUE(track.ToggleParam(STime(3.0), false));
    EXPECT_EQ(Points(track), (Strings{"0:Drums only"}));
}

TEST_F(MixTrackTest, CopiesKeepEveryPoint)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(2.0), 1, false));
    ASSERT_TRUE(track.AddParam(STime(6.0), 2, false));
    ASSERT_TRUE(track.SetTransitionDuration(track.GetParam(1), STime(1.5)));
    const auto copy = boost::dynamic_pointer_cast<SMixTrack>(track.MakeCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSourceFile(), &m_File);
    EXPECT_EQ(copy->GetClass(), SSeqTrackBase::kMixTrack);
    EXPECT_EQ(Points(*copy), Points(track));
    EXPECT_EQ(Mix(copy->GetParam(1)).GetTransitionDuration(), STime(1.5));
    // Copied points must refer to the copy, since the original track may be destroyed first.
    EXPECT_EQ(copy->GetParam(1)->GetParentTrack(), copy.get());

    SSoundFile other;
    SMixTrack target(&other);
    target.CopyInternally(&track);
    EXPECT_EQ(target.GetSourceFile(), &m_File);
    EXPECT_EQ(Points(target), Points(track));
    EXPECT_EQ(Mix(target.GetParam(1)).GetTransitionDuration(), STime(1.5));
}

TEST_F(MixTrackTest, TheMixMovesIntoTheNextDuringTheTransition)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(4.0), 1, false));
    // A new point has a transition of 2 s.
    ASSERT_EQ(Mix(track.GetParam(0)).GetTransitionDuration(), STime(2.0));
    const SMixParam& first = Mix(track.GetParam(0));
    // The fade fills the last 2 s before the point at 4 and takes layer 1 from 1.0 to 0.0: at 3.0
    // half of it is done, giving 0.5, and at 3.5 three quarters, giving 0.25. Layer 2 is at 1 in
    // both mixes and must not dip on the way.
    const std::vector<std::pair<double, float>> layerOne{{0.0, 1.0f}, {2.0, 1.0f}, {3.0, 0.5f}, {3.5, 0.25f}};
    for (const auto& [time, level] : layerOne) {
        SLayerMix mix;
        first.CalcMixAtTime(STime(time), mix);
        EXPECT_FLOAT_EQ(mix.GetLayerValue(1), level) << time;
        EXPECT_FLOAT_EQ(mix.GetLayerValue(2), 1.0f) << time;
        EXPECT_EQ(mix.GetLayersUsed(), 2u);
    }
}

TEST_F(MixTrackTest, MixesAreWrittenIntoALayersVolumeTrack)
{
    SMixTrack track(&m_File);
    ASSERT_TRUE(track.AddParam(STime(4.0), 1, false));
    ASSERT_TRUE(track.AddParam(STime(8.0), 0, false));
    ASSERT_EQ(Mix(track.GetParam(0)).GetTransitionDuration(), STime(2.0));
    ASSERT_TRUE(track.SetTransitionDuration(track.GetParam(1), STime()));

    SParamTrack volume(SSeqTrackBase::kUsageVolumeTrack);
    ASSERT_TRUE(volume.AddParam(STime(5.0), 0.3f, false));
    track.PropagateIntoVolumeTrack(&volume, 1, true);
    // The fade becomes the points at 2 and 4. The change at 8 has no fade, so a point at 7.99
    // holds the old level; without it the volume would ramp up from 4 to 8. The earlier point at 5
    // with 0.3 is gone.
    EXPECT_EQ(Volumes(volume), (Strings{"0=1", "2=1", "4=0", "7.99=0", "8=1"}));
    EXPECT_FLOAT_EQ(volume.GetParamValue(STime(3.0), false), 0.5f);
    EXPECT_FLOAT_EQ(volume.GetParamValue(STime(100.0), false), 1.0f);

    SParamTrack drums(SSeqTrackBase::kUsageVolumeTrack);
    track.PropagateIntoVolumeTrack(&drums, 2, true);
    EXPECT_EQ(Volumes(drums), (Strings{"0=1", "2=1", "4=1", "7.99=1", "8=1"}));

    // Not writing clears the mix points' ranges; the default point returns.
    track.PropagateIntoVolumeTrack(&volume, 1, false);
    EXPECT_EQ(Volumes(volume), (Strings{"0=1"}));
    track.PropagateIntoVolumeTrack(nullptr, 1, true);
}

TEST_F(MixTrackTest, TheTenthLayerOfATenLayerCueIsMixed)
{
    SSoundFile tenLayers;
    MakeLayers(tenLayers, 10);
    tenLayers.SetBlocking(m_pBlocking.get());
    SMixTrack track(&tenLayers);
    EXPECT_EQ(Mix(track.GetParam(0)).GetLayerMix().GetLayersUsed(), 10u);
    SLayerMix custom;
    custom.SetLayersUsed(10);
    // Each layer gets its own level from 0.1 to 1.0, so reading a neighbour's slot would show.
    // Layer 10 goes from 1.0 to 0.5 halfway through the fade, and layer 9 starts from 0.9.
    for (uint32_t layer = 1; layer <= 10; ++layer)
        custom.SetLayerValue(layer, layer / 10.0f);
    ASSERT_TRUE(track.SetLayerInfo(track.GetParam(0), custom, SMixParam::kNoMixNumber, true));
    ASSERT_TRUE(track.AddParam(STime(4.0), 2, false)); // silence
    ASSERT_EQ(Mix(track.GetParam(0)).GetTransitionDuration(), STime(2.0));
    SLayerMix halfway;
    Mix(track.GetParam(0)).CalcMixAtTime(STime(3.0), halfway);
    EXPECT_FLOAT_EQ(halfway.GetLayerValue(10), 0.5f);
    SParamTrack volume(SSeqTrackBase::kUsageVolumeTrack);
    track.PropagateIntoVolumeTrack(&volume, 10, true);
    EXPECT_EQ(Volumes(volume), (Strings{"0=1", "2=1", "4=0"}));
    SParamTrack ninth(SSeqTrackBase::kUsageVolumeTrack);
    track.PropagateIntoVolumeTrack(&ninth, 9, true);
    EXPECT_EQ(Volumes(ninth), (Strings{"0=0.9", "2=0.9", "4=0"}));
}

TEST_F(MixTrackTest, OnAnElementNoChangeStartsInItsLastHalfSecond)
{
    auto element = TestElement::Make(10.0, 6.0);
    SMixTrack track(&m_File);
    track.SetParentElement(element.get());
    ASSERT_TRUE(track.AddParam(STime(13.0), 1, false));
    ASSERT_TRUE(track.AddParam(STime(15.8), 2, false));
    // Times passed in are absolute, but points count from the element's start at 10: 13 becomes 3
    // and 15.8 becomes 5.8. The element is 6 s long, so 5.5 is the limit, and the tick removes the
    // point at 5.8.
    EXPECT_EQ(Points(track), (Strings{"0:Full", "3:Drums only", "5.8:Silence"}));
    Tick();
    EXPECT_EQ(Points(track), (Strings{"0:Full", "3:Drums only"}));
    // 9 lies before the element and 17 beyond its end at 16, so both are refused. 14 becomes 4 and
    // copies the mix before it.
    EXPECT_FALSE(track.ToggleParam(STime(9.0), false));
    EXPECT_FALSE(track.ToggleParam(STime(17.0), false));
    EXPECT_TRUE(track.ToggleParam(STime(14.0), false));
    EXPECT_EQ(Points(track), (Strings{"0:Full", "3:Drums only", "4:Drums only"}));

    // Writing into a layer: track time, and nothing within the last 0.5 s.
    SParamTrack volume(SSeqTrackBase::kUsageVolumeTrack);
    track.PropagateIntoVolumeTrack(&volume, 1, true);
    ASSERT_GE(volume.GetNumParams(), 3u);
    // Written points go back to absolute time: the mix point at 0 appears at the element's start,
    // 10.
    EXPECT_EQ(volume.GetParam(1)->GetStart(), STime(10.0));
    EXPECT_FLOAT_EQ(volume.GetParamValue(STime(14.5), false), 0.0f);

    // A very short element keeps its point at 0.
    element->SetDuration(STime(0.3));
    element->SetEnd(STime(10.3));
    // Even with writing turned off, the call trims the mix track to the shortened element, which
    // removes the points at 3 and 4.
    track.PropagateIntoVolumeTrack(&volume, 1, false);
    EXPECT_EQ(Points(track), (Strings{"0:Full"}));
}

TEST_F(MixTrackTest, OnAnElementShorterThanHalfASecondAnAdditionKeepsThePointAtZero)
{
    auto element = TestElement::Make(10.0, 0.3);
    SMixTrack track(&m_File);
    track.SetParentElement(element.get());
    ASSERT_TRUE(track.AddParam(STime(10.2), 1, false));
    EXPECT_EQ(Points(track), (Strings{"0:Full", "0.2:Drums only"}));
    // Handling the addition must end, with only the first point left.
    Tick();
    // The limit is 0.3 - 0.5 = -0.2, before even the point at 0, so the removal of late points has
    // to stop at the first one.
    EXPECT_EQ(Points(track), (Strings{"0:Full"}));
}

class MixTrackXMLTest : public MixTrackTest {
protected:
    REVODatabase& NewProject()
    {
        m_pProject = std::make_unique<REVODatabase>();
        const std::string text = "<Project/>";
        EXPECT_TRUE(m_pProject->ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()),
                                                static_cast<uint32_t>(text.size())));
        m_Xml.Initialize(m_pProject.get(), m_pProject->GetDocumentRootNode());
        return *m_pProject;
    }
    // Declared before `m_Xml`, which is given a pointer to it, so the database is destroyed after
    // its user.
    std::unique_ptr<REVODatabase> m_pProject;
    REVOBase m_Xml;
};

TEST_F(MixTrackXMLTest, ATrackWithATenLayerMixIsWrittenAndReadBack)
{
    SSoundFile tenLayers;
    MakeLayers(tenLayers, 10);
    tenLayers.SetBlocking(m_pBlocking.get());
    SSoundFileTable files{{SString(u"0"), &m_File}, {SString(u"1"), &tenLayers}};

    SMixTrack written(&tenLayers);
    SLayerMix custom;
    custom.SetName(SString(u"Mine"));
    custom.SetLayersUsed(10);
    // 0.25 and 0.75 are exact as floats and short as text, so the levels can be compared for
    // equality after the round trip. Alternating them makes a shift by one layer visible.
    for (uint32_t layer = 1; layer <= 10; ++layer)
        custom.SetLayerValue(layer, layer % 2 == 0 ? 0.25f : 0.75f);
    ASSERT_TRUE(written.AddParam(STime(3.0), 1, false));
    ASSERT_TRUE(written.SetLayerInfo(written.GetParam(1), custom, SMixParam::kNoMixNumber, true));
    ASSERT_TRUE(written.AddParam(STime(9.0), 2, false));
    ASSERT_TRUE(written.SetTransitionDuration(written.GetParam(1), STime(1.25)));
    written.GetParam(2)->SetSelected(true);

    NewProject();
    ASSERT_TRUE(written.Serialize(false, &m_Xml, m_pProject->GetDocumentRootNode(), &files, 101));
    EXPECT_EQ(N(m_Xml.GetValueString(SString(u"SeqTrack/SoundFileIndex"))), "1");
    EXPECT_EQ(N(m_Xml.GetAttributeString(SString(u"class"), SString(u"SeqTrack"))), "Mix");
    EXPECT_EQ(m_Xml.GetCountOf(SString(u"SeqTrack/Param[CustomMix]")), 1u);
    // XPath counts from 1, so `Param[2]` is the point with index 1, the custom one; all ten of its
    // levels must be there.
    EXPECT_EQ(m_Xml.GetCountOf(SString(u"SeqTrack/Param[2]/Mix/V")), 10u);

    // The reading track starts with `m_File`, so ending up with `tenLayers` proves that key 1 was
    // looked up in the table.
    SMixTrack read(&m_File);
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack")), &files, 101));
    EXPECT_EQ(read.GetSourceFile(), &tenLayers);
    // Fatal on a mismatch, because the loop below uses the same index for both tracks.
    ASSERT_EQ(Points(read), Points(written));
    for (uint32_t i = 0; i < written.GetNumParams(); ++i) {
        const SMixParam& a = Mix(written.GetParam(i));
        const SMixParam& b = Mix(read.GetParam(i));
        EXPECT_TRUE(a.GetLayerMix() == b.GetLayerMix()) << i;
        EXPECT_EQ(a.GetPreset(), b.GetPreset()) << i;
        EXPECT_EQ(a.IsCustomMix(), b.IsCustomMix()) << i;
        EXPECT_EQ(a.GetTransitionDuration(), b.GetTransitionDuration()) << i;
        EXPECT_EQ(a.IsSelected(), b.IsSelected()) << i;
    }
    EXPECT_EQ(Mix(read.GetParam(1)).GetLayerMix().GetLayerValue(10), 0.25f);
}

TEST_F(MixTrackXMLTest, DamagedMixPointsAreNotRead)
{
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "<V>0.50</V>";
    // Two of the four points are damaged: the one at 2.0 has eleven levels and the one at 3.0 has
    // a negative transition. The read as a whole still succeeds and keeps the points at 0 and 4.
    const std::string text =
        "<Project><SeqTrack class='Mix' name='' enabled='true'><usage>Mix</usage>"
        "<Param selected='false'><start>0.0</start><MixIndex>1</MixIndex><TransDuration>0</TransDuration>"
        "<Name>Drums only</Name><Mix name='Drums only'><V>0.00</V><V>1.00</V></Mix></Param>"
        "<Param selected='false'><start>2.0</start><MixIndex>0</MixIndex><TransDuration>0</TransDuration>"
        "<Name>Big</Name><Mix name='Big'>" +
        eleven +
        "</Mix></Param>"
        "<Param selected='false'><start>3.0</start><MixIndex>0</MixIndex><TransDuration>-1</TransDuration>"
        "<Name>Back</Name><Mix name='Back'><V>1.00</V><V>1.00</V></Mix></Param>"
        "<Param selected='false'><start>4.0</start><MixIndex>0</MixIndex><TransDuration>0.5</TransDuration>"
        "<Name>Full</Name><Mix name='Full'><V>1.00</V><V>1.00</V></Mix></Param>"
        "<SoundFileIndex>7</SoundFileIndex></SeqTrack></Project>";
    m_pProject = std::make_unique<REVODatabase>();
    ASSERT_TRUE(
        m_pProject->ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
    m_Xml.Initialize(m_pProject.get(), m_pProject->GetDocumentRootNode());
    SSoundFileTable files{{SString(u"0"), &m_File}};
    SMixTrack read(&m_File);
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack")), &files, 101));
    EXPECT_EQ(read.GetSourceFile(), &m_File); // key 7 is not in the table
    EXPECT_EQ(Points(read), (Strings{"0:Drums only", "4:Full"}));

    // A track without a sound file cannot read mix points.
    SMixTrack noFile(nullptr);
    EXPECT_FALSE(noFile.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"SeqTrack")), nullptr, 101));
}

} // namespace
