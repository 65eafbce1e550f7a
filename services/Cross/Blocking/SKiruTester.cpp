#include "SKiruTester.h"

#include "SBlockingStats.h"
#include "SCueBlockingInfo.h"
#include "SLog.h"
#include "STimer.h"
#include "WSystemUtilities.h"

#include <cmath>

namespace {

// Longest a summary waits for the window messages between two blocks.
constexpr uint32_t kPumpMilliseconds = 500;

int32_t KiruTruncateTempo(double bpm)
{
    if (!(std::fabs(bpm) < 2147483647.0))
        return 0;
    return static_cast<int32_t>(bpm);
}

void KiruLog(const SString& text, eLogType type)
{
    SLog::Get()->Log(text, type);
}

} // namespace

double SKiruTester::s_UserCustomLength = 0.0;

SKiruTestCell& SKiruTestCell::operator=(const SKiruTestCell& other)
{
    m_bVariationExists = other.m_bVariationExists;
    return *this;
}

SKiruTester::SKiruTester(const SCueBlockingInfo* blocking) : m_pBlocking(blocking)
{
    SetDefaultDurations();
    SetDefaultStarts();
}

SKiruTester::~SKiruTester() = default;

void SKiruTester::SetBlocking(const SCueBlockingInfo* blocking)
{
    m_pBlocking = blocking;
    SetDefaultStarts();
    ClearTestCellMap();
}

void SKiruTester::SetDefaultDurations()
{
    m_Durations.clear();
    for (double d = 1.0; d < 25.1; d += 1.0)
        m_Durations.push_back(d);
    for (double d : {30.0, 60.0, 120.0, 300.0, 2000.0})
        m_Durations.push_back(d);
    if (s_UserCustomLength > 0.0)
        m_Durations.push_back(s_UserCustomLength);
    m_DurationOffset = 0.0;
}

void SKiruTester::SetDefaultStarts()
{
    m_Starts.clear();
    if (!m_pBlocking)
        return;
    const uint32_t count = m_pBlocking->GetNumBlocks();
    for (uint32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = m_pBlocking->Get(b);
        if (block && block->IsBeginning() && !block->IsUnused())
            m_Starts.push_back(static_cast<int32_t>(b));
    }
}

const SBlockInfo* SKiruTester::GetStartBlock(int32_t index) const
{
    if (!m_pBlocking || index < 0 || index >= GetNumStarts())
        return nullptr;
    return m_pBlocking->Get(static_cast<uint32_t>(m_Starts[static_cast<size_t>(index)]));
}

double SKiruTester::GetStartValue(int32_t index) const
{
    return index >= 0 && index < GetNumStarts() ? m_Starts[static_cast<size_t>(index)] : 0.0;
}

STime SKiruTester::GetDurationValue(int32_t index) const
{
    return index >= 0 && index < GetNumDurations() ? STime(m_Durations[static_cast<size_t>(index)]) : STime(0.0);
}

void SKiruTester::SetDurationOffset(double offset)
{
    const double delta = offset - m_DurationOffset;
    for (double& d : m_Durations)
        d += delta;
    m_DurationOffset = offset;
}

void SKiruTester::SetUserCustomLength(double length)
{
    if (length == s_UserCustomLength)
        return;
    if (s_UserCustomLength > 0.0)
        for (auto& [start, durations] : m_TestCells)
            durations.erase(s_UserCustomLength);
    s_UserCustomLength = length;
    if (length > 0.0)
        for (auto& [start, durations] : m_TestCells)
            durations.try_emplace(length);
}

SKiruTestCell* SKiruTester::GetTestCell(int32_t start, const STime& length)
{
    const auto entry = m_TestCells.find(start);
    if (entry == m_TestCells.end())
        return nullptr;
    const auto cell = entry->second.find(length.GetDoubleValue());
    return cell == entry->second.end() ? nullptr : &cell->second;
}

void SKiruTester::ClearTestCellMap()
{
    m_TestCells.clear();
    m_FilledAt.clear();
}

// --- Tests -----------------------------------------------------------------------

bool SKiruTester::RunEngine(KIRU& engine, const STime& length, int32_t start) const
{
    SKiruID id(m_pBlocking, start, length);
    id.m_bLoopMode = m_bTestLoops;
    return engine.Initialize(id, STime(0.0));
}

bool SKiruTester::ConductTest(const STime& length, int32_t start)
{
    if (!m_pBlocking)
        return false;
    const bool found = RunEngine(m_Engine, length, start);
    if (found && m_bCollectUsage)
        for (int32_t i = 0; i < m_Engine.GetSlotsUsed(); ++i) {
            const int32_t block = m_Engine.GetSlotRef(i).m_BlockNum;
            if (block >= 0 && block < kTallySize)
                ++m_UsageTally[static_cast<size_t>(block)];
        }
    return found;
}

int32_t SKiruTester::CalcVariationsAtLength(const STime& length)
{
    int32_t found = 0;
    for (int32_t start : m_Starts)
        if (ConductTest(length, start))
            ++found;
    return found;
}

void SKiruTester::CreateTestCellMap(double offset)
{
    if (!m_pBlocking || m_pBlocking->GetNumBlocks() == 0)
        return;
    const uint32_t count = m_pBlocking->GetNumBlocks();
    for (uint32_t b = 1; b <= count; ++b) {
        const int32_t start = static_cast<int32_t>(b);
        const SBlockInfo* block = m_pBlocking->Get(b);
        if (!block || !block->IsBeginning() || block->IsUnused()) {
            m_TestCells.erase(start);
            m_FilledAt.erase(start);
            continue;
        }
        DurationMap& durations = m_TestCells[start];
        const auto filled = m_FilledAt.find(start);
        if (!durations.empty() && filled != m_FilledAt.end() && filled->second == offset)
            continue;
        durations.clear();
        SetDefaultDurations();
        SetDurationOffset(offset);
        for (double d : m_Durations)
            durations.try_emplace(d);
        m_FilledAt[start] = offset;
    }
}

eCompatApproval SKiruTester::CombinedApproval(const KIRU_New& engine)
{
    bool any3 = false, any2 = false, any0 = false;
    for (int32_t i = 1; i < engine.GetSlotsUsed(); ++i) {
        const SBlockInfo* earlier = engine.GetBlockInfoForSlot(i - 1);
        const eCompatApproval approval =
            earlier ? earlier->GetCompatApproval(engine.GetSlotRef(i).m_BlockNum) : eCompatApproval(0);
        any3 = any3 || approval == 3;
        any2 = any2 || approval == 2;
        any0 = any0 || approval == 0;
    }
    return any3 ? 3 : any2 ? 2 : any0 ? 0 : 1;
}

void SKiruTester::TestAllCells()
{
    if (!m_pBlocking)
        return;
    CreateTestCellMap(m_DurationOffset);
    ResetUsageTally();
    for (auto& [start, durations] : m_TestCells)
        for (auto& [duration, cell] : durations) {
            const bool found = ConductTest(STime(duration), start);
            if (cell.GetChangedState() == kChangedNotTested || found == cell.VariationExists())
                cell.SetChangedState(kChangedUnchanged);
            else
                cell.SetChangedState(found ? kChangedNowExists : kChangedLost);
            cell.SetVariationExists(found);
            cell.SetTestPerformed(true);
            // The grade belongs to the last version found, not to what a
            // failed search left in the slots.
            if (found)
                cell.GetVariationStats().m_Approval = CombinedApproval(m_Engine);
            if (m_bCanceled)
                return;
        }
}

void SKiruTester::RetestAllCompatApprovals()
{
    if (!m_pBlocking)
        return;
    for (auto& [start, durations] : m_TestCells)
        for (auto& [duration, cell] : durations)
            if (RunEngine(m_Engine, STime(duration), start))
                cell.GetVariationStats().m_Approval = CombinedApproval(m_Engine);
}

bool SKiruTester::SetVariationCompatApproval(SKiruID& id)
{
    KIRU engine;
    if (!engine.Initialize(id, STime(0.0)))
        return false;
    bool set = false;
    for (int32_t i = 1; i < engine.GetSlotsUsed(); ++i) {
        SBlockInfo* earlier = const_cast<SBlockInfo*>(engine.GetBlockInfoForSlot(i - 1));
        const int32_t later = engine.GetSlotRef(i).m_BlockNum;
        if (earlier && engine.GetBlockInfo(later)) {
            earlier->SetCompatApproval(later, 1);
            set = true;
        }
    }
    return set;
}

// --- Reports ---------------------------------------------------------------------

void SKiruTester::LogMegaTest()
{
    if (!m_pBlocking)
        return;
    KiruLog(SString(u"=== PartWell Mega Test ==="), kLogMarkTime);
    KiruLog(SString(), kLogError);
    KiruLog(SString::Formatted(u"Mega Test for Cue: %s", m_pBlocking->GetName()), kLogError);
    KiruLog(SString(), kLogError);

    m_bCollectUsage = true;
    m_bTestLoops = false;
    ResetUsageTally();
    for (double length = 3.0; length < 100.0; length += 0.5) {
        STimer timer;
        const int32_t found = CalcVariationsAtLength(STime(length));
        const double seconds = timer.GetElapsedSeconds().GetDoubleValue();
        if ((length < 10.0 && found == 0) || (length >= 10.0 && (found < 3 || seconds > 1.0)))
            KiruLog(SString::Formatted(u"%1.1f has %1.0f variations, time = %1.3f", length, static_cast<double>(found),
                                   seconds),
                kLogError);
    }

    SBlockingStats stats;
    stats.SetBlocking(m_pBlocking);
    stats.LogStats();

    if (m_bCollectUsage) {
        KiruLog(SString(u"Block Usage Counter="), kLogError);
        SString counts;
        for (int32_t count : m_UsageTally)
            counts += SString(count) + SString(u" ");
        KiruLog(counts, kLogError);
    }
    KiruLog(SString(u"=== PartWell Mega Test Complete ==="), kLogElapsedTime);
    KiruLog(SString(), kLogError);
}

void SKiruTester::CueNutritionalValueTest(SString& line)
{
    if (!m_pBlocking)
        return;
    m_bCollectUsage = false;
    m_bTestLoops = false;
    SetDefaultStarts();
    m_Durations.clear();

    int32_t beginnings = 0, closings = 0;
    SString names;
    const uint32_t count = m_pBlocking->GetNumBlocks();
    for (uint32_t b = 1; b <= count; ++b) {
        WSystemUtilities::PumpMessages(kPumpMilliseconds);
        if (m_bCanceled)
            return;
        const SBlockInfo* block = m_pBlocking->Get(b);
        if (block->IsBeginning())
            ++beginnings;
        if (block->IsEnding() || block->IsFadeable())
            ++closings;
        if (b > 1)
            names += SString(u", ");
        names += block->GetName();
    }
    line = m_pBlocking->GetID() + SString(u"\t") + m_pBlocking->GetName() +
           SString::Formatted(u"\t%d\t", KiruTruncateTempo(m_pBlocking->GetBPM())) +
           SString::Formatted(u"\t%d\t%d\t%d\t", beginnings, closings, static_cast<int32_t>(count)) + names +
           SString::Formatted(u"\t%.2f ", m_pBlocking->GetPreviewLength().GetDoubleValue()) +
           SString::Formatted(u"#%d", m_pBlocking->GetPreviewStartBlock());
}
