// SFocusable: a panel of the main window that can hold the window's focus.
// The main window keeps one focused panel; when the focus moves it tells the
// old panel OnFocusLost and then the new one OnFocusGained, and nothing when
// the same panel is focused again. Interface thread only.
#pragma once

class SFocusable {
public:
    virtual ~SFocusable() = default;
    virtual void OnFocusGained() = 0;
    virtual void OnFocusLost() = 0;
};
