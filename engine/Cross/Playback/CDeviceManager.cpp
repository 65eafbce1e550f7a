#include "CDeviceManager.h"

#include "CEngineErrors.h"
#include "CMixer.h"
#include "CPacedDeviceType.h"
#include "CPreparedDeviceType.h"
#include "CSoundEngineUtil.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace {

// The maker of the only device type offered (CDeviceManager::useOnlyDeviceTypeMadeBy), or none: JUCE's own.
// Set on the message thread before the managers it serves are made.
std::function<std::unique_ptr<juce::AudioIODeviceType>()>& onlyTypeMaker()
{
    static std::function<std::unique_ptr<juce::AudioIODeviceType>()> make;
    return make;
}

// JUCE's device types, ALSA's held to its rate: a PCM that never blocks
// (ALSA's null device) would make its device loop spin.
class CAudioDeviceManager : public juce::AudioDeviceManager {
public:
    // Whether it has device types (made or added): a manager without has never
    // listed or opened a device.
    bool hasTypes = false;

private:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        hasTypes = true;
        if (onlyTypeMaker()) {
            if (auto type = onlyTypeMaker()())
                types.add(type.release());
            return;
        }
        juce::AudioDeviceManager::createAudioDeviceTypes(types);
        for (int i = 0; i < types.size(); ++i)
            if (types[i]->getTypeName() == "ALSA") {
                std::unique_ptr<juce::AudioIODeviceType> alsa(types.removeAndReturn(i));
                types.insert(i, new CPacedDeviceType(std::move(alsa)));
            } else if (types[i]->getTypeName() == "JACK") {
                std::unique_ptr<juce::AudioIODeviceType> jack(types.removeAndReturn(i));
                types.insert(i, new CPreparedDeviceType(std::move(jack)));
            }
    }
};

// The manager handed out while the device is made ready on a worker: no types,
// no device (the worker's own manager is not the message thread's until then).
class CNoDeviceManager : public juce::AudioDeviceManager {
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>&) override {}
};

CAudioDeviceManager* g_AudioDeviceManager = nullptr;
// Whether the device lists were scanned by an earlier init of this manager.
// The manager scans its types itself when it first creates them, so the
// first init must not scan again: every JACK scan opens and closes a JACK
// client, and libjack (1.9.21) can deadlock in jack_client_close when a
// notification from the server (another client coming or going) reaches the
// closing client, so every needless client is one more chance of that.
bool g_ListsScanned = false;
// Whether the process's device was made ready on a worker (PrepareInBackground), and the blacklist that
// preparation asked (it lives as long as the process): a device that would not open is tried again the same
// way, never by a listing on the message thread.
bool g_PreparedOnWorker = false;
SBlacklistDriverBase* g_PreparationBlacklist = nullptr;

// The devices as the last full listing found them (probed once: every probe
// of a JACK device is a JACK client of its own), for the managers of the
// mixers made while the device stays open.
std::vector<std::unique_ptr<CDevice>>& listedDevices()
{
    static std::vector<std::unique_ptr<CDevice>> devices;
    return devices;
}

juce::StringArray& extraTypeNames()
{
    static juce::StringArray names;
    return names;
}

void log(const char* line)
{
    juce::Logger::writeToLog(line);
}

juce::AudioDeviceManager* g_NoDeviceManager = nullptr;

// What a listing of the devices found: the devices with output channels, and
// the device preferred when nothing was chosen (the first JACK device).
struct DeviceListing {
    std::vector<std::unique_ptr<CDevice>> devices;
    juce::String preferredName, preferredType;
};

// Lists and probes the devices of the offered types with the crash guard (each
// driver is probed only when the blacklist does not hold it, and is held there
// while it is probed). The manager scans its types when it first makes them;
// scanAgain scans them once more. Once stop is set, no further driver is
// probed: the listing so far is returned.
DeviceListing listDevices(juce::AudioDeviceManager& manager, SBlacklistDriverBase* blacklist, int multiplier,
                          bool scanAgain, CDeviceManager* owner, const std::atomic<bool>* stop = nullptr)
{
    DeviceListing listing;
    const auto offered = CDeviceManager::offeredTypeNames();
    for (auto* type : manager.getAvailableDeviceTypes()) {
        if (!offered.contains(type->getTypeName()))
            continue;
        log("Device Manager init scan for devices");
        if (scanAgain)
            type->scanForDevices();
        for (const auto& name : type->getDeviceNames(false)) {
            if (stop != nullptr && *stop)
                return listing;
            if (blacklist != nullptr) {
                if (blacklist->DriverExists(name))
                    continue;
                // Held while the driver is probed: a crash leaves it here.
                blacklist->AddDriver(name);
                // Ended while the blacklist was asked: the answers may be missing.
                if (stop != nullptr && *stop)
                    return listing;
            }
            std::unique_ptr<juce::AudioIODevice> device(type->createDevice(name, {}));
            if (device != nullptr && device->getOutputChannelNames().size() > 0) {
                log("Device Manager init found device");
                if (listing.preferredName.isEmpty() && type->getTypeName() == "JACK") {
                    listing.preferredName = name;
                    listing.preferredType = "JACK";
                }
                log("Device Manager init new device");
                auto entry = std::make_unique<CDevice>(*device, owner);
                entry->setMixerBufferSizeMultiplier(multiplier);
                listing.devices.push_back(std::move(entry));
            } else {
                log("Device Manager no output device");
            }
            log("Device Manager cleanup found device...");
            device.reset();
            log("Device Manager cleanup found device done");
            if (blacklist != nullptr)
                blacklist->RemoveDriver(name);
        }
    }
    return listing;
}

// The set-up to open: the saved one, else the preferred device opened directly
// as the chosen one (opening the default type's device first and then
// switching types would close that device again, and the manager waits 1.5 s
// after closing a device when the type changes); none: the default device.
std::unique_ptr<juce::XmlElement> setupToOpen(const juce::XmlElement* saved, const DeviceListing& listing)
{
    if (saved != nullptr)
        return std::make_unique<juce::XmlElement>(*saved);
    if (listing.preferredName.isEmpty())
        return nullptr;
    auto preferred = std::make_unique<juce::XmlElement>("DEVICESETUP");
    preferred->setAttribute("deviceType", listing.preferredType);
    preferred->setAttribute("audioOutputDeviceName", listing.preferredName);
    preferred->setAttribute("audioInputDeviceName", juce::String());
    preferred->setAttribute("audioDeviceBufferSize", 512);
    return preferred;
}

// Opens the set-up (falling back to the default device); JUCE's error text,
// empty on success.
juce::String openSetup(juce::AudioDeviceManager& manager, const juce::XmlElement* setup, bool saved)
{
    log("Device Manager saved audio state check");
    log(saved ? "Device Manager init save audio state" : "Device Manager init config audio state");
    return manager.initialise(0, 2, setup, true);
}

// A blacklist asked from a worker: each question is answered on the message
// thread (where the library database and the settings are used), the worker
// waiting for it. The drivers it marked are recorded there until their mark is
// taken back, so that a listing ended while a driver is probed can take that
// mark back (takeBackMarks) instead of leaving it for the next start, which
// would take it for a driver that crashed. Once ended, no question is answered
// any more, also one already posted: the driver counts as not listed and no
// mark is set.
class CBlacklistBridge : public SBlacklistDriverBase {
public:
    explicit CBlacklistBridge(SBlacklistDriverBase& target) : m_State(std::make_shared<State>(target)) {}
    bool AddDriver(const juce::String& name) override
    {
        return Ask([name](State& state) {
            state.marks.addIfNotAlreadyThere(name);
            return state.target.AddDriver(name);
        });
    }
    bool RemoveDriver(const juce::String& name) override
    {
        return Ask([name](State& state) {
            state.marks.removeString(name);
            return state.target.RemoveDriver(name);
        });
    }
    bool DriverExists(const juce::String& name) override
    {
        return Ask([name](State& state) { return state.target.DriverExists(name); });
    }
    // Message thread: no question is answered from now on; a worker waiting
    // for an answer gets none at once.
    void end() { m_State->ended = true; }
    // Message thread, after end and once the worker has stopped probing: the
    // marks still set are taken back.
    void takeBackMarks()
    {
        const juce::StringArray marks = std::move(m_State->marks);
        m_State->marks.clear();
        for (const auto& name : marks)
            m_State->target.RemoveDriver(name);
    }

private:
    // Shared with the questions posted, which may come after the bridge has gone.
    struct State {
        explicit State(SBlacklistDriverBase& t) : target(t) {}
        SBlacklistDriverBase& target;
        juce::StringArray marks; // message thread only
        std::atomic<bool> ended{false};
    };
    struct Answer {
        juce::WaitableEvent given;
        std::atomic<bool> value{false};
    };
    bool Ask(std::function<bool(State&)> question)
    {
        auto answer = std::make_shared<Answer>();
        auto state = m_State;
        if (!juce::MessageManager::callAsync([answer, question, state] {
                if (!state->ended)
                    answer->value = question(*state);
                answer->given.signal();
            }))
            return false;
        while (!answer->given.wait(50))
            if (state->ended)
                return false;
        return !state->ended && answer->value;
    }
    std::shared_ptr<State> m_State;
};

// The process's device made ready on a worker (CDeviceManager::PrepareInBackground).
struct DevicePreparation {
    // Told apart from an earlier one: its end posted may come after it was ended.
    std::uint64_t number = 0;
    std::unique_ptr<CBlacklistBridge> bridge;
    int multiplier = 4;
    std::unique_ptr<juce::XmlElement> saved;
    std::atomic<bool> abandoned{false};
    // The worker's until it has posted its end.
    std::unique_ptr<CAudioDeviceManager> manager;
    DeviceListing listing;
    std::unique_ptr<juce::XmlElement> toOpen;
    // The type of the manager that holds the device made ahead, if one was.
    CPreparedDeviceType* preparedType = nullptr;
    std::thread worker;

    // Message thread: the listing probes no further driver and the blacklist's questions are answered no more;
    // returns once the worker has stopped (after the driver it probes, if any, returned).
    void Stop()
    {
        abandoned = true;
        if (bridge != nullptr)
            bridge->end();
        if (worker.joinable())
            worker.join();
    }

    void Run()
    {
        manager = std::make_unique<CAudioDeviceManager>();
        log("Device Manager init create audio devices...");
        listing = listDevices(*manager, bridge.get(), multiplier, false, nullptr, &abandoned);
        log("Device Manager init create audio devices...done");
        toOpen = setupToOpen(saved.get(), listing);
        if (toOpen == nullptr || abandoned)
            return;
        // A JACK device's client is made here; the open on the message
        // thread then activates it and connects its ports.
        const juce::String name = toOpen->getStringAttribute("audioDeviceName").isNotEmpty()
                                      ? toOpen->getStringAttribute("audioDeviceName")
                                      : toOpen->getStringAttribute("audioOutputDeviceName");
        for (auto* type : manager->getAvailableDeviceTypes())
            if (auto* prepared = dynamic_cast<CPreparedDeviceType*>(type);
                prepared != nullptr && type->getTypeName() == toOpen->getStringAttribute("deviceType") &&
                type->getDeviceNames(false).contains(name))
                if (prepared->prepare(name))
                    preparedType = prepared;
    }
};

// Ends the preparation it holds when the process ends with one still there (nothing ended it, or its end never
// came: the message loop had stopped): its worker stops at the next driver and is joined, as a thread may not be
// destroyed unjoined.
struct PreparationHolder {
    std::unique_ptr<DevicePreparation> running;
    ~PreparationHolder()
    {
        if (running != nullptr)
            running->Stop();
    }
};

std::unique_ptr<DevicePreparation>& preparation()
{
    static PreparationHolder holder;
    return holder.running;
}

// The device managers whose init came while the device was made ready.
std::vector<CDeviceManager*>& waitingManagers()
{
    static std::vector<CDeviceManager*> waiting;
    return waiting;
}

} // namespace

CDevice::CDevice(juce::AudioIODevice& device, CDeviceManager* manager)
    : m_Manager(manager), m_Name(device.getName()), m_Type(device.getTypeName())
{
    const auto channels = device.getOutputChannelNames();
    for (int i = 0; i < channels.size(); i += 2)
        m_OutputNames.add(channels[i] + " & " + (i + 1 < channels.size() ? channels[i + 1] : juce::String()));
    for (double rate : device.getAvailableSampleRates())
        m_SampleRates.push_back(int(rate));
    for (int size : device.getAvailableBufferSizes())
        m_BufferSizes.push_back(size);
    m_DefaultBufferSize = device.getDefaultBufferSize();
}

int CDevice::currentSampleRate() const
{
    if (g_AudioDeviceManager != nullptr)
        if (auto* open = g_AudioDeviceManager->getCurrentAudioDevice())
            return int(open->getCurrentSampleRate());
    return m_SampleRate;
}

int CDevice::currentBufferSize() const
{
    if (g_AudioDeviceManager != nullptr)
        if (auto* open = g_AudioDeviceManager->getCurrentAudioDevice())
            return open->getCurrentBufferSizeSamples();
    return m_BufferSize;
}

std::unique_ptr<juce::AudioIODevice> CDevice::createTemporaryDevice() const
{
    if (g_AudioDeviceManager == nullptr)
        return nullptr;
    const auto offered = CDeviceManager::offeredTypeNames();
    for (auto* type : g_AudioDeviceManager->getAvailableDeviceTypes())
        if (offered.contains(type->getTypeName()) && type->getTypeName() == m_Type &&
            type->getDeviceNames(false).contains(m_Name))
            return std::unique_ptr<juce::AudioIODevice>(type->createDevice(m_Name, {}));
    return nullptr;
}

bool CDevice::hasControlPanel() const
{
    const auto device = createTemporaryDevice();
    return device != nullptr && device->hasControlPanel();
}

bool CDevice::showDeviceSetup()
{
    auto device = createTemporaryDevice();
    if (device == nullptr)
        return false;
    // Channel 1 alone, in and out: the panel needs an open device, not a
    // particular channel set.
    device->open(juce::BigInteger(2), juce::BigInteger(2), device->getCurrentSampleRate(), m_BufferSize);
    const bool changed = device->showControlPanel();
    if (!changed)
        return false;
    device->close();
    device.reset();
    auto& manager = *g_AudioDeviceManager;
    manager.closeAudioDevice();
    manager.restartLastAudioDevice();
    if (auto* open = manager.getCurrentAudioDevice()) {
        m_SampleRates.clear();
        for (double rate : open->getAvailableSampleRates())
            m_SampleRates.push_back(int(rate));
        m_BufferSizes.clear();
        for (int size : open->getAvailableBufferSizes())
            m_BufferSizes.push_back(size);
        m_SampleRate = int(open->getCurrentSampleRate());
        m_BufferSize = open->getCurrentBufferSizeSamples();
    }
    return true;
}

CDeviceManager::CDeviceManager(CMixer* mixer) : m_Mixer(mixer) {}

CDeviceManager::~CDeviceManager()
{
    auto& waiting = waitingManagers();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    destroyDevices();
}

juce::AudioDeviceManager& CDeviceManager::audioDeviceManager()
{
    if (preparation() != nullptr) {
        if (g_NoDeviceManager == nullptr)
            g_NoDeviceManager = new CNoDeviceManager();
        return *g_NoDeviceManager;
    }
    if (g_AudioDeviceManager == nullptr)
        g_AudioDeviceManager = new CAudioDeviceManager();
    return *g_AudioDeviceManager;
}

void CDeviceManager::PrepareInBackground(SBlacklistDriverBase* blacklist)
{
    if (preparation() != nullptr)
        return;
    if (g_AudioDeviceManager != nullptr) {
        if (g_AudioDeviceManager->hasTypes)
            return;
        // Made when a mixer looked for an open device, but never asked for a device: the one made ready takes
        // its place (nothing keeps it: the mixers ask for the process's manager each time).
        delete g_AudioDeviceManager;
        g_AudioDeviceManager = nullptr;
    }
    startPreparation(blacklist);
}

void CDeviceManager::startPreparation(SBlacklistDriverBase* blacklist)
{
    g_PreparationBlacklist = blacklist;
    static std::uint64_t made = 0;
    auto job = std::make_unique<DevicePreparation>();
    job->number = ++made;
    if (blacklist != nullptr)
        job->bridge = std::make_unique<CBlacklistBridge>(*blacklist);
    job->multiplier =
        CMixer::clampBufferMultiplier(CSoundEngineUtil::settings().getIntValue("mixerBufferSizeMultiplier", 4));
    job->saved = juce::parseXML(CSoundEngineUtil::settings().getValue("audioDeviceState"));
    DevicePreparation* running = job.get();
    preparation() = std::move(job);
    running->worker = std::thread([running] {
        running->Run();
        // Only while it is still the one running: an ended one's end may come after another was started.
        juce::MessageManager::callAsync([number = running->number] {
            if (preparation() != nullptr && preparation()->number == number)
                finishPreparation();
        });
    });
}

void CDeviceManager::EndPreparation()
{
    const std::unique_ptr<DevicePreparation> ended = std::move(preparation());
    if (ended == nullptr)
        return;
    ended->Stop();
    // The driver probed when it ended returned: its mark is no sign of a crash.
    if (ended->bridge != nullptr)
        ended->bridge->takeBackMarks();
}

bool CDeviceManager::IsDevicePending()
{
    return preparation() != nullptr;
}

void CDeviceManager::finishPreparation()
{
    const std::unique_ptr<DevicePreparation> done = std::move(preparation());
    // It has posted this: it ends at once.
    done->worker.join();
    // A manager whose device would not open, made ready again: the new one takes its place.
    delete g_AudioDeviceManager;
    g_AudioDeviceManager = done->manager.release();
    g_PreparedOnWorker = true;
    g_ListsScanned = true;
    listedDevices().clear();
    for (const auto& device : done->listing.devices)
        listedDevices().push_back(std::make_unique<CDevice>(*device));
    const juce::String failure = openSetup(*g_AudioDeviceManager, done->toOpen.get(), done->saved != nullptr);
    if (failure.isNotEmpty())
        juce::Logger::writeToLog("Device Manager open failed: " + failure);
    // A device made ahead that the open did not take (it opened another, or fell back to the default) goes: a
    // JACK device's client would otherwise stay on the server until the program ends.
    if (done->preparedType != nullptr)
        done->preparedType->dropPrepared();
    // The mixers made meanwhile take the device up now.
    const std::vector<CDeviceManager*> waiting = std::move(waitingManagers());
    waitingManagers().clear();
    for (CDeviceManager* manager : waiting)
        manager->deviceArrived();
}

void CDeviceManager::deviceArrived()
{
    m_bWaiting = false;
    // The worker listed the devices: they are taken up as it found them, with the device that opened or with
    // none. Listing them again here would probe every driver on the message thread.
    log("Device Manager takes up the prepared device");
    destroyDevices();
    takeOverListedDevices();
    const auto saved = juce::parseXML(CSoundEngineUtil::settings().getValue("audioDeviceState"));
    int error = 0;
    takeUpOpenDevice(saved.get(), error);
    if (m_Mixer != nullptr)
        m_Mixer->deviceArrived();
}

bool CDeviceManager::audioDeviceManagerExists()
{
    return g_AudioDeviceManager != nullptr;
}

void CDeviceManager::Destroy()
{
    EndPreparation();
    waitingManagers().clear();
    delete g_NoDeviceManager;
    g_NoDeviceManager = nullptr;
    delete g_AudioDeviceManager;
    g_AudioDeviceManager = nullptr;
    g_ListsScanned = false;
    g_PreparedOnWorker = false;
    g_PreparationBlacklist = nullptr;
    listedDevices().clear();
}

void CDeviceManager::addDeviceType(std::unique_ptr<juce::AudioIODeviceType> type)
{
    // The audio device manager makes its own types (JACK, ALSA) only while it
    // has none: they are made first, so that the added type does not hide them.
    audioDeviceManager().getAvailableDeviceTypes();
    extraTypeNames().addIfNotAlreadyThere(type->getTypeName());
    listedDevices().clear(); // the next init lists the new type's devices too
    // Scanned here: an init after the manager's own scan does not scan again.
    type->scanForDevices();
    audioDeviceManager().addAudioDeviceType(std::move(type));
}

void CDeviceManager::useOnlyDeviceTypeMadeBy(const juce::String& typeName,
                                             std::function<std::unique_ptr<juce::AudioIODeviceType>()> make)
{
    if (make)
        extraTypeNames().addIfNotAlreadyThere(typeName);
    onlyTypeMaker() = std::move(make);
}

juce::StringArray CDeviceManager::offeredTypeNames()
{
    juce::StringArray names{"JACK", "ALSA"};
    names.addArray(extraTypeNames());
    return names;
}

void CDeviceManager::destroyDevices()
{
    m_Devices.clear();
    m_Current = nullptr;
}

juce::String CDeviceManager::listAndOpen(const juce::XmlElement* saved)
{
    auto& manager = audioDeviceManager();
    manager.closeAudioDevice();

    log("Device Manager init create audio devices...");
    const bool scanAgain = g_ListsScanned; // else the manager scans in the listing
    g_ListsScanned = true;
    DeviceListing listing = listDevices(manager, m_Blacklist,
                                        m_Mixer != nullptr ? m_Mixer->mixerBufferSizeMultiplier() : 4, scanAgain, this);
    log("Device Manager init create audio devices...done");
    m_Devices = std::move(listing.devices);
    listedDevices().clear();
    for (const auto& device : m_Devices)
        listedDevices().push_back(std::make_unique<CDevice>(*device));
    const auto setup = setupToOpen(saved, listing);
    return openSetup(manager, setup.get(), saved != nullptr);
}

bool CDeviceManager::init(int& error, bool rescan)
{
    log("Device Manager init...");
    destroyDevices();
    if (preparation() == nullptr && !rescan && g_PreparedOnWorker && g_AudioDeviceManager != nullptr &&
        g_AudioDeviceManager->getCurrentAudioDevice() == nullptr) {
        // The device made ready would not open: it is made ready again on a worker, as at the start. Listing and
        // probing the drivers here would hold the message thread for every driver's round trip, and for the
        // manager's wait after a change of device type.
        log("Device Manager init makes the device ready again");
        startPreparation(g_PreparationBlacklist);
    }
    if (preparation() != nullptr) {
        // The device is made ready on a worker: this manager takes it up when it is open.
        log("Device Manager init waits for the device");
        m_bWaiting = true;
        if (std::find(waitingManagers().begin(), waitingManagers().end(), this) == waitingManagers().end())
            waitingManagers().push_back(this);
        m_ChosenOutputs = {};
        error = 0;
        return true;
    }
    auto& manager = audioDeviceManager();
    auto saved = juce::parseXML(CSoundEngineUtil::settings().getValue("audioDeviceState"));
    juce::String failure;
    if (!rescan && manager.getCurrentAudioDevice() != nullptr && !listedDevices().empty()) {
        // The device is open and listed already (another document's engine):
        // it stays open as it is. Closing it would close a JACK client, its
        // ports vanishing with every connection a user made to them.
        log("Device Manager init takes over the open device");
        takeOverListedDevices();
    } else {
        failure = listAndOpen(saved.get());
    }
    takeUpOpenDevice(saved.get(), error);
    log("Device Manager init done");
    return failure.isEmpty() || !m_Devices.empty();
}

void CDeviceManager::takeOverListedDevices()
{
    for (const auto& listed : listedDevices()) {
        auto entry = std::make_unique<CDevice>(*listed);
        entry->setMixerBufferSizeMultiplier(m_Mixer != nullptr ? m_Mixer->mixerBufferSizeMultiplier() : 4);
        m_Devices.push_back(std::move(entry));
    }
}

void CDeviceManager::takeUpOpenDevice(const juce::XmlElement* saved, int& error)
{
    // The set-up just opened is the user's choice (saved by the settings
    // dialog or by setCurrentDevice): its device wants that buffer size and
    // rate, so that setting a session reopens it as chosen, on the outputs
    // saved (read from the saved state: the set-up may already have lost
    // outputs whose connections were not made yet).
    auto& manager = audioDeviceManager();
    m_ChosenOutputs = {};
    if (saved != nullptr && saved->getStringAttribute("audioDeviceOutChans").isNotEmpty())
        m_ChosenOutputs.parseString(saved->getStringAttribute("audioDeviceOutChans"), 2);
    if (auto* open = manager.getCurrentAudioDevice(); open != nullptr && m_ChosenOutputs.isZero())
        m_ChosenOutputs.setRange(0, std::min(2, open->getOutputChannelNames().size()), true);
    if (auto* open = manager.getCurrentAudioDevice())
        for (const auto& device : m_Devices)
            if (device->name() == open->getName() && device->type() == open->getTypeName()) {
                device->setBufferSize(open->getCurrentBufferSizeSamples());
                device->setSampleRate(int(open->getCurrentSampleRate()));
            }
    if (m_Devices.empty()) {
        log("Device Manager init no output devices");
        error = 5;
    } else {
        log("Device Manager init found output devices");
        error = 0;
    }
}

CDevice* CDeviceManager::currentDevice() const
{
    auto* open = audioDeviceManager().getCurrentAudioDevice();
    if (open == nullptr)
        return nullptr;
    for (const auto& device : m_Devices)
        if (device->name() == open->getName() && device->type() == open->getTypeName())
            return device.get();
    return nullptr;
}

void CDeviceManager::setChannels(int pair, juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange(2 * pair, 2, true);
}

bool CDeviceManager::setCurrentDevice(CDevice* device, int& error, juce::String& errorText)
{
    m_Current = device;
    if (m_Mixer != nullptr)
        m_Mixer->clearEngine(true);
    if (device == nullptr)
        return true;
    auto& manager = audioDeviceManager();
    // The device of another type closes first: the manager waits 1.5 s after
    // closing a device itself when the type changes.
    if (auto* open = manager.getCurrentAudioDevice(); open != nullptr && open->getTypeName() != device->type())
        manager.closeAudioDevice();
    manager.setCurrentAudioDeviceType(device->type(), true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = device->name();
    setup.inputDeviceName = {};
    setup.bufferSize = device->userPreferenceBufferSize();
    setup.sampleRate = device->userPreferenceSampleRate();
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setChannels(device->userPreferenceOutputChannelId(), setup);
    m_ChosenOutputs = setup.outputChannels;
    errorText = manager.setAudioDeviceSetup(setup, true);
    if (errorText.isEmpty() && manager.getCurrentAudioDevice() == nullptr)
        errorText = "The audio device could not be opened.";
    if (errorText.isNotEmpty()) {
        m_Current = nullptr;
        error = 4;
        return false;
    }
    saveState(m_ChosenOutputs);
    if (m_Mixer == nullptr)
        return true;
    m_Mixer->setMixerBufferSizeMultiplier(device->mixerBufferSizeMultiplier());
    // The device is open; a mixer that cannot play its sessions on it says
    // why, with a code that is never 0.
    int mixerError = 0;
    if (m_Mixer->reinit(true, &mixerError))
        return true;
    error = mixerError != 0 ? mixerError : CEngineError::kBadSampleRate;
    errorText = error == CEngineError::kNoOutputDevice
                    ? "No audio output device is open."
                    : "The sound engine cannot play at the sample rate of this audio device.";
    return false;
}

void CDeviceManager::saveState(const juce::BigInteger& outputs)
{
    auto& settings = CSoundEngineUtil::settings();
    if (auto state = audioDeviceManager().createStateXml()) {
        if (!outputs.isZero() && state->hasAttribute("audioDeviceOutChans"))
            state->setAttribute("audioDeviceOutChans", outputs.toString(2));
        settings.setValue("audioDeviceState", state.get());
    }
    settings.saveIfNeeded();
}
