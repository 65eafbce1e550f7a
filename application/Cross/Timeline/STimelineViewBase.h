// STimelineViewBase: the common base of a document's four timeline panes
// (elements, ruler, track headers, header corner). It knows the document's
// project controller and, through it, the view controller to which every
// edit that starts in a pane is handed. Neither is owned; both outlive the
// pane. Interface thread only.
#pragma once

#include "STimelineView.h"

class STNRProjectController;
class STNRViewController;

class STimelineViewBase : public STimelineView {
public:
    STimelineViewBase() = default;
    ~STimelineViewBase() override = default;

    // Stores the controller and takes its view controller (both null for none).
    virtual void SetController(STNRProjectController* controller);
    // The kind of the item under the point (its tag), 0 when none.
    virtual int32_t GetItemKindAt(const SPoint& p) const;

    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    STNRViewController* GetViewController() const { return m_pViewController; }

private:
    STNRProjectController* m_pProjectController = nullptr;
    STNRViewController* m_pViewController = nullptr;
};
