// SJuceTimelineViewElementsTitle: the JUCE component that hosts a document's
// ruler pane (STimelineViewElementsTitle: the ruler with the playhead and
// the marker lane) above the elements pane.
//
// It is as wide as the time scale and as tall as its rows, paints the pane
// and hands it the mouse; a drag near the viewport's left or right border
// scrolls the timeline. A right or Ctrl+left press is a context click: the
// pane gets OnRButtonDown at once and, 50 ms later, the owner shows the
// marker menu when the press was over the marker lane (2 "Add Marker"
// without selected markers, else 3). Keys go to the elements host.
//
// Ownership: the pane is held by value; the owner, the project controller,
// the elements host and the elements pane are not owned. Interface thread only.
#pragma once

#include "SJuceTimelineViewBase.h"
#include "SPoint.h"
#include "STimelineViewElementsTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;
class STNRViewController;
class STimelineHostOwner;
class STimelineViewElements;
class SJuceTimelineViewElements;

class SJuceTimelineViewElementsTitle : public SJuceTimelineViewBase, public juce::KeyListener, private juce::Timer {
public:
    // The owner's marker menus.
    static constexpr int32_t kAddMarkerMenu = 2;
    static constexpr int32_t kMarkerMenu = 3;
    // The item kind of the marker lane.
    static constexpr int32_t kMarkerLaneKind = 2;

    explicit SJuceTimelineViewElementsTitle(STimelineHostOwner* owner);
    ~SJuceTimelineViewElementsTitle() override;

    STimelineViewElementsTitle& GetView() { return m_View; }
    const STimelineViewElementsTitle& GetView() const { return m_View; }

    void SetController(STNRProjectController* controller);
    void SetElementsHost(SJuceTimelineViewElements* host) { m_pElementsHost = host; }
    void SetElementsView(STimelineViewElements* view) { m_pElementsView = view; }
    void PreDestroy() { m_View.PreDestroy(); }

    // ---- SJuceTimelineViewBase
    // The scale's whole width by the rows' height.
    void UpdateContentSize(bool linked) override;

    // The time at the press point's column.
    STime GetPressTime() const { return m_View.PosToTime(m_PressPoint.X()); }
    SPoint GetPressPoint() const { return m_PressPoint; }
    // Puts the time's column at the left edge; the rows stay where they are.
    void ScrollToTime(const STime& t);
    bool IsMenuPending() const { return m_bMenuPending; }

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

private:
    void timerCallback() override;

    STimelineViewElementsTitle m_View;
    STimelineHostOwner* m_pOwner;
    STNRProjectController* m_pController = nullptr;
    STNRViewController* m_pViewController = nullptr;
    SJuceTimelineViewElements* m_pElementsHost = nullptr;
    STimelineViewElements* m_pElementsView = nullptr;
    SPoint m_PressPoint;
    bool m_bMenuPending = false;
    bool m_bAutoRepeatStarted = false;
    // Whether the button now down began as a context click.
    bool m_bContextPress = false;
};
