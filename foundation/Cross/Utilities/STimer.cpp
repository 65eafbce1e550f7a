/*
 * Reads a millisecond clock and subtracts a stored mark from it. Now asks the stopwatch's own
 * source first, then GetTickCount, which asks the process-wide source and falls back to the steady
 * clock.
 */
#include "STimer.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace {

double SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::mutex& SourceMutex()
{
    // Built on first use, so a stopwatch constructed during static initialisation elsewhere still
    // finds it ready.
    static std::mutex m;
    return m;
}

std::shared_ptr<const STimer::TimeSource>& ProcessSource()
{
    static std::shared_ptr<const STimer::TimeSource> source;
    return source;
}

} // namespace

STimer::STimer()
{
    MarkTime();
}

STimer::STimer(TimeSource source) : m_Source(std::move(source))
{
    MarkTime();
}

double STimer::GetTickCount()
{
    // The pointer copied under the lock keeps the function alive while it runs unlocked, even if
    // SetTimeSource replaces it meanwhile.
    std::shared_ptr<const TimeSource> source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        source = ProcessSource();
    }
    return source ? (*source)() : SteadyMilliseconds();
}

STime STimer::GetTime()
{
    return STime(GetTickCount() / 1000.0);
}

void STimer::SetTimeSource(TimeSource source)
{
    std::lock_guard<std::mutex> lock(SourceMutex());
    if (source)
        ProcessSource() = std::make_shared<const TimeSource>(std::move(source));
    else
        ProcessSource().reset();
}

double STimer::Now() const
{
    return m_Source ? m_Source() : GetTickCount();
}

void STimer::MarkTime()
{
    m_MarkMilliseconds = Now();
}

STime STimer::GetElapsedSeconds() const
{
    return STime((Now() - m_MarkMilliseconds) / 1000.0);
}

double STimer::GetElapsedMilliseconds() const
{
    return Now() - m_MarkMilliseconds;
}
