// SMasterWindow: the one main window of the program. Start-up creates it and
// then initialises it (Init); the application's shutdown saves its state and
// deletes it. It owns the strip container (its content), the window layout,
// the command manager, the recent-file list and the tooltip window, and it
// makes the titled panel frames that the panel strips ask for (CreatePanel).
//
// Each step of construction and initialisation writes a fixed line to the
// debug log, so that a start that hangs shows where.
//
// Process-wide: the main window (set by the constructor, cleared by the
// destructor), the initialising flag (raised by the constructor, lowered at
// the end of Init) and the shutting-down flag (raised once the state is
// saved). Interface thread only.
#pragma once

#include "SWindowLayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

class SControlBar;
class SFocusable;
class SHorizontalWindowStrip;
class SVerticalStripContainer;
class SWindowPanel;

class SMasterWindow : public juce::DocumentWindow, public juce::DragAndDropContainer {
public:
    static constexpr int kMaxRecentFiles = 5;

    SMasterWindow();
    ~SMasterWindow() override;

    static SMasterWindow* GetMainWindow() { return s_pMainWindow; }
    static bool IsInitializing() { return s_bInitializing; }
    static bool IsShuttingDown() { return s_bShuttingDown; }

    // Shows the window and finishes its set-up; only the first call works.
    void Init();
    bool IsInitialized() const { return m_bInitialized; }

    // A new frame (owned by the strip) for the panel of that place, or null
    // when the panel of that place is already framed in the window.
    SWindowPanel* CreatePanel(SHorizontalWindowStrip* strip, int column, int stripNumber, int panelCount);

    // Records the window's bounds in the layout and raises the
    // shutting-down flag; the layout is stored when the window goes.
    void SaveStateForShutdown();

    // The main window's share of the periodic work.
    void OnPeriodicalAction();
    // How many ticks reached the window's periodic work.
    int GetPeriodicActionCount() const { return m_PeriodicActions; }

    // Moves the panel focus to panel number id (0 to 10).
    void FocusPanel(int id);
    int GetFocusedPanelId() const { return m_FocusedPanelId; }
    bool HasCurrentDocument() const { return false; }
    bool IsFirstUIRun() const { return m_bFirstUIRun; }

    SWindowLayoutManager& GetWindowLayout() { return m_Layout; }
    SVerticalStripContainer* GetContainer() const { return m_pContent.get(); }
    SControlBar* GetControlBar() const;
    juce::ApplicationCommandManager& GetCommandManager() { return m_CommandManager; }

    void closeButtonPressed() override;

private:
    std::unique_ptr<SVerticalStripContainer> m_pContent;
    juce::TooltipWindow m_Tooltips{nullptr, 700};
    juce::ApplicationCommandManager m_CommandManager;
    juce::RecentlyOpenedFilesList m_RecentFiles;
    SWindowLayoutManager m_Layout;
    std::vector<juce::Component::SafePointer<SWindowPanel>> m_Frames;
    bool m_bFirstUIRun = false;
    bool m_bInitialized = false;
    int m_FocusedPanelId = -1;
    int m_PeriodicActions = 0;

    static inline SMasterWindow* s_pMainWindow = nullptr;
    static inline bool s_bInitializing = false;
    static inline bool s_bShuttingDown = false;
};
