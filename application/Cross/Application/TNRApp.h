// TNRApp: the program's application object. JUCE creates it at process
// start, calls initialise with the command line, runs the message loop, and
// calls shutdown and the destructor at the end.
//
// Start-up brings the services of every library up in a fixed order, each
// step (once the log file is set up) announced by a fixed line in the debug
// log; it creates the application controller and the main window. Once the
// splash screen shows, the steps run as messages of their own (the main window
// made, then set up, then shown; the command line last), so that the splash
// repaints and the program answers between them. A failed
// step ends the message loop; shutdown and the destructor still run, and
// the services are shut down only when the application controller was made.
//
// The settings: the per-user tree is made private to the user at every
// start (folders 0700, files 0600); a machine-wide tree is only read. When
// the per-user tree cannot be made, start-up shows why and ends.
//
// A termination request of the session (SIGTERM, SIGINT, SIGHUP) quits the
// program as closing its window does.
//
// One program runs per user (WSingleInstance): before anything else starts,
// the first start takes the user's instance lock and listens for later
// starts; a later start hands its arguments over and ends with 0 (1 when the
// running program took nothing). What arrives there (a later start's command
// line, a host plug-in's request) is acted on at the message thread, once
// start-up has handled its own command line.
//
// Message thread only.
#pragma once

#include "SCommandLine.h"
#include "SFileSpec.h"
#include "SRunModeInfo.h"
#include "TNRAppQuitSignal.h"
#include "TNRAppStartSteps.h"
#include "TNRAppTimer.h"
#include "WSingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

class SMasterWindow;

class TNRApp : public juce::JUCEApplication {
public:
    TNRApp();
    ~TNRApp() override;

    const juce::String getApplicationName() override { return "libJuce"; }
    const juce::String getApplicationVersion() override;
    // The framework's own lock is machine-wide and hands nothing over here:
    // WSingleInstance takes its place.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    // Ends the program at once, whatever box waits (it closes as Cancel), also during the start's steps.
    void systemRequestedQuit() override;
    // A later start's command line as one text (see SCommandLine::Parse).
    void anotherInstanceStarted(const juce::String& commandLine) override;

    // What a later start asks for: nothing for an empty command line;
    // otherwise the main window comes to the front, and a plug-in argument
    // asks for a connection to its host, a package goes to the update
    // manager, and any other file opens in a new document tab.
    void OnSecondStart(const SCommandLine& commandLine);
    // The host plug-ins' request (the hidden window's message on Windows):
    // the main window to the front; wParam not 0 also brings the store panel
    // forward and refreshes the music-search window's cue; lParam 2 to 5 asks
    // for an Adobe host connection, 7 for a Vegas one. True when lParam asked
    // for a connection.
    bool PluginWindowProc(int64_t wParam, int64_t lParam);
    // The host type that a request's lParam asks a connection for (none for others).
    static ePluginControllerType PluginRequestHostType(int64_t lParam);
    void BringMainWindowToFront();

    SMasterWindow* GetMainWindow() const { return m_pMainWindow.get(); }

    // The PNG bytes of the program's icon (the program carries them; they
    // outlive the application object).
    static void SetIconData(const unsigned char* png, unsigned int size)
    {
        s_pIconPng = png;
        s_IconPngSize = size;
    }

    // "Tenorfield Pro" with the whole number of the version ("Tenorfield Pro 6").
    static juce::String ApplicationTitle();

    // The start's update step: unless the run mode suspends blocking windows, the
    // work an earlier run left in the local update store is shown in the update
    // dialog, where it waits for the user's Update, and then the weekly check
    // begins. The project an update brought to be opened after the start (empty
    // for none).
    static SFileSpec ProcessStartupUpdates(const SRunModeInfo& runMode);

private:
    // Returns false at a failure exit, after ending the message loop. Its steps once the splash shows run
    // later, as messages of their own (m_StartSteps).
    bool Start();
    // The main window's next part as a step of the start (each part adds the next; the last, the rest).
    void AddMainWindowPart();
    // The main window's set-up, ShowMainWindow and FinishStart as steps of the start.
    void AddStartAfterMainWindow();
    // The main window's icon and handle, an update's project, the host plug-ins' road; the splash's end.
    void ShowMainWindow();
    // The start's own command line, the records that came meanwhile, the store login.
    void FinishStart();
    void Fail();
    // The start-up's own command line (its last step).
    void HandleStartupCommandLine();
    // Connects to a Studio host's plug-in once one serves its pipe (tried again
    // on the pipe's own thread).
    void ConnectToStudioHost();
    // A record that reached the instance socket; queued until start-up has
    // handled its own command line.
    void OnInstanceRecord(const WInstanceRecord& record);
    void HandleInstanceRecord(const WInstanceRecord& record);
    // The file that a command line names: a package to the update manager,
    // anything else to a document tab. At the first start the file takes the
    // place of the current document (which may ask to be saved first); a
    // later start's file opens beside the documents that are open.
    void OpenCommandLineFile(const SCommandLine& commandLine, bool replaceCurrent);
    // A connection to a video editor's plug-in of that host type; with
    // openProject, what the host asks for is opened once it is connected.
    void RequestPluginConnection(ePluginControllerType hostType, bool openProject);
    // Opens what a connected Premiere/After Effects or Vegas host asks for.
    void OpenPluginProject(ePluginControllerType hostType);

    // The road of the host plug-ins' requests and later starts (the hidden
    // window of the Windows program): live from step 26 of start-up until
    // shutdown.
    class HiddenWindowHolder {
    public:
        explicit HiddenWindowHolder(WSingleInstance& instance) : m_Instance(instance) {}
        // Serves the instance socket; false when this process does not listen on it.
        bool Create();
        void Destroy();

    private:
        WSingleInstance& m_Instance;
    };

    WSingleInstance m_Instance;
    // Registers the file kinds with the desktop (it waits for the desktop's tools); joined at shutdown.
    std::thread m_FileTypeRegistration;
    std::unique_ptr<SMasterWindow> m_pMainWindow;
    TNRAppTimer m_Timer;
    TNRAppStartSteps m_StartSteps;
    HiddenWindowHolder m_HiddenWindow{m_Instance};
    juce::StringArray m_Arguments;
    bool m_bHandedOver = false;
    bool m_bTakingRecords = false;
    std::deque<WInstanceRecord> m_PendingRecords;
    // Turns a termination signal into a quit on the message thread.
    TNRAppQuitSignal m_QuitSignal;
    bool m_bCoreStarted = false;
    // A driver failed in an earlier run: read before this start probes its own.
    bool m_bDriverFailedBefore = false;
    SRunModeInfo m_RunMode;
    // The project that an update asked to open, read before the update's database work.
    SFileSpec m_PendingSequence;
    static inline const unsigned char* s_pIconPng = nullptr;
    static inline unsigned int s_IconPngSize = 0;
};
