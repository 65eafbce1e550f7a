// SSelectionInfoGenericDlg: the timeline page's summary of what has no page of
// its own: no selection, several elements, markers or mood points (a title
// with the count and their names, one 18-pixel line each, ". . . ." where the
// label has no more lines), a single marker (its name, renamed in place) and
// a single block element. For several elements or markers it also writes the
// property strip's Start and Length (read-only).
//
// The owner, document and element are not owned. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SProjectData.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SInspectorTimelineComponent;
class STNRProjectController;

class SSelectionInfoGenericDlg : public juce::Component, public juce::Label::Listener {
public:
    static constexpr int kLineHeight = 18;

    explicit SSelectionInfoGenericDlg(SInspectorTimelineComponent* owner);
    ~SSelectionInfoGenericDlg() override;

    void ShowNoSelection();
    void ShowMixList(const SConstParamVector& points, STNRProjectController* document);
    void ShowElementList(const SElementVector& elements, STNRProjectController* document);
    void ShowElement(SElementBase* element, STNRProjectController* document);
    // Forgets the element shown (the selection went away).
    void ClearElement() { m_pElement = nullptr; }
    // The single marker or block element shown; null otherwise.
    SElementBase* GetElement() const { return m_pElement; }

    juce::Label& GetTitleLabel() { return m_Title; }
    juce::Label& GetInfoLabel() { return m_Info; }

    void resized() override;
    void labelTextChanged(juce::Label* label) override;

private:
    // The names, as many as the info label has lines, then ". . . ." when
    // more are left; the label becomes read-only.
    void FillList(const std::vector<juce::String>& names);

    SInspectorTimelineComponent* m_pOwner;
    STNRProjectController* m_pDocument = nullptr;
    SElementBase* m_pElement = nullptr;
    juce::Label m_Title{{}, "No Selection"};
    juce::Label m_Info;
};
