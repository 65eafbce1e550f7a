// SApplicationController: the program's one controller, shared by the whole
// application: the active document's project controller, the element
// clipboard, the export settings, the music-search window, and the switches
// for waveforms, auto-scroll and auto-snap.
//
// The program derives its own controller, makes it the instance at start-up
// (before the services start) and deletes it with Destroy at shutdown. The
// instance listens to broadcasts from construction to destruction. What it
// owns: the export settings (made on first use), the music-search window
// (made by the constructor, with no parent) and the clipboard track. The
// active project is not owned.
//
// Interface thread only; the instance is set once and read without a lock.
#pragma once

#include "SElementBase.h"
#include "SMessageListener.h"
#include "SPluginManagerSubBase.h"
#include "STime.h"

#include <memory>
#include <vector>

class SExportSettings;
class SFileSpec;
class SProjectController;
class SSeqTrack;
class STempestoDlg;

class SApplicationController : public SMessageListener {
public:
    enum eCopyType : int32_t { kCopyNone = 0, kCopyElements = 1, kCopyTracks = 2 };

    SApplicationController();
    ~SApplicationController() override;
    SApplicationController(const SApplicationController&) = delete;
    SApplicationController& operator=(const SApplicationController&) = delete;

    static SApplicationController* Get() { return s_pInstance; }
    static bool IsInstance() { return s_pInstance != nullptr; }
    // Makes controller the instance (owned from now on); the previous one is deleted.
    static void SetInstance(SApplicationController* controller);
    static void Destroy();

    // Takes the track height type from the user setting. True.
    bool Init();
    void AppInitIsDone() { m_bInitDone = true; }
    bool IsAppInitDone() const { return m_bInitDone; }

    bool IsFirstRun() const { return m_bFirstRun; }
    bool IsAutoScroll() const { return m_bAutoScroll; }
    bool IsAutoSnap() const { return m_bAutoSnap; }
    // True while waveforms are shown.
    bool GetHideWaveformsState() const { return m_bShowWaveforms; }
    bool IsEnabledHideWaveForms() const { return true; }
    void OnAutoScroll();
    void OnAutoSnap();
    // Flips the waveform setting, loads or drops the waveform queues and
    // broadcasts the change.
    void HideWaveForms();

    // The 100 ms work of the whole program.
    virtual void OnPeriodicalAction() = 0;
    virtual void FocusStoreWindow() {}
    // A new document (a copy of templateProject when given); the active project afterwards.
    virtual SProjectController* NewDocument(long templateProject) = 0;
    // The active project when the file opened, else null.
    virtual SProjectController* OpenDocument(const SFileSpec& file) = 0;
    virtual void PerformPlatformAppModeChange() {}

    // Connects the plug-in manager (made when there is none) to a host of
    // that controller type; type 0 asks for the Studio host (1).
    void CreateNewPluginConnection(ePluginControllerType type);

    SProjectController* GetActiveProject() const { return m_pActiveProject; }
    SProjectController* GetOrOpenProject();
    // Switches the sound of the previous and new project, makes the new one
    // the broadcaster's active source and announces the switch.
    void SetActiveProject(SProjectController* project);

    STempestoDlg* GetTempesto() const { return m_pTempesto.get(); }
    SExportSettings& GetExportSettings();

    // The clipboard: a track shaped like source (group or audio, with its
    // own sound file), empty.
    void PrepareElementClipboard(SSeqTrack* source);
    void AddClipboardElement(SElementPtr& element, const STime& time);
    bool ClearClipboard();
    SSeqTrack* GetElementClipboard() const { return m_pClipboard.get(); }
    bool IsPasteDataAvailable() const;
    // A new track (owned by the caller) holding copies of the elements.
    SSeqTrack* CreateTrackForSameCueElements(const SElementVector& elements);
    bool SaveCopyData(SElementVector& elements);
    bool GetCopyData() const { return true; }
    eCopyType GetClipboardType() const { return m_ClipboardType; }
    void SetClipboardType(eCopyType type) { m_ClipboardType = type; }

    bool OnAppModeChange() override;

protected:
    static inline SApplicationController* s_pInstance = nullptr;

private:
    bool m_bShowWaveforms = true;
    bool m_bAutoScroll = true;
    bool m_bAutoSnap = true;
    bool m_bInitDone = false;
    bool m_bFirstRun = false;
    SElementVector m_CopyData;
    SProjectController* m_pActiveProject = nullptr;
    std::unique_ptr<SExportSettings> m_pExportSettings;
    std::unique_ptr<STempestoDlg> m_pTempesto;
    std::unique_ptr<SSeqTrack> m_pClipboard;
    eCopyType m_ClipboardType = kCopyNone;
};
