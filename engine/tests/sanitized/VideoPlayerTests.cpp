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

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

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

    // libVLC draws the test picture into the visor over the window (late on
    // a loaded machine).
    EXPECT_TRUE(PumpUntil([this] { return ScreenshotColours("VideoPlayerFrame") > 50u; }, 8000));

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
    // Sampled several times: the drift stays within the tolerance once corrected.
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        worst = std::max(worst, std::abs(drift()));
        Pump(100);
    }
    EXPECT_LT(worst, 0.1 + 0.05); // the threshold plus one 50 ms pass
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

// A video of 12 s whose picture differs from second to second, and the
// check that the window shows it: located at 2 s and then at 10 s, the
// screen over the window shows a picture each time (more colours than the
// flat visor has) and the two differ.
class VideoPictureOnScreen : public VideoPlayerOnScreen {
protected:
    void SetUp() override
    {
        VideoPlayerOnScreen::SetUp();
        m_LongPath = m_Dir.path().wstring() + L"/twelve.mp4";
        tf::test::TestVideo video;
        video.seconds = 12.0;
        video.sampleRate = 0;
        video.size = "320x240";
        ASSERT_TRUE(tf::test::MakeTestVideo(Utf8(m_LongPath), video));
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
    // Locates the player at seconds and waits until the window shows a
    // picture other than the one seen last.
    bool ShowsPictureAt(CVideoPlayer& player, VlcComponent& video, double seconds)
    {
        player.setPosition(uint64_t(seconds * kRate));
        std::vector<uint32_t> now;
        const bool shown = PumpUntil(
            [&] {
                now = Grab();
                return std::abs(double(video.getTime()) - seconds) < 0.3 && IsPicture(now) && now != m_Last;
            },
            8000);
        m_Last = now;
        return shown;
    }
    bool FollowsLocate(CVideoPlayer& player, VlcComponent& video)
    {
        const bool early = ShowsPictureAt(player, video, 2.0);
        const bool late = ShowsPictureAt(player, video, 10.0);
        if (!(early && late))
            ScreenshotColours("VideoPictureLocate");
        return early && late;
    }

    std::wstring m_LongPath;
    std::vector<uint32_t> m_Last;
};

TEST_F(VideoPictureOnScreen, FollowsThePlayheadWhateverTheVisorsFlag)
{
    ClockTimeSource clock;
    CVideoPlayer player(clock);
    player.setParentComponent(&m_Window);
    int error = 0;
    ASSERT_TRUE(player.setFile(m_LongPath, error)) << error;
    VlcComponent* video = player.getVlcComponent();
    ASSERT_NE(video, nullptr);
    const unsigned long window = video->visorWindow();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(FollowsLocate(player, *video));

    // The visor's always-on-top flag, each way and through the player: the
    // visor keeps its native window and libVLC keeps drawing into it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"visor not on top", [&] { video->setVisorAlwaysOnTop(false); }},
        {"visor on top", [&] { video->setVisorAlwaysOnTop(true); }},
        {"player's visor not on top", [&] { player.setVideoVisorAlwaysOnTop(false); }},
        {"display rect (visor on top)", [&] { player.updateDisplayRect(); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_EQ(video->visorWindow(), window) << name;
        EXPECT_TRUE(FollowsLocate(player, *video)) << name;
    }
    EXPECT_TRUE(video->isVisorAlwaysOnTop());

    // Playing: the picture moves on.
    clock.start(uint64_t(1.0 * kRate));
    player.setState(CVideoPlayer::kPlay, false);
    std::vector<uint32_t> first, later;
    EXPECT_TRUE(PumpUntil(
        [&] {
            first = Grab();
            return video->getTime() > 2.0f && IsPicture(first);
        },
        8000));
    const float firstTime = video->getTime();
    EXPECT_TRUE(PumpUntil(
        [&] {
            later = Grab();
            return video->getTime() > firstTime + 1.0f && IsPicture(later) && later != first;
        },
        8000))
        << video->getTime();
    player.setState(CVideoPlayer::kStop, true);
}

// In a window a pixel wide, libVLC would scale the picture to no columns and
// divide by that: the video plays there without a picture, and shows it once
// the window has room.
TEST_F(VideoPictureOnScreen, AWindowAPixelWidePlaysWithoutAPictureAndShowsItWhenItGrows)
{
    m_Window.setSize(1, 240);
    ClockTimeSource clock;
    CVideoPlayer player(clock);
    player.setParentComponent(&m_Window);
    int error = 0;
    ASSERT_TRUE(player.setFile(m_LongPath, error)) << error;
    VlcComponent* video = player.getVlcComponent();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getWidth(), 1);
    clock.start(uint64_t(1.0 * kRate));
    player.setState(CVideoPlayer::kPlay, false);
    EXPECT_TRUE(PumpUntil([&] { return video->getTime() > 2.5f; }, 8000)) << video->getTime();
    EXPECT_FALSE(video->isVisorShown());

    m_Window.setSize(320, 240);
    player.updateDisplayRect();
    EXPECT_TRUE(PumpUntil([&] { return video->isVisorShown() && IsPicture(Grab()); }, 8000));
    player.setState(CVideoPlayer::kStop, true);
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
