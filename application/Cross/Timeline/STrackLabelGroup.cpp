/*
 * Shows and hides the layer tracks of a group beneath its header, and passes sizing, ordering and
 * repainting on to them while they are shown. The expand button's state is the switch that
 * AreLayersShown reads. The first expansion builds the pairs from the child tracks; later ones put
 * back the pairs kept in m_Layers. A layer can itself be a group, so going in and out of the views
 * recurses through inner groups that are open. Layers are placed as a chain, each behind the last
 * header placed before it.
 */
#include "STrackLabelGroup.h"

#include "SAudioLabelItem.h"
#include "SBitFlags.h"
#include "SDraw.h"
#include "SLayerMix.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SStringPak.h"
#include "SText.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineView.h"
#include "STrackItemPairs.h"
#include "SViewExtras.h"
#include "SVolumeConv.h"

#include <algorithm>
#include <memory>

namespace {
// The fader position that fills a row of the icon: a gain of 2.
constexpr double kTrackLabelGroupFullScale = 1.41;
// Rows the icon shows at least.
constexpr int32_t kTrackLabelGroupMixRows = 9;
} // namespace

STrackLabelGroup::STrackLabelGroup()
{
    SetTag(kKind);
}

STrackLabelGroup::~STrackLabelGroup()
{
    // Layers still in a view (the view is being torn down without
    // PreDestroy) leave it first, so that only the list deletes them.
    for (STrackLabelItem* layer : m_Layers) {
        // Only the lanes are deleted by hand. The headers belong to m_Layers, which is destroyed
        // after this body and deletes them then.
        DeleteLane(layer);
        if (STimelineView* view = layer->GetTimeline(); view != nullptr && view->ExistsItem(layer))
            view->RemoveItem(layer, false);
    }
}

void STrackLabelGroup::DeleteLane(STimelineLabelItem* layer)
{
    STimelineElementItem* lane = layer->GetElementItem();
    // PreDestroy and the destructor can both reach the same layer. The first call clears its lane
    // pointer, so the second ends here.
    if (lane == nullptr)
        return;
    STimelineView* view = lane->GetTimeline();
    if (view != nullptr && view->ExistsItem(lane))
        view->RemoveItem(lane, false);
    delete lane; // clears the layer's lane pointer
}

void STrackLabelGroup::Initialize()
{
    std::unique_ptr<SStringPak> strings;
    if (SText* text = SText::Get())
        strings = text->GetStringPak("Cross\\Timeline\\STrackLabelGroup");
    m_ExpandButton.Init(this, SPoint(0, 0), false, SStandardButtonBase::kBtnExpand, "ExpandBtnOff", "ExpandBtnOn",
                        "ExpandBtnHotOff", "ExpandBtnHotOn");
    m_ExpandButton.SetVisible(false);
    m_ExpandButton.SetTooltip(strings ? strings->GetString("EXPAND_TRACKS") : SString(u"EXPAND_TRACKS"));
    STrackLabelItem::Initialize();
    // Comes last because expanding inserts the layers behind this header; Place has already put it
    // into its view by the time it is initialised.
    if (const SViewExtras* settings = GetViewSettings())
        ShowLayers(settings->ShowSubItems());
}

bool STrackLabelGroup::PreDestroy()
{
    for (STrackLabelItem* layer : m_Layers) {
        // A layer that is a group clears out its own layers here, before its own pair leaves the
        // views. The headers stay in m_Layers until the list goes.
        layer->PreDestroy();
        STrackItemPairs::Remove(layer, false);
        DeleteLane(layer);
    }
    m_ExpandButton.SetVisible(false);
    STrackLabelItem::PreDestroy();
    return true;
}

void STrackLabelGroup::SetShow(bool show)
{
    STrackLabelItem::SetShow(show);
    m_ExpandButton.SetVisible(show);
}

void STrackLabelGroup::SetTop(int32_t top)
{
    STrackLabelItem::SetTop(top);
    const SRect item = GetItemRect();
    // A 12 by 12 box centred on the row: with the item's left at 0 and its middle at 40 it is (15,
    // 34, 27, 46).
    m_ExpandButton.SetRect(SRect(item.Left() + 15, GetMiddle() - 6, item.Left() + 27, GetMiddle() + 6));
    m_ExpandButton.SetVisible(IsShown());
}

void STrackLabelGroup::StoreShowLayers(bool show)
{
    if (SViewExtras* settings = GetViewSettings())
        settings->SetShowSubItems(show);
}

bool STrackLabelGroup::NotifyChange(uint32_t buttonType)
{
    if (buttonType != SStandardButtonBase::kBtnExpand)
        return STrackLabelItem::NotifyChange(buttonType);
    // The button has already switched when this is called, so its state is the wanted one.
    if (m_ExpandButton.GetState())
        ExpandLayers();
    else
        CollapseLayers();
    if (STimelineView* view = GetTimeline())
        view->Invalidate();
    // The state is read again because ExpandLayers turns the button off when the track has no
    // children, and that result is the one to store.
    StoreShowLayers(m_ExpandButton.GetState());
    return true;
}

void STrackLabelGroup::ShowLayers(bool show)
{
    if (m_ExpandButton.GetState() == show)
        return;
    // Must precede ExpandLayers, which may turn the button back off; set afterwards, it would mark
    // a group without children as open.
    m_ExpandButton.SetState(show);
    StoreShowLayers(show);
    if (show)
        ExpandLayers();
    else
        CollapseLayers();
    if (STimelineView* view = GetTimeline())
        view->Invalidate();
}

bool STrackLabelGroup::ExpandLayers()
{
    STimelineView* headers = GetTimeline();
    STimelineView* lanes = GetElementItem() != nullptr ? GetElementItem()->GetTimeline() : nullptr;
    // A filled list means the pairs were made earlier. They are put back in list order and the
    // child tracks are not asked for again.
    if (!m_Layers.empty()) {
        STimelineLabelItem* previous = this;
        for (STrackLabelItem* layer : m_Layers)
            previous = PutBackAfter(layer, previous);
        RelayoutViews(true);
        return true;
    }
    SSeqTrackBaseVector children;
    if (const auto* track = dynamic_cast<const SSeqTrack*>(GetTrack().get()))
        track->GetChildTracks(children, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                              SSeqTrackBase::kAnyTrack, false);
    if (children.empty()) {
        m_ExpandButton.SetState(false);
        StoreShowLayers(false);
        return true;
    }
    STimelineLabelItem* previous = this;
    for (const SSeqTrackBasePtr& child : children) {
        // A group child gets another header of this class, which can hold layers of its own.
        const int32_t kind = child->IsUsage(SSeqTrackBase::kUsageGroup) ? kKind : SAudioLabelItem::kKind;
        STimelineLabelItem* made = STrackItemPairs::Create(child, kind, STrackItemPairs::kAfter, previous, headers,
                                                           lanes, GetProjectController());
        auto* layer = dynamic_cast<STrackLabelItem*>(made);
        // Create returns null when either view is missing. Such a child is skipped, and the next
        // one still goes behind the last layer made.
        if (layer == nullptr)
            continue;
        layer->SetParentHeader(this);
        layer->SetTopLevel(false);
        layer->SetMovable(false);
        m_Layers.push_back(layer);
        // An inner group may have opened its own layers while it was initialised. If layer A is a
        // group showing A1 and A2, the next layer B has to go behind A2, not between A and A1.
        previous = layer->GetLastHeader();
    }
    if (!m_Layers.empty())
        RelayoutViews(true);
    return true;
}

bool STrackLabelGroup::CollapseLayers()
{
    // The button is left alone here: NotifyChange finds it already off, and ShowLayers sets it
    // before calling.
    for (STrackLabelItem* layer : m_Layers)
        TakeOutOfViews(layer);
    RelayoutViews(true);
    return true;
}

void STrackLabelGroup::TakeOutOfViews(STrackLabelItem* layer)
{
    // An inner group's button keeps its state although its layers leave the views, so PutBackAfter
    // can later restore the same tree.
    if (auto* group = dynamic_cast<STrackLabelGroup*>(layer); group != nullptr && group->AreLayersShown()) {
        for (STrackLabelItem* inner : group->m_Layers)
            TakeOutOfViews(inner);
    }
    STrackItemPairs::Remove(layer, true);
}

STimelineLabelItem* STrackLabelGroup::PutBackAfter(STrackLabelItem* layer, STimelineLabelItem* after)
{
    // The views are taken from the header in front, since the layer itself is in no view at this
    // point.
    STimelineView* headers = after->GetTimeline();
    STimelineView* lanes = after->GetElementItem() != nullptr ? after->GetElementItem()->GetTimeline() : nullptr;
    STrackItemPairs::Insert(layer, STrackItemPairs::kAfter, after, headers, lanes);
    STimelineLabelItem* last = layer;
    if (auto* group = dynamic_cast<STrackLabelGroup*>(layer); group != nullptr && group->AreLayersShown()) {
        for (STrackLabelItem* inner : group->m_Layers)
            last = PutBackAfter(inner, last);
    }
    return last;
}

bool STrackLabelGroup::IsResizeEdgeOf(const STimelineLabelItem* header, bool /*fromLayer*/) const
{
    if (!AreLayersShown())
        return true;
    return !m_Layers.empty() && header == m_Layers.back();
}

void STrackLabelGroup::ResizeTo(int32_t height, bool all)
{
    STrackLabelItem::ResizeTo(height, all);
    if (all && AreLayersShown()) {
        // A layer that is an open group hands the height on to its own layers in the same way.
        for (STrackLabelItem* layer : m_Layers)
            layer->ResizeTo(height, all);
    }
}

bool STrackLabelGroup::Contains(const STimelineLabelItem* header) const
{
    if (header == this)
        return true;
    // Looks at direct layers only; a header inside an inner group is not found here.
    return AreLayersShown() && std::find(m_Layers.begin(), m_Layers.end(), header) != m_Layers.end();
}

STimelineLabelItem* STrackLabelGroup::SyncElementItemPosition()
{
    STimelineLabelItem* previous = STrackLabelItem::SyncElementItemPosition();
    if (!AreLayersShown())
        return previous;
    STimelineView* headers = GetTimeline();
    for (STrackLabelItem* layer : m_Layers) {
        if (headers != nullptr) {
            // The layer is still listed at its old place, so it is taken out before it goes in
            // behind the previous header. Its own sync then moves its lane and returns the last
            // header of its subtree, which the next layer follows.
            headers->RemoveItem(layer, false);
            headers->InsertAfter(previous, layer);
        }
        previous = layer->SyncElementItemPosition();
    }
    return previous;
}

STimelineLabelItem* STrackLabelGroup::GetLastHeader()
{
    // A group whose layers are shown but all gone answers for itself, so
    // that whatever is placed after it lands right after its header.
    if (!AreLayersShown() || m_Layers.empty())
        return this;
    return m_Layers.back()->GetLastHeader();
}

void STrackLabelGroup::InvalidateAll()
{
    Invalidate();
    if (AreLayersShown()) {
        for (STrackLabelItem* layer : m_Layers)
            layer->InvalidateAll();
    }
}

void STrackLabelGroup::RemoveChild(STimelineLabelItem* header)
{
    if (!AreLayersShown())
        return;
    const auto it = std::find(m_Layers.begin(), m_Layers.end(), header);
    if (it == m_Layers.end())
        return;
    STrackLabelItem* layer = *it;
    DeleteLane(layer);
    layer->PreDestroy();
    // Comes last: the list owns the header, so the layer pointer must not be used after this.
    m_Layers.EraseAt(size_t(it - m_Layers.begin()));
}

void STrackLabelGroup::GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const
{
    const SRect r = GetItemRect();
    topFrom = r.Left();
    topTo = bottomTo = r.Right();
    bottomFrom = r.Left() + kStripWidth;
}

bool STrackLabelGroup::IsLastSubItem(const STimelineLabelItem* header) const
{
    const STimelineLabelItem* last = m_Layers.empty() ? nullptr : m_Layers.back();
    // This compares with the end of the list whether or not the layers are shown. With no layers,
    // only a null header matches.
    return header == last;
}

void STrackLabelGroup::RefreshLayerMix(bool all)
{
    STrackLabelItem::RefreshLayerMix(all);
    // Each layer reports back to this group with all set to false, which stops here. If that call
    // went down to the layers again, the two would call each other without end.
    if (all && AreLayersShown()) {
        for (STrackLabelItem* layer : m_Layers)
            layer->RefreshLayerMix(true);
    }
}

void STrackLabelGroup::DrawMiddle(SDraw& d, const SRect& clip) const
{
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    const SRect item = GetItemRect();
    const SRect count(item.Left() + 57, GetMiddle() - 8, item.Left() + 67, GetMiddle() + 8);
    const auto* track = dynamic_cast<const SSeqTrack*>(GetTrack().get());
    const SSoundFile* file = track != nullptr ? track->GetTrackExclusiveSoundFile() : nullptr;
    // The number is left out for a count of zero or without an exclusive sound file; the icon
    // below does not depend on it.
    if (count.Intersect(clip) && file != nullptr && file->NumberOfChildLayers() != 0) {
        d.DrawText(SString::Formatted(u"%u", uint32_t(file->NumberOfChildLayers())), count, colors->GetColor(37), 11,
                   GetNameAlignment(), false);
    }
    DrawLayerMix(d, clip);
}

void STrackLabelGroup::DrawLayerMix(SDraw& d, const SRect& clip) const
{
    auto* track = dynamic_cast<SSeqTrack*>(GetTrack().get());
    const STimelineColors* colors = STimelineColors::Get();
    if (track == nullptr || colors == nullptr)
        return;
    SRect icon;
    GetLayerMixRect(GetItemRect(), icon);
    if (!icon.Intersect(clip))
        return;
    SLayerMix mix;
    const uint32_t layers = track->GetLayerVolumeMixAtTime(mix, GetPlayheadTime());
    // Without layers at the playhead nothing is drawn, not even the empty rows.
    if (layers == 0)
        return;
    SBitFlags usage;
    track->GetLayerUsageUsageAtTime(usage, GetPlayheadTime());

    const int32_t width = icon.Right() - icon.Left();
    // Rows run upwards from the bottom, two pixels apart: an icon from 20 to 38 has its nine rows
    // at 37, 35 and so on up to 21.
    int32_t row = icon.Bottom() - 1;
    for (uint32_t i = 1; i <= layers; ++i, row -= 2) {
        // Layers count from 1, both in the mix and in the usage bits.
        const float position = SVolumeConv::GetDisplayFromActualScale(mix.GetLayerValue(i));
        // Rounds to whole pixels. With a width of 18, position 1.0 gives 18 / 1.41 + 0.5 = 13.27,
        // so 13 pixels; from left edge 100 the bar covers columns 100 to 112 and the rest 113 to
        // 117. A position above 1.41 is held at the full width.
        const int32_t bar = std::clamp(int32_t(double(position) * width / kTrackLabelGroupFullScale + 0.5), 0, width);
        if (bar > 0)
            d.Line(icon.Left(), row, icon.Left() + bar - 1, row, colors->GetColor(usage.IsBitSet(i) ? 41 : 40));
        if (bar < width)
            d.Line(icon.Left() + bar, row, icon.Right() - 1, row, colors->GetColor(39));
    }
    // Pads the icon to its minimum: 3 layers are followed by 6 empty rows.
    for (int32_t extra = int32_t(layers); extra < kTrackLabelGroupMixRows; ++extra, row -= 2)
        d.Line(icon.Left(), row, icon.Right() - 1, row, colors->GetColor(39));
}
