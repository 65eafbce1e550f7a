// The markers panel's tempo calculator over a long spotting range: 1,000
// markers (one in ten a "Music Out") half a second apart, all inside the
// range, rated against the "All" speed class (40 to 200 beats per minute).
// Counter: tempo_refresh_ms, the median of STempoTableModel::Refresh (the
// rating of the range and the tempo table filled, its best row chosen), in
// the thread's processor time; target at most 15 ms.
#include "BenchFiles.h"
#include "SDocumentData.h"
#include "SMarkersComponent.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STempoTableModel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace {

constexpr int kTempoBenchMarkers = 1000;
constexpr int kTempoBenchRounds = 50;

void BM_TempoRefresh(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state) {
        SDocumentData project;
        STNRProjectController document(&project);
        document.Initialize();
        STNRCommandController& commands = *document.GetTNRCommandController();
        for (int i = 0; i < kTempoBenchMarkers; ++i)
            if (!commands.AddMarkerAt(STime(1.0 + 0.5 * i), i % 10 == 9 ? 2 : 0)) {
                state.SkipWithError("a marker was refused");
                return;
            }
        SMarkersComponent panel;
        panel.setSize(400, 600);
        SMarkersComponent::SRangeEntry& entry = panel.GetRangeEntry();
        entry.SetController(&document);
        entry.SetSpeedIndex(0);
        entry.SetRange(STime(0.0), STime(1.0 + 0.5 * kTempoBenchMarkers));
        std::vector<double> refreshes;
        for (int round = 0; round < kTempoBenchRounds; ++round)
            refreshes.push_back(bench::ThreadMillisOf([&] { panel.GetTempoModel().Refresh(); }));
        if (panel.GetTempoModel().GetRatings().size() != SBeatCalculator::kMaxRatings) {
            state.SkipWithError("the range gave no full tempo list");
            return;
        }
        state.counters["tempo_refresh_ms"] = bench::Percentile(refreshes, 0.5);
        state.counters["tempo_rows"] = double(panel.GetTempoTable().getNumRows());
        entry.SetController(nullptr);
    }
}

} // namespace

BENCHMARK(BM_TempoRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
