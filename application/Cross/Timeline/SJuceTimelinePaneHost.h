// SJuceTimelinePaneHost: what the JUCE hosts of a document's four timeline
// panes share. A host paints its pane and hands it the mouse: moves (after
// the cursor check), presses, releases and double clicks at the pointer, in
// content pixels, with the key flags of ConvertKeyFlags. A press that
// IsContextPress takes (by default the right button, or the left with Ctrl)
// goes to OnRButtonDown and so does its release to OnRButtonUp, whatever
// Ctrl does in between; OnContextPress then lets the host offer its menu.
// Keys go to the elements host, so that they act alike in every pane.
//
// Ownership: the pane is the derived host's member, which the derived host
// binds to itself (STimelineView::SetView) in its constructor and unbinds in
// its destructor; the owner and the elements host are not owned.
// Interface thread only.
#pragma once

#include "SJuceTimelineViewBase.h"
#include "SPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class STimelineHostOwner;
class STimelineView;
class SJuceTimelineViewElements;

class SJuceTimelinePaneHost : public SJuceTimelineViewBase, public juce::KeyListener {
public:
    // Drag auto-repeat interval, active border and top speed of auto-scroll.
    static constexpr int kAutoRepeatMs = 20;
    static constexpr int kAutoScrollBorder = 30;
    static constexpr int kAutoScrollSpeed = 20;
    // Delay between a press and the context menu it asks for.
    static constexpr int kMenuDelayMs = 50;

    SJuceTimelinePaneHost(STimelineView& pane, STimelineHostOwner* owner);
    ~SJuceTimelinePaneHost() override;

    void SetElementsHost(SJuceTimelineViewElements* host) { m_pElementsHost = host; }
    // The point of the last mouse press, in content pixels.
    SPoint GetPressPoint() const { return m_PressPoint; }

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // ---- juce::KeyListener: the elements host's keys.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

protected:
    virtual bool IsContextPress(const juce::ModifierKeys& mods) const
    {
        return mods.isRightButtonDown() || (mods.isLeftButtonDown() && mods.isCtrlDown());
    }
    // After the pane has had a context press at the point.
    virtual void OnContextPress(const SPoint&) {}
    // After the pane has had a drag event; nothing here.
    virtual void OnDragged(const juce::MouseEvent&) {}
    // The drag auto-scroll of the elements and ruler hosts: drag auto-repeat
    // starts the first time in a press that the pane moves its contents,
    // and the viewport scrolls while the pointer is near its border (the
    // vertical part only when asked). True when the viewport moved.
    bool AutoScrollDrag(const juce::MouseEvent& e, bool vertical);
    // Asks the owner for the menu at the point (nothing without an owner).
    void ShowMenu(int32_t menu, const SPoint& p);

    SJuceTimelineViewElements* GetElementsHost() const { return m_pElementsHost; }

private:
    STimelineView& m_Pane;
    STimelineHostOwner* m_pOwner;
    SJuceTimelineViewElements* m_pElementsHost = nullptr;
    SPoint m_PressPoint;
    bool m_bContextPress = false;
    bool m_bAutoRepeatStarted = false;
};
