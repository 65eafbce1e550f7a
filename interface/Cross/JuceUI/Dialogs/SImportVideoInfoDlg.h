// SImportVideoInfoDlg: the video tips, shown before a video is imported: codec
// support varies, a link to the support page, and a box that keeps the tips
// from appearing again (bit 10 of the message dialogs' don't-show-again
// memory). However the dialog is closed (OK or the window's close button),
// a ticked box is recorded.
//
// Made by its caller for one Show. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SImportVideoInfoDlg : public juce::Component, public juce::Button::Listener {
public:
    SImportVideoInfoDlg();
    ~SImportVideoInfoDlg() override;

    // False at once when the user asked not to see the tips again; otherwise
    // runs the dialog modally, centred on the first top-level window, and
    // returns true when it was closed with OK.
    bool Show();

    void buttonClicked(juce::Button* button) override;
    // Stores the tick box's state.
    void DontShowClicked();

    bool IsDontShowTicked() const { return m_bDontShow; }
    juce::Button& GetDontShowBox() { return m_DontShow; }
    juce::Button& GetOKButton() { return m_OK; }
    juce::HyperlinkButton& GetLink() { return m_Link; }

private:
    bool m_bDontShow = false;
    juce::Label m_Text;
    juce::DrawableButton m_DontShow;
    juce::Label m_DontShowLabel;
    juce::HyperlinkButton m_Link;
    juce::TextButton m_OK;
};
