// STNRApplicationController: the program's application controller. It does
// the periodic work of the whole program on every tick of the application
// timer, brings the store panel to the front, and opens new or saved
// documents in the main window.
//
// The main window stores itself and its store panel here when it is built and
// clears them when it goes (neither is owned). Interface thread only.
#pragma once

#include "SApplicationController.h"

#include <functional>
#include <vector>

namespace juce {
class Component;
}
class SMasterWindow;

class STNRApplicationController : public SApplicationController {
public:
    STNRApplicationController() = default;
    ~STNRApplicationController() override = default;

    // In order: queued broadcasts, finished waveform summaries, the library
    // worker's completion, the main window's own work (only once it is
    // initialised and until it begins to shut down), the active project's
    // sound engine, the log's queued messages.
    void OnPeriodicalAction() override;
    void FocusStoreWindow() override;
    SProjectController* NewDocument(long templateProject) override;
    SProjectController* OpenDocument(const SFileSpec& file) override;

    void SetMainWindow(SMasterWindow* window, juce::Component* storePanel);
    SMasterWindow* GetMainWindow() const { return m_pMainWindow; }

    // The controller of the running program, or null when the instance is
    // another kind (or none).
    static STNRApplicationController* GetTNR();

private:
    SMasterWindow* m_pMainWindow = nullptr;
    juce::Component* m_pStorePanel = nullptr;
};
