// The record that the loop-turn probe (LoopTurns.cpp, loaded into a program with LD_PRELOAD) keeps in a shared
// file named by TF_LOOP_TURNS_FILE: when the program's main thread last came back from its event loop's poll,
// and the stretches in which it did not come back to that poll for longer than kLoopTurnGapNs. Times are
// CLOCK_MONOTONIC nanoseconds (std::chrono::steady_clock's); a stretch from 0 runs from the process start.
#pragma once

#include <cstdint>

namespace bench {

constexpr int64_t kLoopTurnGapNs = 5'000'000;
constexpr int kLoopTurnGapsMax = 4096;

struct LoopTurnGap {
    int64_t from, to;
};

struct LoopTurnRecord {
    // When the loop's poll last returned; 0 before the loop first ran.
    int64_t lastReturn;
    // How many loop polls there were, and whether the main thread is in one now (waiting for news).
    int64_t polls;
    int64_t inPoll;
    int64_t gapCount;
    LoopTurnGap gaps[kLoopTurnGapsMax];
};

} // namespace bench
