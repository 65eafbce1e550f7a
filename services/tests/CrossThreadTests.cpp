#include "BroadcastTestSupport.h"
#include "SCrossThreadRequestBase.h"
#include "SOrvalonCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace {

// Records the thread it ran on.
class ThreadRecordingRequest : public SCrossThreadRequestBase {
public:
    explicit ThreadRecordingRequest(bool result = true) : m_Result(result) {}
    bool Post() { return NotifyExecutionThread(); }
    std::atomic<int> runs{0};
    std::thread::id ranOn;

protected:
    bool ExecuteRequest() override
    {
        ranOn = std::this_thread::get_id();
        ++runs;
        return m_Result;
    }

private:
    bool m_Result;
};

// Ticks the broadcaster on this (the interface) thread until the future is
// ready; a generous limit turns a hang into a failure.
template <typename T> bool TickUntilReady(std::future<T>& result)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        SBroadcast::Get()->BroadcastAllWaiting();
        if (std::chrono::steady_clock::now() > limit)
            return false;
    }
    return true;
}

// Waits (without ticking) until the request has been posted.
void WaitUntilPosted(const SCrossThreadRequestBase& request)
{
    while (request.GetState() != SCrossThreadRequestBase::kPosted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class CrossThreadRequestTest : public BroadcastTest {};

TEST_F(CrossThreadRequestTest, AWorkersRequestRunsOnTheInterfaceThreadAtATick)
{
    for (bool result : {true, false}) {
        ThreadRecordingRequest request(result);
        EXPECT_EQ(request.GetState(), SCrossThreadRequestBase::kBuilt);
        std::future<bool> worker = std::async(std::launch::async, [&request] {
            if (!request.Post())
                return false;
            return request.WaitForExecution();
        });
        ASSERT_TRUE(TickUntilReady(worker));
        EXPECT_TRUE(worker.get());
        EXPECT_EQ(request.runs.load(), 1);
        EXPECT_EQ(request.ranOn, std::this_thread::get_id());
        EXPECT_EQ(request.Success(), result);
        EXPECT_EQ(request.GetState(), SCrossThreadRequestBase::kPosted);
    }
}

TEST_F(CrossThreadRequestTest, RequestsGetConsecutiveIdsAndAnUnpostedOneIsNotWaitedFor)
{
    ThreadRecordingRequest first, second;
    EXPECT_EQ(second.GetID(), first.GetID() + 1);
    EXPECT_FALSE(first.WaitForExecution());
}

TEST_F(CrossThreadRequestTest, DestroyingTheBroadcasterAbandonsAQueuedRequest)
{
    ThreadRecordingRequest request;
    std::future<bool> worker = std::async(std::launch::async, [&request] {
        request.Post();
        return request.WaitForExecution();
    });
    WaitUntilPosted(request);
    // The state turns to posted just before the request enters the queue: the
    // broadcaster goes only once the queue holds it.
    while (SBroadcast::Get()->NumStoredMessages() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SBroadcast::Destroy();
    EXPECT_FALSE(worker.get());
    EXPECT_TRUE(request.IsAbandoned());
    EXPECT_EQ(request.runs.load(), 0);
}

TEST_F(CrossThreadRequestTest, ARequestIsRefusedWhileMessagesAreIgnored)
{
    ThreadRecordingRequest request;
    SBroadcast::Get()->IgnoreNewMessages(true);
    EXPECT_FALSE(request.Post());
    SBroadcast::Get()->IgnoreNewMessages(false);
    EXPECT_FALSE(request.WaitForExecution());
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 0u);
}

TEST_F(CrossThreadRequestTest, ARequestDestroyedBeforeItsTickIsNeverRun)
{
    auto request = std::make_unique<ThreadRecordingRequest>();
    request->Post();
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 1u);
    request.reset();
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 0u);
}

// The shutdown flag stays set for the rest of a process, so this runs in a
// child process of its own.
TEST_F(CrossThreadRequestTest, ShutdownReleasesAWaitingWorkerAndRefusesNewRequests)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ThreadRecordingRequest request;
            std::future<bool> worker = std::async(std::launch::async, [&request] {
                request.Post();
                return request.WaitForExecution();
            });
            WaitUntilPosted(request);
            // The interface thread shuts down instead of ticking.
            SOrvalonCore::Get()->Shutdown();
            bool ok = worker.get() == false && request.IsAbandoned() && SOrvalonCore::DestructionInProgress();
            // A tick after the shutdown does not run the abandoned request.
            SBroadcast::Get()->BroadcastAllWaiting();
            ok = ok && request.runs.load() == 0;
            // A request made after the shutdown is refused at once.
            ThreadRecordingRequest late;
            std::future<bool> lateWorker =
                std::async(std::launch::async, [&late] { return late.Post() || late.WaitForExecution(); });
            ok = ok && lateWorker.get() == false;
            SOrvalonCore::Destroy();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Several threads post distinct deferred messages while this thread ticks:
// every message is delivered exactly once.
class CountingDeliveries : public SMessageListener {
public:
    std::multiset<uintptr_t> seen;

protected:
    bool OnMessage(int32_t message, SMessageId*, void* param1, void*) override
    {
        if (message >= 100)
            seen.insert(reinterpret_cast<uintptr_t>(param1));
        return true;
    }
};

TEST_F(CrossThreadRequestTest, PostingFromSeveralThreadsWhileTickingLosesAndDuplicatesNothing)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    CountingDeliveries listener;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t, &running] {
            for (int i = 0; i < kPerThread; ++i) {
                const uintptr_t value = static_cast<uintptr_t>(t) * kPerThread + i + 1;
                SBroadcast::Get()->BroadcastGlobal(100 + i % 7, true, reinterpret_cast<void*>(value), nullptr);
            }
            --running;
        });
    }
    while (running.load() > 0)
        SBroadcast::Get()->BroadcastAllWaiting();
    for (auto& poster : posters)
        poster.join();
    SBroadcast::Get()->BroadcastAllWaiting();

    // Every value 1..N once: as many deliveries as distinct values, and the
    // values span exactly 1..N.
    const std::set<uintptr_t> distinct(listener.seen.begin(), listener.seen.end());
    EXPECT_EQ(listener.seen.size(), static_cast<size_t>(kThreads * kPerThread));
    ASSERT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(*distinct.begin(), 1u);
    EXPECT_EQ(*distinct.rbegin(), static_cast<uintptr_t>(kThreads * kPerThread));
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 0u);
}

} // namespace
