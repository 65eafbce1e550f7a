// STimeTester: a self-test of the time type's arithmetic.
//
// Each check applies a chain of additions and subtractions, or of
// multiplications and divisions, that undoes itself, and tests that the time
// comes back to its starting value: in seconds within the time type's
// tolerance (the Secs kind), or as exactly the same count of samples at
// 44100 Hz (the TimeValue kind). Each check writes four lines to the process
// log (type kLogTestResult) and returns whether it passed. Nothing in the
// program calls it.
//
// Threads: any; the log is the only shared object.
#pragma once

#include "SString.h"
#include "STime.h"

#include <vector>

class STimeTester {
public:
    enum eOperation { kAdd, kSubtract, kMultiply, kDivide };
    struct SStep {
        eOperation operation;
        STime operand;
    };

    // The fourteen checks in order; every one runs even after a failure.
    bool RunAll();

    bool TestAddSub1CompareSecs();
    bool TestMultiDiv1CompareSecs();
    bool TestAddSub1CompareTimeValue();
    bool TestMultiDiv1CompareTimeValue();
    bool TestAddSub2CompareSecs();
    bool TestMultiDiv2CompareSecs();
    bool TestAddSub2CompareTimeValue();
    bool TestMultiDiv2CompareTimeValue();
    bool TestAddSub3CompareSecs();
    bool TestMultiDiv3CompareSecs();
    bool TestAddSub3CompareTimeValue();
    bool TestMultiDiv3CompareTimeValue();
    bool TestAll1Secs();
    bool TestAll1TimeValue();

    // Logs why plain doubles need a tolerance; always true.
    bool TestDouble();

    // One check: logs its START, starting, ending and END lines under the name
    // and compares seconds (or sample counts at 44100 Hz) of the start and of
    // the time after the chain.
    static bool RunCheck(const SString& name, bool compareTimeValue, const STime& start,
                         const std::vector<SStep>& chain);

private:
    static bool RunCheck(const SString& name, bool logTimeValue, bool compareTimeValue, const STime& start,
                         const std::vector<SStep>& chain);
};
