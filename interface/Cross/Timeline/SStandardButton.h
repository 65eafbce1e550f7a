// SStandardButton: SStandardButtonBase over a JUCE button on the view of its
// item's timeline, 18 x 14 pixels. The pictures come from the image store:
// vector drawings when the "off" picture has one (a drawable button that
// fits them into its bounds), otherwise bitmaps (an image button; missing
// bitmaps are reported by the image store and the button shows nothing).
//
// The object owns its JUCE button: Init makes a new one and deletes the one
// before, which leaves its parent with it. Moving an SStandardButton takes
// the button along; the source is left without one (an object without a
// button answers empty and false and ignores the setters). Not copyable.
// Interface thread only.
#pragma once

#include "SStandardButtonBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SStandardButton : public SStandardButtonBase, public juce::Button::Listener {
public:
    static constexpr int kWidth = 18;
    static constexpr int kHeight = 14;

    SStandardButton() = default;
    ~SStandardButton() override;
    SStandardButton(SStandardButton&& other) noexcept;
    SStandardButton& operator=(SStandardButton&& other) noexcept;
    SStandardButton(const SStandardButton&) = delete;
    SStandardButton& operator=(const SStandardButton&) = delete;

    void Init(STimelineItem* item, const SPoint& pos, bool noToggle, eBtnType type, const char* off, const char* on,
              const char* hotOff, const char* hotOn) override;
    SRect GetRect() const override;
    void SetRect(const SRect& r) override;
    void SetPos(const SPoint& p) override;
    bool IsVisible() const override;
    void SetVisible(bool visible) override;
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetState() const override;
    void SetState(bool state) override;
    void SetTooltip(const SString& text) override;

    void buttonClicked(juce::Button* b) override;

    // The JUCE button, or null before Init.
    juce::Button* GetButton() const { return m_pButton.get(); }

private:
    void Release();

    std::unique_ptr<juce::Button> m_pButton;
};
