// SInspectorComponent: the main window's "Inspector" panel. It shows what the
// user works on in the panel that has the focus: the cue selected in the store
// (store page), the files selected in the bin (bin page) or the current
// document's timeline selection (timeline page). Exactly one page is visible,
// the store page at start; the panel that gains the focus chooses it, and the
// pages keep their contents while hidden. Owns its three pages.
// Interface thread only.
#pragma once

#include "SFocusable.h"
#include "SInspectorBinComponent.h"
#include "SInspectorStoreComponent.h"
#include "SInspectorTimelineComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SInspectorComponent : public juce::Component, public SFocusable {
public:
    SInspectorComponent();
    ~SInspectorComponent() override;

    SInspectorStoreComponent* GetStorePage() const { return m_pStorePage.get(); }
    SInspectorBinComponent* GetBinPage() const { return m_pBinPage.get(); }
    SInspectorTimelineComponent* GetTimelinePage() const { return m_pTimelinePage.get(); }

    void ShowStorePage();
    void ShowBinPage();
    void ShowTimelinePage();

    // The panel takes the window's focus without acting on it.
    void OnFocusGained() override {}
    void OnFocusLost() override {}

    void resized() override;

private:
    void ShowPage(juce::Component* page);

    juce::DrawableRectangle m_TitleBand;
    juce::Label m_Title{{}, "Inspector"};
    std::unique_ptr<SInspectorStoreComponent> m_pStorePage;
    std::unique_ptr<SInspectorBinComponent> m_pBinPage;
    std::unique_ptr<SInspectorTimelineComponent> m_pTimelinePage;
};
