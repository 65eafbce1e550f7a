// The store client.
//
// license_import_50k_ms: SAccountMgr::ProcessMusicLicenses of the owned-music answer for
// 50,000 cues over a generated catalogue of 50,000 cues (every licence code differs
// from the stored one, so each is looked up and written), in milliseconds, median of
// the runs.
//
// hidden_run_ms: one hidden store login (SPurchaseBrowser::Login) against the HTTPS
// peer on loopback, TLS handshake, form POST, the session cookie kept in the jar and
// the page's answer applied included, in milliseconds, median of the runs.
#include <benchmark/benchmark.h>

#include "../testsupport/OnlinePeer.h"
#include "BenchStoreHome.h"
#include "SAccountMgr.h"
#include "SAppPrefs.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SPurchaseBrowser.h"
#include "SUserPrefs.h"
#include "WStoreCookieJar.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kStoreBenchCues = 50000;
constexpr long kStoreBenchLibraries = 200;

double StoreBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_LicenseImport(benchmark::State& state)
{
    const tf::test::ScopedTempDir home;
    bench::StoreBenchHome(home);
    bench::StoreBenchCatalogue(home, kStoreBenchCues, kStoreBenchLibraries);
    const std::string answers[2] = {bench::StoreBenchLicences(kStoreBenchCues, "S"),
                                    bench::StoreBenchLicences(kStoreBenchCues, "T")};
    std::vector<double> times;
    int run = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!SAccountMgr::Get()->ProcessMusicLicenses(answers[run++ % 2].c_str()))
            std::abort();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    SCueInfo cue;
    if (!SLibraryMgr::Get()->GetCueFromID(kStoreBenchCues, cue) || cue.GetLicenseCode().IsEmpty())
        std::abort();
    state.counters["license_import_50k_ms"] = StoreBenchMedian(times);
    SAccountMgr::Destroy();
    SLibraryMgr::Destroy();
    SLocation::Destroy();
}

void BM_HiddenRun(benchmark::State& state)
{
    const tf::test::ScopedTempDir home;
    bench::StoreBenchHome(home);
    tf::test::OnlinePeer peer;
    peer.Put("store/accounts", "bench@example.com\tsecret words\tBen\n");
    SHostNames hosts = SLocation::GetHostNames();
    hosts.production = SString::FromUTF8("127.0.0.1:" + std::to_string(peer.Port()));
    SLocation::SetHostNames(hosts);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SPurchaseBrowser browser;
        if (browser.Login(u"bench@example.com", u"secret words") != SPurchaseBrowserBase::kResultLoggedIn)
            std::abort();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["hidden_run_ms"] = StoreBenchMedian(times);
    SAccountMgr::Destroy();
    WStoreCookieJar::Destroy();
    SLocation::Destroy();
}

} // namespace

BENCHMARK(BM_LicenseImport)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenRun)->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
