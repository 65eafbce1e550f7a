// The record that the loop-turn probe (LoopTurns.cpp, loaded into a program with LD_PRELOAD) keeps in a shared
// file named by TF_LOOP_TURNS_FILE: when the program's main thread last came back from its event loop's poll,
// how many turns it made, and the stretches in which it did not come back to that poll for longer than
// kLoopTurnGapNs. Times are CLOCK_MONOTONIC nanoseconds (std::chrono::steady_clock's); a stretch from 0 runs from
// the process start.
//
// The probe can also plant a stall, so that a measurement shows it sees one: with TF_LOOP_TURNS_PLANT_MS=n and
// TF_LOOP_TURNS_PLANT_STEP=k, the main thread sleeps n milliseconds inside the k-th read (from 1) of an event
// descriptor it made itself: the program's start steps are run by such a descriptor, one read per step, so the
// sleep falls inside a start step's turn of the loop, where a slow step would be. The record keeps when.
//
// A program that measures itself (a scenario run by the benchmark in a process of its own) marks the span it
// asks about in markFrom and markTo.
#pragma once

#include <cstdint>

namespace bench {

constexpr int64_t kLoopTurnGapNs = 5'000'000;
constexpr int kLoopTurnGapsMax = 16384;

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
    // When the loop first polled; 0 before.
    int64_t firstPoll;
    // The planted sleep: when it began and ended (0 until it ran).
    int64_t plantFrom, plantTo;
    // The span a program that measures itself asks about (0 until set).
    int64_t markFrom, markTo;
    LoopTurnGap gaps[kLoopTurnGapsMax];
};

} // namespace bench
