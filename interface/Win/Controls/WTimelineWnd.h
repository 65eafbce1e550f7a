// WTimelineWnd: a window that hosts a timeline view (STimelineView). The
// view's content is drawn by an inner host component as wide as the
// timeline, seen through a viewport that fills the window, so the timeline
// scrolls: PutPosInView and PutTimeInView bring a position into sight (at
// the pin given), and the scroll bars move it too. The mouse goes to the
// view's handlers with the window's key flags (ConvertKeyFlags); a press
// also gives the parent the keyboard focus.
//
// Positions are pixels of the timeline; the view rectangle is the part of
// the timeline in sight. Message thread only.
#pragma once

#include "SBitFlags.h"
#include "SRangeTime.h"
#include "STimelineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class WTimelineWnd : public juce::Component {
public:
    enum ePinPosition : long { kPinLeft = -3, kPinRight = -2, kPinCentre = -1 };
    // The right pin stands this many pixels inside the view's right edge.
    static constexpr long kPinRightMargin = 10;
    // The mouse's key flags as the window system gives them.
    enum eKeyFlag : uint32_t { kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8 };

    WTimelineWnd();
    ~WTimelineWnd() override;

    // Places the window in the parent and initialises the view.
    void OnCreate(juce::Component* parent, const juce::Rectangle<int>& bounds);

    static SBitFlags ConvertKeyFlags(uint32_t flags);
    static uint32_t KeyFlagsOf(const juce::ModifierKeys& mods);

    SRect GetViewRect() const;
    long GetViewWidth() const { return GetViewRect().Width(); }
    long GetViewHeight() const { return GetViewRect().Height(); }
    long GetViewLeftPos() const { return GetViewRect().Left(); }
    long GetViewRightPos() const { return GetViewRect().Left() + GetViewRect().Width(); }
    // pos less the view's left, -1 when it lies outside the view.
    long GetPosPositionInView(long pos) const;
    bool IsPosInView(long pos) const { return GetPosPositionInView(pos) >= 0; }
    bool IsStartInView() const { return IsPosInView(0); }
    bool IsTimeInView(const STime& t) const { return IsPosInView(m_View.TimeToPos(t)); }
    long GetPosAtPinPosition(long pin) const;
    bool IsEndInView() const;
    // Scrolls so that the position stands at the pin (left, centre, right,
    // or that many pixels from the left). With the left pin: whether the
    // position lay outside the view before; otherwise true.
    bool PutPosInView(long pos, long pin, bool redraw);
    bool PutTimeInView(const STime& t, long pin, bool redraw);

    STime GetScale() const { return m_View.GetScale(); }
    bool SetScale(const STime& scale);
    long GetZoom() const { return long(m_View.GetZoomValue()); }
    bool SetZoom(long zoom);
    // The range fills the window's width, then the zoom steps out by one.
    void ZoomToRange(const SRangeTime& range);
    void ZoomToAll();
    void Refresh();
    STimelineView& GetTimeline() { return m_View; }
    juce::Viewport& GetViewport() { return m_Viewport; }

    void resized() override;
    void enablementChanged() override { Refresh(); }

private:
    class Host;
    void UpdateContent();
    // Where the pin stands from the view's left edge (a number that is no
    // named pin is itself the distance).
    long GetPinOffset(long pin) const;

    STimelineView m_View;
    juce::Viewport m_Viewport;
    std::unique_ptr<Host> m_pHost;
};
