#include "SJuceTimelineViewInfo.h"

#include "SDragDropContainer.h"
#include "SDraw.h"
#include "SJuceTimelineViewElements.h"
#include "STNRProjectController.h"
#include "STimelineHostOwner.h"

#include <algorithm>

SJuceTimelineViewInfo::SJuceTimelineViewInfo(STimelineHostOwner* owner) : m_pOwner(owner)
{
    m_View.SetView(this);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
}

SJuceTimelineViewInfo::~SJuceTimelineViewInfo()
{
    removeKeyListener(this);
    m_View.SetView(nullptr);
}

void SJuceTimelineViewInfo::SetController(STNRProjectController* controller)
{
    m_pController = controller;
    m_View.SetController(controller);
}

void SJuceTimelineViewInfo::OnAdjustSize()
{
    UpdateContentSize(true);
    if (m_pElementsHost != nullptr)
        m_pElementsHost->UpdateContentSize(true);
}

void SJuceTimelineViewInfo::UpdateContentSize(bool)
{
    const juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return;
    const int32_t w = std::max<int32_t>(viewport->getMaximumVisibleWidth(), m_View.GetTotalPixelWidth());
    const int32_t h = std::max<int32_t>(viewport->getMaximumVisibleHeight(), m_View.GetTimelineHeight());
    if (w > 0 && h > 0)
        setSize(w, h);
}

void SJuceTimelineViewInfo::paint(juce::Graphics& g)
{
    SDraw d(g);
    m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
}

void SJuceTimelineViewInfo::mouseMove(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    m_View.AdjustCursor(p);
    m_View.OnMouseMove(p, ConvertKeyFlags(e.mods));
}

void SJuceTimelineViewInfo::mouseDrag(const juce::MouseEvent& e)
{
    mouseMove(e);
}

void SJuceTimelineViewInfo::mouseDown(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    m_bContextPress = e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
    if (m_bContextPress) {
        m_View.OnRButtonDown(p, flags);
        if (m_pOwner == nullptr)
            return;
        const int32_t kind = m_View.GetItemKindAt(p);
        if (kind == 0)
            m_pOwner->ShowTimelineMenu(kEmptyRowsMenu, p, *this);
        else if (kind == 3 || kind == 4)
            m_pOwner->ShowTimelineMenu(kHeaderMenu, p, *this);
    } else if (e.mods.isLeftButtonDown()) {
        m_View.OnLButtonDown(p, flags);
    }
}

void SJuceTimelineViewInfo::mouseUp(const juce::MouseEvent& e)
{
    // The release goes the way its press went, whatever Ctrl does meanwhile.
    const SPoint p(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    if (m_bContextPress)
        m_View.OnRButtonUp(p, flags);
    else if (e.mods.isLeftButtonDown())
        m_View.OnLButtonUp(p, flags);
    m_bContextPress = false;
}

void SJuceTimelineViewInfo::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        m_View.OnLButtonDblClk(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
}

bool SJuceTimelineViewInfo::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return m_pElementsHost != nullptr && m_pElementsHost->HandleKey(key);
}

bool SJuceTimelineViewInfo::isInterestedInDragSource(const SourceDetails& source)
{
    return SDragDropContainer::FromVar(source.description) != nullptr;
}

void SJuceTimelineViewInfo::DragOver(const SourceDetails& source)
{
    const SDragDropContainer* container = SDragDropContainer::FromVar(source.description);
    if (container != nullptr && m_pElementsHost != nullptr)
        m_pElementsHost->GetView().BeginDropPreview(
            SPoint(0, source.localPosition.y), ConvertKeyFlags(juce::ModifierKeys::getCurrentModifiers()), *container);
}

void SJuceTimelineViewInfo::itemDragEnter(const SourceDetails& source)
{
    DragOver(source);
}

void SJuceTimelineViewInfo::itemDragMove(const SourceDetails& source)
{
    DragOver(source);
}

void SJuceTimelineViewInfo::itemDragExit(const SourceDetails&)
{
    if (m_pElementsHost != nullptr)
        m_pElementsHost->GetView().EndDrag();
}

void SJuceTimelineViewInfo::itemDropped(const SourceDetails& source)
{
    if (m_pElementsHost == nullptr)
        return;
    STimelineViewElements& elements = m_pElementsHost->GetView();
    if (const SDragDropContainer* container = SDragDropContainer::FromVar(source.description))
        elements.DropAt(SPoint(0, source.localPosition.y), ConvertKeyFlags(juce::ModifierKeys::getCurrentModifiers()),
                        *container);
    elements.EndDrag();
}
