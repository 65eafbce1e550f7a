// SStorePreviewComponent: the clip preview panel, the content of the "Clip
// Preview" tab: a viewport without scroll bars around the clip preview
// timeline (SJuceStorePreviewView), which always fills the panel and scrolls
// and zooms its timeline itself. Taking the panel focus makes the store
// panel's preview the transport bar's player, with no document active.
//
// The main window owns the panel (panel 8); the tabs never delete it.
// Interface thread only.
#pragma once

#include "SFocusable.h"
#include "SJuceStorePreviewView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SStorePreviewComponent : public juce::Component, public SFocusable {
public:
    SStorePreviewComponent();
    ~SStorePreviewComponent() override;

    SJuceStorePreviewView& GetView() { return m_view; }
    juce::Viewport& GetViewport() { return m_viewport; }

    void resized() override;
    void OnFocusGained() override;
    void OnFocusLost() override {}

private:
    juce::Viewport m_viewport;
    SJuceStorePreviewView m_view;
};
