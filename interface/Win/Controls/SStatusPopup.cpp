/*
 * Draws the popup by routing every drawing request through the window's paint. Draw called from
 * elsewhere has no graphics context, so it only asks for a repaint; when the window paints, it
 * lends its context through m_pPainting and calls Draw again with its own bounds. Texts, colours
 * and the visible flag live in the base class. Moving, sizing and repainting do nothing until
 * CreatePopupWindow has made the window.
 */
#include "SStatusPopup.h"

#include "SDraw.h"

class SStatusPopup::PopupWindow : public juce::Component {
public:
    explicit PopupWindow(SStatusPopup& owner) : m_Owner(owner)
    {
        setName("drag image");
        // Opaque means paint must cover the whole area, which is why Draw forces the background's
        // alpha to 1.
        setOpaque(true);
        setInterceptsMouseClicks(false, false);
        setWantsKeyboardFocus(false);
        setAlwaysOnTop(true);
        setBounds(0, 0, 50, 50);
    }
    void paint(juce::Graphics& g) override
    {
        // The context is valid only during this paint, so the pointer is cleared again afterwards.
        m_Owner.m_pPainting = &g;
        m_Owner.Draw(SDraw::SRectFromJuce(getLocalBounds()));
        m_Owner.m_pPainting = nullptr;
    }

private:
    SStatusPopup& m_Owner;
};

SStatusPopup::SStatusPopup() = default;

// Defined here because the unique_ptr can delete a PopupWindow only where that class is complete.
SStatusPopup::~SStatusPopup()
{
    m_pWindow.reset();
}

juce::Component* SStatusPopup::GetWnd()
{
    return m_pWindow.get();
}

void SStatusPopup::CreatePopupWindow()
{
    if (m_pWindow)
        return;
    m_pWindow = std::make_unique<PopupWindow>(*this);
    m_pWindow->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
}

void SStatusPopup::DisplayWindow(bool show)
{
    m_bVisible = show;
    if (m_pWindow)
        m_pWindow->setVisible(show);
}

void SStatusPopup::SetPosition(const SPoint& p)
{
    if (m_pWindow)
        m_pWindow->setTopLeftPosition(p.X(), p.Y());
}

void SStatusPopup::SetSize(long width, long height)
{
    if (m_pWindow)
        m_pWindow->setSize(int(width), int(height));
}

SRect SStatusPopup::GetWndRect()
{
    // Local bounds, so the origin is 0, 0 and not the place on the screen.
    return m_pWindow ? SDraw::SRectFromJuce(m_pWindow->getLocalBounds()) : SRect();
}

void SStatusPopup::InvalidateArea()
{
    if (m_pWindow)
        m_pWindow->repaint();
}

void SStatusPopup::Draw(const SRect& r)
{
    if (m_pPainting == nullptr) {
        InvalidateArea(); // drawn when the window paints
        return;
    }
    juce::Graphics& g = *m_pPainting;
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    // A negative red component alone marks a colour as unset.
    const juce::Colour background = m_Background.GetRed() < 0 ? look.findColour(juce::TooltipWindow::backgroundColourId)
                                                              : SDraw::JuceColor(m_Background);
    const juce::Colour text =
        m_TextColor.GetRed() < 0 ? look.findColour(juce::TooltipWindow::textColourId) : SDraw::JuceColor(m_TextColor);
    const juce::Rectangle<int> area = SDraw::JuceRect(r);
    g.setColour(background.withAlpha(1.0f));
    g.fillRect(area);
    g.setColour(text);
    // The text height follows the window: 50 pixels high gives 50 / 2.5 = 20, and below 20 pixels
    // the minimum of 8 applies.
    g.setFont(juce::Font(juce::jmax(8.0f, float(area.getHeight()) / 2.5f)));
    auto lines = area;
    const auto top = lines.removeFromTop(area.getHeight() / 2);
    g.drawText(m_Top.GetJuceString(), top, juce::Justification::centred, true);
    g.drawText(m_Bottom.GetJuceString(), lines, juce::Justification::centred, true);
}
