/*
 * Splits a time into four two-digit fields and draws them from pictures at fixed places. SetTime
 * compares the new fields with the stored ones and asks for a repaint where they differ; paint
 * then draws the fields that the clip region touches. Both go through LayoutToLocal, so the area
 * marked for repainting matches the area drawn at any size.
 */
#include "STimeDisplayComponent.h"

#include "SImage.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimeParser.h"

namespace {

constexpr int kTimeDisplayDigitStep = 12; // digit width 10 plus a gap of 2
constexpr int kTimeDisplayTop = 7;
// A field is 22 wide (10 + 2 + 10) and the 8 wide separator starts 2 before its end: field 11 to
// 33, separator 31 to 39, next field at 39. Change these two tables together.
constexpr std::array<int, 4> kTimeDisplayFieldX{11, 39, 67, 95};
constexpr std::array<int, 3> kTimeDisplaySeparatorX{31, 59, 87};

} // namespace

STimeDisplayComponent::STimeDisplayComponent()
{
    // Relies on the ten digit pictures having consecutive enum values in the order 0 to 9.
    for (int i = 0; i < 10; ++i)
        m_Digits[size_t(i)] = SImage::GetDrawable(UI_ImageEnum(int(UI_Timecode0) + i));
    m_Separator = SImage::GetDrawable(UI_TimecodeColon);
    m_LeadingDigit = SImage::GetDrawable(UI_TimecodeLeading0);
    m_Background = SImage::GetDrawable(UI_TimecodeBack);
    setSize(kWidth, kHeight);
}

STimeDisplayComponent::~STimeDisplayComponent() = default;

juce::Rectangle<int> STimeDisplayComponent::GetFieldBounds(eField field)
{
    return {kTimeDisplayFieldX[size_t(field)], kTimeDisplayTop, 22, kDigitHeight};
}

void STimeDisplayComponent::RepaintField(int field)
{
    m_LastRepainted |= 1u << field;
    // Rounded outwards to whole pixels, so a stretched field leaves no stale edge. At twice the
    // width, the minutes at 39 to 61 become 78 to 122.
    repaint(GetFieldBounds(eField(field)).toFloat().transformedBy(LayoutToLocal()).getSmallestIntegerContainer());
}

void STimeDisplayComponent::SetTime(const STime& time)
{
    m_LastRepainted = 0;
    const STimeParser parser(time);
    const std::array<int, kFieldCount> values{parser.GetHours(), parser.GetMinutes(), parser.GetSeconds(),
                                              parser.GetFrames(STimeParser::kFramesDefault)};
    for (int f = 0; f < kFieldCount; ++f)
        if (values[size_t(f)] != m_Values[size_t(f)])
            RepaintField(f);
    m_Values = values;
    m_Time = time;

    // A field is dimmed while it and the fields before it are all zero. For 00:05:00:10 just the
    // hours are dimmed: the zero seconds follow a lit field. At time zero all four are dimmed.
    std::array<bool, kFieldCount> leading{};
    leading[kHours] = values[kHours] == 0;
    for (int f = kMinutes; f < kFieldCount; ++f)
        leading[size_t(f)] = leading[size_t(f - 1)] && values[size_t(f)] == 0;
    // A second pass, since dimming can change where the value does not: from 00:00:00:05 to
    // 00:01:00:05 the seconds stay 0 but light up.
    for (int f = 0; f < kFieldCount; ++f)
        if (leading[size_t(f)] != m_Leading[size_t(f)])
            RepaintField(f);
    m_Leading = leading;
}

void STimeDisplayComponent::paint(juce::Graphics& g)
{
    if (m_Background == nullptr)
        return;
    // The pictures are drawn at twice the read-out's size (digits 20 by 32):
    // each is fitted into its place of the layout, so that every digit shows
    // whole, both above and below its middle, at whatever size the control
    // bar gives the read-out.
    g.addTransform(LayoutToLocal());
    const auto fit = juce::RectanglePlacement::centred;
    m_Background->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, float(kWidth), float(kHeight)), fit, 1.0f);
    const auto drawDigit = [&](int digit, bool leading, int x) {
        if (digit < 0 || digit > 9)
            return;
        // One picture serves both digits of a dimmed field, because such a field is always 00.
        juce::Drawable* image = leading ? m_LeadingDigit.get() : m_Digits[size_t(digit)].get();
        if (image != nullptr)
            image->drawWithin(g, juce::Rectangle<int>(x, kTimeDisplayTop, kDigitWidth, kDigitHeight).toFloat(), fit,
                              1.0f);
    };
    for (int f = 0; f < kFieldCount; ++f) {
        // The transform is already applied, so the clip region is tested in layout pixels, the
        // same units as the field bounds.
        if (!g.clipRegionIntersects(GetFieldBounds(eField(f))))
            continue;
        // The last two digits are drawn: 123 hours give 12 % 10 = 2 and 123 % 10 = 3, shown as 23.
        const int value = m_Values[size_t(f)];
        const int x = kTimeDisplayFieldX[size_t(f)];
        // A negative value has no digits to show.
        drawDigit(value < 0 ? -1 : value / 10 % 10, m_Leading[size_t(f)], x);
        drawDigit(value < 0 ? -1 : value % 10, m_Leading[size_t(f)], x + kTimeDisplayDigitStep);
    }
    if (m_Separator != nullptr)
        for (int x : kTimeDisplaySeparatorX) {
            const juce::Rectangle<int> place(x, kTimeDisplayTop, 8, kDigitHeight);
            if (g.clipRegionIntersects(place))
                m_Separator->drawWithin(g, place.toFloat(), fit, 1.0f);
        }
}

juce::AffineTransform STimeDisplayComponent::LayoutToLocal() const
{
    // Without a size the identity is returned, as a scale of 0 could not be inverted.
    if (getWidth() <= 0 || getHeight() <= 0)
        return {};
    return juce::AffineTransform::scale(float(getWidth()) / float(kWidth), float(getHeight()) / float(kHeight));
}

// Does nothing when there is no main window, current timeline view or command controller.
void STimeDisplayComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    SJuceTimelineView* view = window != nullptr ? window->GetCurrentTimelineView() : nullptr;
    if (STNRCommandController* commands =
            view != nullptr ? view->GetProjectController().GetTNRCommandController() : nullptr)
        commands->GoToEnteredTime();
}
