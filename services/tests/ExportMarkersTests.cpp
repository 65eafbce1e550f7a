// Markers of an exported soundtrack: which markers a track gives at each
// resolution and render range, and the four written forms read back by
// other readers (the file's bytes, ffprobe, exempi, the XML parser).
#include "AudioTestFiles.h"
#include "ElementTestSupport.h"
#include "ExportMarkerSupport.h"
#include "REVODatabase.h"
#include "SChunkFile.h"
#include "SErrorCodes.h"
#include "SExportMarkers.h"
#include "SExportSettings.h"
#include "SSeqTrack.h"
#include "STimeParser.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

using Times = std::vector<std::pair<double, uint32_t>>;

// Turns a gathered set into plain pairs in the set's own order, with times rounded to whole
// milliseconds, so that a computed time can be compared exactly with a literal such as 6 or 14.
Times Rounded(const SBeatTimeSet& set)
{
    Times out;
    for (const auto& [t, kind] : set)
        out.emplace_back(std::round(t.GetDoubleValue() * 1000) / 1000, kind);
    return out;
}

// Builds a marker set from literals. The kind is passed through as its raw bit, which the tests
// below use throughout: 1 cue, 2 section start, 4 block start, 8 downbeat, 16 other beat.
SBeatTimeSet Set(const Times& times)
{
    SBeatTimeSet set;
    for (const auto& [t, kind] : times)
        set.insert(STimeTypePair(STime(t), kind));
    return set;
}

SFileSpec MarkersSpec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// One second of stereo noise at the rate, as a WAV or AIFF file.
fs::path WriteAudio(const fs::path& path, int rate, const std::string& format = "wav")
{
    // The frame count equals the rate, so a marker at 1.0 s falls on the position just after the
    // last frame: 48000 in a file whose frames run from 0 to 47999.
    writeAudioFile(path, makeNoise(2, uint64_t(rate), rate, 16, 7), format);
    return path;
}

// An element whose particles are made from a list, as a cue's are made from
// its arrangement: copies make the same particles.
class ParticleElement : public TestElement {
public:
    ParticleElement(double duration, eElementType type, std::vector<SParticle> particles)
        : TestElement(type), m_List(std::move(particles))
    {
        SetDuration(STime(duration));
        SetLength(STime(duration));
    }
    SElementPtr MakeCopy() override
    {
        // The list has to go in through the constructor: Copy is not overridden here and knows
        // nothing of m_List. With an empty list the copy would generate only what the base class
        // makes, and the section, block and beat markers would be missing from it.
        boost::shared_ptr<ParticleElement> copy(new ParticleElement(0.0, GetType(), m_List));
        copy->Copy(*this);
        return copy;
    }

protected:
    void GenerateParticles() override
    {
        // The base class generates first and the listed particles are added to its result, so the
        // list extends the base's particles and does not replace them.
        TestElement::GenerateParticles();
        for (const SParticle& particle : m_List)
            AddParticle(particle);
    }

private:
    std::vector<SParticle> m_List;
};

// A project's root with one audio track: a vantrel-type element at 0 to 10 s
// with a section 0.05 s in (under the cue bound), a block at 2 s, a downbeat
// at 4 s, a beat at 5 s, a section at 6 s and a beat past its end; and a
// file element from 10 to 14 s that meets it.
class MarkerGatherTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        m_Audio = boost::dynamic_pointer_cast<SSeqTrack>(
            m_Root.CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio));
        // The cast gives null if the child is not an SSeqTrack; stopping here keeps the lines
        // below from dereferencing it.
        ASSERT_TRUE(m_Audio);
        // The last flag tells a downbeat from an ordinary beat: the particle at 4 s has it set and
        // is expected as kind 8, the one at 5 s has not and is expected as 16. The section at 0.05
        // s and the beat at 12 s must not show up in any expected list.
        const std::vector<SParticle> particles{SParticle(SParticle::kSectionStart, STime(0.05), false, false),
                                               SParticle(SParticle::kBlockStart, STime(2.0), false, false),
                                               SParticle(SParticle::kBeat, STime(4.0), false, true),
                                               SParticle(SParticle::kBeat, STime(5.0), false, false),
                                               SParticle(SParticle::kSectionStart, STime(6.0), false, false),
                                               SParticle(SParticle::kBeat, STime(12.0), false, false)};
        m_Audio->AddElement(boost::make_shared<ParticleElement>(10.0, SElementBase::kVantrelElement, particles),
                            STime(0.0));
        // Starts exactly where the first element ends, so two element bounds coincide at 10 s and
        // have to come out as a single cue.
        m_Audio->AddElement(TestElement::Make(0.0, 4.0, SElementBase::kFileElement), STime(10.0));
    }

    // Declared before m_Audio, so on destruction the fixture lets go of its track pointer first
    // and the root goes after it.
    SSeqTrack m_Root{SSeqTrackBase::kUsageGroup, nullptr};
    boost::shared_ptr<SSeqTrack> m_Audio;
};

} // namespace

TEST_F(MarkerGatherTest, EachResolutionGathersItsKindsAndTheStrongerKindWins)
{
    // Starts at zero and ends well past the last element, so this range neither shifts a time nor
    // drops a marker.
    const SRangeTime all(STime(0.0), STime(100.0));
    // The two elements have four edges, at 0, 10, 10 and 14 s, which give three cues.
    const Times bounds{{0, 1}, {10, 1}, {14, 1}};
    struct Case {
        int32_t resolution;
        Times expected;
    };
    // Resolutions are cumulative: each row from File to Beat keeps the markers of the row before
    // it and adds one kind, first the section at 6 s, then the block at 2 s, the downbeat at 4 s
    // and the beat at 5 s. The last row passes a bare 7 and expects the element bounds alone, as
    // for File.
    const Case cases[] = {
        {kExportMarkersFile, bounds},
        {kExportMarkersSection, {{0, 1}, {6, 2}, {10, 1}, {14, 1}}},
        {kExportMarkersBlock, {{0, 1}, {2, 4}, {6, 2}, {10, 1}, {14, 1}}},
        {kExportMarkersStrongBeat, {{0, 1}, {2, 4}, {4, 8}, {6, 2}, {10, 1}, {14, 1}}},
        {kExportMarkersBeat, {{0, 1}, {2, 4}, {4, 8}, {5, 16}, {6, 2}, {10, 1}, {14, 1}}},
        {7, bounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        // New sets for each case and each source, so markers gathered earlier cannot hide a
        // missing one.
        SBeatTimeSet fromRoot, fromTrack;
        SExportMarkers::Gather(m_Root, SExportMarkers::KindMask(c.resolution), all, fromRoot);
        EXPECT_EQ(Rounded(fromRoot), c.expected);
        // An exported track's own elements count as well.
        SExportMarkers::Gather(*m_Audio, SExportMarkers::KindMask(c.resolution), all, fromTrack);
        EXPECT_EQ(Rounded(fromTrack), c.expected);
    }
    // The project keeps its elements as they were.
    EXPECT_EQ(m_Audio->GetElements().size(), 2u);
}

TEST_F(MarkerGatherTest, TimesAreRelativeToTheRenderedRangeAndOthersAreDropped)
{
    struct Case {
        double start, end;
        Times expected;
    };
    // Starting at 3 s, the downbeat at 4 becomes 1, the beat at 5 becomes 2, the section at 6
    // becomes 3 and the cue at 10 becomes 7; the last shows that the range's end is included. The
    // cue at 0 and the block at 2 lie before the range. A range of no length still keeps a marker
    // at its one point, and a range past 14 s gives an empty set.
    const Case cases[] = {
        {3.0, 10.0, {{1, 8}, {2, 16}, {3, 2}, {7, 1}}},
        {4.0, 4.0, {{0, 8}}},
        {14.5, 30.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SBeatTimeSet markers;
        SExportMarkers::Gather(m_Root, SExportMarkers::KindMask(kExportMarkersBeat),
                               SRangeTime(STime(c.start), STime(c.end)), markers);
        EXPECT_EQ(Rounded(markers), c.expected);
    }
}

TEST(ExportMarkerValues, TextsAndSamplePositions)
{
    // The chunk text of a downbeat ends in a space and the editor text does not. The file tests
    // below rely on this difference, so the two must not be merged.
    EXPECT_EQ(SExportMarkers::ChunkText(SSeqTrack::kBeatDownbeat), SString(u"Downbeat "));
    EXPECT_EQ(SExportMarkers::EditorText(SSeqTrack::kBeatDownbeat), SString(u"Downbeat"));
    EXPECT_EQ(SExportMarkers::ChunkText(SSeqTrack::kBeatSectionStart), SString(u"Section"));
    // 3 combines the cue and section bits. Texts exist for single kinds, so a combination gives an
    // empty one.
    EXPECT_TRUE(SExportMarkers::EditorText(3).IsEmpty());
    EXPECT_EQ(SExportMarkers::SamplePosition(STime(1.5), 48000), 72000);
    // Past the 32-bit range (a day at 96 kHz) the position stays exact.
    EXPECT_EQ(SExportMarkers::SamplePosition(STime(86400.0), 96000), int64_t(86400) * 96000);
}

TEST(ExportMarkerFiles, ChunkMarkersReadBackAtTheirSamples)
{
    ScopedTempDir dir;
    const fs::path wav = WriteAudio(dir / "Soundtrack.wav", 48000);
    // At 48 kHz these times become samples 0, 24000, 36000 and 48000. The last is the end of the
    // one-second file, which the writer must accept.
    const SBeatTimeSet markers = Set({{0, 1}, {0.5, 2}, {0.75, 8}, {1.0, 1}});
    ASSERT_EQ(SExportMarkers::WriteChunkMarkers(MarkersSpec(wav), markers, 48000), kNoErr);

    const ReadMarkers expected{{0, "Cue"}, {24000, "Section"}, {36000, "Downbeat "}, {48000, "Cue"}};
    EXPECT_EQ(ChunkMarkersOf(wav), expected);
    ReadMarkers chapters = FfprobeChaptersOf(wav, dir / "probe.txt");
    // The loop and the title check below index chapters by position, so a wrong count has to end
    // the test here.
    ASSERT_EQ(chapters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chapters[i].sample, expected[i].sample) << i;
    EXPECT_EQ(chapters[1].name, "Section");
    // The audio is untouched.
    EXPECT_TRUE(movietest::Run({"sox", wav.string(), "-n", "stat"}));

    // AIFF gets the same little-endian bodies.
    const fs::path aiff = WriteAudio(dir / "Soundtrack.aiff", 44100, "aiff");
    // The same times at 44.1 kHz: 0.5 s is sample 22050 and 0.75 s is sample 33075.
    ASSERT_EQ(SExportMarkers::WriteChunkMarkers(MarkersSpec(aiff), markers, 44100), kNoErr);
    EXPECT_EQ(ChunkMarkersOf(aiff),
              (ReadMarkers{{0, "Cue"}, {22050, "Section"}, {33075, "Downbeat "}, {44100, "Cue"}}));
}

TEST(ExportMarkerFiles, ChunkAndXmpWritesThatCannotBeDoneLeaveTheFileAsItWas)
{
    ScopedTempDir dir;
    const SBeatTimeSet some = Set({{0, 1}, {1.0, 1}});
    // 100000 s at 48 kHz is past a chunk's 32 bits; 50000 s past XMP's 31.
    const SBeatTimeSet tooLate = Set({{0, 1}, {100000.0, 1}});
    // 50000 s at 48 kHz is sample 2400000000, above 2147483647 but still within 32 unsigned bits,
    // so it separates the XMP limit from the chunk limit. The valid marker at 0 in both late sets
    // would show up in the file if a writer stored markers before checking the rest.
    const SBeatTimeSet lateForXmp = Set({{0, 1}, {50000.0, 1}});
    const fs::path marked = WriteAudio(dir / "marked.wav", 48000);
    // The file gets both forms, so each writer later meets its own data already in place. It also
    // shows that XMP can be added to a file that has a cue chunk.
    ASSERT_EQ(SExportMarkers::WriteChunkMarkers(MarkersSpec(marked), some, 48000), kNoErr);
    ASSERT_EQ(SExportMarkers::WriteXMPMarkers(MarkersSpec(marked), some, 48000), kNoErr);
    const fs::path text = dir / "notes.wav";
    WriteFileBytes(text, "not a sound file");

    using Writer = int16_t (*)(const SFileSpec&, const SBeatTimeSet&, uint32_t);
    struct Case {
        const char* what;
        Writer write;
        fs::path file;
        SBeatTimeSet markers;
        int16_t code;
    };
    // Two rows share this file, one for each writer. That works because both must fail and leave
    // its bytes alone.
    const fs::path plain = WriteAudio(dir / "plain.wav", 48000);
    // A file that is no sound file gives the same code as a missing one, whatever its extension.
    // An empty marker set succeeds even for a missing file, since there is nothing to write.
    const Case cases[] = {
        {"chunk position past 32 bits", SExportMarkers::WriteChunkMarkers, plain, tooLate, kParamErr},
        {"XMP position past 31 bits", SExportMarkers::WriteXMPMarkers, plain, lateForXmp, kParamErr},
        {"cue chunk there already", SExportMarkers::WriteChunkMarkers, marked, some, kFileExistsErr},
        {"XMP there already", SExportMarkers::WriteXMPMarkers, marked, some, kFileExistsErr},
        {"chunks into a text file", SExportMarkers::WriteChunkMarkers, text, some, kFileNotFoundErr},
        {"XMP into a text file", SExportMarkers::WriteXMPMarkers, text, some, kFileNotFoundErr},
        {"chunks into a missing file", SExportMarkers::WriteChunkMarkers, dir / "none.wav", some, kFileNotFoundErr},
        {"no markers", SExportMarkers::WriteChunkMarkers, dir / "none.wav", {}, kNoErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing file has no bytes to compare; for it the check is that the failed or empty
        // write did not create it.
        const bool existed = fs::exists(c.file);
        const std::string before = existed ? ReadFileBytes(c.file) : std::string();
        EXPECT_EQ(c.write(MarkersSpec(c.file), c.markers, 48000), c.code);
        EXPECT_EQ(fs::exists(c.file), existed);
        if (existed) {
            EXPECT_EQ(ReadFileBytes(c.file), before);
        }
    }
}

TEST(ExportMarkerFiles, XmpMarkersReadBackByExempi)
{
    ScopedTempDir dir;
    // The audio lasts one second, so the last three markers lie past its end and must still be
    // written. At 44.1 kHz, 2.5 s is 110250, counted in the track's frame rate of f44100.
    const SBeatTimeSet markers = Set({{0, 1}, {2.0, 16}, {2.5, 8}, {3.0, 1}});
    for (const char* format : {"wav", "aiff"}) {
        SCOPED_TRACE(format);
        const fs::path file = WriteAudio(dir / (std::string("Soundtrack.") + format), 44100, format);
        ASSERT_EQ(SExportMarkers::WriteXMPMarkers(MarkersSpec(file), markers, 44100), kNoErr);
        const XmpMarkersRead read = XmpMarkersOf(file);
        ASSERT_TRUE(read.found);
        EXPECT_EQ(read.frameRate, "f44100");
        EXPECT_EQ(read.markers, (ReadMarkers{{0, "Cue"}, {88200, "Beat"}, {110250, "Downbeat"}, {132300, "Cue"}}));
    }
}

TEST(ExportMarkerFiles, AvidListBesideTheFileNeverReplacesOne)
{
    ScopedTempDir dir;
    // The frame rate is static state shared with other tests in the process, so it is kept here
    // and put back at the end.
    const int32_t frameRate = STimeParser::GetActualFrameRate();
    STimeParser::SetActualFrameRate(25);
    const fs::path wav = WriteAudio(dir / "Soundtrack.wav", 48000);
    // At 25 frames a second, 1.5 s is one second and 12.5 frames; the half frame is dropped,
    // giving 00:00:01:12.
    const SBeatTimeSet markers = Set({{0, 1}, {1.5, 2}});
    struct Case {
        bool hourOffset;
        const char* file;
        std::string lines;
    };
    const Case cases[] = {
        {false, "Soundtrack.txt", "user\t00:00:00:00\tV1\tred\tCue\t1\nuser\t00:00:01:12\tV1\tred\tSection\t1\n"},
        // The first list stays; the next gets a name of its own.
        {true, "Soundtrack (2).txt", "user\t01:00:00:00\tV1\tred\tCue\t1\nuser\t01:00:01:12\tV1\tred\tSection\t1\n"},
    };
    // The order of the cases matters: the second has to find the list written by the first to be
    // given the numbered name.
    for (const Case& c : cases) {
        SFileSpec written;
        ASSERT_EQ(SExportMarkers::WriteAvidMarkers(MarkersSpec(wav), markers, c.hourOffset, &written), kNoErr);
        EXPECT_EQ(written.GetPath().ToUTF8(), (dir / c.file).string());
        EXPECT_EQ(ReadFileBytes(dir / c.file), c.lines);
    }
    EXPECT_EQ(ReadFileBytes(dir / "Soundtrack.txt"), cases[0].lines);

    // A time code of the second day, or no file to sit beside: nothing written.
    EXPECT_EQ(SExportMarkers::WriteAvidMarkers(MarkersSpec(wav), Set({{0, 1}, {86000.0, 1}}), true), kParamErr);
    // The second marker above is at 23:53:20, and the hour offset moves it past 24 hours. An empty
    // file spec leaves no folder or name to derive the list's path from.
    EXPECT_EQ(SExportMarkers::WriteAvidMarkers(SFileSpec(), markers, true), kParamErr);
    EXPECT_FALSE(fs::exists(dir / "Soundtrack (3).txt"));
    STimeParser::SetActualFrameRate(frameRate);
}

TEST(ExportMarkerFiles, FileUrlsArePercentEncoded)
{
    // Encoding works on UTF-8 bytes, so the two bytes of the accented letter become %C3%A9. A
    // percent sign in the name becomes %25, or a reader would take it for the start of an escape.
    // Slashes, dots, hyphens, underscores and tildes stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/My Song.wav", "file:///tmp/My%20Song.wav"},
        {"/tmp/a#b/Caf\xC3\xA9 100%.wav", "file:///tmp/a%23b/Caf%C3%A9%20100%25.wav"},
        {"/tmp/x-y_z~1.wav", "file:///tmp/x-y_z~1.wav"},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(SExportMarkers::FileURL(SFileSpec(SString::FromUTF8(path))).ToUTF8(), url);
}

TEST(ExportMarkerFiles, FcpxDocumentReferencesTheRenderedFile)
{
    ScopedTempDir dir;
    const fs::path wav = WriteAudio(dir / "My Song.wav", 48000); // 48000 samples long
    const SBeatTimeSet markers = Set({{0, 1}, {0.5, 2}, {0.75, 1}});
    SFileSpec written;
    ASSERT_EQ(SExportMarkers::WriteFCPXMarkers(MarkersSpec(wav), markers, &written), kNoErr);
    EXPECT_EQ(written.GetPath().ToUTF8(), (dir / "My Song.fcpxml").string());

    // The XML framework has to be running before the document is created and until it is
    // destroyed; the inner block ends the document's life before the framework is terminated.
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    {
        REVODatabase doc;
        ASSERT_TRUE(doc.Open(&written));
        // Makes the found node the document's default node, because GetAttributeString takes only
        // a name. A missing node records a failure and gives an empty string, so the remaining
        // checks still run.
        auto attribute = [&](const char16_t* path, const char16_t* name) {
            xercesc::DOMNode* node = doc.FindOneOf(SString(path));
            EXPECT_NE(node, nullptr) << SString(path).ToUTF8();
            if (node == nullptr)
                return std::string();
            doc.SetDefaultNode(node);
            return doc.GetAttributeString(SString(name)).ToUTF8();
        };
        EXPECT_EQ(attribute(u"/fcpxml", u"version"), "1.4");
        EXPECT_EQ(attribute(u"/fcpxml/resources/asset", u"name"), "My Song");
        EXPECT_EQ(attribute(u"/fcpxml/resources/asset", u"src"), "file://" + (dir / "My%20Song.wav").string());
        // The duration is the file's length, not the last marker's time.
        EXPECT_EQ(attribute(u"/fcpxml/resources/asset", u"duration"), "48000/48000s");
        EXPECT_EQ(attribute(u"/fcpxml/resources/asset", u"audioRate"), "48000");
        EXPECT_EQ(attribute(u"/fcpxml/library/event/clip/audio", u"duration"), "48000/48000s");
        // XPath counts from 1, so marker[2] is the section at 0.5 s: 24000 samples over a time
        // base of 48000.
        EXPECT_EQ(attribute(u"/fcpxml/library/event/clip/marker[2]", u"start"), "24000/48000s");
        EXPECT_EQ(attribute(u"/fcpxml/library/event/clip/marker[2]", u"duration"), "1/48000s");
        EXPECT_EQ(attribute(u"/fcpxml/library/event/clip/marker[2]", u"value"), "Section");
        EXPECT_EQ(doc.GetCountOf(SString(u"/fcpxml/library/event/clip/marker")), 3u);
        doc.Close();
    }
    REVODatabase::TerminateXMLFramework();

    // A file that is not audio gets no document.
    const fs::path text = dir / "notes.wav";
    WriteFileBytes(text, "not a sound file");
    // This writer has its own code for a file that is not audio, unlike the chunk and XMP writers,
    // which report it as not found.
    EXPECT_EQ(SExportMarkers::WriteFCPXMarkers(MarkersSpec(text), markers), kNotAnAudioFileErr);
    EXPECT_FALSE(fs::exists(dir / "notes.fcpxml"));
}
