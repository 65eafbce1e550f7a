/*
 * Checks how a tree of media controllers passes play, stop and position orders between members and
 * groups, how a sound engine announces its transport, and how a video player and a playback clock
 * keep time. The fakes replace media and clocks with a plain time and a flag, and some log the
 * calls that reach them, so a test can compare the exact order of events. An order given to one
 * member climbs to its group, whose override updates the fake state before the base class turns to
 * the other members. Tests set `m_Time` directly to let time pass without an order.
 */
#include "BroadcastTestSupport.h"
#include "SMediaController.h"
#include "SPlaybackControl.h"
#include "SSoundEngineBase.h"
#include "STimer.h"
#include "SVideoPlayerBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A player with its own clock: records the engine calls it receives.
class TestPlayer : public SMediaController {
public:
    explicit TestPlayer(std::vector<std::string>* log = nullptr, std::string name = "p")
        : SMediaController(kMediaControllerMovie), m_Log(log), m_Name(std::move(name))
    {
    }
    STime GetLength() override { return STime(100.0); }
    STime GetTime() override { return m_Time; }
    bool IsPlaying() override { return m_bPlaying; }
    void PlayEngine() override
    {
        m_bPlaying = true;
        Note("play");
    }
    void SetTimeEngine(const STime& t, bool) override
    {
        m_Time = t;
        Note("time " + std::to_string(t.GetDoubleValue()));
    }
    void StopEngine() override
    {
        m_bPlaying = false;
        Note("stop");
    }
    STime m_Time;
    bool m_bPlaying = false;

private:
    void Note(const std::string& what)
    {
        if (m_Log != nullptr)
            m_Log->push_back(m_Name + " " + what);
    }
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// A group whose play state is its own flag, like an engine.
class TestGroup : public SMediaGroup {
public:
    TestGroup() : SMediaGroup(kMediaControllerSoundEngine) {}
    STime GetLength() override { return STime(100.0); }
    STime GetTime() override { return m_Time; }
    bool IsPlaying() override { return m_bPlaying; }
    using SMediaGroup::PlayEngine;
    using SMediaGroup::SetTimeEngine;
    using SMediaGroup::StopEngine;
    // The flag is set before the base class passes the order on, so a member that asks the group
    // during the call sees it playing. The using declarations above keep the overloads without
    // `except` visible, which these overrides would otherwise hide.
    void PlayEngine(SMediaController* except) override
    {
        m_bPlaying = true;
        SMediaGroup::PlayEngine(except);
    }
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override
    {
        m_Time = t;
        SMediaGroup::SetTimeEngine(t, except, force);
    }
    void StopEngine(SMediaController* except) override
    {
        m_bPlaying = false;
        SMediaGroup::StopEngine(except);
    }
    STime m_Time;
    bool m_bPlaying = false;
};

class MediaTreeTest : public ::testing::Test {
protected:
    // The manager is a shared object that would carry over into the next test. The controllers are
    // locals of the test body, so they are gone before it is destroyed here.
    void TearDown() override { SMediaMgr::Destroy(); }
};

TEST_F(MediaTreeTest, OnlyOneMemberOfTheManagerPlays)
{
    TestGroup first, second;
    SMediaMgr::Get()->AddSubController(&first);
    SMediaMgr::Get()->AddSubController(&second);
    EXPECT_TRUE(first.Play());
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_TRUE(second.Play());
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_TRUE(second.Stop());
    EXPECT_FALSE(second.IsPlaying());
}

TEST_F(MediaTreeTest, SetTimeClampsAndSkipsTheCurrentTime)
{
    std::vector<std::string> log;
    TestPlayer player(&log);
    EXPECT_TRUE(player.SetTime(STime(-3.0), false));
    EXPECT_EQ(player.GetTime(), STime(0.0));
    log.clear();
    // The clamped call above left the player at 0, so this one succeeds without reaching the
    // engine. The forced call below, with the same time, does reach it.
    EXPECT_TRUE(player.SetTime(STime(0.0), false));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(player.SetTime(STime(0.0), true));
    EXPECT_EQ(log, std::vector<std::string>{"p time 0.000000"});
    log.clear();
    EXPECT_TRUE(player.Stop()); // not playing: nothing happens
    EXPECT_TRUE(log.empty());
}

TEST_F(MediaTreeTest, AGroupDrivesItsMembersTogether)
{
    std::vector<std::string> log;
    TestGroup group;
    TestPlayer a(&log, "a"), b(&log, "b");
    group.m_Time = STime(5.0);
    group.AddSubController(&a);
    group.AddSubController(&a); // no duplicate
    EXPECT_EQ(group.NumberControllers(), 1u);
    EXPECT_EQ(a.GetTime(), STime(5.0));
    group.AddSubController(&b);
    log.clear();

    // Playing one member climbs to the group, which starts the others.
    EXPECT_TRUE(a.Play());
    EXPECT_TRUE(group.IsPlaying());
    // The order is part of the check: the group starts `b` and leaves out `a`, which starts last.
    // One entry per player shows that the order does not come back down to `a`.
    EXPECT_EQ(log, (std::vector<std::string>{"b play", "a play"}));

    // Adding a member to a playing group stops the group and positions the
    // new member at the group's time.
    TestPlayer c(&log, "c");
    log.clear();
    group.AddSubController(&c);
    EXPECT_FALSE(group.IsPlaying());
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(c.GetTime(), STime(5.0));

    // Positioning a member positions the group and the other members.
    EXPECT_TRUE(b.SetTime(STime(7.0), false));
    EXPECT_EQ(group.GetTime(), STime(7.0));
    EXPECT_EQ(a.GetTime(), STime(7.0));
    EXPECT_EQ(c.GetTime(), STime(7.0));
}

TEST_F(MediaTreeTest, MembersAlwaysDetach)
{
    auto group = std::make_unique<TestGroup>();
    auto member = std::make_unique<TestPlayer>();
    TestPlayer other;
    group->AddSubController(member.get());
    group->AddSubController(&other);
    // Destroying a member has to take it out of the group's list, or the group would keep a
    // pointer to a dead object.
    member.reset();
    ASSERT_EQ(group->NumberControllers(), 1u);
    EXPECT_EQ(group->GetSubController(0), &other);
    // The other way round: the group goes first and must clear the link held by `other`, which
    // lives on.
    group.reset();
    EXPECT_EQ(other.GetSuperController(), nullptr);

    // The manager keeps duplicates; a destroyed member leaves no entry.
    {
        // The inner scope destroys `engine` while the manager lists it twice, so removing just the
        // first match would not be enough.
        TestGroup engine;
        SMediaMgr::Get()->AddSubController(&engine);
        SMediaMgr::Get()->AddSubController(&engine);
        EXPECT_EQ(SMediaMgr::Get()->NumberControllers(), 2u);
    }
    EXPECT_EQ(SMediaMgr::Get()->NumberControllers(), 0u);

    // Moving a member with notify leaves the former superior.
    TestGroup from, to;
    TestPlayer moved;
    from.AddSubController(&moved);
    moved.SetSuperController(&to, true);
    EXPECT_EQ(from.NumberControllers(), 0u);
    EXPECT_EQ(to.NumberControllers(), 1u);
    EXPECT_EQ(moved.GetSuperController(), &to);
}

TEST_F(MediaTreeTest, SlaveOffset)
{
    TestPlayer player;
    player.m_Time = STime(10.0);
    player.SetSlaveOffset(STime(-2.0));
    EXPECT_EQ(player.GetTimeWithSlaveOffset(), STime(8.0));
    // A negative offset shifts the player's own time, 10 - 2 = 8, but leaves a time passed in
    // unchanged: 3 stays 3. A positive offset does shift it: 3 + 2 = 5.
    EXPECT_EQ(player.GetTimeWithSlaveOffset(STime(3.0)), STime(3.0));
    player.SetSlaveOffset(STime(2.0));
    EXPECT_EQ(player.GetTimeWithSlaveOffset(STime(3.0)), STime(5.0));
}

// An engine node with a clock the test sets.
class TestEngine : public SSoundEngineBase {
public:
    TestEngine() : SSoundEngineBase(kMediaControllerSoundEngine, STime(-1.0)) {}
    STime GetLength() override { return m_projectLength; }
    STime GetTime() override { return m_Time; }
    bool IsPlaying() override { return m_bPlaying; }
    using SSoundEngineBase::PlayEngine;
    using SSoundEngineBase::SetTimeEngine;
    using SSoundEngineBase::StopEngine;
    void PlayEngine(SMediaController* except) override
    {
        m_bPlaying = true;
        SSoundEngineBase::PlayEngine(except);
    }
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override
    {
        m_Time = t;
        SSoundEngineBase::SetTimeEngine(t, except, force);
    }
    void StopEngine(SMediaController* except) override
    {
        m_bPlaying = false;
        SSoundEngineBase::StopEngine(except);
    }
    STime m_Time;
    bool m_bPlaying = false;
};

// Records messages 18, 19 and 20 with the time they carry.
class TransportListener : public SMessageListener {
public:
    std::vector<std::string> log;

protected:
    // `param1` is read as a time only for the two position messages; 18 is logged without touching
    // it. Returning true lets the delivery go on.
    bool OnMessage(int32_t message, SMessageId*, void* param1, void*) override
    {
        if (message == kMsgPlayStateChanged)
            log.push_back("18");
        else if (message == kMsgPlayheadPosChanged || message == kMsgPlayheadLocate)
            log.push_back(std::to_string(message) + " " +
                          std::to_string(static_cast<STime*>(param1)->GetDoubleValue()));
        return true;
    }
};

class SoundEngineBaseTest : public BroadcastTest {
protected:
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
};

TEST_F(SoundEngineBaseTest, EachTickAnnouncesOnlyWhatChanged)
{
    TestEngine engine;
    EXPECT_EQ(engine.GetSyncPeriod(), STime(30.0));
    TransportListener listener;
    engine.OnPeriodicalAction();
    Tick();
    EXPECT_TRUE(listener.log.empty());

    EXPECT_TRUE(engine.Play());
    engine.OnPeriodicalAction(); // queues 18
    EXPECT_TRUE(listener.log.empty());
    Tick();
    EXPECT_EQ(listener.log, std::vector<std::string>{"18"});
    listener.log.clear();
    engine.OnPeriodicalAction();
    Tick();
    EXPECT_TRUE(listener.log.empty());

    // Moves the clock by hand, as running media would. Message 19 arrives without a tick, unlike
    // 18 above, and an unchanged time on the next call adds nothing.
    engine.m_Time = STime(1.5);
    engine.OnPeriodicalAction();
    EXPECT_EQ(listener.log, std::vector<std::string>{"19 1.500000"});
    listener.log.clear();
    engine.OnPeriodicalAction();
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(SoundEngineBaseTest, PositioningAnnouncesTheMoveAndTheLocate)
{
    TestEngine engine;
    TransportListener listener;
    EXPECT_TRUE(engine.SetTime(STime(2.0), false));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"19 2.000000", "20 2.000000"}));
    listener.log.clear();
    // To the current time without force: only the locate.
    EXPECT_TRUE(engine.SetTime(STime(2.0), false));
    EXPECT_EQ(listener.log, std::vector<std::string>{"20 2.000000"});

    EXPECT_FALSE(engine.HasPlayStop());
    // A stop at 0 does not count as a stop, while 4 does. Clearing puts back -1, the mark for
    // none.
    engine.SetPlayStop(STime(0.0));
    EXPECT_FALSE(engine.HasPlayStop());
    engine.SetPlayStop(STime(4.0));
    EXPECT_TRUE(engine.HasPlayStop());
    engine.ClearPlayStop();
    EXPECT_EQ(engine.GetPlayStop(), STime(-1.0));

    // Near the end, a restart goes back to the project's start.
    engine.SetProjectLength(STime(10.0));
    engine.SetProjectOffset(STime(1.0));
    // With a length of 10, a time of 9.95 is close enough to the end to jump back to the offset of
    // 1.0, while 9.8 is left alone. The margin before 10 therefore lies between 0.05 and 0.2 s.
    engine.m_Time = STime(9.95);
    engine.CheckForRestart();
    EXPECT_EQ(engine.GetTime(), STime(1.0));
    engine.m_Time = STime(9.8);
    engine.CheckForRestart();
    EXPECT_EQ(engine.GetTime(), STime(9.8));
}

// A video player whose media is a clock of the test: it records the media
// calls it gets.
class TestVideoPlayer : public SVideoPlayerBase {
public:
    STime GetMediaLength() override { return m_Length; }
    void ClearDelay() override { m_Delay = STime(-1.0); }
    // A delay from 0 upwards counts as running, so -1 stands for none.
    bool IsDelaying() override { return m_Delay >= STime(0.0); }
    // Only notes the delay. No timer runs, so the test ends it by hand with `ClearDelay` and
    // `DelayCompleted`.
    void StartDelay(const STime& delay) override
    {
        m_Delay = delay;
        m_Log.push_back("delay " + std::to_string(delay.GetDoubleValue()));
    }
    STime GetMediaTime() override { return m_MediaTime; }
    bool IsMediaPlaying() override { return m_bPlaying; }
    // Logs the media time at the moment of starting, which shows that the position was set before
    // play.
    void PlayMedia() override
    {
        m_bPlaying = true;
        m_Log.push_back("play " + std::to_string(m_MediaTime.GetDoubleValue()));
    }
    void StopMedia() override
    {
        m_bPlaying = false;
        m_Log.push_back("stop");
    }
    void SetMediaTime(const STime& t, bool) override { m_MediaTime = t; }

    STime m_Length = STime(20.0);
    STime m_MediaTime;
    STime m_Delay = STime(-1.0);
    bool m_bPlaying = false;
    std::vector<std::string> m_Log;
};

// A master that plays on the test's word and remembers being asked to play after a preroll.
class TestMaster : public TestGroup {
public:
    // Counts the request but does not start the group, so the master's play flag stays in the
    // test's hands.
    void PlayAfterPreroll() override { ++m_Prerolls; }
    int m_Prerolls = 0;
};

TEST_F(MediaTreeTest, AVideoPlayerWaitsForItsStartOffsetAndFollowsItsMaster)
{
    TestMaster master;
    TestVideoPlayer player;
    master.AddSubController(&player);
    EXPECT_EQ(player.GetType(), kMediaControllerMovie);
    EXPECT_EQ(player.GetDriftTolerance(), STime(2.0 / 30.0));
    EXPECT_EQ(player.GetSuperController(), &master);
    player.SetStartOffset(STime(5.0));

    // Before the video begins: a delay until it does, and the master plays after its preroll.
    master.m_Time = STime(2.0);
    EXPECT_EQ(player.GetTime(), STime(2.0));
    player.PlayEngine();
    // The wait is 5 - 2 = 3 s. `IsPlaying` is already true below although the media stands still,
    // because a running delay counts as playing.
    EXPECT_EQ(player.m_Log, std::vector<std::string>{"delay 3.000000"});
    EXPECT_EQ(master.m_Prerolls, 1);
    EXPECT_FALSE(player.IsMediaPlaying());
    EXPECT_TRUE(player.IsPlaying());
    // The delay runs out with the master at 5.5 s: the media plays from 0.5 s.
    master.m_Time = STime(5.5);
    player.m_Log.clear();
    // Cleared first, so that the player is no longer delaying when it handles the end of the wait.
    // The media then starts at 5.5 - 5 = 0.5.
    player.ClearDelay();
    player.DelayCompleted();
    EXPECT_EQ(player.m_Log, std::vector<std::string>{"play 0.500000"});
    EXPECT_EQ(player.GetTime(), STime(5.5));

    // Positioned while the master plays: before the offset it waits again, after it plays from there.
    master.m_bPlaying = true;
    player.m_Log.clear();
    // 3 lies before the offset, so the media goes back to 0 and waits 5 - 3 = 2 s. At 7 it starts
    // from 7 - 5 = 2. In both cases a stop comes first.
    player.SetTimeEngine(STime(3.0), false);
    EXPECT_EQ(player.m_MediaTime, STime(0.0));
    EXPECT_EQ(player.m_Log, (std::vector<std::string>{"stop", "delay 2.000000"}));
    player.m_Log.clear();
    player.SetTimeEngine(STime(7.0), false);
    EXPECT_EQ(player.m_MediaTime, STime(2.0));
    EXPECT_EQ(player.m_Log, (std::vector<std::string>{"stop", "play 2.000000"}));
    EXPECT_EQ(player.GetLength(), STime(25.0));

    // Drift beyond two frames is corrected, within them left alone.
    master.m_Time = STime(7.5);
    // The tolerance is 2/30, about 0.067 s. The media belongs at 7.5 - 5 = 2.5, so 2.45 is 0.05
    // off and stays. With the master at 8 it belongs at 3, is 0.55 off and is moved there.
    player.m_MediaTime = STime(2.45);
    EXPECT_FALSE(player.DriftSync());
    master.m_Time = STime(8.0);
    EXPECT_TRUE(player.DriftSync());
    EXPECT_EQ(player.m_MediaTime, STime(3.0));
    // Past the video's end the master's time is clamped to its length.
    player.StopEngine();
    EXPECT_FALSE(player.IsPlaying());
    player.m_MediaTime = STime(0.0);
    master.m_Time = STime(30.0);
    EXPECT_EQ(player.GetTime(), STime(25.0));

    // A player destroyed while its master plays leaves it, and the master stops.
    auto dying = std::make_unique<TestVideoPlayer>();
    master.AddSubController(dying.get());
    // Set again here, because adding a member to a playing group stops the group.
    master.m_bPlaying = true;
    dying.reset();
    EXPECT_EQ(master.NumberControllers(), 1u);
    EXPECT_FALSE(master.IsPlaying());
}

TEST_F(MediaTreeTest, AVideoPlayerUnderTheMediaManagerHasNoMaster)
{
    TestVideoPlayer player;
    SMediaMgr::Get()->AddSubController(&player);
    EXPECT_EQ(player.GetSuperController(), nullptr);
    // With no master, media at 0 gives -1, while 1.5 is returned as it is.
    EXPECT_EQ(player.GetTime(), STime(-1.0));
    player.m_MediaTime = STime(1.5);
    EXPECT_EQ(player.GetTime(), STime(1.5));
    player.m_MediaTime = STime(0.0);
    player.PlayEngine();
    EXPECT_EQ(player.m_Log, std::vector<std::string>{"play 0.000000"});
}

TEST(PlaybackControlTest, TheClockLoopsAtTheEndOrStopsAtTheStopTime)
{
    double now = 0.0;
    // The clock reads milliseconds from this function, so adding 1000 to `now` passes one second
    // without waiting.
    STimer::SetTimeSource([&now] { return now; });
    SPlaybackControl clock;
    EXPECT_EQ(clock.GetTimeEnd(), STime(10000.0));
    EXPECT_EQ(clock.GetTimeStop(), STime(10000.0));
    clock.SetTimeEnd(STime(2.0));
    clock.SetTimeLoopStart(STime(0.5));
    clock.SetLoopPlayback(true);
    clock.PlayStart();
    now += 1000.0;
    // Play began at the loop start: 0.5 + 1.0 = 1.5. Another 0.6 s gives 2.1, past the end at 2.0,
    // and the clock goes back to exactly 0.5; the extra 0.1 is dropped.
    EXPECT_EQ(clock.GetTimeCurrent(), STime(1.5));
    now += 600.0;
    EXPECT_EQ(clock.GetTimeCurrent(), STime(0.5));
    EXPECT_TRUE(clock.IsPlaying());

    // Without looping, the stop time before the end stops the clock.
    clock.SetLoopPlayback(false);
    clock.SetTimeCurrent(STime(0.0));
    clock.SetTimeStop(STime(1.0));
    now += 1200.0;
    // At 1.2 the clock is past its stop time of 1.0. It stops where this is noticed, at 1.2, and
    // is not put back to 1.0.
    clock.Idle();
    EXPECT_FALSE(clock.IsPlaying());
    EXPECT_EQ(clock.GetTimeCurrent(), STime(1.2));
    // Stopped, the time stands.
    now += 5000.0;
    EXPECT_EQ(clock.GetTimeCurrent(), STime(1.2));
    clock.ClearTimeStop();
    EXPECT_EQ(clock.GetTimeStop(), STime(2.0));
    // The function refers to the local `now`, so it has to be replaced before the test returns.
    STimer::SetTimeSource({});
}

} // namespace
