// A drawing focus that movie controller calls are made within: SFocus saves
// and restores it (what it is, a port or a window's focus, is the
// implementer's); StSFocus holds it for a scope. Nothing in the system
// implements SFocus itself.
#pragma once

class SFocus {
public:
    virtual ~SFocus() = default;
    // The current focus state, to be given back to RestoreFocus.
    virtual long SaveFocus() = 0;
    virtual void RestoreFocus(long state) = 0;
};

// Saves the focus when made and restores it when it goes; a null focus does nothing.
class StSFocus {
public:
    explicit StSFocus(SFocus* focus) : m_Focus(focus), m_Saved(focus ? focus->SaveFocus() : 0) {}
    StSFocus(const StSFocus&) = delete;
    StSFocus& operator=(const StSFocus&) = delete;
    ~StSFocus()
    {
        if (m_Focus)
            m_Focus->RestoreFocus(m_Saved);
    }

private:
    SFocus* m_Focus;
    long m_Saved;
};
