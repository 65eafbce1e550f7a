/*
 * Makes a private copy of a track tree, thins it to the elements one export needs and gathers the
 * time span they cover. The constructor does all the work, one group or audio track at a time:
 * selection is passed down to the layers, the track itself is thinned, layer elements lost by that
 * are put back, and the layers are thinned last. KeepElements thins a single track and adds to the
 * shared range and count, so both are final only when the constructor has ended.
 */
#include "SExportTrackCopy.h"

#include "SElementBase.h"
#include "SSeqElementVantrel.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Both the selection pass and the thinning ask for this mask, so elements of other kinds are
// neither counted nor detached.
constexpr uint32_t kCopyAudioElements =
    SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement;
// The start of a range that holds nothing yet: later than any element.
const STime kNothingYet(10000000.0);

} // namespace

SExportTrackCopy::SExportTrackCopy(SSeqTrack& root, uint32_t options)
    : m_pCopy(boost::dynamic_pointer_cast<SSeqTrack>(root.MakeCopy())), m_Range(kNothingYet, STime(0.0))
{
    // A failed copy ends here with the count still 0: GetTrack gives null and IsEmpty is true.
    if (!m_pCopy)
        return;
    SSeqTrackBaseVector children;
    m_pCopy->GetChildTracks(children, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack,
                            false);
    for (const SSeqTrackBasePtr& childBase : children) {
        const auto child = boost::dynamic_pointer_cast<SSeqTrack>(childBase);
        if (!child)
            continue;
        // Stays empty for a plain audio track, which turns the layer loops below into no-ops.
        SSeqTrackBaseVector layers;
        if (child->IsUsage(SSeqTrackBase::kUsageGroup))
            child->GetChildTracks(layers, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack, false);
        // The layer elements under a selected group element go with it.
        SElementVector elements;
        child->GetElements(elements, kCopyAudioElements, SElementBase::kAnyElement);
        for (const SElementPtr& element : elements) {
            if (!element->IsSelected())
                continue;
            for (const SSeqTrackBasePtr& layer : layers) {
                SElementVector layerElements;
                layer->GetElements(layerElements, kCopyAudioElements, SElementBase::kAnyElement);
                // Both bounds are inclusive and the whole layer element must fit: a selected
                // element from 10 to 20 selects layer elements at 10-12 and 18-20, but not one at
                // 19-21.
                for (const SElementPtr& layerElement : layerElements)
                    if (layerElement->GetStart() >= element->GetStart() && layerElement->GetEnd() <= element->GetEnd())
                        layerElement->SetSelected(true);
            }
        }
        // Detaching a group element clears the layers under it, selected
        // layer elements too: those the user picked go back in their place.
        std::vector<std::pair<SSeqTrackEdit*, SElementPtr>> pickedLayerElements;
        // The picks must be noted after selection was passed down and before the group track is
        // thinned. Without kOnlySelected nothing is detached, so there is nothing to remember.
        if (options & kOnlySelected)
            for (const SSeqTrackBasePtr& layerBase : layers)
                if (auto* layer = dynamic_cast<SSeqTrackEdit*>(layerBase.get())) {
                    SElementVector layerElements;
                    layer->GetElements(layerElements, kCopyAudioElements, SElementBase::kAnyElement);
                    for (const SElementPtr& layerElement : layerElements)
                        if (layerElement->IsSelected())
                            pickedLayerElements.emplace_back(layer, layerElement);
                }
        m_Kept += KeepElements(*child, options);
        for (const auto& [layer, element] : pickedLayerElements)
            if (element->GetTrack() != layer) {
                // Start and length are read before the element is added again, so that a length
                // changed by AddElement can be noticed and restored.
                const STime start = element->GetStart();
                const STime length = element->GetLength();
                layer->AddElement(element, start);
                if (element->GetLength() != length)
                    element->SetLength(length);
            }
        // Layers come after the put-back, since KeepElements counts and builds clips from what the
        // layer holds at that moment.
        for (const SSeqTrackBasePtr& layerBase : layers)
            if (const auto layer = boost::dynamic_pointer_cast<SSeqTrackEdit>(layerBase))
                m_Kept += KeepElements(*layer, options);
    }
    // With nothing kept, the range would still run from 10000000 back to 0.
    if (m_Kept == 0)
        m_Range = SRangeTime(STime(0.0), STime(0.0));
}

uint32_t SExportTrackCopy::KeepElements(SSeqTrackEdit& track, uint32_t options)
{
    // The loop walks its own list, so detaching elements from the track does not disturb it.
    SElementVector elements;
    track.GetElements(elements, kCopyAudioElements, SElementBase::kAnyElement);
    uint32_t kept = 0;
    for (const SElementPtr& element : elements) {
        if ((options & kOnlySelected) && !element->IsSelected()) {
            track.DetachElement(element);
            continue;
        }
        if (options & kTimingControl) {
            if (auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get())) {
                // Timing control is switched on before the particles are generated, so that the
                // new ones are made under it.
                vantrel->SetTimingControlEnabled(true);
                vantrel->SetParticlesDirty();
                vantrel->GenerateParticles();
            }
        }
        // The first kept element replaces both starting values: elements at 4-9 and then 2-6 give
        // 4-9 and then 2-9. Detached elements never get here.
        m_Range.SetStart(std::min(m_Range.GetStart(), element->GetStart()));
        m_Range.SetEnd(std::max(m_Range.GetEnd(), element->GetEnd()));
        ++kept;
    }
    // The engine plays the clip vector: it must hold only what was kept.
    track.BuildSoundClipVector();
    return kept;
}
