// SJuceTimelineView: the content of one document tab of the main window: an
// open project with its timeline.
//
// The view owns the project (SDocumentData, type 0) and its controller
// (STNRProjectController, which owns the command, sound, export, view and
// undo controllers). It lays out the timeline's panes in linked viewports
// (the corner, the ruler, the track headers and the elements; the ruler and
// the elements share the horizontal scroll position, the headers and the
// elements the vertical one), carries the zoom controls below the header
// column, is the transport bar's player 4 while it has the panel focus, and
// becomes the command manager's first target when it gains that focus.
//
// File operations (SJuceTimelineViewFiles.cpp): the main window constructs the
// view and then gives it a project with InitNewProject, OpenProject or
// OpenTextProject; Save, SaveAs and RevertToSaved answer the menu; before the
// tab closes the window asks AskSaveChanges and calls DestroyProject. The tab
// text is the document's name followed by "*" while the document differs
// from its file (the undo controller's saved-state marker).
//
// Zoom values are whole numbers 0 (widest) to 100 (closest); the project keeps
// the last one as its project zoom.
//
// Interface thread only.
#pragma once

#include "SDocumentData.h"
#include "SFocusable.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "SLayerMix.h"
#include "SLinkedViewport.h"
#include "SProjectMessageListener.h"
#include "SProjectSaveType.h"
#include "STNRProjectController.h"
#include "STimelineHostOwner.h"
#include "STransportInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class SFileSpec;
class SMasterWindow;
class SMixParam;
class SProjectData;
class STNRCommandController;

class SJuceTimelineView : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Slider::Listener,
                          public SFocusable,
                          public SProjectMessageListener,
                          public STransportInterface,
                          public juce::ApplicationCommandTarget,
                          public STimelineHostOwner {
public:
    static constexpr int kHeaderWidth = 235;
    static constexpr int kRulerHeight = 30;

    // number: the main window's running count of views; window: the window
    // that holds the tab (may be null in tests; not owned).
    SJuceTimelineView(int number, SMasterWindow* window);
    ~SJuceTimelineView() override;

    // ---- Document files
    // A new project named "Untitled n"; a copy of templateProject when given.
    void InitNewProject(const SProjectData* templateProject);
    // The project from the file; false (after telling the user) when it
    // does not open.
    bool OpenProject(const SFileSpec& file);
    // A text file (marker list) imported through the document import; no
    // message, no name, no announcement of its own.
    bool OpenTextProject(const SFileSpec& file);
    void Save();
    void SaveAs();
    // Asks first; the document is replaced only when the file opens again.
    void RevertToSaved();
    // True when the tab may close (saved, discarded, or nothing to save).
    bool AskSaveChanges();
    bool HasUnsavedChanges() const;
    juce::String GetTabTitle() const;
    void UpdateTabTitle();
    void DestroyProject();

    // ---- Zoom
    // The elements pane changed its zoom itself; moveSlider also puts the
    // slider there.
    void OnZoomChanged(int zoom, bool moveSlider);
    int GetZoom() const { return m_Zoom; }

    void StopPlaying();

    int GetDocumentNumber() const { return m_nDocumentNumber; }
    const juce::String& GetProjectName() const { return m_projectName; }
    eProjectSaveType GetSaveType() const { return m_eSaveType; }
    SDocumentData& GetDocumentData() { return m_documentData; }
    STNRProjectController& GetProjectController() { return m_projectController; }
    juce::Slider& GetZoomSlider() { return m_zoomSlider; }
    SJuceTimelineViewElements& GetElementsHost() { return m_elements; }
    SJuceTimelineViewElementsTitle& GetRulerHost() { return m_ruler; }
    SJuceTimelineViewInfo& GetHeaderHost() { return m_headers; }
    juce::Viewport& GetElementsViewport() { return m_elementsViewport; }
    juce::Button& GetZoomButton(int which);

    // The untitled documents named so far in this process.
    static int32_t GetUntitledCount() { return s_nUntitledCounter; }

    // ---- juce::Component
    void paint(juce::Graphics&) override {}
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;
    void resized() override;

    // ---- Listeners
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    // ---- SFocusable
    void OnFocusGained() override;
    void OnFocusLost() override {}

    // ---- STransportInterface
    void Play(bool fromStart) override;
    void TogglePlay(bool fromStart) override;
    void Stop() override;
    void GoToPrevious() override;
    void GoToNext() override;
    void SetVolume(float volume) override;
    void GetTransportState(bool& isPlaying, bool& canPlay, STime& time) override;
    float GetVolume() override;
    SJuceSoundEngine* GetSoundEngine() override;

    // ---- juce::ApplicationCommandTarget (SJuceTimelineViewCommands.cpp)
    // The document's edit, view, track and timeline commands (ids 0x2100 to
    // 0x2418 but for 0x210A and 0x2204, which are the main window's). Their
    // states are asked afresh each time; perform runs every command of the
    // table without testing its state again and refuses any other id.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo& invocation) override;
    static constexpr int kNumCommands = 53;

    // ---- Dialogs
    // Asks for a new name of the marker that the view controller finds (the
    // last selected one); nothing without one. OK renames the selected
    // markers in one step.
    void RenameMarker();
    // Asks for a new name of the selected track (the field is empty unless
    // exactly one audio track is selected); OK renames it in one step.
    void RenameTrack();

    // ---- Context menus (SJuceTimelineViewMenus.cpp)
    // Menu kinds 0 to 9, 11 and 12 (see ShowTimelineMenu of the hosts) are
    // built of numbered entries 1 to 28 and of submenus whose entries carry
    // ids from these bases on; 0 is a dismissed menu.
    static constexpr int32_t kOpenFileMenuBase = 10000;
    static constexpr int32_t kHitFileMenuBase = 20000;
    static constexpr int32_t kMoodMenuBase = 30000;
    static constexpr int32_t kVariationMenuBase = 40000;
    static constexpr int32_t kMenuIdsEnd = 50000;
    // Opens the menu of the kind at the mouse and returns at once; the
    // chosen entry is performed when the menu has closed. The point is not
    // used: the entries that act at the right-click point ask the pane
    // where it was pressed.
    void ShowContextMenu(int32_t kind, const SPoint& point);
    // The menu of the kind as ShowContextMenu shows it; empty for any other kind.
    juce::PopupMenu BuildContextMenu(int32_t kind);
    // Entry n, its state and text from GetContextMenuItemState (the default
    // text where that leaves it empty).
    void AddContextMenuItem(juce::PopupMenu& menu, int32_t n, const juce::String& defaultText);
    void GetContextMenuItemState(int32_t n, bool& enabled, bool& ticked, juce::String& text);
    // An entry, a submenu entry or nothing (0 and other ids).
    void PerformContextMenuItem(int32_t result);
    // No element selected, or exactly one whose sound file is a hit file.
    bool CanInsertHitFile();
    // The layer mixes that the last mood submenu offered.
    const std::vector<SLayerMix>& GetMoodMixes() const { return m_moodMixes; }

    // ---- STimelineHostOwner
    void ShowTimelineMenu(int32_t menu, const SPoint& point, juce::Component& host) override;
    // A pane changed the zoom itself: the slider and the project follow.
    void SetZoomDisplay(uint32_t zoom) override { OnZoomChanged(int(zoom), true); }

protected:
    bool OnDocumentOpened(SProjectController* controller) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& changes) override;

private:
    // The zoom reaches the elements pane and the project.
    void ApplyZoom(int zoom);
    // The panes let go of their items (once).
    void ReleasePanes();
    // Makes the document the active project and announces it (messages 2, 3).
    void AnnounceOpened();
    // Takes the settings and a copy of the tracks of another project, and
    // marks their sound files as used by documents.
    void AdoptProject(const SProjectData& source);
    void AddToRecentFiles(const SFileSpec& file);
    void NameAfterFile();
    // The submenus of the context menus and what their entries do.
    void AddOpenFileSubmenu(juce::PopupMenu& menu);
    void AddHitFileSubmenu(juce::PopupMenu& menu);
    void AddMoodSubmenu(juce::PopupMenu& menu);
    void AddVariationSubmenu(juce::PopupMenu& menu);
    void InsertOpenFileFromMenu(int32_t index);
    void InsertHitFileFromMenu(int32_t index);
    void ChangeMoodFromMenu(int32_t index);
    void ChangeVariationFromMenu(int32_t index);
    // The one selected mood point, else null.
    const SMixParam* GetSingleSelectedMoodPoint();
    // The document's command controller (null only while it is torn down).
    STNRCommandController* Commands();
    STNRViewController& ViewController() { return m_projectController.GetViewController(); }

    int m_nDocumentNumber;
    SMasterWindow* m_pMasterWindow;
    juce::Viewport m_cornerViewport;
    SLinkedViewport m_rulerViewport;
    SLinkedViewport m_headerViewport;
    SLinkedViewport m_elementsViewport;
    SDocumentData m_documentData{SProjectData::kTimelineProject};
    STNRProjectController m_projectController{&m_documentData};
    // The panes' hosts go before the controller, whose snap manager and view
    // controller they leave on their way.
    SJuceTimelineViewInfoTitle m_corner{this};
    SJuceTimelineViewElementsTitle m_ruler{this};
    SJuceTimelineViewInfo m_headers{this};
    SJuceTimelineViewElements m_elements{this};
    bool m_bPanesReleased = false;
    eProjectSaveType m_eSaveType = kSaveTypeNone;
    std::vector<SLayerMix> m_moodMixes;
    juce::String m_projectName;
    juce::DrawableButton m_zoomInButton{"Zoom In", juce::DrawableButton::ImageFitted};
    juce::Slider m_zoomSlider;
    juce::DrawableButton m_zoomOutButton{"Zoom Out", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_zoomAllButton{"Zoom All", juce::DrawableButton::ImageFitted};
    int m_Zoom = 0;

    static inline int32_t s_nUntitledCounter = 0;
};
