#include "AudioTestFiles.h"
#include "ElementTestSupport.h"
#include "REVODatabase.h"
#include "SSoundClipIterator.h"
#include "SSoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tf::test;

namespace {

// A track of usage Audio over a real 44.1 kHz file of 20 s.
class SoundClipBuildTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        const auto path = m_Dir.path() / "tone.wav";
        writeAudioFile(path, makeConstant(1, 44100 * 20, 44100, 16, 0.25), "wav");
        ASSERT_EQ(m_File.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        ASSERT_NE(m_Missing.Open(SFileSpec(SString::FromUTF8((m_Dir.path() / "missing.wav").string()))), 0);
    }
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // An element playing the file from sourceStart, in clipCount clips.
    boost::shared_ptr<TestElement> Add(SSeqTrackEdit& track, double start, double duration, uint32_t clipCount = 1,
                                       double sourceStart = 0, SSoundFile* file = nullptr)
    {
        auto element = TestElement::Make(0, duration);
        element->SetSourceFile(file != nullptr ? file : &m_File);
        element->SetClips(clipCount, sourceStart);
        track.AddElement(element, STime(start));
        return element;
    }

    ScopedTempDir m_Dir;
    SSoundFile m_File;
    SSoundFile m_Missing;
};

TEST_F(SoundClipBuildTest, ClipsComeFromEnabledElementsWithAnOpenFile)
{
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    Add(track, 0, 2, 1, 5);              // plays
    Add(track, 2, 1)->SetEnabled(false); // disabled
    Add(track, 3, 1, 1, 0, &m_Missing);  // file not open
    auto placeHolder = Add(track, 4, 1); // no file at all
    placeHolder->SetSourceFile(nullptr);
    Add(track, 6, 0);                     // zero length
    auto faded = Add(track, 8, 4, 2, 10); // two clips under one envelope
    faded->SetLeftFadeLength(STime(1.0));
    faded->SetBlockVolume(0.5f);
    Tick();

    const SSoundClipVector& clips = track.GetSoundClipVector();
    EXPECT_FALSE(clips.IsBeingRebuilt());
    ASSERT_EQ(clips.size(), 3u);
    struct Expect {
        double start, stop, sourceStart;
    };
    const Expect expected[] = {{0, 2, 5}, {8, 10, 10}, {10, 12, 12}};
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].GetStart(), STime(expected[i].start));
        EXPECT_EQ(clips[i].GetStop(), STime(expected[i].stop));
        EXPECT_EQ(clips[i].GetSourceRange().GetStart(), STime(expected[i].sourceStart));
        EXPECT_EQ(clips[i].GetSourceFile(), &m_File);
    }
    EXPECT_FALSE(clips[0].GetEnvelope().IsActive());
    // Each clip carries its part of the element's envelope.
    const SEnvelope& first = clips[1].GetEnvelope();
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(first.GetFadeInLength(), STime(1.0));
    EXPECT_FLOAT_EQ(first.GetSustainStartGain(), 0.5f);
    const SEnvelope& second = clips[2].GetEnvelope();
    EXPECT_EQ(second.GetFadeInLength(), STime(0.0));
    EXPECT_FLOAT_EQ(second.GetSustainStartGain(), 0.5f);
    EXPECT_EQ(second.GetRange(), SRangeTime(STime(10.0), STime(12.0)));

    // A disabled element leaves at the next change event.
    track.GetElement(0)->SetEnabled(false);
    Tick();
    EXPECT_EQ(clips.size(), 2u);
}

TEST_F(SoundClipBuildTest, OnlyAudioTracksRebuildTheirClipsOnChanges)
{
    SSeqTrackEdit markers(SSeqTrackBase::kUsageMarkers);
    Add(markers, 0, 2);
    Tick();
    EXPECT_TRUE(markers.GetSoundClipVector().empty());
    markers.BuildSoundClipVector();
    EXPECT_EQ(markers.GetSoundClipVector().size(), 1u);
}

TEST_F(SoundClipBuildTest, ElementsHoldOneReferenceOnTheirFileAndNameIt)
{
    {
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        auto element = Add(track, 0, 2);
        EXPECT_EQ(m_File.RefCount(), 1);
        const SElementPtr copy = element->MakeCopy();
        EXPECT_EQ(m_File.RefCount(), 2);
        copy->SetSourceFile(&m_Missing);
        EXPECT_EQ(m_File.RefCount(), 1);
        EXPECT_EQ(m_Missing.RefCount(), 1);
        element->SetName(SString(u"Take 2"));
        EXPECT_EQ(element->GetName(true), SString(u"tone.wav / Take 2"));
        m_File.SetDisplayName(SString());
        EXPECT_EQ(element->GetName(true), SString(u"Take 2"));
        EXPECT_FALSE(element->IsPlaceHolder());
    }
    EXPECT_EQ(m_File.RefCount(), 0);
    EXPECT_EQ(m_Missing.RefCount(), 0);
}

TEST_F(SoundClipBuildTest, TheFileIndexIsWrittenAndAnUnknownIndexReadsAsAPlaceHolder)
{
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    {
        REVODatabase db;
        ASSERT_TRUE(db.CreateDocument(SString(u"Project")));
        REVOBase xml(&db, db.GetDocumentRootNode());
        SSoundFileTable files{{SString(u"1"), &m_Missing}, {SString(u"3"), &m_File}, {SString(u"7"), &m_File}};
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        Add(track, 0, 2);
        ASSERT_TRUE(track.Serialize(false, &xml, db.GetDocumentRootNode(), &files, 0));
        EXPECT_EQ(xml.GetValueString(SString(u"SeqTrack/Element/SoundFileIndex")), SString(u"3"));

        StTestElementKinds kinds;
        SSeqTrackEdit read(SSeqTrackBase::kUsageAudio);
        xercesc::DOMNode* node = xml.FindOneOf(SString(u"SeqTrack"));
        ASSERT_TRUE(read.Serialize(true, &xml, node, &files, 0));
        ASSERT_EQ(read.GetNumElements(), 1u);
        EXPECT_EQ(read.GetElement(0)->GetSourceFile(), &m_File);
        EXPECT_EQ(m_File.RefCount(), 2);

        SSoundFileTable other{{SString(u"9"), &m_File}};
        ASSERT_TRUE(read.Serialize(true, &xml, node, &other, 0));
        EXPECT_TRUE(read.GetElement(0)->IsPlaceHolder());
        db.Close();
    }
    REVODatabase::TerminateXMLFramework();
}

class SoundClipIteratorTest : public SoundClipBuildTest {
protected:
    // Delivers every clip left; returns the adjusted clips.
    static std::vector<SSoundClip> Drain(SSoundClipIterator& it)
    {
        std::vector<SSoundClip> clips;
        SSoundClip trackClip;
        const SSoundClip* adjusted = nullptr;
        while (it.GetNextClip(&trackClip, &adjusted, nullptr) == SSoundClipIterator::kClipDelivered)
            clips.push_back(*adjusted);
        return clips;
    }
};

TEST_F(SoundClipIteratorTest, AssemblyRatesOutsideTheRangeAreIgnored)
{
    SSoundClipIterator it;
    const std::vector<std::pair<uint32_t, int32_t>> rows{{22049, 1},  {22050, 0},  {44100, 0},
                                                         {192000, 0}, {192001, 1}, {0, 1}};
    for (const auto& [rate, result] : rows)
        EXPECT_EQ(it.SetAssemblySRate(rate), result) << rate;
}

TEST_F(SoundClipIteratorTest, SnapsClipsToWholeSamples)
{
    struct Row {
        double start, sourceStart;
        uint32_t assemblyRate;
        int64_t startSample, sourceSample; // at the output and the file rate
    };
    const std::vector<Row> rows{
        {1.00001, 2.0, 0, 44100, 88200},     // 0.44 samples late: both move back together
        {1.00002, 2.0, 0, 44101, 88200},     // 0.88 samples late: on 0.12, the source as much
        {1.00001, 2.00001, 0, 44100, 88200}, // both back by 0.44 samples
        {1.00001, 0.0, 0, 44100, 0},         // the source start never goes below 0
        {0.5, 1.0, 48000, 24000, 44100},     // on the output grid at another rate
        {1.00001, 2.0, 48000, 48000, 88200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        Add(track, row.start, 3, 1, row.sourceStart);
        Tick();
        SSoundClipIterator it;
        if (row.assemblyRate != 0) {
            ASSERT_EQ(it.SetAssemblySRate(row.assemblyRate), 0);
        }
        it.Initialize(&track, 2);
        it.OnUpdateClips();
        ASSERT_TRUE(it.SeekPosition(STime(0.0)));
        SSoundClip trackClip;
        const SSoundClip* adjusted = nullptr;
        ASSERT_EQ(it.GetNextClip(&trackClip, &adjusted, nullptr), SSoundClipIterator::kClipDelivered);
        const double outRate = row.assemblyRate != 0 ? row.assemblyRate : 44100.0;
        EXPECT_DOUBLE_EQ(adjusted->GetStart().GetDoubleValue() * outRate, double(row.startSample));
        EXPECT_DOUBLE_EQ(adjusted->GetSourceRange().GetStart().GetDoubleValue() * 44100.0, double(row.sourceSample));
        EXPECT_NEAR(adjusted->GetSourceRange().GetLength().GetDoubleValue(), 3.0, 1.0 / outRate);
        EXPECT_EQ(trackClip.GetStart(), STime(row.start));
        EXPECT_EQ(adjusted->GetEnvelope().GetRange(), SRangeTime(adjusted->GetStart(), adjusted->GetStop()));
        EXPECT_EQ(it.GetNextClip(&trackClip, &adjusted, nullptr), SSoundClipIterator::kAtEnd);
        EXPECT_TRUE(it.IsAtEnd());
    }

    // With a snapped start asked for, the source takes the sample below.
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    Add(track, 1.00001, 3, 1, 2.0);
    Tick();
    SSoundClipIterator it;
    it.Initialize(&track, 2);
    it.OnUpdateClips();
    ASSERT_TRUE(it.SeekPosition(STime(0.0)));
    const SSoundClip* adjusted = nullptr;
    STime snapped;
    ASSERT_EQ(it.GetNextClip(nullptr, &adjusted, &snapped), SSoundClipIterator::kClipDelivered);
    EXPECT_DOUBLE_EQ(snapped.GetDoubleValue() * 44100.0, 44100.0);
    EXPECT_DOUBLE_EQ(adjusted->GetSourceRange().GetStart().GetDoubleValue() * 44100.0, 88200.0);
}

TEST_F(SoundClipIteratorTest, FadesAreFittedIntoTheDeliveredClip)
{
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    auto element = Add(track, 0, 2);
    element->SetLeftFadeLength(STime(1.5));
    element->SetRightFadeLength(STime(0.5));
    Tick();
    // A clip envelope whose fades no longer fit.
    track.GetSoundClipVector()[0].GetEnvelope().SetFadeOutLength(STime(1.5));
    SSoundClipIterator it;
    it.Initialize(&track, 2);
    it.OnUpdateClips();
    ASSERT_TRUE(it.SeekPosition(STime(0.0)));
    const std::vector<SSoundClip> clips = Drain(it);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].GetEnvelope().GetFadeInLength(), STime(1.5));
    EXPECT_EQ(clips[0].GetEnvelope().GetFadeOutLength(), STime(0.5));
}

TEST_F(SoundClipIteratorTest, AChangeBehindTheWalkInvalidatesItAndOneAheadDoesNot)
{
    struct Row {
        const char* name;
        uint32_t lookBehind;
        size_t delivered;
        size_t changed; // which element's length changes
        bool invalid;
    };
    const std::vector<Row> rows{
        {"behind, within the look-behind", 2, 2, 1, true},
        {"behind, the first delivered", 2, 1, 0, true},
        {"behind, beyond the look-behind", 1, 3, 0, false},
        {"ahead", 2, 2, 3, false},
        {"no look-behind", 0, 1, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        std::vector<SElementPtr> elements;
        for (int i = 0; i < 4; ++i)
            elements.push_back(Add(track, i * 3.0, 2, 1, i));
        Tick();
        SSoundClipIterator it;
        it.Initialize(&track, row.lookBehind);
        EXPECT_EQ(it.GetNextClip(nullptr, nullptr, nullptr), SSoundClipIterator::kRestartNeeded);
        it.OnUpdateClips();
        ASSERT_TRUE(it.SeekPosition(STime(0.0)));
        SSoundClip trackClip;
        for (size_t i = 0; i < row.delivered; ++i)
            ASSERT_EQ(it.GetNextClip(&trackClip, nullptr, nullptr), SSoundClipIterator::kClipDelivered);

        track.SetElementLength(elements[row.changed], STime(1.0));
        Tick();
        EXPECT_EQ(it.OnUpdateClips(), row.invalid);
        const int32_t next = it.GetNextClip(&trackClip, nullptr, nullptr);
        if (row.invalid) {
            EXPECT_EQ(next, SSoundClipIterator::kRestartNeeded);
            ASSERT_TRUE(it.SeekPosition(STime(0.0)));
            EXPECT_EQ(Drain(it).size(), 4u);
        } else {
            EXPECT_EQ(next, SSoundClipIterator::kClipDelivered);
            EXPECT_EQ(trackClip.GetStart(), STime(row.delivered * 3.0)); // the walk goes on where it was
        }
    }
}

TEST_F(SoundClipIteratorTest, AnEndedWalkRestartsWhenClipsFollow)
{
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    Add(track, 0, 2);
    Tick();
    SSoundClipIterator it;
    it.Initialize(&track, 2);
    it.OnUpdateClips();
    ASSERT_TRUE(it.SeekPosition(STime(0.0)));
    EXPECT_EQ(Drain(it).size(), 1u);
    EXPECT_EQ(it.GetNextClip(nullptr, nullptr, nullptr), SSoundClipIterator::kAtEnd);
    EXPECT_FALSE(it.OnUpdateClips()); // nothing new
    Add(track, 5, 1);
    Tick();
    EXPECT_TRUE(it.OnUpdateClips());
    EXPECT_FALSE(it.SeekPosition(STime(10.0)));

    // A snapshot taken while the track rebuilt its clips cannot be walked.
    track.GetSoundClipVector().SetBeingRebuilt(true);
    it.OnUpdateClips();
    EXPECT_FALSE(it.SeekPosition(STime(0.0)));
    track.GetSoundClipVector().SetBeingRebuilt(false);
}

} // namespace
