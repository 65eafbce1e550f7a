// SJuceStorePreviewView: the JUCE component that hosts the clip preview's
// timeline (SStorePreviewView) in the clip preview panel's viewport. It
// paints the view, hands it the mouse (a drag near the viewport's border
// scrolls), follows the preview project's playhead and, when the previewed
// cue's track changes, sets the view's project length and shows the whole
// project (ZoomToProject).
//
// The view is held by value; the owner is not owned. Interface thread only.
#pragma once

#include "SJuceTimelinePaneHost.h"
#include "SProjectMessageListener.h"
#include "SStorePreviewView.h"

class SJuceStorePreviewView : public SJuceTimelinePaneHost, public SProjectMessageListener {
public:
    explicit SJuceStorePreviewView(juce::Component* owner);
    ~SJuceStorePreviewView() override;

    SStorePreviewView& GetView() { return m_View; }
    juce::Component* GetOwner() const { return m_pOwner; }

    // Shows the preview project from 0 to its length.
    void ZoomToProject();
    // At least the viewport's size (less a shown horizontal scroll bar), at
    // most the scale's width by the rows' height.
    void AdjustToViewport(bool);

    void resized() override;
    void OnAdjustSize() override { ZoomToProject(); }
    void UpdateContentSize(bool linked) override { AdjustToViewport(linked); }

protected:
    void OnDragged(const juce::MouseEvent& e) override;
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;

private:
    juce::Component* m_pOwner;
    SStorePreviewView m_View;
    bool m_bZooming = false;
};
