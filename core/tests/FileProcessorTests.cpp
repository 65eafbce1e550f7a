#include "SFileProcessor.h"
#include "SProgressBoxNonUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records the calls that reach the box.
class RecordingBox : public SProgressBoxNonUI {
public:
    void Begin() override { calls.push_back("Begin"); }
    void SetMaximumValue(long maximum) override { calls.push_back("Max " + std::to_string(maximum)); }
    void SetBytesToTransfer(double bytes) override { calls.push_back("Total " + std::to_string(int(bytes))); }
    void SetTaskMessage(const SString& message) override { calls.push_back("Task " + message.ToUTF8()); }
    void SetBytesTransferred(double bytes) override { calls.push_back("Done " + std::to_string(int(bytes))); }
    void Finish() override { calls.push_back("Finish"); }
    std::vector<std::string> calls;
};

// Runs three blocks of 10 bytes through the progress calls.
class CountingProcessor : public SFileProcessor {
public:
    CountingProcessor() : SFileProcessor(SFileSpec(), SFileSpec()) {}
    bool Open() override { return true; }
    void Close() override {}
    bool Process() override
    {
        StartProgress(30);
        bool ok = true;
        for (int done = 10; ok && done <= 30; done += 10)
            ok = UpdateProgress(done);
        StopProgress();
        return ok;
    }
};

} // namespace

TEST(SFileProcessor, ReportsToTheBoxInOrderAndKeepsTheFirstBox)
{
    RecordingBox box, later;
    CountingProcessor processor;
    processor.SetShowProgress(&box);
    processor.SetMessage(u"Copying");
    ASSERT_TRUE(processor.Process());
    processor.SetShowProgress(&later);
    ASSERT_TRUE(processor.Process());
    const std::vector<std::string> once = {"Begin",   "Max 100", "Total 30", "Task Copying",
                                           "Done 10", "Done 20", "Done 30",  "Finish"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(box.calls, twice);
    EXPECT_TRUE(later.calls.empty());

    // An empty message leaves the task line alone.
    RecordingBox quiet;
    CountingProcessor silent;
    silent.SetShowProgress(&quiet);
    ASSERT_TRUE(silent.Process());
    EXPECT_EQ(std::count(quiet.calls.begin(), quiet.calls.end(), "Task "), 0);
    EXPECT_EQ(quiet.calls.size(), once.size() - 1);
}

TEST(SFileProcessor, ACancelEndsTheRunAndNoBoxNeverCancels)
{
    RecordingBox box;
    box.SetUserCanceled(true);
    CountingProcessor processor;
    processor.SetShowProgress(&box);
    EXPECT_FALSE(processor.Process());
    EXPECT_EQ(box.calls.back(), "Finish");

    CountingProcessor unseen;
    EXPECT_TRUE(unseen.Process());
}
