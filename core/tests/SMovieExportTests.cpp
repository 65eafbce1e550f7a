/*
 * Exercises movie editing and export from end to end: a short movie is made with ffmpeg, opened
 * and edited, then exported, and the written file is probed or read back sample by sample. The
 * fixture makes the source movie once for the suite and gives each test its own output folder, so
 * a test can check exactly which files an export left behind. The sound is a known ramp stored
 * losslessly, so an expected sample can be computed from its frame number and the edits made.
 * Progress boxes, export boxes and kept MP4 settings belong to the process, not to a movie, so
 * they must be reset between tests or allowed for. The later tests check the exporter component on
 * its own, without a movie file.
 */
#include "SAtomParams.h"
#include "SFileSpec.h"
#include "SLanguageTypes.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SQTExportComponent.h"
#include "SQuickTime.h"
#include "SSoundDesc.h"
#include "SSoundPackage.h"
#include "SString.h"
#include "SText.h"

#include "MovieTestSupport.h"
#include "RecordingProgress.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using movietest::ProbedStream;
using movietest::Ramp;

// Packs four characters with the first in the highest byte, so "WAVE" gives 0x57415645. The array
// size of 5 makes the compiler reject a literal that is not four characters plus its terminator.
// The casts through uint8_t keep a character above 127 from sign-extending into the higher bytes.
constexpr uint32_t ExportFourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

constexpr long kRate = 44100;
constexpr long kSeconds = 6;

// Turns a packed type back into text, highest byte first, leaving spaces out, so that 'snd '
// becomes "snd". The result goes into file names and trace messages.
std::string Code(uint32_t type)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char c = char(type >> shift); c != ' ')
            text += c;
    return text;
}

SFileSpec ExportSpec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell them apart has to check existence as well.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists the direct entries, not those of subfolders. A set is used because directory order is
// unspecified, and two listings must compare equal when the names are the same.
std::set<std::string> FolderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// An MP4 of 6 s: a test picture (MPEG-4, 25 frames a second) and a stereo
// ramp (ALAC, so that the sound comes back exactly), made once by ffmpeg.
class MovieExport : public ::testing::Test {
protected:
    // The ramp must be on disk before ffmpeg runs, since it is the second input. The picture is
    // the first input.
    static void SetUpTestSuite()
    {
        s_ExportDir = std::make_unique<tf::test::ScopedTempDir>();
        const fs::path wav = s_ExportDir->path() / "ramp.wav";
        movietest::WriteRampWav(wav, kSeconds * kRate, 2, int(kRate));
        // The outcome is kept in a flag instead of being asserted here, so that SetUp can fail
        // each test with a clear message.
        s_ExportMade = movietest::FfmpegOnce(
            {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + std::to_string(kSeconds), "-i",
             wav.string(), "-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "alac", "-f", "mp4", Source().string()});
        movietest::WriteRampWav(Second(), 3 * kRate, 2, int(kRate));
    }
    static void TearDownTestSuite() { s_ExportDir.reset(); }
    static fs::path Source() { return s_ExportDir->path() / "source.mp4"; }
    // A sound of 3 s, the ramp again.
    static fs::path Second() { return s_ExportDir->path() / "second.wav"; }

    // When an assertion fails here, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(s_ExportMade) << "the ffmpeg command could not make the test movie";
        // A new folder for each test is what lets tests demand that it is empty or holds exactly
        // the named files.
        m_Out = std::make_unique<tf::test::ScopedTempDir>();
        SQuickTime::Initialize_QuickTime(false, 0, false);
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    }
    // The registered boxes are pointers to, or lambdas capturing, locals of the test body, which
    // are gone by now. They are cleared here too because a failed ASSERT leaves the body before
    // its own clean-up, and the next test would otherwise call into dead objects.
    void TearDown() override
    {
        SQuickTime::RegisterProgressBox(nullptr);
        SQTExportComponent::SetUserBox(nullptr);
        SMovieEdit::SetNonQTExportBox(nullptr);
        SText::Destroy();
    }

    fs::path Out(const std::string& name) const { return m_Out->path() / name; }
    // The probe's text file goes into a folder of its own, so that probing does not add a name to
    // the output folder whose contents the tests compare.
    std::vector<ProbedStream> Probe(const fs::path& file) const
    {
        return movietest::Probe(file, m_Probe->path() / "probe.txt");
    }

    // The source opened, 1 s deleted at 1 s and 1 s cleared at 3 s: 5 s whose
    // sound is the ramp's 0-1 s, 2-4 s, silence, then 5-6 s.
    static void OpenEdited(SMovieEdit& movie)
    {
        // ASSERT macros return without a value, so this helper has to be void and hands the movie
        // back through its parameter.
        ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
        ASSERT_EQ(movie.DeleteSegment(SRangeTime(STime(1.0), STime(2.0))), 0);
        // These times are counted after the deletion: movie time 3-4 s is source time 4-5 s.
        // Clearing leaves a gap of the same length, so only the deletion shortens the movie, from
        // 6 s to 5 s.
        ASSERT_EQ(movie.ClearSegment(SRangeTime(STime(3.0), STime(4.0))), 0);
        ASSERT_NEAR(movie.GetLength().GetDoubleValue(), 5.0, 1e-6);
    }

    static std::unique_ptr<tf::test::ScopedTempDir> s_ExportDir;
    static bool s_ExportMade;
    std::unique_ptr<tf::test::ScopedTempDir> m_Out;
    std::unique_ptr<tf::test::ScopedTempDir> m_Probe = std::make_unique<tf::test::ScopedTempDir>();
};

std::unique_ptr<tf::test::ScopedTempDir> MovieExport::s_ExportDir;
bool MovieExport::s_ExportMade = false;

TEST_F(MovieExport, OpensTheMovieAndListsItsTracks)
{
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    EXPECT_EQ(movie.NumTracks(), 2);
    EXPECT_TRUE(movie.HasSound());
    EXPECT_TRUE(movie.HasVideo());
    EXPECT_FALSE(movie.HasText());
    EXPECT_EQ(STrack(movie.GetFirstVideoTrack()).GetMediaType(), STrack::kVideoMedia);
    EXPECT_EQ(STrack(movie.GetFirstSoundTrack()).GetMediaType(), STrack::kSoundMedia);
    // GetNextTrack is started with 0 and moves the index on to each track found, counting from 1.
    // At the end it returns null and puts the index back to 0, ready for another pass.
    long index = 0;
    std::vector<long> seen;
    while (movie.GetNextTrack(&index, 0))
        seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<long>{1, 2}));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(movie.GetTrackAtTime(STime(2.0), STrack::kSoundMedia), movie.GetFirstSoundTrack());
    // A media type of 0 does not narrow the search, yet 7 s lies past the end of the movie, so
    // there is no track to find.
    EXPECT_EQ(movie.GetTrackAtTime(STime(7.0), 0), nullptr);
    // The tolerance is there because the encoded file may run slightly past 6 s.
    EXPECT_NEAR(movie.GetLength().GetDoubleValue(), double(kSeconds), 0.05);
}

// A segment of an edit list in ticks.
struct Piece {
    // Where the media is read from. The comparison skips it for an empty piece, so the 0 in those
    // rows carries no meaning.
    int64_t source;
    int64_t duration;
    bool empty;
};

// One edit on a freshly opened movie. The result is compared with both the returned code and the
// stored error, and the segments with the edit list of each track.
struct EditCase {
    const char* name;
    std::function<short(SMovieEdit&)> edit;
    short result;
    std::vector<Piece> segments;
};

// A refused edit must leave the list as it was, which is why the failing rows expect the single
// untouched segment of 6 s.
TEST_F(MovieExport, SegmentEditsChangeTheEditList)
{
    // One second in movie ticks. Half a second is 22050 ticks, a whole number, so the lists can be
    // compared exactly.
    constexpr int64_t S = kRate;
    const auto range = [](double from, double to) { return SRangeTime(STime(from), STime(to)); };
    const std::vector<EditCase> cases = {
        {"delete",
         [&](SMovieEdit& m) { return m.DeleteSegment(range(1, 2)); },
         0,
         {{0, S, false}, {2 * S, 4 * S, false}}},
        {"clear keeps what follows in place",
         [&](SMovieEdit& m) { return m.ClearSegment(range(2, 4)); },
         0,
         {{0, 2 * S, false}, {0, 2 * S, true}, {4 * S, 2 * S, false}}},
        {"insert empty time",
         [&](SMovieEdit& m) { return m.InsertSegment(range(3, 3.5), nullptr, STime(0.0)); },
         0,
         {{0, 3 * S, false}, {0, S / 2, true}, {3 * S, 3 * S, false}}},
        {"insert own media",
         [&](SMovieEdit& m) { return m.InsertMediaSegment(range(0, 1), STime(6.0)); },
         0,
         {{0, 6 * S, false}, {0, S, false}}},
        {"scale empty time",
         [&](SMovieEdit& m) {
             // Only empty time can be scaled, so a gap is made first. Stretching it from 1 s to 2
             // s moves what follows from 3 s to 4 s in the movie, while its source position stays
             // at 3 s.
             m.ClearSegment(range(2, 3));
             return m.ScaleSegment(range(2, 3), STime(2.0));
         },
         0,
         {{0, 2 * S, false}, {0, 2 * S, true}, {3 * S, 3 * S, false}}},
        {"scaling media is refused",
         [&](SMovieEdit& m) { return m.ScaleSegment(range(1, 2), STime(2.0)); },
         SMovieErrors::kParamErr,
         {{0, 6 * S, false}}},
        {"delete past the end is refused",
         [&](SMovieEdit& m) { return m.DeleteSegment(range(5, 7)); },
         SMovieErrors::kParamErr,
         {{0, 6 * S, false}}},
        {"delete everything", [&](SMovieEdit& m) { return m.DeleteSegment(range(0, 6)); }, 0, {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        SMovieEdit movie;
        // Each row opens the movie again, so no edit builds on the one before.
        ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
        // The source's length in ticks may pass 6 s by a little; make it exact.
        const int64_t extra = movie.GetMovie()->GetDuration() - kSeconds * S;
        ASSERT_GE(extra, 0);
        if (extra > 0) {
            // Cuts the surplus off the end. Without this the last segment of most rows would be a
            // few ticks longer than the table says.
            ASSERT_EQ(movie.GetMovie()->DeleteTime(kSeconds * S, extra), 0);
        }
        EXPECT_EQ(c.edit(movie), c.result);
        // m_err is static, shared by all movies, so it is checked before another call can
        // overwrite it.
        EXPECT_EQ(SMovieEdit::m_err, c.result);
        // Every track's edit list changes alike.
        for (long t = 1; t <= movie.NumTracks(); ++t) {
            SCOPED_TRACE(t);
            const auto& edits = movie.GetTrack(t)->edits;
            // The sizes must agree before the loop below indexes both lists with the same counter.
            ASSERT_EQ(edits.size(), c.segments.size());
            for (size_t i = 0; i < edits.size(); ++i) {
                EXPECT_EQ(edits[i].empty, c.segments[i].empty) << i;
                EXPECT_EQ(edits[i].duration, c.segments[i].duration) << i;
                if (!edits[i].empty) {
                    EXPECT_EQ(edits[i].source, c.segments[i].source) << i;
                }
            }
        }
    }
    // A movie object that was never opened reports an error instead of editing.
    SMovieEdit none;
    EXPECT_EQ(none.DeleteSegment(SRangeTime(STime(0.0), STime(1.0))), SMovieErrors::kInvalidMovieErr);
}

// The 16-bit frames of a WAV file.
std::vector<int16_t> WavSamples(const fs::path& path)
{
    const std::string bytes = ReadAll(path);
    // The first 12 bytes are the RIFF tag, the file size and the WAVE tag. The chunks begin after
    // them, each with a four-byte name and a four-byte size.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        // The size is stored little-endian and copied as it stands, so this relies on a
        // little-endian host. The same goes for the samples.
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            // The size is cut to the bytes that are really there, so a header that claims too much
            // cannot make the copy read past the end of the string.
            std::vector<int16_t> samples(std::min<size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        // Chunks start on even offsets: one of 5 bytes takes up 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // Without a data chunk the result is empty. Callers therefore assert the sample count before
    // they index.
    return {};
}

TEST_F(MovieExport, EditedSoundIsExportedFrameExact)
{
    SMovieEdit movie;
    OpenEdited(movie);
    SQTExportComponent exporter(ExportFourCC("WAVE"));
    // Quality 2 is 16-bit sound at 44100, the rate of the source. With no rate conversion in
    // between, the samples can be compared for equality.
    ASSERT_EQ(exporter.SetQuality(2), 0);
    SFileSpec dest = ExportSpec(Out("edited.wav"));
    ASSERT_EQ(movie.Export(dest, false, ExportFourCC("WAVE"), &exporter), 0);
    const std::vector<int16_t> samples = WavSamples(Out("edited.wav"));
    // Left and right samples alternate, so 5 s come to 5 * 44100 * 2 = 441000 values.
    ASSERT_EQ(samples.size(), size_t(5 * kRate * 2));
    // Mismatches are counted and checked once, so an error does not print a message for each of
    // 220500 frames.
    long wrong = 0;
    for (long i = 0; i < 5 * kRate; ++i) {
        const long second = i / kRate;
        // Second 0 is the start of the ramp, second 3 is the cleared gap, and the rest lies 1 s
        // further on in the source because of the deletion. Frame 50000, for example, must hold
        // Ramp(94100).
        const int16_t want = second == 3 ? 0 : Ramp(second == 0 ? i : i + kRate);
        // The right channel of the ramp is the left one negated, so swapped or duplicated channels
        // are caught as well.
        if (samples[size_t(2 * i)] != want || samples[size_t(2 * i + 1)] != int16_t(-want))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// One export and what ffprobe should report for it. The codec is given by ffprobe's name, and
// picture also decides whether one or two streams are expected.
struct PresetCase {
    uint32_t fileType;
    long quality; // 0: the preset conversion of the file type
    std::string soundCodec;
    long rate;
    bool picture;
    long toleranceFrames; // one frame of the sound codec
};

TEST_F(MovieExport, EveryPresetWritesWhatFfprobeReads)
{
    const std::vector<PresetCase> cases = {
        {ExportFourCC("WAVE"), 1, "pcm_s16le", 22050, false, 1}, {ExportFourCC("WAVE"), 2, "pcm_s16le", 44100, false, 1},
        {ExportFourCC("WAVE"), 3, "pcm_s16le", 48000, false, 1}, {ExportFourCC("WAVE"), 4, "adpcm_ima_wav", 22050, false, 2048},
        {ExportFourCC("AIFF"), 1, "pcm_s16be", 22050, false, 1}, {ExportFourCC("AIFF"), 2, "pcm_s16be", 44100, false, 1},
        {ExportFourCC("AIFF"), 3, "pcm_s16be", 48000, false, 1}, {ExportFourCC("AIFF"), 4, "adpcm_ima_qt", 22050, false, 64},
        {ExportFourCC("MooV"), 2, "pcm_s16be", 44100, true, 1},  {ExportFourCC("MooV"), 4, "adpcm_ima_qt", 22050, true, 64},
        {ExportFourCC("OggS"), 2, "vorbis", 44100, false, 2048}, {ExportFourCC("mpg4"), 0, "aac", 44100, true, 1024},
        {ExportFourCC("OggS"), 0, "vorbis", 44100, false, 2048},
    };
    // No user box is registered in this test, so the preset conversions run through without
    // asking.
    StUseQTExportBoxGuard useBox(true);
    for (const PresetCase& c : cases) {
        const std::string name = Code(c.fileType) + std::to_string(c.quality);
        SCOPED_TRACE(name);
        SMovieEdit movie;
        OpenEdited(movie);
        SFileSpec dest = ExportSpec(Out(name));
        short result = 0;
        // Quality 0 goes through the ready-made conversions, which set up their own exporter. The
        // other rows pass one prepared here.
        if (c.quality == 0) {
            result = c.fileType == ExportFourCC("mpg4") ? SQuickTime::BA_Compress_MP4_Previews(movie, dest)
                                             : SQuickTime::BA_Compress_OGG_Singles(movie, dest);
        } else {
            SQTExportComponent exporter(c.fileType);
            ASSERT_EQ(exporter.SetQuality(c.quality), 0);
            result = movie.Export(dest, false, c.fileType, &exporter);
        }
        ASSERT_EQ(result, 0);
        // The path is read back from dest because the export changes it: the name was given
        // without an extension.
        const fs::path written = fs::path(dest.GetPath().ToUTF8());
        // A name such as "WAVE1" has an empty extension, so this shows that one was added.
        EXPECT_NE(written.extension(), fs::path(name).extension()) << "the extension fits the file type";
        const std::vector<ProbedStream> streams = Probe(written);
        ASSERT_EQ(streams.size(), c.picture ? 2u : 1u);
        // Streams are looked up by type, so the test does not depend on their order in the file.
        const auto sound = std::find_if(streams.begin(), streams.end(), [](auto& s) { return s.type == "audio"; });
        ASSERT_NE(sound, streams.end());
        EXPECT_EQ(sound->codec, c.soundCodec);
        EXPECT_EQ(sound->sampleRate, c.rate);
        EXPECT_EQ(sound->channels, 2);
        // A codec that works in whole frames may be off by up to one of them. For 2048 frames at
        // 22050 that is about 0.093 s, for plain PCM one sample.
        EXPECT_NEAR(sound->duration, 5.0, double(c.toleranceFrames) / double(c.rate) + 1e-6);
        if (c.picture) {
            const auto picture =
                std::find_if(streams.begin(), streams.end(), [](auto& s) { return s.type == "video"; });
            ASSERT_NE(picture, streams.end());
            EXPECT_NEAR(picture->duration, 5.0, 0.041); // one picture at 25 a second
        }
    }
}

// Left samples of a package's frames [first, first + count).
std::vector<int16_t> LeftOf(const SSoundPackage& package, long first, long count)
{
    std::vector<int16_t> left;
    for (long k = first; k < first + count; ++k)
        left.push_back(int16_t(package.GetFrame(k, 0)));
    return left;
}

TEST_F(MovieExport, SoundAndTrackTimesFollowTheEditList)
{
    SMovieEdit movie;
    OpenEdited(movie); // the ramp's 0-1 s, 2-4 s, silence, 5-6 s
    SSoundPackage package;
    // Asks for 2.5-3.5 s of the edited movie, which spans the start of the gap: half a second of
    // source from 3.5 s, then half a second of silence.
    const STime held = movie.LoadSoundBuffer(SRangeTime(STime(2.5), STime(3.5)), package, nullptr);
    // The call returns the time that was loaded. In ticks of 44100 it must be the full second,
    // silence included.
    EXPECT_EQ(held.GetTimeValue(int32_t(kRate)), kRate);
    EXPECT_EQ(package.GetBuffer().GetHeaderSize(), SMovieEdit::kSoundHeaderSize + 4 * 100);
    // kRate * 7 / 2 is 154350, the frame at 3.5 s of the source. The second half, from k = 22050
    // on, is zero.
    std::vector<int16_t> want;
    for (long k = 0; k < kRate; ++k)
        want.push_back(k < kRate / 2 ? Ramp(kRate * 7 / 2 + k) : 0);
    EXPECT_EQ(LeftOf(package, 0, kRate), want);
    EXPECT_EQ(package.GetFrame(10, 1), -Ramp(kRate * 7 / 2 + 10));

    STrack sound(movie.GetFirstSoundTrack());
    EXPECT_NEAR(sound.GetStart().GetDoubleValue(), 0.0, 1e-6);
    EXPECT_NEAR(sound.GetLength().GetDoubleValue(), 5.0, 1e-6);
    // 1.5 s in the movie lies after the deleted second and so reads the media at 2.5 s.
    EXPECT_NEAR(sound.MediaTimeAt(STime(1.5)).GetDoubleValue(), 2.5, 1e-6);
    EXPECT_TRUE(sound.IsTimeBusyInTrack(STime(2.9)));
    EXPECT_FALSE(sound.IsTimeBusyInTrack(STime(3.5))); // cleared
    // Inside a gap there is no media time, and the answer is minus one tick rather than an error.
    EXPECT_NEAR(sound.MediaTimeAt(STime(3.5)).GetDoubleValue(), -1.0 / 44100.0, 1e-9);
    // Empty time at the front moves the start of the track to 1 s and shortens it to 4 s. The gap
    // at 3-4 s lies within the track and still counts towards its length.
    ASSERT_EQ(movie.ClearSegment(SRangeTime(STime(0.0), STime(1.0))), 0);
    EXPECT_NEAR(sound.GetStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_NEAR(sound.GetLength().GetDoubleValue(), 4.0, 1e-6);
    EXPECT_FALSE(sound.IsTimeBusyInTrack(STime(0.5)));
    EXPECT_EQ(movie.GetTrackAtTime(STime(0.5), STrack::kSoundMedia), nullptr);
    EXPECT_EQ(movie.GetTrackAtTime(STime(1.5), STrack::kSoundMedia), movie.GetFirstSoundTrack());
}

TEST_F(MovieExport, AnAddedMoviePlaysInParallel)
{
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    // Counted while the first movie is open, to show that adding leaves no further movie behind
    // once the other is destroyed.
    const long movies = SQuickTime::GetMovieCount();
    {
        SMovieEdit other;
        ASSERT_EQ(other.Open(ExportSpec(Second()), false), 0);
        EXPECT_EQ(movie.AddMovie(other, STime(1.0)), 0);
    } // the added tracks read their own file after the other movie went
    EXPECT_EQ(SQuickTime::GetMovieCount(), movies);
    // Adding leaves the selection as an insertion point, of no length, at the time where the movie
    // went in.
    SRangeTime selection;
    movie.GetSelection(selection);
    EXPECT_NEAR(selection.GetStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_NEAR(selection.GetLength().GetDoubleValue(), 0.0, 1e-6);
    ASSERT_EQ(movie.NumTracks(), 3);
    EXPECT_EQ(movie.NumTracks(STrack::kSoundMedia), 2);
    // Added tracks need IDs of their own. A duplicate would make the set smaller than three.
    std::set<long> ids;
    for (long t = 1; t <= 3; ++t)
        ids.insert(movie.GetTrack(t)->trackID);
    EXPECT_EQ(ids.size(), 3u);
    // The added sound covers 1-4 s, within the existing 6 s, so the movie does not grow.
    EXPECT_NEAR(movie.GetLength().GetDoubleValue(), double(kSeconds), 0.05);

    STrack added(movie.GetTrack(3));
    EXPECT_NEAR(added.GetStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_NEAR(added.GetLength().GetDoubleValue(), 3.0, 1e-6);
    EXPECT_FALSE(added.IsTimeBusyInTrack(STime(0.5)));
    EXPECT_NEAR(added.MediaTimeAt(STime(2.0)).GetDoubleValue(), 1.0, 1e-6);
    EXPECT_FALSE(added.IsTimeBusyInTrack(STime(4.5)));

    // The added track alone, and both mixed: the ramp plus the ramp 1 s later.
    SSoundPackage alone;
    // Passing a track loads that one alone, while nullptr mixes the sound tracks. The request
    // starts half a second before the added track does, so the first 22050 frames must be silent.
    ASSERT_EQ(movie.LoadSoundBuffer(SRangeTime(STime(0.5), STime(1.5)), alone, added.GetTrack()).GetTimeValue(44100),
              kRate);
    std::vector<int16_t> want;
    for (long k = 0; k < kRate; ++k)
        want.push_back(k < kRate / 2 ? 0 : Ramp(k - kRate / 2));
    EXPECT_EQ(LeftOf(alone, 0, kRate), want);

    SQTExportComponent exporter(ExportFourCC("WAVE"));
    ASSERT_EQ(exporter.SetQuality(2), 0);
    SFileSpec dest = ExportSpec(Out("parallel.wav"));
    ASSERT_EQ(movie.Export(dest, false, ExportFourCC("WAVE"), &exporter), 0);
    const std::vector<int16_t> samples = WavSamples(Out("parallel.wav"));
    // At least, not exactly, 6 s: the source was not trimmed in this test and may run a little
    // longer.
    ASSERT_GE(samples.size(), size_t(kSeconds * kRate * 2));
    long wrong = 0;
    for (long i = 0; i < kSeconds * kRate; ++i) {
        // The second ramp adds to the mix between 1 s and 4 s and counts from its own start there.
        const int16_t second = i >= kRate && i < 4 * kRate ? Ramp(i - kRate) : 0;
        if (samples[size_t(2 * i)] != int16_t(Ramp(i) + second) ||
            samples[size_t(2 * i + 1)] != -int16_t(Ramp(i) + second))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);

    // A movie edit moves the added track with the rest; its volume counts in the mix.
    ASSERT_EQ(movie.DeleteSegment(SRangeTime(STime(0.0), STime(0.5))), 0);
    EXPECT_NEAR(added.GetStart().GetDoubleValue(), 0.5, 1e-6);
    // A volume of 50 is a gain of 128/256 in the sum checked below.
    added.SetVolume(50);
    SSoundPackage mixed;
    ASSERT_EQ(movie.LoadSoundBuffer(SRangeTime(STime(1.0), STime(1.1)), mixed, nullptr).GetTimeValue(44100),
              kRate / 10);
    // At movie time 1 s the first track is at source time 1.5 s (frame 66150) and the added one
    // 0.5 s into its file (frame 22050). Every 441st frame is checked, ten in all. Multiplying
    // before dividing keeps the integer rounding the same as a halved sample.
    for (long k = 0; k < kRate / 10; k += 441)
        EXPECT_EQ(mixed.GetFrame(k, 0), Ramp(kRate * 3 / 2 + k) + Ramp(kRate / 2 + k) * 128 / 256) << k;

    SMovieEdit none;
    EXPECT_EQ(movie.AddMovie(none, STime(0.0)), SMovieErrors::kInvalidMovieErr);
    EXPECT_EQ(none.AddMovie(movie, STime(0.0)), SMovieErrors::kInvalidMovieErr);
}

TEST_F(MovieExport, ACreatedMovieFileIsWrittenWhenSaved)
{
    // Counted before New, which adds one movie even though it has no tracks and no file yet.
    const long movies = SQuickTime::GetMovieCount();
    SMovieEdit fresh;
    fresh.New();
    EXPECT_TRUE(fresh.HasMovie());
    EXPECT_EQ(fresh.NumTracks(), 0);
    EXPECT_EQ(fresh.GetLength().GetDoubleValue(), 0.0);
    EXPECT_EQ(SQuickTime::GetMovieCount(), movies + 1);
    // A reference of 0 means that no file belongs to the movie, so the save that follows has
    // nowhere to go and is refused.
    EXPECT_EQ(fresh.MovieRefNum(), 0);
    EXPECT_EQ(fresh.SaveMovieResource(-1), SMovieErrors::kParamErr); // no movie file

    const fs::path file = Out("made.mov");
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the movie file is created over it.
        std::ofstream(file) << "earlier";
    }
    SMovieEdit made;
    ASSERT_EQ(made.CreateMovieFile(ExportSpec(file), ExportFourCC("TVOD"), 0), 0);
    EXPECT_EQ(SMovieEdit::m_err, 0);
    EXPECT_NE(made.MovieRefNum(), 0);
    EXPECT_EQ(made.NumTracks(), 0);
    EXPECT_EQ(ReadAll(file), "earlier"); // nothing is written before the save
    SMovieEdit source;
    ASSERT_EQ(source.Open(ExportSpec(Source()), false), 0);
    // Adding to a movie with no tracks fills it with those of the source, and both must come back
    // from the saved file.
    ASSERT_EQ(made.AddMovie(source, STime(0.0)), 0);
    ASSERT_EQ(made.SaveMovieResource(-1), 0);
    const std::vector<ProbedStream> streams = Probe(file);
    ASSERT_EQ(streams.size(), 2u);
    for (const ProbedStream& s : streams)
        EXPECT_NEAR(s.duration, double(kSeconds), 0.041) << s.type;
    // The saved movie must be the sole entry, so no working file may remain beside it.
    EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"made.mov"}));

    // Handing the movie on takes its file with it; disposing forgets it.
    SMovieEdit taker;
    // After the transfer the giver has no file reference left and the taker holds it.
    taker.Set(made, true);
    EXPECT_EQ(made.MovieRefNum(), 0);
    EXPECT_NE(taker.MovieRefNum(), 0);
    taker.Dispose();
    EXPECT_EQ(taker.MovieRefNum(), 0);

    SMovieEdit failed;
    failed.New();
    // The folder "missing" does not exist, and a failed creation must not make it.
    EXPECT_EQ(failed.CreateMovieFile(ExportSpec(Out("missing/made.mov")), 0, 0), SMovieErrors::kFileNotFoundErr);
    EXPECT_EQ(SMovieEdit::m_err, SMovieErrors::kFileNotFoundErr);
    EXPECT_FALSE(failed.HasMovie()); // the earlier movie was disposed first
    EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"made.mov"}));
}

TEST_F(MovieExport, AnUneditedMovieKeepsItsPictureStream)
{
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    // No quality is set, so the exporter's starting settings apply. With them the picture must
    // still be in its original codec.
    SQTExportComponent exporter(ExportFourCC("MooV"));
    SFileSpec dest = ExportSpec(Out("copy.mov"));
    ASSERT_EQ(movie.Export(dest, false, ExportFourCC("MooV"), &exporter), 0);
    const std::vector<ProbedStream> streams = Probe(Out("copy.mov"));
    ASSERT_EQ(streams.size(), 2u);
    const std::vector<ProbedStream> source = Probe(Source());
    ASSERT_EQ(source.size(), 2u);
    for (const ProbedStream& s : streams) {
        EXPECT_NEAR(s.duration, double(kSeconds), 0.041) << s.type;
        if (s.type == "video") {
            EXPECT_EQ(s.codec, "mpeg4");
        }
    }
}

TEST_F(MovieExport, ProgressIsReportedAndCancelLeavesEverythingAsItWas)
{
    // The output folder is shared by the three rounds, so later ones see the files of earlier
    // ones. That is why the listing is taken anew in each round.
    for (const uint32_t type : {ExportFourCC("WAVE"), ExportFourCC("mpg4"), ExportFourCC("OggS")}) {
        SCOPED_TRACE(Code(type));
        SMovieEdit movie;
        OpenEdited(movie);
        std::ofstream(Out("unrelated.txt")) << "unrelated";

        // The box given 50 cancels the export on the way. The one made without a value further
        // down only records.
        RecordingProgress cancelling(50);
        SQuickTime::RegisterProgressBox(&cancelling);
        movie.EnableProgressBox(true, true);
        SFileSpec dest = ExportSpec(Out("out" + Code(type)));
        // Settles the extension beforehand, so that the earlier file is placed at exactly the path
        // the export will replace.
        SMovieEdit::ValidateFileExtension(dest, type);
        const fs::path written = fs::path(dest.GetPath().ToUTF8());
        {
            std::ofstream(written) << "an earlier file";
        }
        // Taken with the earlier file in place. After both the cancelled and the finished export
        // the names must be the same, which rules out leftover working files.
        const std::set<std::string> withTarget = FolderNames(m_Out->path());
        // The earlier file has to survive a cancel, so the target may not be replaced until the
        // export has succeeded.
        EXPECT_EQ(movie.Export(dest, false, type, nullptr), SMovieErrors::kUserCanceledErr);
        EXPECT_EQ(ReadAll(written), "an earlier file");
        EXPECT_EQ(FolderNames(m_Out->path()), withTarget);
        EXPECT_EQ(ReadAll(Source()).size(), fs::file_size(Source()));
        EXPECT_EQ(cancelling.calls.front(), "SetCanCancel");

        RecordingProgress watching;
        SQuickTime::RegisterProgressBox(&watching);
        movie.EnableProgressBox(true, true);
        ASSERT_EQ(movie.Export(dest, false, type, nullptr), 0);
        EXPECT_NE(ReadAll(written), "an earlier file");
        EXPECT_EQ(FolderNames(m_Out->path()), withTarget);
        ASSERT_FALSE(watching.values.empty());
        // Progress may pause but not go back, and it has to end at exactly 100.
        EXPECT_TRUE(std::is_sorted(watching.values.begin(), watching.values.end()));
        EXPECT_EQ(watching.values.back(), 100);
        EXPECT_NE(std::find(watching.calls.begin(), watching.calls.end(), "Begin"), watching.calls.end());
        EXPECT_EQ(watching.calls.back(), "Finish");
        // The message shows the file name without its folder.
        const std::string saving = "SetTaskMessage Saving " + fs::path(dest.GetPath().ToUTF8()).filename().string();
        EXPECT_NE(std::find(watching.calls.begin(), watching.calls.end(), saving), watching.calls.end());
        EXPECT_EQ(ReadAll(Out("unrelated.txt")), "unrelated");
        // Both boxes are locals of this loop body, so the registration must end before they do.
        SQuickTime::RegisterProgressBox(nullptr);
    }
}

TEST_F(MovieExport, TheApplicationsBoxCancelledWritesNothing)
{
    // With false the export asks the application's own box, not the exporter's.
    StUseQTExportBoxGuard noPlatformBox(false);
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    long asked = 0;
    // Returning false means the user cancelled. The counter shows that the box was asked once.
    SMovieEdit::SetNonQTExportBox([&](SFileSpec&, uint32_t&) {
        ++asked;
        return false;
    });
    SFileSpec dest = ExportSpec(Out("never.wav"));
    // The second argument asks for the box. Exports that pass false go straight on.
    EXPECT_EQ(movie.Export(dest, true, ExportFourCC("WAVE"), nullptr), SMovieErrors::kUserCanceledErr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::is_empty(m_Out->path()));

    // The box may choose another type; the extension follows it.
    SMovieEdit::SetNonQTExportBox([&](SFileSpec&, uint32_t& type) {
        // The type comes in by reference and the export goes by what the box leaves in it, so
        // never.wav is written as never.aif.
        type = ExportFourCC("AIFF");
        return true;
    });
    ASSERT_EQ(movie.Export(dest, true, ExportFourCC("WAVE"), nullptr), 0);
    EXPECT_TRUE(fs::exists(Out("never.aif")));
    // A new exporter holds 16-bit 'sowt' sound: an AIFF-C file of little-endian samples.
    EXPECT_EQ(Probe(Out("never.aif")).at(0).codec, "pcm_s16le");
}

TEST_F(MovieExport, ExportFailuresLeaveNoFile)
{
    // Three ways to fail before anything may be written: no movie, a type without an exporter and
    // a folder that does not exist.
    SMovieEdit empty;
    SFileSpec dest = ExportSpec(Out("x.wav"));
    EXPECT_EQ(empty.Export(dest, false, ExportFourCC("WAVE"), nullptr), SMovieErrors::kInvalidMovieErr);
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    EXPECT_EQ(movie.Export(dest, false, ExportFourCC("xxxx"), nullptr), SMovieErrors::kParamErr);
    SFileSpec missingFolder = ExportSpec(Out("no/such/folder.wav"));
    EXPECT_EQ(movie.Export(missingFolder, false, ExportFourCC("WAVE"), nullptr), SMovieErrors::kWritErr);
    EXPECT_TRUE(fs::is_empty(m_Out->path()));
}

TEST_F(MovieExport, ASecondMP4PreviewStartsWithTheFirstOnesSettings)
{
    StUseQTExportBoxGuard useBox(true);
    // The rate an MP4 exporter starts with: the kept settings' once there are any.
    const auto startRate = []() {
        SQTExportComponent exporter(ExportFourCC("mpg4"));
        // Before the first successful preview there are no kept settings, and the exporter keeps
        // its own starting rate.
        if (const SAtomContainer* held = SQuickTime::GetMP4PreviewSettings()) {
            EXPECT_EQ(exporter.SetSettings(*held), 0);
        }
        return exporter.GetInstance()->sampleRate;
    };
    // The settings outlive a test: the preset test also makes an MP4 preview and may have run
    // earlier in the same process. The expectations below must hold either way.
    const bool keptBefore = SQuickTime::GetMP4PreviewSettings() != nullptr;
    const long firstRate = startRate();
    std::vector<long> ratesShown;
    // Notes the rate the box opens with, then changes it, so that the second run shows whether the
    // choice was kept.
    SQTExportComponent::SetUserBox([&](SQTExporterInstance& instance, const SString&) {
        ratesShown.push_back(instance.sampleRate);
        instance.sampleRate = 22050;
        return true;
    });
    for (const char* name : {"first.mp4", "second.mp4"}) {
        SMovieEdit movie;
        OpenEdited(movie);
        SFileSpec dest = ExportSpec(Out(name));
        ASSERT_EQ(SQuickTime::BA_Compress_MP4_Previews(movie, dest), 0);
        EXPECT_EQ(Probe(Out(name)).size(), 2u);
    }
    // The first run started from the default (or what an earlier success of
    // this process kept); the second from what the first success kept.
    ASSERT_EQ(ratesShown.size(), 2u);
    // In a fresh process the box shows 44100, then the chosen 22050.
    EXPECT_EQ(ratesShown[0], keptBefore ? firstRate : 44100);
    ASSERT_NE(SQuickTime::GetMP4PreviewSettings(), nullptr);
    // If settings had been kept before, both runs show that earlier rate: the choice made in the
    // first run does not replace them.
    EXPECT_EQ(ratesShown[1], keptBefore ? firstRate : 22050);
    EXPECT_EQ(startRate(), ratesShown[1]);

    // A cancelled box writes nothing.
    SQTExportComponent::SetUserBox([](SQTExporterInstance&, const SString&) { return false; });
    SMovieEdit movie;
    OpenEdited(movie);
    SFileSpec dest = ExportSpec(Out("cancelled.mp4"));
    EXPECT_EQ(SQuickTime::BA_Compress_MP4_Previews(movie, dest), SMovieErrors::kUserCanceledErr);
    EXPECT_FALSE(fs::exists(Out("cancelled.mp4")));
}

struct QualityCase {
    long quality;
    uint32_t format;
    long rate;
};

TEST(SQTExportComponent, QualityPresets)
{
    SQuickTime::Initialize_QuickTime(false, 0, false);
    // Numbers outside 1 to 4 give the same as preset 2. The row for 7 follows the one for 4, so it
    // also shows that the compressed format does not linger in the reused exporter.
    const std::vector<QualityCase> cases = {{1, ExportFourCC("twos"), 22050}, {2, ExportFourCC("twos"), 44100}, {3, ExportFourCC("twos"), 48000},
                                            {4, ExportFourCC("ima4"), 22050}, {7, ExportFourCC("twos"), 44100}, {0, ExportFourCC("twos"), 44100}};
    SQTExportComponent exporter(ExportFourCC("AIFF"));
    ASSERT_TRUE(exporter.IsOpen());
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.quality);
        ASSERT_EQ(exporter.SetQuality(c.quality), 0);
        SSoundDesc desc;
        ASSERT_TRUE(exporter.GetSoundDescription(desc));
        EXPECT_EQ(desc.GetDataFormat(), c.format);
        EXPECT_EQ(desc.GetSampleRate(), c.rate);
        EXPECT_EQ(desc.GetNumChannels(), 2);
        // The sample size is 16 even for the 'ima4' row, whose stored data is compressed.
        EXPECT_EQ(desc.GetSampleSize(), 16);
    }
}

TEST(SQTExportComponent, OpeningFindsTheComponentByItsFlags)
{
    SQuickTime::Initialize_QuickTime(false, 0, false);
    SQTExportComponent none;
    // A subtype of 0 or an unknown one leaves the object closed, with 0 as its subtype.
    EXPECT_FALSE(none.Open(0));
    EXPECT_EQ(none.GetSubtype(), 0u);
    EXPECT_FALSE(none.Open(ExportFourCC("zzzz")));

    // The trailing space belongs to the code, which must have four characters.
    SQTExportComponent sound(ExportFourCC("snd "));
    ASSERT_TRUE(sound.IsOpen());
    EXPECT_EQ(sound.GetComponentFlags(), SQTComponent::kSoundExporterFlag);
    EXPECT_FALSE(sound.HasUserBox());
    // The sound exporter does not carry the movie exporter flag, so a search that demands it finds
    // nothing.
    EXPECT_EQ(SQuickTime::IsComponentAvailable(SQuickTime::kExportComponentType, ExportFourCC("snd "),
                                               SQuickTime::kSoundManufacturer, SQTComponent::kMovieExporterFlag),
              nullptr);
    long shown = 0;
    // The comma counts the call and then returns false, as if the user had cancelled.
    SQTExportComponent::SetUserBox([&](SQTExporterInstance&, const SString&) { return ++shown, false; });
    // An exporter without a box answers true without calling the registered one, since there is
    // nothing to ask. The count stays at 0.
    EXPECT_TRUE(sound.ShowUserBox(SString(u"movie")));
    EXPECT_EQ(shown, 0);

    SQTExportComponent wave(ExportFourCC("WAVE"));
    ASSERT_TRUE(wave.IsOpen());
    EXPECT_TRUE(wave.HasUserBox());
    EXPECT_FALSE(wave.ShowUserBox(SString(u"movie")));
    EXPECT_EQ(shown, 1);
    // This test has no fixture to clear the box, and the lambda refers to a local counter.
    SQTExportComponent::SetUserBox(nullptr);
    EXPECT_TRUE(wave.ShowUserBox(SString(u"movie")));

    // A copy shares the instance; opening another subtype closes it first.
    SQTExportComponent copy(wave);
    EXPECT_TRUE(copy.IsOpen());
    // Opening another subtype closes the instance both objects share, so the copy is closed too.
    // Closing the copy afterwards does not touch the new instance.
    ASSERT_TRUE(wave.Open(ExportFourCC("mpg4")));
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(wave.GetSubtype(), ExportFourCC("mpg4"));
    copy.Close();
    EXPECT_TRUE(wave.IsOpen());
}

TEST(SQTExportComponent, TheSharedSoundExporterTakesTheDescription)
{
    SQuickTime::Initialize_QuickTime(false, 0, false);
    SSoundDesc desc;
    ASSERT_TRUE(desc.New());
    desc.SetSampleRate(22050);
    desc.SetNumChannels(1);
    SQTExporterInstance* first = SQuickTime::GetSoundExporter(desc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->subtype, ExportFourCC("snd "));
    EXPECT_EQ(first->sampleRate, 22050);
    EXPECT_EQ(first->channels, 1);
    // Opened afresh each time: the first instance is closed.
    desc.SetSampleRate(48000);
    SQTExporterInstance* second = SQuickTime::GetSoundExporter(desc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sampleRate, 48000);
    // A format this exporter does not take gives a null pointer, which a caller has to check for.
    desc.SetDataFormat(ExportFourCC("alac"));
    EXPECT_EQ(SQuickTime::GetSoundExporter(desc), nullptr);
    SQuickTime::CloseSoundExporter();
}

TEST(SQTExportComponent, SettingsRoundTripAndDamagedOnesAreRefused)
{
    SQuickTime::Initialize_QuickTime(false, 0, false);
    SQTExportComponent ogg(ExportFourCC("OggS"));
    ASSERT_TRUE(ogg.IsOpen());
    ASSERT_EQ(ogg.SetQuality(3), 0);
    std::unique_ptr<SAtomContainer> settings = ogg.GetSettings();
    ASSERT_NE(settings, nullptr);
    // Goes through plain bytes and back, so the test covers the stored form and not just the
    // container in memory.
    const std::vector<uint8_t> flat = settings->Flatten();
    std::unique_ptr<SAtomContainer> parsed = SAtomContainer::Parse(flat.data(), flat.size());
    ASSERT_NE(parsed, nullptr);

    SQTExportComponent other(ExportFourCC("OggS"));
    ASSERT_EQ(other.SetSettings(*parsed), 0);
    EXPECT_EQ(other.GetInstance()->sampleRate, 48000);
    EXPECT_EQ(other.GetInstance()->vorbisQuality, 50);

    // Parent 0 is the top level of the container, and children are counted from 1.
    const QTAtom vorbis = parsed->FindChildByIndex(0, ExportFourCC("Vrbs"), 1);
    // The number 101 with its highest byte first, the byte order of the atom data.
    const uint8_t tooHigh[4] = {0, 0, 0, 101};
    parsed->SetData(parsed->FindChildByIndex(vorbis, ExportFourCC("QUAL"), 1), tooHigh, 4);
    EXPECT_EQ(other.SetSettings(*parsed), SMovieErrors::kInvalidAtomErr);
    SAtomContainer empty;
    EXPECT_EQ(other.SetSettings(empty), SMovieErrors::kInvalidAtomErr);
    // Neither refused call may leave a trace: the rate from the good settings is still there.
    EXPECT_EQ(other.GetInstance()->sampleRate, 48000);

    SSoundDesc bad;
    ASSERT_TRUE(bad.New());
    bad.SetDataFormat(ExportFourCC("mp4a"));
    EXPECT_EQ(other.SetSoundDescription(bad), SMovieErrors::kParamErr);
    // Once closed, the exporter refuses changes and has no settings to give.
    other.Close();
    EXPECT_EQ(other.SetQuality(2), SMovieErrors::kParamErr);
    EXPECT_EQ(other.GetSettings(), nullptr);
}

TEST_F(MovieExport, ClipsAndThePlayStateGuard)
{
    SMovieClip clip;
    // An unset clip starts at -1 and ends at 0, so its end lies after its start although it has no
    // movie.
    EXPECT_EQ(clip.GetStart(), STime(-1.0));
    EXPECT_EQ(clip.GetEnd(), STime(0.0));
    EXPECT_EQ(clip.GetTrackID(), 0);
    EXPECT_EQ(clip.GetMovie(), nullptr);

    SMovieEdit movie;
    ASSERT_EQ(movie.Open(ExportSpec(Source()), false), 0);
    // SetClip leaves the track ID alone, so the 3 set beforehand is still there when the clip is
    // assigned.
    clip.SetTrackID(3);
    clip.SetClip(movie, SRangeTime(STime(1.0), STime(2.0)));
    const SMovieClip copy(clip);
    EXPECT_EQ(copy.GetMovie(), &movie);
    EXPECT_EQ(copy.GetEnd(), STime(2.0));
    // Copy construction does not carry the track ID over, whereas assignment does. Replacing one
    // by the other changes behaviour.
    EXPECT_EQ(copy.GetTrackID(), 0);
    SMovieClip assigned;
    assigned = clip;
    EXPECT_EQ(assigned.GetTrackID(), 3);

    struct Case {
        long mode;
        bool playing;
        bool resumes;
    };
    // Mode 1 leaves the movie stopped, mode 2 resumes it if it was playing, and mode 0 starts it
    // even if it was stopped.
    for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{2, false, false}, Case{0, false, true}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.playing ? " playing" : " stopped"));
        movie.Stop();
        movie.SetTime(STime(2.0));
        if (c.playing)
            movie.Play(STime(-1.0), STime(0.0));
        {
            // The guard stops the movie when it is made. When it ends it goes back to the time it
            // found, undoing the move to 4 s below.
            StMoviePlayState guard(movie, c.mode);
            EXPECT_FALSE(movie.IsPlaying());
            movie.SetTime(STime(4.0));
        }
        EXPECT_EQ(movie.IsPlaying(), c.resumes);
        movie.Stop();
        // A movie that plays moves on while the test runs, so it gets 1 s of leeway, still well
        // short of the 4 s set under the guard. One that stood still must be back at exactly 2 s.
        EXPECT_NEAR(movie.GetTime().GetDoubleValue(), 2.0, c.playing || c.resumes ? 1.0 : 1e-6);
    }
    SMovieEdit none;
    {
        // Mode 0 starts playback when the guard ends, so it is the mode to try on an object
        // without a movie.
        StMoviePlayState guard(none, 0);
    }
    EXPECT_FALSE(none.IsPlaying());
}

} // namespace
