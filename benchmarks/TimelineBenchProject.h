// The project the timeline benchmarks draw: audio tracks of elements 8 s
// long every 9 s, alternately a cue with timing control (four blocks of 2 s,
// a section at each, a beat every half second) and a sound-file element of
// the file given; eight volume points on every track; every track expanded
// to 80 rows. The project's own tracks are taken out first.
#pragma once

#include "../testsupport/SoundFileSupport.h"
#include "SDocumentData.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "STNRProjectController.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SViewExtras.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace bench {

class TimelineBenchCue : public SSeqElementVantrel {
public:
    void GenerateParticles() override
    {
        m_Particles.clear();
        AddParticle(SParticle(SParticle::kLeftEdge, STime(0.0), true, true));
        for (int block = 0; block < 4; ++block) {
            SParticle start(SParticle::kBlockStart, STime(2.0 * block), true, true);
            start.SetLength(STime(2.0));
            AddParticle(start);
            AddParticle(SParticle(SParticle::kSectionStart, STime(2.0 * block), false, false));
        }
        for (int beat = 0; beat < 16; ++beat)
            AddParticle(SParticle(SParticle::kBeat, STime(0.5 * beat), false, beat % 4 == 0));
        AddParticle(SParticle(SParticle::kRightEdge, STime(8.0), true, true));
    }
};

// Writes the 8 s noise file the sound-file elements play into the folder and
// opens it with its waveform summary loaded; false, with the reason given to
// the benchmark, when that fails.
inline bool OpenTimelineBenchFile(benchmark::State& state, const std::filesystem::path& dir, SSoundFile& file)
{
    const SFileSpec wav = tf::test::WriteNoiseWav(dir / "element.wav", 44100 * 8, 5);
    if (file.Open(wav) != 0) {
        state.SkipWithError("cannot open the elements' sound file");
        return false;
    }
    file.SetShouldLoadWaveData(true);
    if (!tf::test::LoadWaveSummary(file.GetWaveData(), wav)) {
        state.SkipWithError("the waveform summary did not load");
        return false;
    }
    return true;
}

inline void FillTimelineBenchProject(SDocumentData& project, SSoundFile& file, int tracks, int elementsPerTrack)
{
    SSeqTrackBaseVector own;
    project.GetTrack()->GetChildTracks(own, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, 0, false);
    for (const SSeqTrackBasePtr& track : own)
        project.GetTrack()->DetachChildTrack(track);
    for (int t = 0; t < tracks; ++t) {
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        project.GetTrack()->AddChildTrack(track);
        for (int e = 0; e < elementsPerTrack; ++e) {
            const STime start(9.0 * e);
            if (e % 2 == 0) {
                auto* cue = new TimelineBenchCue;
                cue->SetTimingControlEnabled(true);
                SElementPtr shared(cue);
                shared->SetDuration(STime(8.0));
                track->AddElement(shared, start);
            } else {
                track->AddElement(SSeqElementFile::Make(STime(8.0), &file), start);
            }
        }
        SParamTrack* volume = track->GetVolumeTrack();
        for (int p = 1; p <= 8; ++p)
            volume->AddParam(SParamPtr(new SParam(STime(10.0 * p), p % 2 == 0 ? 1.0f : 0.5f)));
        if (auto* extras = dynamic_cast<SViewExtras*>(track->GetViewExtras())) {
            extras->SetExpandTrack(2);
            extras->SetTrackHeight(80);
        }
    }
}

// The four hosts in their viewports, wired as the document view wires them,
// the elements host at the size given.
struct TimelineBenchPanes {
    TimelineBenchPanes(STNRProjectController& document, int width, int height)
        : elements(nullptr), ruler(nullptr), headers(nullptr), corner(nullptr)
    {
        SJuceTimelineViewElements::Wire(&document, elements, ruler, headers, corner);
        for (auto* port : {&elementsPort, &rulerPort, &headersPort, &cornerPort})
            port->setScrollBarsShown(false, false);
        elementsPort.setViewedComponent(&elements, false);
        rulerPort.setViewedComponent(&ruler, false);
        headersPort.setViewedComponent(&headers, false);
        cornerPort.setViewedComponent(&corner, false);
        headersPort.setSize(200, height);
        rulerPort.setSize(width, 60);
        cornerPort.setSize(200, 60);
        corner.setSize(200, 60);
        headers.GetView().Initialize();
        ruler.GetView().Initialize();
        elementsPort.setSize(width, height);
        elements.OnAdjustSize();
    }
    ~TimelineBenchPanes()
    {
        elements.PreDestroy();
        ruler.PreDestroy();
        headers.PreDestroy();
        headers.GetView().RemoveAll();
    }

    SJuceTimelineViewElements elements;
    SJuceTimelineViewElementsTitle ruler;
    SJuceTimelineViewInfo headers;
    SJuceTimelineViewInfoTitle corner;
    juce::Viewport elementsPort;
    juce::Viewport rulerPort;
    juce::Viewport headersPort;
    juce::Viewport cornerPort;
};

} // namespace bench
