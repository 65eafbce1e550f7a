// Zooming a document's timeline.
//
// The project of the paint benchmark (20 audio tracks, 200 elements: cues
// with timing control and sound-file elements with loaded waveform
// summaries, volume points on every track) in the four timeline hosts, the
// elements pane's viewport 1920 x 1080. From zoom 40, 20 steps in and 20
// steps out, each as the zoom buttons do it: the panes take the zoom (the
// lane rows refresh their snap points), the hosts size themselves to the new
// scale and keep their place, and the visible area is painted.
//
// Counter: zoom_step_ms (one step, median).
#include "../testsupport/SoundFileSupport.h"
#include "../testsupport/TestSupport.h"
#include "BenchFiles.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "TimelineBenchProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kZoomBenchTracks = 20;
constexpr int kZoomBenchElementsPerTrack = 10;
constexpr int kZoomBenchSteps = 20;
constexpr int kZoomBenchWidth = 1920;
constexpr int kZoomBenchHeight = 1080;
constexpr uint32_t kZoomBenchStartZoom = 40;

void BM_TimelineZoom(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    STimelineColors::Get()->SetDefaults();
    tf::test::ScopedTempDir dir;
    SSoundFile file;
    if (!bench::OpenTimelineBenchFile(state, dir.path(), file))
        return;

    for (auto _ : state) {
        SDocumentData project;
        STNRProjectController document(&project);
        document.Initialize();
        bench::FillTimelineBenchProject(project, file, kZoomBenchTracks, kZoomBenchElementsPerTrack);
        SBroadcast::Get()->BroadcastAllWaiting();

        auto panes = std::make_unique<bench::TimelineBenchPanes>(document, kZoomBenchWidth, kZoomBenchHeight);
        SJuceTimelineViewElements& host = panes->elements;
        if (host.GetView().GetNumItems() != kZoomBenchTracks) {
            state.SkipWithError("the header pane made no lane rows");
            return;
        }
        host.GetView().SetPlayheadTime(STime(30.0));
        host.SetZoom(kZoomBenchStartZoom);

        juce::Image image(juce::Image::ARGB, kZoomBenchWidth, kZoomBenchHeight, true);
        std::vector<double> steps;
        uint32_t lastZoom = host.GetView().GetZoomValue();
        bool moved = false;
        for (int direction = 0; direction < 2; ++direction) {
            for (int step = 0; step < kZoomBenchSteps; ++step) {
                steps.push_back(bench::ThreadMillisOf([&] {
                    if (direction == 0)
                        host.ZoomIn();
                    else
                        host.ZoomOut();
                    const juce::Rectangle<int> visible = host.GetViewArea();
                    juce::Graphics g(image);
                    g.setOrigin(-visible.getPosition());
                    g.reduceClipRegion(visible);
                    host.paint(g);
                }));
                moved = moved || host.GetView().GetZoomValue() != lastZoom;
                lastZoom = host.GetView().GetZoomValue();
            }
        }
        if (!moved) {
            state.SkipWithError("the zoom never changed");
            return;
        }
        state.counters["zoom_step_ms"] = bench::Percentile(steps, 0.5);
        panes.reset();
    }
}

} // namespace

BENCHMARK(BM_TimelineZoom)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
