// SCursor: sets the mouse cursor to one of five shapes, for the life of the
// object or (with the static setters) until the next change.
//
// A cursor is set on the component under the mouse (nothing happens while
// the mouse is over none of the program's windows). The object remembers
// the component and the cursor it replaced and puts that cursor back when
// it goes; when it remembered nothing (an unknown shape, or no component),
// its end sets the arrow. The shapes are JUCE's standard cursors, except the
// slashed circle of "not allowed", which JUCE does not have: that one is
// drawn once and kept until JUCE shuts down.
// Interface thread only.
#pragma once

#include "SCursorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

enum eCursorType : int {
    kArrowCursor = 0,
    kHandCursor = 1,
    kResizeLeftRightCursor = 2,
    kResizeUpDownCursor = 3,
    kNoCursor = 4 // not allowed: a slashed circle, not a hidden cursor
};

class SCursor : public SCursorBase {
public:
    // Sets the shape; a value of 5 or more changes and remembers nothing.
    explicit SCursor(eCursorType type);
    // The arrow.
    SCursor();
    ~SCursor() override;
    SCursor(const SCursor&) = delete;
    SCursor& operator=(const SCursor&) = delete;

    static void SetArrowCursor();
    static void SetOpenHandCursor();
    static void SetResizeLeftRightCursor();
    static void SetResizeUpDownCursor();
    static void SetNoCursor();

    // The JUCE cursor of a shape (the arrow for unknown values).
    static juce::MouseCursor GetShape(eCursorType type);

private:
    // The component under the mouse, or null.
    static juce::Component* Target();
    static void Set(eCursorType type);

    juce::Component::SafePointer<juce::Component> m_Component;
    juce::MouseCursor m_Previous;
    bool m_bRemembered = false;
};
