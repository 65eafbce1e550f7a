// Drawing support of the legacy controls. CMemDC: a drawing context over an
// off-screen image the size of the target rectangle, copied onto the target
// when it ends (for printing it draws straight on the target). The scoped
// selectors put a font, background mode, text alignment or text colour into
// a context and give the previous state back when they end (CSelect saves
// and restores the whole state of the context). Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CMemDC {
public:
    CMemDC(juce::Graphics& target, juce::Rectangle<int> area, bool printing = false);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The context to draw into, in the target's coordinates.
    juce::Graphics& Get() { return m_pDrawing != nullptr ? *m_pDrawing : m_Target; }
    bool IsPrinting() const { return m_pDrawing == nullptr; }

private:
    juce::Graphics& m_Target;
    juce::Rectangle<int> m_Area;
    juce::Image m_Image;
    std::unique_ptr<juce::Graphics> m_pDrawing;
};

class CSelect {
public:
    explicit CSelect(juce::Graphics& g) : m_G(g) { m_G.saveState(); }
    virtual ~CSelect() { m_G.restoreState(); }
    CSelect(const CSelect&) = delete;
    CSelect& operator=(const CSelect&) = delete;

protected:
    juce::Graphics& m_G;
};

class CSelFont : public CSelect {
public:
    CSelFont(juce::Graphics& g, const juce::Font& font) : CSelect(g) { g.setFont(font); }
};

class CSelTextColor : public CSelect {
public:
    CSelTextColor(juce::Graphics& g, juce::Colour colour) : CSelect(g) { g.setColour(colour); }
};

// JUCE draws text on a transparent background only; the mode is kept for
// callers that ask for it.
class CSelBkMode : public CSelect {
public:
    enum eMode { kTransparent = 1, kOpaque = 2 };
    CSelBkMode(juce::Graphics& g, eMode mode) : CSelect(g), m_Mode(mode) {}
    eMode GetMode() const { return m_Mode; }

private:
    eMode m_Mode;
};

// The alignment text drawn within the scope takes.
class CSelTextAlign : public CSelect {
public:
    CSelTextAlign(juce::Graphics& g, juce::Justification align) : CSelect(g), m_Align(align) {}
    juce::Justification GetAlign() const { return m_Align; }

private:
    juce::Justification m_Align;
};
