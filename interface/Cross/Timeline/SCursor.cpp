/*
 * Changes the cursor of the component under the main mouse source, either for the life of a guard
 * object or until something else changes it. Set and the guard's constructor both find the
 * component through Target and turn the type into a JUCE cursor through GetShape. The guard's
 * destructor works on the component it stored, not on the one then under the mouse. Guards nested
 * on one component must therefore end in reverse order, or an older cursor overwrites a newer one.
 */
#include "SCursor.h"

namespace {
// The slashed circle, drawn once and released with JUCE's other
// shutdown-time objects (before the display connection closes).
class SCursorNotAllowedShape : private juce::DeletedAtShutdown {
public:
    static const juce::MouseCursor& Get()
    {
        if (s_pInstance == nullptr)
            s_pInstance = new SCursorNotAllowedShape();
        return s_pInstance->m_Cursor;
    }
    // With the pointer cleared, a later Get draws a new shape instead of reading the deleted one.
    ~SCursorNotAllowedShape() override { s_pInstance = nullptr; }

private:
    SCursorNotAllowedShape() : m_Cursor(Draw(), kSize / 2, kSize / 2) {}

    static juce::Image Draw()
    {
        juce::Image image(juce::Image::ARGB, kSize, kSize, true);
        juce::Graphics g(image);
        const auto ring = juce::Rectangle<float>(0.0f, 0.0f, float(kSize), float(kSize)).reduced(3.0f);
        // A white rim under the red ring keeps it visible on dark and red backgrounds.
        struct Stroke {
            juce::Colour colour;
            float thickness;
        };
        const Stroke strokes[] = {{juce::Colours::white, 5.0f}, {juce::Colour(0xffd01818), 3.0f}};
        // 0.1464 is (1 - sqrt(0.5)) / 2: the 18-pixel ring gives an inset of about 2.6, which puts
        // both ends of the bar on the ring.
        const float inset = ring.getWidth() * 0.1464f; // where the diagonal meets the ring
        // White goes first and the narrower red over it, which leaves one pixel of white on either
        // side.
        for (const Stroke& stroke : strokes) {
            g.setColour(stroke.colour);
            g.drawEllipse(ring, stroke.thickness);
            g.drawLine(ring.getX() + inset, ring.getY() + inset, ring.getRight() - inset, ring.getBottom() - inset,
                       stroke.thickness);
        }
        return image;
    }

    static constexpr int kSize = 24;
    static inline SCursorNotAllowedShape* s_pInstance = nullptr;
    juce::MouseCursor m_Cursor;
};
} // namespace

juce::MouseCursor SCursor::GetShape(eCursorType type)
{
    switch (type) {
    case kHandCursor:
        return juce::MouseCursor::PointingHandCursor;
    case kResizeLeftRightCursor:
        return juce::MouseCursor::LeftRightResizeCursor;
    case kResizeUpDownCursor:
        return juce::MouseCursor::UpDownResizeCursor;
    case kNoCursor:
        return SCursorNotAllowedShape::Get();
    case kArrowCursor:
    default:
        return juce::MouseCursor::NormalCursor;
    }
}

juce::Component* SCursor::Target()
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}

void SCursor::Set(eCursorType type)
{
    if (juce::Component* target = Target())
        target->setMouseCursor(GetShape(type));
}

SCursor::SCursor(eCursorType type)
{
    if (type < kArrowCursor || type > kNoCursor)
        return;
    juce::Component* target = Target();
    if (target == nullptr)
        return;
    m_Component = target;
    // Must be read before the new shape is set, or the guard would restore its own cursor.
    m_Previous = target->getMouseCursor();
    m_bRemembered = true;
    target->setMouseCursor(GetShape(type));
}

SCursor::SCursor() : SCursor(kArrowCursor) {}

SCursor::~SCursor()
{
    if (m_bRemembered) {
        // The pointer is null once the component is deleted; nothing is restored then, and no
        // arrow is set either.
        if (juce::Component* component = m_Component.getComponent())
            component->setMouseCursor(m_Previous);
        return;
    }
    SetArrowCursor();
}

void SCursor::SetArrowCursor()
{
    Set(kArrowCursor);
}

void SCursor::SetOpenHandCursor()
{
    Set(kHandCursor);
}

void SCursor::SetResizeLeftRightCursor()
{
    Set(kResizeLeftRightCursor);
}

void SCursor::SetResizeUpDownCursor()
{
    Set(kResizeUpDownCursor);
}

void SCursor::SetNoCursor()
{
    Set(kNoCursor);
}
