// CVideoCompWrapper: hosts the video component in a native window of the host
// (a window the adapter names) instead of in a JUCE component. It fills itself
// with the hosted component and repaints it when painted over. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CVideoPlayer;

class CVideoCompWrapper : public juce::Component, private juce::AsyncUpdater, private juce::Timer {
public:
    CVideoCompWrapper(CVideoPlayer& owner, juce::Component& hosted);
    ~CVideoCompWrapper() override;

    void resized() override;
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics&) override;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    // The player that shows this wrapper; painting needs only the hosted component.
    [[maybe_unused]] CVideoPlayer& m_Owner;
    juce::Component& m_Hosted;
};
