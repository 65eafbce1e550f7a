/*
 * Mouse input on the inner host goes to the timeline view with converted key flags, and drawing
 * comes back through the host's paint, clipped to the part that needs it. Scrolling is done by
 * moving the viewport over the host, so positions in sight are worked out from the viewport's view
 * area. Changes of scale, zoom or window size end in UpdateContent, which resizes the host to the
 * timeline and repaints. The view and the viewport both point to the host, which the window owns
 * and detaches before it goes.
 */
#include "WTimelineWnd.h"

#include "SDraw.h"
#include "SJuceTimelineViewBase.h"

#include <algorithm>

// The timeline's content, as large as the timeline, inside the viewport.
class WTimelineWnd::Host : public SJuceTimelineViewBase {
public:
    explicit Host(WTimelineWnd& owner) : m_Owner(owner) { setOpaque(true); }

    void UpdateContentSize(bool) override
    {
        const auto& viewport = m_Owner.m_Viewport;
        // The host is at least as high as the viewport, so a timeline 80 pixels high in a window
        // of 300 still gets a host of 300 that paints and takes the mouse over the whole height.
        // The width is kept at 1 or more for an empty timeline.
        setSize(std::max(1, int(m_Owner.m_View.GetTotalPixelWidth())),
                std::max(int(m_Owner.m_View.GetTimelineHeight()), viewport.getMaximumVisibleHeight()));
    }
    void paint(juce::Graphics& g) override
    {
        SDraw d(g);
        m_Owner.m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        const SBitFlags flags = WTimelineWnd::ConvertKeyFlags(KeyFlagsOf(e.mods));
        if (e.mods.isRightButtonDown())
            m_Owner.m_View.OnRButtonDown(SPoint(e.x, e.y), flags);
        else
            m_Owner.m_View.OnLButtonDown(SPoint(e.x, e.y), flags);
        if (auto* parent = m_Owner.getParentComponent())
            parent->grabKeyboardFocus();
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        // On a mouse-up JUCE still reports the button that was released, so the test below picks
        // the right handler.
        const SBitFlags flags = WTimelineWnd::ConvertKeyFlags(KeyFlagsOf(e.mods));
        if (e.mods.isRightButtonDown())
            m_Owner.m_View.OnRButtonUp(SPoint(e.x, e.y), flags);
        else
            m_Owner.m_View.OnLButtonUp(SPoint(e.x, e.y), flags);
    }
    void mouseDoubleClick(const juce::MouseEvent& e) override
    {
        m_Owner.m_View.OnLButtonDblClk(SPoint(e.x, e.y), WTimelineWnd::ConvertKeyFlags(KeyFlagsOf(e.mods)));
    }
    void mouseMove(const juce::MouseEvent& e) override
    {
        m_Owner.m_View.OnMouseMove(SPoint(e.x, e.y), WTimelineWnd::ConvertKeyFlags(KeyFlagsOf(e.mods)));
    }
    // JUCE sends drags instead of moves while a button is down; the view gets both as moves and
    // tells them apart by the button flags.
    void mouseDrag(const juce::MouseEvent& e) override { mouseMove(e); }

private:
    WTimelineWnd& m_Owner;
};

WTimelineWnd::WTimelineWnd() : m_pHost(std::make_unique<Host>(*this))
{
    setName("TimelineWnd");
    setMouseCursor(juce::MouseCursor::NormalCursor);
    m_View.SetView(m_pHost.get());
    // False leaves ownership with m_pHost; the viewport must not delete the host.
    m_Viewport.setViewedComponent(m_pHost.get(), false);
    addAndMakeVisible(m_Viewport);
}

WTimelineWnd::~WTimelineWnd()
{
    // m_pHost is declared last and so destroyed first; without these calls the view would keep a
    // pointer to a deleted host while it is destroyed itself.
    m_View.SetView(nullptr);
    m_Viewport.setViewedComponent(nullptr, false);
}

void WTimelineWnd::OnCreate(juce::Component* parent, const juce::Rectangle<int>& bounds)
{
    if (parent != nullptr)
        parent->addAndMakeVisible(this);
    setBounds(bounds);
    m_View.Initialize();
    // setBounds may have sized the host already, but before the view was initialised, so the size
    // is taken again here.
    UpdateContent();
}

SBitFlags WTimelineWnd::ConvertKeyFlags(uint32_t flags)
{
    // The timeline's key flag bits, but Ctrl sets only its first one (no
    // second and third Ctrl bits, no Ctrl-with-Shift bit).
    SBitFlags bits;
    if ((flags & kMkControl) != 0)
        bits.SetBit(SJuceTimelineViewBase::kKeyFlagCtrl, true);
    if ((flags & kMkShift) != 0)
        bits.SetBit(SJuceTimelineViewBase::kKeyFlagShift, true);
    if ((flags & kMkLButton) != 0)
        bits.SetBit(SJuceTimelineViewBase::kKeyFlagLeftButton, true);
    if ((flags & kMkRButton) != 0)
        bits.SetBit(SJuceTimelineViewBase::kKeyFlagRightButton, true);
    return bits;
}

uint32_t WTimelineWnd::KeyFlagsOf(const juce::ModifierKeys& mods)
{
    // Left button with Shift gives 0x1 | 0x4 = 0x5, which ConvertKeyFlags turns into the
    // left-button and Shift bits.
    uint32_t flags = 0;
    if (mods.isLeftButtonDown())
        flags |= kMkLButton;
    if (mods.isRightButtonDown())
        flags |= kMkRButton;
    if (mods.isShiftDown())
        flags |= kMkShift;
    if (mods.isCtrlDown())
        flags |= kMkControl;
    return flags;
}

SRect WTimelineWnd::GetViewRect() const
{
    return SDraw::SRectFromJuce(m_Viewport.getViewArea());
}

long WTimelineWnd::GetPosPositionInView(long pos) const
{
    const long inView = pos - GetViewLeftPos();
    // Both edges count as inside: with the view's left at 100 and a width of 400, 100 gives 0, 500
    // gives 400 and 501 gives -1.
    return inView < 0 || inView > GetViewWidth() ? -1 : inView;
}

long WTimelineWnd::GetPinOffset(long pin) const
{
    // In a view 400 wide the left, centre and right pins give 0, 200 and 390; a pin of 25 gives
    // 25.
    switch (pin) {
    case kPinLeft:
        return 0;
    case kPinCentre:
        return GetViewWidth() / 2;
    case kPinRight:
        return GetViewWidth() - kPinRightMargin;
    default:
        return pin;
    }
}

long WTimelineWnd::GetPosAtPinPosition(long pin) const
{
    // Unlike in GetPinOffset, a number that is no named pin is taken as a timeline position and
    // returned unchanged.
    const bool named = pin == kPinLeft || pin == kPinCentre || pin == kPinRight;
    return named ? GetViewLeftPos() + GetPinOffset(pin) : pin;
}

bool WTimelineWnd::IsEndInView() const
{
    return m_View.GetTotalPixelWidth() <= GetViewRightPos();
}

bool WTimelineWnd::PutPosInView(long pos, long pin, bool redraw)
{
    // This has to be read before the scroll, which changes the answer.
    const bool outside = !IsPosInView(pos);
    // Centring 1000 in a view 400 wide puts the left edge at 800; centring 100 would give -100 and
    // is held at 0, so the position then stands left of the pin.
    m_Viewport.setViewPosition(int(std::max(0L, pos - GetPinOffset(pin))), m_Viewport.getViewPositionY());
    if (redraw)
        Refresh();
    return pin == kPinLeft ? outside : true;
}

bool WTimelineWnd::PutTimeInView(const STime& t, long pin, bool redraw)
{
    return PutPosInView(m_View.TimeToPos(t), pin, redraw);
}

bool WTimelineWnd::SetScale(const STime& scale)
{
    const bool set = m_View.SetScale(scale);
    UpdateContent();
    return set;
}

bool WTimelineWnd::SetZoom(long zoom)
{
    // A negative zoom is refused before the cast, which would turn it into a huge unsigned value.
    const bool set = zoom >= 0 && m_View.SetZoomValue(uint32_t(zoom));
    UpdateContent();
    return set;
}

void WTimelineWnd::ZoomToRange(const SRangeTime& range)
{
    // The range across the window's width (the drawing scale's own view
    // dimension is not this window's), then one zoom step further out.
    const int width = std::max(1, m_Viewport.getMaximumVisibleWidth());
    // 100 s over 500 pixels gives 0.2 s per pixel. The view's own SetScale is called, so the
    // content is updated once, after the zoom step.
    m_View.SetScale((range.GetEnd() - range.GetStart()) / STime(double(width)));
    m_View.DecrementZoomValue(1);
    UpdateContent();
}

void WTimelineWnd::ZoomToAll()
{
    ZoomToRange(SRangeTime(m_View.GetMaxStartTime(), m_View.GetMaxEndTime()));
}

void WTimelineWnd::Refresh()
{
    repaint();
    m_pHost->repaint();
}

void WTimelineWnd::UpdateContent()
{
    m_pHost->UpdateContentSize(false);
    Refresh();
}

void WTimelineWnd::resized()
{
    // The viewport comes first, because the host's height is derived from the viewport's visible
    // height.
    m_Viewport.setBounds(getLocalBounds());
    UpdateContent();
}
