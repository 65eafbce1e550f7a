// SKiruTester: runs the re-arrangement engine over a grid of start blocks and
// lengths of one cue, for the people who author block files.
//
// It shows which lengths the cue can fill from which beginning blocks, how
// often the versions use each block, and grades each version by the approvals
// of its block transitions (SBlockInfo approvals: 1 approved, 2 and 3 the
// grades the authors give). Findings go to the application log (SLog) or into
// a one-line, tab-separated summary of the cue; it can also mark every
// transition of a chosen version as approved.
//
// The blocking is not owned. User-interface thread only: the long operations
// pump the window messages so that CancelTest can be called while they run.
#pragma once

#include "KIRU_New.h"
#include "SBlockInfo.h"
#include "SString.h"
#include "STime.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class SCueBlockingInfo;

// How a cell's outcome compares with the test before it.
enum eChangedState : int32_t {
    kChangedNotTested = 0,
    kChangedUnchanged = 1, // first test, or the same outcome as before
    kChangedNowExists = 2, // a version exists now and did not before
    kChangedLost = 3       // a version existed before and does not now
};

// The grade of one version: the combined approval of its transitions.
struct SVariationStats {
    eCompatApproval m_Approval = 0;
};

// The result for one start block and one length.
class SKiruTestCell {
public:
    SKiruTestCell() = default;
    SKiruTestCell(const SKiruTestCell& other) = default;
    // Copies the variation-exists flag only.
    SKiruTestCell& operator=(const SKiruTestCell& other);

    bool GetTestPerformed() const { return m_bTestPerformed; }
    void SetTestPerformed(bool performed) { m_bTestPerformed = performed; }
    bool VariationExists() const { return m_bVariationExists; }
    void SetVariationExists(bool exists) { m_bVariationExists = exists; }
    eChangedState GetChangedState() const { return m_eChangedState; }
    void SetChangedState(eChangedState state) { m_eChangedState = state; }
    eCompatApproval GetApproval() const { return m_Stats.m_Approval; }
    SVariationStats& GetVariationStats() { return m_Stats; }

private:
    bool m_bTestPerformed = false;
    bool m_bVariationExists = false;
    eChangedState m_eChangedState = kChangedNotTested;
    SVariationStats m_Stats;
};

class SKiruTester {
public:
    // Blocks whose use the tally counts: 0 to kTallySize - 1.
    static constexpr int32_t kTallySize = 100;
    // Durations keyed to their cells, per start block.
    using DurationMap = std::map<double, SKiruTestCell>;
    using TestCellMap = std::map<int32_t, DurationMap>;

    explicit SKiruTester(const SCueBlockingInfo* blocking = nullptr);
    virtual ~SKiruTester();

    // Rebuilds the default starts and empties the test cell map.
    virtual void SetBlocking(const SCueBlockingInfo* blocking);
    virtual bool HasBlocking() const { return m_pBlocking != nullptr; }

    int32_t GetNumStarts() const { return static_cast<int32_t>(m_Starts.size()); }
    int32_t GetNumDurations() const { return static_cast<int32_t>(m_Durations.size()); }
    const SBlockInfo* GetStartBlock(int32_t index) const;
    double GetStartValue(int32_t index) const;
    STime GetDurationValue(int32_t index) const;

    double GetDurationOffset() const { return m_DurationOffset; }
    // Moves every duration by offset minus the previous offset.
    void SetDurationOffset(double offset);
    static double GetUserCustomLength() { return s_UserCustomLength; }
    // Replaces the extra cell of the previous custom length by one of this
    // length in every start's map (0: none).
    void SetUserCustomLength(double length);
    bool GetTestLoops() const { return m_bTestLoops; }
    void SetTestLoops(bool loops) { m_bTestLoops = loops; }
    bool IsTestCanceled() const { return m_bCanceled; }
    void CancelTest(bool cancel) { m_bCanceled = cancel; }
    bool GetCollectUsage() const { return m_bCollectUsage; }
    void SetCollectUsage(bool collect) { m_bCollectUsage = collect; }
    const std::array<int32_t, kTallySize>& GetUsageTally() const { return m_UsageTally; }
    void ResetUsageTally() { m_UsageTally.fill(0); }

    TestCellMap& GetTestCellMap() { return m_TestCells; }
    SKiruTestCell* GetTestCell(int32_t start, const STime& length);
    void ClearTestCellMap();

    // One run of the engine (default window, the test-loops mode).
    bool ConductTest(const STime& length, int32_t start);
    // How many starts give a version of this length.
    int32_t CalcVariationsAtLength(const STime& length);
    void CreateTestCellMap(double offset);
    void TestAllCells();
    void RetestAllCompatApprovals();
    // Approves every transition of the version id asks for; true when at
    // least one approval was set (false when there is no such version).
    bool SetVariationCompatApproval(SKiruID& id);
    void LogMegaTest();
    // UID, name, tempo, an empty column, the counts of beginning blocks, of
    // ending-or-fadeable blocks and of all blocks, the block names, the
    // preview length and start block; line is untouched when canceled.
    void CueNutritionalValueTest(SString& line);

    // The grade of the engine's current version.
    static eCompatApproval CombinedApproval(const KIRU_New& engine);

private:
    void SetDefaultDurations();
    void SetDefaultStarts();
    bool RunEngine(KIRU& engine, const STime& length, int32_t start) const;

    KIRU m_Engine;
    const SCueBlockingInfo* m_pBlocking = nullptr;
    std::array<int32_t, kTallySize> m_UsageTally{};
    bool m_bCollectUsage = true;
    bool m_bTestLoops = false;
    bool m_bCanceled = false;
    double m_DurationOffset = 0.0;
    std::vector<double> m_Durations;
    std::vector<int32_t> m_Starts;
    TestCellMap m_TestCells;
    // The duration offset each start's entry was filled at.
    std::map<int32_t, double> m_FilledAt;

    static double s_UserCustomLength;
};
