// The update manager's selection and the check of signed files.
//
// select_1000_ms: GetUpdates over a local update store of 1,000 records (the
// enciphered store deciphered and parsed, every record judged; each record's
// target is on disk and its version is read), in milliseconds per call.
//
// verify_ratio: the signature and SHA-256 check of a 256 MB file (one pass:
// SFileSignature::VerifyFile, then the digest compared with the one a record
// names) over `sha256sum` of the same file, both timed in the same run with the
// file in the page cache.
#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "REVOCryptoBase.h"
#include "SAppInfo.h"
#include "SFileSignature.h"
#include "SLocation.h"
#include "SUpdateMgr.h"
#include "WFileVersion.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

// The version of a release: the records' product bounds are judged against it.
TF_VERSION_RESOURCE("CompanyName=Orvalon\nProductVersion=6.1.2.0\nFileVersion=6.1.2.0\n")

namespace {

constexpr int kRecords = 1000;
constexpr size_t kVerifyBytes = 256u << 20;

SFileSpec BenchFolderSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string() + "/"), true);
}

SFileSpec BenchFileSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

void BM_Select1000(benchmark::State& state)
{
    const bench::TempFolder home("tf-bench-updates");
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
    REVODatabase::InitializeXMLFramework();
    SAppInfo::Get()->SetTag(SString(u"TNR"));
    SLocation* location = SLocation::Get();
    location->SetFolder(kFolderCommonData, BenchFolderSpec(home.path() / "Common"));
    location->InitializeFolders();
    const std::filesystem::path news(location->GetFolder(kFolderNews).GetPath().ToUTF8());
    const std::filesystem::path packs(location->GetFolder(kFolderUpdatePacks).GetPath().ToUTF8());

    // A list as the maker publishes one: every record for this product, each naming a
    // document of its own that is present on disk, half of them older than the record.
    std::string list = "<Updates>\n";
    for (int i = 0; i < kRecords; ++i) {
        const std::string name = "doc" + std::to_string(i) + ".xml";
        std::ofstream(news / name) << "<Doc><Version>" << (i % 2 ? 3 : 7) << "</Version></Doc>";
        list += "<Update name=\"record " + std::to_string(i) +
                "\" platform=\"WIN\" product=\"TNR\" product_gt=\"1.0\"><Message lang=\"en\" title=\"Record\">Text"
                "</Message><File mode=\"Update\" type=\"XML\" location=\"News\">" +
                name + "</File><Source>https://example.org/" + name + "</Source><NewVersion>5</NewVersion></Update>\n";
    }
    list += "</Updates>\n";
    {
        REVOCryptoBase store;
        if (!store.ImportXMLString(reinterpret_cast<const uint8_t*>(list.data()), static_cast<uint32_t>(list.size())))
            std::abort();
        const SFileSpec file = BenchFileSpec(packs / "Master Updates.kxml");
        if (!store.Save(&file, false))
            std::abort();
    }

    SUpdateMgr* manager = SUpdateMgr::Get();
    std::vector<SUpdateInfo> updates;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!manager->GetUpdates(updates, true) || updates.size() != kRecords / 2)
            std::abort();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The next call opens the store again, as every run does.
        manager->Close();
    }
    state.counters["select_1000_ms"] = 1000.0 * seconds / static_cast<double>(state.iterations());
    SUpdateMgr::Destroy();
    SLocation::Destroy();
    REVODatabase::TerminateXMLFramework();
}
BENCHMARK(BM_Select1000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_VerifyRatio(benchmark::State& state)
{
    const bench::TempFolder folder("tf-bench-verify");
    const std::filesystem::path file = folder.path() / "pack.zip";
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<uint32_t> block(1 << 16);
        uint32_t seed = 12345;
        for (size_t written = 0; written < kVerifyBytes; written += block.size() * 4) {
            for (uint32_t& word : block)
                word = seed = seed * 1664525u + 1013904223u;
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
        }
    }
    SFileSignature::Key privateKey{};
    SFileSignature::Key publicKey{};
    SFileSignature::Signature signature{};
    if (!SFileSignature::GenerateKey(privateKey, publicKey) ||
        !SFileSignature::SignFile(BenchFileSpec(file), privateKey, signature))
        std::abort();
    std::ofstream(folder.path() / "pack.zip.sig", std::ios::binary)
        .write(reinterpret_cast<const char*>(signature.data()), signature.size());
    SFileSignature::SetPublicKey(publicKey);
    SFileSignature::Digest expected{};
    uint64_t length = 0;
    if (!SFileSignature::DigestFile(BenchFileSpec(file), expected, length))
        std::abort();
    const std::string sha256sum = "sha256sum '" + file.string() + "' > /dev/null";

    double oursSeconds = 0;
    double sha256sumSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        SFileSignature::Digest digest{};
        if (!SFileSignature::VerifyFile(BenchFileSpec(file), &digest) || digest != expected)
            std::abort();
        const auto t1 = std::chrono::steady_clock::now();
        if (std::system(sha256sum.c_str()) != 0)
            std::abort();
        const auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        sha256sumSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["verify_ms"] = 1000.0 * oursSeconds / iterations;
    state.counters["sha256sum_ms"] = 1000.0 * sha256sumSeconds / iterations;
    state.counters["verify_ratio"] = oursSeconds / sha256sumSeconds;
    SFileSignature::ResetPublicKey();
}
BENCHMARK(BM_VerifyRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
