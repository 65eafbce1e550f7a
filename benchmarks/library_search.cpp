// The music search over a generated catalogue of 50,000 cues in 200 libraries: a fixed mix of category,
// free-text, code and like-cue searches through the library manager, and the same statements (captured from
// the library database with their values filled in) through SQLite's own calls on the same file in the same
// run.
//
// Counters: search_p50_ms and search_p95_ms over every search of the mix (wall clock); time_ratio_to_raw is
// the total time of the manager's searches divided by the total time of the raw statements. The raw side runs,
// for each search, the statement that answers it in SQLite alone (captured from a connection that keeps no
// cue order), and its results must equal the manager's. search_p50_cpu_ms and search_p95_cpu_ms give the
// same percentiles in processor time of the searching thread, which a loaded machine inflates less.
// open_ms is the manager's start-up, which reads the cue order (and the file into the page cache), so that
// first_search_ms, the first search of the run, does not; search_after_change_ms a search after a favourite
// was set (the order stays); order_read_ms and order_read_cpu_ms reading the order again, as the next search
// does after another connection changed the catalogue.
//
// The catalogue is made as a file of a version before the search indexes was: analysed without them, so that
// the opening adds them (and must give them statistics).
//
// BM_ValueLists: the value list of every category (GetSearch1Values) over all 50,000 cues in scope, as the
// search panel asks for them first; value_list_p95_ms and value_list_max_ms over every list of every round.
//
// BM_SearchAfterWorker: the library worker runs as the program runs it (its own thread and connection) over
// the common sound folder, in rounds that alternately bring the files of one more library (its cues and the
// library become owned) and bring nothing new (only the paths are written again); after each run the
// interface's tick collects it, and the first search that follows is timed: search_after_worker_ms is the
// median of the rounds, search_after_worker_max_ms the slowest; order_reads_after_worker counts the rounds
// in which that search had to read the cue order whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <vector>

#include <sqlite3.h>

#include "../testsupport/CueCatalogueGenerator.h"
#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SLocation.h"

namespace {

constexpr long kCues = 50000;
constexpr long kLibraries = 200;

// The library database with its connection at hand, so that the statements it runs can be traced.
class TracedDatabase : public SLibSQLDatabase {
public:
    sqlite3* Connection() const { return GetConnection(); }
};

// The search statements that the library database runs (each selects cue ids from Cues); the statements
// that SQLite runs inside them for the text index are left out.
int CaptureStatement(unsigned, void* context, void* statement, void* text)
{
    const std::string_view sqlText = text ? static_cast<const char*>(text) : "";
    if (!sqlText.starts_with("SELECT DISTINCT Cues.CueID FROM ") && !sqlText.starts_with("SELECT Cues.CueID FROM "))
        return 0;
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        static_cast<std::vector<std::string>*>(context)->push_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

struct Search {
    const char* name;
    std::function<void(const SLibraryMgr&, SCueIdList&)> run;     // through the manager
    std::function<void(const SLibSQLDatabase&, SCueIdList&)> sql; // the same statements, to capture them
    std::vector<std::string> statements;
};

const SCueIdList kScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic};

std::vector<Search> MakeMix()
{
    const auto category = [](eQueryCueType t1, long v1, eQueryCueType t2, long v2) {
        return [=](const SLibraryMgr& mgr, SCueIdList& ids) { mgr.GetCues(ids, kScopes, t1, v1, t2, v2); };
    };
    const auto categorySql = [](eQueryCueType t1, const char* a1, const char* b1, eQueryCueType t2, const char* a2) {
        return [=](const SLibSQLDatabase& db, SCueIdList& ids) {
            const SString s1(a1);
            const SString h1(b1 ? b1 : "");
            const SString s2(a2 ? a2 : "");
            db.QueryCuesBy(ids, kScopes, t1, &s1, b1 ? &h1 : nullptr, t2, a2 ? &s2 : nullptr, nullptr);
        };
    };
    const auto text = [](const char16_t* words) {
        return [=](const SLibraryMgr& mgr, SCueIdList& ids) { mgr.GetCuesFromString(ids, words, kScopes); };
    };
    const auto textSql = [](const char16_t* words) {
        return [=](const SLibSQLDatabase& db, SCueIdList& ids) { db.QueryCuesByString(ids, words, kScopes); };
    };
    std::vector<Search> mix;
    mix.push_back({"instrument",
                   category(kQueryInstrument, 3, kQueryNone, 0),
                   categorySql(kQueryInstrument, "3", nullptr, kQueryNone, nullptr),
                   {}});
    mix.push_back({"style and keyword",
                   category(kQueryStyle, 25, kQueryKeyword, 47),
                   categorySql(kQueryStyle, "25", nullptr, kQueryKeyword, "47"),
                   {}});
    mix.push_back({"tempo bucket",
                   category(kQueryTempo, 7, kQueryNone, 0),
                   categorySql(kQueryTempo, "120", "130", kQueryNone, nullptr),
                   {}});
    mix.push_back({"intensity bucket and library",
                   category(kQueryIntensity, 3, kQueryLibrary, 17),
                   [](const SLibSQLDatabase& db, SCueIdList& ids) {
                       const SString low(u"600"), high(u"675"), lib(u"17");
                       db.QueryCuesBy(ids, kScopes, kQueryIntensity, &low, &high, kQueryLibrary, &lib, nullptr);
                   },
                   {}});
    mix.push_back({"composer",
                   category(kQueryComposer, 42, kQueryNone, 0),
                   categorySql(kQueryComposer, "42", nullptr, kQueryNone, nullptr),
                   {}});
    mix.push_back({"free text, one field", text(u"dark piano"), textSql(u"dark piano"), {}});
    mix.push_back({"free text, publisher", text(u"Publisher3"), textSql(u"Publisher3"), {}});
    mix.push_back({"free text, any word", text(u"Keyword17 Horizon"), textSql(u"Keyword17 Horizon"), {}});
    mix.push_back({"code T", text(u"T120"), textSql(u"T120"), {}});
    mix.push_back({"code T range", text(u"T100-130"), textSql(u"T100-130"), {}});
    mix.push_back({"code I", text(u"I5"), textSql(u"I5"), {}});
    mix.push_back({"code C", text(u"C12"), textSql(u"C12"), {}});
    mix.push_back({"code L", text(u"L77"), textSql(u"L77"), {}});
    mix.push_back({"like cue",
                   [](const SLibraryMgr& mgr, SCueIdList& ids) { mgr.GetCuesLikeCue(ids, kScopes, 4321); },
                   [](const SLibSQLDatabase& db, SCueIdList& ids) { db.QueryCuesLikeCue(ids, kScopes, 4321); },
                   {}});
    return mix;
}

struct Catalogue {
    std::filesystem::path folder;
    sqlite3* raw = nullptr;
    std::vector<Search> mix = MakeMix();
    double openMs = 0.0; // the manager's start-up

    Catalogue()
    {
        folder = std::filesystem::temp_directory_path() / ("tf-bench-search-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        const SFileSpec file(SString::FromUTF8((folder / "Local.ovdb").string()));
        {
            TracedDatabase db;
            bool rebuild = false;
            if (!db.OpenAndCheckStructure(file, rebuild))
                std::abort();
            SSQLDatabase writer;
            if (writer.Open(file) != SQLITE_OK ||
                !tf::test::WriteCatalogue(writer, tf::test::GenerateCatalogue(kCues, kLibraries)))
                std::abort();
            // A file of a version before the search indexes, analysed then: the opening adds them.
            writer.ExecuteCallback("DROP INDEX CueTempo2; DROP INDEX CueIntensity; DROP INDEX WordLinksWordCue; "
                                   "DROP INDEX ContribLinksContribCue;");
            writer.Execute("ANALYZE", SSQLParams{});
            writer.Close();
            // Capture each search's statements with their values: this connection keeps no cue order, so
            // each search is the one statement that answers it in SQLite alone.
            db.SetCueOrderEnabled(false);
            for (Search& search : mix) {
                sqlite3_trace_v2(db.Connection(), SQLITE_TRACE_STMT, &CaptureStatement, &search.statements);
                SCueIdList ids;
                search.sql(db, ids);
                sqlite3_trace_v2(db.Connection(), 0, nullptr, nullptr);
            }
        }
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, SFileSpec(SString::FromUTF8(folder.string() + "/"), true));
        location->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8(folder.string()), true));
        std::filesystem::create_directories(folder / "Sound Files");
        location->SetFolder(kFolderSoundFiles, SFileSpec(SString::FromUTF8((folder / "Sound Files").string()), true));
        std::filesystem::create_directories(folder / "Encoding");
        location->SetFolder(kFolderEncoding, SFileSpec(SString::FromUTF8((folder / "Encoding").string()), true));
        const auto opening = std::chrono::steady_clock::now();
        if (!SLibraryMgr::Get()->Initialize())
            std::abort();
        openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count();
        if (sqlite3_open_v2(file.GetPath().ToUTF8().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
        // The same page cache as the manager's connection.
        sqlite3_exec(raw, SLibSQLDatabase::kSearchCachePragma, nullptr, nullptr, nullptr);
    }
    ~Catalogue()
    {
        sqlite3_close(raw);
        SLibraryMgr::Destroy();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // The captured statements through SQLite's calls: prepare, step, read each id, finalize.
    void RunRaw(const Search& search, std::vector<long>& ids) const
    {
        for (const std::string& sql : search.statements) {
            ids.clear();
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                std::abort();
            while (sqlite3_step(statement) == SQLITE_ROW)
                ids.push_back(static_cast<long>(sqlite3_column_int64(statement, 0)));
            sqlite3_finalize(statement);
            if (!ids.empty())
                break; // the second pass of a text search runs only when the first found nothing
        }
    }
};

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

double Percentile(std::vector<double> times, double q)
{
    std::sort(times.begin(), times.end());
    return times[static_cast<size_t>(q * static_cast<double>(times.size() - 1))];
}

void BM_SearchMix(benchmark::State& state)
{
    Catalogue& catalogue = TheCatalogue();
    const SLibraryMgr& mgr = *SLibraryMgr::Get();
    std::vector<double> ours;
    std::vector<double> cpu;
    std::vector<double> perSearch(catalogue.mix.size(), 0.0);
    double oursTotal = 0.0;
    double rawTotal = 0.0;
    SCueIdList ids;
    std::vector<long> rawIds;
    for (auto _ : state) {
        for (size_t i = 0; i < catalogue.mix.size(); ++i) {
            const Search& search = catalogue.mix[i];
            const double cpuStart = ThreadCpuMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            search.run(mgr, ids);
            const auto middle = std::chrono::steady_clock::now();
            cpu.push_back(ThreadCpuMilliseconds() - cpuStart);
            catalogue.RunRaw(search, rawIds);
            const auto end = std::chrono::steady_clock::now();
            if (ids != rawIds) {
                state.SkipWithError(search.name);
                return;
            }
            benchmark::DoNotOptimize(ids.data());
            ours.push_back(Milliseconds(middle - start));
            oursTotal += Milliseconds(middle - start);
            perSearch[i] += Milliseconds(middle - start);
            rawTotal += Milliseconds(end - middle);
        }
    }
    state.counters["first_search_ms"] = ours.front();
    // A search right after a change of the file (a favourite set), which reads the cue order again with the
    // pages cached.
    SLibraryMgr::Get()->SetFavorite(12, true);
    const auto changed = std::chrono::steady_clock::now();
    catalogue.mix.front().run(mgr, ids);
    state.counters["search_after_change_ms"] = Milliseconds(std::chrono::steady_clock::now() - changed);
    // Reading the order again, as after a change of the file that another connection made.
    const SLibSQLDatabase& database = mgr.GetDatabase();
    database.SetCueOrderEnabled(false);
    database.SetCueOrderEnabled(true);
    const double readCpu = ThreadCpuMilliseconds();
    const auto reading = std::chrono::steady_clock::now();
    database.PrepareSearches();
    state.counters["order_read_ms"] = Milliseconds(std::chrono::steady_clock::now() - reading);
    state.counters["order_read_cpu_ms"] = ThreadCpuMilliseconds() - readCpu;
    state.counters["open_ms"] = catalogue.openMs;
    state.counters["search_p50_ms"] = Percentile(ours, 0.50);
    state.counters["search_p95_ms"] = Percentile(ours, 0.95);
    state.counters["search_p50_cpu_ms"] = Percentile(cpu, 0.50);
    state.counters["search_p95_cpu_ms"] = Percentile(cpu, 0.95);
    state.counters["time_ratio_to_raw"] = oursTotal / rawTotal;
    state.counters["searches"] = static_cast<double>(ours.size());
    // The mean of each search of the mix, to see where the time goes.
    for (size_t i = 0; i < catalogue.mix.size(); ++i)
        state.counters[std::string("mean_ms ") + catalogue.mix[i].name] =
            perSearch[i] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchMix)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ValueLists(benchmark::State& state)
{
    TheCatalogue();
    const SLibraryMgr& mgr = *SLibraryMgr::Get();
    SCueIdList all;
    mgr.GetCues(all, kScopes, kQueryNone, 0, kQueryNone, 0);
    const std::pair<eQueryCueType, const char*> categories[] = {
        {kQueryInstrument, "instrument"}, {kQueryIntensity, "intensity"}, {kQueryTempo, "tempo"},
        {kQueryKeyword, "keyword"},       {kQueryStyle, "style"},         {kQueryLibrary, "library"},
        {kQueryComposer, "composer"},     {kQuerySeries, "series"},       {kQueryProject, "project"}};
    std::vector<double> times;
    std::vector<double> perCategory(std::size(categories), 0.0);
    SNameIdList values;
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(categories); ++i) {
            const auto start = std::chrono::steady_clock::now();
            mgr.GetSearch1Values(all, categories[i].first, values);
            const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
            benchmark::DoNotOptimize(values.data());
            if (values.empty()) {
                state.SkipWithError(categories[i].second);
                return;
            }
            times.push_back(ms);
            perCategory[i] += ms;
        }
    }
    state.counters["cues"] = static_cast<double>(all.size());
    state.counters["value_list_p95_ms"] = Percentile(times, 0.95);
    state.counters["value_list_max_ms"] = Percentile(times, 1.0);
    for (size_t i = 0; i < std::size(categories); ++i)
        state.counters[std::string("mean_ms ") + categories[i].second] =
            perCategory[i] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ValueLists)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SearchAfterWorker(benchmark::State& state)
{
    Catalogue& catalogue = TheCatalogue();
    SLibraryMgr* mgr = SLibraryMgr::Get();
    const std::filesystem::path sounds = catalogue.folder / "Sound Files";
    std::vector<double> times;
    std::vector<double> nextTimes;
    size_t wholeReads = 0;
    long library = 0;
    SCueIdList ids;
    for (auto _ : state) {
        // Every other round brings the files of one more library.
        if (times.size() % 2 == 0) {
            for (long id = library + 1; id <= kCues; id += kLibraries)
                std::ofstream(sounds / ("Cue" + std::to_string(id) + ".kds")) << "audio";
            ++library;
        }
        mgr->StartLibMgrThread();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!SLibraryMgr::IsThreadWorkComplete() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!SLibraryMgr::IsThreadWorkComplete()) {
            state.SkipWithError("the worker did not finish");
            return;
        }
        mgr->StopLibMgrThread();
        // The interface's tick collects the run.
        mgr->OnPeriodicalAction();
        SBroadcast::Get()->BroadcastAllWaiting();
        const size_t reads = mgr->GetDatabase().GetCueOrderReadCount();
        const auto start = std::chrono::steady_clock::now();
        catalogue.mix.front().run(*mgr, ids);
        const auto middle = std::chrono::steady_clock::now();
        catalogue.mix.front().run(*mgr, ids);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ids.data());
        wholeReads += mgr->GetDatabase().GetCueOrderReadCount() - reads;
        times.push_back(Milliseconds(middle - start));
        nextTimes.push_back(Milliseconds(end - middle));
    }
    state.counters["search_after_worker_ms"] = Percentile(times, 0.5);
    state.counters["search_after_worker_max_ms"] = Percentile(times, 1.0);
    state.counters["second_search_after_worker_ms"] = Percentile(nextTimes, 0.5);
    state.counters["order_reads_after_worker"] = static_cast<double>(wholeReads);
    state.counters["rounds"] = static_cast<double>(times.size());
}
BENCHMARK(BM_SearchAfterWorker)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
