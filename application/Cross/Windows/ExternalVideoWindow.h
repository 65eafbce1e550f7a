// ExternalVideoWindow: the desktop window "Video" into which the user pops
// the video panel out of the main window. It floats above the main window,
// steps back to a normal window while any modal component blocks the main
// window (so that a dialog is not hidden behind the video) and floats again
// at the first tick after it closed, keeps the main window directly behind
// itself, and hides the panel and the player's visor while minimised.
//
// The main window creates it, moves the video panel into its content and
// deletes it; the panel is not owned here. The close button runs the close
// callback. At least 300 x 200. Interface thread only (the 100 ms timer too).
#pragma once

#include "WDesktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SVideoComponent;

class ExternalVideoWindow : public juce::DocumentWindow, public juce::ComponentMovementWatcher, private juce::Timer {
public:
    // JUCE's V4 look whatever the application's own look is.
    class WindowLookAndFeel : public juce::LookAndFeel_V4 {};

    static constexpr int kTimerMs = 100;

    ExternalVideoWindow(SVideoComponent* videoPanel, juce::Component* mainWindow);
    ~ExternalVideoWindow() override;

    void SetCloseCallback(std::function<void()> callback) { m_CloseCallback = std::move(callback); }
    // The window's content, into which the main window puts the video panel.
    juce::Component* GetVideoContent() const { return getContentComponent(); }
    // One tick of the floating rule (the timer runs it every 100 ms).
    void Tick();

    void closeButtonPressed() override;
    void resized() override;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    void timerCallback() override { Tick(); }

    std::function<void()> m_CloseCallback;
    std::unique_ptr<WindowLookAndFeel> m_pLookAndFeel;
    juce::Component* m_pMainWindow;
    SVideoComponent* m_pVideoPanel;
    // Restacks the main window behind this one (JUCE's own toBehind on X
    // stacks a window in front of the other).
    WDesktop m_Desktop;
};
