// The store panel over a generated catalogue of 50,000 cues in 200 owned libraries (a real library database),
// at the size of a 1280 x 720 window, painted into an image (no display needed).
//
// search_refresh_p95_ms: from the end of the typing delay (the panel's typing timer firing) until the rows are
// listed, sorted by "Name", counted and the panel painted; the 95th percentile over a mix of texts (single
// words, two words, words inside longer ones, a text that finds nothing, the empty text that lists every cue).
// Target: at most 100.
// results_sort_10k_ms: a click on the "Name" column header over a list of about 10,000 rows (9,000: see
// below), with the panel painted again; the median. Target: at most 25.
// Also: search_refresh_p50_ms, sort_rows (the rows the sort ran over) and rows_listed_max.
#include <benchmark/benchmark.h>

#include "../testsupport/CueCatalogueGenerator.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SStoreComponent.h"
#include "SStoreTableModel.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kStoreBenchCues = 50000;
constexpr long kStoreBenchLibraries = 200;
constexpr int kStoreBenchWidth = 1280;
constexpr int kStoreBenchHeight = 720;

double StoreBenchMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double StoreBenchPercentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())));
    return values[index];
}

// A user's own folders with the generated catalogue as the library database, and the library manager open on it.
struct StoreBenchLibrary {
    std::filesystem::path folder;

    StoreBenchLibrary()
    {
        folder = std::filesystem::temp_directory_path() / ("tf-bench-store-" + std::to_string(std::random_device{}()));
        for (const char* sub : {".config", "Sound Files", "Encoding"})
            std::filesystem::create_directories(folder / sub);
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        const SFileSpec file(SString::FromUTF8((folder / "Local.ovdb").string()));
        {
            SLibSQLDatabase schema;
            bool rebuild = false;
            if (!schema.OpenAndCheckStructure(file, rebuild))
                std::abort();
            SSQLDatabase writer;
            if (writer.Open(file) != 0 ||
                !tf::test::WriteCatalogue(writer, tf::test::GenerateCatalogue(kStoreBenchCues, kStoreBenchLibraries)) ||
                writer.Execute("UPDATE UserLibInfo SET IsOwned = 1", SSQLParams{}) != 0)
                std::abort();
            writer.Close();
        }
        if (!SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")))
            std::abort();
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, SFileSpec(SString::FromUTF8(folder.string() + "/"), true));
        location->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8(folder.string()), true));
        location->SetFolder(kFolderSoundFiles, SFileSpec(SString::FromUTF8((folder / "Sound Files").string()), true));
        location->SetFolder(kFolderEncoding, SFileSpec(SString::FromUTF8((folder / "Encoding").string()), true));
        if (!SLibraryMgr::Get()->Initialize())
            std::abort();
        SLibraryMgr::Get()->CreateUILibrary();
    }
    ~StoreBenchLibrary()
    {
        SLibraryMgr::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SBroadcast::Destroy();
        SLocation::Destroy();
        SText::Destroy();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

// The panel, set up and sorted by name, as the window shows it.
struct StoreBenchPanel {
    SStoreComponent panel;
    juce::Image image{juce::Image::ARGB, kStoreBenchWidth, kStoreBenchHeight, true};

    StoreBenchPanel()
    {
        panel.setSize(kStoreBenchWidth, kStoreBenchHeight);
        panel.Initialize();
        panel.GetTable().getHeader().setSortColumnId(SStoreTableModel::kColumnName, true);
    }
    void Paint()
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
    }
    // The text typed: the editor tells the panel of the change from the message loop, which starts the typing
    // delay.
    void Type(const juce::String& text)
    {
        panel.GetSearchBox().setText(text, true);
        const auto end = juce::Time::getMillisecondCounter() + 2000;
        while (panel.GetSearchText().GetJuceString() != text && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        if (panel.GetSearchText().GetJuceString() != text)
            std::abort();
    }
    // The typing delay ends: the search runs, the rows are listed, sorted and counted, the panel painted.
    size_t DelayEnds()
    {
        panel.MultiTimerCallback(SStoreComponent::kTimerTyping);
        Paint();
        return panel.GetResults().size();
    }
};

// Made once in main: the library manager and the panel's controller live for the whole run.
StoreBenchPanel* g_StoreBench = nullptr;

void BM_StoreSearchRefresh(benchmark::State& state)
{
    StoreBenchPanel& bench = *g_StoreBench;
    const juce::String texts[] = {"Dark", "piano", "Stormy Harbour", "Keyword17",  "Instrument3", "arbo", "Calm River",
                                  "zzqq", "",      "Epic 4711",      "Library 12", "Waltz"};
    std::vector<double> times;
    size_t most = 0;
    for (auto _ : state) {
        for (const juce::String& text : texts) {
            // From another text, so that each one is a change.
            bench.Type(text == "Waltz" ? "Dark" : "Waltz");
            bench.Type(text);
            const auto start = std::chrono::steady_clock::now();
            most = std::max(most, bench.DelayEnds());
            times.push_back(StoreBenchMs(start));
        }
    }
    state.counters["search_refresh_p95_ms"] = StoreBenchPercentile(times, 0.95);
    state.counters["search_refresh_p50_ms"] = StoreBenchPercentile(times, 0.50);
    state.counters["rows_listed_max"] = double(most);
}

void BM_StoreResultsSort(benchmark::State& state)
{
    StoreBenchPanel& bench = *g_StoreBench;
    // The cues of the libraries whose names hold "Library" and "2" (2, 12, 20 to 29, 32, ...): 9,000 rows, the
    // nearest a search of the generated catalogue comes to 10,000.
    bench.Type("Library 2");
    const size_t rows = bench.DelayEnds();
    if (rows < 9000 || rows > 11000) { // the generator changed
        state.SkipWithError(("the search found " + std::to_string(rows) + " rows, not about 10,000").c_str());
        return;
    }
    juce::TableHeaderComponent& header = bench.panel.GetTable().getHeader();
    std::vector<double> times;
    bool forwards = true;
    for (auto _ : state) {
        forwards = !forwards;
        const auto start = std::chrono::steady_clock::now();
        header.setSortColumnId(SStoreTableModel::kColumnName, forwards);
        bench.Paint();
        times.push_back(StoreBenchMs(start));
    }
    state.counters["results_sort_10k_ms"] = StoreBenchPercentile(times, 0.5);
    state.counters["sort_rows"] = double(bench.panel.GetResults().size());
}

} // namespace

BENCHMARK(BM_StoreSearchRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreResultsSort)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    juce::ScopedJuceInitialiser_GUI juce;
    StoreBenchLibrary library;
    {
        StoreBenchPanel bench;
        g_StoreBench = &bench;
        benchmark::RunSpecifiedBenchmarks();
        g_StoreBench = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
