#include "KiruTestSupport.h"

#include "KiruVersions.h"
#include "SPreparedVersions.h"
#include "STimeParser.h"
#include "SVersionsSearch.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <string>

using namespace kirutest;

namespace {

class KiruVersionsTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        // A worker posts its result to the message loop: JUCE drops a message
        // posted before the loop's manager exists, so make it before any search.
        juce::MessageManager::getInstance();
        m_SavedRate = STimeParser::GetActualFrameRate();
        STimeParser::SetActualFrameRate(30);
        Parse(Gen::FileXML({
            // Three beginnings; only A and C reach 12 s.
            MakeCue(1, "Starts",
                    {{"Main A", 4, kBeg, {2}},
                     {"body", 4, 0, {3}},
                     {"end", 4, kEnd, {}},
                     {"Main B", 5, kBeg, {5}},
                     {"b end", 5, kEnd, {}},
                     {"Main C", 4, kBeg, {2}}}),
            MakeCue(2, "Loop", {{"Vamp", 4, kBeg, {2}}, {"turn", 4, 0, {1, 3}}, {"out", 4, kEnd, {}}}),
            MakeCue(3, "Fixed", {{"Sting", 3, kBeg | kFixed, {2}}, {"tail", 3, kEnd, {}}}),
        }));
        m_Starts = Cue("1");
        m_Loop = Cue("2");
        m_Fixed = Cue("3");
    }
    void TearDown() override
    {
        SPreparedVersions::Clear();
        STimeParser::SetActualFrameRate(m_SavedRate);
    }

    // Runs the message loop until done holds (at most a minute, which bounds a hang).
    static bool PumpUntil(const std::function<bool()>& done)
    {
        auto* messages = juce::MessageManager::getInstance();
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < until)
            messages->runDispatchLoopUntil(5);
        return done();
    }

    std::unique_ptr<SCueBlockingInfo> m_Starts, m_Loop, m_Fixed;

private:
    int32_t m_SavedRate = 0;
};

} // namespace

TEST_F(KiruVersionsTest, OneVersionPerBeginningThatFits)
{
    KiruVersions versions;
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 2);
    const char* const names[] = {"Main A", "Main C"};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(versions.VersionName(i).ToUTF8(), names[i]);
        EXPECT_EQ(versions.VersionLength(i), STime(12.0));
        EXPECT_EQ(versions.VersionLengthString(i).ToUTF8(), "00:00:12:00");
        EXPECT_EQ(versions.VersionDescription(i).ToUTF8(), std::string(names[i]) + " is 00:00:12:00 in length.");
        ASSERT_NE(versions.ReturnVersion(i), nullptr);
        EXPECT_EQ(SlotBlocks(*versions.ReturnVersion(i)), (std::vector<int32_t>{i == 0 ? 1 : 6, 2, 3}));
    }
    // B fits 10 s alone.
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionName(0).ToUTF8(), "Main B");
    // An upper bound widens the window: (9.5, 12.5] holds all three.
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(12.5)), 3);

    // A beginning that is not lengthable gives the cue in its order at any length.
    ASSERT_EQ(versions.GetVersions(m_Fixed.get(), STime(40.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionLength(0), STime(6.0));
}

TEST_F(KiruVersionsTest, OutOfRangeAndEmpty)
{
    KiruVersions versions;
    versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    EXPECT_EQ(versions.ReturnVersion(-1), nullptr);
    EXPECT_EQ(versions.ReturnVersion(2), nullptr);
    EXPECT_TRUE(versions.VersionName(2).IsEmpty());
    EXPECT_EQ(versions.VersionLength(-1), STime(0.0));
    EXPECT_EQ(versions.VersionLengthString(5).ToUTF8(), "00:00:00:00");

    EXPECT_EQ(versions.GetVersions(nullptr, STime(12.0), STime(0.0)), 0);
    EXPECT_EQ(versions.GetNumVersions(), 0);
    SCueBlockingInfo unbound;
    EXPECT_EQ(versions.GetVersions(&unbound, STime(12.0), STime(0.0)), 0);
    versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    versions.KillVersions();
    EXPECT_EQ(versions.GetNumVersions(), 0);
}

TEST_F(KiruVersionsTest, LoopVersionsAreDescribedAsLoops)
{
    KiruVersions versions;
    versions.SetLoopMode(true);
    ASSERT_EQ(versions.GetVersions(m_Loop.get(), STime(8.0), STime(0.0)), 1);
    EXPECT_TRUE(versions.ReturnVersion(0)->GetLoopMode());
    EXPECT_EQ(versions.VersionDescription(0).ToUTF8(), "Vamp Loop is 00:00:08:00 in length.");
    versions.SetLoopMode(false);
    EXPECT_EQ(versions.GetVersions(m_Loop.get(), STime(8.0), STime(0.0)), 0);
}

TEST_F(KiruVersionsTest, CopiesCloneTheEngines)
{
    auto versions = std::make_unique<KiruVersions>();
    versions->SetLoopMode(true);
    versions->GetVersions(m_Loop.get(), STime(8.0), STime(0.0));
    {
        const KiruVersions copy(*versions);
        EXPECT_TRUE(copy.GetLoopMode());
        ASSERT_EQ(copy.GetNumVersions(), 1);
        EXPECT_NE(copy.ReturnVersion(0), versions->ReturnVersion(0));
        EXPECT_EQ(SlotBlocks(*copy.ReturnVersion(0)), SlotBlocks(*versions->ReturnVersion(0)));
    }
    EXPECT_EQ(versions->VersionLength(0), STime(8.0));

    KiruVersions assigned;
    assigned.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    assigned = *versions;
    versions.reset();
    ASSERT_EQ(assigned.GetNumVersions(), 1);
    EXPECT_EQ(assigned.VersionName(0).ToUTF8(), "Vamp");
}

// A search made ahead on a worker, over its own copy of the cue, is handed to
// the message thread and taken there by the search of the same cue and window:
// the versions are those the search here gives, pointed at this cue. Each
// window asked is searched until one gives versions.
TEST_F(KiruVersionsTest, ASearchMadeAheadOnAWorkerIsTakenByTheSearchOfTheSameCueAndWindow)
{
    SVersionsSearch search;
    int done = 0;
    // Nothing fits 30 s; 12 s gives two versions; 10 s is not searched.
    ASSERT_TRUE(search.Start(*m_Starts, false,
                             {{STime(30.0), STime(0.0)}, {STime(12.0), STime(0.0)}, {STime(10.0), STime(0.0)}},
                             [&] { ++done; }));
    EXPECT_TRUE(search.IsPending());
    ASSERT_TRUE(PumpUntil([&] { return done > 0; }));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(search.IsPending());
    EXPECT_EQ(SPreparedVersions::Count(), 2u);

    KiruVersions versions;
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(30.0), STime(0.0)), 0);
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(versions.VersionName(i).ToUTF8(), i == 0 ? "Main A" : "Main C");
        EXPECT_EQ(versions.VersionLength(i), STime(12.0));
        EXPECT_EQ(versions.ReturnVersion(i)->GetBlocking(), m_Starts.get());
        EXPECT_EQ(SlotBlocks(*versions.ReturnVersion(i)), (std::vector<int32_t>{i == 0 ? 1 : 6, 2, 3}));
    }
    // Taken as often as asked (a document's element of the same cue takes it too).
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 2);
}

// What is taken is the result made ahead, not a search made again, and only
// for the blocks it was made for: a result of another length under this
// window is taken as it stands; once a block changed, the cue is searched.
TEST_F(KiruVersionsTest, APreparedResultIsTakenOnlyForTheBlocksItWasMadeFor)
{
    auto tenSeconds = std::make_shared<KiruVersions>();
    ASSERT_EQ(tenSeconds->Search(m_Starts.get(), STime(10.0), STime(0.0)), 1);
    SPreparedVersions::Entry entry;
    entry.form = m_Starts->GetSearchForm();
    entry.length = STime(12.0);
    entry.upper = STime(0.0);
    entry.versions = tenSeconds;
    std::vector<SPreparedVersions::Entry> entries;
    entries.push_back(std::move(entry));
    SPreparedVersions::Put(std::move(entries), this);

    KiruVersions versions;
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionName(0).ToUTF8(), "Main B");
    // Another window, or the loop mode, is searched.
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(12.5)), 3);
    versions.SetLoopMode(true);
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 0);
    versions.SetLoopMode(false);
    // "body" may end the cue now: the blocks differ from those searched ahead.
    ASSERT_TRUE(m_Starts->Get(2)->SetEnding(true));
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 2);
    SPreparedVersions::ClearFrom(this);
    EXPECT_EQ(SPreparedVersions::Count(), 0u);
}

// The last search asked for wins: a newer Start drops the older one, whose
// end is never told; a cancelled search tells nothing and leaves nothing.
TEST_F(KiruVersionsTest, ANewerSearchAheadDropsTheOlderOne)
{
    SVersionsSearch search;
    int older = 0, newer = 0;
    ASSERT_TRUE(search.Start(*m_Starts, false, {{STime(12.0), STime(0.0)}}, [&] { ++older; }));
    ASSERT_TRUE(search.Start(*m_Starts, false, {{STime(10.0), STime(0.0)}}, [&] { ++newer; }));
    ASSERT_TRUE(PumpUntil([&] { return newer > 0; }));
    // Whatever the older one posted is dropped with it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(older, 0);
    KiruVersions versions;
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionName(0).ToUTF8(), "Main B");

    int cancelled = 0;
    ASSERT_TRUE(search.Start(*m_Loop, true, {{STime(8.0), STime(0.0)}}, [&] { ++cancelled; }));
    search.Cancel();
    EXPECT_FALSE(search.IsPending());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(cancelled, 0);
    // The earlier result stays until a newer one is handed over.
    EXPECT_EQ(SPreparedVersions::Count(), 1u);
    // A cue without blocks starts nothing.
    SCueBlockingInfo unbound;
    EXPECT_FALSE(search.Start(unbound, false, {{STime(8.0), STime(0.0)}}, [&] { ++cancelled; }));
}
