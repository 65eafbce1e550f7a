// SJuceTimelineViewInfoTitle: the JUCE component that hosts a document's
// header corner pane (STimelineViewInfoTitle: the column heading above the
// track headers). It keeps the size its owner gives it, paints the pane and
// hands it the mouse (a right or Ctrl+left press is a context click, with
// no menu); keys go to the elements host.
//
// Ownership: the pane is held by value; the owner, the project controller
// and the elements host are not owned. Interface thread only.
#pragma once

#include "SJuceTimelineViewBase.h"
#include "STimelineViewInfoTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;
class STimelineHostOwner;
class SJuceTimelineViewElements;

class SJuceTimelineViewInfoTitle : public SJuceTimelineViewBase, public juce::KeyListener {
public:
    explicit SJuceTimelineViewInfoTitle(STimelineHostOwner* owner);
    ~SJuceTimelineViewInfoTitle() override;

    STimelineViewInfoTitle& GetView() { return m_View; }
    const STimelineViewInfoTitle& GetView() const { return m_View; }

    void SetController(STNRProjectController* controller);
    void SetElementsHost(SJuceTimelineViewElements* host) { m_pElementsHost = host; }

    // Keeps its size: the corner does not grow with the content.
    void UpdateContentSize(bool) override {}

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override { mouseMove(e); }
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

private:
    STimelineViewInfoTitle m_View;
    STimelineHostOwner* m_pOwner;
    STNRProjectController* m_pController = nullptr;
    SJuceTimelineViewElements* m_pElementsHost = nullptr;
    bool m_bContextPress = false;
};
