// SJuceTimelineViewInfo: the JUCE component that hosts a document's
// track-header pane (STimelineViewInfo) in its viewport.
//
// It is as large as the header rows (at least the visible area). A right or
// Ctrl+left press is a context click: the pane gets OnRButtonDown and the
// owner shows the header menu at once (menu 0 over a header, 1 over empty
// rows). Payloads dragged from other panels are handed to the elements pane
// at column 0 of the row under the pointer.
//
// Ownership: the pane is held by value; the owner, the project controller
// and the elements host are not owned. Interface thread only.
#pragma once

#include "SJuceTimelinePaneHost.h"
#include "STimelineViewInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;

class SJuceTimelineViewInfo : public SJuceTimelinePaneHost, public juce::DragAndDropTarget {
public:
    // The owner's menus for a header and for empty rows.
    static constexpr int32_t kHeaderMenu = 0;
    static constexpr int32_t kEmptyRowsMenu = 1;

    explicit SJuceTimelineViewInfo(STimelineHostOwner* owner);
    ~SJuceTimelineViewInfo() override;

    STimelineViewInfo& GetView() { return m_View; }
    const STimelineViewInfo& GetView() const { return m_View; }

    void SetController(STNRProjectController* controller) { m_View.SetController(controller); }
    void PreDestroy() { m_View.PreDestroy(); }

    // ---- SJuceTimelineViewBase
    // Its own sizing, then the elements host's, both linked.
    void OnAdjustSize() override;
    void UpdateContentSize(bool linked) override;

    // ---- juce::Component
    void resized() override { OnAdjustSize(); }
    void parentSizeChanged() override { OnAdjustSize(); }
    void minimisationStateChanged(bool) override { OnAdjustSize(); }

    // ---- juce::DragAndDropTarget: payloads that hold an SDragDropContainer
    bool isInterestedInDragSource(const SourceDetails& source) override;
    void itemDragEnter(const SourceDetails& source) override;
    void itemDragMove(const SourceDetails& source) override;
    void itemDragExit(const SourceDetails& source) override;
    void itemDropped(const SourceDetails& source) override;

protected:
    void OnContextPress(const SPoint& p) override;

private:
    void DragOver(const SourceDetails& source);

    STimelineViewInfo m_View;
};
