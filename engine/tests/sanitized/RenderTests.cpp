// Offline renders of generated sessions: the files hold exactly the range
// asked for and equal the offline mix (or each track's own read); cancels and
// failures leave no file, and the mixer plays afterwards.
#include "CEngineErrors.h"
#include "CRenderThread.h"
#include "FileAccessSupport.h"
#include "MixerTestRig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <set>

using namespace tf::test;

namespace {

// The recorder's buffer size in frames. It shapes playback on the device; the renders are judged
// by their files, so their expected lengths do not depend on it.
constexpr int kBuffer = 256;

// A list of one device. The tests open it by the name "Recorder", so a rename here has to be made
// in each rig.open call too.
std::vector<RecordingSpec> recorder()
{
    RecordingSpec any{"Recorder"};
    any.bufferSize = kBuffer;
    return {any};
}

// Samples are stored as samples[channel][frame]. With no channels, frames() gives 0 instead of
// reading samples[0], so a file that could not be read fails the callers' size checks before they
// index into it.
struct Decoded {
    juce::String format;
    int rate = 0;
    int bits = 0;
    std::vector<std::vector<float>> samples;
    std::size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

Decoded readBack(const std::filesystem::path& path)
{
    Decoded d;
    std::unique_ptr<juce::AudioFormatReader> reader(
        CSoundEngineUtil::audioFormatManager().createReaderFor(juce::File(jpath(path))));
    if (reader == nullptr) {
        // ADD_FAILURE records the failure and lets the function go on, which is needed here
        // because gtest's ASSERT macros return void and cannot stand in a function that returns a
        // value.
        ADD_FAILURE() << "cannot read " << path;
        return d;
    }
    d.format = reader->getFormatName();
    d.rate = int(reader->sampleRate);
    d.bits = int(reader->bitsPerSample);
    const int frames = int(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(int(reader->numChannels), frames);
    // The integer formats are converted to floats in the range -1 to 1, so files of different
    // depths can be compared with the same float or double reference. The frame count was narrowed
    // to int above, which suits the short files read here.
    reader->read(&buffer, 0, frames, 0, true, true);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        d.samples.emplace_back(buffer.getReadPointer(c), buffer.getReadPointer(c) + frames);
    return d;
}

// Every name in the folder, hidden temporaries included.
std::set<std::string> namesIn(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    // The iterator leaves out only "." and "..", so dot files and subfolders are listed as well.
    // Comparing the whole set with the expected names therefore catches a leftover temporary as
    // well as a missing result.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Start and stop count frames at the session's rate, not at the render's. The range 0 to 48000 of
// a 48 kHz session rendered at 44100 gives a file of 44100 frames.
CAudioRenderInfo renderInfo(const std::filesystem::path& destination, int type, int fileType, int bits, int rate,
                            std::uint64_t start, std::uint64_t stop)
{
    CAudioRenderInfo info;
    info.setDestination(jpath(destination));
    info.setRenderType(type);
    info.setRenderFileType(fileType);
    info.setBitDepth(bits, false);
    info.setSampleRate(rate);
    info.setStartPosition(start);
    info.setStopPosition(stop);
    return info;
}

// Starts the render, waits for its end as a caller does, and returns the result.
bool renderAndWait(CMixer& mixer, const CAudioRenderInfo& info, int& error)
{
    // Callers pass the same variable to one render after another, so a code left by an earlier one
    // must not be taken for this one's.
    error = 0;
    if (!mixer.renderAudio(info, error)) {
        ADD_FAILURE() << "render refused, code " << error;
        return false;
    }
    // An accepted render goes on after renderAudio returns, so its outcome can be asked for only
    // once isRendering turns false. If the wait gives up, the render is cancelled, so that the
    // tests that follow do not meet a mixer still at work.
    if (!pumpUntil([&] { return !mixer.isRendering(); })) {
        ADD_FAILURE() << "the render does not end";
        mixer.cancelRender();
    }
    return mixer.renderResult(error);
}

// The largest difference a sample of this depth may show from the exact value.
double tolerance(int bits)
{
    // One and a half quantisation steps: at 16 bits 1.5 / 32768, about 4.6e-5, and at 24 bits 1.5
    // / 8388608, about 1.8e-7. 32 bits is handled first because 1 << 31 does not fit a positive
    // int.
    return bits == 32 ? 1e-6 : 1.5 / double(1 << (bits - 1));
}

// Plays the session from `from` to its end (`to`) and compares the device's
// output with the offline mix of that range (tracks neither muted nor soloed).
void expectPlaysTheMix(MixerRig& rig, RecordingDevice& device, const SessionFixture& f,
                       const std::vector<RefTrack>& tracks, std::uint64_t from, std::uint64_t to, double master)
{
    SCOPED_TRACE("playback after the render");
    // Must come before the device is let run: the comparison below takes recorded frame 0 to be
    // session frame `from`.
    device.clearRecording();
    rig.gateOnReady(device, std::int64_t(to - from));
    rig.playToEnd(std::int64_t(from));
    const auto recorded = device.recording();
    ASSERT_GE(recorded[0].size(), to - from);
    for (std::uint64_t x = from; x < to; ++x) {
        // The reference is summed frame by frame for the range alone instead of taken from
        // offlineMix, because one caller checks the last 20000 frames of a session of 28.8
        // million. A stereo track adds its own channel to each side, a mono track half its sample
        // to both.
        double mix[2] = {0.0, 0.0};
        for (const auto& t : tracks)
            for (int c = 0; c < 2; ++c)
                mix[c] += t.channels == 2 ? f.trackSample(t, c, x) : f.trackSample(t, 0, x) * 0.5;
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(recorded[size_t(c)][x - from], mix[c] * master, 1e-6) << "channel " << c << " frame " << x;
    }
}

// One render of a range of session frames. The file must hold stop - start frames even where stop
// lies past the material: 4321 to 99999 gives 95678 frames, the later ones silent.
struct FormatCase {
    const char* name;
    int fileType;
    int bits;
    std::uint64_t start;
    std::uint64_t stop; // past the end: silence after the material
};

} // namespace

TEST(RenderTest, AMixedRenderIsTheOfflineMixInEveryFormatAndDepth)
{
    const FormatCase cases[] = {
        {"WAV 16", kRenderWav, 16, 1234, 17000},   {"WAV 24", kRenderWav, 24, 0, 20000},
        {"WAV 32", kRenderWav, 32, 4321, 99999},   {"AIFF 16", kRenderAiff, 16, 4321, 99999},
        {"AIFF 24", kRenderAiff, 24, 1234, 17000}, {"AIFF 24 whole", kRenderAiff, 24, 0, 20000},
    };
    // Locals are destroyed in reverse order, so with the session declared before the rig the mixer
    // goes first and never holds a session that is gone. The other tests here keep the same order.
    ThreeTracks s;
    MixerRig rig(recorder());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    rig.mixer->setMasterVolume(0.5f);
    // 777 is the start of none of the cases, so finding it again after a render shows that the
    // transport was put back and not left at the start or end of the rendered range.
    rig.mixer->setStartPosition(777, true);
    // Computed once over the whole material and indexed from each case's start. It carries the
    // master volume of 0.5 set on the mixer above, as a mixed render includes it; the two values
    // must change together.
    const auto mix = offlineMix(s.f, s.tracks, ThreeTracks::kFrames, 0.5);
    ScopedTempDir out;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = out / (std::string("mix") + (c.fileType == kRenderWav ? ".wav" : ".aif"));
        ASSERT_TRUE(
            renderAndWait(*rig.mixer, renderInfo(path, kRenderMix, c.fileType, c.bits, 48000, c.start, c.stop), error))
            << error;
        EXPECT_EQ(error, 0);
        juce::String message;
        bool ok = false;
        EXPECT_EQ(rig.mixer->renderProgress(message, ok, error), 100.0f);
        EXPECT_TRUE(ok);
        EXPECT_EQ(rig.mixer->renderedFiles(), juce::StringArray(jpath(path)));
        // Exactly one name: the temporary has become the destination, and the file of the previous
        // case was removed at the end of the loop.
        EXPECT_EQ(namesIn(out.path()), std::set<std::string>{path.filename().string()});
        // The mixer is back where it was, ready to play.
        EXPECT_EQ(rig.mixer->getStartPosition(), 777);
        EXPECT_FALSE(rig.mixer->isRendering());

        const auto file = readBack(path);
        EXPECT_TRUE(file.format.containsIgnoreCase(c.fileType == kRenderWav ? "WAV" : "AIFF")) << file.format;
        EXPECT_EQ(file.rate, 48000);
        EXPECT_EQ(file.bits, c.bits);
        ASSERT_EQ(file.samples.size(), 2u);
        // The whole range: the mix, then silence past the end of the material.
        ASSERT_EQ(file.frames(), c.stop - c.start);
        // The test against kFrames is also what keeps the index inside mix, which ends with the
        // material. File frame i is session frame c.start + i, so past that point the expected
        // value is 0.
        for (int ch = 0; ch < 2; ++ch)
            for (std::uint64_t i = 0; i < file.frames(); ++i)
                ASSERT_NEAR(file.samples[size_t(ch)][i],
                            c.start + i < ThreeTracks::kFrames ? mix[size_t(ch)][c.start + i] : 0.0f, tolerance(c.bits))
                    << "channel " << ch << " frame " << i;
        std::filesystem::remove(path);
    }
    expectPlaysTheMix(rig, *device, s.f, s.tracks, 0, ThreeTracks::kFrames, 0.5);
}

// A sine has a known value at any moment, so the converted file can be compared with a formula at
// its own rate and needs no second converter as reference.
TEST(RenderTest, OtherRatesGiveTheExactFrameCountAndFollowTheSignal)
{
    // A mono sine (half to each side in the mix) of 2 s at 48 kHz.
    SessionFixture f;
    CAudioSession session;
    const std::uint64_t frames = 96000;
    RefTrack t;
    t.channels = 1;
    t.regions = {{f.add("sine.wav", makeSine(frames, 48000, 441.0, 0.5), "wav"), 0, 0, frames}};
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), t);
    MixerRig rig(recorder());
    ASSERT_NE(rig.open("Recorder"), nullptr);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;
    ScopedTempDir out;

    const double pi = std::acos(-1.0);
    // The range of 91200 frames lasts 1.9 s, a whole number of frames at every rate below, for
    // example 41895 at 22050 and 83790 at 44100. The integer division in the length check is
    // therefore exact; another start could need rounding to the nearest frame.
    const std::uint64_t start = 4800;
    int fileType = kRenderWav;
    for (int rate : {22050, 32000, 44100, 88200, 96000}) {
        SCOPED_TRACE(rate);
        // The type flips before its first use, so the rates alternate AIFF, WAV, AIFF and so on.
        // Files are not removed between rates: from the third rate on, a render replaces the file
        // of two rates earlier, and a stale one would show in the rate and frame count.
        fileType = fileType == kRenderWav ? kRenderAiff : kRenderWav;
        const auto path = out / (fileType == kRenderWav ? "sine.wav" : "sine.aif");
        ASSERT_TRUE(renderAndWait(*rig.mixer, renderInfo(path, kRenderMix, fileType, 24, rate, start, frames), error))
            << error;
        const auto file = readBack(path);
        EXPECT_EQ(file.rate, rate);
        ASSERT_EQ(file.frames(), (frames - start) * std::uint64_t(rate) / 48000u);
        double worst = 0.0;
        const auto edge = std::size_t(rate / 20); // the converter's edges aside
        // File frame i sounds at start / 48000 + i / rate seconds. The skipped 0.1 s holds 44.1
        // periods of 441 Hz, so a render begun at the wrong frame would be out of phase and fail.
        // The amplitude is 0.25, half of the mono sine's 0.5. At each end 50 ms are left out, 1102
        // frames at 22050.
        for (std::size_t i = edge; i < file.frames() - edge; ++i)
            worst = std::max(worst, std::abs(double(file.samples[0][i]) -
                                             0.25 * std::sin(2 * pi * 441.0 *
                                                             (double(start) / 48000.0 + double(i) / double(rate)))));
        EXPECT_LT(worst, 2e-3);
    }
}

// A range holds its length at the render's rate, the nearest whole frame,
// whatever part of it the material fills: a range wholly after the material,
// and a session without material, render silence.
TEST(RenderTest, EveryRangeHoldsItsLengthAndSilenceWhereNoMaterialIs)
{
    ThreeTracks s;
    CAudioSession empty;
    int error = 0;
    empty.setSampleRate(48000, error);
    MixerRig rig(recorder());
    ASSERT_NE(rig.open("Recorder"), nullptr);
    ScopedTempDir out;
    struct Case {
        const char* name;
        CAudioSession* session;
        int rate;
        std::uint64_t start, stop;
        std::uint64_t frames;
        bool silent;
    };
    // The first case needs rounding: 1001 * 44100 / 48000 is 919.67, so the file holds 920 frames
    // where cutting off would give 919. The second has 1000 frames of material followed by 3000 of
    // silence and so is not silent as a whole.
    const Case cases[] = {
        {"a rate that does not divide the range", &s.session, 44100, 0, 1001, 920, false},
        {"across the material's end", &s.session, 48000, ThreeTracks::kFrames - 1000, ThreeTracks::kFrames + 3000, 4000,
         false},
        {"after the material", &s.session, 48000, ThreeTracks::kFrames, ThreeTracks::kFrames + 4800, 4800, true},
        {"a session without material", &empty, 44100, 0, 48000, 44100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.mixer->setSession(c.session, error)) << error;
        const auto path = out / "range.wav";
        ASSERT_TRUE(
            renderAndWait(*rig.mixer, renderInfo(path, kRenderMix, kRenderWav, 24, c.rate, c.start, c.stop), error))
            << error;
        const auto file = readBack(path);
        ASSERT_EQ(file.frames(), c.frames);
        float peak = 0.0f;
        for (const auto& channel : file.samples)
            for (const float sample : channel)
                peak = std::max(peak, std::abs(sample));
        // Silence means samples of exactly 0, also after conversion to 44100. The comparison works
        // both ways, so a range with material in it fails if it comes out empty.
        EXPECT_EQ(peak == 0.0f, c.silent) << peak;
        std::filesystem::remove(path);
    }
}

TEST(RenderTest, RendersOfSeparateTracksWriteOneFilePerTrack)
{
    // A group of two layers (stereo, mono) and a plain stereo track.
    SessionFixture f;
    CAudioSession session;
    const std::uint64_t frames = 30000;
    RefTrack drums, bass, pad;
    drums.regions = {{f.add("drums.wav", makeNoise(2, frames, 48000, 16, 21), "wav"), 0, 0, frames}};
    bass.channels = 1;
    bass.regions = {{f.add("bass.wav", makeNoise(1, 20000, 48000, 24, 22), "wav"), 5000, 0, 20000}};
    pad.regions = {{f.add("pad.wav", makeNoise(2, frames, 48000, 16, 23), "wav"), 0, 0, frames}};
    pad.volume = {{10000, 0.5}};
    int error = 0;
    session.setSampleRate(48000, error);
    auto* group = session.createGroupTrack(nullptr);
    // The colon is there for the file name: the render of this track is expected as "Cue layers",
    // without it.
    group->setName("Cue: layers");
    for (const auto* t : {&drums, &bass}) {
        auto* layer = group->createTrack(nullptr);
        f.build(*layer, *t);
        layer->setName(t == &drums ? "Drums" : "Bass");
    }
    group->setNumChannels();
    auto* padTrack = session.createTrack(nullptr);
    f.build(*padTrack, pad);
    padTrack->setName("Pad");
    // Both references are read before any layer is muted, so they hold the drums and bass at full
    // level. That is why the muted case below gives those files an empty channel list instead of
    // pointing to channels 0 to 2.
    const auto layers = readSession(session, 4096, true);  // drums L R, bass, pad L R
    const auto tracks = readSession(session, 4096, false); // group L R, pad L R

    MixerRig rig(recorder());
    ASSERT_NE(rig.open("Recorder"), nullptr);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;
    ScopedTempDir out;
    const auto destination = out / "Score.wav";

    struct Expect {
        const char* file;
        int channels;
        std::vector<int> reference; // channels of the reference read; none: silence
    };
    // A name is made of the destination's stem, a number from 1 and the track's name. With layers
    // the numbers run on through the group, so the pad is 3; with tracks the group counts once and
    // the pad is 2. A muted layer still gets its file and its number.
    const struct {
        const char* name;
        int type;
        bool muteLayers;
        std::vector<Expect> files;
        const std::vector<std::vector<float>>* reference;
    } cases[] = {
        {"layers",
         kRenderLayers,
         false,
         {{"Score 1 Drums.wav", 2, {0, 1}}, {"Score 2 Bass.wav", 1, {2}}, {"Score 3 Pad.wav", 2, {3, 4}}},
         &layers},
        {"tracks",
         kRenderTracks,
         false,
         {{"Score 1 Cue layers.wav", 2, {0, 1}}, {"Score 2 Pad.wav", 2, {2, 3}}},
         &tracks},
        {"layers all muted",
         kRenderLayers,
         true,
         {{"Score 1 Drums.wav", 2, {}}, {"Score 2 Bass.wav", 1, {}}, {"Score 3 Pad.wav", 2, {3, 4}}},
         &layers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, in both directions, so that no case depends on the mute state the
        // one before it left.
        for (auto* layer : group->tracks())
            layer->mute(c.muteLayers);
        ASSERT_TRUE(renderAndWait(*rig.mixer, renderInfo(destination, c.type, kRenderWav, 24, 48000, 0, frames), error))
            << error;
        std::set<std::string> names;
        for (const auto& e : c.files)
            names.insert(e.file);
        // The destination "Score.wav" itself is not among the names: it lends its folder and stem
        // and is not written.
        ASSERT_EQ(namesIn(out.path()), names);
        for (const auto& e : c.files) {
            SCOPED_TRACE(e.file);
            const auto file = readBack(out / e.file);
            ASSERT_EQ(int(file.samples.size()), e.channels);
            ASSERT_EQ(file.frames(), frames);
            for (int ch = 0; ch < e.channels; ++ch)
                for (std::uint64_t i = 0; i < frames; ++i) {
                    // Maps a file's channel to a channel of the reference read: channel 1 of
                    // "Score 3 Pad.wav" takes entry 1 of {3, 4}, so it is compared with layers[4].
                    // The mono bass is compared at full level, not halved as it would be in a mix.
                    const float want = e.reference.empty() ? 0.0f : (*c.reference)[size_t(e.reference[size_t(ch)])][i];
                    ASSERT_NEAR(file.samples[size_t(ch)][i], want, tolerance(24)) << "channel " << ch << " frame " << i;
                }
            std::filesystem::remove(out / e.file);
        }
    }

    // A session of nothing but a group whose layers are all muted reads no
    // frame at all: every render still ends, with the whole range of silence.
    {
        SCOPED_TRACE("only silent layers");
        CAudioSession silent;
        silent.setSampleRate(48000, error);
        auto* only = silent.createGroupTrack(nullptr);
        for (const auto* t : {&drums, &bass}) {
            auto* layer = only->createTrack(nullptr);
            f.build(*layer, *t);
            layer->mute(true);
        }
        only->setNumChannels();
        ASSERT_TRUE(rig.mixer->setSession(&silent, error)) << error;
        for (int type : {kRenderMix, kRenderLayers}) {
            ASSERT_TRUE(renderAndWait(*rig.mixer,
                                      renderInfo(out / "Silent.wav", type, kRenderWav, 16, 48000, 100, frames), error))
                << error;
            // namesIn returns its own set, so files can be removed while the loop runs. Going
            // through whatever is in the folder serves both types, the mix with its single file
            // and the layers with one file each.
            for (const auto& name : namesIn(out.path())) {
                const auto file = readBack(out / name);
                ASSERT_EQ(file.frames(), frames - 100) << name;
                for (const auto& channel : file.samples)
                    EXPECT_EQ(*std::max_element(channel.begin(), channel.end()), 0.0f) << name;
                std::filesystem::remove(out / name);
            }
        }
        // `silent` is destroyed at the end of this block while the mixer lives on, so the mixer
        // has to be given another session first. The render after the block needs this one anyway.
        ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;
    }

    // At another rate each file has the converted length, the nearest whole frame.
    ASSERT_TRUE(renderAndWait(
        *rig.mixer, renderInfo(out / "Score.aif", kRenderTracks, kRenderAiff, 16, 44100, 1000, frames), error))
        << error;
    ASSERT_EQ(namesIn(out.path()).size(), 2u);
    for (const auto& name : namesIn(out.path())) {
        const auto file = readBack(out / name);
        EXPECT_EQ(file.rate, 44100);
        // 29000 * 44100 / 48000 is 26643.75, so each file holds 26644 frames.
        EXPECT_EQ(file.frames(), std::uint64_t(std::llround(double(frames - 1000) * 44100.0 / 48000.0))) << name;
    }
}

TEST(RenderTest, CancelAndFailuresLeaveNoFileAndThePlaybackWorksAfterwards)
{
    // Ten minutes: one noise file laid 150 times end to end.
    SessionFixture f;
    CAudioSession session;
    const std::uint64_t piece = 192000;
    const auto noise = f.add("noise.wav", makeNoise(2, piece, 48000, 16, 31), "wav");
    std::vector<RefTrack> tracks(1);
    for (std::uint64_t i = 0; i < 150; ++i)
        tracks[0].regions.push_back({noise, i * piece, 0, piece});
    // 28.8 million frames. The length lets a cancel sent right after the start meet a render still
    // in progress, and takes the file far past the size limit set further down.
    const std::uint64_t length = 150 * piece;
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), tracks[0]);
    MixerRig rig(recorder());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;

    ScopedTempDir out;
    const auto existing = out / "existing.wav";
    // Plain text stands where a render will be sent. Finding it unchanged after a cancel and after
    // a failed write shows that the destination is not touched until a render has succeeded.
    writeBytes(existing, "an earlier export");
    const std::set<std::string> before{"existing.wav"};
    std::filesystem::create_directory(out / "folder.wav");

    juce::String message;
    bool ok = true;
    EXPECT_EQ(rig.mixer->renderProgress(message, ok, error), 0.0f);
    EXPECT_EQ(message, "Not rendering.");
    EXPECT_FALSE(rig.mixer->renderResult(error));

    {
        SCOPED_TRACE("cancel");
        for (const auto& destination : {out / "new.wav", existing}) {
            ASSERT_TRUE(
                rig.mixer->renderAudio(renderInfo(destination, kRenderMix, kRenderWav, 24, 48000, 0, length), error));
            // Nothing is pumped between this call and the checks: when cancelRender returns, the
            // render has ended, its result is set and its temporary is gone.
            rig.mixer->cancelRender();
            EXPECT_FALSE(rig.mixer->isRendering());
            EXPECT_FALSE(rig.mixer->renderResult(error));
            EXPECT_EQ(error, CRenderThread::kCancelled);
            EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"existing.wav", "folder.wav"}));
            EXPECT_EQ(readBytes(existing), "an earlier export");
        }
    }

    // These are turned down by renderAudio itself, before a file appears in the folder. The table
    // expects 2 for a destination that cannot be written, 4 for a rate out of range (22050 and
    // 96000 are accepted in an earlier test) and 1 for a bad range, type or depth.
    const struct {
        const char* name;
        std::filesystem::path destination;
        int type, fileType, rate;
        std::uint64_t start, stop;
        int code;
    } refused[] = {
        {"missing folder", out / "none" / "a.wav", kRenderMix, kRenderWav, 48000, 0, length, 2},
        {"destination is a folder", out / "folder.wav", kRenderMix, kRenderWav, 48000, 0, length, 2},
        {"rate below the range", out / "a.wav", kRenderMix, kRenderWav, 8000, 0, length, 4},
        {"rate above the range", out / "a.wav", kRenderMix, kRenderWav, 192000, 0, length, 4},
        {"stop before start", out / "a.wav", kRenderMix, kRenderWav, 48000, 5000, 4000, 1},
        {"no render type of this mixer", out / "a.wav", kRenderNothing, kRenderWav, 48000, 0, length, 1},
        {"no 32-bit AIFF writer", out / "a.aif", kRenderMix, kRenderAiff, 48000, 0, length, 1},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Cleared so that the code of the case before cannot satisfy the check.
        error = 0;
        const int bits = c.fileType == kRenderAiff ? 32 : 24;
        EXPECT_FALSE(rig.mixer->renderAudio(
            renderInfo(c.destination, c.type, c.fileType, bits, c.rate, c.start, c.stop), error));
        EXPECT_EQ(error, c.code);
        EXPECT_FALSE(rig.mixer->isRendering());
        EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"existing.wav", "folder.wav"}));
    }

    {
        SCOPED_TRACE("the disk refuses a write");
        {
            // The limit is 1048576 bytes, while the whole render at 24 bits in stereo needs 6
            // bytes a frame, about 173 MB, so a write fails after some 175000 frames. The wait for
            // the end has to stay inside this block, or the limit could be lifted while the render
            // is still writing.
            const ScopedFileSizeLimit full(1 << 20);
            ASSERT_TRUE(full.IsSet());
            ASSERT_TRUE(
                rig.mixer->renderAudio(renderInfo(existing, kRenderMix, kRenderWav, 24, 48000, 0, length), error));
            EXPECT_TRUE(pumpUntil([&] { return !rig.mixer->isRendering(); }));
        }
        EXPECT_FALSE(rig.mixer->renderResult(error));
        EXPECT_EQ(error, CEngineError::kDiskFull) << "the reason is named";
        EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"existing.wav", "folder.wav"}));
        EXPECT_EQ(readBytes(existing), "an earlier export");
    }

    // The mixer plays the session again, here its last 20000 frames.
    expectPlaysTheMix(rig, *device, f, tracks, length - 20000, length, 1.0);
}

// Regions past 2^32 frames on the track, one of them reading its file from
// far past the file's end: the render writes exactly its range (the region in
// the file as it is, the one past its file's end as silence), and nothing
// but the destination is left in the folder.
TEST(RenderTest, RegionsBeyondTwoToTheThirtyTwoFramesRender)
{
    SessionFixture f;
    CAudioSession session;
    const auto noise = f.add("noise.wav", makeNoise(2, 48000, 48000, 16, 3), "wav");
    // A frame number cut to 32 bits would turn this into 1000, so a narrow variable anywhere on
    // the way would put the region in the wrong place.
    const std::uint64_t far = (std::uint64_t(1) << 32) + 1000;
    int error = 0;
    session.setSampleRate(48000, error);
    RefTrack inFile;
    inFile.regions = {{noise, far, 100, 3000}};
    f.build(*session.createTrack(nullptr), inFile);
    auto* pastItsEnd = session.createTrack(nullptr);
    RefTrack t;
    t.regions = {{noise, far + 2000, 0, 3000}};
    f.build(*pastItsEnd, t);
    // The fixture builds the region from file frame 0 and the start is moved afterwards. The new
    // value is above 2^31, which a signed 32-bit int would turn negative, and lies far beyond the
    // 48000 frames the file has.
    pastItsEnd->regions()[0]->setFileStart((std::uint64_t(1) << 31) + 48000 + 17, error);
    MixerRig rig(recorder());
    ASSERT_NE(rig.open("Recorder"), nullptr);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;

    ScopedTempDir out;
    const auto path = out / "far.wav";
    // The 5500 frames are 500 of silence before the first region, its 3000 frames, and 2000 in
    // which only the second region lies. The two overlap from far + 2000 to far + 3000.
    ASSERT_TRUE(
        renderAndWait(*rig.mixer, renderInfo(path, kRenderMix, kRenderWav, 24, 48000, far - 500, far + 5000), error))
        << error;
    EXPECT_EQ(namesIn(out.path()), std::set<std::string>{"far.wav"});
    const auto file = readBack(path);
    ASSERT_EQ(file.frames(), 5500u);
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < file.frames(); ++i) {
            const std::uint64_t x = far - 500 + i;
            // The reference is the first track alone, so any sample the second one added, in the
            // overlap or after it, would show as a difference.
            ASSERT_NEAR(file.samples[size_t(c)][i], f.trackSample(inFile, c, x), tolerance(24))
                << "channel " << c << " frame " << i;
        }
}

// Temporaries keep within the file system's 255 bytes, so a destination of a
// long (legal) name renders; temporaries that a killed render left are
// removed by the next render into the folder, while one a running render
// holds, and files of other names, stay.
TEST(RenderTest, TemporariesFitTheNameLimitAndStaleOnesGo)
{
    SessionFixture f;
    CAudioSession session;
    RefTrack t;
    t.regions = {{f.add("noise.wav", makeNoise(2, 4800, 48000, 16, 5), "wav"), 0, 0, 4800}};
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), t);
    MixerRig rig(recorder());
    ASSERT_NE(rig.open("Recorder"), nullptr);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;

    ScopedTempDir out;
    // A temporary's name is a dot, the destination's name, a dot, twelve lower-case hex digits and
    // ".part". No render below is sent to mix.wav or to the long name, so the stale ones have to
    // be recognised by this pattern and not by the destination.
    const std::string stale = ".mix.wav.0123456789ab.part";
    const std::string staleOfALongName = "." + std::string(220, 'n') + ".fedcba987654.part";
    const std::string held = ".mix.wav.abcdef012345.part";
    // Each of these misses the pattern in one point: no digits, capital digits, no leading dot, or
    // a different ending. They are taken for a user's files and must stay.
    const std::string others[] = {".mix.wav.part", ".mix.wav.0123456789AB.part", "notes.0123456789ab.part",
                                  ".mix.wav.0123456789ab.partial"};
    for (const auto& name : {stale, staleOfALongName, held})
        writeBytes(out / name, std::string(1000, 'x'));
    for (const auto& name : others)
        writeBytes(out / name, "keep");
    // A render in progress elsewhere holds its temporary.
    const int fd = ::open((out / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file description, not to the process, so this lock also holds
    // against another open of the file within the same process. That lets the test play the part
    // of a second program.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    // Names of 237 to 255 bytes are legal; "é" takes two bytes.
    for (const std::string& stem :
         {std::string(251, 'a'), std::string(125, 'b') + std::string(63, 'c') + "é" + std::string(59, 'd')}) {
        // The pattern adds 19 bytes to the destination's name, so names up to 236 bytes fit in 255
        // as they are and longer ones must be shortened in the temporary. The two names here have
        // 255 and 253 bytes.
        const std::string name = stem + ".wav";
        ASSERT_LE(name.size(), 255u);
        ASSERT_GE(name.size(), 237u);
        ASSERT_TRUE(
            renderAndWait(*rig.mixer, renderInfo(out / name, kRenderMix, kRenderWav, 16, 48000, 0, 4800), error))
            << error;
        EXPECT_EQ(readBack(out / name).frames(), 4800u);
        std::filesystem::remove(out / name);
    }
    std::set<std::string> expected{held};
    expected.insert(std::begin(others), std::end(others));
    EXPECT_EQ(namesIn(out.path()), expected);
    ::close(fd);

    for (const auto& name : {"short.wav", "other.aif"}) {
        ASSERT_TRUE(
            renderAndWait(*rig.mixer, renderInfo(out / name, kRenderMix, kRenderWav, 16, 48000, 0, 4800), error));
        // Ties the names that renders give their temporaries to the check that recognises stale
        // ones. If one changed without the other, leftovers would no longer be found.
        EXPECT_TRUE(
            CRenderThread::isTemporaryName(CRenderThread::temporaryFile(juce::File(jpath(out / name))).getFileName()));
    }
    // Closing the descriptor released the lock, so the next render into the folder takes this
    // temporary for a stale one and removes it.
    expected.erase(held);
    expected.insert({"short.wav", "other.aif"});
    EXPECT_EQ(namesIn(out.path()), expected);
}
