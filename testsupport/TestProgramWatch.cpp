// Linked into every test program, it watches for two faults that would
// otherwise pass unseen or hang:
//  - A test that runs for longer than kTestHangLimitMs is taken for hung: the
//    program prints the stacks of its threads and ends with an abort, so that
//    CTest reports the test as failed, with where it waited, minutes before
//    the suite's own time-out would end it without saying so.
//  - A box that waits for its answer inside a timer's callback ends the
//    program with the stack where it opened (TF_MODAL_LOOP_CHECK, read by
//    SModalDialog; programs that the tests start inherit it).
// It also gives the test program the X error handling that the program has:
// JUCE's window system sets a handler that lets a request about a window
// that is already gone fail without ending the process (its focus search
// walks windows that other clients destroy meanwhile), but only in an
// application, not in a test program, where Xlib's default handler would end
// the program at such an error.
#include "TestSupport.h"
#include "ThreadStacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <stdlib.h>

#include <X11/Xlib.h>

namespace {

class HangWatch : public ::testing::EmptyTestEventListener {
public:
    HangWatch() : m_Thread([this] { Run(); }) {}
    ~HangWatch() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Name = std::string(test.test_suite_name()) + "." + test.name();
            m_bRunning = true;
            ++m_Started;
        }
        m_Changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_bRunning = false;
        }
        m_Changed.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_bStop) {
            m_Changed.wait(lock, [this] { return m_bStop || m_bRunning; });
            if (m_bStop)
                return;
            const unsigned long long test = m_Started;
            const bool moved = m_Changed.wait_for(lock, std::chrono::milliseconds(tf::test::kTestHangLimitMs),
                                                  [&] { return m_bStop || !m_bRunning || m_Started != test; });
            if (moved)
                continue;
            const std::string why =
                m_Name + " has run for " + std::to_string(tf::test::kTestHangLimitMs / 1000) + " s: taken for hung";
            lock.unlock();
            std::fprintf(stdout, "[  HUNG    ] %s\n", why.c_str());
            tf::test::PrintThreadStacks(why);
            std::abort();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::string m_Name;
    unsigned long long m_Started = 0;
    bool m_bRunning = false;
    bool m_bStop = false;
    std::thread m_Thread;
};

// As JUCE's handler in an application: the request fails, the program goes on.
int TestProgramPassOverXError(Display*, XErrorEvent*)
{
    return 0;
}

// GoogleTest owns its listeners and deletes them when the program ends.
const bool s_TestProgramWatched = [] {
    ::setenv("TF_MODAL_LOOP_CHECK", "abort", 0);
    XSetErrorHandler(&TestProgramPassOverXError);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatch);
    return true;
}();

} // namespace
