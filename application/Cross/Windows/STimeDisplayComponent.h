// STimeDisplayComponent: the control bar's large time read-out. Shows a time
// as hours, minutes, seconds and frames (at the process-wide frame rate) in
// digit pictures; the leading fields that are all zero are drawn dimmed. A
// new time repaints only the fields whose value or dimming changed. A double
// click asks the current document to go to an entered time.
//
// Owns its pictures. 127 x 31 pixels; its layout is given in those pixels and
// stretched to any other size it is given. Interface thread only.
#pragma once

#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class STimeDisplayComponent : public juce::Component {
public:
    enum eField : int { kHours = 0, kMinutes = 1, kSeconds = 2, kFrames = 3, kFieldCount = 4 };
    static constexpr int kWidth = 127;
    static constexpr int kHeight = 31;
    // Where each digit is drawn, in the layout's pixels.
    static constexpr int kDigitWidth = 10;
    static constexpr int kDigitHeight = 16;

    STimeDisplayComponent();
    ~STimeDisplayComponent() override;

    void SetTime(const STime& time);
    const STime& GetTime() const { return m_Time; }
    // The value the field shows (hours may exceed 99; two digits are drawn).
    int GetFieldValue(eField field) const { return m_Values[size_t(field)]; }
    bool IsLeadingZero(eField field) const { return m_Leading[size_t(field)]; }
    // The fields the last SetTime asked to repaint, as bits 1 << field.
    unsigned GetLastRepaintedFields() const { return m_LastRepainted; }
    // In the layout's pixels (127 x 31).
    static juce::Rectangle<int> GetFieldBounds(eField field);

    void paint(juce::Graphics& g) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void RepaintField(int field);
    // From the layout's pixels to the component's.
    juce::AffineTransform LayoutToLocal() const;

    STime m_Time{0.0};
    std::array<int, kFieldCount> m_Values{};
    std::array<bool, kFieldCount> m_Leading{true, true, true, true};
    unsigned m_LastRepainted = 0;
    std::array<std::unique_ptr<juce::Drawable>, 10> m_Digits;
    std::unique_ptr<juce::Drawable> m_LeadingDigit;
    std::unique_ptr<juce::Drawable> m_Separator;
    std::unique_ptr<juce::Drawable> m_Background;
};
