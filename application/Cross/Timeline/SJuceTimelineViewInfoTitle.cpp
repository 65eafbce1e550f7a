/*
 * Passes painting, mouse and key input from JUCE to the header corner pane, converting points,
 * flags and the drawing surface on the way. A press is classed once in mouseDown as context or
 * left click, and mouseUp follows that choice. Keys do not go to the pane but to the elements
 * host, and count as unhandled while there is none.
 */
#include "SJuceTimelineViewInfoTitle.h"

#include "SDraw.h"
#include "SJuceTimelineViewElements.h"

SJuceTimelineViewInfoTitle::SJuceTimelineViewInfoTitle(STimelineHostOwner* owner) : m_pOwner(owner)
{
    m_View.SetView(this);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
}

SJuceTimelineViewInfoTitle::~SJuceTimelineViewInfoTitle()
{
    removeKeyListener(this);
    m_View.SetView(nullptr);
}

void SJuceTimelineViewInfoTitle::SetController(STNRProjectController* controller)
{
    m_pController = controller;
    m_View.SetController(controller);
}

void SJuceTimelineViewInfoTitle::paint(juce::Graphics& g)
{
    SDraw d(g);
    m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
}

void SJuceTimelineViewInfoTitle::mouseMove(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    m_View.AdjustCursor(p);
    m_View.OnMouseMove(p, ConvertKeyFlags(e.mods));
}

void SJuceTimelineViewInfoTitle::mouseDown(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    m_bContextPress = e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
    if (m_bContextPress)
        m_View.OnRButtonDown(p, flags);
    else if (e.mods.isLeftButtonDown())
        m_View.OnLButtonDown(p, flags);
}

void SJuceTimelineViewInfoTitle::mouseUp(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    // The class comes from the press, so letting go of Ctrl before the button still ends a context
    // click with OnRButtonUp. For a release, JUCE's modifiers still name the button that was let
    // go, which the left-button test relies on.
    if (m_bContextPress)
        m_View.OnRButtonUp(p, flags);
    else if (e.mods.isLeftButtonDown())
        m_View.OnLButtonUp(p, flags);
    m_bContextPress = false;
}

void SJuceTimelineViewInfoTitle::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        m_View.OnLButtonDblClk(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
}

bool SJuceTimelineViewInfoTitle::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return m_pElementsHost != nullptr && m_pElementsHost->HandleKey(key);
}
