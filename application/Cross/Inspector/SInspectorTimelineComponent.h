// SInspectorTimelineComponent: the inspector's page of the current document's
// timeline selection. A property strip at the bottom (start, length and fades)
// and above it one information page chosen by the kind of selection:
//   1 the summary (no selection, several things, a marker, a block element),
//   2 a single cue (vantrel element), 3 a single file element,
//   4 a single mood point, 5 a single hit file.
// Elements take precedence over markers, markers over mood points. The page
// is rebuilt from the model on every change of the current document and keeps
// no state besides that document and the page on show: the pages not on show
// hold no element, and an undo or redo empties them before its step and
// rebuilds the page after it. Changes of other documents are ignored, and
// closing any document empties it.
//
// The document is not owned. Interface thread only; the broadcaster delivers
// the document messages on that thread.
#pragma once

#include "SProjectMessageListener.h"
#include "SSelectionInfoFileBlockDlg.h"
#include "SSelectionInfoGenericDlg.h"
#include "SSelectionInfoHitFileDlg.h"
#include "SSelectionInfoMixElementDlg.h"
#include "SSelectionInfoPropDlg.h"
#include "SSelectionInfoVantrelBlockDlg.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;

class SInspectorTimelineComponent : public juce::Component, public SProjectMessageListener {
public:
    enum ePage : int { kSummaryPage = 1, kVantrelPage = 2, kFilePage = 3, kMoodPage = 4, kHitFilePage = 5 };

    SInspectorTimelineComponent();
    ~SInspectorTimelineComponent() override;

    // Rebuilds the page from the document's selection; null empties it.
    void UpdateSelection(STNRProjectController* document);
    // Shows information page 1 to 5 (nothing when it already shows); any
    // other number hides them all and keeps the remembered one.
    void ShowInfoPage(int page);
    int GetShownPage() const { return m_ShownPage; }
    STNRProjectController* GetCurrentDocument() const { return m_pDocument; }

    SSelectionInfoPropDlg& GetPropertyStrip() { return m_Strip; }
    SSelectionInfoGenericDlg& GetSummaryPage() { return m_Summary; }
    SSelectionInfoFileBlockDlg& GetFilePage() { return m_FilePage; }
    SSelectionInfoVantrelBlockDlg& GetVantrelPage() { return m_VantrelPage; }
    SSelectionInfoMixElementDlg& GetMoodPage() { return m_MoodPage; }
    SSelectionInfoHitFileDlg& GetHitFilePage() { return m_HitFilePage; }

    void resized() override;

protected:
    bool OnFramerateChanged() override;
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& flags) override;
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool OnUndoRedoStatus(SProjectController* controller, uint32_t status) override;

private:
    juce::Component* PageOf(int page);
    // Every page but keep (a page number, or 0 for none) lets go of the
    // element or point it showed.
    void ForgetElements(int keep);
    // The page shown; the others hold nothing of the project.
    void ShowPage(int page);
    // No selection: the strip empty and read-only, with that length.
    void ShowNothing(const STime& length);

    STNRProjectController* m_pDocument = nullptr;
    int m_ShownPage = 1;
    SSelectionInfoPropDlg m_Strip;
    SSelectionInfoGenericDlg m_Summary{this};
    SSelectionInfoFileBlockDlg m_FilePage;
    SSelectionInfoVantrelBlockDlg m_VantrelPage;
    SSelectionInfoMixElementDlg m_MoodPage;
    SSelectionInfoHitFileDlg m_HitFilePage;
};
