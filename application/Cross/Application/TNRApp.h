// TNRApp: the program's application object. JUCE creates it at process
// start, calls initialise with the command line, runs the message loop, and
// calls shutdown and the destructor at the end.
//
// Start-up brings the services of every library up in a fixed order, each
// step (once the log file is set up) announced by a fixed line in the debug
// log; it creates the application controller and the main window. A failed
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
// Message thread only.
#pragma once

#include "SRunModeInfo.h"
#include "TNRAppTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SMasterWindow;

class TNRApp : public juce::JUCEApplication {
public:
    TNRApp();
    ~TNRApp() override;

    const juce::String getApplicationName() override { return "libJuce"; }
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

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

private:
    // Returns false at a failure exit, after ending the message loop.
    bool Start(const juce::String& commandLine);
    void Fail();

    // Turns a termination signal into a quit on the message thread.
    class QuitRequestWatcher : public juce::Timer {
    public:
        void Install();
        void timerCallback() override;
    };

    std::unique_ptr<SMasterWindow> m_pMainWindow;
    TNRAppTimer m_Timer;
    QuitRequestWatcher m_QuitWatcher;
    bool m_bCoreStarted = false;
    SRunModeInfo m_RunMode;
    static inline const unsigned char* s_pIconPng = nullptr;
    static inline unsigned int s_IconPngSize = 0;
};
