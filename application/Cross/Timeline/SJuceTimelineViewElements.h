// SJuceTimelineViewElements: the JUCE component that hosts a document's
// elements pane (STimelineViewElements) in its viewport.
//
// It is as large as the pane's content (the scale's width, the rows'
// height, at least the viewport's visible area) and turns JUCE's paint,
// mouse, key and drag-and-drop callbacks into the pane's calls. It runs the
// zoom (keeping a visible playhead at the centre), keeps the header pane's
// vertical and the ruler pane's horizontal scroll position in step with its
// own, scrolls while a drag nears the viewport's border, follows the
// playhead page by page during playback, and asks its owner for the context
// menu 50 ms after a right press, once the pane has handled the press (and
// a quick release) itself.
//
// Ownership: the pane is held by value, its component pointer is this host.
// The owner, the project controller, the header host and the ruler host are
// not owned and must outlive the host; the owner wires them once
// (SetController, SetHeaderHost, SetRulerHost). Interface thread only.
#pragma once

#include "SJuceTimelinePaneHost.h"
#include "SPoint.h"
#include "SProjectMessageListener.h"
#include "STimelineViewElements.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class STNRProjectController;
class STNRViewController;
class SJuceTimelineViewInfo;
class SJuceTimelineViewElementsTitle;
class SJuceTimelineViewInfoTitle;

class SJuceTimelineViewElements : public SJuceTimelinePaneHost,
                                  public SProjectMessageListener,
                                  public juce::DragAndDropTarget,
                                  private juce::Timer {
public:
    // Where ScrollPixelTo puts the column: a value of 0 or more is the
    // offset from the left edge (0 the left edge itself).
    enum ePlacement : int32_t {
        kPlaceBeforeRightEdge = -1, // 10 columns before the right edge
        kPlaceCentre = -2,          // the middle of the visible width
        kPlaceCentreIfHidden = -3   // the middle, only when not visible already
    };
    // Rows of the arrow keys; share of the visible height of a page key.
    static constexpr int32_t kLineStep = 22;
    static constexpr double kPageShare = 0.9;
    // Share of the visible width by which the playhead follow pages back.
    static constexpr double kFollowBackShare = 0.875;

    explicit SJuceTimelineViewElements(STimelineHostOwner* owner);
    ~SJuceTimelineViewElements() override;

    STimelineViewElements& GetView() { return m_View; }
    const STimelineViewElements& GetView() const { return m_View; }

    // ---- Wiring (once, by the owner)
    // Stores the controller and its view controller, and binds the pane.
    void SetController(STNRProjectController* controller);
    void SetHeaderHost(SJuceTimelineViewInfo* host) { m_pHeaderHost = host; }
    void SetRulerHost(SJuceTimelineViewElementsTitle* host) { m_pRulerHost = host; }
    void PreDestroy() { m_View.PreDestroy(); }
    // The owner's wiring of a document's four hosts, in one call: each gets
    // the controller, the hosts learn each other, the panes learn each other.
    static void Wire(STNRProjectController* controller, SJuceTimelineViewElements& elements,
                     SJuceTimelineViewElementsTitle& ruler, SJuceTimelineViewInfo& headers,
                     SJuceTimelineViewInfoTitle& corner);

    // ---- SJuceTimelineViewBase
    // The header host's sizing, then this one's, both linked.
    void OnAdjustSize() override;
    // At least the visible area, at most what the content needs beyond it;
    // linked: the ruler follows and the header pane takes this row position.
    void UpdateContentSize(bool linked) override;

    // ---- Zoom and scrolling
    // False (nothing changes) when the pane refuses the zoom value.
    bool SetZoom(uint32_t zoom);
    void ZoomIn();
    void ZoomOut();
    void ZoomToRange(const STime& start, const STime& end);
    void ZoomToSelection();
    void ZoomToProject();
    bool CanZoomIn() const { return m_View.GetZoomValue() != 100; }
    bool CanZoomOut() const { return m_View.GetZoomValue() > 0; }
    bool HasSelectionRange() const;
    bool HasProjectRange() const;
    // Scrolls so that column x lands at the placement (ePlacement or an offset).
    void ScrollPixelTo(int32_t x, int32_t placement);
    // Scrolls this pane to (x, y) and brings the header and ruler panes along.
    void ScrollPanesTo(int32_t x, int32_t y);

    // The keys of every pane: arrows and pages scroll, Home and End locate.
    bool HandleKey(const juce::KeyPress& key);

    // ---- juce::Component
    void resized() override { OnAdjustSize(); }
    void parentSizeChanged() override { OnAdjustSize(); }
    void minimisationStateChanged(bool) override { OnAdjustSize(); }

    // ---- juce::KeyListener
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    // ---- juce::DragAndDropTarget: payloads that hold an SDragDropContainer
    bool isInterestedInDragSource(const SourceDetails& source) override;
    void itemDragEnter(const SourceDetails& source) override;
    void itemDragMove(const SourceDetails& source) override;
    void itemDragExit(const SourceDetails& source) override;
    void itemDropped(const SourceDetails& source) override;

    // Whether a context menu waits for its timer.
    bool IsMenuPending() const { return m_bMenuPending; }

protected:
    // The playhead follow during playback.
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;
    // Only the right button opens a menu here: Ctrl+left is a plain press
    // whose flags carry Ctrl.
    bool IsContextPress(const juce::ModifierKeys& mods) const override { return mods.isRightButtonDown(); }
    void OnContextPress(const SPoint& p) override;
    void OnDragged(const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    void DragOver(const SourceDetails& source);
    void UpdateZoomDisplay();

    STimelineViewElements m_View;
    STNRProjectController* m_pController = nullptr;
    STNRViewController* m_pViewController = nullptr;
    SJuceTimelineViewInfo* m_pHeaderHost = nullptr;
    SJuceTimelineViewElementsTitle* m_pRulerHost = nullptr;
    bool m_bMenuPending = false;
};
