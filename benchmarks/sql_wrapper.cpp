// The cost of the SQL wrapper over SQLite's own calls on the same database file: single-row lookups by key
// with a bound value, and scans of a 10,000-row table. Each pair does the same work (prepare, bind, step,
// read the texts, finalize); the wrapper adds its lock, its retry bookkeeping and the conversion of every
// text to UTF-16. At the end the wrapper/raw ratios are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "SSQLDatabase.h"

namespace {

// IDs run from 1 to this number, and both scans check their row count against it. The "10,000-row
// scan" label in main is plain text and has to be changed along with it.
constexpr int kRows = 10000;

// One database file shared by all benchmarks, opened once through the wrapper and once directly.
struct Library {
    std::filesystem::path folder;
    SSQLDatabase wrapper;
    sqlite3* raw = nullptr;

    // The wrapper creates and fills the file first. The direct connection opens only after the
    // commit, so it finds the complete table.
    Library()
    {
        folder = std::filesystem::temp_directory_path() / ("tf-bench-sql-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        const SFileSpec file(SString::FromUTF8((folder / "library.db").string()));
        if (wrapper.Create(file, true) != SQLITE_OK)
            std::abort();
        wrapper.ExecuteCallback("CREATE TABLE Cues (ID INTEGER PRIMARY KEY, Name TEXT, Library TEXT, Tempo REAL)");
        // One transaction around the inserts spares SQLite a separate commit for each of the
        // 10,000 rows.
        SStDatabaseTransaction transaction(&wrapper);
        for (int i = 1; i <= kRows; ++i) {
            // Row 130, for example, gets "Cue number 130", library "TFL-30" and tempo 60 + 10 =
            // 70.
            wrapper.Execute("INSERT INTO Cues VALUES (?, ?, ?, ?)",
                            {i, "Cue number " + std::to_string(i), "TFL-" + std::to_string(i % 50), 60.0 + i % 120});
        }
        if (transaction.Commit() != SQLITE_OK)
            std::abort();
        // Without SQLITE_OPEN_CREATE, a wrong path fails here instead of opening a new empty
        // database.
        if (sqlite3_open_v2(file.GetPath().ToUTF8().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
    }
    // Both connections close before their folder is removed. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~Library()
    {
        sqlite3_close(raw);
        wrapper.Close();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

// Built on the first call and kept until the program exits. The benchmarks call this before their
// timed loops, so filling the table is not measured, however often the library reruns a function.
Library& TheLibrary()
{
    static Library library;
    return library;
}

const char* const kLookup = "SELECT Name FROM Cues WHERE ID = ?";
const char* const kScan = "SELECT ID, Name, Library, Tempo FROM Cues";

void BM_LookupWrapper(benchmark::State& state)
{
    Library& lib = TheLibrary();
    int id = 0;
    for (auto _ : state) {
        SString name;
        // The key cycles through the existing IDs: 0 gives 1, 9999 gives 10000, and 10000 gives 1
        // again.
        lib.wrapper.Execute(kLookup, {id % kRows + 1}, name, 0);
        benchmark::DoNotOptimize(name);
        ++id;
    }
}

void BM_LookupRaw(benchmark::State& state)
{
    Library& lib = TheLibrary();
    int id = 0;
    for (auto _ : state) {
        std::string name;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(lib.raw, kLookup, -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, id % kRows + 1);
        // The text belongs to the statement, so it must be copied into name before the finalize
        // below releases it.
        if (sqlite3_step(statement) == SQLITE_ROW)
            name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(name);
        ++id;
    }
}

void BM_ScanWrapper(benchmark::State& state)
{
    Library& lib = TheLibrary();
    for (auto _ : state) {
        SSQLRowList rows;
        lib.wrapper.Execute(kScan, rows);
        // A short or failed scan would look fast; marking the run as an error also keeps its time
        // out of the ratios.
        if (rows.size() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScanRaw(benchmark::State& state)
{
    Library& lib = TheLibrary();
    for (auto _ : state) {
        // Each value is stored under its column name, so the raw scan also pays for building rows
        // and not just for stepping.
        std::vector<std::map<std::string, std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(lib.raw, kScan, -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < columns; ++i) {
                // SQLite converts the integer and real columns to text here. It returns a null
                // pointer for SQL NULL, which is stored as an empty string.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row[sqlite3_column_name(statement, i)] = text ? text : "";
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        if (rows.size() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_LookupWrapper);
BENCHMARK(BM_LookupRaw);
BENCHMARK(BM_ScanWrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRaw)->Unit(benchmark::kMillisecond);

// Prints the usual table and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The accumulated time covers all iterations of a run, so 0.5 s over 100,000 iterations is
    // kept as 0.000005 s. Failed runs and aggregates such as means are left out; a repeated name
    // overwrites the earlier value.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_Seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }

    // Prints nothing when either benchmark has no stored time, for instance because a filter
    // excluded it. The names must match the registered ones exactly, including any suffix that
    // added arguments or a fixed iteration count would bring.
    void PrintRatio(const char* what, const std::string& wrapper, const std::string& raw) const
    {
        const auto w = m_Seconds.find(wrapper);
        const auto r = m_Seconds.find(raw);
        if (w != m_Seconds.end() && r != m_Seconds.end() && r->second > 0)
            std::printf("%s: wrapper/raw = %.2f\n", what, w->second / r->second);
    }

private:
    std::map<std::string, double> m_Seconds;
};

} // namespace

int main(int argc, char** argv)
{
    // Removes the benchmark library's own flags from argv, so whatever remains is reported as
    // unrecognized before any database is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // Returns after all selected benchmarks have run, so the ratios can be read from the reporter
    // only from here on.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("single-row lookup", "BM_LookupWrapper", "BM_LookupRaw");
    reporter.PrintRatio("10,000-row scan", "BM_ScanWrapper", "BM_ScanRaw");
    benchmark::Shutdown();
    return 0;
}
