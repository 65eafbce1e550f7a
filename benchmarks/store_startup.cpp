// The store login of a start.
//
// startup_store_connect_ms: SAccountMgr::StartupStoreConnect of a user whose login is
// stored, against the HTTPS peer on loopback: the silent login, the owned music of
// 5,000 cues written into a catalogue of 5,000 cues (every licence code differs from
// the stored one), and the pending installs (none); in milliseconds, median of the
// runs. Each run starts logged out, without the store's cookie.
#include <benchmark/benchmark.h>

#include "../testsupport/OnlinePeer.h"
#include "BenchStoreHome.h"
#include "SAccountMgr.h"
#include "SAppPrefs.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SPurchaseBrowser.h"
#include "SPurchaseBrowserBase.h"
#include "SUserPrefs.h"
#include "WStoreCookieJar.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kStartupBenchCues = 5000;
constexpr long kStartupBenchLibraries = 20;

double StartupBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A store page carrying the meta elements, as the store writes them.
std::string StartupBenchPage(const std::vector<std::pair<std::string, std::string>>& metas)
{
    std::string html = "<!DOCTYPE html>\n<html><head><title>Store</title>\n";
    for (const auto& [name, content] : metas)
        html += "<meta name=\"" + name + "\" content=\"" +
                SPurchaseBrowserBase::EncodeFormValue(SString::FromUTF8(content)) + "\">\n";
    return html + "</head><body></body></html>\n";
}

void BM_StartupStoreConnect(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const tf::test::ScopedTempDir home;
    bench::StoreBenchHome(home);
    bench::StoreBenchCatalogue(home, kStartupBenchCues, kStartupBenchLibraries);

    tf::test::OnlinePeer peer;
    peer.Put("store/accounts", "bench@example.com\tsecret words\tBen\n");
    peer.Put("store/pages/pendingInstalls",
             StartupBenchPage(
                 {{"ov-resp", R"({"req":"pendingInstalls","status":"success"})"}, {"ov-pendingInstalls", "[]"}}));
    // The owned music alternates between two licence codes, so every run writes them all.
    const std::string owned[2] = {
        StartupBenchPage({{"ov-resp", R"({"req":"musicOwned","status":"success"})"},
                          {"ov-music-owned", bench::StoreBenchLicences(kStartupBenchCues, "S")}}),
        StartupBenchPage({{"ov-resp", R"({"req":"musicOwned","status":"success"})"},
                          {"ov-music-owned", bench::StoreBenchLicences(kStartupBenchCues, "T")}})};
    SHostNames hosts = SLocation::GetHostNames();
    hosts.production = SString::FromUTF8("127.0.0.1:" + std::to_string(peer.Port()));
    SLocation::SetHostNames(hosts);

    SUserPrefs::Get()->SetDontShowStoreConnect(true);
    SAccountMgr::SetRememberPassword(true);
    SAccountMgr* account = SAccountMgr::Get();
    account->SetUsername(u"bench@example.com");
    account->SetPassword(u"secret words");
    std::vector<double> times;
    int run = 0;
    for (auto _ : state) {
        peer.Put("store/pages/musicowned", owned[run++ % 2]);
        account->Logout();
        const auto start = std::chrono::steady_clock::now();
        if (!account->StartupStoreConnect(nullptr) || account->GetLoginPhase() != kLoginPhaseDone)
            std::abort();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    SCueInfo cue;
    if (!SLibraryMgr::Get()->GetCueFromID(kStartupBenchCues, cue) || cue.GetLicenseCode().IsEmpty())
        std::abort();
    state.counters["startup_store_connect_ms"] = StartupBenchMedian(times);
    SAccountMgr::Destroy();
    WStoreCookieJar::Destroy();
    SLibraryMgr::Destroy();
    SLocation::Destroy();
}

} // namespace

BENCHMARK(BM_StartupStoreConnect)->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
