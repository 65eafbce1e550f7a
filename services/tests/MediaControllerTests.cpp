#include "BroadcastTestSupport.h"
#include "SMediaController.h"
#include "SSoundEngineBase.h"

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
    member.reset();
    ASSERT_EQ(group->NumberControllers(), 1u);
    EXPECT_EQ(group->GetSubController(0), &other);
    group.reset();
    EXPECT_EQ(other.GetSuperController(), nullptr);

    // The manager keeps duplicates; a destroyed member leaves no entry.
    {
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
    engine.SetPlayStop(STime(0.0));
    EXPECT_FALSE(engine.HasPlayStop());
    engine.SetPlayStop(STime(4.0));
    EXPECT_TRUE(engine.HasPlayStop());
    engine.ClearPlayStop();
    EXPECT_EQ(engine.GetPlayStop(), STime(-1.0));

    // Near the end, a restart goes back to the project's start.
    engine.SetProjectLength(STime(10.0));
    engine.SetProjectOffset(STime(1.0));
    engine.m_Time = STime(9.95);
    engine.CheckForRestart();
    EXPECT_EQ(engine.GetTime(), STime(1.0));
    engine.m_Time = STime(9.8);
    engine.CheckForRestart();
    EXPECT_EQ(engine.GetTime(), STime(9.8));
}

} // namespace
