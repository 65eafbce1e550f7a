// SStorePreviewItem: the one lane of the clip preview: the element that the
// store panel auditions, drawn as a span with its waveform, the marks of its
// blocks and its name, 145 rows tall.
//
// The element comes from the preview project's track changes: the element of
// the store's short preview of a cue, or the element of the cue's own track
// (the group track of a multi-layer cue, the audio track of a single-layer
// one). Marks need more than 50 pixels of element, the name more than 35.
// Colours are the timeline colour table's entries 42, 45, 49, 51 and 52.
// Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SProjectMessageListener.h"
#include "STimelineItemScale.h"

#include <cstdint>

class SProjectController;

class SStorePreviewItem : public STimelineItemScale, public SProjectMessageListener {
public:
    static constexpr int32_t kHeight = 145;
    // The widest element without marks, and without a name.
    static constexpr int32_t kMarksMinWidth = 50;
    static constexpr int32_t kNameMinWidth = 35;

    SStorePreviewItem();
    ~SStorePreviewItem() override = default;

    void Initialize() override;
    void DrawBack(SDraw& d, const SRect& clip) const override;

    // Shows the element (empty: nothing) and redraws.
    void ShowElement(const SElementPtr& element);
    const SElementPtr& GetElement() const { return m_pElement; }
    bool GetShowWave() const { return m_bShowWave; }
    // The x of every block mark the last drawing placed, in particle order.
    const std::vector<int32_t>& GetDrawnMarks() const { return m_DrawnMarks; }
    bool WasNameDrawn() const { return m_bNameDrawn; }

protected:
    bool OnWaveDataLoaded(SSoundFile* file) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;
    bool OnShowWaveData() override;

private:
    SProjectController* PreviewProject() const;
    // Draws the block marks into the element's rectangle; the left offset
    // grows by each start and vantrel mark.
    void DrawMarks(SDraw& d, const SRect& element, const SRect& clip, int32_t& offset) const;

    SElementPtr m_pElement;
    bool m_bShowWave = true;
    mutable std::vector<int32_t> m_DrawnMarks;
    mutable bool m_bNameDrawn = false;
};
