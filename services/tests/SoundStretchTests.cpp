/*
 * Stretches generated tones with SSoundStretch and checks the format, length and pitch of the
 * result, and that a failed or canceled run leaves the folder as it was. The tests build a tone
 * with MakeTone, run Stretch towards a path in the same temporary folder, and then either read the
 * output back or compare the folder listing. Pitch is judged by a frequency measured from zero
 * crossings, since stretched samples cannot be compared one by one with the input. The conversion
 * from float to 16-bit samples is tested on its own.
 */
#include "AudioTestFiles.h"
#include "RecordingProgress.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundStretch.h"
#include "SText.h"
#include "WavOutFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace tf::test;

namespace {

SFileSpec StretchSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// The frequency of a tone from its upward zero crossings (interpolated)
// between 0.5 s in and 0.5 s before the end, where the stretcher has settled.
double MeasureFrequency(const std::vector<float>& samples, int rate)
{
    // The subtraction is unsigned, so samples must hold at least half a second; up to one second
    // the range is empty and the result is 0.
    const size_t from = size_t(rate / 2), to = samples.size() - size_t(rate / 2);
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from; i + 1 < to; ++i) {
        if (samples[i] < 0.0f && samples[i + 1] >= 0.0f) {
            // Places the crossing on the straight line between the two samples: -0.1 followed by
            // 0.3 gives i + 0.25. The divisor cannot be zero, because the first sample is below
            // zero and the second is not.
            const double at = double(i) + samples[i] / double(samples[i] - samples[i + 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 441 crossings spread over 44100 samples at 44100 Hz give
    // 440 Hz. A single crossing has no span to divide by.
    return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

struct WavContents {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<float> left;
};

WavContents StretchReadWav(const std::filesystem::path& path)
{
    WavContents contents;
    SSoundDataLoaderJuce loader(StretchSpec(path), 0);
    const STime length = loader.GetLength();
    // The JUCE reader supplies the header values, the loader the samples. The reader owns the
    // stream, and the true argument has it deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(new juce::FileInputStream(juce::File(jpath(path))), true));
    if (!reader)
        return contents;
    contents.rate = int(reader->sampleRate);
    contents.channels = int(reader->numChannels);
    contents.bits = int(reader->bitsPerSample);
    SSoundPackageFloat package;
    loader.LoadSegment(package, SRangeTime(STime(0.0), length));
    // Copied, because the pointer leads into the local package, which is gone after the return.
    contents.left.assign(package.GetLeft(), package.GetLeft() + package.GetFrameCount());
    return contents;
}

// Cancels at the given step.
class CancelingProgress : public RecordingProgress {
public:
    explicit CancelingProgress(int cancelAtStep) : m_CancelAt(cancelAtStep) {}
    void StepCurrentValue() override
    {
        // Counted before comparing, so steps are numbered from 1. The count goes on after
        // canceling, which lets a test see whether the stretcher really stopped.
        if (++steps == m_CancelAt)
            SetUserCanceled(true);
    }
    int steps = 0;

private:
    int m_CancelAt;
};

} // namespace

TEST(WavOutFileTest, SamplesBecomeSixteenBitsTruncatedAndLimited)
{
    // The scale is 32768, so 1.0 must be limited to 32767. 0.99999 gives 32767.67 and loses its
    // fraction; -0.00001 gives -0.33 and becomes 0, where rounding down would give -1. NaN becomes
    // silence.
    const std::pair<float, int16_t> cases[] = {{1.0f, 32767},  {-1.0f, -32768}, {0.99999f, 32767},
                                               {-0.00001f, 0}, {0.5f, 16384},   {-0.5f, -16384},
                                               {3.0f, 32767},  {-3.0f, -32768}, {NAN, 0}};
    for (const auto& [x, pcm] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(WavOutFile::ToPcm16(x), pcm);
    }
}

class SoundStretchTest : public ::testing::Test {
protected:
    // A stereo tone at 44100 Hz.
    std::filesystem::path MakeTone(const std::string& name, double seconds, double frequency)
    {
        AudioData tone = makeSine(uint64_t(seconds * 44100), 44100, frequency, 0.5);
        // Both channels carry the same tone, so measuring the left one is enough.
        tone.channels.push_back(tone.channels[0]);
        const auto path = m_Dir / name;
        writeAudioFile(path, tone, "wav");
        return path;
    }
    static bool Exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }
    // Nothing but the given names in the folder (no temporaries left).
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_Dir.path()))
            names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedTempDir m_Dir;
};

TEST_F(SoundStretchTest, TempoAndPitchOfAStretchedTone)
{
    const auto input = MakeTone("tone.wav", 5.0, 440.0);
    struct Case {
        float tempo;
        int32_t pitch;
    };
    const Case cases[] = {{1.1f, 0}, {0.9f, 0}, {1.0f, 2}, {1.2f, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tempo << " " << c.pitch);
        const auto output = m_Dir / "stretched.wav";
        // The range from -1 to 0 stands for the whole file, as the expected length of the full 5 s
        // below shows.
        SSoundStretch stretch(StretchSpec(input), SRangeTime(STime(-1.0), STime(0.0)), StretchSpec(output));
        stretch.SetTempoChange(c.tempo);
        stretch.SetPitchChange(c.pitch);
        ASSERT_TRUE(stretch.Stretch());
        const WavContents wav = StretchReadWav(output);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.bits, 16);
        // Within one segment of 0.1 s of the exact length.
        const double expectedFrames = 5.0 * 44100 / stretch.GetTempoChange();
        // For a tempo of 1.1 this expects 220500 / 1.1, about 200455 frames.
        EXPECT_NEAR(double(wav.left.size()), expectedFrames, 4410.0);
        // Pitch counts in semitones: +2 gives about 493.9 Hz and -3 about 370 Hz, while a tempo
        // change alone must keep 440 Hz. The 1% tolerance is well below a semitone (about 6%).
        const double expectedFrequency = 440.0 * std::pow(2.0, c.pitch / 12.0);
        EXPECT_NEAR(MeasureFrequency(wav.left, 44100), expectedFrequency, expectedFrequency * 0.01);
        // Removed so that the next case cannot pass by reading this one's output.
        std::filesystem::remove(output);
    }
}

TEST_F(SoundStretchTest, ARangeStretchesOnlyThatPart)
{
    const auto input = MakeTone("tone.wav", 4.0, 440.0);
    const auto output = m_Dir / "part.wav";
    SSoundStretch stretch(StretchSpec(input), SRangeTime(STime(1.0), STime(3.0)), StretchSpec(output));
    stretch.SetTempoChange(0.8f);
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    RecordingProgress progress;
    ASSERT_TRUE(stretch.Stretch(&progress));
    // About 110249 frames; stretching all 4 s would give twice that and fail.
    EXPECT_NEAR(double(StretchReadWav(output).left.size()), 2.0 / 0.80001 * 44100, 4410.0);
    // 0.1 as a 32-bit float is slightly more than 0.1, so 2 divided by it falls just short of 20
    // and truncates to 19.
    EXPECT_EQ(progress.maximum, 19); // 2 s in 32-bit tenths
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"SetTaskMessage Stretching tone.wav", "Begin", "Finish"}));
    SText::Destroy();
}

TEST_F(SoundStretchTest, FailuresLeaveNoFile)
{
    const auto input = MakeTone("tone.wav", 2.0, 440.0);
    writeAudioFile(m_Dir / "silent.wav", makeNoise(2, 0, 44100, 16, 1), "wav");
    writeBytes(m_Dir / "text.wav", "no audio here");
    struct Case {
        const char* what;
        std::filesystem::path input;
        std::filesystem::path output;
        float tempo;
    };
    const Case cases[] = {
        {"input without audio", m_Dir / "silent.wav", m_Dir / "out.wav", 1.1f},
        {"input that is no audio", m_Dir / "text.wav", m_Dir / "out.wav", 1.1f},
        {"missing input", m_Dir / "gone.wav", m_Dir / "out.wav", 1.1f},
        {"folder that does not exist", input, m_Dir / "no" / "out.wav", 1.1f},
        {"tempo beyond the dialog's range", input, m_Dir / "out.wav", 2.0f},
        {"tempo of zero", input, m_Dir / "out.wav", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SSoundStretch stretch(StretchSpec(c.input), SRangeTime(STime(-1.0), STime(0.0)), StretchSpec(c.output));
        stretch.SetTempoChange(c.tempo);
        EXPECT_FALSE(stretch.Stretch());
        // The folder is shared by all cases, so a leftover from any of them would show here, be it
        // an output or a temporary.
        EXPECT_EQ(Names(), (std::vector<std::string>{"silent.wav", "text.wav", "tone.wav"}));
    }
    SSoundStretch noPaths;
    EXPECT_FALSE(noPaths.Stretch());
}

TEST_F(SoundStretchTest, AFullDiskLeavesNoFile)
{
    // Written before the limit is lowered, because the limit applies to every file this process
    // writes.
    const auto input = MakeTone("tone.wav", 3.0, 440.0);
    // The file-size limit makes the writer's writes fail as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the stretcher can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
    // without privileges. 64 KiB is far below the roughly 480 KB that 3 s of 16-bit stereo need at
    // tempo 1.1.
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SSoundStretch stretch(StretchSpec(input), SRangeTime(STime(-1.0), STime(0.0)), StretchSpec(m_Dir / "out.wav"));
    stretch.SetTempoChange(1.1f);
    // The result is kept and checked only after the limit and handler are restored, so the test
    // framework's own output is not affected.
    const bool stretched = stretch.Stretch();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(stretched);
    EXPECT_EQ(Names(), (std::vector<std::string>{"tone.wav"}));
}

TEST_F(SoundStretchTest, CancelKeepsTheOldCopy)
{
    const auto input = MakeTone("tone.wav", 2.0, 440.0);
    const auto output = m_Dir / "out.wav";
    // The target already exists, and its content is no audio, so any write to it would be noticed.
    writeBytes(output, "older copy");
    SSoundStretch stretch(StretchSpec(input), SRangeTime(STime(-1.0), STime(0.0)), StretchSpec(output));
    stretch.SetTempoChange(1.1f);
    // The range test reports a maximum of 19 for 2 s, so step 5 cancels in the middle of the work.
    CancelingProgress progress(5);
    EXPECT_FALSE(stretch.Stretch(&progress));
    // Exactly 5 means that no further step was taken after the cancel.
    EXPECT_EQ(progress.steps, 5);
    EXPECT_EQ(readBytes(output), "older copy");
    EXPECT_EQ(Names(), (std::vector<std::string>{"out.wav", "tone.wav"}));
}
