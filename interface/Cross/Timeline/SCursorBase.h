// SCursorBase: the base of the mouse-cursor guard (SCursor).
#pragma once

class SCursorBase {
public:
    virtual ~SCursorBase() = default;
};
