// The library worker's path pass over 10,000 cue files spread over three shared storage locations (nested
// sub-folders, as libraries are laid out): each pass lists every location and writes the path of every cue
// it finds in one transaction per location, on a worker-mode manager with its own connection.
//
// Counter: files_per_s, the cue files handled per second of the pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sqlite3.h>

#include "../testsupport/CueCatalogueGenerator.h"
#include "SLibraryMgr.h"
#include "SLocation.h"

namespace {

constexpr long kCues = 10000;
constexpr long kLocations = 3;

// Makes the protected parts of the manager callable from the benchmark: Open() wraps OpenDatabase,
// and the using-declaration republishes the path pass under its own name.
class PathPassMgr : public SLibraryMgr {
public:
    PathPassMgr() : SLibraryMgr(true) {}
    bool Open() { return OpenDatabase(true); }
    using SLibraryMgr::UpdatePathsForAllCues;
};

SFileSpec FolderSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string() + "/"), true);
}

struct Setup {
    std::filesystem::path root;

    // Order matters here: the folders are registered first, then the database gets its structure,
    // then the writer fills it, and the cue files come last. A failure of either database step
    // aborts, since timings over a partial catalogue would mean nothing.
    Setup()
    {
        root = std::filesystem::temp_directory_path() / ("tf-bench-paths-" + std::to_string(std::random_device{}()));
        const std::filesystem::path common = root / "common";
        std::filesystem::create_directories(common / "Libraries");
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, FolderSpec(common));
        location->SetFolder(kFolderLibraries, FolderSpec(common / "Libraries"));
        location->SetFolder(kFolderSoundFiles, FolderSpec(common / "Sound Files"));
        location->SetFolder(kFolderEncoding, FolderSpec(common / "Encoding"));
        const SFileSpec file(SString::FromUTF8((common / "Libraries" / "Local.ovdb").string()));
        {
            // The inner scope ends this connection's lifetime before the writer opens the same
            // file.
            SLibSQLDatabase db;
            bool rebuild = false;
            if (!db.OpenAndCheckStructure(file, rebuild))
                std::abort();
        }
        SSQLDatabase writer;
        if (writer.Open(file) != SQLITE_OK || !tf::test::WriteCatalogue(writer, tf::test::GenerateCatalogue(kCues, 40)))
            std::abort();
        for (long l = 0; l < kLocations; ++l) {
            const std::filesystem::path shared = root / ("share" + std::to_string(l));
            std::filesystem::create_directories(shared / "Encoding");
            std::filesystem::create_directories(shared / "Libraries");
            // Share l gets LocationID l + 2, so share0 to share2 become 2 to 4. The stored path
            // ends in a slash, like the folders given to SLocation.
            writer.Execute("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle, Flags) "
                           "VALUES(?, ?, ?, 1, 1, 0, 0)",
                           {l + 2, shared.string() + "/", "Share" + std::to_string(l)});
        }
        writer.Close();
        // Cue files: location by id, one folder per 100 cues.
        for (long id = 1; id <= kCues; ++id) {
            // Cue 250 lands in share1 (250 % 3 = 1) under "Library 2" (250 / 100). Neighbouring
            // ids go to different shares, so each share holds only about a third of a hundred in
            // each such folder.
            const std::filesystem::path folder = root / ("share" + std::to_string(id % kLocations)) / "Sound Files" /
                                                 ("Library " + std::to_string(id / 100));
            std::filesystem::create_directories(folder);
            std::ofstream(folder / ("Cue" + std::to_string(id) + ".kds")) << "x";
        }
    }
    ~Setup()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_PathPass(benchmark::State& state)
{
    // Being static, the tree is built once and removed at program exit, after the local manager is
    // gone. It must precede Open(), which relies on the folders set here.
    static Setup setup;
    PathPassMgr mgr;
    if (!mgr.Open()) {
        state.SkipWithError("the library database does not open");
        return;
    }
    // Nothing clears this flag, so no pass is asked to stop early.
    std::atomic<bool> keepRunning{true};
    for (auto _ : state)
        mgr.UpdatePathsForAllCues(keepRunning);
    // kIsRate divides the total by the elapsed time, which UseRealTime makes wall time: 5 passes
    // handle 50,000 files, so 2 s would give 25,000 per second.
    state.counters["files_per_s"] = benchmark::Counter(
        static_cast<double>(kCues) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["files"] = static_cast<double>(kCues);
}
BENCHMARK(BM_PathPass)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
