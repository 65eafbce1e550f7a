#include "SBitFlags.h"
#include "SCharBuf.h"
#include "SHistoryMgr.h"
#include "STimer.h"
#include "SVolumeConv.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SBitFlags, MasksAndBits)
{
    SBitFlags f(6);
    EXPECT_TRUE(f.IsFlagSet(2));
    EXPECT_FALSE(f.IsFlagSet(3));
    EXPECT_TRUE(f.IsAnyFlagSet(3));
    EXPECT_FALSE(f.IsAnyFlagSet(8));
    EXPECT_TRUE(f.IsFlagSet(0));
    EXPECT_FALSE(f.SetFlag(4, true));
    EXPECT_TRUE(f.SetFlag(1, true));
    EXPECT_EQ(f.GetFlags(), 7u);
    EXPECT_TRUE(f.ClearFlag(1));
    EXPECT_FALSE(f.ClearFlag(1));
    EXPECT_TRUE(f.ToggleFlag(6));
    EXPECT_TRUE(f.AreAllFlagsClear());
    f = 1;
    EXPECT_TRUE(f.ToggleFlag(3));
    EXPECT_EQ(f.GetFlags(), 3u);
    EXPECT_TRUE(f.IsBitSet(33)); // bit 1
    EXPECT_FALSE(f.IsBitSet(34));
    EXPECT_TRUE(f.SetBit(63, true));
    EXPECT_EQ(static_cast<uint32_t>(f), 0x80000003u);
    EXPECT_TRUE(f.ToggleBit(0));
    EXPECT_TRUE(f.ClearBit(31));
    EXPECT_EQ(f.GetFlags(), 2u);
}

// SetFlag is the one virtual change: SetBit and ClearFlag reach an override.
class SLoggingFlags : public SBitFlags {
public:
    bool SetFlag(uint32_t mask, bool on) override
    {
        calls.push_back(mask);
        return SBitFlags::SetFlag(mask, on);
    }
    std::vector<uint32_t> calls;
};

TEST(SBitFlags, ChangesReachTheVirtualSetter)
{
    SLoggingFlags f;
    f.SetBit(2, true);
    f.ClearFlag(4);
    f.ToggleFlag(1); // direct, not through SetFlag
    EXPECT_EQ(f.calls, (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(f.GetFlags(), 1u);
}

class SNamedItem : public SHistoryItem {
public:
    SNamedItem(std::string n, std::vector<std::string>* destroyed) : name(std::move(n)), m_pDestroyed(destroyed) {}
    ~SNamedItem() override { m_pDestroyed->push_back(name); }
    std::string name;

private:
    std::vector<std::string>* m_pDestroyed;
};

class STestHistory : public SHistoryMgr {
public:
    // The items report to a member of this class: destroy them while it exists.
    ~STestHistory() override { ClearHistory(); }
    void Add(const std::string& name) { AddItem(std::make_unique<SNamedItem>(name, &destroyed)); }
    std::string Previous() { return Name(MovePrevious()); }
    std::string Next() { return Name(MoveNext()); }
    std::string Current() const { return Name(GetCurrentItem()); }
    std::unique_ptr<SHistoryItem> Pop() { return PopLastItem(); }
    static std::string Name(SHistoryItem* item) { return item ? static_cast<SNamedItem*>(item)->name : "-"; }
    std::vector<std::string> destroyed;
};

TEST(SHistoryMgr, BoundedBackAndForward)
{
    STestHistory h;
    EXPECT_FALSE(h.IsPreviousAvailable());
    EXPECT_FALSE(h.IsNextAvailable());
    EXPECT_EQ(h.Previous(), "-");
    h.SetMaximumItems(3);
    for (const char* name : {"A", "B", "C", "D"})
        h.Add(name);
    EXPECT_EQ(h.GetNumItems(), 3u);
    EXPECT_EQ(h.destroyed, std::vector<std::string>{"A"});
    EXPECT_EQ(h.Current(), "-");
    EXPECT_TRUE(h.IsPreviousAvailable());
    EXPECT_FALSE(h.IsNextAvailable());
    EXPECT_EQ(h.Previous(), "D");
    EXPECT_EQ(h.Previous(), "C");
    EXPECT_TRUE(h.IsNextAvailable());
    EXPECT_EQ(h.Next(), "D");
    EXPECT_EQ(h.Next(), "-"); // stops at the newest entry
    EXPECT_EQ(h.Current(), "D");
    EXPECT_EQ(h.Previous(), "C");
    h.Add("E");
    EXPECT_EQ(h.destroyed, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(h.GetNumItems(), 2u);
    EXPECT_EQ(h.Current(), "-");
    EXPECT_EQ(h.Previous(), "E");
    EXPECT_EQ(h.Previous(), "B");
    EXPECT_EQ(h.Previous(), "-"); // the oldest stays current
    EXPECT_EQ(h.Current(), "B");
    EXPECT_FALSE(h.IsPreviousAvailable());
}

TEST(SHistoryMgr, SingleEntryPopAndClear)
{
    STestHistory h;
    h.Add("A");
    EXPECT_TRUE(h.IsPreviousAvailable());
    EXPECT_FALSE(h.IsNextAvailable());
    EXPECT_EQ(h.Previous(), "A");
    EXPECT_FALSE(h.IsPreviousAvailable());
    EXPECT_FALSE(h.IsNextAvailable());

    // Popping the current entry hands it over undestroyed and returns to the end.
    std::unique_ptr<SHistoryItem> popped = h.Pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(STestHistory::Name(popped.get()), "A");
    EXPECT_TRUE(h.destroyed.empty());
    EXPECT_EQ(h.Current(), "-");
    EXPECT_EQ(h.GetNumItems(), 0u);
    EXPECT_FALSE(h.Pop());

    h.Add("B");
    h.Add("C");
    h.ClearHistory();
    EXPECT_EQ(h.destroyed, (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(h.IsPreviousAvailable());
}

TEST(STimer, MeasuresOnAnInjectedClock)
{
    double now = 5000.0;
    STimer timer([&now] { return now; });
    EXPECT_EQ(timer.GetElapsedMilliseconds(), 0.0);
    now += 2500.0;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds().GetDoubleValue(), 2.5);
    // Intervals beyond 2^32 ms do not wrap.
    now += 5e9;
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 5e9 + 2500.0);
    timer.MarkTime();
    now += 1.0;
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 1.0);
    STimer copy(timer);
    now += 1.0;
    EXPECT_DOUBLE_EQ(copy.GetElapsedMilliseconds(), 2.0);
}

TEST(STimer, ProcessWideSourceAndSteadyClock)
{
    static double fake = 100.0;
    STimer::SetTimeSource([] { return fake; });
    STimer timer;
    fake = 2100.0;
    EXPECT_DOUBLE_EQ(STimer::GetTickCount(), 2100.0);
    EXPECT_DOUBLE_EQ(STimer::GetTime().GetDoubleValue(), 2.1);
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds().GetDoubleValue(), 2.0);
    STimer::SetTimeSource(nullptr);

    STimer real;
    const double first = STimer::GetTickCount();
    EXPECT_GE(STimer::GetTickCount(), first);
    EXPECT_GE(real.GetElapsedMilliseconds(), 0.0);
}

TEST(SVolumeConv, Scales)
{
    EXPECT_EQ(SVolumeConv::GetActualFromDisplayScale(0.99f), 1.0f);
    EXPECT_NEAR(SVolumeConv::GetActualFromDisplayScale(1.02f), 1.0404f, 1e-6);
    EXPECT_FLOAT_EQ(SVolumeConv::GetActualFromDisplayScale(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(SVolumeConv::GetDisplayFromActualScale(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(SVolumeConv::GetDBFromActualScale(1.0f), 0.0f);
    EXPECT_NEAR(SVolumeConv::GetDBFromActualScale(0.5f), -6.0206f, 1e-4);
    EXPECT_FLOAT_EQ(SVolumeConv::GetDBFromActualScale(0.000001f), -100.0f);
    EXPECT_NEAR(SVolumeConv::GetActualFromDBScale(-6.0206f), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(SVolumeConv::GetActualFromDBScale(0.0f), 1.0f);
    EXPECT_EQ(SVolumeConv::GetDBStringFromActualScale(0.5f), u"-6.0 dB");
    EXPECT_EQ(SVolumeConv::GetDBStringFromActualScale(0.0f), u"\u221E dB");
    EXPECT_EQ(SString(SVolumeConv::GetDBJuceStringFromActualScale(0.0f, false)), u"-\u221E");
    EXPECT_EQ(SString(SVolumeConv::GetDBJuceStringFromActualScale(2.0f, true)), u"6.0 dB");
    EXPECT_EQ(SVolumeConv::GetDisplayScaleMaxLong(), 141);
    EXPECT_FLOAT_EQ(SVolumeConv::GetDisplayScaleMaxFloat(), 1.41f);
}

TEST(SCharBuf, PoolLifecycle)
{
    SCharBuf::End();
    EXPECT_EQ(SCharBuf::Buffer("x"), nullptr);
    SCharBuf::Begin();
    EXPECT_EQ(SCharBuf::Buffer(nullptr), nullptr);
    std::string source = "text";
    const char* copy = SCharBuf::Buffer(source.c_str());
    ASSERT_NE(copy, nullptr);
    source[0] = 'n';
    EXPECT_STREQ(copy, "text");
    for (size_t i = 1; i < SCharBuf::kMaxBuffers; ++i)
        ASSERT_NE(SCharBuf::Buffer("y"), nullptr) << i;
    EXPECT_EQ(SCharBuf::Buffer("full"), nullptr);
    SCharBuf::End();
    SCharBuf::Begin();
    EXPECT_NE(SCharBuf::Buffer("again"), nullptr);
    SCharBuf::End();
}

} // namespace
