#include "CVideoPlayer.h"
#include "CVideoSyncCheck.h"
#include "CVideoTimeSource.h"
#include "ScreenGrab.h"
#include "TestSupport.h"
#include "VideoFixtures.h"
#include "VlcComponent.h"
#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

static tf::test::WindowManagerAtoms s_Atoms;

using tf::test::ScopedTempDir;
namespace fs = std::filesystem;

constexpr double kRate = 48000.0;

// A transport that runs with the wall clock (at speed times real time) from
// its start position once started.
class ClockTimeSource : public CVideoTimeSource {
public:
    explicit ClockTimeSource(double speed = 1.0, double lengthSeconds = 60.0)
        : m_Speed(speed), m_Length(uint64_t(lengthSeconds * kRate))
    {
    }
    void start(uint64_t from = 0)
    {
        m_Start = from;
        m_Began = std::chrono::steady_clock::now();
        m_Running = true;
    }
    // Stands still where it is now.
    void freeze()
    {
        m_Start = getPosition();
        m_Running = false;
    }
    uint64_t getPosition() const override
    {
        if (!m_Running)
            return m_Start;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Began).count();
        return m_Start + uint64_t(elapsed * m_Speed * kRate);
    }
    uint64_t getStartPosition() const override { return m_Start; }
    uint64_t getSessionLength() const override { return m_Length; }
    double getSessionSampleRate() const override { return kRate; }
    double getDeviceSampleRate() const override { return kRate; }

private:
    double m_Speed;
    uint64_t m_Length;
    std::atomic<uint64_t> m_Start{0};
    std::chrono::steady_clock::time_point m_Began;
    std::atomic<bool> m_Running{false};
};

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

template <typename Pred> bool PumpUntil(Pred done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

std::string Utf8(const std::wstring& w)
{
    return juce::String(w.c_str()).toStdString();
}

// A window on the screen for the video, and a generated video (under a
// non-ASCII name) of a moving test picture.
class VideoPlayerOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Window.setOpaque(true);
        m_Window.setBounds(40, 40, 320, 240);
        m_Window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        m_Window.setVisible(true);
        m_VideoPath = m_Dir.path().wstring() + L"/Vid\u00e9o \u6620\u50cf.mp4";
        tf::test::TestVideo video;
        video.seconds = 8.0;
        video.sampleRate = 0;
        video.size = "320x240";
        ASSERT_TRUE(tf::test::MakeTestVideo(Utf8(m_VideoPath), video));
    }
    void TearDown() override { m_Window.removeFromDesktop(); }

    // Saves the grab of the window's area to build/screenshots/<name>.png and
    // returns the number of distinct colours in it.
    size_t ScreenshotColours(const juce::String& name)
    {
        const auto area = m_Window.getScreenBounds();
        const auto pixels = GrabScreen(area.getX(), area.getY(), area.getWidth(), area.getHeight());
        if (pixels.empty())
            return 0;
        juce::Image shot(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                shot.setPixelAt(x, y, juce::Colour(0xFF000000u | pixels[size_t(y * area.getWidth() + x)]));
        const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
        folder.createDirectory();
        juce::FileOutputStream out(folder.getChildFile(name + ".png"));
        if (out.openedOk()) {
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(shot, out);
        }
        return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
    }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    tf::test::DisplayTurn m_Turn;
    ScopedTempDir m_Dir;
    juce::Component m_Window;
    std::wstring m_VideoPath;
};

TEST_F(VideoPlayerOnScreen, OpensShowsAFramePlaysSeeksOnceAndCloses)
{
    ClockTimeSource clock;
    CVideoPlayer player(clock);
    int error = 0;
    EXPECT_FALSE(player.setFile(m_VideoPath, error));
    EXPECT_EQ(error, CVideoPlayer::kErrNoParent);

    player.setParentComponent(&m_Window);
    ASSERT_TRUE(player.setFile(m_VideoPath, error)) << error;
    EXPECT_TRUE(player.setFile(m_VideoPath, error)); // the open file is not opened again
    ASSERT_TRUE(player.isOpen());
    VlcComponent* video = player.getVlcComponent();
    ASSERT_NE(video, nullptr);
    EXPECT_NEAR(player.durationInSeconds(), 8.0, 0.1);
    EXPECT_EQ(player.durationInSamples(), uint64_t(player.durationInSeconds() * kRate));
    EXPECT_EQ(video->getBounds(), m_Window.getLocalBounds());

    // The picture's size is reported; the caller's component keeps its own.
    int width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] { return player.movieSize(width, height); }, 3000));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(m_Window.getWidth(), 320);

    // The window shows the test picture, which the component paints (late on
    // a loaded machine).
    EXPECT_TRUE(PumpUntil([this] { return ScreenshotColours("VideoPlayerFrame") > 50u; }, 30000));

    clock.start();
    player.setState(CVideoPlayer::kPlay, false);
    EXPECT_TRUE(PumpUntil([&] { return player.getState() == CVideoPlayer::kPlay; }, 3000));
    EXPECT_TRUE(PumpUntil([&] { return player.getPosition() > uint64_t(0.5 * kRate); }, 5000));
    player.setState(CVideoPlayer::kPause, true);
    EXPECT_TRUE(PumpUntil([&] { return player.getState() == CVideoPlayer::kPause; }, 3000));

    // Two seeks 10 ms apart make one seek, to the second target.
    const int seeks = video->seeksIssued();
    player.setPosition(uint64_t(1.0 * kRate));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    player.setPosition(uint64_t(5.0 * kRate));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(video->getTime() - 5.0f) < 0.2f; }, 5000)) << video->getTime();
    Pump(200);
    EXPECT_EQ(video->seeksIssued(), seeks + 1);
    // A position at or past the video's end does not seek.
    player.setPosition(uint64_t(9.0 * kRate));
    Pump(200);
    EXPECT_EQ(video->seeksIssued(), seeks + 1);

    player.close();
    EXPECT_FALSE(player.isOpen());
    EXPECT_EQ(player.getVlcComponent(), nullptr);
    EXPECT_EQ(player.getState(), CVideoPlayer::kStop);
    EXPECT_EQ(player.durationInSamples(), 0u);
    EXPECT_EQ(m_Window.getNumChildComponents(), 0);
}

TEST_F(VideoPlayerOnScreen, FollowsTheTransportWithinATenthOfASecond)
{
    // The transport runs 5 % fast: only the sync thread keeps the picture with it.
    ClockTimeSource clock(1.05);
    CVideoPlayer player(clock);
    player.setParentComponent(&m_Window);
    int error = 0;
    ASSERT_TRUE(player.setFile(m_VideoPath, error)) << error;
    player.setPosition(0);
    Pump(200);
    clock.start();
    player.setState(CVideoPlayer::kPlay, false);
    // The sync thread leaves the first two seconds alone, then closes the
    // start-up lag and the clock's lead (which grows by 0.05 s every second
    // without it).
    Pump(2000);
    const auto drift = [&] { return (double(player.getPosition()) - double(clock.getPosition())) / kRate; };
    EXPECT_TRUE(PumpUntil([&] { return std::abs(drift()) < 0.1; }, 4000)) << drift(); // the video lasts 8 s
    // Sampled for 1.2 s: the drift stays near the tolerance once corrected. The video's time is read between
    // libVLC's steps, extrapolated from the last one, so on a loaded machine a single reading can be off by a
    // frame or two: the typical drift (the median) is held to the threshold plus one 50 ms pass, and no reading
    // strays far from it (as it would if the check stopped correcting or overshot).
    std::vector<double> drifts;
    for (int i = 0; i < 12; ++i) {
        drifts.push_back(std::abs(drift()));
        Pump(100);
    }
    std::string seen = "drifts (s):";
    for (const double d : drifts)
        seen += " " + std::to_string(d);
    std::sort(drifts.begin(), drifts.end());
    EXPECT_LT(drifts[drifts.size() / 2], 0.1 + 0.05) << seen;
    EXPECT_LT(drifts.back(), 0.3) << seen;
    player.setState(CVideoPlayer::kStop, true);
    EXPECT_EQ(player.getState(), CVideoPlayer::kPause);
}

// A locate of the paused player wakes it for a moment before its seek (50 ms
// after the locate): a play asked for before, during or after that moment
// stays a play, and a pause after it stays a pause.
TEST_F(VideoPlayerOnScreen, APlayOrPauseRightAfterALocateStays)
{
    ClockTimeSource clock;
    CVideoPlayer player(clock);
    player.setParentComponent(&m_Window);
    int error = 0;
    ASSERT_TRUE(player.setFile(m_VideoPath, error)) << error;
    for (const int afterMs : {0, 40, 55, 65, 80, 100, 150}) {
        player.setPosition(uint64_t(1.0 * kRate));
        Pump(afterMs);
        clock.start(uint64_t(1.0 * kRate));
        player.setState(CVideoPlayer::kPlay, false);
        EXPECT_TRUE(PumpUntil([&] { return player.getState() == CVideoPlayer::kPlay; }, 4000)) << afterMs;
        Pump(400);
        EXPECT_EQ(player.getState(), CVideoPlayer::kPlay) << afterMs;

        player.setState(CVideoPlayer::kStop, true);
        player.setPosition(uint64_t(1.0 * kRate));
        Pump(afterMs);
        player.setState(CVideoPlayer::kStop, true);
        Pump(400);
        EXPECT_EQ(player.getState(), CVideoPlayer::kPause) << afterMs;
    }
}

// Numbered videos of 12 s (frames 0 to 299) in the window; the picture is
// read from the component and from the screen over it.
class VideoPictureOnScreen : public VideoPlayerOnScreen {
protected:
    std::wstring Numbered(const std::string& name, const std::string& codec, std::vector<std::string> options)
    {
        const std::wstring path = m_Dir.path().wstring() + std::wstring(name.begin(), name.end());
        tf::test::TestVideo video;
        video.seconds = 12.0;
        video.sampleRate = 0;
        video.size = "320x240";
        video.numbered = true;
        video.videoCodec = codec;
        video.videoOptions = std::move(options);
        return tf::test::MakeTestVideo(Utf8(path), video) ? path : std::wstring();
    }
    // A player of a video in the window, on a clock of its own; video is
    // null when the file did not open.
    struct Opened {
        ClockTimeSource clock;
        CVideoPlayer player{clock};
        VlcComponent* video = nullptr;
    };
    std::unique_ptr<Opened> Open(const std::wstring& path)
    {
        auto opened = std::make_unique<Opened>();
        opened->player.setParentComponent(&m_Window);
        int error = 0;
        if (!path.empty() && opened->player.setFile(path, error))
            opened->video = opened->player.getVlcComponent();
        return opened;
    }
    // The number of the frame the component paints; -1 when it reads as none.
    static int PaintedNumber(VlcComponent& video)
    {
        const juce::Image picture = video.currentPicture();
        if (!picture.isValid())
            return -1;
        return tf::test::FrameNumberOf([&](int x, int y) { return picture.getPixelAt(x, y).getARGB() & 0xFFFFFFu; },
                                       picture.getWidth(), picture.getHeight());
    }
    // The number of the frame the screen shows over the component's picture.
    static int ScreenNumber(VlcComponent& video)
    {
        const auto area = video.pictureArea() + video.getScreenPosition();
        const auto pixels = GrabScreen(area.getX(), area.getY(), area.getWidth(), area.getHeight());
        if (pixels.empty())
            return -1;
        return tf::test::FrameNumberOf([&](int x, int y) { return pixels[size_t(y * area.getWidth() + x)]; },
                                       area.getWidth(), area.getHeight());
    }
    // Waits until the component and the screen both show the frame, the
    // component's exact still picture.
    bool ShowsFrame(VlcComponent& video, int frame)
    {
        return PumpUntil(
            [&] { return video.showsStill() && PaintedNumber(video) == frame && ScreenNumber(video) == frame; }, 60000);
    }
    std::vector<uint32_t> Grab()
    {
        const auto area = m_Window.getScreenBounds();
        return GrabScreen(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }
    static bool IsPicture(const std::vector<uint32_t>& pixels)
    {
        return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 50u;
    }
};

// libVLC's own paused seek lands up to three frames before the time (H.264
// with B-frames) or one after it (AVI): the paused picture is exactly the
// frame at each locate, in the component and on the screen.
TEST_F(VideoPictureOnScreen, ThePausedPictureIsTheFrameAtEachLocateInEveryFormat)
{
    struct Format {
        const char* name;
        const char* codec;
        std::vector<std::string> options;
    };
    const std::vector<Format> formats{{"/b-frames.mp4", "libx264", {"-bf", "3", "-g", "50"}},
                                      {"/frames.avi", "mpeg4", {}},
                                      {"/frames.mp4", "mpeg4", {}}};
    for (const Format& format : formats) {
        const std::wstring path = Numbered(format.name, format.codec, format.options);
        const auto opened = Open(path);
        ASSERT_NE(opened->video, nullptr) << format.name;
        CVideoPlayer& player = opened->player;
        VlcComponent* video = opened->video;
        EXPECT_TRUE(ShowsFrame(*video, 0)) << format.name << " opened";
        // Frame starts and middles, frame steps forward and back, far jumps.
        for (const double frame : {113.0, 186.5, 187.0, 188.0, 189.0, 188.0, 37.0, 5.999, 250.0, 72.5}) {
            const uint64_t samples = uint64_t(std::llround(frame / 25.0 * kRate));
            player.setPosition(samples);
            EXPECT_TRUE(ShowsFrame(*video, int(frame)))
                << format.name << " at frame " << frame << ": the component " << PaintedNumber(*video)
                << ", the screen " << ScreenNumber(*video);
        }
        if (HasFailure())
            ScreenshotColours("VideoPictureLocate");
    }
}

// The transport stops a little after libVLC's last picture: the picture after
// a stop is the frame where the transport stopped.
TEST_F(VideoPictureOnScreen, AStopShowsTheFrameWhereTheTransportStopped)
{
    const auto opened = Open(Numbered("/frames.mp4", "mpeg4", {}));
    ASSERT_NE(opened->video, nullptr);
    auto& [clock, player, video] = *opened;
    for (const double from : {1.0, 6.3}) {
        clock.start(uint64_t(from * kRate));
        player.setPosition(uint64_t(from * kRate));
        player.setState(CVideoPlayer::kPlay, false);
        // Played pictures come and are painted.
        const uint64_t painted = video->playedPicturesPainted();
        EXPECT_TRUE(PumpUntil([&] { return video->playedPicturesPainted() > painted + 10; }, 30000));
        clock.freeze();
        player.setState(CVideoPlayer::kStop, true);
        const int frame = int(double(clock.getPosition()) / kRate * 25.0);
        EXPECT_TRUE(ShowsFrame(*video, frame)) << "stopped at frame " << frame << " after playing from " << from
                                               << ": the component shows " << PaintedNumber(*video);
    }
}

// The picture is painted in the window: a window over it (a box of the
// program) shows its own pixels, whatever the player is asked meanwhile.
TEST_F(VideoPictureOnScreen, AWindowOverTheVideoKeepsItsOwnPixels)
{
    const auto opened = Open(Numbered("/frames.mp4", "mpeg4", {}));
    ASSERT_NE(opened->video, nullptr);
    auto& [clock, player, video] = *opened;
    ASSERT_TRUE(PumpUntil([&] { return IsPicture(Grab()); }, 30000));

    struct Box : juce::Component {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF2080C0)); }
    } box;
    box.setOpaque(true);
    const auto over = m_Window.getScreenBounds().reduced(60, 40);
    box.setBounds(over);
    box.addToDesktop(0);
    box.setVisible(true);
    box.toFront(true);
    const auto boxShown = [&] {
        const auto pixels = GrabScreen(over.getX(), over.getY(), over.getWidth(), over.getHeight());
        return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0x2080C0u; });
    };
    EXPECT_TRUE(PumpUntil(boxShown, 30000));
    // What the video window's owners ask of the player, and playing.
    player.updateDisplayRect();
    player.setVideoVisorAlwaysOnTop(true);
    player.setVisible(true);
    clock.start(uint64_t(1.0 * kRate));
    player.setState(CVideoPlayer::kPlay, false);
    const uint64_t painted = video->playedPicturesPainted();
    EXPECT_TRUE(PumpUntil([&] { return video->playedPicturesPainted() > painted + 10; }, 30000));
    EXPECT_TRUE(boxShown());
    player.setState(CVideoPlayer::kStop, true);
    EXPECT_TRUE(boxShown());
    box.removeFromDesktop();
}

// In a window a pixel wide the video plays (libVLC's pictures keep a size it
// can scale into), and its picture shows once the window has room.
TEST_F(VideoPictureOnScreen, AWindowAPixelWidePlaysAndShowsThePictureWhenItGrows)
{
    m_Window.setSize(1, 240);
    const auto opened = Open(Numbered("/frames.mp4", "mpeg4", {}));
    ASSERT_NE(opened->video, nullptr);
    auto& [clock, player, video] = *opened;
    EXPECT_EQ(video->getWidth(), 1);
    clock.start(uint64_t(1.0 * kRate));
    player.setState(CVideoPlayer::kPlay, false);
    EXPECT_TRUE(PumpUntil([&] { return video->getTime() > 2.5f; }, 30000)) << video->getTime();
    player.setState(CVideoPlayer::kStop, true);

    m_Window.setSize(320, 240);
    player.updateDisplayRect();
    player.setPosition(uint64_t(4.0 * kRate));
    EXPECT_TRUE(ShowsFrame(*video, 100));
}

TEST_F(VideoPlayerOnScreen, BadFilesAndPlayPastTheEnd)
{
    ClockTimeSource clock;
    CVideoPlayer player(clock);
    player.setParentComponent(&m_Window);
    int error = 0;
    EXPECT_FALSE(player.setFile(m_Dir.path().wstring() + L"/missing.mp4", error));
    EXPECT_EQ(error, CVideoPlayer::kErrNoFile);
    const fs::path junk = m_Dir / "junk.mp4";
    tf::test::WriteFileBytes(junk, std::string(2048, 'j'));
    EXPECT_FALSE(player.setFile(junk.wstring(), error));
    EXPECT_EQ(error, CVideoPlayer::kErrCannotPlay);
    EXPECT_EQ(player.getVlcComponent(), nullptr);
    int width = -1, height = -1;
    EXPECT_FALSE(player.movieSize(width, height));
    EXPECT_EQ(width, -1);

    // A transport at or past the video's end neither plays it nor starts syncing.
    ASSERT_TRUE(player.setFile(m_VideoPath, error));
    ASSERT_TRUE(PumpUntil([&] { return player.getState() == CVideoPlayer::kPause; }, 3000));
    clock.start(uint64_t(10.0 * kRate));
    player.setState(CVideoPlayer::kPlay, false);
    Pump(300);
    EXPECT_EQ(player.getState(), CVideoPlayer::kPause);
}

TEST(VideoSyncCheck, CorrectsOnlyADriftAboveATenthOfASecond)
{
    struct Case {
        uint64_t video, mixer;
        float last, expected;
    };
    const uint64_t m = 3 * 48000;
    for (const Case& c : {Case{m + 9600, m, 1.0f, float(m) / float(m + 9600) * 0.75f},
                          Case{m - 9600, m, 1.0f, 1.0f + float(m - 9600) / float(m) * 0.25f},
                          Case{m + 4800, m, 1.0f, 1.0f}, Case{m - 4800, m, 1.3f, 1.0f}}) {
        EXPECT_FLOAT_EQ(CVideoSyncCheck::correctedSpeed(c.video, c.mixer, 48000.0, c.last), c.expected)
            << c.video << " vs " << c.mixer;
    }
}

} // namespace
