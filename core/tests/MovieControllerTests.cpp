// The movie controller: its component, play bar and actions, what its
// listener hears, follow mode and the engine's controllers; and on the
// screen, a movie of coloured seconds played, stopped and located with real
// clicks, a follower one second ahead, and one engine controller stopping
// another.
#include "GuiTestSupport.h"
#include "SFileSpec.h"
#include "SMovieControllerView.h"
#include "SMovieEngine.h"
#include "SQuickTime.h"
#include "SString.h"

#include "MovieTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;

SFileSpec ControllerSpec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// What a listener was told, one word each.
class RecordingListener : public SMovieActionNotify {
public:
    void NotifyPlay(const STime& t) override { heard.push_back("play " + Round(t)); }
    void NotifyStop(const STime&) override { heard.push_back("stop"); }
    void NotifyFinish() override { heard.push_back("finish"); }
    void NotifyLocate(const STime& t) override { heard.push_back("locate " + Round(t)); }
    void NotifyVolumeChange(long volume) override { heard.push_back("volume " + std::to_string(volume)); }
    void NotifyButton() override { heard.push_back("button"); }
    std::vector<std::string> heard;

private:
    static std::string Round(const STime& t) { return std::to_string(int(t.GetDoubleValue() * 10 + 0.5)); }
};

// Waits for done without turning the message loop (so that no timer of the
// component runs meanwhile); false when the time passed first.
bool ControllerWaitWithoutLoop(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A focus that counts how often it was saved and put back.
class CountingFocus : public SFocus {
public:
    long SaveFocus() override { return ++saved; }
    void RestoreFocus(long state) override { restored.push_back(state); }
    long saved = 0;
    std::vector<long> restored;
};

class CountingController : public SMovieController {
public:
    void DoCustomButton() override { ++customButtons; }
    int customButtons = 0;
};

// A movie of four coloured seconds, made once.
class MovieControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Dir = std::make_unique<tf::test::ScopedTempDir>();
        s_Made = movietest::MakeColourMovie(Movie(), {"red", "green", "blue", "white"});
    }
    static void TearDownTestSuite() { s_Dir.reset(); }
    static fs::path Movie() { return s_Dir->path() / "colours.mov"; }

    void SetUp() override
    {
        ASSERT_TRUE(s_Made) << "the ffmpeg command could not make the test movie";
        SQuickTime::Initialize_QuickTime(false, 0, false);
    }
    void TearDown() override { SMovieEngine::Destroy(); }

    static std::unique_ptr<tf::test::ScopedTempDir> s_Dir;
    static bool s_Made;
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

std::unique_ptr<tf::test::ScopedTempDir> MovieControllerTest::s_Dir;
bool MovieControllerTest::s_Made = false;

TEST_F(MovieControllerTest, TheListenerHearsWhatTheControllerDoes)
{
    juce::Component port;
    port.setSize(200, 200);
    CountingController controller;
    ASSERT_TRUE(controller.CreateController(&port));
    ASSERT_TRUE(controller.CreateController(&port));                          // once made, it stays
    EXPECT_NEAR(controller.GetController()->Duration() / 44100.0, 1.0, 1e-9); // no movie: one second
    ASSERT_EQ(controller.Open(ControllerSpec(Movie()), true), 0);
    RecordingListener listener;
    controller.SetNotify(&listener);
    EXPECT_TRUE(controller.IsSlaveOn());

    controller.SetTime(STime(1.0));
    controller.Play(STime(-1.0), STime(0.0));
    EXPECT_TRUE(controller.IsPlaying());
    EXPECT_EQ(controller.GetRate(), 0x10000);
    EXPECT_TRUE(controller.Stop());
    EXPECT_FALSE(controller.Stop());
    // A stop within 0.3 s of the end is a finish as well.
    controller.Play(STime(3.8), STime(0.0));
    controller.Stop();
    controller.GetController()->DoAction(SMovieControllerComponent::mcActionSetVolume,
                                         reinterpret_cast<void*>(intptr_t(128)));
    EXPECT_EQ(controller.GetVolume(), 128);
    controller.GetController()->DoAction(SMovieControllerComponent::mcActionCustomButtonClick, nullptr);
    EXPECT_EQ(controller.customButtons, 1);
    const std::vector<std::string> want = {"locate 10", "play 10", "stop",       "locate 38", "play 38",
                                           "stop",      "finish",  "volume 128", "button"};
    EXPECT_EQ(listener.heard, want);

    // A movie that plays to its end stops by itself and tells so.
    listener.heard.clear();
    controller.Play(STime(3.95), STime(0.0));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return listener.heard.size() == 4; }));
    EXPECT_FALSE(controller.IsPlaying());
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"locate 40", "play 40", "stop", "finish"}));

    // Play (a, b) plays only the selection [a, b).
    controller.Play(STime(1.0), STime(1.2));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return !controller.IsPlaying(); }));
    EXPECT_NEAR(controller.GetTime().GetDoubleValue(), 1.2, 1e-3);
    SRangeTime selection;
    controller.GetSelection(selection);
    EXPECT_NEAR(selection.GetStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_NEAR(selection.GetEnd().GetDoubleValue(), 1.2, 1e-6);
    controller.Play(STime(-1.0), STime(0.0)); // the whole movie again: on from 1.2 s
    EXPECT_TRUE(controller.IsPlaying());
    controller.Stop();

    controller.SetNotify(nullptr);
    EXPECT_FALSE(controller.IsSlaveOn());

    // Calls that act on the component run within the focus given, each put back as it was saved.
    CountingFocus focus;
    controller.SetFocus(&focus);
    controller.SetTime(STime(0.5));
    controller.Idle();
    EXPECT_EQ(focus.saved, 2);
    EXPECT_EQ(focus.restored, (std::vector<long>{1, 2}));
    controller.SetFocus(nullptr);
}

// The Linux form of the window's messages: X's events of the movie's window,
// as the event records the component is offered.
TEST(MovieControllerEventsTest, WindowMessagesBecomeEventRecords)
{
    using E = EventRecord;
    struct Case {
        int type;
        unsigned detail;
        unsigned state;
        short what;
        long message;
        int modifiers;
    };
    const Case cases[] = {
        {4, 1, 0x1, E::mouseDown, 0, E::shiftKey},                                // ButtonPress with Shift
        {5, 1, 0x104, E::mouseUp, 0, E::btnState | E::controlKey},                // ButtonRelease with Control
        {2, 38, 0x8, E::keyDown, 38 << 8, E::btnState | E::optionKey},            // KeyPress with Alt
        {3, 38, 0x42, E::keyUp, 38 << 8, E::btnState | E::cmdKey | E::alphaLock}, // KeyRelease with Super, Lock
        {12, 0, 0, E::updateEvt, 0, E::btnState},                                 // Expose
        {9, 0, 0, E::activateEvt, 0, E::btnState | E::activeFlag},                // FocusIn
        {10, 0, 0, E::activateEvt, 0, E::btnState},                               // FocusOut
        {6, 0, 0x100, E::nullEvent, 0, 0},                                        // MotionNotify with a button held
        {28, 0, 0, E::nullEvent, 0, E::btnState},                                 // PropertyNotify
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SMovieController::WindowMessage message;
        message.type = c.type;
        message.detail = c.detail;
        message.state = c.state;
        message.time = 2000;
        message.x = 30;
        message.y = 40;
        const EventRecord event = SMovieController::WinEventToMacEvent(message);
        EXPECT_EQ(event.what, c.what);
        EXPECT_EQ(event.message, c.message);
        EXPECT_EQ(event.modifiers, c.modifiers);
        EXPECT_EQ(event.when, 120u); // ticks of 1/60 s
        EXPECT_EQ(event.whereX, 30);
        EXPECT_EQ(event.whereY, 40);
    }
}

// A message of the window that is no press, release, exposure or focus change
// gives the component its turn: a movie that played past its end stops then.
TEST_F(MovieControllerTest, TheWindowsOtherMessagesGiveTheComponentItsTurn)
{
    juce::Component port;
    port.setSize(200, 200);
    SMovieController controller;
    ASSERT_TRUE(controller.CreateController(&port));
    EXPECT_FALSE(controller.WatchEventsWin(6, 0, 0)) << "no movie yet";
    ASSERT_EQ(controller.Open(ControllerSpec(Movie()), true), 0);
    RecordingListener listener;
    controller.SetNotify(&listener);

    // Played to its end, with no turn of the message loop: the movie has stopped running, and nobody knows yet.
    controller.Play(STime(3.95), STime(0.0));
    ASSERT_TRUE(ControllerWaitWithoutLoop([&] { return !controller.IsPlaying(); }, tf::test::kHangLimitMs));
    EXPECT_EQ(controller.GetRate(), 0x10000);
    EXPECT_FALSE(controller.WatchEventsWin(4, 1, 0)) << "a press is the bar's own";
    EXPECT_FALSE(controller.WatchEventsWin(nullptr));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"locate 40", "play 40"}));

    SMovieController::WindowMessage motion;
    motion.type = 6;
    EXPECT_TRUE(controller.WatchEventsWin(&motion));
    EXPECT_EQ(controller.GetRate(), 0);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"locate 40", "play 40", "stop", "finish"}));

    // The form that stamps the message itself.
    controller.Play(STime(3.95), STime(0.0));
    ASSERT_TRUE(ControllerWaitWithoutLoop([&] { return !controller.IsPlaying(); }, tf::test::kHangLimitMs));
    EXPECT_TRUE(controller.WatchEventsWin(6, 0, 0));
    EXPECT_EQ(controller.GetRate(), 0);
    controller.SetNotify(nullptr);
}

TEST_F(MovieControllerTest, TheBarIsPlacedAndItsPartsShown)
{
    juce::Component port;
    port.setSize(400, 300);
    SMovieController controller;
    ASSERT_TRUE(controller.CreateController(&port));
    ASSERT_EQ(controller.Open(ControllerSpec(Movie()), true), 0);
    SMovieControllerComponent& component = *controller.GetController();
    SMovieControllerView& view = *component.GetView();
    SMovieControlBar& bar = *component.GetBar();

    // A rectangle 20 pixels high is raised to 32: 16 for the movie, 16 for the bar.
    controller.PositionController(SRect(10, 10, 170, 30));
    EXPECT_EQ(controller.GetRect().Height(), 32);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(10, 10, 160, 16));
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(10, 26, 160, 16));
    controller.PositionController(SRect(0, 0, 160, 136));
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 160, 120));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(controller.IsControllerAttached());

    // The bar alone takes the lowest 8 pixels.
    controller.ShowControlBarOnly(true);
    controller.PositionController(SRect(0, 0, 160, 20));
    EXPECT_EQ(controller.GetRect().Height(), 20);
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 12, 160, 8));
    EXPECT_FALSE(view.isVisible());
    controller.ShowControlBarOnly(false);

    // Detached, the bar goes where it is told; disposing the component re-attaches it first.
    controller.PositionMovieWithDetach(SRect(0, 0, 160, 120), SRect(0, 200, 300, 216));
    EXPECT_FALSE(controller.IsControllerAttached());
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 160, 120));
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 200, 300, 16));
    controller.PositionController(SRect(0, 0, 160, 136));

    // Parts of the bar: step buttons, speaker, custom button.
    const auto shown = [&](const char* id) {
        juce::Component* child = bar.findChildWithID(id);
        return child != nullptr && child->isVisible();
    };
    EXPECT_TRUE(shown("stepBack") && shown("stepForward") && shown("speaker") && shown("position"));
    EXPECT_FALSE(shown("custom"));
    controller.ShowStepButtons(false);
    controller.ShowVolumeButton(false);
    controller.EnableCustomButton(true);
    EXPECT_FALSE(shown("stepBack") || shown("stepForward") || shown("speaker"));
    EXPECT_TRUE(shown("custom"));
    EXPECT_EQ(component.GetFlags(), SMovieControllerComponent::mcFlagSuppressStepButtons |
                                        SMovieControllerComponent::mcFlagSuppressSpeakerButton |
                                        SMovieControllerComponent::mcFlagsUseCustomButton);
    controller.SetActionFlag(SMovieControllerComponent::mcFlagSuppressStepButtons, true);
    EXPECT_TRUE(shown("stepBack"));

    controller.Show(false);
    EXPECT_FALSE(bar.isVisible());
    controller.Show(true);
    EXPECT_TRUE(bar.isVisible());
    controller.DontShowControls(true);
    EXPECT_FALSE(bar.isVisible());
    controller.Show(true);
    EXPECT_FALSE(bar.isVisible());

    // Stepping moves by pictures of the movie, then plays on.
    controller.SetTime(STime(0.0));
    controller.Step();
    EXPECT_TRUE(controller.IsPlaying());
    EXPECT_GE(controller.GetTime().GetDoubleValue(), 16 / 25.0 - 1e-6);
    controller.Stop();
    controller.FF();
    EXPECT_EQ(controller.GetRate(), 0x5000);
    controller.RR();
    EXPECT_EQ(controller.GetRate(), -0x15000);
    controller.Stop();

    // Without a movie the component shows one second again.
    controller.ClearMovie();
    EXPECT_EQ(component.GetMovie(), nullptr);
    EXPECT_EQ(component.Duration(), 44100);
}

TEST_F(MovieControllerTest, TheEngineListsItsControllersAndLetsOnePlayAtATime)
{
    SMovieEngine* engine = SMovieEngine::Get();
    SMovieController* first = engine->MakeController(7, SMovieEngine::kNoStepButtons);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine->MakeController(7, 0), first) << "the listed controller of that ID";
    SMovieController* second = engine->MakeController(9, 0);
    EXPECT_EQ(engine->GetController(9), second);
    EXPECT_EQ(engine->GetController(8), nullptr);
    EXPECT_EQ(engine->GetNextController(nullptr), first);
    EXPECT_EQ(engine->GetNextController(first), second);
    EXPECT_EQ(engine->GetNextController(second), nullptr);
    EXPECT_EQ(engine->ResolveMC(second->GetController()), second);
    EXPECT_NE(first->GetController()->GetFlags() & SMovieControllerComponent::mcFlagSuppressStepButtons, 0);

    ASSERT_EQ(first->Open(ControllerSpec(Movie()), true), 0);
    ASSERT_EQ(second->Open(ControllerSpec(Movie()), true), 0);
    RecordingListener listener;
    first->SetNotify(&listener);
    first->Play(STime(0.5), STime(0.0));
    EXPECT_TRUE(engine->IsAnybodyPlaying());
    second->Play(STime(1.0), STime(0.0));
    EXPECT_FALSE(first->IsPlaying()) << "starting one stops the other";
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(listener.heard.back(), "stop");
    engine->StopAll();
    EXPECT_FALSE(engine->IsAnybodyPlaying());
    EXPECT_EQ(engine->DoTaskNeededInMilliseconds(), 1000);
    engine->DoTask();

    engine->NotifyMovieClosed(second->GetMovie());
    EXPECT_EQ(second->GetController()->GetMovie(), nullptr);
    engine->DisposeController(first);
    EXPECT_EQ(engine->GetController(7), nullptr);
    EXPECT_EQ(engine->GetNextController(nullptr), second);
}

// RemoveAll deletes every controller the engine made and empties its list: a
// later MakeController of a listed ID makes a new controller with a component
// of its own.
TEST_F(MovieControllerTest, TheEngineRemovesAllItsControllers)
{
    SMovieEngine* engine = SMovieEngine::Get();
    SMovieController* first = engine->MakeController(7, 0);
    SMovieController* second = engine->MakeController(9, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->Open(ControllerSpec(Movie()), true), 0);
    second->Play(STime(0.5), STime(0.0));
    ASSERT_TRUE(engine->IsAnybodyPlaying());

    engine->RemoveAll();
    EXPECT_EQ(engine->GetNextController(nullptr), nullptr);
    EXPECT_EQ(engine->GetController(7), nullptr);
    EXPECT_EQ(engine->GetController(9), nullptr);
    EXPECT_FALSE(engine->IsAnybodyPlaying());
    SMovieController* again = engine->MakeController(7, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetController(), nullptr);
    EXPECT_EQ(engine->GetNextController(again), nullptr) << "the list holds the new controller alone";
}

// A controller owns its component, whose filter refers to it, and may own its
// movie: it is never copied (a copy would share both and outlive them).
TEST_F(MovieControllerTest, AControllerIsNeverCopied)
{
    EXPECT_FALSE(std::is_copy_constructible_v<SMovieController>);
    EXPECT_FALSE(std::is_copy_assignable_v<SMovieController>);
    // Another controller may show the same movie without owning it, with a component of its own.
    SMovieController original;
    ASSERT_TRUE(original.CreateController(nullptr));
    ASSERT_EQ(original.Open(ControllerSpec(Movie()), true), 0);
    ASSERT_NE(original.GetMovie(), nullptr);
    {
        SMovieController sharing(original, false);
        EXPECT_EQ(sharing.GetMovie(), original.GetMovie());
        EXPECT_EQ(sharing.GetController(), nullptr);
    }
    EXPECT_NE(original.GetMovie(), nullptr) << "the sharing controller left the movie to its owner";
}

// On the screen: a window with three controllers of the movie.
class MovieControllerOnScreen : public MovieControllerTest {
protected:
    // Whether the view shows the colour at its centre, its picture being the
    // one of the movie's time (within 0.1 s while it plays).
    static bool Shows(SMovieController& controller, const char* colour)
    {
        SMovieControllerView& view = *controller.GetController()->GetView();
        if (!view.IsCurrent(controller.IsPlaying() ? 4410 : 0) || !view.isShowing())
            return false;
        const juce::Image shot = view.createComponentSnapshot(view.getLocalBounds());
        const juce::Colour c = shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() / 2);
        const float y = 0.257f * c.getRed() + 0.504f * c.getGreen() + 0.098f * c.getBlue() + 16;
        const float u = -0.148f * c.getRed() - 0.291f * c.getGreen() + 0.439f * c.getBlue() + 128;
        const float v = 0.439f * c.getRed() - 0.368f * c.getGreen() - 0.071f * c.getBlue() + 128;
        return movietest::NearestColour(int(y), int(u), int(v)) == colour;
    }
    static juce::Component* Child(SMovieController& controller, const char* id)
    {
        return controller.GetController()->GetBar()->findChildWithID(id);
    }
};

TEST_F(MovieControllerOnScreen, PlayStopLocateFollowAndOneAtATime)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    juce::Component port;
    port.setSize(520, 160);
    port.setOpaque(true);
    port.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    port.setTopLeftPosition(30, 30);
    port.setVisible(true);
    const auto shoot = [&](const char* name) { tf::test::SaveScreenshot(port, name); };

    // The leader, and a follower one second ahead (not the engine's: its play does not stop the leader).
    SMovieController leader;
    ASSERT_TRUE(leader.CreateController(&port));
    ASSERT_EQ(leader.Open(ControllerSpec(Movie()), true), 0);
    leader.PositionController(SRect(0, 0, 160, 136));
    SMovieController follower;
    ASSERT_TRUE(follower.CreateController(&port));
    ASSERT_EQ(follower.Open(ControllerSpec(Movie()), true), 0);
    follower.PositionController(SRect(170, 0, 330, 136));
    follower.SetSlaveOn(true);
    follower.SetSlaveOffset(STime(1.0));
    leader.SetNotify(&follower);

    ASSERT_TRUE(tf::test::PumpUntil([&] { return Shows(leader, "red") && Shows(follower, "red"); }))
        << "first pictures";

    // Locate: the leader at 1.2 s shows green, the follower at 2.2 s blue.
    leader.SetTime(STime(1.2));
    EXPECT_NEAR(follower.GetTime().GetDoubleValue(), 2.2, 1e-3);
    const bool located = tf::test::PumpUntil([&] { return Shows(leader, "green") && Shows(follower, "blue"); });
    if (!located)
        shoot("movie_controller_locate");
    EXPECT_TRUE(located);

    // Play with a click on the leader's play button from 1.8 s: both run, the
    // pictures move on to blue and white.
    leader.SetTime(STime(1.8));
    tf::test::UiScript script;
    script.Click(input, *Child(leader, "play"));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && leader.IsPlaying(); }));
    EXPECT_TRUE(follower.IsPlaying());
    const bool moved = tf::test::PumpUntil([&] { return Shows(leader, "blue") && Shows(follower, "white"); });
    if (!moved)
        shoot("movie_controller_play");
    EXPECT_TRUE(moved);

    // Stop with a click on the same button: both stop, a second apart.
    tf::test::UiScript stop;
    stop.Click(input, *Child(leader, "play"));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return stop.Done() && !leader.IsPlaying(); }));
    EXPECT_FALSE(follower.IsPlaying());
    const double stoppedAt = leader.GetTime().GetDoubleValue();
    EXPECT_GE(stoppedAt, 2.0);
    EXPECT_NEAR(follower.GetTime().GetDoubleValue() - stoppedAt, 1.0, 0.1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_NEAR(leader.GetTime().GetDoubleValue(), stoppedAt, 1e-6) << "stopped means stopped";

    // Locate back: the picture follows.
    leader.SetTime(STime(0.5));
    const bool back = tf::test::PumpUntil([&] { return Shows(leader, "red") && Shows(follower, "green"); });
    if (!back)
        shoot("movie_controller_locate_back");
    EXPECT_TRUE(back);

    // Two controllers of the engine: a click on one's play stops the other.
    SMovieController* first = SMovieEngine::Get()->MakeController(1, 0);
    SMovieController* second = SMovieEngine::Get()->MakeController(2, 0);
    ASSERT_EQ(first->Open(ControllerSpec(Movie()), true), 0);
    ASSERT_EQ(second->Open(ControllerSpec(Movie()), true), 0);
    first->PositionController(&port);
    second->PositionController(&port);
    first->PositionController(SRect(340, 0, 420, 76));
    second->PositionController(SRect(430, 0, 510, 76));
    first->Play(STime(0.0), STime(0.0));
    ASSERT_TRUE(first->IsPlaying());
    tf::test::UiScript other;
    other.Click(input, *Child(*second, "play"));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return other.Done() && second->IsPlaying(); }));
    EXPECT_FALSE(first->IsPlaying());
    second->Stop();
    shoot("movie_controllers");
    SMovieEngine::Destroy();
}

} // namespace
