// STrackLabelItem: the header of one track, with its enable (mute), solo and
// lock buttons. Each button click becomes one named undo step through the
// document's view controller; the buttons follow the track's state when the
// track changes. The header background shows selection and dragging; the
// layer-mix icon beside the buttons is redrawn when the playhead crosses a
// pixel or the track's volume or elements change.
//
// The enable button is on while the track is muted: its state is always the
// opposite of the track's enabled flag. Abstract: each header class gives
// its edge lines. Interface thread only.
#pragma once

#include "SStandardButton.h"
#include "STime.h"
#include "STimelineLabelItem.h"

#include <cstdint>

class STrackLabelItem : public STimelineLabelItem {
public:
    // Columns of the buttons from the header's left; they are 18 x 18 and
    // centred on the header's rows.
    static constexpr int32_t kButtonSize = 18;
    static constexpr int32_t kSoloLeft = 74;
    static constexpr int32_t kEnableLeft = 97;
    static constexpr int32_t kLockLeft = 120;

    STrackLabelItem() = default;

    // Makes the three buttons (hidden until the header is placed), then the
    // base initialisation, then sets the buttons from the track.
    void Initialize() override;
    // Hides the buttons; true.
    bool PreDestroy() override;
    void SetShow(bool show) override;
    // Places the buttons on the header's rows and shows them with the header.
    void SetTop(int32_t top) override;
    // A button click (its type); false for a type that is not the header's.
    bool NotifyChange(uint32_t buttonType) override;
    // Button states and the icon for changes of the header's own track or of
    // its volume track; then the base reaction.
    bool OnTrackChanged(const SSeqTrackBase* track, uint32_t flags) override;
    // With fromLayer, a layer header's bottom edge resizes only when it is
    // its group's last layer.
    bool IsResizeEdgeOf(const STimelineLabelItem* header, bool fromLayer) const override;
    // The header background.
    void DrawContent(SDraw& d, const SRect& area) const override;

    // Fills the area with the header background: dragged, selected or plain.
    virtual void DrawLabelBackground(SDraw& d, const SRect& area) const;
    // Whether the header is the last shown layer of this (group) header.
    virtual bool IsLastSubItem(const STimelineLabelItem* /*header*/) const { return true; }
    // Redraws the layer-mix icon and that of the parent group; with all a
    // group also redraws its shown layers'.
    virtual void RefreshLayerMix(bool all);

    // The layer-mix icon (and level box) of a header rectangle: 18 x 18
    // pixels from left + 33 and from the centre - 9.
    static void GetLayerMixRect(const SRect& header, SRect& icon);
    // The time the icon and the level line show; the icon is redrawn only
    // when the playhead's column changes.
    void SetPlayheadTime(const STime& time);
    const STime& GetPlayheadTime() const { return m_PlayheadTime; }
    // Expanded: the stored track height (5 more when that equals the
    // collapsed height); collapsed: the collapsed height. Both views follow,
    // and the view settings keep the state.
    void SetExpanded(bool expanded);
    // The header is taller than its collapsed height.
    bool IsAboveCollapsedHeight() const { return GetHeight() > GetCollapsedHeight(); }

    const SStandardButton& GetEnableButton() const { return m_EnableButton; }
    const SStandardButton& GetSoloButton() const { return m_SoloButton; }
    const SStandardButton& GetLockButton() const { return m_LockButton; }
    const SSeqTrackBasePtr& GetVolumeTrack() const { return m_VolumeTrack; }

protected:
    // A button's rectangle: size x size from left + offset, centred on the header.
    SRect ButtonRect(int32_t left, int32_t size) const;
    // Sets the three buttons from the track.
    void UpdateButtons();

private:
    SStandardButton m_EnableButton;
    SStandardButton m_SoloButton;
    SStandardButton m_LockButton;
    STime m_PlayheadTime;
    // The playhead's column when the icon was last redrawn.
    int32_t m_LastRefreshX = -1;
    SSeqTrackBasePtr m_VolumeTrack;
};
