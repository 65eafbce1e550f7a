/*
 * Passes painting, mouse events and keys from a JUCE component to a timeline pane. A press records
 * its kind and point, and the release uses that record to reach the matching pane handler. Derived
 * hosts join in through OnContextPress and OnDragged, which run after the pane has had the event.
 */
#include "SJuceTimelinePaneHost.h"

#include "SDraw.h"
#include "SJuceTimelineViewElements.h"
#include "STimelineHostOwner.h"
#include "STimelineView.h"

SJuceTimelinePaneHost::SJuceTimelinePaneHost(STimelineView& pane, STimelineHostOwner* owner)
    : m_Pane(pane), m_pOwner(owner)
{
    // The pane is not built yet: the derived host binds it in its own constructor.
    setWantsKeyboardFocus(true);
    addKeyListener(this);
}

SJuceTimelinePaneHost::~SJuceTimelinePaneHost()
{
    removeKeyListener(this);
}

void SJuceTimelinePaneHost::paint(juce::Graphics& g)
{
    SDraw d(g);
    m_Pane.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
}

void SJuceTimelinePaneHost::mouseMove(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    m_Pane.AdjustCursor(p);
    m_Pane.OnMouseMove(p, ConvertKeyFlags(e.mods));
}

void SJuceTimelinePaneHost::mouseDrag(const juce::MouseEvent& e)
{
    // A drag is a move to the pane, which knows from its own press state that a button is down.
    mouseMove(e);
    OnDragged(e);
}

void SJuceTimelinePaneHost::mouseDown(const juce::MouseEvent& e)
{
    // Auto-repeat ends with the press that began it, so AutoScrollDrag must be able to start it
    // again.
    m_bAutoRepeatStarted = false;
    m_PressPoint = SPoint(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    m_bContextPress = IsContextPress(e.mods);
    if (m_bContextPress) {
        m_Pane.OnRButtonDown(m_PressPoint, flags);
        OnContextPress(m_PressPoint);
    } else if (e.mods.isLeftButtonDown()) {
        // Ctrl stays in the flags: an element move released with it copies.
        m_Pane.OnLButtonDown(m_PressPoint, flags);
    }
}

void SJuceTimelinePaneHost::mouseUp(const juce::MouseEvent& e)
{
    // The release goes the way its press went.
    const SPoint p(e.x, e.y);
    // JUCE keeps the released button in the modifiers of a mouse-up, so the left button test below
    // still holds.
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    if (m_bContextPress)
        m_Pane.OnRButtonUp(p, flags);
    else if (e.mods.isLeftButtonDown())
        m_Pane.OnLButtonUp(p, flags);
    m_bContextPress = false;
}

void SJuceTimelinePaneHost::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        m_Pane.OnLButtonDblClk(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
}

bool SJuceTimelinePaneHost::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Without an elements host the key counts as unhandled, and JUCE offers it elsewhere.
    return m_pElementsHost != nullptr && m_pElementsHost->HandleKey(key);
}

bool SJuceTimelinePaneHost::AutoScrollDrag(const juce::MouseEvent& e, bool vertical)
{
    // Auto-repeat makes JUCE send drag events while the pointer rests, so scrolling goes on near
    // the border without movement.
    if (!m_bAutoRepeatStarted && m_Pane.ShouldScroll()) {
        beginDragAutoRepeat(kAutoRepeatMs);
        m_bAutoRepeatStarted = true;
    }
    juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return false;
    // Event positions are in content pixels, autoScroll wants viewport ones: content column 1250
    // with the view at 1000 becomes 250.
    const juce::Point<int> at = e.getPosition() - viewport->getViewPosition();
    return viewport->autoScroll(at.x, vertical ? at.y : 0, kAutoScrollBorder, kAutoScrollSpeed);
}

void SJuceTimelinePaneHost::ShowMenu(int32_t menu, const SPoint& p)
{
    if (m_pOwner != nullptr)
        m_pOwner->ShowTimelineMenu(menu, p, *this);
}
