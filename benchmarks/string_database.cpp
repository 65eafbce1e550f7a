// Start-up cost of the string database: opening the English file beside the
// program and answering the first lookup (which builds the file index), for the
// file as shipped and for a file of the size the finished product's English
// database reaches (every source file with a package of its own). The budget at
// start-up is 50 ms; the "ms" counter shows the time of one open.
// Also the steady cost of a lookup through a cached pack.
#include <benchmark/benchmark.h>

#include "SText.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kPackages = 700;
constexpr int kStringsPerPackage = 8;

// The shipped database with enough generated packages added to reach full
// size, in a temporary folder removed at exit.
struct GeneratedDatabase {
    std::filesystem::path folder;
    std::filesystem::path file;
    ~GeneratedDatabase()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

std::filesystem::path FullSizeDatabase()
{
    static const GeneratedDatabase database = [] {
        const auto folder =
            std::filesystem::temp_directory_path() / ("tf-bench-strings-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::ifstream shipped(TF_SOURCE_DIR "localization/Resources/TenorfieldPro.kxl");
        std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        std::string generated;
        for (int p = 0; p < kPackages; ++p) {
            const std::string name = "SGenerated" + std::to_string(p);
            generated += "  <Package name=\"" + name + "\" group=\"Generated\" platform=\"Cross\">\n";
            generated += "    <File>Cross\\Generated\\" + name + ".cpp</File>\n    <Language type=\"en\">\n";
            for (int s = 0; s < kStringsPerPackage; ++s)
                generated += "      <String ID=\"GENERATED_TEXT_" + std::to_string(s) +
                             "\" context=\"A note for translators\">The text of a message that #PRODUCT# shows, "
                             "with a value %s in it and a second sentence.</String>\n";
            generated += "    </Language>\n  </Package>\n";
        }
        text.insert(text.rfind("</Strings>"), generated);
        const auto file = folder / "FullSize.kxl";
        std::ofstream(file) << text;
        return GeneratedDatabase{folder, file};
    }();
    return database.file;
}

void OpenAndLookUp(benchmark::State& state, const SString& fileName, const SFileSpec* file)
{
    double totalSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SText* text = SText::Get();
        const bool opened = file ? text->Open(file) : text->OpenApplicationStringDatabase(kLanguageEnglish, fileName);
        if (!opened) {
            state.SkipWithError("the string database did not open");
            break;
        }
        auto pak = text->GetStringPak("Cross\\Dialogs\\SMessageDialog");
        benchmark::DoNotOptimize(pak->GetString("BUTTON_OK"));
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        SText::Destroy();
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        state.counters["ms"] = 1000.0 * totalSeconds / static_cast<double>(state.iterations());
}

void BM_OpenShippedDatabase(benchmark::State& state)
{
    OpenAndLookUp(state, SString(u"TenorfieldPro.kxl"), nullptr);
}
BENCHMARK(BM_OpenShippedDatabase)->Unit(benchmark::kMillisecond);

void BM_OpenFullSizeDatabase(benchmark::State& state)
{
    const SFileSpec file(SString::FromUTF8(FullSizeDatabase().string()));
    OpenAndLookUp(state, SString(), &file);
    state.counters["strings"] = kPackages * kStringsPerPackage;
}
BENCHMARK(BM_OpenFullSizeDatabase)->Unit(benchmark::kMillisecond);

void BM_CachedLookup(benchmark::State& state)
{
    SText* text = SText::Get();
    const SFileSpec file(SString::FromUTF8(FullSizeDatabase().string()));
    if (!text->Open(&file)) {
        state.SkipWithError("the string database did not open");
        return;
    }
    text->SetLanguage(kLanguageEnglish);
    for (auto _ : state) {
        auto pak = text->GetStringPak("Cross\\Generated\\SGenerated350");
        benchmark::DoNotOptimize(pak->GetString("GENERATED_TEXT_3", SString(u"42")));
    }
    SText::Destroy();
}
BENCHMARK(BM_CachedLookup);

} // namespace

BENCHMARK_MAIN();
