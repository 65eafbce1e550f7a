// The movie engine's editing over whole movies and single tracks, its tween
// and chapter tracks, and what a saved movie holds, read back both through
// the engine and with ffprobe.
#include "SBigEndian.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SQuickTime.h"
#include "SSoundDesc.h"
#include "SSoundPackage.h"
#include "SString.h"
#include "STrackChapter.h"
#include "STrackSound.h"
#include "STrackTween.h"

#include "MovieTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using movietest::ColourRun;

constexpr long kTicks = 44100;

SFileSpec Spec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

double Seconds(const STime& t)
{
    return t.GetDoubleValue();
}

// Movies made once for the suite: four seconds of red, green, blue and
// white, and two of yellow and magenta, each beside a 1 kHz tone.
class MovieTracks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Dir = std::make_unique<tf::test::ScopedTempDir>();
        s_Made = movietest::MakeColourMovie(Colours(), {"red", "green", "blue", "white"}) &&
                 movietest::MakeColourMovie(Other(), {"yellow", "magenta"});
    }
    static void TearDownTestSuite() { s_Dir.reset(); }
    static fs::path Colours() { return s_Dir->path() / "colours.mov"; }
    static fs::path Other() { return s_Dir->path() / "other.mov"; }

    void SetUp() override
    {
        ASSERT_TRUE(s_Made) << "the ffmpeg command could not make the test movies";
        SQuickTime::Initialize_QuickTime(false, 0, false);
    }

    fs::path Out(const std::string& name) const { return m_Out.path() / name; }
    fs::path Scratch() const { return m_Out.path() / "probe.txt"; }

    // ffprobe's answer for the file, one "key=value" a line.
    std::vector<std::string> ProbeLines(const std::vector<std::string>& arguments, const fs::path& file) const
    {
        std::vector<std::string> args{"ffprobe", "-v", "error"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        args.push_back(file.string());
        std::vector<std::string> lines;
        if (!movietest::Run(args, Scratch().string()))
            return lines;
        std::ifstream in(Scratch());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The peak of the left channel over [from, from + 0.01 s) of the movie's sound.
    static long PeakAt(SMovieEdit& movie, double from)
    {
        SSoundPackage package;
        movie.LoadSoundBuffer(SRangeTime(STime(from), STime(from + 0.01)), package, nullptr);
        long max = 0, min = 0;
        package.GetPeaks(&max, &min, 0, nullptr);
        return std::max(max, -min);
    }

    static std::unique_ptr<tf::test::ScopedTempDir> s_Dir;
    static bool s_Made;
    tf::test::ScopedTempDir m_Out;
};

std::unique_ptr<tf::test::ScopedTempDir> MovieTracks::s_Dir;
bool MovieTracks::s_Made = false;

// The edit boundaries a movie reports, walked with NextMovieEdit from 0.
std::vector<double> EditStarts(const SMovieEdit& movie)
{
    std::vector<double> starts{0.0};
    for (STime t = movie.NextMovieEdit(STime(0.0)); t >= STime(0.0); t = movie.NextMovieEdit(t))
        starts.push_back(Seconds(t));
    return starts;
}

TEST_F(MovieTracks, TrimAndAnotherMoviesSegmentGiveTheSegmentsTheSavedFileShows)
{
    SMovieEdit other;
    ASSERT_EQ(other.Open(Spec(Other()), true), 0);
    SMovieEdit made;
    ASSERT_EQ(made.CreateMovieFile(Spec(Out("edited.mov")), 0, 0), 0);
    SMovieEdit colours;
    ASSERT_EQ(colours.Open(Spec(Colours()), true), 0);
    ASSERT_EQ(made.AddMovie(colours, STime(0.0)), 0);

    // Green and blue kept, then a second of yellow from the other movie between them.
    ASSERT_EQ(made.TrimToRange(SRangeTime(STime(1.0), STime(3.0))), 0);
    EXPECT_NEAR(Seconds(made.GetLength()), 2.0, 1e-6);
    EXPECT_EQ(made.InsertSegment(SRangeTime(STime(0.0), STime(1.0)), &other, STime(1.0)), 0);
    EXPECT_EQ(SMovieEdit::m_err, 0);
    ASSERT_NEAR(Seconds(made.GetLength()), 3.0, 1e-6);
    EXPECT_EQ(made.NumTracks(), 2) << "the other movie's tracks went into the tracks of their kinds";

    // The edits as the movie reports them: starts at 0, 1 and 2; the range of the edit at a time.
    const std::vector<double> starts = EditStarts(made);
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i], double(i), 1e-6);
    struct RangeCase {
        double at, start, end;
    };
    for (const RangeCase& c :
         {RangeCase{0.5, 0, 1}, RangeCase{1.0, 1, 2}, RangeCase{2.99, 2, 3}, RangeCase{3.5, -1, 0}}) {
        SCOPED_TRACE(c.at);
        SRangeTime edit;
        EXPECT_EQ(made.MovieEditRange(STime(c.at), edit), STime(c.at));
        EXPECT_NEAR(Seconds(edit.GetStart()), c.start, 1e-6);
        EXPECT_NEAR(Seconds(edit.GetEnd()), c.end, 1e-6);
    }

    ASSERT_EQ(made.SaveMovieResource(-1), 0);
    const std::vector<ColourRun> runs = movietest::ProbeColourRuns(Out("edited.mov"), Scratch());
    ASSERT_EQ(runs.size(), 3u);
    const char* want[] = {"green", "yellow", "blue"};
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].colour, want[i]);
        // The saved file's segments start where the movie said its edits do.
        EXPECT_NEAR(runs[i].start, starts[i], 0.041);
        EXPECT_NEAR(runs[i].end, i + 1 < starts.size() ? starts[i + 1] : 3.0, 0.041);
    }
    // The sound went along: the other movie's second in the middle, 3 s in all.
    const std::vector<movietest::ProbedStream> streams = movietest::Probe(Out("edited.mov"), Scratch());
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& s : streams)
        EXPECT_NEAR(s.duration, 3.0, 0.041) << s.type;

    // A trim from the start takes the tail only; past either end the movie is refused nothing.
    SMovieEdit again;
    ASSERT_EQ(again.Open(Spec(Colours()), true), 0);
    ASSERT_EQ(again.TrimToRange(SRangeTime(STime(0.0), STime(2.0))), 0);
    EXPECT_NEAR(Seconds(again.GetLength()), 2.0, 1e-6);
    EXPECT_EQ(EditStarts(again).size(), 1u);
    EXPECT_NEAR(Seconds(again.NextMovieEdit(STime(0.0))), -1.0 / kTicks, 1e-9);
    SMovieEdit none;
    EXPECT_EQ(none.TrimToRange(SRangeTime(STime(0.0), STime(1.0))), SMovieErrors::kInvalidMovieErr);
    // Without a source, empty time goes in only inside the movie; past its end m_err stays.
    SMovieEdit::m_err = -1;
    EXPECT_EQ(again.InsertSegment(SRangeTime(STime(2.0), STime(3.0)), nullptr, STime(0.0)), -1);
    EXPECT_NEAR(Seconds(again.GetLength()), 2.0, 1e-6);
    EXPECT_EQ(again.InsertSegment(SRangeTime(STime(1.0), STime(1.5)), nullptr, STime(0.0)), 0);
    EXPECT_NEAR(Seconds(again.GetLength()), 2.5, 1e-6);
    EXPECT_EQ(again.InsertSegment(SRangeTime(STime(0.0), STime(5.0)), &other, STime(0.0)),
              SMovieErrors::kParamErr); // more than the other movie holds
}

TEST_F(MovieTracks, ClipsGoIntoMoviesAndIntoSoundTracks)
{
    SMovieEdit other;
    ASSERT_EQ(other.Open(Spec(Other()), true), 0);
    SMovieClip clip;
    clip.SetClip(other, SRangeTime(STime(1.0), STime(2.0)));

    SMovieEdit movie;
    ASSERT_EQ(movie.Open(Spec(Colours()), true), 0);
    EXPECT_EQ(clip.InsertIntoMovie(movie, STime(2.0)), 0);
    EXPECT_EQ(clip.GetTrackID(), -1);
    EXPECT_NEAR(Seconds(movie.GetLength()), 5.0, 1e-6);

    // Into the sound track that ends before the time and plays the same sound.
    Track sound = movie.GetFirstSoundTrack();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(clip.InsertIntoMovieTrack(movie, STime(5.0), -1), 0);
    EXPECT_EQ(clip.GetTrackID(), sound->trackID);
    EXPECT_NEAR(Seconds(STrack(sound).GetEnd()), 6.0, 1e-6);
    EXPECT_EQ(movie.NumTracks(), 2);
    // A track that does not exist: a new sound track takes the clip, empty before it.
    EXPECT_EQ(clip.InsertIntoMovieTrack(movie, STime(1.0), 99), 0);
    ASSERT_EQ(movie.NumTracks(), 3);
    const STrack made(movie.GetTrack(3));
    EXPECT_TRUE(made.IsSound());
    EXPECT_EQ(clip.GetTrackID(), made.TrackID());
    EXPECT_NEAR(Seconds(made.GetStart()), 1.0, 1e-6);
    EXPECT_NEAR(Seconds(made.GetLength()), 1.0, 1e-6);
    SSoundDesc desc;
    ASSERT_TRUE(STrackSound(made.GetTrack()).SoundDescription(desc));
    EXPECT_EQ(desc.GetDataFormat(), MakeFourCharCode("sowt"));

    SMovieClip empty;
    SMovieEdit none;
    EXPECT_EQ(empty.InsertIntoMovieTrack(none, STime(0.0), -1), 1);
}

TEST_F(MovieTracks, ChapterAndTweenTracksRoundTripThroughASavedMovie)
{
    SMovieEdit movie;
    ASSERT_EQ(movie.CreateMovieFile(Spec(Out("chapters.mov")), 0, 0), 0);
    SMovieEdit colours;
    ASSERT_EQ(colours.Open(Spec(Colours()), true), 0);
    ASSERT_EQ(movie.AddMovie(colours, STime(0.0)), 0);

    std::unique_ptr<STrackChapter> chapters = STrackChapter::NewTrackChapter(movie, nullptr);
    ASSERT_NE(chapters, nullptr);
    EXPECT_FALSE(chapters->IsEnabled());
    const struct {
        const char* name;
        double start, end;
    } kChapters[] = {{"Intro", 0.0, 1.0}, {"Verse \xC3\xA9t\xC3\xA9", 1.0, 2.5}, {"Finale", 2.5, 4.0}};
    for (const auto& c : kChapters)
        ASSERT_EQ(chapters->AddTextRange(SString::FromUTF8(c.name), SRangeTime(STime(c.start), STime(c.end))), 0);
    EXPECT_EQ(chapters->NumChapters(), 3);

    STrackSound sound(movie.GetFirstSoundTrack());
    ASSERT_EQ(sound.GetVolumeTrack(false), nullptr);
    ASSERT_EQ(sound.MakeFadeSegment(SRangeTime(STime(1.0), STime(3.0)), 0, 256), 0);
    sound.SetName(SString(u"First name"));
    sound.SetName(SString(u"Dialogue"));
    const long fullPeak = PeakAt(movie, 0.5); // untouched before the fade
    EXPECT_GT(fullPeak, 1000);
    EXPECT_NEAR(PeakAt(movie, 2.0), fullPeak / 2, 40) << "half way up the fade";
    EXPECT_LT(PeakAt(movie, 1.0), 40) << "the fade starts from silence";

    ASSERT_EQ(movie.SaveMovieResource(-1), 0);

    // ffprobe reads the chapters through the chapter track and sees the tween track.
    const std::vector<std::string> probed = ProbeLines(
        {"-show_chapters", "-show_entries", "chapter=start_time,end_time:chapter_tags=title", "-of", "default=nw=1"},
        Out("chapters.mov"));
    std::vector<std::string> titles;
    std::vector<double> times;
    for (const std::string& line : probed) {
        if (line.rfind("TAG:title=", 0) == 0)
            titles.push_back(line.substr(10));
        else if (line.rfind("start_time=", 0) == 0 || line.rfind("end_time=", 0) == 0)
            times.push_back(std::stod(line.substr(line.find('=') + 1)));
    }
    ASSERT_EQ(titles.size(), 3u);
    ASSERT_EQ(times.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(titles[i], kChapters[i].name);
        EXPECT_NEAR(times[2 * i], kChapters[i].start, 1e-3);
        EXPECT_NEAR(times[2 * i + 1], kChapters[i].end, 1e-3);
    }
    const std::vector<std::string> handlers =
        ProbeLines({"-show_entries", "stream_tags=handler_name", "-of", "default=nw=1"}, Out("chapters.mov"));
    EXPECT_NE(std::find(handlers.begin(), handlers.end(), "TAG:handler_name=TweenHandler"), handlers.end());

    // Read back through the engine.
    SMovieEdit saved;
    ASSERT_EQ(saved.Open(Spec(Out("chapters.mov")), true), 0);
    STrack owner;
    Track chapterTrack = STrackChapter::GetTrackChapter(saved, &owner);
    ASSERT_NE(chapterTrack, nullptr);
    EXPECT_TRUE(owner.IsVideo() || owner.IsSound());
    STrackChapter again(chapterTrack);
    EXPECT_EQ(again.NumChapters(), 3);
    EXPECT_FALSE(again.IsEnabled());
    for (const auto& c : kChapters) {
        SCOPED_TRACE(c.name);
        SString text;
        SRangeTime range;
        ASSERT_TRUE(again.GetTextAt(STime((c.start + c.end) / 2), text, &range));
        EXPECT_EQ(text.ToUTF8(), c.name);
        EXPECT_NEAR(Seconds(range.GetStart()), c.start, 1e-6);
        EXPECT_NEAR(Seconds(range.GetEnd()), c.end, 1e-6);
    }
    SRangeTime found;
    ASSERT_TRUE(again.FindChapter(SString(u"fINALE"), found));
    EXPECT_NEAR(Seconds(found.GetStart()), 2.5, 1e-6);
    EXPECT_FALSE(again.FindChapter(SString(u"Bridge"), found));
    EXPECT_NEAR(Seconds(again.FindTextFrom(STime(1.5), SString(u"intro"), nullptr)), -1.0 / kTicks, 1e-9);

    STrackSound savedSound(saved.GetFirstSoundTrack());
    SString name;
    ASSERT_TRUE(savedSound.GetName(name));
    EXPECT_EQ(name, SString(u"Dialogue"));
    Track volume = savedSound.GetVolumeTrack(false);
    ASSERT_NE(volume, nullptr);
    STrackTween tween(volume);
    EXPECT_TRUE(tween.IsTween());
    EXPECT_EQ(tween.GetVolumeValueAtTime(STime(2.0)), 128);
    EXPECT_EQ(tween.GetVolumeValueAtTime(STime(3.0)), -1);
    const SVolumeTweenPackage& ramp = tween.GetVolumeTweenAtTime(STime(1.5));
    EXPECT_NEAR(Seconds(ramp.GetStart()), 1.0, 1e-6);
    EXPECT_NEAR(Seconds(ramp.GetEnd()), 3.0, 1e-6);
    EXPECT_EQ(ramp.GetEndLevel(), 256);
    // The saved sound is the track as it was; the fade applies as it plays.
    EXPECT_NEAR(PeakAt(saved, 0.5), fullPeak, 20);
    EXPECT_NEAR(PeakAt(saved, 2.0), fullPeak / 2, 40);
}

// The tween level table of a ramp, start included and end excluded.
TEST(SVolumeTweenPackage, LevelAlongTheRamp)
{
    const SVolumeTweenPackage ramp(SRangeTime(STime(1.0), STime(3.0)), 0, 256);
    const struct {
        double t;
        short level;
    } kCases[] = {{0.99, -1}, {1.0, 0}, {1.5, 64}, {2.0, 128}, {2.999, 255}, {3.0, -1}};
    for (const auto& c : kCases)
        EXPECT_EQ(ramp.GetValueAtTime(STime(c.t)), c.level) << c.t;
    const SVolumeTweenPackage down(SRangeTime(STime(0.0), STime(1.0)), 256, 0);
    EXPECT_EQ(down.GetValueAtTime(STime(0.25)), 192);
}

TEST_F(MovieTracks, TrackSegmentsReferencesAndSamples)
{
    SMovieEdit movie;
    movie.New();
    Track tweenTrack = STrack::NewTrack(movie.GetMovie(), STrack::kTweenMedia, -1, 0);
    ASSERT_NE(tweenTrack, nullptr);
    EXPECT_EQ(STrack::NewTrack(nullptr, STrack::kTweenMedia, -1, 0), nullptr);
    STrackTween tween(tweenTrack);
    EXPECT_EQ(tween.GetRawVolume(), 0);
    // An empty track: the sample range is the track's start and 10 s.
    SRangeTime range;
    EXPECT_EQ(tween.SampleRange(STime(4.0), range), STime(0.0));
    EXPECT_NEAR(Seconds(range.GetEnd()), 10.0, 1e-6);
    EXPECT_EQ(tween.GetSampleAt(STime(0.0), nullptr, nullptr), nullptr);

    // Two ramps: [1, 2) and [3, 5), empty time between and before.
    ASSERT_EQ(tween.MakeFadeSegment(SRangeTime(STime(1.0), STime(2.0)), 0, 100), 0);
    ASSERT_EQ(tween.MakeFadeSegment(SRangeTime(STime(3.0), STime(5.0)), 100, 300), 0);
    EXPECT_EQ(tween.NumSamples(), 2);
    EXPECT_NEAR(Seconds(tween.GetStart()), 1.0, 1e-6);
    EXPECT_NEAR(Seconds(tween.GetEnd()), 5.0, 1e-6);
    struct SampleCase {
        double at, start, next, rangeStart, rangeEnd;
    };
    for (const SampleCase& c : {SampleCase{1.5, 1.0, 3.0, 1.0, 2.0}, SampleCase{4.0, 3.0, -1.0 / kTicks, 3.0, 5.0},
                                SampleCase{2.5, 1.0, 3.0, 1.0, 11.0}}) {
        SCOPED_TRACE(c.at);
        EXPECT_NEAR(Seconds(tween.SampleStartTime(STime(c.at))), c.start, 1e-6);
        EXPECT_NEAR(Seconds(tween.SampleStartNext(STime(c.at))), c.next, 1e-6);
        SRangeTime sample;
        EXPECT_NEAR(Seconds(tween.SampleRange(STime(c.at), sample)), c.start, 1e-6);
        EXPECT_NEAR(Seconds(sample.GetStart()), c.rangeStart, 1e-6);
        EXPECT_NEAR(Seconds(sample.GetEnd()), c.rangeEnd, 1e-6);
    }
    EXPECT_NEAR(Seconds(tween.NextTrackEdit(STime(0.0))), 1.0, 1e-6);
    EXPECT_NEAR(Seconds(tween.NextTrackEdit(STime(2.0))), 3.0, 1e-6);
    EXPECT_NEAR(Seconds(tween.NextTrackEdit(STime(3.0))), -1.0 / kTicks, 1e-9);
    long size = 0;
    SRangeTime shown;
    char** bytes = tween.GetSampleAt(STime(3.5), &size, &shown);
    ASSERT_NE(bytes, nullptr);
    short from = 0, to = 0;
    ASSERT_TRUE(STrackTween::ReadTweenSample(reinterpret_cast<const uint8_t*>(*bytes), size_t(size), from, to));
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 300);
    SMemoryHandle::Release(bytes);
    EXPECT_EQ(tween.GetVolumeValueAtTime(STime(4.0)), 200);
    SString format;
    EXPECT_EQ(tween.GetDataFormat(format), 0u);

    // Track edits: deleting moves what follows, clearing keeps it in place,
    // empty time past the end inserts nothing.
    ASSERT_EQ(tween.DeleteSegment(SRangeTime(STime(0.0), STime(0.5))), 0);
    EXPECT_NEAR(Seconds(tween.GetStart()), 0.5, 1e-6);
    ASSERT_EQ(tween.ClearSegment(SRangeTime(STime(0.5), STime(1.0))), 0);
    EXPECT_NEAR(Seconds(tween.GetStart()), 1.0, 1e-6);
    EXPECT_NEAR(Seconds(tween.GetEnd()), 4.5, 1e-6);
    EXPECT_EQ(tween.InsertSegment(SRangeTime(STime(4.5), STime(6.0)), nullptr, STime(0.0)), 0);
    EXPECT_NEAR(Seconds(tween.GetEnd()), 4.5, 1e-6);
    ASSERT_EQ(tween.InsertSegment(SRangeTime(STime(1.0), STime(2.0)), nullptr, STime(0.0)), 0);
    EXPECT_NEAR(Seconds(tween.GetStart()), 2.0, 1e-6);
    EXPECT_NEAR(Seconds(tween.GetEnd()), 5.5, 1e-6);

    // References: indexes stay when an earlier one goes; the modifier's input map names its type.
    Track soundTrack = STrack::NewTrack(movie.GetMovie(), STrack::kSoundMedia, -1, 0);
    STrackSound sound(soundTrack);
    EXPECT_EQ(sound.GetRawVolume(), 256);
    EXPECT_EQ(sound.AddReference(tweenTrack, MakeFourCharCode("sync")), 1);
    EXPECT_EQ(sound.AddReference(tweenTrack, MakeFourCharCode("sync")), 2);
    sound.DeleteReference(MakeFourCharCode("sync"), 1);
    EXPECT_EQ(sound.GetReference(MakeFourCharCode("sync"), 1), nullptr);
    EXPECT_EQ(sound.GetReference(MakeFourCharCode("sync"), 2), tweenTrack);
    EXPECT_EQ(sound.GetVolumeTrack(false), nullptr);
    ASSERT_EQ(sound.AttachModifierTrack(tweenTrack, STrack::kVolumeModifierInput), 0);
    EXPECT_EQ(sound.GetVolumeTrack(false), tweenTrack);
    const std::vector<STrackSound::Ramp> ramps = STrackSound::VolumeRamps(*soundTrack);
    ASSERT_EQ(ramps.size(), 2u);
    EXPECT_EQ(STrackSound::LevelAt(ramps, 0), 256);
    // Attached with another input type, the tween is no volume envelope.
    Track other = STrack::NewTrack(movie.GetMovie(), STrack::kSoundMedia, -1, 0);
    ASSERT_EQ(STrack(other).AttachModifierTrack(tweenTrack, 7), 0);
    EXPECT_TRUE(STrackSound::VolumeRamps(*other).empty());
    EXPECT_EQ(STrack().AttachModifierTrack(tweenTrack, 3), SMovieErrors::kParamErr);

    // A track of a file names its file and its format.
    SMovieEdit colours;
    ASSERT_EQ(colours.Open(Spec(Colours()), true), 0);
    STrack picture(colours.GetFirstVideoTrack());
    SFileSpec file;
    EXPECT_EQ(picture.GetTrackSpec(&file), 0);
    EXPECT_EQ(file.GetPath().ToUTF8(), Colours().string());
    EXPECT_EQ(picture.GetDataFormat(format), MakeFourCharCode("mp4v"));
    EXPECT_FALSE(format.IsEmpty());
    STrack tone(colours.GetFirstSoundTrack());
    EXPECT_EQ(tone.GetDataFormat(format), MakeFourCharCode("sowt"));
    EXPECT_EQ(format, SSoundDesc::GetFormatName(MakeFourCharCode("sowt")));
    // The picture track's segment into the new movie's tween track's time: from another track.
    Track copy = STrack::NewTrack(movie.GetMovie(), STrack::kVideoMedia, -1, 0);
    ASSERT_EQ(STrack(copy).InsertSegment(SRangeTime(STime(1.0), STime(2.0)), picture.GetTrack(), STime(0.5)), 0);
    EXPECT_NEAR(Seconds(STrack(copy).GetStart()), 0.5, 1e-6);
    EXPECT_NEAR(Seconds(STrack(copy).MediaTimeAt(STime(1.0))), 1.5, 1e-6);
    STrack(copy).Empty();
    EXPECT_NEAR(Seconds(STrack(copy).GetLength()), 0.0, 1e-9);
}

} // namespace
