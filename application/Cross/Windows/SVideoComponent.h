// SVideoComponent: the main window's video panel. It shows the current
// document's reference video, lets the user add, replace and remove it and
// import its sound into a track, and holds, in a holder component of its
// own, the video player of the current document's sound engine (the player
// draws into it through libVLC's X11 window). One panel serves every
// document; it lives in the main window's "Video" frame or in the popped-out
// video window.
//
// As a player panel (id 2) it hands transport requests to the current
// document's timeline view.
//
// The reference video of a project changes only once the new video opened:
// a video that fails to open leaves the project, and the player, with the
// previous one. A chosen file is checked first (SVideoFileCheck): what holds
// no picture that can be shown is refused, with its name and the reason,
// before anything is asked about its sound.
//
// The current document follows the project controllers' messages and is
// only used while the main window still holds that document. Not owned
// here. Interface thread only.
#pragma once

#include "SFocusable.h"
#include "SProjectMessageListener.h"
#include "SRangeTime.h"
#include "SString.h"
#include "STransportInterface.h"
#include "SVideoFileCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SFileSpec;
class SJuceTimelineView;
class SSoundController;
class STNRProjectController;

class SVideoComponent : public juce::Component,
                        public juce::Button::Listener,
                        public SFocusable,
                        public STransportInterface,
                        public SProjectMessageListener,
                        public juce::ComponentMovementWatcher {
public:
    // Menu item ids of the video menu.
    enum eMenuItem : int { kMenuRemove = 1, kMenuImportAudio = 2, kMenuAddVideo = 3 };
    static constexpr int kReshowDelayMs = 300;

    // mainWindow: the window whose moves and minimising the player follows.
    explicit SVideoComponent(juce::Component* mainWindow);
    ~SVideoComponent() override;

    // Opens the video menu under its button and returns; the chosen entry is
    // performed when the menu has closed.
    void ShowVideoMenu();
    // Builds the video menu for the current document (no document: only
    // "Add Video..." enabled).
    juce::PopupMenu BuildVideoMenu() const;
    void PerformMenuItem(int item);
    // Stops playback, shows the video tips, then ChooseAndSetVideo.
    void AddVideo();
    // Lets the user choose a video; checks it, asks about its sound, opens it.
    void ChooseAndSetVideo();
    // Takes the video and its sound track out of the current document.
    void RemoveVideo();
    // Stops playback and has the current document import its video's sound.
    void ImportVideoAudio();
    // Hands the document's reference video to its sound controller; whether
    // it opened (an unset video answers as the controller closes it).
    bool LoadVideo();
    // Opens file as the document's video; only when it opened does it become
    // the reference video (with its range, the "Video Start" and "Video End"
    // markers and the volume). A failure is reported and the previous video
    // opened again.
    bool LoadVideoFile(const SFileSpec& file);
    // Runs the import question; its answer bits.
    int AskImportVideoAudio();

    void SetTitleVisible(bool visible);
    bool IsTitleVisible() const { return m_Title.isVisible(); }
    void ShowVideoWindow();
    void SetPanelAndVisorVisible(bool visible);
    void SetVisorAlwaysOnTop(bool onTop);
    void SetPoppedOut(bool poppedOut) { m_bPoppedOut = poppedOut; }
    bool IsPoppedOut() const { return m_bPoppedOut; }
    bool IsMenuShowing() const { return m_bMenuShowing; }

    STNRProjectController* GetCurrentDocument() const;
    const SRangeTime& GetVideoRange() const { return m_VideoRange; }
    juce::Component& GetHolder() { return m_Holder; }
    juce::Button& GetMenuButton() { return m_MenuButton; }

    // juce::Component
    void setVisible(bool visible) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // SFocusable
    void OnFocusGained() override;
    void OnFocusLost() override {}

    // STransportInterface: the current timeline view's
    void Play(bool fromStart) override;
    void TogglePlay(bool fromStart) override;
    void Stop() override;
    void GoToPrevious() override;
    void GoToNext() override;
    void SetVolume(float volume) override;
    void GetTransportState(bool& isPlaying, bool& canPlay, STime& time) override;
    float GetVolume() override;
    SJuceSoundEngine* GetSoundEngine() override;

    // juce::ComponentMovementWatcher
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

protected:
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;

private:
    SSoundController* CurrentSound() const;
    SJuceTimelineView* CurrentView() const;
    void StopCurrentView();
    // A text of the panel's string package, its fields filled.
    static juce::String VideoText(const char* key, const SString& first = SString(), const SString& second = SString());
    // Tells the user why the file cannot be the video, naming it.
    static void ReportUnusableVideo(const SFileSpec& file, SVideoFileCheck::Result check);

    STNRProjectController* m_pDocument = nullptr;
    SRangeTime m_VideoRange{STime(-1.0), STime(0.0)};
    juce::DrawableRectangle m_TitleBand;
    juce::Label m_Title;
    juce::DrawableButton m_MenuButton;
    juce::Component m_Holder;
    bool m_bPoppedOut = false;
    bool m_bMenuShowing = false;
};
