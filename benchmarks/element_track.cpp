// Edits an audio track of 10,000 elements as the timeline does: 1,000 each of
// inserts (an element dropped inside another, pushing the later ones on),
// razor cuts, slides of single elements, ripple deletes, clip builds, and the
// broadcaster ticks that deliver each edit's changes (which rebuild the
// track's clips). Every operation is timed alone in the thread's CPU time.
// Counters: the median milliseconds of each kind (insert_ms, razor_ms,
// slide_ms, ripple_delete_ms, build_clips_ms, tick_ms) and max_op_ms, the
// slowest kind's median. Target: max_op_ms under 1.
#include "../testsupport/AudioTestFiles.h"
#include "../testsupport/TestSupport.h"
#include "SBroadcast.h"
#include "SElementBase.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

// A file element in its simplest form: one clip over the element.
class BenchElement : public SElementBase {
public:
    SElementPtr MakeCopy() override
    {
        boost::shared_ptr<BenchElement> copy(new BenchElement);
        copy->Copy(*this);
        return copy;
    }
    eElementType GetType() const override { return kFileElement; }
    uint32_t GetNumSoundClips() override { return 1; }
    STime GetSoundClipTimings(uint32_t, SSoundClip& clip) override
    {
        clip.SetStart(STime(0.0));
        clip.SetSourceRange(STime(0.0), GetDuration());
        clip.SetSourceFile(GetSourceFile());
        return GetDuration();
    }
};

double ThreadMillis()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

constexpr int kElements = 10000;
constexpr int kOpsPerKind = 1000;

void BM_EditTrack(benchmark::State& state)
{
    tf::test::ScopedTempDir dir;
    const auto path = dir.path() / "take.wav";
    tf::test::writeAudioFile(path, tf::test::makeConstant(2, 44100 * 3, 44100, 16, 0.1), "wav");
    SSoundFile file;
    if (file.Open(SFileSpec(SString::FromUTF8(path.string()))) != 0) {
        state.SkipWithError("cannot open the generated file");
        return;
    }

    for (auto _ : state) {
        SBroadcast::Destroy();
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        auto make = [&file](double duration) {
            boost::shared_ptr<BenchElement> element(new BenchElement);
            element->SetSourceFile(&file);
            element->SetDuration(STime(duration));
            return element;
        };
        // Elements of 2 s with gaps of 0.5 s.
        for (int i = 0; i < kElements; ++i)
            track.AppendElement(make(2.0)), track.GetElement(i)->SetStart(STime(i * 2.5));
        for (int i = 0; i < kElements; ++i)
            track.GetElement(i)->SetLength(STime(2.0));
        SBroadcast::Get()->BroadcastAllWaiting();

        std::mt19937 random(29);
        auto anywhere = [&]() {
            return std::uniform_real_distribution<double>(0.0, track.GetLength().GetDoubleValue() * 0.95)(random);
        };
        std::vector<double> insert, razor, slide, ripple, build, tick;
        auto timed = [](std::vector<double>& into, const std::function<void()>& op) {
            const double t0 = ThreadMillis();
            op();
            into.push_back(ThreadMillis() - t0);
        };
        for (int i = 0; i < kOpsPerKind; ++i) {
            timed(insert, [&] { track.AddElement(make(1.0), STime(anywhere())); });
            timed(tick, [] { SBroadcast::Get()->BroadcastAllWaiting(); });
            timed(razor, [&] { track.RazorElements(STime(anywhere())); });
            timed(tick, [] { SBroadcast::Get()->BroadcastAllWaiting(); });
            const uint32_t index = std::uniform_int_distribution<uint32_t>(0, track.GetNumElements() - 1)(random);
            const SElementPtr element = track.GetElement(index);
            timed(slide, [&] { track.SlideElement(element, STime(i % 2 == 0 ? 0.3 : -0.3)); });
            timed(tick, [] { SBroadcast::Get()->BroadcastAllWaiting(); });
            const double at = anywhere();
            timed(ripple, [&] { track.DeleteAndSlideElements(SRangeTime(STime(at), STime(at + 1.5))); });
            timed(tick, [] { SBroadcast::Get()->BroadcastAllWaiting(); });
            timed(build, [&] { track.BuildSoundClipVector(); });
        }
        benchmark::DoNotOptimize(track.GetSoundClipVector().size());

        const double medians[] = {Median(insert), Median(razor), Median(slide),
                                  Median(ripple), Median(build), Median(tick)};
        state.counters["insert_ms"] = medians[0];
        state.counters["razor_ms"] = medians[1];
        state.counters["slide_ms"] = medians[2];
        state.counters["ripple_delete_ms"] = medians[3];
        state.counters["build_clips_ms"] = medians[4];
        state.counters["tick_ms"] = medians[5];
        state.counters["max_op_ms"] = *std::max_element(std::begin(medians), std::end(medians));
        state.counters["elements_at_end"] = double(track.GetNumElements());
    }
    SBroadcast::Destroy();
}

} // namespace

BENCHMARK(BM_EditTrack)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
