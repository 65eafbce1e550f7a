// SJuceTimelineViewElementsTitle: the JUCE component that hosts a document's
// ruler pane (STimelineViewElementsTitle: the ruler with the playhead and
// the marker lane) above the elements pane.
//
// It is as wide as the time scale and as tall as its rows; a drag near the
// viewport's left or right border scrolls the timeline. A right press is a
// context click (Ctrl+left is not: it selects markers, and twice adds one on
// the marker lane): the pane gets OnRButtonDown at once
// and, 50 ms later, the owner shows the marker menu when the press was over
// the marker lane (2 "Add Marker" without selected markers, else 3).
//
// Ownership: the pane is held by value; the owner, the project controller,
// the elements host and the elements pane are not owned. Interface thread only.
#pragma once

#include "SJuceTimelinePaneHost.h"
#include "STimelineViewElementsTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;
class STNRViewController;
class STimelineViewElements;

class SJuceTimelineViewElementsTitle : public SJuceTimelinePaneHost, private juce::Timer {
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
    void SetElementsView(STimelineViewElements* view) { m_pElementsView = view; }
    void PreDestroy() { m_View.PreDestroy(); }

    // ---- SJuceTimelineViewBase
    // The scale's whole width by the rows' height.
    void UpdateContentSize(bool linked) override;

    // The time at the press point's column.
    STime GetPressTime() const { return m_View.PosToTime(GetPressPoint().X()); }
    // Puts the time's column at the left edge; the rows stay where they are.
    void ScrollToTime(const STime& t);
    bool IsMenuPending() const { return m_bMenuPending; }

protected:
    // Only the right button asks for the menu: Ctrl+double click on the
    // marker lane adds a marker.
    bool IsContextPress(const juce::ModifierKeys& mods) const override { return mods.isRightButtonDown(); }
    void OnContextPress(const SPoint& p) override;
    // Scrolls along the time axis only; the elements pane follows.
    void OnDragged(const juce::MouseEvent& e) override;

private:
    void timerCallback() override;

    STimelineViewElementsTitle m_View;
    STNRViewController* m_pViewController = nullptr;
    STimelineViewElements* m_pElementsView = nullptr;
    bool m_bMenuPending = false;
};
