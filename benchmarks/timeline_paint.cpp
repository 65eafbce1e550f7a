// Painting the elements pane of a document's timeline.
//
// A project of 20 audio tracks and 200 elements: cues with timing control,
// their blocks, sections and beats, and sound-file elements whose waveform
// summaries are loaded; every track has volume points. The elements pane at
// zoom 75 is painted into a 1920 x 1080 image.
//
// Counters: timeline_paint_ms (a full repaint, median), playhead_band_paint_ms
// (the 5-column strip a playback tick repaints, median) and
// track_list_rebuild_ms (60 tracks, 20 of them groups of three layers: the
// header pane drops its pairs after a change of the track list and builds
// them again at the next document change; median).
#include "../testsupport/SoundFileSupport.h"
#include "../testsupport/TestSupport.h"
#include "BenchFiles.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineViewElements.h"
#include "STimelineViewInfo.h"
#include "SViewExtras.h"
#include "TimelineBenchProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPaintBenchTracks = 20;
constexpr int kPaintBenchElementsPerTrack = 10;
constexpr int kPaintBenchRounds = 30;
constexpr int kPaintBenchWidth = 1920;
constexpr int kPaintBenchHeight = 1080;

// Wires the header and elements panes to the document as the document view
// does; the header pane then makes a lane row for each track.
void PaintBenchWirePanes(STNRProjectController& document, juce::Component& headerHost, STimelineViewInfo& headers,
                         juce::Component& laneHost, STimelineViewElements& lanes)
{
    lanes.SetView(&laneHost);
    headers.SetView(&headerHost);
    lanes.SetController(&document);
    headers.SetController(&document);
    lanes.SetHeaderView(&headers);
    headers.SetElementsView(&lanes);
    headers.Initialize();
}

void BM_TimelinePaint(benchmark::State& state)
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
        bench::FillTimelineBenchProject(project, file, kPaintBenchTracks, kPaintBenchElementsPerTrack);

        // The elements work their sound clips out as the queued changes arrive.
        SBroadcast::Get()->BroadcastAllWaiting();

        juce::Component headerHost;
        juce::Component laneHost;
        juce::Viewport lanePort;
        headerHost.setSize(200, 4000);
        laneHost.setSize(20000, 4000);
        lanePort.setSize(kPaintBenchWidth, kPaintBenchHeight);
        lanePort.setScrollBarsShown(false, false);
        lanePort.setViewedComponent(&laneHost, false);
        STimelineViewElements lanes;
        STimelineViewInfo headers;
        PaintBenchWirePanes(document, headerHost, headers, laneHost, lanes);
        lanes.SetZoomValue(75);
        if (lanes.GetNumItems() != kPaintBenchTracks) {
            state.SkipWithError("the header pane made no lane rows");
            return;
        }
        const STime playhead(12.0);
        lanes.SetPlayheadTime(playhead);

        juce::Image image(juce::Image::ARGB, kPaintBenchWidth, kPaintBenchHeight, true);
        const SRect all(0, 0, kPaintBenchWidth, kPaintBenchHeight);
        std::vector<double> full;
        std::vector<double> band;
        for (int round = 0; round < kPaintBenchRounds; ++round) {
            full.push_back(bench::ThreadMillisOf([&] {
                juce::Graphics g(image);
                SDraw d(g);
                lanes.Draw(d, all);
            }));
            const int32_t x = lanes.TimeToPos(playhead);
            const SRect strip(x - 2, 0, x + 3, kPaintBenchHeight);
            band.push_back(bench::ThreadMillisOf([&] {
                juce::Graphics g(image);
                g.reduceClipRegion(SDraw::JuceRect(strip));
                SDraw d(g);
                lanes.Draw(d, strip);
            }));
        }
        state.counters["timeline_paint_ms"] = bench::Percentile(full, 0.5);
        state.counters["playhead_band_paint_ms"] = bench::Percentile(band, 0.5);
        headers.RemoveAll();
    }
}

void BM_TrackListRebuild(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    STimelineColors::Get()->SetDefaults();
    for (auto _ : state) {
        SDocumentData project;
        STNRProjectController document(&project);
        document.Initialize();
        // 60 top-level tracks: 20 groups of three layers and 40 audio tracks.
        for (int t = 0; t < 60; ++t) {
            const bool group = t % 3 == 0;
            boost::shared_ptr<SSeqTrack> track(
                new SSeqTrack(group ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio, nullptr));
            project.GetTrack()->AddChildTrack(track);
            if (group)
                for (int layer = 0; layer < 3; ++layer)
                    track->AddChildTrack(
                        boost::shared_ptr<SSeqTrack>(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr)));
        }
        juce::Component headerHost;
        juce::Component laneHost;
        headerHost.setSize(200, 8000);
        laneHost.setSize(20000, 8000);
        STimelineViewElements lanes;
        STimelineViewInfo headers;
        PaintBenchWirePanes(document, headerHost, headers, laneHost, lanes);

        SBitFlags listChanged;
        listChanged.SetFlags(0x2000);
        std::vector<double> rebuilds;
        for (int round = 0; round < kPaintBenchRounds; ++round) {
            rebuilds.push_back(bench::ThreadMillisOf([&] {
                headers.OnTrackChanged(project.GetTrack().get(), listChanged);
                headers.OnDocumentChanged();
            }));
            if (headers.GetNumItems() < 60) {
                state.SkipWithError("the rebuild lost tracks");
                return;
            }
        }
        state.counters["track_list_rebuild_ms"] = bench::Percentile(rebuilds, 0.5);
        headers.RemoveAll();
    }
}

} // namespace

BENCHMARK(BM_TimelinePaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackListRebuild)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
