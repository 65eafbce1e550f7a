// Long actions of the program that the start-up benchmark measures by what a user sees of the main thread. Each
// runs in a process of its own (the benchmark started again with kScenarioArgument and the scenario's name, the
// loop-turn probe loaded), over the program's own components on the display, with the message loop running as
// the program's does; the process marks in the probe's record the span to measure (LoopTurns.h) and writes its
// result (milliseconds) or what went wrong into the file it is given. It exits 0 when the scenario ran.
//
// - store_length: the store panel showing "Lantern Walk" of the starter library, in a window; the longest
//   length, 04:00:00:00, typed into its length field and Return, as keys of the X server. The span runs from the
//   first key until the preview holds the new length and half a second more; the result is the time from the
//   Return key until then.
// - movie_export: a project whose one track plays a 20 s sound file, with a 20 s 640x360 reference video (MPEG-4,
//   so that the sound is encoded to AAC), exported as soundtrack and video through the program's export
//   controller (its progress boxes, suggested names), asked for by a posted message as a menu command is. The
//   span runs from the request until the export returned and half a second more; the result is the export's
//   time.
#pragma once

#include "../../testsupport/JackDevice.h"
#include "../../testsupport/VideoFixtures.h"
#include "../BenchFiles.h"
#include "../BenchStarterLibrary.h"
#include "LoopTurns.h"

#include "REVODatabase.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SJuceSoundEngine.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStoreComponent.h"
#include "SStretchSettings.h"
#include "STNRTempestoController.h"
#include "SText.h"
#include "STimeEdit.h"
#include "STimelineColors.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace bench {

constexpr const char* kScenarioArgument = "--tf-stall-scenario=";
constexpr const char* kScenarioStoreLength = "store_length";
constexpr const char* kScenarioMovieExport = "movie_export";

// The starter library's "Lantern Walk", whose longest length took the longest to fit.
constexpr long kScenarioCueId = 9001003;
constexpr double kScenarioLongestLength = 4.0 * 3600.0;
constexpr double kScenarioMovieSeconds = 20.0;

// The probe's record of this process, to mark the span measured.
class ScenarioMarks {
public:
    ScenarioMarks()
    {
        const char* path = std::getenv("TF_LOOP_TURNS_FILE");
        const int fd = path != nullptr ? open(path, O_RDWR | O_CLOEXEC) : -1;
        if (fd < 0)
            return;
        // The probe sizes the record when it is loaded; a run without it (by hand) marks all the same.
        void* memory = ftruncate(fd, sizeof(LoopTurnRecord)) == 0
                           ? mmap(nullptr, sizeof(LoopTurnRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                           : MAP_FAILED;
        close(fd);
        if (memory != MAP_FAILED)
            m_pRecord = static_cast<LoopTurnRecord*>(memory);
    }
    bool ok() const { return m_pRecord != nullptr; }
    void From() { Set(m_pRecord->markFrom); }
    void To() { Set(m_pRecord->markTo); }

private:
    static void Set(int64_t& field)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        __atomic_store_n(&field, int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec, __ATOMIC_RELEASE);
    }
    LoopTurnRecord* m_pRecord = nullptr;
};

// Keys and clicks of a user, through XTest on a connection of its own to the display (null: DISPLAY).
class BenchUser {
public:
    explicit BenchUser(const char* display = nullptr) : m_pDisplay(XOpenDisplay(display)) {}
    ~BenchUser()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    BenchUser(const BenchUser&) = delete;
    BenchUser& operator=(const BenchUser&) = delete;
    bool ok() const { return m_pDisplay != nullptr; }

    // The window's place and size on the screen; false when it is gone.
    bool Place(Window window, int& x, int& y, int& width, int& height)
    {
        XWindowAttributes attributes{};
        Window child = 0;
        if (XGetWindowAttributes(m_pDisplay, window, &attributes) == 0 ||
            XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child) == 0)
            return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }
    // Gives the window the keyboard and puts the pointer over its middle.
    void Focus(Window window)
    {
        int x = 0, y = 0, width = 0, height = 0;
        if (Place(window, x, y, width, height))
            XTestFakeMotionEvent(m_pDisplay, -1, x + width / 2, y + height / 2, 0);
        XSetInputFocus(m_pDisplay, window, RevertToParent, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, 0);
        XTestFakeButtonEvent(m_pDisplay, 1, True, 0);
        XTestFakeButtonEvent(m_pDisplay, 1, False, 0);
        XSync(m_pDisplay, False);
    }
    // Presses the keys together (the first ones held as modifiers), then lets them go.
    void Keys(std::initializer_list<KeySym> keys)
    {
        std::vector<KeyCode> codes;
        for (KeySym key : keys)
            codes.push_back(XKeysymToKeycode(m_pDisplay, key));
        for (KeyCode code : codes)
            XTestFakeKeyEvent(m_pDisplay, code, True, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent(m_pDisplay, *it, False, 0);
        XSync(m_pDisplay, False);
    }
    // Types the text, with Shift for the characters the keyboard gives only shifted.
    void Type(const std::string& text)
    {
        for (char c : text) {
            const KeySym symbol = c == ':' ? XK_colon : KeySym(c);
            if (UnshiftedSymbol(XKeysymToKeycode(m_pDisplay, symbol)) == symbol)
                Keys({symbol});
            else
                Keys({XK_Shift_L, symbol});
        }
    }

private:
    KeySym UnshiftedSymbol(KeyCode code) const
    {
        int count = 0;
        KeySym* symbols = XGetKeyboardMapping(m_pDisplay, code, 1, &count);
        const KeySym first = symbols != nullptr && count > 0 ? symbols[0] : NoSymbol;
        if (symbols != nullptr)
            XFree(symbols);
        return first;
    }
    Display* m_pDisplay;
};

// The processor time of the calling thread, in milliseconds.
inline double ScenarioThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Runs the message loop until done() holds or the limit passed; whether it held.
inline bool ScenarioPumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

inline void ScenarioPump(std::chrono::milliseconds span)
{
    ScenarioPumpUntil([] { return false; }, span);
}

// The user of a scenario, over the starter library (BenchStarterLibrary.h); without a JACK server to play on,
// the name of none (TF_STALL_NO_JACK_SERVER), so that ALSA's null device plays.
inline const char* ScenarioUser(const std::filesystem::path& home)
{
    const char* jackServer = SetUpStarterBenchUser(home);
    const char* none = std::getenv("TF_STALL_NO_JACK_SERVER");
    if (jackServer == nullptr && none != nullptr)
        ::setenv("JACK_DEFAULT_SERVER", none, 1);
    return jackServer;
}

// A request that a bare X server refuses (a window manager's property, say) fails without ending the process,
// as under the program's own handler.
inline int ScenarioIgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Where the scenario's result or failure goes.
class ScenarioOutput {
public:
    explicit ScenarioOutput(std::string path) : m_Path(std::move(path)) {}
    int Fail(const std::string& why) const
    {
        std::ofstream(m_Path) << why << "\n";
        return 1;
    }
    // The result, and the processor time the main thread spent meanwhile (for the reader: it does not depend on
    // how loaded the machine was).
    int Result(double milliseconds, double cpuMilliseconds) const
    {
        std::ofstream(m_Path) << milliseconds << " main-thread-cpu-ms " << cpuMilliseconds << "\n";
        return 0;
    }

private:
    std::string m_Path;
};

// Ends the process at once: what it holds (windows, the engine, the library) is the system's to clear, the
// scenario is over. Its home folder goes first.
[[noreturn]] inline void ScenarioEnd(int code, const TempFolder& home)
{
    std::error_code ignored;
    std::filesystem::remove_all(home.path(), ignored);
    std::fflush(nullptr);
    std::_Exit(code);
}

inline int StoreLengthScenario(const ScenarioOutput& out)
{
    ScenarioMarks marks;
    BenchUser keyboard;
    if (!marks.ok() || !keyboard.ok())
        return out.Fail("no probe record or no display");
    if (!REVODatabase::InitializeXMLFramework())
        return out.Fail("the XML framework did not start");
    TempFolder home("tf-stall-store");
    const char* jackServer = ScenarioUser(home.path());
    juce::ScopedJuceInitialiser_GUI gui;
    if (!InstallStarterBenchLibrary(home.path()))
        return out.Fail("the starter library did not install");
    SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SLibraryMgr::Get()->CreateUILibrary();
    STimelineColors::Get()->SetDefaults();

    auto* panel = new SStoreComponent();
    panel->setSize(1280, 420);
    panel->Initialize();
    if (jackServer != nullptr) {
        SJuceSoundEngine* engine = panel->GetSoundEngine();
        engine->OpenPendingDevice();
        if (tf::test::UseJackDevice(engine->deviceManager()).isNotEmpty())
            return out.Fail("the JACK server is not there");
    }
    auto* window = new juce::DocumentWindow("Store", juce::Colours::black, 0);
    window->setUsingNativeTitleBar(true);
    window->setContentNonOwned(panel, true);
    window->setTopLeftPosition(20, 20);
    window->setVisible(true);
    panel->SelectCueById(kScenarioCueId);
    SBroadcast::Get()->BroadcastAllWaiting();
    STNRTempestoController& preview = panel->GetTempesto();
    if (!ScenarioPumpUntil([&] { return preview.GetVantrelElement() != nullptr && window->isShowing(); },
                           std::chrono::seconds(60)))
        return out.Fail("the cue did not load into the preview");
    // The window painted and settled.
    ScenarioPump(std::chrono::milliseconds(500));
    STimeEdit& field = panel->GetLengthEdit();
    const bool wasLongest = std::fabs(preview.GetLength().GetDoubleValue() - kScenarioLongestLength) < 1.0;
    if (wasLongest || !field.isEnabled())
        return out.Fail("the preview is not ready for a new length");

    marks.From();
    const juce::Point<int> centre = field.getScreenBounds().getCentre();
    keyboard.Click(centre.x, centre.y);
    ScenarioPumpUntil([&] { return field.hasKeyboardFocus(true); }, std::chrono::seconds(30));
    keyboard.Keys({XK_Control_L, XK_a});
    keyboard.Type("04:00:00:00");
    const auto returned = std::chrono::steady_clock::now();
    const double cpuBefore = ScenarioThreadCpuMs();
    keyboard.Keys({XK_Return});
    const bool applied = ScenarioPumpUntil(
        [&] { return std::fabs(preview.GetLength().GetDoubleValue() - kScenarioLongestLength) < 1.0; },
        std::chrono::seconds(120));
    const double applyMs = MillisecondsSince(returned);
    const double applyCpuMs = ScenarioThreadCpuMs() - cpuBefore;
    ScenarioPump(std::chrono::milliseconds(500));
    marks.To();
    if (!applied)
        return out.Fail("the preview did not take the longest length");
    ScenarioEnd(out.Result(applyMs, applyCpuMs), home);
}

inline int MovieExportScenario(const ScenarioOutput& out)
{
    ScenarioMarks marks;
    if (!marks.ok())
        return out.Fail("no probe record");
    if (!REVODatabase::InitializeXMLFramework())
        return out.Fail("the XML framework did not start");
    TempFolder home("tf-stall-movie");
    ScenarioUser(home.path());
    juce::ScopedJuceInitialiser_GUI gui;
    if (!SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")))
        return out.Fail("the string database did not open");
    SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    STimelineColors::Get()->SetDefaults();

    const std::filesystem::path sound = home.path() / "take.wav";
    const std::filesystem::path video = home.path() / "picture.mp4";
    const std::filesystem::path out_folder = home.path() / "out";
    std::filesystem::create_directories(out_folder);
    WriteNoiseWav(sound, 48000, int(kScenarioMovieSeconds), 7);
    tf::test::TestVideo picture;
    picture.seconds = kScenarioMovieSeconds;
    picture.sampleRate = 0;
    picture.size = "640x360";
    if (!tf::test::MakeTestVideo(video.string(), picture))
        return out.Fail("the ffmpeg command could not make the video");

    SProjectData project;
    SSoundFile* file = nullptr;
    if (SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString::FromUTF8(sound.string())), &file,
                                       SSoundFileMgr::kLayersOptional, SSoundFileFlags(1), SStretchSettings()) != 0 ||
        file == nullptr)
        return out.Fail("the sound file did not open");
    SSeqTrackBaseVector tracks;
    project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    auto* track = tracks.empty() ? nullptr : dynamic_cast<SSeqTrack*>(tracks.front().get());
    if (track == nullptr)
        return out.Fail("the project has no audio track");
    track->AddElement(SSeqElementFile::Make(STime(kScenarioMovieSeconds), file), STime(0.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    project.SetRefVideo(SFileSpec(SString::FromUTF8(video.string())));
    project.SetExportSpec(SFileSpec(SString::FromUTF8((out_folder / "Scene.wav").string())));

    SExportController controller(&project);
    SExportSettings settings;
    settings.SetSkipDialog(true);
    settings.SetExportType(kExportTypeSoundtrackAndVideo);
    settings.SetFileType(kExportFileWAV);
    settings.SetUseSuggestedNames(true);
    // A window of the program's, as the export's boxes have one above them.
    auto* window = new juce::DocumentWindow("Project", juce::Colours::black, 0);
    window->setUsingNativeTitleBar(true);
    window->setSize(800, 500);
    window->setTopLeftPosition(20, 20);
    window->setVisible(true);
    ScenarioPump(std::chrono::milliseconds(500));

    bool done = false;
    marks.From();
    const auto asked = std::chrono::steady_clock::now();
    const double cpuBefore = ScenarioThreadCpuMs();
    juce::MessageManager::callAsync([&] {
        controller.Export(settings, false);
        done = true;
    });
    const bool finished = ScenarioPumpUntil([&] { return done; }, std::chrono::seconds(180));
    const double exportMs = MillisecondsSince(asked);
    const double exportCpuMs = ScenarioThreadCpuMs() - cpuBefore;
    ScenarioPump(std::chrono::milliseconds(500));
    marks.To();
    if (!finished)
        return out.Fail("the export did not finish");
    bool movie = false;
    for (const auto& entry : std::filesystem::directory_iterator(out_folder))
        movie = movie || entry.path().extension() == ".mp4";
    if (!movie)
        return out.Fail("the export wrote no movie");
    ScenarioEnd(out.Result(exportMs, exportCpuMs), home);
}

inline int RunStallScenario(const std::string& name, const std::string& resultPath)
{
    const ScenarioOutput out(resultPath);
    XSetErrorHandler(&ScenarioIgnoreXError);
    if (name == kScenarioStoreLength)
        return StoreLengthScenario(out);
    if (name == kScenarioMovieExport)
        return MovieExportScenario(out);
    return out.Fail("no scenario named " + name);
}

} // namespace bench
