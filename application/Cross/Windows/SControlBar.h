// SControlBar: the bar between the main window's two panel strips, 44 pixels
// high, which is also the splitter the user drags to move the boundary
// between the strips. Its left part holds the edit tools of the current
// document, its middle the transport of the player panel that last took the
// focus (rewind, play/pause, fast forward and the time read-out), its right
// part the toggles of the Inspector, Markers and Video panels and of the
// popped-out video. It serves the window's Playback commands (PlayFromStart,
// PlayStop, Stop, SkipBack, SkipForward).
//
// Two layouts: narrow (the video shares the switchable panel area) and wide
// (the video has a frame of its own), switched at 1430 pixels when the user
// allows the wide one. Toggles set here never come back as clicks.
//
// The one instance is registered as the services' SControlBarBase. The
// focused player is not owned; a player that is a component is forgotten
// when it goes (the transport then shows none). Interface thread only.
#pragma once

#include "SControlBarBase.h"
#include "SProjectMessageListener.h"
#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class STimeDisplayComponent;
class STransportInterface;
class STNRProjectController;
class STNRCommandController;

class SControlBar : public SControlBarBase,
                    public SProjectMessageListener,
                    public juce::StretchableLayoutResizerBar,
                    public juce::Button::Listener,
                    public juce::KeyListener,
                    private juce::ComponentListener {
public:
    static constexpr int kHeight = 44;
    static constexpr int kWideLayoutMinimum = 1430;

    // Panel modes: what the switchable panel area shows.
    enum ePanelMode : int { kModeInspector = 3, kModeMarkers = 4, kModeVideo = 5, kModeFcpxImport = 6, kModeNone = 10 };

    enum eButton : int {
        kAddMarker,
        kAddHitFile,
        kVantrelExtend,
        kTimingControl,
        kCutVideoToMusic,
        kRazor,
        kPrevious,
        kAddMood,
        kAddVolume,
        kNext,
        kRewind,
        kPlay,
        kFastForward,
        kInspector,
        kMarkers,
        kVideo,
        kVideoPopout,
        kVideoWide,
        kVideoPopoutWide,
        kInspectorWide,
        kMarkersWide,
        kButtonCount
    };

    // Item itemIndex of layout, dragged up and down.
    SControlBar(juce::StretchableLayoutManager* layout, int itemIndex);
    ~SControlBar() override;

    static SControlBar* GetInstance();

    juce::DrawableButton& GetButton(eButton button) { return *m_Buttons[size_t(button)]; }
    STimeDisplayComponent& GetTimeDisplay() { return *m_pTimeDisplay; }
    int GetPanelMode() const { return m_PanelMode; }
    bool IsNarrowLayout() const { return m_bNarrow; }
    STransportInterface* GetFocusedPlayer() const;
    STNRProjectController* GetCurrentProject() const { return m_pCurrentProject; }

    // ---- SControlBarBase
    int GetWideLayoutMinimum() override { return kWideLayoutMinimum; }
    int GetCurrentWidth() override { return getWidth(); }
    void AllowWideLayoutPrefChanged(bool allowed) override;
    SJuceSoundEngine* GetCurrentSoundEngine() override;

    // ---- Transport of the focused player (nothing without one)
    void PlayFromStart();
    void PlayStop();
    void Stop();
    void SkipBack();
    void SkipForward();
    void SetPlayerVolume(float volume);
    void SetVUMeterLevel(float position);

    // ---- Panel switching
    void ShowInspector();
    void ShowMarkers();
    void ShowFcpxImport();
    void HidePanelArea(bool keepVideo);
    void CloseFcpxImport();
    void ShowVideo();
    void ShowVideoNarrow();
    void ShowVideoWide();
    void HideVideo();
    void PopOutVideo();
    void ClosePoppedOutVideo();
    void SyncPanelButtons();
    void ToWideLayout();
    void ToNarrowLayout();
    // A panel going away: when it is the focused player, it is forgotten.
    void OnPanelDeleted(juce::Component* panel);

    void RefreshEditButtons();
    void RefreshTransport();

    // ---- Messages
    bool OnPlayerFocused(STransportInterface* player) override;
    bool OnPlayStateChanged() override;
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& changes) override;
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool OnPlayheadLocate(SProjectController* controller, const STime& time) override;
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;

private:
    // A focused player that goes is forgotten at once.
    void componentBeingDeleted(juce::Component& component) override;
    void WatchFocusedPlayer(STransportInterface* player);
    // A click on one of the edit tools, run by the current document.
    void RunEditTool(int index, bool on);
    void SetToggle(eButton button, bool on);
    bool IsOn(eButton button) { return GetButton(button).getToggleState(); }
    void SetLayoutButtonsVisible();
    void HandOverVolume();
    STNRCommandController* CurrentCommands() const;

    std::unique_ptr<juce::DrawableButton> m_Buttons[kButtonCount];
    std::unique_ptr<STimeDisplayComponent> m_pTimeDisplay;
    STransportInterface* m_pFocusedPlayer = nullptr;
    juce::Component::SafePointer<juce::Component> m_FocusedPlayerComponent;
    bool m_bFocusedPlayerIsComponent = false;
    STNRProjectController* m_pCurrentProject = nullptr;
    int m_PanelMode = kModeInspector;
    bool m_bNarrow = true;
    int m_LastWidth = 0;
};
