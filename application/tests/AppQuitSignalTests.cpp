// A termination signal becomes one quit on the message thread, through the
// message loop's own wait: nothing polls for it.
#include "GuiTestSupport.h"
#include "TNRAppQuitSignal.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace tf::test;

namespace {

// Passing a null new action makes sigaction only report the handler in force, so looking at it
// changes nothing.
void (*HandlerOf(int signal))(int)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(AppQuitSignalTest, ASignalQuitsOnceOnTheMessageThreadAndTheHandlersGoWithTheWatcher)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int quits = 0;
        bool onMessageThread = false;
        {
            // The watcher lives in its own block: its destructor has to run before the check after
            // the block can find the default handler again.
            TNRAppQuitSignal watcher;
            ASSERT_TRUE(watcher.Install([&] {
                ++quits;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            }));
            TNRAppQuitSignal second;
            EXPECT_FALSE(second.Install([] {})) << "one at a time";
            EXPECT_NE(HandlerOf(signal), SIG_DFL);

            // Both signals are raised before the loop is pumped, so they are pending together when
            // it runs. With the default handler still in place, the first would end the test
            // program.
            std::raise(signal);
            std::raise(signal);
            ASSERT_TRUE(PumpUntil([&] { return quits > 0; }));
            EXPECT_TRUE(onMessageThread);
            EXPECT_EQ(quits, 1) << "two signals before the loop ran: one quit";
        }
        EXPECT_EQ(HandlerOf(signal), SIG_DFL) << "the default handler is back";
    }
}

} // namespace
