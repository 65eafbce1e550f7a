// The engine's side of the sound card: the list of output devices it offers,
// the current device, and the guard against drivers that crash the process
// while they are probed (a blacklist that holds a driver's name for as long as
// it is being probed: a probe that crashed leaves the name behind, and the
// driver is skipped on the next start).
//
// All mixers of a process share one juce::AudioDeviceManager. The device
// types offered are JACK (preferred: low latency) and ALSA, and any type an
// embedder registers with addDeviceType. Everything runs on the message
// thread, but for the work of PrepareInBackground, whose worker lists and
// probes the devices and makes the one to open on a manager of its own, which
// the message thread takes over once the worker is done.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

class CMixer;
class CDeviceManager;

// Kept by the embedder (in the library database); the engine only asks it.
class SBlacklistDriverBase {
public:
    virtual bool AddDriver(const juce::String& name) = 0;
    virtual bool RemoveDriver(const juce::String& name) = 0;
    virtual bool DriverExists(const juce::String& name) = 0;

protected:
    ~SBlacklistDriverBase() = default;
};

class CDevice {
public:
    CDevice(juce::AudioIODevice& device, CDeviceManager* manager);
    virtual ~CDevice() = default;

    const juce::String& name() const { return m_Name; }
    const juce::String& type() const { return m_Type; }
    const juce::StringArray& outputNames() const { return m_OutputNames; }
    const std::vector<int>& sampleRatesSupported() const { return m_SampleRates; }
    const std::vector<int>& bufferSizesSupported() const { return m_BufferSizes; }
    int defaultBufferSize() const { return m_DefaultBufferSize; }
    int userPreferenceBufferSize() const { return m_BufferSize; }
    void setBufferSize(int frames) { m_BufferSize = frames; }
    int userPreferenceSampleRate() const { return m_SampleRate; }
    void setSampleRate(int rate) { m_SampleRate = rate; }
    int userPreferenceOutputChannelId() const { return m_OutputPair; }
    int currentOutputChannelId() const { return m_OutputPair; }
    void setOutputChannelId(int pair) { m_OutputPair = pair; }
    int mixerBufferSizeMultiplier() const { return m_Multiplier; }
    void setMixerBufferSizeMultiplier(int multiplier) { m_Multiplier = multiplier; }
    // The open device's rate or buffer size when one is open, else the wanted one.
    int currentSampleRate() const;
    int currentBufferSize() const;
    // Whether the driver of this device offers a control panel of its own
    // (JACK and ALSA do not). Asks a temporary device object; message thread.
    bool hasControlPanel() const;
    // Shows the driver's control panel on a temporary device object; when the
    // panel reports a change, reopens the process's audio device and takes
    // its rates, buffer sizes and current rate and buffer size as this
    // device's. Returns whether the panel reported a change.
    bool showDeviceSetup();

private:
    // A new device object of this device's type and name, or null.
    std::unique_ptr<juce::AudioIODevice> createTemporaryDevice() const;
    // The manager that listed this device; kept for the device set-up, unused by the device itself.
    [[maybe_unused]] CDeviceManager* m_Manager;
    int m_BufferSize = 512;
    int m_Multiplier = 4;
    int m_SampleRate = 48000;
    int m_OutputPair = 0;
    juce::String m_Name;
    juce::String m_Type;
    juce::StringArray m_OutputNames;
    std::vector<int> m_SampleRates;
    std::vector<int> m_BufferSizes;
    int m_DefaultBufferSize = 0;
};

class CDeviceManager {
public:
    explicit CDeviceManager(CMixer* mixer);
    virtual ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // Lists the devices (with the crash guard) and opens the saved or the
    // default device. error = 5 when no output device was found. False when
    // the audio device manager could not be initialised. A device made ready
    // on a worker that would not open is made ready there again (unless
    // rescan is asked): this manager then waits for it as while the first
    // preparation runs (waitingForDevice). Unless rescan is
    // asked, a device that is open already stays open and the list of the
    // last full listing is taken over (a document's engine made while
    // another plays, or the same device kept across engines).
    bool init(int& error, bool rescan = false);
    // An init that came while the device was made ready (PrepareInBackground)
    // found no device: the manager takes the device up once it is open, and
    // then tells its mixer (CMixer::deviceArrived).
    bool waitingForDevice() const { return m_bWaiting; }
    const std::vector<std::unique_ptr<CDevice>>& devices() const { return m_Devices; }
    CDevice* currentDeviceInternal() const { return m_Current; }
    // The listed device that is open in the audio device manager, or nullptr.
    CDevice* currentDevice() const;
    // Opens device (on its output pair, at its wanted buffer size) and
    // rebuilds the mixer. False with error 4 and JUCE's error text when it
    // will not open, or with the mixer's code (4 or 5, never 0) and a text
    // when the mixer cannot play its sessions on it.
    bool setCurrentDevice(CDevice* device, int& error, juce::String& errorText);
    // The outputs chosen for the open device: its output pair when opened by
    // setCurrentDevice, else the saved choice (the dialog's), else the
    // device's first two. Empty before a device is open. Kept apart from the
    // audio device manager's set-up, which follows the outputs the device
    // reports active: JACK's device reports only the ports connected at that
    // moment, fewer while the connections of an open are being made.
    const juce::BigInteger& chosenOutputChannels() const { return m_ChosenOutputs; }
    void SetBlacklistDrivers(SBlacklistDriverBase* blacklist) { m_Blacklist = blacklist; }

    // The process's audio device manager. While a preparation runs, an empty
    // one that offers no device (the worker's is not the message thread's yet).
    static juce::AudioDeviceManager& audioDeviceManager();
    static void Destroy();
    // Makes the process's device ready without the message thread waiting on a
    // driver: a worker lists and probes the devices (the blacklist's questions
    // answered on the message thread) and, for the device that will open (the
    // saved set-up, else the first JACK device, else the default one), makes a
    // JACK device's client. Then, on the message thread in a turn of its own,
    // the device opens (a JACK client's activation and connections) and the
    // mixers made meanwhile take it up. Nothing when the manager exists
    // already or a preparation runs. The blacklist is asked again when a
    // device that would not open is made ready again (init): it lives until
    // Destroy. Message thread.
    static void PrepareInBackground(SBlacklistDriverBase* blacklist);
    // A preparation runs: its device is not open yet.
    static bool IsDevicePending();
    // Ends a preparation that runs (the program quits): its listing probes no
    // further driver, the blacklist is asked nothing more, and the mark of a
    // driver that was being probed is taken back once its probe returned
    // (the message thread waits for that), so that the next start does not
    // take it for a driver that crashed. The managers that waited for the
    // device go on waiting. Message thread; nothing when none runs.
    static void EndPreparation();
    // The audio settings dialog over JUCE's device selector (device type,
    // device, output channels as stereo pairs, rate, buffer size), modal, on
    // the message thread. The choice is applied as it is made and saved as
    // "audioDeviceState" in the engine settings when the dialog closes;
    // mixers take it up when they are rebuilt (CMixer::showDeviceSetup).
    // Does nothing before the audio device manager exists.
    static void ShowConfigureDialog();
    // Registers a further device type with the shared audio device manager
    // and offers its devices, beside JUCE's own types (made first, since the
    // audio device manager makes them only while it has no type).
    static void addDeviceType(std::unique_ptr<juce::AudioIODeviceType> type);
    // The audio device managers made from now on (the process's, and a
    // preparation's on its worker) offer only the type that make makes, of
    // the name given, instead of JUCE's own: tools and tests whose devices
    // must not be the system's, also when the device is made ready on a
    // worker. make is called on the thread that makes a manager. An empty
    // make: JUCE's own types again. Message thread, before the managers are
    // made (after Destroy).
    static void useOnlyDeviceTypeMadeBy(const juce::String& typeName,
                                        std::function<std::unique_ptr<juce::AudioIODeviceType>()> make);
    // The names of the device types whose devices are offered.
    static juce::StringArray offeredTypeNames();
    // Stereo output pair `pair` alone, over setup's 256 channels.
    static void setChannels(int pair, juce::AudioDeviceManager::AudioDeviceSetup& setup);

private:
    void destroyDevices();
    // The prepared device is open, or would not open: this manager takes up
    // the devices the worker listed and the device open, if any, without
    // listing them again.
    void deviceArrived();
    // The devices of the last listing become this manager's.
    void takeOverListedDevices();
    // The outputs chosen and the wanted buffer size and rate follow the open
    // device (none: nothing chosen); error 5 when no device is listed, else 0.
    void takeUpOpenDevice(const juce::XmlElement* saved, int& error);
    // PrepareInBackground's work, also over a manager that exists already
    // (its device would not open): the worker's manager replaces it.
    static void startPreparation(SBlacklistDriverBase* blacklist);
    // The worker of PrepareInBackground is done: its manager becomes the
    // process's, its device opens and the waiting managers take it up.
    static void finishPreparation();
    // Closes the device, lists and probes the devices of the offered types
    // and opens the saved set-up (or the default, JACK preferred). JUCE's
    // error text, empty on success.
    juce::String listAndOpen(const juce::XmlElement* saved);
    static bool audioDeviceManagerExists();
    // Saves the audio device manager's state. The state names the outputs
    // the device reported active after opening, which for JACK's device can
    // be fewer than those it was opened on: outputs, when given, are saved
    // instead, so that the next start opens the chosen ones.
    static void saveState(const juce::BigInteger& outputs = {});

    CMixer* m_Mixer;
    std::vector<std::unique_ptr<CDevice>> m_Devices;
    CDevice* m_Current = nullptr;
    SBlacklistDriverBase* m_Blacklist = nullptr;
    juce::BigInteger m_ChosenOutputs;
    bool m_bWaiting = false;
};
