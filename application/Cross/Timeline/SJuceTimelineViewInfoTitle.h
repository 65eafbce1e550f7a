// SJuceTimelineViewInfoTitle: the JUCE component that hosts a document's
// header corner pane (STimelineViewInfoTitle: the column heading above the
// track headers). It keeps the size its owner gives it; a right or
// Ctrl+left press is a context click without a menu.
//
// Ownership: the pane is held by value; the owner, the project controller
// and the elements host are not owned. Interface thread only.
#pragma once

#include "SJuceTimelinePaneHost.h"
#include "STimelineViewInfoTitle.h"

class STNRProjectController;

class SJuceTimelineViewInfoTitle : public SJuceTimelinePaneHost {
public:
    explicit SJuceTimelineViewInfoTitle(STimelineHostOwner* owner) : SJuceTimelinePaneHost(m_View, owner)
    {
        m_View.SetView(this);
    }
    ~SJuceTimelineViewInfoTitle() override { m_View.SetView(nullptr); }

    STimelineViewInfoTitle& GetView() { return m_View; }
    const STimelineViewInfoTitle& GetView() const { return m_View; }

    void SetController(STNRProjectController* controller) { m_View.SetController(controller); }

    // Keeps its size: the corner does not grow with the content.
    void UpdateContentSize(bool) override {}

private:
    STimelineViewInfoTitle m_View;
};
