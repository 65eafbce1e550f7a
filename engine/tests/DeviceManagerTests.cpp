// Listing devices with the probe blacklist, choosing a device, and a device
// that will not open.
#include "CEngineErrors.h"
#include "CPreparedDeviceType.h"
#include "JackDevice.h"
#include "MixerTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

using namespace tf::test;

namespace {

// The embedder's blacklist, kept in a file so that it outlives a crash.
class FileBlacklist : public SBlacklistDriverBase {
public:
    explicit FileBlacklist(std::filesystem::path file) : m_File(std::move(file)) {}
    bool AddDriver(const juce::String& name) override
    {
        auto names = load();
        names.insert(name.toStdString());
        return save(names);
    }
    bool RemoveDriver(const juce::String& name) override
    {
        auto names = load();
        names.erase(name.toStdString());
        return save(names);
    }
    bool DriverExists(const juce::String& name) override { return load().count(name.toStdString()) > 0; }
    std::set<std::string> load() const
    {
        std::set<std::string> names;
        std::ifstream in(m_File);
        for (std::string line; std::getline(in, line);)
            names.insert(line);
        return names;
    }

private:
    bool save(const std::set<std::string>& names)
    {
        std::ofstream out(m_File, std::ios::trunc);
        for (const auto& n : names)
            out << n << '\n';
        out.flush(); // on disk before the driver is touched
        return bool(out);
    }
    std::filesystem::path m_File;
};

std::vector<juce::String> listed(CMixer& mixer)
{
    std::vector<juce::String> names;
    for (const auto& d : mixer.deviceManager().devices())
        names.push_back(d->name());
    return names;
}

RecordingSpec spec(const char* name, int outputs = 2)
{
    RecordingSpec s{name};
    s.outputChannels = outputs;
    return s;
}

TEST(DeviceManagerTest, AProbeThatCrashedIsSkippedOnTheNextStartAndOthersLeaveTheBlacklistAsItWas)
{
    ScopedTempDir dir;
    const auto file = dir.path() / "blacklist.txt";
    {
        FileBlacklist blacklist(file);
        blacklist.AddDriver("Old bad driver");
    }
    auto crashing = spec("Crasher");
    crashing.crashOnProbe = true;
    const std::vector<RecordingSpec> specs{spec("Good"), crashing, spec("Old bad driver"), spec("Also good")};

    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes the same blacklist file
    EXPECT_DEATH(
        {
            MixerRig rig(specs);
            FileBlacklist blacklist(file);
            rig.mixer->deviceManager().SetBlacklistDrivers(&blacklist);
            rig.mixer->init(true);
        },
        "");
    EXPECT_EQ(FileBlacklist(file).load(), (std::set<std::string>{"Crasher", "Old bad driver"}));

    // The next start: neither blacklisted driver is created or probed.
    MixerRig rig(specs);
    FileBlacklist blacklist(file);
    rig.mixer->deviceManager().SetBlacklistDrivers(&blacklist);
    rig.mixer->init(true);
    EXPECT_EQ(listed(*rig.mixer), (std::vector<juce::String>{"Good", "Also good"}));
    EXPECT_FALSE(rig.deviceType->created.contains("Crasher"));
    EXPECT_FALSE(rig.deviceType->created.contains("Old bad driver"));
    EXPECT_TRUE(rig.deviceType->created.contains("Also good"));
    EXPECT_EQ(blacklist.load(), (std::set<std::string>{"Crasher", "Old bad driver"}));
}

TEST(DeviceManagerTest, DevicesListTheirStereoPairsAndAChosenPairOpensAloneAndIsRemembered)
{
    std::filesystem::path settings;
    {
        MixerRig rig({spec("Two", 2), spec("Four", 4), spec("Mute", 0)});
        rig.mixer->init(true);
        ASSERT_EQ(listed(*rig.mixer), (std::vector<juce::String>{"Two", "Four"}));
        CDevice* four = rig.mixer->deviceManager().devices()[1].get();
        EXPECT_EQ(four->outputNames(), juce::StringArray({"Out 1 & Out 2", "Out 3 & Out 4"}));
        EXPECT_EQ(four->type(), "Recorder");
        EXPECT_EQ(four->defaultBufferSize(), 256);

        four->setOutputChannelId(1);
        four->setBufferSize(256);
        int error = 0;
        juce::String text;
        ASSERT_TRUE(rig.mixer->deviceManager().setCurrentDevice(four, error, text)) << text;
        auto* open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->getName(), "Four");
        EXPECT_EQ(open->getActiveOutputChannels().toInteger(), 0b1100);
        EXPECT_EQ(rig.mixer->deviceManager().currentDevice(), four);
        EXPECT_TRUE(CSoundEngineUtil::settings().containsKey("audioDeviceState"));
        settings = CSoundEngineUtil::settings().getFile().getFullPathName().toStdString();
        EXPECT_TRUE(std::filesystem::exists(settings));

        // The next start opens the saved device.
        rig.offer({spec("Two", 2), spec("Four", 4)});
        rig.mixer->init(true);
        open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->getName(), "Four");
    }
}

TEST(DeviceManagerTest, NoDeviceGivesErrorFiveAndADeviceThatWillNotOpenGivesJucesText)
{
    auto refusing = spec("Refusing");
    refusing.failOpen = true;
    MixerRig rig({refusing});
    int error = 0;
    ASSERT_TRUE(rig.mixer->deviceManager().init(error));
    EXPECT_EQ(error, 0);
    juce::String text;
    EXPECT_FALSE(
        rig.mixer->deviceManager().setCurrentDevice(rig.mixer->deviceManager().devices()[0].get(), error, text));
    EXPECT_TRUE(text.isNotEmpty());
    EXPECT_EQ(rig.mixer->deviceManager().currentDeviceInternal(), nullptr);

    MixerRig none({});
    none.mixer->deviceManager().init(error);
    EXPECT_EQ(error, 5);
}

TEST(DeviceManagerTest, APlayWhoseDeviceWillNotOpenReportsItAndLeavesTheMixerStopped)
{
    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession session;
    MixerRig rig({spec("Recorder")});
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    const auto a = f.add("a.wav", makeNoise(2, 5000, 48000, 16, 1), "wav");
    int error = 0;
    session.setSampleRate(48000, error);
    RefTrack t;
    t.regions = {{a, 0, 0, 5000}};
    f.build(*session.createTrack(nullptr), t);
    ASSERT_TRUE(rig.mixer->setSession(&session, error));

    struct Counter : juce::ChangeListener {
        int calls = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
    } counter;
    rig.mixer->addChangeListener(&counter);
    // The device went away and will not open again at the session rate.
    device->close();
    device->setRates({44100.0});
    rig.mixer->setStartPosition(0, true);
    error = 0;
    EXPECT_FALSE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kStop);
    EXPECT_FALSE(device->isPlaying());
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(counter.calls, 0);
    rig.mixer->removeChangeListener(&counter);
}

TEST(MixerSessionTest, NoSessionAndASessionWithoutChannelsStartNothing)
{
    // Declared before the mixer, which must not outlive what it plays.
    CAudioSession empty;
    MixerRig rig({spec("Recorder")});
    ASSERT_NE(rig.open("Recorder"), nullptr);
    int error = 0;
    EXPECT_TRUE(rig.mixer->setSession(nullptr, error));
    EXPECT_TRUE(rig.mixer->sessions().empty());
    // A session without tracks yet is kept, with nothing to play.
    empty.setSampleRate(48000, error);
    EXPECT_TRUE(rig.mixer->setSession(&empty, error));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(rig.mixer->sessions().size(), 1u);
    EXPECT_FALSE(rig.mixer->isReadyToPlay());
    EXPECT_FALSE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error));
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kStop);
    // Setting it up again is no failure either.
    error = -1;
    EXPECT_TRUE(rig.mixer->reinit(true, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rig.mixer->sessions().size(), 1u);
}

// Choosing a device sets the mixer up again on it: a mixer whose session
// has no tracks yet takes the device, and one whose session cannot play on
// it fails with a code and a reason (never code 0).
TEST(DeviceManagerTest, ChoosingADeviceForAnEmptySessionSucceedsAndAMixerFailureIsNamed)
{
    struct Case {
        const char* what;
        std::vector<double> rates;
        bool chosen;
    };
    for (const Case& c :
         {Case{"plays the session's rate", {44100.0, 48000.0}, true}, Case{"plays only 22.05 kHz", {22050.0}, false}}) {
        SCOPED_TRACE(c.what);
        CAudioSession empty;
        auto recorder = spec("Recorder");
        recorder.rates = c.rates;
        MixerRig rig({recorder});
        rig.mixer->init(true);
        int error = 0;
        empty.setSampleRate(48000, error);
        rig.mixer->setSession(&empty, error);
        ASSERT_EQ(rig.mixer->deviceManager().devices().size(), 1u);
        error = -1;
        juce::String text;
        EXPECT_EQ(
            rig.mixer->deviceManager().setCurrentDevice(rig.mixer->deviceManager().devices()[0].get(), error, text),
            c.chosen);
        if (c.chosen) {
            EXPECT_TRUE(text.isEmpty()) << text;
            EXPECT_EQ(rig.mixer->sessions().size(), 1u);
        } else {
            EXPECT_EQ(error, 4);
            EXPECT_TRUE(text.isNotEmpty());
        }
    }
}

// Nothing chosen before and a JACK device present: the JACK device opens
// directly. The first type's default device is never opened on the way (the
// device manager waits 1.5 s after closing a device when it changes types).
TEST(DeviceManagerTest, WithoutASavedChoiceTheJackDeviceOpensWithNoOtherDeviceOpenedBefore)
{
    ScopedHome home;
    juce::MessageManager::getInstance();
    RecordingDeviceType* firstType = nullptr;
    ScopedOnlyDeviceType onlyFirst("ALSA", [&firstType] {
        auto first = std::make_unique<RecordingDeviceType>(std::vector<RecordingSpec>{spec("null")}, "ALSA");
        firstType = first.get();
        return first;
    });
    auto jack = std::make_unique<RecordingDeviceType>(std::vector<RecordingSpec>{spec("system")}, "JACK");
    RecordingDeviceType* jackType = jack.get();
    CDeviceManager::addDeviceType(std::move(jack));
    ASSERT_NE(firstType, nullptr);
    {
        CMixer mixer;
        ASSERT_TRUE(mixer.init(true));
        auto* open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->getTypeName(), "JACK");
        EXPECT_EQ(open->getName(), "system");
        // Each made once to be probed, the JACK device once more to play.
        EXPECT_EQ(firstType->created, juce::StringArray({"null"}));
        EXPECT_EQ(jackType->created, juce::StringArray({"system", "system"}));
    }
    CDeviceManager::Destroy();
    CSoundEngineUtil::closeApp();
}

// The process's device made ready on a worker: a mixer made meanwhile finds
// no device and waits; once the worker is done the device opens (the JACK
// device when the server lets it list one) and the mixer takes it up and is
// told. The blacklist is asked on the message thread only and is left as it
// was, its questions answered while the loop runs.
TEST(DeviceManagerTest, ADevicePreparedOnAWorkerIsTakenUpByAMixerMadeMeanwhile)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    ScopedHome home;
    juce::MessageManager::getInstance();
    CDeviceManager::Destroy();
    struct Asked : SBlacklistDriverBase {
        bool AddDriver(const juce::String& name) override
        {
            names.add(name);
            return note(true);
        }
        bool RemoveDriver(const juce::String& name) override
        {
            names.removeString(name);
            return note(true);
        }
        bool DriverExists(const juce::String&) override { return note(false); }
        bool note(bool result)
        {
            ++questions;
            offThread = offThread || !juce::MessageManager::existsAndIsCurrentThread();
            return result;
        }
        juce::StringArray names;
        int questions = 0;
        bool offThread = false;
    } blacklist;

    CDeviceManager::PrepareInBackground(&blacklist);
    EXPECT_TRUE(CDeviceManager::IsDevicePending());
    {
        CMixer mixer;
        int arrived = 0;
        mixer.setDeviceArrivedHandler([&] { ++arrived; });
        ASSERT_TRUE(mixer.init(true));
        EXPECT_TRUE(mixer.deviceManager().waitingForDevice());
        EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
        ASSERT_TRUE(pumpUntil([&] { return arrived > 0; }));
        EXPECT_EQ(arrived, 1);
        EXPECT_FALSE(CDeviceManager::IsDevicePending());
        EXPECT_FALSE(mixer.deviceManager().waitingForDevice());
        auto* open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
        ASSERT_NE(open, nullptr);
        CDevice* current = mixer.deviceManager().currentDevice();
        ASSERT_NE(current, nullptr);
        if (tf::test::FindJackDevice(mixer.deviceManager()) != nullptr) {
            EXPECT_EQ(open->getTypeName(), "JACK");
        }
        // Every driver probed was asked about and held while it was probed.
        EXPECT_GE(blacklist.questions, 3 * int(mixer.deviceManager().devices().size()));
        EXPECT_FALSE(blacklist.offThread);
        EXPECT_TRUE(blacklist.names.isEmpty()) << blacklist.names.joinIntoString(", ");
    }
    CDeviceManager::Destroy();
    CSoundEngineUtil::closeApp();
}

// The devices of a preparation's manager: recorders whose probes and scans
// are recorded with the thread they ran on, and one of which can hold its
// probe on the worker until the test lets it go (a driver that takes long).
struct PreparedTypeLog {
    std::atomic<bool> holding{false};
    juce::WaitableEvent release{true};
    juce::String held;
    juce::CriticalSection lock;
    juce::StringArray workerProbes, messageThreadProbes;
    int messageThreadScans = 0;
};

class LoggedRecordingType : public RecordingDeviceType {
public:
    LoggedRecordingType(std::vector<RecordingSpec> specs, std::shared_ptr<PreparedTypeLog> log)
        : RecordingDeviceType(std::move(specs)), m_Log(std::move(log))
    {
    }
    // Each device has an input of its name as well (a device a saved set-up may name for both).
    juce::StringArray getDeviceNames(bool) const override { return RecordingDeviceType::getDeviceNames(false); }
    void scanForDevices() override
    {
        const juce::ScopedLock lock(m_Log->lock);
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++m_Log->messageThreadScans;
    }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String& input) override
    {
        const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        {
            const juce::ScopedLock lock(m_Log->lock);
            (onMessageThread ? m_Log->messageThreadProbes : m_Log->workerProbes).add(output);
        }
        if (!onMessageThread && output == m_Log->held) {
            m_Log->holding = true;
            m_Log->release.wait(kHangLimitMs);
        }
        return RecordingDeviceType::createDevice(output, input);
    }

private:
    std::shared_ptr<PreparedTypeLog> m_Log;
};

// The preparations made while it lives list the recorders of specs alone;
// madeAhead: their type makes the device to open ahead, on the worker, as
// JACK's does.
class ScopedPreparedRecorders {
public:
    ScopedPreparedRecorders(std::vector<RecordingSpec> specs, std::shared_ptr<PreparedTypeLog> log,
                            bool madeAhead = false)
        : m_Recorders("Recorder", [specs, log, madeAhead]() -> std::unique_ptr<juce::AudioIODeviceType> {
              auto type = std::make_unique<LoggedRecordingType>(specs, log);
              if (madeAhead)
                  return std::make_unique<CPreparedDeviceType>(std::move(type));
              return type;
          })
    {
    }
    ~ScopedPreparedRecorders()
    {
        CDeviceManager::Destroy();
        CSoundEngineUtil::closeApp();
    }

private:
    ScopedOnlyDeviceType m_Recorders;
};

// An in-memory blacklist, asked on the message thread.
struct MemoryBlacklist : SBlacklistDriverBase {
    bool AddDriver(const juce::String& name) override { return names.addIfNotAlreadyThere(name); }
    bool RemoveDriver(const juce::String& name) override
    {
        names.removeString(name);
        return true;
    }
    bool DriverExists(const juce::String& name) override { return names.contains(name); }
    juce::StringArray names;
};

// The program quits while the worker probes a driver: the preparation ends
// once that probe returns, probing no further driver, and the driver's mark
// is taken back, so that the next start does not take it for a driver that
// crashed. A question the worker had posted meanwhile marks nothing later.
TEST(DeviceManagerTest, AQuitDuringADriversProbeTakesItsMarkBackAndProbesNoFurtherDriver)
{
    ScopedHome home;
    juce::MessageManager::getInstance();
    auto log = std::make_shared<PreparedTypeLog>();
    log->held = "Slow";
    const ScopedPreparedRecorders recorders({spec("Slow"), spec("Next")}, log);
    MemoryBlacklist blacklist;
    blacklist.AddDriver("Crashed before");

    CDeviceManager::PrepareInBackground(&blacklist);
    ASSERT_TRUE(pumpUntil([&] { return log->holding.load(); }));
    EXPECT_TRUE(blacklist.names.contains("Slow")) << "held while it is probed";

    // The probe returns a little after the quit has begun.
    std::thread slowDriver([log] {
        juce::Thread::sleep(100);
        log->release.signal();
    });
    CDeviceManager::EndPreparation();
    slowDriver.join();
    EXPECT_FALSE(CDeviceManager::IsDevicePending());
    EXPECT_EQ(blacklist.names.joinIntoString(", "), "Crashed before");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(blacklist.names.joinIntoString(", "), "Crashed before");
    const juce::ScopedLock lock(log->lock);
    EXPECT_EQ(log->workerProbes.joinIntoString(", "), "Slow");
    EXPECT_TRUE(log->messageThreadProbes.isEmpty());
}

// The device made ready will not open: the mixer made meanwhile takes up the
// devices the worker listed, with no device open, without listing them again
// on the message thread (every probe would be a driver's round trip there).
// A mixer made later (another document's, or the store preview's on its
// first play) has the device made ready on a worker again and waits for it,
// as the first one did, instead of listing the devices there.
TEST(DeviceManagerTest, APreparedDeviceThatOpensNoneIsTakenUpWithoutAListingOnTheMessageThread)
{
    ScopedHome home;
    juce::MessageManager::getInstance();
    auto log = std::make_shared<PreparedTypeLog>();
    auto refusing = spec("Refusing");
    refusing.failOpen = true;
    const ScopedPreparedRecorders recorders({refusing}, log);

    CDeviceManager::PrepareInBackground(nullptr);
    CMixer mixer;
    int arrived = 0;
    mixer.setDeviceArrivedHandler([&] { ++arrived; });
    ASSERT_TRUE(mixer.init(true));
    ASSERT_TRUE(mixer.deviceManager().waitingForDevice());
    ASSERT_TRUE(pumpUntil([&] { return arrived > 0; }));
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(mixer.deviceManager().waitingForDevice());
    EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(listed(mixer), std::vector<juce::String>{"Refusing"});
    EXPECT_EQ(mixer.deviceManager().currentDevice(), nullptr);
    {
        const juce::ScopedLock lock(log->lock);
        EXPECT_EQ(log->workerProbes.joinIntoString(", "), "Refusing");
        EXPECT_EQ(log->messageThreadScans, 0) << "the devices were listed again on the message thread";
        // Only the open tried the device there, not a probe: the listing makes and probes every device.
        EXPECT_LE(log->messageThreadProbes.size(), 1) << log->messageThreadProbes.joinIntoString(", ");
    }

    CMixer later;
    int laterArrived = 0;
    later.setDeviceArrivedHandler([&] { ++laterArrived; });
    ASSERT_TRUE(later.init(true));
    {
        const juce::ScopedLock lock(log->lock);
        EXPECT_EQ(log->messageThreadScans, 0) << "a later mixer listed the devices on the message thread";
    }
    ASSERT_TRUE(later.deviceManager().waitingForDevice());
    EXPECT_TRUE(CDeviceManager::IsDevicePending());
    ASSERT_TRUE(pumpUntil([&] { return laterArrived > 0; }));
    EXPECT_EQ(laterArrived, 1);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(later.deviceManager().waitingForDevice());
    EXPECT_EQ(listed(later), std::vector<juce::String>{"Refusing"});
    const juce::ScopedLock lock(log->lock);
    EXPECT_EQ(log->workerProbes.joinIntoString(", "), "Refusing, Refusing");
    EXPECT_LE(log->messageThreadProbes.size(), 2) << log->messageThreadProbes.joinIntoString(", ");
}

// A saved set-up that names the device's input too (the settings dialog
// saves one for a device with inputs) opens a device object of its own, not
// the one made ahead on the worker for its output alone: that one goes once
// the device is open, instead of staying (for JACK a client on the server)
// until the program ends.
TEST(DeviceManagerTest, ADeviceMadeAheadThatTheOpenDoesNotTakeGoes)
{
    ScopedHome home;
    juce::MessageManager::getInstance();
    auto log = std::make_shared<PreparedTypeLog>();
    const ScopedPreparedRecorders recorders({spec("Both")}, log, true);
    juce::XmlElement saved("DEVICESETUP");
    saved.setAttribute("deviceType", "Recorder");
    saved.setAttribute("audioOutputDeviceName", "Both");
    saved.setAttribute("audioInputDeviceName", "Both");
    CSoundEngineUtil::settings().setValue("audioDeviceState", &saved);

    CDeviceManager::PrepareInBackground(nullptr);
    CMixer mixer;
    int arrived = 0;
    mixer.setDeviceArrivedHandler([&] { ++arrived; });
    ASSERT_TRUE(mixer.init(true));
    ASSERT_TRUE(pumpUntil([&] { return arrived > 0; }));
    auto* open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getName(), "Both");
    {
        const juce::ScopedLock lock(log->lock);
        EXPECT_EQ(log->workerProbes.joinIntoString(", "), "Both, Both") << "probed, then made ahead";
    }
    CPreparedDeviceType* type = nullptr;
    for (auto* each : CDeviceManager::audioDeviceManager().getAvailableDeviceTypes())
        if (auto* prepared = dynamic_cast<CPreparedDeviceType*>(each))
            type = prepared;
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->hasPrepared());
}

// A process that ends while its device is made ready, or before the end of
// a preparation was taken in (the message loop no longer ran), ends as it
// was asked to: the worker's thread is joined, not destroyed unjoined.
TEST(DeviceManagerTest, AProcessThatEndsWithAPreparationNotTakenInExitsNormally)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool workerDone : {false, true}) {
        SCOPED_TRACE(workerDone ? "the worker is done" : "the worker probes a driver");
        EXPECT_EXIT(
            {
                ScopedHome home;
                juce::MessageManager::getInstance();
                auto log = std::make_shared<PreparedTypeLog>();
                log->held = workerDone ? "" : "Slow";
                CDeviceManager::useOnlyDeviceTypeMadeBy("Recorder", [log] {
                    return std::make_unique<LoggedRecordingType>(std::vector{spec("Slow")}, log);
                });
                CDeviceManager::PrepareInBackground(nullptr);
                const auto until = juce::Time::getMillisecondCounter() + kHangLimitMs;
                while (juce::Time::getMillisecondCounter() < until) {
                    const juce::ScopedLock lock(log->lock);
                    if (!log->workerProbes.isEmpty())
                        break;
                }
                if (workerDone)
                    juce::Thread::sleep(300);
                else
                    std::thread([log] {
                        juce::Thread::sleep(100);
                        log->release.signal();
                    }).detach();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A device type added to the shared audio device manager comes beside
// JUCE's own (JACK and ALSA), even when nothing asked for those before; a
// type used alone keeps them out.
TEST(DeviceManagerTest, AnAddedDeviceTypeKeepsJucesOwnAndATypeUsedAloneKeepsThemOut)
{
    ScopedHome home;
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "used alone" : "added");
        CDeviceManager::Destroy();
        const auto recorder = [] {
            return std::make_unique<RecordingDeviceType>(std::vector<RecordingSpec>{spec("Two")});
        };
        std::optional<ScopedOnlyDeviceType> only;
        if (alone)
            only.emplace("Recorder", recorder);
        else
            CDeviceManager::addDeviceType(recorder());
        juce::StringArray names;
        for (auto* t : CDeviceManager::audioDeviceManager().getAvailableDeviceTypes())
            names.add(t->getTypeName());
        EXPECT_TRUE(names.contains("Recorder")) << names.joinIntoString(", ");
        EXPECT_EQ(names.contains("JACK"), !alone) << names.joinIntoString(", ");
        EXPECT_EQ(names.contains("ALSA"), !alone) << names.joinIntoString(", ");
        EXPECT_TRUE(CDeviceManager::offeredTypeNames().contains("Recorder"));
    }
    CDeviceManager::Destroy();
}

TEST(MixerSessionTest, TheBufferMultiplierFromTheSettingsIsClampedAndSizesTheRings)
{
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-3", 1}, {"4", 4}, {"16", 16}, {"100", 16}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        ScopedHome home;
        CSoundEngineUtil::settings().setValue("mixerBufferSizeMultiplier", text);
        MixerRig rig({spec("Recorder")});
        // MixerRig's own home is newer: write there too.
        CSoundEngineUtil::settings().setValue("mixerBufferSizeMultiplier", text);
        rig.mixer = std::make_unique<CMixer>();
        EXPECT_EQ(rig.mixer->mixerBufferSizeMultiplier(), expected);
        ASSERT_NE(rig.open("Recorder"), nullptr);
        EXPECT_EQ(rig.mixer->deviceRingFrames(), expected * 256);
        EXPECT_EQ(rig.mixer->inputRingFrames(), expected * 256);
    }
}

} // namespace

namespace {

TEST(DeviceManagerTest, AControlPanelThatReportsAChangeGivesTheDeviceTheDriversNewBufferSize)
{
    auto panel = spec("Panel");
    panel.panelBufferSize = std::make_shared<int>(256);
    MixerRig rig({panel, spec("Plain")});
    ASSERT_NE(rig.open("Panel"), nullptr);
    CDevice* withPanel = rig.mixer->deviceManager().devices()[0].get();
    CDevice* plain = rig.mixer->deviceManager().devices()[1].get();
    EXPECT_TRUE(withPanel->hasControlPanel());
    EXPECT_FALSE(plain->hasControlPanel());
    EXPECT_FALSE(plain->showDeviceSetup());

    EXPECT_EQ(withPanel->userPreferenceBufferSize(), 256);
    EXPECT_TRUE(withPanel->showDeviceSetup());
    EXPECT_EQ(*panel.panelBufferSize, 1024);
    EXPECT_EQ(withPanel->bufferSizesSupported(), std::vector<int>{1024});
    EXPECT_EQ(withPanel->userPreferenceBufferSize(), 1024);
    EXPECT_EQ(withPanel->userPreferenceSampleRate(), 48000);
    auto* open = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getName(), "Panel");
    EXPECT_TRUE(open->isOpen());
}

TEST(MixerSessionTest, SessionsOfOneRatePlaySideBySideAndOneOfAnotherRateIsRefused)
{
    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession a, b, slow;
    int error = 0;
    RefTrack stereo, mono, other;
    stereo.regions = {{f.add("a.wav", makeNoise(2, 3000, 48000, 16, 1), "wav"), 0, 0, 3000}};
    mono.channels = 1;
    mono.regions = {{f.add("b.wav", makeNoise(1, 5000, 48000, 16, 2), "wav"), 500, 0, 4500}};
    other.regions = {{f.add("c.wav", makeNoise(2, 2000, 44100, 16, 3), "wav"), 0, 0, 2000}};
    a.setSampleRate(48000, error);
    b.setSampleRate(48000, error);
    slow.setSampleRate(44100, error);
    f.build(*a.createTrack(nullptr), stereo);
    f.build(*b.createTrack(nullptr), mono);
    f.build(*slow.createTrack(nullptr), other);
    MixerRig rig({spec("Recorder")});
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);

    const int opens = device->opens();
    ASSERT_TRUE(rig.mixer->setSessions({&a, &b}, error)) << error;
    EXPECT_EQ(device->opens(), opens) << "open at the sessions' rate already: kept as it is";
    // Stopped by the sessions' set-up until the play: what it took before is not theirs.
    device->clearRecording();
    EXPECT_EQ(rig.mixer->sessions().size(), 2u);
    EXPECT_EQ(rig.mixer->getSessionLength(), 5000u);
    EXPECT_EQ(rig.mixer->getEndPosition(), 5000);
    rig.gateOnReady(*device, 5000);
    rig.playToEnd(0);
    // The two sessions' channels are mixed together: each one's mix, summed.
    auto mix = offlineMix(f, {stereo}, 5000, 1.0);
    const auto second = offlineMix(f, {mono}, 5000, 1.0);
    for (int c = 0; c < 2; ++c)
        for (size_t x = 0; x < 5000; ++x)
            mix[size_t(c)][x] += second[size_t(c)][x];
    const auto recorded = device->recording();
    ASSERT_EQ(recorded.size(), 2u);
    ASSERT_GE(recorded[0].size(), 5000u);
    for (int c = 0; c < 2; ++c)
        for (size_t x = 0; x < 5000; ++x)
            ASSERT_NEAR(recorded[size_t(c)][x], mix[size_t(c)][x], 1e-6) << "channel " << c << " frame " << x;

    error = 0;
    EXPECT_FALSE(rig.mixer->setSessions({&a, &slow}, error));
    EXPECT_EQ(error, 4);
    EXPECT_FALSE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error));
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kStop);
    EXPECT_TRUE(rig.mixer->setSessions({}, error));
    EXPECT_TRUE(rig.mixer->sessions().empty());
}

// A device that reports fewer active outputs than it was opened on (as JACK's
// does while the connections of its outputs are being made) is opened again
// on the pair chosen for it: by the mixer, and by the next start.
TEST(MixerSessionTest, ADeviceReportingFewerActiveOutputsIsReopenedOnTheChosenPair)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    auto lagging = spec("Four", 4);
    lagging.reportsOneActiveOutput = true;
    MixerRig rig({lagging});
    rig.mixer->init(true);
    CDevice* four = rig.mixer->deviceManager().devices()[0].get();
    four->setOutputChannelId(1);
    int error = 0;
    juce::String text;
    ASSERT_TRUE(rig.mixer->deviceManager().setCurrentDevice(four, error, text)) << text;
    auto& manager = CDeviceManager::audioDeviceManager();
    EXPECT_EQ(manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b100) << "as the device reports it";
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    auto* device = dynamic_cast<RecordingDevice*>(manager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->openedOutputs().toInteger(), 0b1100);

    // Set up again from the saved state, as at the next start.
    EXPECT_TRUE(rig.mixer->showDeviceSetup(error)) << error;
    device = dynamic_cast<RecordingDevice*>(manager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->openedOutputs().toInteger(), 0b1100);
    EXPECT_EQ(rig.mixer->deviceManager().chosenOutputChannels().toInteger(), 0b1100);
}

// While it plays, the mixer watches its device: one that takes no buffer
// (JUCE's JACK device that read its connections before the server showed
// them) is opened again and plays on; one that stays silent however often it
// is opened, or that is closed under the play (the JACK server shut its
// client down), ends the play as a stop would, and the mixer says why.
TEST(MixerSessionTest, APlayingDeviceThatFallsSilentIsOpenedAgainAndALostOneEndsThePlay)
{
    struct Case {
        const char* what;
        int silentOpens; // -1: not silent, closed instead
        bool playsOn;
    };
    for (const Case& c : {Case{"silent until opened again", 0, true}, Case{"silent for good", 100, false},
                          Case{"closed under the play", -1, false}}) {
        SCOPED_TRACE(c.what);
        // Declared before the mixer, which must not outlive what it plays.
        ThreeTracks s;
        MixerRig rig({spec("Recorder")});
        RecordingDevice* device = rig.open("Recorder");
        ASSERT_NE(device, nullptr);
        int error = 0;
        ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
        rig.mixer->setLoopPlayback(true);
        ASSERT_TRUE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
        ASSERT_TRUE(pumpUntil([&] { return device->callbacks() > 0; }));
        const int opens = device->opens();
        if (c.silentOpens >= 0)
            device->fallSilent(c.silentOpens);
        else
            device->close();
        const long callbacks = device->callbacks();
        if (c.playsOn) {
            EXPECT_TRUE(pumpUntil([&] { return device->callbacks() > callbacks + 10; }));
            EXPECT_EQ(device->opens(), opens + 1);
            EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPlay);
            EXPECT_EQ(rig.mixer->deviceError(), 0);
        } else {
            EXPECT_TRUE(pumpUntil([&] { return rig.mixer->getPlayState() == CMixer::kStop; }));
            EXPECT_EQ(rig.mixer->deviceError(), CEngineError::kDeviceLost);
            EXPECT_EQ(device->opens(), opens + (c.silentOpens > 0 ? 3 : 0));
            EXPECT_FALSE(device->isPlaying());
        }
        EXPECT_TRUE(rig.mixer->setPlayState(CMixer::kStop, false, true));
    }
}

// A pair chosen in the settings dialog (saved with the device's state) is
// the one the mixer opens the device on when a session sets it up again.
TEST(MixerSessionTest, ASessionReopensTheDeviceOnThePairChosenInTheSettings)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig({spec("Four", 4)});
    rig.mixer->init(true);
    auto& manager = CDeviceManager::audioDeviceManager();
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Four";
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange(2, 2, true);
    ASSERT_TRUE(manager.setAudioDeviceSetup(setup, true).isEmpty());
    CSoundEngineUtil::settings().setValue("audioDeviceState", manager.createStateXml().get());
    int error = 0;
    EXPECT_TRUE(rig.mixer->showDeviceSetup(error));
    EXPECT_EQ(rig.mixer->deviceManager().chosenOutputChannels().toInteger(), 0b1100);
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    auto* device = dynamic_cast<RecordingDevice*>(manager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getActiveOutputChannels().toInteger(), 0b1100);
}

TEST(MixerSessionTest, TheDeviceSetUpGivesTheOutputChannelsAndARebuildTakesUpANewSetUp)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    auto slow = spec("44.1 kHz only", 2);
    slow.rates = {44100.0};
    auto large = spec("Large buffers", 2);
    large.bufferSize = 512;
    MixerRig rig({spec("Four", 4), large, slow});
    rig.mixer->init(true);
    CDevice* four = rig.mixer->deviceManager().devices()[0].get();
    four->setOutputChannelId(1);
    int error = 0;
    juce::String text;
    ASSERT_TRUE(rig.mixer->deviceManager().setCurrentDevice(four, error, text)) << text;
    EXPECT_EQ(rig.mixer->getDeviceNumChannels(), 0b1100);
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error));

    // As the settings dialog leaves it: another device open and its state saved.
    const auto choose = [&](const char* name) {
        auto& manager = CDeviceManager::audioDeviceManager();
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = name;
        setup.useDefaultOutputChannels = true;
        ASSERT_TRUE(manager.setAudioDeviceSetup(setup, true).isEmpty());
        CSoundEngineUtil::settings().setValue("audioDeviceState", manager.createStateXml().get());
    };
    choose("Large buffers");
    error = 0;
    EXPECT_TRUE(rig.mixer->showDeviceSetup(error));
    EXPECT_EQ(error, 0);
    ASSERT_NE(rig.mixer->deviceManager().currentDevice(), nullptr);
    EXPECT_EQ(rig.mixer->deviceManager().currentDevice()->name(), "Large buffers");
    EXPECT_EQ(rig.mixer->getDeviceNumChannels(), 0b11);
    EXPECT_EQ(rig.mixer->inputRingFrames(), 4 * 512);
    ASSERT_EQ(rig.mixer->sessions().size(), 1u);
    auto* device = dynamic_cast<RecordingDevice*>(CDeviceManager::audioDeviceManager().getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    rig.gateBuffers(*device, 2);
    rig.mixer->setStartPosition(0, true);
    ASSERT_TRUE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return device->recordedFrames() == 1024; }));
    rig.mixer->setPlayState(CMixer::kStop, false, true);

    // A device that runs at another rate than the session's: it plays, converted, and the rebuild says so.
    choose("44.1 kHz only");
    error = 0;
    EXPECT_FALSE(rig.mixer->showDeviceSetup(error));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(rig.mixer->deviceSampleRate(), 44100);
    EXPECT_EQ(rig.mixer->sessions().size(), 1u);
}

} // namespace
