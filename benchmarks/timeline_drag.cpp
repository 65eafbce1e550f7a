// Dragging on a document's timeline.
//
// The project of the paint benchmark (20 audio tracks, 200 elements: cues
// with timing control and sound-file elements, volume points on every track)
// in the four timeline hosts, the elements pane's viewport 1920 x 1080.
// 500 mouse-drag events of an element moved within its track with snapping
// on (each: the cursor check, then the pane's move handling: the lane under
// the pointer places the ghosts, snaps their start, end and align times, and
// the playhead follows), and 500 of a rubber band from below the last track
// across all tracks (each selecting what the band meets). Events are handled
// as the host hands them on, without painting.
//
// Counters: drag_step_p95_ms, rubber_band_step_p95_ms (one event, 95th
// percentile; the target is one frame at 60 Hz, 16 ms).
#include "../testsupport/SoundFileSupport.h"
#include "../testsupport/TestSupport.h"
#include "BenchFiles.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SJuceTimelineViewBase.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STrackItem.h"
#include "SUserPrefs.h"
#include "TimelineBenchProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kDragBenchTracks = 20;
constexpr int kDragBenchElementsPerTrack = 10;
constexpr int kDragBenchEvents = 500;
constexpr int kDragBenchWidth = 1920;
constexpr int kDragBenchHeight = 1080;
constexpr uint32_t kDragBenchZoom = 40;

// One pointer event as the host hands it on: the cursor, then the move.
double DragBenchStep(STimelineViewElements& view, const SPoint& p, const SBitFlags& flags)
{
    return bench::ThreadMillisOf([&] {
        view.AdjustCursor(p);
        view.OnMouseMove(p, flags);
    });
}

void BM_TimelineDrag(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    STimelineColors::Get()->SetDefaults();
    SUserPrefs::Get()->SetAutoSnap(true);
    tf::test::ScopedTempDir dir;
    SSoundFile file;
    if (!bench::OpenTimelineBenchFile(state, dir.path(), file))
        return;
    const SBitFlags left =
        SJuceTimelineViewBase::ConvertKeyFlags(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

    for (auto _ : state) {
        SDocumentData project;
        STNRProjectController document(&project);
        document.Initialize();
        bench::FillTimelineBenchProject(project, file, kDragBenchTracks, kDragBenchElementsPerTrack);
        SBroadcast::Get()->BroadcastAllWaiting();
        auto panes = std::make_unique<bench::TimelineBenchPanes>(document, kDragBenchWidth, kDragBenchHeight);
        SJuceTimelineViewElements& host = panes->elements;
        STimelineViewElements& view = host.GetView();
        if (view.GetNumItems() != kDragBenchTracks) {
            state.SkipWithError("the header pane made no lane rows");
            return;
        }
        host.SetZoom(kDragBenchZoom);
        const juce::Rectangle<int> visible = host.GetViewArea();

        // An element move: the second cue of the fifth track, pressed in its middle.
        STimelineItem* row = view.GetItem(4);
        const int32_t y = row->GetTop() + 12;
        const SPoint press(view.TimeToPos(STime(22.0)), y);
        view.OnLButtonDown(press, left);
        std::vector<double> drags;
        for (int i = 0; i < kDragBenchEvents; ++i) {
            // Back and forth across the visible width, in steps of a few pixels.
            const double phase = double(i) / double(kDragBenchEvents) * 4.0 * M_PI;
            const int32_t x = visible.getX() + int32_t((0.5 + 0.45 * std::sin(phase)) * visible.getWidth());
            drags.push_back(DragBenchStep(view, SPoint(x, y), left));
        }
        if (!view.IsElementMoveRunning() || view.GetGhosts().empty()) {
            state.SkipWithError("the element move did not run");
            return;
        }
        view.OnInvalidEvent(press);

        // A rubber band from under the last track up across all of them.
        const SPoint anchor(visible.getX() + 100, view.GetLastItem()->GetBottom() + 20);
        view.OnLButtonDown(anchor, left);
        if (!view.IsRubberBandActive()) {
            state.SkipWithError("no rubber band");
            return;
        }
        std::vector<double> bands;
        for (int i = 0; i < kDragBenchEvents; ++i) {
            const double share = double(i % 250) / 249.0;
            const int32_t x = anchor.X() + 40 + int32_t(share * (visible.getWidth() - 200));
            const int32_t top = anchor.Y() - int32_t(share * double(anchor.Y() - visible.getY()));
            bands.push_back(DragBenchStep(view, SPoint(x, top), left));
        }
        project.SetHoldSummary(true); // the selection as the tree holds it, not as last delivered
        const bool selected = project.GetNumSelectedElements() > 0;
        project.SetHoldSummary(false);
        if (!selected) {
            state.SkipWithError("the rubber band selected nothing");
            return;
        }
        view.OnLButtonUp(SPoint(anchor.X() + 200, visible.getY() + 10), left);

        state.counters["drag_step_p95_ms"] = bench::Percentile(drags, 0.95);
        state.counters["rubber_band_step_p95_ms"] = bench::Percentile(bands, 0.95);
        panes.reset();
    }
}

} // namespace

BENCHMARK(BM_TimelineDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
