#include "LogCollector.h"
#include "SLog.h"
#include "SLogFile.h"
#include "STimer.h"
#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A hand-driven clock for the marks of the log and the log file.
class FakeClock {
public:
    FakeClock()
    {
        STimer::SetTimeSource([this] { return m_Milliseconds.load(); });
    }
    ~FakeClock() { STimer::SetTimeSource({}); }
    void Advance(double seconds) { m_Milliseconds = m_Milliseconds.load() + seconds * 1000.0; }

private:
    std::atomic<double> m_Milliseconds{1000.0};
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { SLog::Destroy(); }
    void TearDown() override { SLog::Destroy(); }
};

} // namespace

TEST_F(LogTest, DeliversFiveMessagesPerTickInOrder)
{
    LogCollector collector;
    for (int i = 1; i <= 7; ++i)
        SLog::Get()->Log(SString::Formatted(u"m%d", i), kLogError);
    SLog::Get()->DoPeriodicAction();
    EXPECT_EQ(collector.texts, (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
    SLog::Get()->DoPeriodicAction();
    EXPECT_EQ(collector.texts.size(), 7u);
    EXPECT_EQ(collector.texts.back(), "m7");
    EXPECT_EQ(collector.types.back(), kLogError);
    SLog::Get()->DoPeriodicAction();
    EXPECT_EQ(collector.texts.size(), 7u);
}

TEST_F(LogTest, MarksAndElapsedTimes)
{
    FakeClock clock;
    SLog::Destroy(); // the new log's mark is taken on the fake clock
    LogCollector collector;
    SLog::Get()->SetMaxNumHistoryLogs(10);
    clock.Advance(0.5);
    SLog::Get()->Log(SString(u"Copy"), kLogElapsedTime); // counts from the creation of the log
    SLog::Get()->Log(SString(), kLogMarkTime);           // sets the mark, queues nothing
    clock.Advance(1.2346);
    SLog::Get()->Log(SString(u"Copy"), kLogElapsedTime);
    SLog::Get()->Log(SString(u"Start"), kLogMarkTime);
    clock.Advance(0.25);
    SLog::Get()->Log(kLogElapsedTime);
    SLog::Get()->Log(42, kLogError);
    SLog::Get()->Log("caf\xe9", kLogPlain);
    SLog::Get()->Log(kLogError); // a type alone other than 4 and 5 does nothing

    EXPECT_EQ(collector.Drain(), (std::vector<std::string>{"Copy 0.500 sec", "Copy 1.235 sec", "Start",
                                                           "Task Complete: 0.250 sec", "42", "caf\xc3\xa9"}));
    EXPECT_EQ(collector.types[2], kLogMarkTime);
    std::list<SLogMessage> history;
    SLog::Get()->GetLogs(history);
    ASSERT_EQ(history.size(), 5u); // "Task Complete" is not kept
    EXPECT_EQ(history.front().GetMessage(), SString(u"Copy 0.500 sec"));
    EXPECT_EQ(std::next(history.begin(), 3)->GetMessage(), SString(u"42"));
}

TEST_F(LogTest, ListenersAndHistory)
{
    LogCollector collector;
    EXPECT_FALSE(SLog::Get()->Register(&collector));
    {
        LogCollector other;
        EXPECT_TRUE(SLog::Get()->UnRegister(&other));
        EXPECT_FALSE(SLog::Get()->UnRegister(&other));
        EXPECT_TRUE(SLog::Get()->Register(&other));
    }
    SLog::Get()->Log(SString(u"once"));
    EXPECT_EQ(collector.Drain(), std::vector<std::string>{"once"});

    std::list<SLogMessage> history;
    SLog::Get()->GetLogs(history);
    EXPECT_TRUE(history.empty()); // history off by default

    auto historyTexts = [] {
        std::list<SLogMessage> logs;
        SLog::Get()->GetLogs(logs);
        std::vector<std::string> out;
        for (const auto& m : logs)
            out.push_back(m.GetMessage().ToUTF8());
        return out;
    };
    SLog::Get()->SetMaxNumHistoryLogs(3);
    for (int i = 1; i <= 5; ++i)
        SLog::Get()->Log(SString::Formatted(u"h%d", i));
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"h3", "h4", "h5"}));

    SLog::Get()->SetMaxNumHistoryLogs(5);
    SLog::Get()->Log(SString(u"h6"));
    SLog::Get()->Log(SString(u"h7"));
    SLog::Get()->SetMaxNumHistoryLogs(2);
    EXPECT_EQ(historyTexts().size(), 5u); // lowering trims nothing at once
    SLog::Get()->Log(SString(u"h8"));
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"h4", "h5", "h6", "h7", "h8"}));

    SLog::Get()->Clear();
    EXPECT_TRUE(historyTexts().empty());
    collector.texts.clear();
    SLog::Get()->DoPeriodicAction();
    EXPECT_TRUE(collector.texts.empty()); // pending messages went too
    SLog::Get()->Log(SString(u"after clear"));
    EXPECT_EQ(collector.Drain(), std::vector<std::string>{"after clear"});
}

// Writers on several threads, history reads, clears and limit changes, and a
// listener that logs while being called: all of it finishes (the two locks are
// never taken in opposite orders) and every message is delivered once.
TEST_F(LogTest, ConcurrentUseNeverDeadlocks)
{
    struct Echo : LogCollector {
        void OnLogMessage(const SLogMessage& m) override
        {
            LogCollector::OnLogMessage(m);
            if (m.GetType() == kLogError)
                SLog::Get()->Log(SString(u"echo"), kLogPlain);
        }
    } listener;
    SLog::Get()->SetMaxNumHistoryLogs(50);
    std::atomic<bool> stop{false};
    auto work = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 2000; ++i)
                    SLog::Get()->Log(SString::Formatted(u"t%d-%d", t, i), t == 0 ? kLogError : kLogPlain);
            });
        threads.emplace_back([&] {
            std::list<SLogMessage> logs;
            for (int i = 0; i < 2000; ++i) {
                SLog::Get()->GetLogs(logs);
                SLog::Get()->SetMaxNumHistoryLogs(static_cast<uint32_t>(i % 7));
            }
        });
        for (auto& th : threads)
            th.join();
        stop = true;
    });
    while (!stop)
        SLog::Get()->DoPeriodicAction();
    ASSERT_EQ(work.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    listener.Drain();
    size_t echoes = 0;
    for (const auto& t : listener.texts)
        echoes += t == "echo";
    EXPECT_EQ(listener.texts.size(), 8000u + echoes);
    EXPECT_EQ(echoes, 2000u);
    SLog::Get()->Clear();
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SLogFile::DestroyBridge();
        SLogFile::Destroy();
        SLog::Destroy();
    }
    void TearDown() override
    {
        SLogFile::DestroyBridge();
        SLogFile::Destroy();
        SLog::Destroy();
    }
    std::string Folder() const { return m_Dir.str(); }
    // The file logger ends lines with CR LF.
    std::string Read(const std::filesystem::path& name) const
    {
        std::string text = tf::test::ReadFileBytes(m_Dir / name);
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                out += text[i];
        return out;
    }

    tf::test::ScopedTempDir m_Dir;
};

TEST_F(LogFileTest, WritesOnlyWhileEnabled)
{
    SLogFile* log = SLogFile::Get();
    log->Log(SString(u"before any folder"));
    log->SetFilename(SString(u"custom.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "custom.txt"));
    log->SetDirectory(SString(Folder().c_str()));
    ASSERT_TRUE(std::filesystem::exists(m_Dir / "custom.txt")); // banner even with logging off
    EXPECT_NE(Read("custom.txt").find("Debug log started"), std::string::npos);
    EXPECT_EQ(juce::Logger::getCurrentLogger() != nullptr, true);

    log->Log(SString(u"while off"));
    log->SetEnabled(true);
    log->Log(SString(u"while on"));
    log->LogDate(SString(u"Ready"));
    const std::string text = Read("custom.txt");
    EXPECT_EQ(text.find("while off"), std::string::npos);
    EXPECT_NE(text.find("while on\n"), std::string::npos);
    EXPECT_NE(text.find(": Ready\n"), std::string::npos);

    // A second folder: the old file keeps its text, the new one gets a banner.
    std::filesystem::create_directory(m_Dir / "second");
    log->SetDirectory(SString((Folder() + "second/").c_str()));
    log->Log(SString(u"second line"));
    EXPECT_NE(Read(std::filesystem::path("second") / "custom.txt").find("Debug log started"), std::string::npos);
    EXPECT_NE(Read(std::filesystem::path("second") / "custom.txt").find("second line"), std::string::npos);
    EXPECT_EQ(Read("custom.txt").find("second line"), std::string::npos);
    EXPECT_NE(Read("custom.txt").find("while on"), std::string::npos);

    SLogFile::Destroy();
    EXPECT_EQ(juce::Logger::getCurrentLogger(), nullptr);
}

TEST_F(LogFileTest, ElapsedTimesAndBridge)
{
    FakeClock clock;
    SLogFile::Destroy();
    SLogFile* log = SLogFile::Get();
    log->SetDirectory(SString(Folder().c_str()));
    log->SetEnabled(true);
    log->MarkTime();
    clock.Advance(1.5);
    log->LogElapsedTime(SString(u"Scan"), false);
    log->LogElapsedTime(SString(), false);
    EXPECT_DOUBLE_EQ(log->GetElapsedSeconds(), 1.5);

    SLogFile::CreateBridge();
    SLog::Get()->Log(SString(u"from the application log"), kLogError);
    SLog::Get()->DoPeriodicAction();
    const std::string text = Read("logfile.txt");
    EXPECT_NE(text.find("Scan 1.5000 sec\n"), std::string::npos);
    EXPECT_NE(text.find("\n1.5000 sec\n"), std::string::npos);
    EXPECT_NE(text.find("\nfrom the application log\n"), std::string::npos);
}
