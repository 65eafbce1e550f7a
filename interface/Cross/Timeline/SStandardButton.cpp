/*
 * Builds a JUCE button, puts it on the view of the item's timeline and turns its clicks into calls
 * on the item. JUCE keeps a raw pointer to each listener, so building, moving and releasing the
 * button all keep that registration in step with the object that holds it.
 */
#include "SStandardButton.h"

#include "SDrawingView.h"
#include "SImage.h"
#include "STimelineItem.h"
#include "STimelineView.h"

SStandardButton::~SStandardButton()
{
    Release();
}

SStandardButton::SStandardButton(SStandardButton&& other) noexcept
{
    *this = std::move(other);
}

SStandardButton& SStandardButton::operator=(SStandardButton&& other) noexcept
{
    // Without this check a self-move would delete the button in Release.
    if (this == &other)
        return *this;
    Release();
    m_pItem = other.m_pItem;
    m_eType = other.m_eType;
    m_pButton = std::move(other.m_pButton);
    if (m_pButton != nullptr) {
        // The button still has other as its listener; left so, clicks would reach an object that
        // no longer holds the button.
        m_pButton->removeListener(&other);
        m_pButton->addListener(this);
    }
    return *this;
}

void SStandardButton::Release()
{
    if (m_pButton != nullptr)
        m_pButton->removeListener(this);
    // Deleting a component takes it off its parent.
    m_pButton.reset();
}

void SStandardButton::Init(STimelineItem* item, const SPoint& pos, bool noToggle, eBtnType type, const char* off,
                           const char* on, const char* hotOff, const char* hotOn)
{
    m_pItem = item;
    m_eType = type;
    juce::Component* parent = nullptr;
    if (item != nullptr && item->GetTimeline() != nullptr)
        parent = item->GetTimeline()->GetView();

    std::unique_ptr<juce::Button> button;
    if (auto offDrawing = SImage::GetDrawable(juce::String(off), false)) {
        const auto onDrawing = SImage::GetDrawable(juce::String(on), true);
        const auto hotOffDrawing = SImage::GetDrawable(juce::String(hotOff), true);
        const auto hotOnDrawing = SImage::GetDrawable(juce::String(hotOn), true);
        auto drawable = std::make_unique<juce::DrawableButton>("Timeline Button", juce::DrawableButton::ImageFitted);
        // The pictures go in as normal, over, down and disabled, then the same four for the
        // toggled-on state. Holding the mouse down previews the state a toggling click leads to:
        // on while off, off while on. A disabled button shows off in either state.
        drawable->setEdgeIndent(0);
        // The button takes copies; the loaded drawings go when Init returns.
        drawable->setImages(offDrawing.get(), hotOffDrawing.get(), onDrawing.get(), offDrawing.get(), onDrawing.get(),
                            hotOnDrawing.get(), offDrawing.get(), offDrawing.get());
        button = std::move(drawable);
    } else {
        // An image button takes only normal, over and down pictures. JUCE shows the down one for a
        // toggled-on button too, so on serves both; the transparent overlays leave the bitmaps
        // untinted.
        auto image = std::make_unique<juce::ImageButton>(juce::String());
        const juce::Colour clear = juce::Colours::transparentBlack;
        image->setImages(true, false, true, SImage::GetImage(juce::String(off)), 1.0f, clear,
                         SImage::GetImage(juce::String(hotOff)), 1.0f, clear, SImage::GetImage(juce::String(on)), 1.0f,
                         clear);
        button = std::move(image);
    }

    Release();
    m_pButton = std::move(button);
    // Must follow setImages, whose first argument has sized an image button to its bitmap.
    m_pButton->setBounds(pos.X(), pos.Y(), kWidth, kHeight);
    m_pButton->setClickingTogglesState(!noToggle);
    m_pButton->addListener(this);
    m_pButton->setWantsKeyboardFocus(false);
    m_pButton->setMouseClickGrabsKeyboardFocus(false);
    if (parent != nullptr)
        parent->addAndMakeVisible(*m_pButton);
    else
        m_pButton->setVisible(true);
}

SRect SStandardButton::GetRect() const
{
    if (m_pButton == nullptr)
        return {};
    // Right and bottom are one past the last pixel: a button placed at (10, 5) gives (10, 5, 28,
    // 19).
    const auto b = m_pButton->getBounds();
    return SRect(b.getX(), b.getY(), b.getRight(), b.getBottom());
}

void SStandardButton::SetRect(const SRect& r)
{
    if (m_pButton != nullptr)
        m_pButton->setBounds(r.Left(), r.Top(), r.Width(), r.Height());
}

void SStandardButton::SetPos(const SPoint& p)
{
    if (m_pButton != nullptr)
        m_pButton->setTopLeftPosition(p.X(), p.Y());
}

bool SStandardButton::IsVisible() const
{
    return m_pButton != nullptr && m_pButton->isVisible();
}

void SStandardButton::SetVisible(bool visible)
{
    if (m_pButton != nullptr)
        m_pButton->setVisible(visible);
}

bool SStandardButton::IsEnabled() const
{
    return m_pButton != nullptr && m_pButton->isEnabled();
}

void SStandardButton::SetEnabled(bool enabled)
{
    if (m_pButton != nullptr)
        m_pButton->setEnabled(enabled);
}

bool SStandardButton::GetState() const
{
    return m_pButton != nullptr && m_pButton->getToggleState();
}

void SStandardButton::SetState(bool state)
{
    // With a notification JUCE would call buttonClicked, and the item would take its own update
    // for a click.
    if (m_pButton != nullptr)
        m_pButton->setToggleState(state, juce::dontSendNotification);
}

void SStandardButton::SetTooltip(const SString& text)
{
    if (m_pButton != nullptr)
        m_pButton->setTooltip(text.GetJuceString());
}

void SStandardButton::buttonClicked(juce::Button* b)
{
    // JUCE flips a toggling button before it calls listeners, so the item already reads the new
    // state from GetState.
    if (b != nullptr && b == m_pButton.get())
        ButtonClicked();
}
