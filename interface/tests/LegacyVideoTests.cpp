// The legacy video windows and the movie player node of the transport tree,
// on a movie made here: a second each of red, blue and green pictures beside
// a tone. A stand-in transport group (a clock) drives them.
#include "GuiTestSupport.h"
#include "MovieTestSupport.h"
#include "SFileSpec.h"
#include "SMediaController.h"
#include "SMovieEdit.h"
#include "SQTMediaControllerBase.h"
#include "SQuickTime.h"
#include "TestSupport.h"
#include "WDirectShowWnd.h"
#include "WQTMovieWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A transport group whose time runs with the wall clock while it plays.
class LegacyVideoClockGroup : public SMediaGroup {
public:
    STime GetLength() override { return STime(10.0); }
    STime GetTime() override
    {
        if (!m_bPlaying)
            return m_Time;
        const std::chrono::duration<double> run = std::chrono::steady_clock::now() - m_Since;
        return m_Time + STime(run.count());
    }
    bool IsPlaying() override { return m_bPlaying; }
    void PlayEngine(SMediaController* except) override
    {
        if (!m_bPlaying) {
            m_Since = std::chrono::steady_clock::now();
            m_bPlaying = true;
        }
        SMediaGroup::PlayEngine(except);
    }
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override
    {
        m_Time = t;
        m_Since = std::chrono::steady_clock::now();
        SMediaGroup::SetTimeEngine(t, except, force);
    }
    void StopEngine(SMediaController* except) override
    {
        m_Time = GetTime();
        m_bPlaying = false;
        SMediaGroup::StopEngine(except);
    }
    using SMediaGroup::PlayEngine;
    using SMediaGroup::SetTimeEngine;
    using SMediaGroup::StopEngine;

private:
    STime m_Time{0.0};
    bool m_bPlaying = false;
    std::chrono::steady_clock::time_point m_Since = std::chrono::steady_clock::now();
};

// The parent of a window: remembers the messages posted to it.
class LegacyVideoParent : public juce::Component, public WVideoWnd::ParentListener {
public:
    LegacyVideoParent() { setSize(240, 200); }
    void VideoWindowMessage(WVideoWnd*, int message) override { m_Messages.push_back(message); }
    std::vector<int> m_Messages;
};

// The colour the middle of a component shows, or why there is none.
juce::Colour LegacyVideoCentreColour(juce::Component& c, juce::Rectangle<int> area)
{
    const juce::Image shot = c.createComponentSnapshot(area);
    return shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() / 2);
}

// Which of red, green and blue is strongest, clearly.
char LegacyVideoDominant(juce::Colour c)
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    if (r > 150 && g < 100 && b < 100)
        return 'r';
    if (g > 100 && r < 100 && b < 100)
        return 'g';
    if (b > 150 && r < 100 && g < 100)
        return 'b';
    return '?';
}

class LegacyVideoOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new tf::test::ScopedTempDir();
        s_Movie = (*s_pDir / "colours.mov").string();
        s_bMade = movietest::MakeColourMovie(s_Movie, {"red", "blue", "green"});
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(s_bMade);
    }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    static tf::test::ScopedTempDir* s_pDir;
    static std::string s_Movie;
    static bool s_bMade;
};
tf::test::ScopedTempDir* LegacyVideoOnScreen::s_pDir = nullptr;
std::string LegacyVideoOnScreen::s_Movie;
bool LegacyVideoOnScreen::s_bMade = false;

} // namespace

TEST_F(LegacyVideoOnScreen, MediaPlayerWindowOpensSeeksPlaysAndFollowsItsGroup)
{
    LegacyVideoParent parent;
    tf::test::TestWindow window(parent, 30, 30, "legacy_directshow_window");
    WDirectShowWnd video(&parent);
    ASSERT_EQ(video.Create(SRect(0, 0, 200, 180), &parent), 0);
    ASSERT_TRUE(video.Initialize());
    ASSERT_TRUE(video.ShowMovie(true));
    WMediaPlayerCtl* control = video.DxController();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getName(), "DirectShow Control");

    ASSERT_TRUE(video.SetMovie(SFileSpec(SString(s_Movie.c_str()))));
    EXPECT_FALSE(video.IsOpening());
    EXPECT_TRUE(video.IsMovieLoaded());
    EXPECT_NEAR(video.GetMediaLength().GetDoubleValue(), 3.0, 0.1);
    EXPECT_FALSE(video.IsMediaPlaying()); // opened paused
    ASSERT_TRUE(tf::test::PumpUntil([&] { return !parent.m_Messages.empty(); }));
    EXPECT_EQ(parent.m_Messages.front(), WDirectShowWnd::kMsgMediaOpen);

    LegacyVideoClockGroup group;
    group.AddSubController(&video);

    // The first seek after opening is given twice; then the picture is blue.
    ASSERT_TRUE(video.IsFirstSeek());
    video.SetMediaTime(STime(1.5), true);
    EXPECT_FALSE(video.IsFirstSeek());
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 1.5, 0.05);
    const auto picture = control->GetPictureArea();
    EXPECT_TRUE(
        tf::test::PumpUntil([&] { return LegacyVideoDominant(LegacyVideoCentreColour(*control, picture)) == 'b'; }));

    // A seek that is not immediate waits for the window's timer.
    video.SetMediaTime(STime(2.5), false);
    EXPECT_NEAR(video.GetPendingSeek().GetDoubleValue(), 2.5, 1e-9);
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 1.5, 0.05);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return video.GetPendingSeek() < STime(0.0); }));
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 2.5, 0.05);
    EXPECT_TRUE(
        tf::test::PumpUntil([&] { return LegacyVideoDominant(LegacyVideoCentreColour(*control, picture)) == 'g'; }));

    // A seek past the end stops at the end.
    video.SetMediaTime(STime(7.0), true);
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), video.GetMediaLength().GetDoubleValue(), 0.05);

    // The group plays and stops the window, from where the group stands.
    group.SetTime(STime(0.5), true);
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 0.5, 0.05);
    ASSERT_TRUE(group.Play());
    EXPECT_TRUE(video.IsMediaPlaying());
    EXPECT_TRUE(tf::test::PumpUntil([&] { return video.GetMediaTime() > STime(0.8); }));
    ASSERT_TRUE(group.Stop());
    EXPECT_FALSE(video.IsMediaPlaying());
    EXPECT_FALSE(group.IsPlaying());

    // The user's press on the control's play button starts the group.
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::UiScript script;
    script.Click(input, control->GetPlayButton());
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && group.IsPlaying(); }));
    EXPECT_TRUE(video.IsMediaPlaying());
    group.Stop();
    EXPECT_FALSE(video.IsMediaPlaying());

    // Volume in percent; audio off keeps the volume for later.
    EXPECT_TRUE(video.SetVolume(0.4f));
    EXPECT_FLOAT_EQ(video.GetVolume(), 0.4f);
    EXPECT_TRUE(video.EnableAudio(false));
    EXPECT_EQ(control->GetVolume(), 0);
    EXPECT_TRUE(video.EnableAudio(true));
    EXPECT_EQ(control->GetVolume(), 40);

    group.RemoveSubController(&video);
    EXPECT_TRUE(video.ClearMovie());
    EXPECT_FALSE(video.IsMovieLoaded());
    EXPECT_EQ(video.GetMediaLength(), STime(0.0));
}

TEST_F(LegacyVideoOnScreen, MediaPlayerWindowSeekWhileOpeningAndMissingFile)
{
    LegacyVideoParent parent;
    tf::test::TestWindow window(parent, 30, 30, "legacy_directshow_opening");
    WDirectShowWnd video(&parent);
    ASSERT_EQ(video.Create(SRect(0, 0, 200, 180), &parent), 0);
    ASSERT_TRUE(video.Initialize());
    video.ShowMovie(true);

    // A file that is not there: nothing opens and the control hides.
    EXPECT_FALSE(video.SetMovie(SFileSpec(SString((s_pDir->str() + "missing.mov").c_str()))));
    EXPECT_FALSE(video.IsOpening());
    EXPECT_FALSE(video.DxController()->isVisible());
    video.ShowMovie(true);

    // A seek that arrives while the movie opens is done once it has opened,
    // as the first seek.
    bool seenOpening = false;
    juce::MessageManager::callAsync([&] {
        seenOpening = video.IsOpening();
        video.SetMediaTime(STime(2.4), true);
    });
    ASSERT_TRUE(video.SetMovie(SFileSpec(SString(s_Movie.c_str()))));
    EXPECT_TRUE(seenOpening);
    EXPECT_FALSE(video.IsFirstSeek());
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 2.4, 0.05);
    const auto picture = video.DxController()->GetPictureArea();
    EXPECT_TRUE(tf::test::PumpUntil(
        [&] { return LegacyVideoDominant(LegacyVideoCentreColour(*video.DxController(), picture)) == 'g'; }));
}

TEST_F(LegacyVideoOnScreen, MovieControllerWindowFollowsItsGroupAndReportsItsBar)
{
    LegacyVideoParent parent;
    tf::test::TestWindow window(parent, 30, 30, "legacy_movie_window");
    WQTMovieWnd video(false);
    SQuickTime::Terminate_QuickTime();
    EXPECT_EQ(video.Create(SRect(0, 0, 200, 180), &parent), -1); // no movie engine yet
    ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    ASSERT_EQ(video.Create(SRect(0, 0, 200, 180), &parent), 0);
    EXPECT_FALSE(video.isVisible()); // hidden until a movie shows

    ASSERT_TRUE(video.SetMovie(SFileSpec(SString(s_Movie.c_str()))));
    EXPECT_TRUE(video.isVisible());
    EXPECT_TRUE(video.HasMovie());
    EXPECT_NEAR(video.GetMediaLength().GetDoubleValue(), 3.0, 0.1);
    // The movie over a 17-pixel strip that holds the bar.
    EXPECT_EQ(video.GetMovieRect(), SRect(0, 0, 200, 163));

    LegacyVideoClockGroup group;
    video.SetStartOffset(STime(1.0));
    group.AddSubController(&video);

    // The group's 2.5 s is the movie's 1.5 s: blue.
    group.SetTime(STime(2.5), true);
    EXPECT_NEAR(video.GetMediaTime().GetDoubleValue(), 1.5, 0.02);
    const juce::Rectangle<int> movieArea(0, 0, 200, 163);
    EXPECT_TRUE(
        tf::test::PumpUntil([&] { return LegacyVideoDominant(LegacyVideoCentreColour(video, movieArea)) == 'b'; }));

    ASSERT_TRUE(group.Play());
    EXPECT_TRUE(video.IsMediaPlaying());
    EXPECT_TRUE(tf::test::PumpUntil([&] { return video.GetMediaTime() > STime(1.7); }));
    ASSERT_TRUE(group.Stop());
    EXPECT_FALSE(video.IsMediaPlaying());

    // The bar's locate moves the group (by the start offset), its play starts it.
    SMovieControllerComponent* bar = video.GetController()->GetController();
    TimeRecord to;
    to.value = int64_t(0.5 * video.GetController()->GetTimeScale());
    to.scale = video.GetController()->GetTimeScale();
    bar->DoAction(SMovieControllerComponent::mcActionGoToTime, &to);
    EXPECT_NEAR(group.GetTime().GetDoubleValue(), 1.5, 0.02);
    bar->DoAction(SMovieControllerComponent::mcActionPlay, reinterpret_cast<void*>(intptr_t(0x10000)));
    EXPECT_TRUE(group.IsPlaying());
    EXPECT_TRUE(video.IsMediaPlaying());
    bar->DoAction(SMovieControllerComponent::mcActionPlay, nullptr);
    EXPECT_FALSE(group.IsPlaying());
    EXPECT_FALSE(video.IsMediaPlaying());

    group.RemoveSubController(&video);
    EXPECT_TRUE(video.ClearMovie());
    EXPECT_FALSE(video.HasMovie());
    EXPECT_EQ(video.GetMediaLength(), STime(0.0));
}

namespace {

// A mouse move over the window, as JUCE hands it to the window.
juce::MouseEvent LegacyVideoMouseMove(juce::Component& window)
{
    const juce::Point<float> at(20.0f, 20.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &window, &window, now, at, now, 0, false);
}

} // namespace

// The window's mouse messages reach its controller first: a move gives the
// controller its turn, in which a movie that played past its end stops.
TEST_F(LegacyVideoOnScreen, MovieControllerWindowShowsItsMouseMessagesToItsController)
{
    LegacyVideoParent parent;
    tf::test::TestWindow window(parent, 30, 30, "legacy_movie_window_messages");
    ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    WQTMovieWnd video(false);
    ASSERT_EQ(video.Create(SRect(0, 0, 200, 180), &parent), 0);
    ASSERT_TRUE(video.SetMovie(SFileSpec(SString(s_Movie.c_str()))));

    // Played past its end with no turn of the message loop: the movie has stopped running, its rate not yet.
    video.GetController()->Play(STime(2.95), STime(0.0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (video.IsMediaPlaying() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(video.IsMediaPlaying());
    EXPECT_EQ(video.GetRate(), 1);

    video.mouseMove(LegacyVideoMouseMove(video));
    EXPECT_EQ(video.GetRate(), 0);
}

TEST_F(LegacyVideoOnScreen, MoviePlayerNodePlaysStopsAndLocatesWithItsTree)
{
    ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(SFileSpec(SString(s_Movie.c_str())), false), 0);
    SQTPlayerController player;
    EXPECT_EQ(player.GetLength(), STime(-1.0)); // no movie yet
    EXPECT_EQ(player.GetTime(), STime(-1.0));
    EXPECT_EQ(player.GetType(), kMediaControllerMovie);
    player.SetMovie(movie, false);
    ASSERT_NE(player.GetMovie(), nullptr);
    EXPECT_NEAR(player.GetLength().GetDoubleValue(), 3.0, 0.1);

    LegacyVideoClockGroup group;
    group.AddSubController(&player);
    group.SetTime(STime(1.0), true);
    EXPECT_NEAR(player.GetTime().GetDoubleValue(), 1.0, 0.01);

    ASSERT_TRUE(group.Play());
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(tf::test::PumpUntil([&] { return player.GetTime() > STime(1.2); }));
    ASSERT_TRUE(group.Stop());
    EXPECT_FALSE(player.IsPlaying());
    const STime stopped = player.GetTime();
    tf::test::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(player.GetTime(), stopped);

    // A locate of the tree while it plays moves the movie on.
    group.Play();
    group.SetTime(STime(2.0), true);
    EXPECT_NEAR(player.GetTime().GetDoubleValue(), 2.0, 0.05);
    group.Stop();
    group.RemoveSubController(&player);
    player.ClearMovie();
    EXPECT_EQ(player.GetMovie(), nullptr);
}
