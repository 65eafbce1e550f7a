// The block queries of the re-arrangement search: flags and successor tests
// come from caches filled once per block; predecessor lists are rebuilt from
// the document. Measured on generated 200-block cues.
#include "../testsupport/BlockFileGenerator.h"

#include "REVODatabase.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Fixture {
    Fixture()
    {
        REVODatabase::InitializeXMLFramework();
        tf::gen::BlockFileGenerator generator(2024);
        const std::string xml = tf::gen::BlockFileGenerator::FileXML({generator.MakeCue(1, 200, 200)});
        document = std::make_unique<REVODatabase>();
        document->ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size()));
        cue = std::make_unique<SCueBlockingInfo>(document.get(),
                                                 document->FindOneOf(SString(u"/Libraries/Library/Cue")), nullptr);
    }
    std::unique_ptr<REVODatabase> document;
    std::unique_ptr<SCueBlockingInfo> cue;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_SuccessorAndFlagTests(benchmark::State& state)
{
    SCueBlockingInfo& cue = *Shared().cue;
    const uint32_t count = cue.GetNumBlocks();
    for (auto _ : state) {
        int32_t hits = 0;
        for (uint32_t n = 1; n <= count; ++n) {
            const SBlockInfo* block = cue.Get(n);
            if (block->IsUnused() || block->IsLocked())
                continue;
            for (uint32_t m = 1; m <= count; ++m)
                hits += block->IsCompatible(static_cast<int32_t>(m));
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * count * count);
}
BENCHMARK(BM_SuccessorAndFlagTests);

void BM_PredecessorListOfOneBlock(benchmark::State& state)
{
    SCueBlockingInfo& cue = *Shared().cue;
    for (auto _ : state) {
        SBlockInfo* block = cue.Get(100);
        block->ResetCompatRefCache();
        std::vector<int32_t> refs;
        benchmark::DoNotOptimize(block->GetReferences(refs));
    }
}
BENCHMARK(BM_PredecessorListOfOneBlock);

void BM_OpenCueBlocks(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        SCueBlockingInfo fresh(fixture.document.get(), fixture.cue->GetDefaultNode(), nullptr);
        benchmark::DoNotOptimize(fresh.GetNumBlocks());
        benchmark::DoNotOptimize(fresh.GetLength());
    }
}
BENCHMARK(BM_OpenCueBlocks);

} // namespace

BENCHMARK_MAIN();
