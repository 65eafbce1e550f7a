// ImportVideoAudioComponent: the content of the question whether a new
// reference video's own sound goes into a new track. Yes or No ends the
// enclosing dialog's modal loop with the answer bits: bit 0 import (Yes),
// bit 1 "Don't ask again" ticked. Ticking the box alone does not end it.
// 380 x 170. Owns its children. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ImportVideoAudioComponent : public juce::Component, public juce::Button::Listener {
public:
    enum eAnswerBit : int { kImportBit = 1, kDontAskBit = 2 };

    ImportVideoAudioComponent();
    ~ImportVideoAudioComponent() override;

    int GetAnswer() const { return m_Answer; }
    juce::Button& GetYesButton() { return m_Yes; }
    juce::Button& GetNoButton() { return m_No; }
    juce::Button& GetDontAskBox() { return m_DontAsk; }

    // Runs the question as a modal dialog; the answer bits, 0 when it was
    // closed without a button.
    static int RunModal();

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    juce::Label m_Question;
    juce::TextButton m_Yes;
    juce::TextButton m_No;
    juce::DrawableButton m_DontAsk;
    juce::Label m_DontAskLabel;
    int m_Answer = 0;
};
