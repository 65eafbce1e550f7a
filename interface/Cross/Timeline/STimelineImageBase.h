// STimelineImageBase: a named picture that timeline items draw centred in a
// rectangle (marker, playhead and block marks, the mood icon). Only the
// width and height of its size are used. Interface thread only.
#pragma once

#include "SRect.h"

class SDraw;

class STimelineImageBase {
public:
    STimelineImageBase() = default;
    virtual ~STimelineImageBase() = default;

    // Loads the picture of that name; false when there is none.
    virtual bool SetImage(const char* name) = 0;
    // Draws the picture into r, centred and scaled to fit.
    virtual void Draw(const SDraw& d, const SRect& r) const = 0;
    virtual SRect GetSize() const { return m_Size; }
    virtual long GetWidth() const { return m_Size.Width(); }
    virtual long GetHeight() const { return m_Size.Height(); }

protected:
    SRect m_Size;
};
