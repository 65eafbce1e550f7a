/*
 * Sizes the track-header pane to its rows, chooses the menu for a context click and passes
 * payloads dragged from other panels to the elements view. Entering and moving drags both refresh
 * the drop preview there through DragOver; leaving ends it, and a drop places the payload first
 * and ends it afterwards. The elements host may be unset, so it is tested before each use.
 */
#include "SJuceTimelineViewInfo.h"

#include "SAudioLabelItem.h"
#include "SDragDropContainer.h"
#include "SJuceTimelineViewElements.h"
#include "STrackLabelGroup.h"

#include <algorithm>

SJuceTimelineViewInfo::SJuceTimelineViewInfo(STimelineHostOwner* owner) : SJuceTimelinePaneHost(m_View, owner)
{
    m_View.SetView(this);
}

SJuceTimelineViewInfo::~SJuceTimelineViewInfo()
{
    m_View.SetView(nullptr);
}

void SJuceTimelineViewInfo::OnAdjustSize()
{
    UpdateContentSize(true);
    if (GetElementsHost() != nullptr)
        GetElementsHost()->UpdateContentSize(true);
}

void SJuceTimelineViewInfo::UpdateContentSize(bool)
{
    const juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return;
    const int32_t w = std::max<int32_t>(viewport->getMaximumVisibleWidth(), m_View.GetTotalPixelWidth());
    const int32_t h = std::max<int32_t>(viewport->getMaximumVisibleHeight(), m_View.GetTimelineHeight());
    // setSize leads back here through resized() and OnAdjustSize; this ends because JUCE calls
    // resized() only when the size differs. A viewport of 200 by 400 with rows 650 high and 180
    // wide gives 200 by 650.
    if (w > 0 && h > 0)
        setSize(w, h);
}

void SJuceTimelineViewInfo::OnContextPress(const SPoint& p)
{
    const int32_t kind = m_View.GetItemKindAt(p);
    if (kind == 0)
        ShowMenu(kEmptyRowsMenu, p);
    else if (kind == STrackLabelGroup::kKind || kind == SAudioLabelItem::kKind)
        ShowMenu(kHeaderMenu, p);
}

bool SJuceTimelineViewInfo::isInterestedInDragSource(const SourceDetails& source)
{
    return SDragDropContainer::FromVar(source.description) != nullptr;
}

void SJuceTimelineViewInfo::DragOver(const SourceDetails& source)
{
    const SDragDropContainer* container = SDragDropContainer::FromVar(source.description);
    if (container != nullptr && GetElementsHost() != nullptr)
        GetElementsHost()->GetView().BeginDropPreview(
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
    if (GetElementsHost() != nullptr)
        GetElementsHost()->GetView().EndDrag();
}

void SJuceTimelineViewInfo::itemDropped(const SourceDetails& source)
{
    if (GetElementsHost() == nullptr)
        return;
    STimelineViewElements& elements = GetElementsHost()->GetView();
    if (const SDragDropContainer* container = SDragDropContainer::FromVar(source.description))
        elements.DropAt(SPoint(0, source.localPosition.y), ConvertKeyFlags(juce::ModifierKeys::getCurrentModifiers()),
                        *container);
    // Reached also when the description holds no container, so a preview shown by DragOver is
    // ended either way.
    elements.EndDrag();
}
