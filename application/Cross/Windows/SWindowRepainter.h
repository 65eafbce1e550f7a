// SWindowRepainter: whatever window closes over the program's windows (a
// dialog, a menu, the splash) leaves them repainted at once. The X server
// asks the windows below to repaint the uncovered part, but JUCE reads such
// requests only when more input arrives, so until the mouse moved the
// screen went on showing the closed window. Here every window on the desktop
// is watched; when one hides or goes, every other shown window that it
// covered repaints that part at once.
//
// Owned by the main window; interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SWindowRepainter : private juce::Timer, private juce::ComponentListener {
public:
    SWindowRepainter();
    ~SWindowRepainter() override;

    // Starts watching the desktop's windows (again after Stop).
    void Start();
    void Stop();
    // How many windows were repainted because another one closed over them.
    int GetRepaintCount() const { return m_Repaints; }

private:
    void timerCallback() override;
    void componentVisibilityChanged(juce::Component& component) override;
    void componentBeingDeleted(juce::Component& component) override;
    // Watches the desktop's windows that are new since the last look.
    void WatchNewWindows();
    void RepaintBelow(juce::Component& closing);

    std::vector<juce::Component::SafePointer<juce::Component>> m_Watched;
    int m_Repaints = 0;
};
