// Drags the right edge of a vantrel element: 1,000 duration changes of an
// element of a generated cue of 60 blocks, each followed by what the
// timeline waits for before it redraws: the element's change task (the
// versions regenerated for the new duration, the shown version copied and
// the element fitted to it) and its sound clips rebuilt on the track.
// Durations step through 30 to 90 s in irregular steps, so that every
// change asks the engine for new versions.
//
// Counters: duration_change_p50_ms and duration_change_p95_ms (wall-clock
// milliseconds per change), changes_without_version (durations for which no
// version was found), versions_mean (versions per change), track_clips_mean
// (clips on the track after a change). Target:
// duration_change_p95_ms under 30.
#include "../testsupport/AudioTestFiles.h"
#include "../testsupport/BlockFileGenerator.h"
#include "../testsupport/TestSupport.h"

#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChanges = 1000;
constexpr int kBlocks = 60;

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void BM_VantrelDurationChange(benchmark::State& state)
{
    if (!REVODatabase::InitializeXMLFramework())
        std::abort();
    {
        tf::gen::BlockFileGenerator generator(32);
        tf::gen::GeneratedCue made = generator.MakeCue(1, kBlocks, kBlocks);
        const std::string xml = tf::gen::BlockFileGenerator::FileXML({made});
        REVODatabase db;
        xercesc::DOMNode* node = nullptr;
        if (db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
            node = db.FindOneOf(SString(u"/Libraries/Library/Cue"), db.GetDocument());
        if (node == nullptr)
            std::abort();
        SCueBlockingInfo cue(&db, node, nullptr);
        cue.IdentifySections();

        // The cue's audio: silence as long as its blocks.
        tf::test::ScopedTempDir dir;
        const auto path = dir.path() / "cue.wav";
        const auto frames = static_cast<std::uint64_t>(cue.GetLength().GetDoubleValue() * 44100.0) + 44100;
        tf::test::writeAudioFile(path, tf::test::makeConstant(2, frames, 44100, 16, 0.0), "wav");
        SSoundFile file;
        if (file.Open(SFileSpec(SString::FromUTF8(path.string()))) != 0)
            std::abort();
        file.SetBlocking(&cue);

        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        SSeqElementVantrelPtr element = SSeqElementVantrel::Make(STime(45.0), &file, false);
        track.AddElement(element, STime(0.0));
        SBroadcast::Get()->BroadcastAllWaiting();

        std::vector<double> times;
        int64_t empty = 0, versions = 0, clips = 0;
        for (auto _ : state) {
            times.clear();
            empty = versions = clips = 0;
            for (int i = 0; i < kChanges; ++i) {
                const double seconds = 30.0 + ((i * 37) % 601) / 10.0;
                const auto begin = std::chrono::steady_clock::now();
                element->SetDuration(STime(seconds));
                // The tick runs the change task and rebuilds the track's clips.
                SBroadcast::Get()->BroadcastAllWaiting();
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
                if (!element->HasKiru())
                    ++empty;
                versions += element->KiruVersionList().GetNumVersions();
                clips += static_cast<int64_t>(track.GetSoundClipVector().size());
            }
        }
        state.counters["duration_change_p50_ms"] = Percentile(times, 0.50);
        state.counters["duration_change_p95_ms"] = Percentile(times, 0.95);
        state.counters["changes_without_version"] = static_cast<double>(empty);
        state.counters["versions_mean"] = static_cast<double>(versions) / kChanges;
        state.counters["track_clips_mean"] = static_cast<double>(clips) / kChanges;
        track.ClearElements();
        element.reset();
        SBroadcast::Destroy();
    }
    REVODatabase::TerminateXMLFramework();
}

BENCHMARK(BM_VantrelDurationChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
