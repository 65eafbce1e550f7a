/*
 * Draws a progress bar with a multi-colour gradient, optional text and a "snake" mode in which a
 * short piece travels along the bar. The setters store state and ask for a repaint; paint turns
 * the position into pixels. Until the last step all drawing works with spans one unit high whose x
 * is the distance along the bar, and ConvertToReal alone turns them into rectangles for
 * horizontal, vertical and reversed bars. In snake mode every position change goes through
 * SetSnakePos, which moves both ends and turns the direction at the end of a run.
 */
#include "CProgressCtrlX.h"

#include "CMemDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

juce::Colour CProgressCtrlX::SystemColor(eSystemColor name)
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    switch (name) {
    case kColorActiveCaption:
    case kColorGradientActiveCaption:
        return look.findColour(juce::ProgressBar::foregroundColourId);
    case kColorBtnFace:
        // Made opaque because this is the default background and the constructor declares the
        // component opaque.
        return look.findColour(juce::ProgressBar::backgroundColourId).withAlpha(1.0f);
    case kColorCaptionText:
        return look.findColour(juce::TextButton::textColourOnId);
    case kColorBtnText:
        return look.findColour(juce::TextButton::textColourOffId);
    }
    return juce::Colours::black;
}

CProgressCtrlX::CProgressCtrlX()
    : m_Colors{SystemColor(kColorActiveCaption), SystemColor(kColorGradientActiveCaption)},
      m_BkColor(SystemColor(kColorBtnFace)), m_TextColor(SystemColor(kColorCaptionText)),
      m_TextColorOnBk(SystemColor(kColorBtnText))
{
    // JUCE then skips painting what lies behind, so paint has to cover the whole bounds, including
    // the borders.
    setOpaque(true);
}

void CProgressCtrlX::SetRange(int lower, int upper)
{
    m_Lower = lower;
    m_Upper = upper;
    // The old position is fitted to the new range, since paint leaves out bar and text for a
    // position outside it.
    m_Pos = ClampToRange(m_Pos);
    repaint();
}

void CProgressCtrlX::GetRange(int& lower, int& upper) const
{
    lower = m_Lower;
    upper = m_Upper;
}

int CProgressCtrlX::SetPos(int pos)
{
    int old = m_Pos;
    if (GetSnake()) {
        SetSnakePos(old, pos, false);
        return old;
    }
    m_Pos = ClampToRange(pos);
    repaint();
    return old;
}

int CProgressCtrlX::OffsetPos(int delta)
{
    int old = m_Pos;
    if (GetSnake()) {
        SetSnakePos(old, delta, true);
        return old;
    }
    m_Pos = ClampToRange(m_Pos + delta);
    repaint();
    return old;
}

int CProgressCtrlX::StepIt()
{
    int old = m_Pos;
    if (GetSnake()) {
        SetSnakePos(old, m_Step, true);
        return old;
    }
    int next = m_Pos + m_Step;
    // Passing the upper end carries the excess over: in 0 to 100, position 95 and step 10 give 5.
    // Landing exactly on 100 stays there until the next step. A negative step does not wrap round
    // at the lower end.
    if (next > m_Upper)
        next = m_Lower + (next - m_Upper);
    m_Pos = ClampToRange(next);
    repaint();
    return old;
}

int CProgressCtrlX::SetStep(int step)
{
    const int old = m_Step;
    m_Step = step;
    return old;
}

void CProgressCtrlX::ModifyStyle(uint32_t remove, uint32_t add)
{
    // Removal comes first, so a bit named in both arguments ends up set.
    m_Style = (m_Style & ~remove) | add;
    repaint();
}

void CProgressCtrlX::SetStyleBit(uint32_t bit, bool on)
{
    ModifyStyle(on ? 0 : bit, on ? bit : 0);
}

void CProgressCtrlX::SetWindowText(const juce::String& text)
{
    m_WindowText = text;
    repaint();
}

void CProgressCtrlX::SetTextFont(const juce::Font& font)
{
    m_Font = font;
    repaint();
}

void CProgressCtrlX::GetGradientColors(juce::Colour& start, juce::Colour& end) const
{
    start = m_Colors.empty() ? juce::Colour() : m_Colors.front();
    // With one colour the end equals the start; with more than two this is the second colour, not
    // the last.
    end = m_Colors.size() < 2 ? start : m_Colors[1];
}

void CProgressCtrlX::SetGradientColorsX(const std::vector<juce::Colour>& colours)
{
    m_Colors = colours;
    repaint();
}

void CProgressCtrlX::SetBarBrush(const juce::FillType* brush)
{
    // Only the pointer is kept, so the caller's brush must stay alive while it is set. Null brings
    // the gradient back.
    m_pBarBrush = brush;
    repaint();
}

void CProgressCtrlX::SetBkBrush(const juce::FillType* brush)
{
    m_pBkBrush = brush;
    repaint();
}

void CProgressCtrlX::SetBkColor(juce::Colour colour)
{
    m_BkColor = colour;
    repaint();
}

void CProgressCtrlX::SetTextColor(juce::Colour text, std::optional<juce::Colour> textOnBk)
{
    m_TextColor = text;
    // Without a second colour both become equal, which lets DrawTextW draw the text in a single
    // pass.
    m_TextColorOnBk = textOnBk.value_or(text);
    repaint();
}

void CProgressCtrlX::SetBorders(const juce::BorderSize<int>& borders)
{
    m_Borders = borders;
    repaint();
}

void CProgressCtrlX::SetShowPercent(bool show)
{
    if (show)
        SetTextFormat("%d%%", kStyleShowPercent);
    else
        HideText();
}

void CProgressCtrlX::SetTextFormat(const juce::String& format, uint32_t flags)
{
    if (format.isEmpty() || (flags & kStyleTextFormatMask) == 0) {
        HideText();
        return;
    }
    // Only the text bits of flags are taken over; other style bits passed in have no effect.
    m_Style = (m_Style & ~kStyleTextFormatMask) | (flags & kStyleTextFormatMask);
    m_WindowText = format;
    repaint();
}

void CProgressCtrlX::HideText()
{
    m_Style &= ~kStyleTextFormatMask;
    m_WindowText.clear();
    repaint();
}

void CProgressCtrlX::SetSnake(bool on)
{
    // The rubber bar bit goes with the snake so that the whole gradient fits into the moving
    // piece. Switching the snake off clears that bit too, even if it was set separately before.
    SetStyleBit(kStyleSnake | kStyleRubberBar, on);
    if (!on)
        m_SnakePos = 0;
}

uint32_t CProgressCtrlX::SetBarColor(juce::Colour colour, std::optional<juce::Colour> second)
{
    SetGradientColors(colour, second.value_or(colour));
    // The result is this constant, not the colour that was replaced.
    return kColorDefault;
}

uint32_t CProgressCtrlX::SetBkColorMessage(juce::Colour colour)
{
    SetBkColor(colour);
    return kColorDefault;
}

juce::String CProgressCtrlX::FormatText() const
{
    const uint32_t field = m_Style & kStyleTextFormatMask;
    if (field == 0)
        return {};
    const bool position = (field & kStyleShowPosition) != 0;
    int value = m_Pos;
    // With range 50 to 250 and position 100 this gives 50 * 100 / 200 = 25. The 64-bit arithmetic
    // keeps wide ranges from overflowing, the division drops fractions, and an empty range reads
    // as 0.
    if (!position)
        value = m_Upper > m_Lower ? int((int64_t(m_Pos) - m_Lower) * 100 / (int64_t(m_Upper) - m_Lower)) : 0;
    const juce::String format = m_WindowText.isNotEmpty() ? m_WindowText : juce::String(position ? "%d" : "%d%%");
    // Only %d (the value) and %% are conversions; anything else is shown as it stands.
    juce::String text;
    // For a value of 25, "%d%%" becomes "25%". A lone "%" at the end is copied, because the length
    // is tested before looking at the next character.
    for (int i = 0; i < format.length(); ++i) {
        const juce::juce_wchar c = format[i];
        if (c == '%' && i + 1 < format.length() && (format[i + 1] == 'd' || format[i + 1] == '%')) {
            text << (format[i + 1] == 'd' ? juce::String(value) : juce::String("%"));
            ++i;
        } else {
            text << juce::String::charToString(c);
        }
    }
    return text;
}

juce::Rectangle<int> CProgressCtrlX::ConvertToReal(const CDrawInfo& info, const juce::Rectangle<int>& span) const
{
    const auto& client = info.client;
    const bool reverse = (info.style & kStyleReverse) != 0;
    if ((info.style & kStyleVertical) != 0) {
        // Measured from the bottom (from the top when reversed).
        const int top = reverse ? client.getY() + span.getX() : client.getBottom() - span.getRight();
        return {client.getX(), top, client.getWidth(), span.getWidth()};
    }
    // In a client area 100 wide starting at x = 5, the span 0 to 30 starts at 5, or at 75 when
    // reversed.
    const int left = reverse ? client.getRight() - span.getRight() : client.getX() + span.getX();
    return {left, client.getY(), span.getWidth(), client.getHeight()};
}

void CProgressCtrlX::paint(juce::Graphics& target)
{
    // The image reaches the target when this object ends, so the early return below still shows
    // the background.
    CMemDC memory(target, getLocalBounds());
    juce::Graphics& g = memory.Get();
    if (m_pBkBrush != nullptr) {
        g.setFillType(*m_pBkBrush);
        g.fillRect(getLocalBounds());
    } else {
        g.fillAll(m_BkColor);
    }

    CDrawInfo info;
    info.dc = &g;
    info.style = m_Style;
    info.client = m_Borders.subtractedFrom(getLocalBounds());
    info.pos = m_Pos;
    info.lower = m_Lower;
    info.upper = m_Upper;
    if (!(m_Lower <= m_Pos && m_Pos <= m_Upper) || m_Upper <= m_Lower)
        return;
    const bool vertical = (m_Style & kStyleVertical) != 0;
    const int length = vertical ? info.client.getHeight() : info.client.getWidth();
    const double span = double(m_Upper - m_Lower);
    // On a bar 200 pixels long with range 0 to 100, position 25 ends at pixel 50. A snake starts
    // at m_SnakePos on the same scale, any other bar at 0.
    const int end = int(double(m_Pos - m_Lower) * length / span);
    const int start = GetSnake() ? int(double(m_SnakePos - m_Lower) * length / span) : 0;
    const juce::Rectangle<int> bar(start, 0, std::max(0, end - start), 1);
    const juce::Rectangle<int> full(0, 0, length, 1);

    if (m_pBarBrush != nullptr) {
        g.setFillType(*m_pBarBrush);
        g.fillRect(ConvertToReal(info, bar));
    } else if (!bar.isEmpty()) {
        // A rubber bar squeezes all colours into the filled part; otherwise the gradient spans the
        // full length and a growing bar uncovers more of it.
        DrawMultiGradient(info, GetRubberBar() ? bar : full, bar);
    }
    DrawTextW(info, full, bar);
}

void CProgressCtrlX::DrawMultiGradient(const CDrawInfo& info, const juce::Rectangle<int>& gradient,
                                       const juce::Rectangle<int>& clip)
{
    const size_t n = m_Colors.size();
    if (n == 0 || gradient.getWidth() <= 0)
        return;
    if (n == 1) {
        DrawGradient(info, gradient, clip, m_Colors[0], m_Colors[0]);
        return;
    }
    // Each pair of neighbouring colours shares one segment: three colours over 100 pixels give two
    // of 50. With a clip of 0 to 60 the first is drawn whole and the second from 50 to 60.
    const double width = double(gradient.getWidth()) / double(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const int left = gradient.getX() + int(double(i) * width);
        // The last segment ends at the gradient's own edge, so rounding leaves no gap there.
        const int right = i + 2 == n ? gradient.getRight() : gradient.getX() + int(double(i + 1) * width);
        const juce::Rectangle<int> segment(left, 0, right - left, 1);
        if (segment.getRight() <= clip.getX())
            continue;
        const int clipLeft = std::max(segment.getX(), clip.getX());
        const int clipRight = std::min(segment.getRight(), clip.getRight());
        // The unclipped segment is passed along with the clip, so a colour keeps its place however
        // far the bar reaches.
        if (clipRight > clipLeft)
            DrawGradient(info, segment, {clipLeft, 0, clipRight - clipLeft, 1}, m_Colors[i], m_Colors[i + 1]);
        if (segment.getRight() >= clip.getRight())
            break;
    }
}

void CProgressCtrlX::DrawGradient(const CDrawInfo& info, const juce::Rectangle<int>& gradient,
                                  const juce::Rectangle<int>& clip, juce::Colour start, juce::Colour end)
{
    const int dr = int(end.getRed()) - int(start.getRed());
    const int dg = int(end.getGreen()) - int(start.getGreen());
    const int db = int(end.getBlue()) - int(start.getBlue());
    // One band for each step of the component that changes most, but no more than there are
    // pixels, and at least one so that equal colours still fill. A red difference of 100 gives 40
    // bands over 40 pixels and 100 bands of 2 pixels over 200.
    int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    steps = std::max(1, std::min(steps, gradient.getWidth()));
    const double bandWidth = double(gradient.getWidth()) / double(steps);
    for (int i = 0; i < steps; ++i) {
        const int left = gradient.getX() + int(double(i) * bandWidth);
        const int right = i + 1 == steps ? gradient.getRight() : gradient.getX() + int(double(i + 1) * bandWidth);
        if (right <= clip.getX())
            continue;
        const int bandLeft = std::max(left, clip.getX());
        const int bandRight = std::min(right, clip.getRight());
        if (bandRight > bandLeft) {
            const auto component = [i, steps](int from, int delta) {
                // Starts at the first colour and stops one step short of the second: with 40 bands
                // and a difference of 100 the last adds 39 * 100 / 40 = 97.
                return juce::uint8((from + i * delta / steps) & 0xFF);
            };
            info.dc->setColour(juce::Colour(component(start.getRed(), dr), component(start.getGreen(), dg),
                                            component(start.getBlue(), db)));
            info.dc->fillRect(ConvertToReal(info, {bandLeft, 0, bandRight - bandLeft, 1}));
        }
        if (right >= clip.getRight())
            break;
    }
}

void CProgressCtrlX::DrawTextW(const CDrawInfo& info, const juce::Rectangle<int>& full, const juce::Rectangle<int>& bar)
{
    if ((info.style & kStyleTextFormatMask) == 0)
        return;
    const juce::String text = FormatText();
    if (text.isEmpty())
        return;
    juce::Graphics& g = *info.dc;
    // The selectors need names: an unnamed one would end at once and undo its setting before any
    // text is drawn.
    const CSelFont font(g, m_Font);
    const bool vertical = (info.style & kStyleVertical) != 0;
    // Text stays horizontal on a vertical bar too, so there its height is what has to fit along
    // the bar.
    const int extent = vertical ? juce::roundToInt(m_Font.getHeight()) : m_Font.getStringWidth(text);

    if ((info.style & kStyleTiedText) != 0) {
        // Centred on the filled part, and only when it fits there.
        if (extent > bar.getWidth())
            return;
        const auto real = ConvertToReal(info, bar);
        const CSelTextColor colour(g, m_TextColor);
        g.drawText(text, real, juce::Justification::centred, false);
        return;
    }
    const juce::Point<int> origin = info.client.getCentre();
    if (m_TextColor == m_TextColorOnBk) {
        const CSelTextColor colour(g, m_TextColor);
        DrawClippedText(info, full, text, origin);
        return;
    }
    // The same text is drawn at the same origin once for each part, clipped to that part, so a
    // letter crossing the bar's edge changes colour exactly there.
    if (!bar.isEmpty()) {
        const CSelTextColor colour(g, m_TextColor);
        DrawClippedText(info, bar, text, origin);
    }
    // The rest of the bar's length: before a snake's start and after the end.
    const CSelTextColor colour(g, m_TextColorOnBk);
    if (bar.getX() > full.getX())
        DrawClippedText(info, {full.getX(), 0, bar.getX() - full.getX(), 1}, text, origin);
    if (bar.getRight() < full.getRight())
        DrawClippedText(info, {bar.getRight(), 0, full.getRight() - bar.getRight(), 1}, text, origin);
}

void CProgressCtrlX::DrawClippedText(const CDrawInfo& info, const juce::Rectangle<int>& clip, const juce::String& text,
                                     juce::Point<int> origin)
{
    juce::Graphics& g = *info.dc;
    // Restores the clip region on return; without it the regions of successive calls would
    // intersect and the later parts would vanish.
    const CSelect keep(g);
    g.reduceClipRegion(ConvertToReal(info, clip));
    const int width = m_Font.getStringWidth(text) + 2;
    const int height = juce::roundToInt(m_Font.getHeight()) + 2;
    g.drawText(text, juce::Rectangle<int>(width, height).withCentre(origin), juce::Justification::centred, false);
}

// Moves the snake's head to newPos, or forward by its size when delta is set; m_SnakePos is the
// other end, m_SnakeTail behind. With range 0 to 100, tail 20 and steps of 10 from head 100 and
// tail end 80, the tail end goes to 90, then 100, while m_Pos stays at 100. The next step turns
// the direction and starts again with tail end 0 and head 10.
void CProgressCtrlX::SetSnakePos(int& oldPos, int newPos, bool delta)
{
    int value = newPos;
    if (delta) {
        value = m_Pos;
        // At the upper end the head runs on beyond the range, until the
        // snake has its full length there.
        if (value == m_Upper && m_Upper - m_SnakePos < m_SnakeTail)
            value = m_SnakePos + m_SnakeTail;
        // The sign is dropped: a negative step also moves the snake forward, and only
        // kStyleReverse decides which way that looks.
        value += std::abs(newPos);
    }
    const int limit = m_Upper + m_SnakeTail;
    if (value > limit) {
        // Carries the excess over to the lower end: with limit 120 and lower end 0, 130 becomes
        // 10. A jump longer than a whole run is then held to the limit.
        value -= limit - m_Lower;
        value = std::min(value, limit);
        m_Style ^= kStyleReverse;
    }
    m_SnakePos = std::max(value - m_SnakeTail, m_Lower);
    oldPos = m_Pos;
    // The head may lie beyond the range, but m_Pos may not, or paint would draw no bar; m_SnakePos
    // alone carries how far the run has gone.
    m_Pos = ClampToRange(value);
    repaint();
}
