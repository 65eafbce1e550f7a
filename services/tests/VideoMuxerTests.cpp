#include "CMFAudioEncoder.h"
#include "CVideoMuxer.h"
#include "SSoundtrackVideoMux.h"

#include "FileAccessSupport.h"
#include "MovieTestSupport.h"
#include "TestSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using movietest::ProbedStream;
using tf::test::ScopedTempDir;

std::set<std::string> FolderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A stereo sine WAV (ffmpeg's generator, amplitude 1/8) of the length and rate.
bool MakeSine(const fs::path& path, double seconds, int rate)
{
    return movietest::FfmpegOnce(
        {"-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds), "-ac", "2",
         "-c:a", "pcm_s16le", path.string()});
}

const ProbedStream* MuxerFind(const std::vector<ProbedStream>& streams, const std::string& type)
{
    for (const ProbedStream& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

// Root mean square of the left channel of 16-bit stereo samples over [from, to) frames.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && 2 * i < samples.size(); ++i)
        sum += double(samples[2 * i]) * samples[2 * i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Videos of 2 s (an AVI without sound, a MOV and an MP4 with sound of their
// own) and soundtracks of 1.5 s and 3 s, made once by ffmpeg.
class VideoMux : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_MuxerDir = std::make_unique<ScopedTempDir>();
        tf::test::TestVideo silent;
        silent.sampleRate = 0;
        tf::test::TestVideo sounding;
        sounding.frequency = 1000.0;
        tf::test::TestVideo aac = sounding;
        aac.audioCodec = "aac";
        s_MuxerMade = tf::test::MakeTestVideo(In("video.avi").string(), silent) &&
                      tf::test::MakeTestVideo(In("video.mov").string(), sounding) &&
                      tf::test::MakeTestVideo(In("video.mp4").string(), aac) && MakeSine(In("short.wav"), 1.5, 44100) &&
                      MakeSine(In("long.wav"), 3.0, 44100);
    }
    static void TearDownTestSuite() { s_MuxerDir.reset(); }
    static fs::path In(const std::string& name) { return s_MuxerDir->path() / name; }

    void SetUp() override
    {
        ASSERT_TRUE(s_MuxerMade) << "the ffmpeg command could not make the fixtures";
        // Temporary files of the code under test go to a folder of this test.
        const char* tmp = std::getenv("TMPDIR");
        m_SavedTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        m_Tmp = std::make_unique<ScopedTempDir>();
        m_Out = std::make_unique<ScopedTempDir>();
        setenv("TMPDIR", m_Tmp->path().c_str(), 1);
    }
    void TearDown() override
    {
        EXPECT_TRUE(FolderNames(m_Tmp->path()).empty()) << "a temporary file or folder was left behind";
        if (m_SavedTmp)
            setenv("TMPDIR", m_SavedTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    fs::path Out(const std::string& name) const { return m_Out->path() / name; }
    std::vector<ProbedStream> Probe(const fs::path& file) const
    {
        return movietest::Probe(file, m_Probe.path() / "probe.txt");
    }
    // The sound of a movie decoded by ffmpeg to 16-bit stereo at the rate.
    std::vector<int16_t> DecodedSound(const fs::path& movie, int rate = 44100) const
    {
        const fs::path raw = m_Probe.path() / "sound.raw";
        std::vector<int16_t> samples;
        if (!movietest::Ffmpeg({"-i", movie.string(), "-map", "0:a", "-f", "s16le", "-ac", "2", "-ar",
                                std::to_string(rate), raw.string()}))
            return samples;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        samples.resize(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    static std::unique_ptr<ScopedTempDir> s_MuxerDir;
    static bool s_MuxerMade;
    std::optional<std::string> m_SavedTmp;
    std::unique_ptr<ScopedTempDir> m_Tmp;
    std::unique_ptr<ScopedTempDir> m_Out;
    ScopedTempDir m_Probe;
};

std::unique_ptr<ScopedTempDir> VideoMux::s_MuxerDir;
bool VideoMux::s_MuxerMade = false;

struct MuxCase {
    const char* video;
    const char* soundtrack;
    const char* soundCodec;
    bool encoded; // through AAC, with its fade-in
};

TEST_F(VideoMux, JoinsTheSoundtrackWithThePicture)
{
    const MuxCase cases[] = {
        {"video.avi", "short.wav", "pcm_s16le", false}, {"video.avi", "long.wav", "pcm_s16le", false},
        {"video.mov", "short.wav", "aac", true},        {"video.mov", "long.wav", "aac", true},
        {"video.mp4", "short.wav", "aac", true},        {"video.mp4", "long.wav", "aac", true},
    };
    for (const MuxCase& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " + " + c.soundtrack);
        const fs::path movie = Out(std::string("movie") + fs::path(c.video).extension().string());
        ASSERT_TRUE(SSoundtrackVideoMux::Join(juce::File(In(c.soundtrack).string()), juce::File(In(c.video).string()),
                                              juce::File(movie.string())));
        EXPECT_EQ(SSoundtrackVideoMux::TakesPCM(juce::File(In(c.video).string())), !c.encoded);
        const std::vector<ProbedStream> streams = Probe(movie);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].type, "video"); // the picture first, then the soundtrack
        const ProbedStream* picture = MuxerFind(streams, "video");
        const ProbedStream* sound = MuxerFind(streams, "audio");
        ASSERT_TRUE(picture && sound);
        EXPECT_EQ(sound->codec, c.soundCodec);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->sampleRate, 44100);
        EXPECT_NEAR(picture->duration, 2.0, 0.05);

        // The sound as a player decodes it (AVI keeps no stream durations).
        const std::vector<int16_t> decoded = DecodedSound(movie);
        ASSERT_GT(decoded.size(), 2u * 44100);
        const double seconds = double(decoded.size() / 2) / 44100.0;
        // Not longer than the picture; a decoder that plays a coded track's last frame whole goes on for the rest of
        // that frame.
        EXPECT_LE(seconds, picture->duration + (c.encoded ? 1024.0 / 44100.0 : 0.0) + 1e-3)
            << "the sound is longer than the picture";
        if (std::string(c.soundtrack) == "short.wav") {
            // No missing tail: all of the 1.5 s, at most a padded chunk and a codec frame more.
            EXPECT_GE(seconds, 1.5 - 1e-3);
            EXPECT_LE(seconds, 1.5 + (c.encoded ? 0.1 + 1024.0 / 44100.0 : 0.0) + 1e-3);
        } else {
            EXPECT_GE(seconds, picture->duration - 0.1);
        }

        // The encoded soundtrack fades in over 30 ms; the PCM one is as it was.
        const double full = Rms(decoded, 4410, 8820);
        EXPECT_NEAR(full, 2048.0, 100.0); // the generator's sine at 1/8, -3 dB on each channel
        if (c.encoded) {
            EXPECT_LT(Rms(decoded, 0, 220), 0.25 * full);
            EXPECT_GT(Rms(decoded, 882, 1323), 0.5 * full);
        } else {
            EXPECT_GT(Rms(decoded, 0, 220), 0.8 * full);
        }
        fs::remove(movie);
    }
}

// A 20 s movie's soundtrack lasts as long as the picture: the packet that crosses the picture's end is kept and
// cut there (the join used to stop before it, and counted an encoder's priming as sound, which lost the last 11 to
// 43 ms). Plain samples end with the picture; a coded track ends there for the container, and a decoder that plays
// its last frame whole adds at most that frame's padding. A longer soundtrack ends with the picture.
TEST_F(VideoMux, TheSoundtrackLastsAsLongAsThePicture)
{
    const double picture = 20.0;
    const int rate = 48000;
    tf::test::TestVideo silent;
    silent.sampleRate = 0;
    silent.seconds = picture;
    ASSERT_TRUE(MakeSine(Out("sound20.wav"), picture, rate));
    ASSERT_TRUE(MakeSine(Out("sound23.wav"), 23.0, rate));
    const struct {
        const char* video;
        const char* soundtrack;
    } cases[] = {{"video20.mp4", "sound20.wav"},
                 {"video20.mov", "sound20.wav"},
                 {"video20.avi", "sound20.wav"},
                 {"video20.mp4", "sound23.wav"},
                 {"video20.avi", "sound23.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " + " + c.soundtrack);
        if (!fs::exists(Out(c.video))) {
            ASSERT_TRUE(tf::test::MakeTestVideo(Out(c.video).string(), silent));
        }
        const fs::path movie = Out(std::string("movie") + fs::path(c.video).extension().string());
        ASSERT_TRUE(SSoundtrackVideoMux::Join(juce::File(Out(c.soundtrack).string()), juce::File(Out(c.video).string()),
                                              juce::File(movie.string())));
        const bool encoded = !SSoundtrackVideoMux::TakesPCM(juce::File(Out(c.video).string()));
        const std::vector<ProbedStream> streams = Probe(movie);
        const ProbedStream* shown = MuxerFind(streams, "video");
        const ProbedStream* heard = MuxerFind(streams, "audio");
        ASSERT_TRUE(shown && heard);
        EXPECT_NEAR(shown->duration, picture, 1e-3);
        if (encoded) {
            EXPECT_NEAR(heard->duration, picture, 1e-3) << "the container's length of the soundtrack";
        }
        const std::vector<int16_t> decoded = DecodedSound(movie, rate);
        const double seconds = double(decoded.size() / 2) / rate;
        EXPECT_GE(seconds, picture - 1e-3) << "the soundtrack's end is missing";
        EXPECT_LE(seconds, picture + (encoded ? 1024.0 / rate : 0.0) + 1e-3);
        // The sine sounds up to the picture's last 10 ms.
        const size_t end = size_t(picture * rate);
        EXPECT_GT(Rms(decoded, end - rate / 100, end), 1000.0);
        fs::remove(movie);
    }
}

struct EncodeCase {
    double seconds;
    int rate;
    bool wma;
    double expected; // seconds written: whole chunks of 100 ms, rounded up
    const char* codec;
    int expectedRate;
};

TEST_F(VideoMux, TheEncoderKeepsTheFilesRateAndRoundsItsChunksUp)
{
    const EncodeCase cases[] = {
        {1.0, 48000, false, 1.0, "aac", 48000},  {1.04, 48000, false, 1.1, "aac", 48000},
        {1.06, 48000, false, 1.1, "aac", 48000}, {1.0, 22050, false, 1.0, "aac", 22050},
        {1.0, 44100, true, 1.0, "wmav2", 48000},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate));
        const fs::path source = Out("source.wav");
        ASSERT_TRUE(MakeSine(source, c.seconds, c.rate));
        const fs::path encoded = Out(c.wma ? "encoded.wma" : "encoded.mp4");
        CMFAudioEncoder encoder;
        // The rate asked for differs from the file's: the file's is taken.
        ASSERT_TRUE(c.wma ? encoder.EncodeToWMA(juce::File(source.string()), juce::File(encoded.string()))
                          : encoder.EncodeToAAC(juce::File(source.string()), juce::File(encoded.string()), 44100));
        const std::vector<ProbedStream> streams = Probe(encoded);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].codec, c.codec);
        EXPECT_EQ(streams[0].sampleRate, c.expectedRate);
        EXPECT_EQ(streams[0].channels, 2);
        const double frame = (c.wma ? 2048.0 : 1024.0) / double(c.expectedRate);
        EXPECT_GE(streams[0].duration, c.expected - 1e-3);
        EXPECT_LE(streams[0].duration, c.expected + frame + 1e-3);
        EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"source.wav", encoded.filename().string()}));
        fs::remove(source);
        fs::remove(encoded);
    }
}

TEST_F(VideoMux, OpenReportsEachFailureAndWritesNothing)
{
    {
        std::ofstream(In("notes.txt")) << "not a movie";
    }
    const struct {
        const char* name;
        fs::path audio, video, output;
        int result;
    } cases[] = {
        {"missing video", In("short.wav"), In("none.mov"), Out("m.mov"), CVideoMuxer::kVideoNotOpened},
        {"video no reader takes", In("short.wav"), In("notes.txt"), Out("m.mov"), CVideoMuxer::kVideoNotOpened},
        {"missing audio", In("none.wav"), In("video.avi"), Out("m.avi"), CVideoMuxer::kAudioNotOpened},
        {"unknown output type", In("short.wav"), In("video.avi"), Out("m.xyz"), CVideoMuxer::kNoOutputFormat},
        {"video without picture", In("short.wav"), In("long.wav"), Out("m.avi"), CVideoMuxer::kMissingStream},
        {"audio without sound", In("video.avi"), In("video.avi"), Out("m.avi"), CVideoMuxer::kMissingStream},
        {"missing folder", In("short.wav"), In("video.avi"), Out("none/m.avi"), CVideoMuxer::kOutputNotOpened},
        {"PCM refused by MP4", In("short.wav"), In("video.mp4"), Out("m.mp4"), CVideoMuxer::kHeaderNotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVideoMuxer muxer;
        EXPECT_EQ(muxer.Open(c.audio.string(), c.video.string(), c.output.string()), c.result);
        EXPECT_FALSE(muxer.CopyAll());
        EXPECT_FALSE(muxer.Close());
        muxer.ClearOutputName();
        EXPECT_TRUE(FolderNames(m_Out->path()).empty());
    }
}

// Movies of joins that were killed leave hidden temporaries beside their
// place: the next join into that folder removes those that no running writer
// holds, whatever the movie's name, and leaves every other file alone.
TEST_F(VideoMux, TemporariesOfKilledJoinsAreRemoved)
{
    const std::string killed = ".Old Take.mov.Ab12Cd34.tmp";
    const std::string running = ".Other.mp4.Zz99Yy88.tmp";
    const std::string notAMovie = ".notes.txt.Qq11Ww22.tmp";
    const std::string notOurs = ".Old Take.mov.tmp";
    for (const std::string& name : {killed, running, notAMovie, notOurs})
        tf::test::WriteFileBytes(Out(name), std::string(4096, 'm'));
    // A writer that is still running holds its temporary locked.
    const int held = ::open(Out(running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(SSoundtrackVideoMux::Join(juce::File(In("short.wav").string()), juce::File(In("video.avi").string()),
                                          juce::File(Out("m.avi").string())));
    ::close(held);
    EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"m.avi", running, notAMovie, notOurs}));
}

// A join the disk refuses says why: the system error of the movie's write.
TEST_F(VideoMux, AJoinTheDiskRefusesGivesTheSystemError)
{
    int writeErrno = 0;
    {
        const tf::test::ScopedFileSizeLimit full(4096);
        ASSERT_TRUE(full.IsSet());
        EXPECT_FALSE(SSoundtrackVideoMux::Join(juce::File(In("short.wav").string()),
                                               juce::File(In("video.avi").string()), juce::File(Out("m.avi").string()),
                                               &writeErrno));
    }
    EXPECT_EQ(writeErrno, EFBIG);
    EXPECT_TRUE(FolderNames(m_Out->path()).empty());

    const fs::path locked = Out("locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        const tf::test::ScopedFilePermissionsApply permissions;
        ASSERT_TRUE(permissions.Applies());
        EXPECT_FALSE(SSoundtrackVideoMux::Join(juce::File(In("short.wav").string()),
                                               juce::File(In("video.avi").string()),
                                               juce::File((locked / "m.avi").string()), &writeErrno));
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(writeErrno, EACCES);
    EXPECT_TRUE(FolderNames(locked).empty());
}

TEST_F(VideoMux, AFailedJoinLeavesNothingAndKeepsAnEarlierMovie)
{
    {
        std::ofstream(In("broken.wav")) << "RIFF but not a sound";
    }
    const fs::path earlier = Out("movie.mov");
    {
        std::ofstream(earlier) << "earlier";
    }
    const struct {
        const char* name;
        fs::path soundtrack, video, movie;
    } cases[] = {
        {"missing soundtrack", In("none.wav"), In("video.mov"), earlier},
        {"missing video", In("short.wav"), In("none.mov"), earlier},
        {"the encoder cannot read the soundtrack", In("broken.wav"), In("video.mov"), earlier},
        {"a video without picture", In("short.wav"), In("long.wav"), Out("movie.wav")},
        {"an output type nothing writes", In("short.wav"), In("video.avi"), Out("movie.xyz")},
        {"a missing folder", In("short.wav"), In("video.mp4"), Out("none/movie.mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SSoundtrackVideoMux::Join(juce::File(c.soundtrack.string()), juce::File(c.video.string()),
                                               juce::File(c.movie.string())));
        EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"movie.mov"}));
        EXPECT_EQ(tf::test::ReadFileBytes(earlier), "earlier");
    }

    // The encoder alone: no destination, and an earlier one untouched.
    CMFAudioEncoder encoder;
    EXPECT_FALSE(encoder.EncodeToAAC(juce::File(In("none.wav").string()), juce::File(Out("a.mp4").string()), 0));
    EXPECT_FALSE(encoder.EncodeToAAC(juce::File(In("short.wav").string()), juce::File(Out("a.xyz").string()), 0));
    EXPECT_FALSE(encoder.EncodeToAAC(juce::File(In("short.wav").string()), juce::File(Out("none/a.mp4").string()), 0));
    EXPECT_FALSE(encoder.EncodeToWMA(juce::File(In("broken.wav").string()), juce::File(earlier.string())));
    EXPECT_EQ(FolderNames(m_Out->path()), (std::set<std::string>{"movie.mov"}));
    EXPECT_EQ(tf::test::ReadFileBytes(earlier), "earlier");
}

} // namespace
