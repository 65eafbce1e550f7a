// Fits generated cues to lengths with the re-arrangement search and reports
// how long a fit takes and how many searches reach the two-second limit.
//
// A search is one engine run from one beginning block (KIRU::Initialize, the
// default window of half a second); a fit is what a user waits for when a cue
// is fitted to a scene: one search per beginning block (KiruVersions).
//
//   bench_rearrange                 a sample: every other cue of 48, lengths
//                                   5 to 600 s in 3 s steps (seconds)
//   bench_rearrange --full          every cue, every length 5 to 600 s in 1 s steps
//   bench_rearrange --cues N --seed S --step T   other grids
//
// The cues come from the seeded block file generator (10 to 200 blocks each),
// so every run measures the same cues. Counters: search steps per second by
// cue size (steps_per_s_upto60, steps_per_s_61to149, steps_per_s_150plus:
// the steps of all searches on such cues over their time), median, p99 and
// worst milliseconds per search and per fit, the searches that reached the
// limit (all and on cues of up to 60 blocks) and the fits that found no
// version.
#include <benchmark/benchmark.h>

#include "../testsupport/BlockFileGenerator.h"

#include "KIRU_New.h"
#include "REVOBase.h"
#include "REVODatabase.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    int cues = 48;
    int every = 2; // every n-th cue in the sample
    int step = 3;  // seconds between lengths
    uint64_t seed = 2026;
    bool verbose = false;
};

Options g_Options;

struct Cues {
    REVODatabase db;
    std::vector<std::unique_ptr<SCueBlockingInfo>> cues;

    Cues()
    {
        if (!REVODatabase::InitializeXMLFramework())
            std::abort();
        tf::gen::BlockFileGenerator generator(g_Options.seed);
        std::vector<tf::gen::GeneratedCue> made;
        for (int i = 1; i <= g_Options.cues; ++i)
            made.push_back(generator.MakeCue(i, 10, 200));
        const std::string xml = tf::gen::BlockFileGenerator::FileXML(made);
        if (!db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
            std::abort();
        REVOBase root(&db, db.GetDocumentRootNode());
        root.Query(u"Library/Cue");
        std::vector<xercesc::DOMNode*> nodes;
        root.GetQueryResults(nodes);
        for (size_t i = 0; i < nodes.size(); i += static_cast<size_t>(g_Options.every))
            cues.push_back(std::make_unique<SCueBlockingInfo>(&db, nodes[i], nullptr));
    }
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// Search steps and the time they took, for the cues of one size class.
struct StepRate {
    double steps = 0.0;
    double ms = 0.0;
    double PerSecond() const { return ms > 0.0 ? steps / ms * 1000.0 : 0.0; }
};

// One search: its time, its steps and whether it reached the limit.
struct Search {
    double ms = 0.0;
    int64_t steps = 0;
    bool found = false;
    bool atLimit = false;
};

Search RunSearch(const SCueBlockingInfo& cue, int32_t start, int length)
{
    KIRU engine;
    const auto begin = std::chrono::steady_clock::now();
    Search s;
    s.found = engine.Initialize(SKiruID(&cue, start, STime(length)), STime(0.0));
    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    s.steps = engine.GetSearchSteps();
    s.atLimit = engine.WasSearchTimedOut();
    benchmark::DoNotOptimize(s.found);
    return s;
}

void BM_FitGeneratedCues(benchmark::State& state)
{
    Cues cues;
    std::vector<double> searches, fits;
    int64_t timeouts = 0, timeoutsSmall = 0, empty = 0;
    StepRate small, middle, large;
    for (auto _ : state) {
        searches.clear();
        fits.clear();
        timeouts = timeoutsSmall = empty = 0;
        small = middle = large = StepRate();
        for (const auto& cue : cues.cues) {
            const uint32_t count = cue->GetNumBlocks();
            StepRate& rate = count <= 60 ? small : count >= 150 ? large : middle;
            for (int length = 5; length <= 600; length += g_Options.step) {
                double fit = 0.0;
                int versions = 0;
                for (uint32_t b = 1; b <= count; ++b) {
                    if (!cue->Get(b)->IsBeginning())
                        continue;
                    const Search s = RunSearch(*cue, static_cast<int32_t>(b), length);
                    searches.push_back(s.ms);
                    fit += s.ms;
                    versions += s.found ? 1 : 0;
                    rate.steps += static_cast<double>(s.steps);
                    rate.ms += s.ms;
                    if (s.atLimit) {
                        ++timeouts;
                        if (count <= 60)
                            ++timeoutsSmall;
                        if (g_Options.verbose)
                            std::fprintf(stderr, "limit: cue %s (%u blocks) start %u length %d\n",
                                         cue->GetID().ToUTF8().c_str(), count, b, length);
                    }
                }
                fits.push_back(fit);
                if (versions == 0)
                    ++empty;
            }
        }
    }
    state.counters["cues"] = static_cast<double>(cues.cues.size());
    state.counters["searches"] = static_cast<double>(searches.size());
    state.counters["steps_per_s_upto60"] = small.PerSecond();
    state.counters["steps_per_s_61to149"] = middle.PerSecond();
    state.counters["steps_per_s_150plus"] = large.PerSecond();
    state.counters["search_median_ms"] = Median(searches);
    state.counters["search_p99_ms"] = Percentile(searches, 0.99);
    state.counters["search_worst_ms"] = Worst(searches);
    state.counters["fit_median_ms"] = Median(fits);
    state.counters["fit_p99_ms"] = Percentile(fits, 0.99);
    state.counters["fit_worst_ms"] = Worst(fits);
    state.counters["at_limit"] = static_cast<double>(timeouts);
    state.counters["at_limit_upto60"] = static_cast<double>(timeoutsSmall);
    state.counters["fits_without_version"] = static_cast<double>(empty);
}

bool TakeNumber(int& i, int argc, char** argv, long long& value)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    value = std::strtoll(argv[++i], &end, 10);
    return end && *end == '\0' && value > 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        long long value = 0;
        if (std::strcmp(argv[i], "--full") == 0) {
            g_Options.every = 1;
            g_Options.step = 1;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            g_Options.verbose = true;
        } else if (std::strcmp(argv[i], "--cues") == 0 && TakeNumber(i, argc, argv, value)) {
            g_Options.cues = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--seed") == 0 && TakeNumber(i, argc, argv, value)) {
            g_Options.seed = static_cast<uint64_t>(value);
        } else if (std::strcmp(argv[i], "--step") == 0 && TakeNumber(i, argc, argv, value)) {
            g_Options.step = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--every") == 0 && TakeNumber(i, argc, argv, value)) {
            g_Options.every = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "usage: bench_rearrange [--full] [--cues N] [--seed S] [--step SECONDS] "
                                 "[--every N] [--verbose] [benchmark options]\n");
            return 2;
        }
    }
    benchmark::RegisterBenchmark("FitGeneratedCues", BM_FitGeneratedCues)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
