// SSplashComponent: the start-up splash screen and, in about mode, the about
// box: a borderless window of 640 x 432 pixels with a drop shadow, shown
// centred when it is made, with the splash picture, a version line and the
// credits in a small scrolling view. It deletes itself: the splash some
// seconds after DismissSplashScreen, the about box at the first mouse click
// (or after a very long delay); whatever is left goes at shutdown.
//
// The splash on the screen is recorded in s_pSplashInstance until it is
// dismissed (the host bridge reads it); about boxes are never recorded.
//
// User-interface thread only.
#pragma once

#include "SScrollingTextComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

class SSplashComponent : public juce::SplashScreen {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 432;
    // How long an about box stays without a click, in seconds.
    static constexpr int kAboutSeconds = 60000;

    explicit SSplashComponent(bool aboutMode = true, bool scroll = true);
    ~SSplashComponent() override;

    // The start-up splash (no scrolling), recorded as the splash on the screen.
    static void ShowSplashScreen();
    // An about box (no scrolling).
    static void ShowAboutDialog();
    // Deletes the recorded splash delay seconds from now, and forgets it at
    // once; nothing without one.
    static void DismissSplashScreen(int delay);
    static bool IsShowing() { return s_pSplashInstance != nullptr; }

    // Deletes this screen delay seconds from now; a click does not delete it.
    void DismissAndDelete(int delay);
    void SetVersionText(const juce::String& text);

    bool IsAboutMode() const { return m_bAboutMode; }
    const juce::Label& GetVersionLabel() const { return m_Version; }
    SScrollingTextComponent& GetAboutText() { return m_AboutText; }

    // The credits: one text of lines, ending with an empty line.
    static juce::String AboutText();

    static SSplashComponent* s_pSplashInstance;

private:
    juce::ImageComponent m_Image;
    juce::Label m_Version;
    SScrollingTextComponent m_AboutText;
    bool m_bAboutMode;
};
