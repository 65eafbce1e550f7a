// Opening a saved project into a document tab of the main window.
//
// The project of 1,000 elements of the project file benchmark (BenchProject.h)
// is saved once. Each iteration opens it into a new tab of the
// real main window (the file read, the document view with its controllers and
// sound engine built, the tab added and selected) and ends when the window
// has painted the tab; the tab is then closed outside the timing. A second,
// empty document stays open throughout, as a user's would.
//
// The sound plays on a JACK server of the benchmark's own on the dummy back
// end, as on a user's machine with JACK (without jackd, on whatever ALSA
// offers).
//
// Needs a display (Xvfb will do). Counter: document_open_to_tab_ms, the
// median milliseconds. Target: at most 150.
#include "BenchFiles.h"
#include "BenchProgram.h"
#include "BenchProject.h"
#include "REVODatabase.h"
#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SElementMarker.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "SModalDialog.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "STNRApplicationController.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// Xlib's error handler, declared alone (Xlib's header defines macros that
// break others): the program runs with JUCE's handler, which lets a request
// that a bare X server refuses fail without ending the process.
extern "C" {
typedef struct _XDisplay Display;
typedef int (*XErrorHandlerFunction)(Display*, void*);
XErrorHandlerFunction XSetErrorHandler(XErrorHandlerFunction);
}

namespace {

int DocOpenBenchIgnoreXError(Display*, void*)
{
    return 0;
}

SFileSpec DocOpenBenchSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// Writes the project of 1,000 elements to target; false when it cannot.
bool DocOpenBenchWriteProject(const std::filesystem::path& folder, const SFileSpec& target)
{
    std::vector<SSoundFile*> files;
    for (int i = 0; i < 5; ++i) {
        const auto path = folder / ("take" + std::to_string(i) + ".wav");
        bench::WriteNoiseWav(path, 44100, 20, static_cast<std::uint32_t>(i + 1));
        SSoundFile* file = nullptr;
        SSoundFileMgr::Get()->OpenFile(nullptr, DocOpenBenchSpec(path), &file, SSoundFileMgr::kLayersOptional,
                                       SSoundFileFlags(1), SStretchSettings());
        if (file == nullptr)
            return false;
        files.push_back(file);
    }
    SProjectData project;
    bench::FillThousandElementProject(project, files);
    return project.Save(target) == 0;
}

void BM_DocumentOpenToTab(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display (run it under xvfb-run)");
        return;
    }
    bench::TempFolder folder("tf-bench-docopen");
    // The program's settings live in a home of the benchmark's own.
    const std::string home = folder.path().string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    REVODatabase::InitializeXMLFramework();
    juce::MessageManager::getInstance();
    XSetErrorHandler(DocOpenBenchIgnoreXError);
    SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro"));
    const SString key(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");
    SUserPrefs::Get()->SetPath(key);
    SAppPrefs::Get()->SetPath(key);
    SUserPrefs::Get()->SetShowTimelineWithNewDoc(true);
    SApplicationController::SetInstance(new STNRApplicationController());
    // A message (a project that did not open) would wait for a person.
    SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 1; });

    const SFileSpec target = DocOpenBenchSpec(folder.path() / "bench.seq");
    if (!DocOpenBenchWriteProject(folder.path(), target)) {
        state.SkipWithError("cannot write the project");
        return;
    }

    std::vector<double> opens;
    {
        // The program's default server while the window lives.
        const bench::DummyJackServer jack("tf-docopen");
        if (jack.Running())
            setenv("JACK_DEFAULT_SERVER", jack.Name().c_str(), 1);
        SMasterWindow window;
        window.Init();
        if (window.NewDocument(nullptr) == nullptr) {
            state.SkipWithError("no empty document");
            return;
        }
        SBroadcast::Get()->BroadcastAllWaiting();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            SJuceTimelineView* view = window.OpenDocument(target);
            if (view == nullptr) {
                state.SkipWithError("the project did not open");
                break;
            }
            SBroadcast::Get()->BroadcastAllWaiting();
            if (auto* peer = window.getPeer())
                peer->performAnyPendingRepaintsNow();
            const auto end = std::chrono::steady_clock::now();
            opens.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            state.PauseTiming();
            window.CloseDocument(window.IndexOfDocument(view), true);
            SBroadcast::Get()->BroadcastAllWaiting();
            state.ResumeTiming();
        }
        window.SaveStateForShutdown();
    }
    SModalDialog::SetResponder({});
    state.counters["document_open_to_tab_ms"] = bench::Percentile(opens, 0.5);
    state.counters["document_open_p90_ms"] = bench::Percentile(opens, 0.9);
    state.counters["elements"] = bench::kProjectTracks * bench::kProjectElementsPerTrack;
    SApplicationController::Destroy();
}

BENCHMARK(BM_DocumentOpenToTab)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
