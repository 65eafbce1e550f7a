// SMasterWindow: the one main window of the program. Start-up creates it and
// then initialises it (Init); the application's shutdown saves its state and
// deletes it. It owns the strip container (its content), the window layout,
// the command manager, the recent-file list, the tooltip window, the panels
// of the window and the Store Preview & Timeline tab panel, and it makes the
// titled panel frames that the panel strips ask for (CreatePanel).
//
// Documents (SMasterWindowDocuments.cpp): each open project is a document
// view (SJuceTimelineView) in a tab of the Store Preview & Timeline tabs,
// behind the "Clip Preview" tab: document i is tab i + 1. The views are owned
// here, in tab order; a view is in the list exactly while its tab exists.
//
// Panel focus: the panels are numbered 0 to 10 (0 store, 1 bin, 2 video in its
// own frame, 3 inspector, 4 markers, 5 video in the switchable area, 6 Final
// Cut Pro X import, 7 the current document's view, 8 the clip preview, 9 the
// level meter, 10 none). FocusPanel tells the panel that loses the focus
// (SFocusable::OnFocusLost) before the one that gains it. Panels that other
// parts of the window build are handed over with SetPanel; a missing panel
// takes no focus.
//
// Each step of construction and initialisation writes a fixed line to the
// debug log, so that a start that hangs shows where.
//
// Process-wide: the main window (set by the constructor, cleared by the
// destructor), the initialising flag (raised by the constructor, lowered at
// the end of Init) and the shutting-down flag (raised once the state is
// saved). Interface thread only.
#pragma once

#include "SPopupMenuClicks.h"
#include "SProjectMessageListener.h"
#include "STime.h"
#include "SWindowEventCatchUp.h"
#include "SWindowLayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <vector>

class ExternalVideoWindow;
class SControlBar;
class SFileSpec;
class SMainMenuModel;
class SPrefsDialog;
class SUpdateDialog;
class SStatusBarComponent;
class SBinComponent;
class SStoreBinTabComponent;
class SStoreComponent;
class SFocusable;
class SHorizontalWindowStrip;
class SInspectorComponent;
class SJuceTimelineView;
class SProjectData;
class SStorePreviewTimelineTabComponent;
class SVUMeterComponent;
class SVideoComponent;
class SVerticalStripContainer;
class SWindowPanel;

class SMasterWindow : public juce::DocumentWindow,
                      public juce::DragAndDropContainer,
                      public juce::ApplicationCommandTarget,
                      public SProjectMessageListener {
public:
    static constexpr int kMaxRecentFiles = 5;

    // Panel numbers of the panel focus.
    enum ePanel : int {
        kPanelStore = 0,
        kPanelBin = 1,
        kPanelVideo = 2,
        kPanelInspector = 3,
        kPanelMarkers = 4,
        kPanelVideoNarrow = 5,
        kPanelFcpxImport = 6,
        kPanelTimeline = 7,
        kPanelStorePreview = 8,
        kPanelVUMeter = 9,
        kPanelNone = 10
    };

    SMasterWindow();
    // The window made in parts: the program's start runs one part a step, with the message loop turning between
    // them. The constructor makes the first part, CreateNextPart each next one, false once the window is whole
    // ("Main window create done"); Init comes after that. Destroyed before it is whole, it stores nothing.
    struct InParts {};
    explicit SMasterWindow(InParts);
    bool CreateNextPart();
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

    // ---- Documents (SMasterWindowDocuments.cpp)
    // A new document in a new tab, a copy of templateProject when given; the
    // view, or null when no tab could be made.
    SJuceTimelineView* NewDocument(const SProjectData* templateProject);
    // The project file in a new tab; null (and the document number kept)
    // when it does not open.
    SJuceTimelineView* OpenDocument(const SFileSpec& file);
    // Asks for a project file and opens it; whether a document opened.
    bool OpenDocumentWithChooser();
    bool OpenDocumentFile(const juce::File& file);
    // Opens the project at path in a new tab and brings its tab forward;
    // whether it opened (the user was told when not).
    bool OpenProject(const juce::String& path);
    // Unless forced, the document is asked to save its changes first; false
    // when it stays open.
    bool CloseDocument(int index, bool force);
    bool CloseCurrentDocument(bool force);
    // Sends the active document to the Studio host (its next result request
    // gets it); only after the send succeeded is that document closed,
    // asking first when it has unsaved changes. Whether it was sent.
    bool SendToStudioHost();
    // Closes the current document while any is left; false at the first one
    // that stays open.
    bool CloseAllDocuments();
    SJuceTimelineView* GetCurrentTimelineView() const;
    // The selected document; document 0 while "Clip Preview" is selected and
    // documents exist; -1 without documents.
    int GetCurrentDocumentIndex() const;
    bool HasDocuments() const { return !m_Documents.empty(); }
    int GetNumDocuments() const { return int(m_Documents.size()); }
    SJuceTimelineView* GetDocument(int index) const;
    int IndexOfDocument(const SJuceTimelineView* view) const;
    // Whether a document tab (not "Clip Preview") is selected.
    bool HasCurrentDocument() const;
    void SelectDocumentTab(int index, bool focus);
    void SetDocumentTabName(SJuceTimelineView* view, const juce::String& text);
    int GetDocumentNumber() const { return m_DocumentNumber; }
    SStorePreviewTimelineTabComponent* GetPreviewTimelineTabs() const { return m_pPreviewTabs.get(); }

    void AddRecentFile(const SFileSpec& file);
    const juce::RecentlyOpenedFilesList& GetRecentFiles() const { return m_RecentFiles; }

    // ---- Panels
    // Hands a panel of that number to the window, which owns it from now on
    // (the video panel is number 2 and serves number 5 too).
    void SetPanel(int number, std::unique_ptr<juce::Component> panel);
    juce::Component* GetPanel(int number) const;
    // Moves the panel focus to panel number id (0 to 10; above 10 none).
    void FocusPanel(int id);
    // The number last given to FocusPanel.
    int GetFocusedPanelId() const { return m_FocusedPanelId; }
    SFocusable* GetFocusedPanel() const { return m_pFocusedPanel; }
    // The store panel (panel 0) takes the panel focus and, when asked, the
    // keyboard focus; nothing more while no store panel is set.
    void ShowStoreTab(bool focus);
    bool IsStoreFocused() const;
    bool IsBinFocused() const;
    bool IsStoreOrFcpxFocused() const;
    bool IsFcpxImportShown() const;

    // The switchable area of the upper strip: the inspector ("Inspector", 3),
    // the markers ("Markers", 4) or the Final Cut Pro X import ("Final Cut Pro
    // X Import", 6). HidePanelArea takes its frame out of the strip.
    void ShowInspector();
    void ShowMarkers();
    void ShowFcpxImport();
    void HidePanelArea(bool keepVideo);
    SWindowPanel* GetSwitchablePanelFrame() const;
    bool HasSwitchablePanelFrame() const { return GetSwitchablePanelFrame() != nullptr; }
    SWindowPanel* GetVideoPanelFrame() const;
    bool HasVideoPanelFrame() const { return GetVideoPanelFrame() != nullptr; }

    // ---- Inspector (SMasterWindowInspector.cpp)
    // The inspector panel (panel 3): made once by the constructor, before the
    // strips frame it; its frame and the switchable area show it.
    void CreateInspector();
    SInspectorComponent* GetInspector() const;

    // ---- Closing
    // Closes every document (asking), then saves the state and ends the
    // message loop; false when a document stays open.
    bool Quit();
    // Runs once: stores the recent files, the window's bounds and the layout,
    // drops the content and the panel focus, and raises the shutting-down flag.
    void SaveStateForShutdown();
    bool IsStateSaved() const { return m_bStateSaved; }

    // The main window's share of the periodic work.
    void OnPeriodicalAction();
    // How many ticks reached the window's periodic work.
    int GetPeriodicActionCount() const { return m_PeriodicActions; }

    bool IsFirstUIRun() const { return m_bFirstUIRun; }

    SWindowLayoutManager& GetWindowLayout() { return m_Layout; }
    SVerticalStripContainer* GetContainer() const { return m_pContent.get(); }
    SControlBar* GetControlBar() const;
    juce::ApplicationCommandManager& GetCommandManager() { return m_CommandManager; }

    void closeButtonPressed() override;

    // ---- Placement on the screen (SMasterWindowPlacement.cpp)
    // Whether the window fills the work area of its screen, as the window
    // manager's maximise leaves it (frame included).
    bool IsMaximisedOnScreen() const;
    // The bounds the window has when it is not maximised: what is stored.
    juce::Rectangle<int> GetNormalBounds() const { return m_NormalBounds; }
    // The bounds moved and, where they are too big, shrunk to lie inside the
    // work area (the screen without panels), the window's frame included.
    static juce::Rectangle<int> KeepInsideWorkArea(juce::Rectangle<int> bounds, const juce::Rectangle<int>& workArea,
                                                   const juce::BorderSize<int>& frame);
    void moved() override;
    void resized() override;

    // ---- Commands, menu bar and status bar (SMasterWindowCommands.cpp)
    // The 93 commands run by menu: 0x2000-0x2002 and 0x2008-0x201F File,
    // 0x2100-0x210C Edit, 0x2200-0x220B View, 0x2300-0x2308 Tracks,
    // 0x2400-0x2418 Timeline, 0x2500-0x2504 Playback, 0x2600-0x2601 Tools.
    // 0x2003-0x2007 are the recent-file items of the menu, not commands.
    // Whether and how a command can run is worked out afresh on every call.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    // An id outside the set leaves the record as it was.
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    // True for every id of the set, also where its target is missing and
    // nothing happens; false for any other id.
    bool perform(const InvocationInfo& info) override;
    static bool IsMainWindowCommand(juce::CommandID id);
    // A command that a key asks for is performed from a message of its own
    // (through the manager, as a direct invocation), not inside the key's
    // callback, where a box that the command opens would wait for the user.
    // True when the invocation came from a key and was posted so: the caller
    // performs nothing now.
    static bool PostIfFromKey(juce::ApplicationCommandManager& commands, const InvocationInfo& info);

    // Report...: the store's music search while the store is focused, else
    // the current document's cue sheet under its tab title.
    void ShowReport();
    // Select All: every element of the current document (the other kinds of
    // selection cleared).
    void SelectAll();

    // ---- Host plug-ins (SMasterWindowHosts.cpp)
    // Sends the music to the connected Premiere Pro/Premiere Elements/After
    // Effects host (the current document's when it holds music, else the
    // music-search window's). Only once the host has the file is the
    // connection closed and the document that was sent closed, asking first
    // when it has unsaved changes; a failed send closes nothing. Whether the
    // host got the music.
    bool SendToAdobeHost();
    // The same for the Vegas host.
    bool SendToVegasHost();
    // Cancel Plug-In Operation: the cancel message of each host that has a controller.
    void BroadcastPluginHostStates();
    // Project Settings...: the current document's starting timecode; the
    // new start, 0 s when nothing changed.
    STime EditProjectSettings();
    // Whether the current document's project has an element ending after 0 s.
    bool CurrentDocumentHasContent() const;

    void ClearRecentFiles() { m_RecentFiles.clear(); }
    SMainMenuModel* GetMenuModel() const { return m_pMenuModel.get(); }
    // The preferences dialog, made with the window and kept for its whole life.
    SPrefsDialog* GetPrefsDialog() const { return m_pPrefsDialog.get(); }
    // The update progress dialog, made with the window; nothing shows it.
    SUpdateDialog* GetUpdateDialog() const { return m_pUpdateDialog.get(); }
    SStatusBarComponent* GetStatusBar() const { return m_pStatusBar.get(); }

    // ---- The store panel and the Store & Bin tabs (SMasterWindowStore.cpp)
    SStoreComponent* GetStorePanel() const;
    SStoreBinTabComponent* GetStoreBinTabs() const { return m_pStoreBinTabs.get(); }
    // Selects the "Bin" tab.
    void ShowBinTab();

private:
    // The dialogs, the panels and the two tab panels, each announced in the debug log
    // (SMasterWindowPanels.cpp), in two parts: the dialogs and the status bar (0), then the panels and the tabs
    // (1); their second stage and the store panel's keyboard focus.
    void CreatePanels(int part);
    void InitPanels();
    std::unique_ptr<SStoreBinTabComponent> m_pStoreBinTabs;

public:
    // ---- The bin panel and the import panel (SMasterWindowBin.cpp)
    SBinComponent* GetBinPanel() const;

private:
    void CreateBinPanels();
    // The Final Cut Pro X import panel, where the platform has that editor.
    void CreateFcpxPanel();
    void InitBinPanel();

public:
    // ---- Video panel, level meter and popped-out video (SMasterWindowVideo.cpp)
    SVideoComponent* GetVideoPanel() const;
    SVUMeterComponent* GetVUMeter() const;
    // The video panel in the switchable area ("Video", 5), or in a frame of
    // its own at column 1 of the upper strip ("Video", 2).
    void ShowVideoNarrow();
    void ShowVideoWide();
    void HideNarrowVideo();
    void HideWideVideo();
    // The video panel in a window of its own, always on top: first at 40 %
    // of the main display's usable area, centred; later at its last bounds.
    void PopOutVideo();
    // Back from the window (whose bounds are kept unless it is minimised);
    // the panel is hidden.
    void ClosePoppedOutVideo();
    bool IsVideoPoppedOut() const { return m_pVideoWindow != nullptr; }
    ExternalVideoWindow* GetVideoWindow() const { return m_pVideoWindow.get(); }
    juce::Rectangle<int> GetSavedVideoBounds() const { return m_SavedVideoBounds; }
    // The current document's command controller imports the reference
    // video's sound, or removes its track; false without a document.
    bool ImportVideoAudio();
    bool RemoveVideoAudioTrack();

private:
    void DestroyVideoWindow();
    // In the narrow layout the video panel shows exactly while the switchable
    // area holds it or the video is popped out.
    void FollowSwitchableArea(int number);
    std::unique_ptr<ExternalVideoWindow> m_pVideoWindow;
    juce::Rectangle<int> m_SavedVideoBounds;

protected:
    bool OnInsertTrack(SSeqTrack* track, const STime& time) override;
    bool OnInsertCue(SCueInfo* cue, const SRangeTime& range) override;
    bool OnAppModeChange() override;
    bool OnDocumentClosed(SProjectController* controller) override;

private:
    // Adds the view's tab with its close button, selects it and focuses it.
    void AddDocumentTab(SJuceTimelineView* view);
    SFocusable* FocusableOf(int number) const;
    void ShowInSwitchableArea(int number, const juce::String& title);
    // Shown: keeps the window inside the work area and maximises it when it
    // was maximised when the program last ended.
    void RestorePlacement();
    // Remembers the bounds while the window is not maximised.
    void NoteNormalBounds();
    // The work area of the screen that holds most of the bounds.
    static juce::Rectangle<int> WorkAreaFor(const juce::Rectangle<int>& bounds);

    std::unique_ptr<SVerticalStripContainer> m_pContent;
    std::unique_ptr<SMainMenuModel> m_pMenuModel;
    SPopupMenuClicks m_PopupMenuClicks; // a quick click on an open menu's item chooses it
    std::unique_ptr<SPrefsDialog> m_pPrefsDialog;
    std::unique_ptr<SUpdateDialog> m_pUpdateDialog;
    std::unique_ptr<SStatusBarComponent> m_pStatusBar;
    juce::TooltipWindow m_Tooltips{nullptr, 700};
    juce::ApplicationCommandManager m_CommandManager;
    juce::RecentlyOpenedFilesList m_RecentFiles;
    SWindowLayoutManager m_Layout;
    std::array<std::unique_ptr<juce::Component>, kPanelNone> m_Panels;
    std::vector<std::unique_ptr<SJuceTimelineView>> m_Documents;
    std::unique_ptr<SStorePreviewTimelineTabComponent> m_pPreviewTabs;
    std::vector<juce::Component::SafePointer<SWindowPanel>> m_Frames;
    int m_DocumentNumber = 1;
    bool m_bFirstUIRun = false;
    bool m_bInitialized = false;
    // The parts of the window made after the constructor's (see CreateNextPart); kWholeParts when it is whole.
    static constexpr int kWholeParts = 5;
    int m_CreatedParts = 0;
    bool m_bStateSaved = false;
    int m_FocusedPanelId = -1;
    SFocusable* m_pFocusedPanel = nullptr;
    int m_PeriodicActions = 0;
    juce::Rectangle<int> m_NormalBounds;
    // What a closed box covered is drawn again at once.
    SWindowEventCatchUp m_EventCatchUp{*this};

    static inline SMasterWindow* s_pMainWindow = nullptr;
    static inline bool s_bInitializing = false;
    static inline bool s_bShuttingDown = false;
};
