// Cost of the value types' text work against the C and C++ libraries on the same
// values: SString number formatting against snprintf and std::to_chars, SString
// number parsing and time-text parsing against strtod. After the runs it prints,
// for each pair, how many times slower the value type is than the library call.
#include "SString.h"
#include "STimeParser.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The table is built on the first call and shared by reference afterwards. Its 256 entries, a
// power of two, let the benchmarks wrap their index with & 255 instead of a division.
const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        // The product peaks at 255 * 7919 = 2019345, well inside int. Values lie between -3000 and
        // about 11286, for example i = 1 gives 7919 / 7 - 3000 = -1868.714..., and dividing by 7
        // mostly leaves fractions that fill every decimal asked for.
        for (int i = 0; i < 256; ++i)
            v.push_back((i * 7919 % 100003) / 7.0 - 3000.0);
        return v;
    }();
    return values;
}

void BM_SStringFixed(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        SString s(Values()[i++ & 255]); // "%.10f"
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_SStringFixed);

void BM_SnprintfFixed(benchmark::State& state)
{
    size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        // The longest text has 16 characters, such as "-3000.0000000000", so 64 bytes never
        // truncate.
        std::snprintf(buf, sizeof(buf), "%.10f", Values()[i++ & 255]);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfFixed);

void BM_ToCharsFixed(benchmark::State& state)
{
    size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        // Fixed notation with precision 10 matches "%.10f". No terminating zero is written; r.ptr
        // marks the end of the text.
        auto r = std::to_chars(buf, buf + sizeof(buf), Values()[i++ & 255], std::chars_format::fixed, 10);
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_ToCharsFixed);

void BM_SStringFormatMixed(benchmark::State& state)
{
    size_t i = 0;
    // One string is reused for every pass, as the snprintf counterpart reuses its buffer.
    SString s;
    for (auto _ : state) {
        const double v = Values()[i++ & 255];
        s.FormatNative(u"%d:%02d %8.3f", static_cast<int>(v), static_cast<int>(i & 63), v);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_SStringFormatMixed);

void BM_SnprintfFormatMixed(benchmark::State& state)
{
    size_t i = 0;
    char buf[96];
    for (auto _ : state) {
        const double v = Values()[i++ & 255];
        // i has already advanced, so the first value, -3000, is formatted with 1: "-3000:01
        // -3000.000". The cast cuts towards zero, and %8.3f sets a minimum width, which nine
        // characters may exceed.
        std::snprintf(buf, sizeof(buf), "%d:%02d %8.3f", static_cast<int>(v), static_cast<int>(i & 63), v);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfFormatMixed);

std::vector<SString> NumberTexts()
{
    std::vector<SString> texts;
    for (double v : Values())
        texts.push_back(SString(v));
    return texts;
}

void BM_SStringParseDouble(benchmark::State& state)
{
    // Made before the loop so that formatting is not timed.
    const std::vector<SString> texts = NumberTexts();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texts[i++ & 255].GetDoubleValue());
}
BENCHMARK(BM_SStringParseDouble);

void BM_StrtodParseDouble(benchmark::State& state)
{
    std::vector<std::string> texts;
    // The same texts in the same order as the SString run, converted to the narrow characters
    // strtod needs, outside the timed loop.
    for (const SString& s : NumberTexts())
        texts.push_back(s.ToUTF8());
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(texts[i++ & 255].c_str(), nullptr));
}
BENCHMARK(BM_StrtodParseDouble);

// Free time entry ("1:02:03:04") against strtod of the same time in seconds.
std::vector<std::pair<SString, std::string>> TimeTexts()
{
    std::vector<std::pair<SString, std::string>> texts;
    for (double v : Values()) {
        const double seconds = v < 0 ? -v : v;
        const SString clock = STimeParser::GetString(STime(seconds), STimeParser::kFrames30, true, false);
        char buf[64];
        // Both texts of a pair come from the same non-negative seconds: -1868.714... is written
        // here as "1868.714286".
        std::snprintf(buf, sizeof(buf), "%.6f", seconds);
        texts.emplace_back(clock, buf);
    }
    return texts;
}

void BM_TimeTextParse(benchmark::State& state)
{
    const auto texts = TimeTexts();
    size_t i = 0;
    STime result;
    for (auto _ : state) {
        STimeParser::GetProperTimeString(texts[i++ & 255].first, STime(), nullptr, &result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TimeTextParse);

void BM_StrtodTimeSeconds(benchmark::State& state)
{
    const auto texts = TimeTexts();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(texts[i++ & 255].second.c_str(), nullptr));
}
BENCHMARK(BM_StrtodTimeSeconds);

// Has no partner in main's pairs, so only its own time is reported.
void BM_TimeTextFormat(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        const double v = Values()[i++ & 255];
        SString s = STimeParser::GetString(STime(v < 0 ? -v : v), STimeParser::kFrames30, true, false);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_TimeTextFormat);

// Keeps each run's time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates such as mean or median are left out. With repetitions, the last one
        // overwrites the earlier ones under the same name.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Returns once all selected benchmarks have run, so the reporter's map is complete before the
    // ratios are read.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_SStringFixed", "BM_SnprintfFixed"},
        {"BM_SStringFixed", "BM_ToCharsFixed"},
        {"BM_SStringFormatMixed", "BM_SnprintfFormatMixed"},
        {"BM_SStringParseDouble", "BM_StrtodParseDouble"},
        {"BM_TimeTextParse", "BM_StrtodTimeSeconds"},
    };
    for (const auto& [ours, theirs] : pairs) {
        const auto a = reporter.nanoseconds.find(ours), b = reporter.nanoseconds.find(theirs);
        // A benchmark filtered out on the command line has no entry, and its pair is skipped. 300
        // against 150 prints 2.00.
        if (a != reporter.nanoseconds.end() && b != reporter.nanoseconds.end() && b->second > 0)
            std::printf("ratio %s / %s = %.2f\n", ours, theirs, a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
