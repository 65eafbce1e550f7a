// The preference pages' slowest opening: the properties window of a library
// of 2,000 cues (a generated catalogue in a real library database), from its
// construction until the record's cues are read, the table filled and the
// window painted once (into an image: no display needed).
// album_properties_open_ms: the median milliseconds of one opening (wall
// clock; the reading of the cues is most of it). Target: at most 200.
#include <benchmark/benchmark.h>

#include "../testsupport/CueCatalogueGenerator.h"
#include "SBroadcast.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SPrefsAlbumsProperties.h"
#include "SText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr long kPrefsBenchCues = 2000;

double PrefsBenchMedian(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// One owned library of 2,000 cues, a quarter of them on the drive.
struct PrefsBenchLibrary {
    std::filesystem::path folder;
    SLibraryInfo library;

    PrefsBenchLibrary()
    {
        folder = std::filesystem::temp_directory_path() / ("tf-bench-prefs-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder / "Sound Files");
        std::filesystem::create_directories(folder / "Encoding");
        const SFileSpec file(SString::FromUTF8((folder / "Local.ovdb").string()));
        {
            SLibSQLDatabase schema;
            bool rebuild = false;
            if (!schema.OpenAndCheckStructure(file, rebuild))
                std::abort();
            SSQLDatabase writer;
            if (writer.Open(file) != 0 ||
                !tf::test::WriteCatalogue(writer, tf::test::GenerateCatalogue(kPrefsBenchCues, 1)) ||
                writer.Execute("UPDATE UserLibInfo SET IsOwned = 1", SSQLParams{}) != 0 ||
                writer.Execute("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) "
                               "VALUES(5, '/music/', 'Music', 1, 1, 0)",
                               SSQLParams{}) != 0 ||
                writer.Execute("UPDATE UserCueInfo SET LocationID = 5 WHERE CueID % 4 = 0", SSQLParams{}) != 0)
                std::abort();
            writer.Close();
        }
        if (!SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")))
            std::abort();
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, SFileSpec(SString::FromUTF8(folder.string() + "/"), true));
        location->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8(folder.string()), true));
        location->SetFolder(kFolderSoundFiles, SFileSpec(SString::FromUTF8((folder / "Sound Files").string()), true));
        location->SetFolder(kFolderEncoding, SFileSpec(SString::FromUTF8((folder / "Encoding").string()), true));
        if (!SLibraryMgr::Get()->Initialize())
            std::abort();
        std::vector<SLibraryInfo> owned;
        if (SLibraryMgr::Get()->GetLibrariesOwned(owned) != 1)
            std::abort();
        library = owned[0];
    }
    ~PrefsBenchLibrary()
    {
        SLibraryMgr::Destroy();
        SBroadcast::Destroy();
        SLocation::Destroy();
        SText::Destroy();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

void BM_AlbumPropertiesOpen(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PrefsBenchLibrary fixture;
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            SPrefsAlbumsProperties window;
            window.SetLibrary(fixture.library);
            const juce::Image picture = window.createComponentSnapshot(window.getLocalBounds());
            rows = window.GetTable().getNumRows();
            benchmark::DoNotOptimize(picture.getPixelAt(250, 200));
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (rows != kPrefsBenchCues)
        state.SkipWithError("the table does not hold every cue");
    state.counters["album_properties_open_ms"] = PrefsBenchMedian(times);
}
BENCHMARK(BM_AlbumPropertiesOpen)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
