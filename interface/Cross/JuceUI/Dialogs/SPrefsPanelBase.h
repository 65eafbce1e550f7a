// SPrefsPanelBase: the base of every page of the preferences dialog.
//
// The dialog calls PanelDisplayed when a page becomes the visible one and at
// every showing of the dialog while it is current; a page reloads all its
// controls from the stored settings there. PanelHidden comes when another
// page replaces this one and whenever the dialog's place in the component
// hierarchy changes while it is not showing (when the window closes, and
// while it is being assembled), so a page acts on it only when something is
// pending. Pages write each setting the moment its control changes: nothing
// is applied or discarded when the dialog closes.
//
// User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SPrefsPanelBase : public juce::Component {
public:
    SPrefsPanelBase() = default;
    ~SPrefsPanelBase() override = default;

    virtual void PanelDisplayed() = 0;
    virtual void PanelHidden() {}

    // True when the page sits inside a dialog window, that is, in the open
    // preferences window; pages ignore broadcasts while it is false.
    bool IsPanelVisible() const;

protected:
    // The pages' common look: a label at its place (text from the top left,
    // the default font unless a height is given) and a one-pixel separator
    // line in the dark background colour, both added to parent.
    void AddLabel(juce::Component& parent, juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                  float fontHeight = 0.0f);
    void AddSeparator(juce::Component& parent, int x1, int x2, int y);

private:
    juce::OwnedArray<juce::DrawableRectangle> m_Separators;
};
