// Named undo steps of a large document: 50 audio tracks of 200 elements
// (one in ten a cue fitted to its length, the rest sound-file elements), as
// the program's command controller runs them. 200 times one element slides
// as a named step, is undone and redone. Each operation is timed alone in
// the thread's processor time.
// Counters: edit_step_p95_ms (the slide with its step), undo_redo_p95_ms
// (an undo or a redo), both targets at most 50 ms; undo_stack_mb, the
// resident growth while the stack fills with 20 steps (reported).
#include "../testsupport/SoundFileSupport.h"
#include "../testsupport/TestSupport.h"
#include "BenchFiles.h"
#include "SDocumentData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kUndoBenchTracks = 50;
constexpr int kUndoBenchElements = 200;
constexpr int kUndoBenchRounds = 200;

double UndoBenchResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0.0;
}

void BM_UndoSteps(benchmark::State& state)
{
    tf::test::ScopedTempDir dir;
    const SFileSpec wav = tf::test::WriteNoiseWav(dir.path() / "element.wav", 44100 * 2, 5);
    SSoundFile file;
    if (file.Open(wav) != 0) {
        state.SkipWithError("cannot open the element's sound file");
        return;
    }
    for (auto _ : state) {
        SDocumentData project;
        STNRProjectController document(&project);
        document.Initialize();
        std::vector<boost::shared_ptr<SSeqTrack>> tracks;
        for (int t = 0; t < kUndoBenchTracks; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            project.GetTrack()->AddChildTrack(track);
            for (int e = 0; e < kUndoBenchElements; ++e) {
                const STime start(3.0 * e);
                if (e % 10 == 0) {
                    // A cue fitted to its length: an arranged element.
                    SElementPtr cue = track->CreateElement(SElementBase::kVantrelElement, start);
                    track->SetElementLength(cue, STime(2.0));
                } else {
                    track->AddElement(SSeqElementFile::Make(STime(2.0), &file), start);
                }
            }
            tracks.push_back(track);
        }
        STNRCommandController& commands = *document.GetTNRCommandController();
        STNRUndoController& undo = document.GetUndoController();
        std::vector<double> edits, undos;
        double stackMb = 0.0;
        const double rssBefore = UndoBenchResidentMb();
        for (int round = 0; round < kUndoBenchRounds; ++round) {
            auto& track = tracks[static_cast<size_t>(round % kUndoBenchTracks)];
            commands.SelectAllElements(false);
            track->GetElements()[static_cast<size_t>(round % kUndoBenchElements)]->SetSelected(true);
            bool slid = false;
            edits.push_back(bench::ThreadMillisOf([&] { slid = commands.SlideElements(track.get(), STime(0.5)); }));
            if (!slid) {
                state.SkipWithError("a slide made no step");
                return;
            }
            if (round == 19)
                stackMb = UndoBenchResidentMb() - rssBefore;
            undos.push_back(bench::ThreadMillisOf([&] { undo.Undo(); }));
            undos.push_back(bench::ThreadMillisOf([&] { undo.Redo(); }));
        }
        state.counters["edit_step_p95_ms"] = bench::Percentile(edits, 0.95);
        state.counters["undo_redo_p95_ms"] = bench::Percentile(undos, 0.95);
        state.counters["undo_stack_mb"] = stackMb;
        commands.SelectAllElements(false);
        undo.ClearUndo();
    }
}

} // namespace

BENCHMARK(BM_UndoSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
