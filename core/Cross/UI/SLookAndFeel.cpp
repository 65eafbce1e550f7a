/*
 * Draws buttons, toggle buttons, tick boxes and table headers with JUCE graphics calls, and wraps
 * JUCE's interface start-up, shutdown and default look. The draw methods run while JUCE paints;
 * they work from the component's current state and keep nothing between calls. Text buttons and
 * tick boxes share PressedShade for mouse feedback, and drawToggleButton leaves its box to
 * drawTickBox.
 */
#include "SLookAndFeel.h"

#include "SColorScheme.h"

#include <algorithm>

using namespace juce;

namespace {
// A control's colour darkened or lightened while the mouse is over it or presses it.
Colour PressedShade(Colour base, bool isMouseOver, bool isDown)
{
    // Pressed is tested first, so a control both hovered and pressed gets the stronger contrast.
    if (isDown)
        return base.contrasting(0.2f);
    return isMouseOver ? base.contrasting(0.1f) : base;
}
} // namespace

void SLookAndFeel::drawButtonBackground(Graphics& g, Button& button, const Colour& backgroundColour,
                                        bool isMouseOverButton, bool isButtonDown)
{
    const Colour base =
        PressedShade(backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 1.0f)
                         .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f),
                     isMouseOverButton, isButtonDown);

    // Together with the 0.5 offset below, this keeps the one-pixel outline inside the button: 100
    // by 24 gives w = 99 and h = 23.
    const float w = float(button.getWidth()) - 1.0f;
    const float h = float(button.getHeight()) - 1.0f;
    // A button one pixel wide or high gives 0 here, and DrawButtonShape divides by w and h.
    if (w <= 0 || h <= 0)
        return;
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    Path outline;
    // A corner is round only when neither of its two sides joins another button; a connection on
    // the left alone squares both left corners.
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, 4.0f, 4.0f, !(left || top), !(right || top), !(left || bottom),
                                !(right || bottom));
    DrawButtonShape(g, outline, base, w, h);
}

void SLookAndFeel::DrawButtonShape(Graphics& g, const Path& outline, Colour base, float w, float h)
{
    g.setColour(base.withMultipliedBrightness(1.5f));
    g.fillPath(outline);
    g.setColour(base.withMultipliedBrightness(1.1f));
    g.fillPath(outline, AffineTransform::translation(-0.5f, 2.0f).scaled((w + 1.0f) / w, (h - 2.0f) / h));
    g.setColour(base);
    // Each layer covers part of the one before. With h = 23 the outline's 0.5 to 23.5 becomes
    // about 1.8 to 22.8 here, leaving a lighter strip above and a thinner one below.
    g.fillPath(outline, AffineTransform::translation(0.0f, 1.5f).scaled(1.0f, (h - 2.0f) / h));
    g.setColour(Colours::black);
    g.strokePath(outline, PathStrokeType(1.0f), AffineTransform::scale(1.0f, (h - 1.0f) / h));
}

void SLookAndFeel::drawTickBox(Graphics& g, Component& component, float x, float y, float w, float h, bool ticked,
                               bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    const float boxSize = w * 0.7f;
    const Colour colour = PressedShade(component.findColour(TextButton::buttonColourId, false)
                                           .withMultipliedAlpha(isEnabled ? 1.0f : 0.5f)
                                           .withMultipliedSaturation(1.3f),
                                       isMouseOverButton, isButtonDown);
    const float outline = !isEnabled ? 0.3f : (isMouseOverButton || isButtonDown) ? 1.1f : 0.5f;
    // The sphere stays at the left edge and is centred vertically: for w = h = 16.5 it is 11.55
    // across and starts 2.475 below y.
    LookAndFeel_V2::drawGlassSphere(g, x, y + (h - boxSize) * 0.5f, boxSize, colour, outline);

    if (ticked) {
        Path tick;
        tick.startNewSubPath(1.5f, 3.0f);
        tick.lineTo(3.0f, 6.0f);
        tick.lineTo(6.0f, 0.0f);
        g.setColour(isEnabled ? Colours::blue : Colours::grey);
        // The tick is laid out on a 9 by 9 grid and stretched to the box, so at w = 18 its right
        // end lies 12 to the right of x.
        g.strokePath(tick, PathStrokeType(2.5f), AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y));
    }
}

void SLookAndFeel::drawToggleButton(Graphics& g, ToggleButton& button, bool isMouseOverButton, bool isButtonDown)
{
    if (button.hasKeyboardFocus(true)) {
        g.setColour(button.findColour(TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, button.getWidth(), button.getHeight());
    }
    const float fontSize = std::min(15.0f, float(button.getHeight()) * 0.75f);
    const float tickWidth = fontSize * 1.1f;
    drawTickBox(g, button, 4.0f, (float(button.getHeight()) - tickWidth) * 0.5f, tickWidth, tickWidth,
                button.getToggleState(), button.isEnabled(), isMouseOverButton, isButtonDown);

    g.setColour(button.findColour(ToggleButton::textColourId));
    g.setFont(fontSize);
    // This has to follow setColour, which would replace the opacity again.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    // A button 24 high gives fontSize 15 and tickWidth 16.5: the box spans 4 to 20.5 and the text
    // starts at 21.
    const int textX = int(tickWidth) + 5;
    g.drawFittedText(button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                     Justification::centredLeft, 10);
}

void SLookAndFeel::drawTableHeaderBackground(Graphics& g, TableHeaderComponent& header)
{
    auto area = header.getLocalBounds();
    g.setColour(Colours::black.withAlpha(0.5f));
    g.fillRect(area.removeFromBottom(1));
    // Both calls count visible columns only, so a hidden column gets no divider.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).removeFromRight(1));
}

void SLookAndFeel::drawTableHeaderColumn(Graphics& g, TableHeaderComponent&, const String& columnName, int, int width,
                                         int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (isMouseDown)
        g.fillAll(Colour(0x8899AADDu));
    else if (isMouseOver)
        g.fillAll(Colour(0x5599AADDu));

    Rectangle<int> area(width, height);
    area.reduce(4, 0);
    if ((columnFlags & (TableHeaderComponent::sortedForwards | TableHeaderComponent::sortedBackwards)) != 0) {
        Path arrow;
        const bool forwards = (columnFlags & TableHeaderComponent::sortedForwards) != 0;
        // JUCE's y axis grows downwards, so the negative tip makes the forwards arrow point up.
        arrow.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour(Colour(0x99000000u));
        // removeFromRight also narrows area, which keeps the name below clear of the arrow. At
        // height 24 it takes 12 pixels, and the arrow is fitted into 8 by 20.
        g.fillPath(arrow, arrow.getTransformToScaleToFit(area.removeFromRight(height / 2).reduced(2).toFloat(), true));
    }
    g.setColour(kBrightTextColor);
    g.setFont(Font(float(height) * 0.5f, Font::plain));
    g.drawFittedText(columnName, area, Justification::centredLeft, 1);
}

void SLookAndFeel::StartInterface()
{
    juce::initialiseJuce_GUI();
}

void SLookAndFeel::StopInterface()
{
    // This also ends JUCE's message manager, so components and timers must be gone by now.
    juce::shutdownJuce_GUI();
}

void SLookAndFeel::SetDefault(SLookAndFeel* lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
}
