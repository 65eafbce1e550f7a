/*
 * Builds the question dialogs out of child components and turns button presses into the result of
 * Run. Derived constructors call the Add methods, which hand each child to m_Children for
 * ownership and return plain references that stay valid until the destructor. Two maps keyed by
 * child pointer carry the behaviour: buttonClicked looks up a button's exit value and ends the
 * modal loop with it, while mouseUp passes a click on a text on to its check box.
 */
#include "SQueryDlgComponent.h"

#include "SImage.h"
#include "SModalDialog.h"
#include "SText.h"

SQueryDlgComponent::SQueryDlgComponent(const char* package, int width, int height)
    : m_pStrings(SText::Get() != nullptr ? SText::Get()->GetStringPak(package) : nullptr)
{
    setSize(width, height);
}

SQueryDlgComponent::~SQueryDlgComponent()
{
    // The children go before the package whose texts they show.
    removeAllChildren();
    m_Children.clear();
    m_pStrings.reset();
}

juce::String SQueryDlgComponent::Text(const char* key, const SString& value) const
{
    // Without a package the key itself becomes the visible text, so the dialog can still be built
    // and used.
    if (m_pStrings == nullptr)
        return juce::String(key);
    return m_pStrings->GetJuceString(key, value);
}

int SQueryDlgComponent::Run(const juce::String& title, juce::Component* parent)
{
    return SModalDialog::Run(*this, title, parent);
}

juce::Button* SQueryDlgComponent::GetButton(const juce::String& id) const
{
    return dynamic_cast<juce::Button*>(findChildWithID(id));
}

void SQueryDlgComponent::AddIcon(int x, int y)
{
    auto icon = std::make_unique<juce::ImageComponent>("icon");
    icon->setComponentID("icon");
    icon->setImage(SImage::GetImage(UI_Icon64x64), juce::RectanglePlacement::centred);
    icon->setBounds(x, y, 64, 64);
    addAndMakeVisible(*icon);
    m_Children.push_back(std::move(icon));
}

juce::Label& SQueryDlgComponent::AddLabel(const juce::String& id, const juce::String& text, juce::Rectangle<int> bounds,
                                          float fontHeight, bool bold)
{
    auto label = std::make_unique<juce::Label>(id, text);
    label->setComponentID(id);
    label->setJustificationType(juce::Justification::topLeft);
    // A minimum scale of 1 keeps the label from squeezing long text horizontally to fit.
    label->setMinimumHorizontalScale(1.0f);
    label->setBorderSize({});
    label->setFont(juce::Font(fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label->setBounds(bounds);
    addAndMakeVisible(*label);
    juce::Label& result = *label;
    m_Children.push_back(std::move(label));
    return result;
}

juce::TextButton& SQueryDlgComponent::AddButton(const char* key, std::function<int()> exitValue,
                                                juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::TextButton>(Text(key));
    // "BUTTON_REMOVE" gives "remove"; a key without the prefix yields an empty string here and is
    // used unchanged as the ID.
    juce::String id = juce::String(key).fromFirstOccurrenceOf("BUTTON_", false, false).toLowerCase();
    button->setComponentID(id.isEmpty() ? juce::String(key) : id);
    button->setBounds(bounds);
    button->addListener(this);
    addAndMakeVisible(*button);
    juce::TextButton& result = *button;
    // Must come before the move below, after which button.get() would be null.
    m_ExitValues[button.get()] = std::move(exitValue);
    m_Children.push_back(std::move(button));
    return result;
}

juce::TextButton& SQueryDlgComponent::AddButton(const char* key, int exitValue, juce::Rectangle<int> bounds)
{
    return AddButton(
        key, [exitValue] { return exitValue; }, bounds);
}

juce::ToggleButton& SQueryDlgComponent::AddCheckBox(const juce::String& text, bool ticked, juce::Rectangle<int> box,
                                                    juce::Rectangle<int> textBounds, float fontHeight)
{
    auto check = std::make_unique<juce::ToggleButton>();
    check->setComponentID("check");
    check->setToggleState(ticked, juce::dontSendNotification);
    check->setBounds(box);
    addAndMakeVisible(*check);
    juce::ToggleButton& result = *check;
    m_Children.push_back(std::move(check));
    juce::Label& label = AddLabel("checkText", text, textBounds, fontHeight);
    // The text is a separate label, so its clicks reach mouseUp only through this listener.
    label.addMouseListener(this, false);
    m_CheckTexts[&label] = &result;
    return result;
}

void SQueryDlgComponent::mouseUp(const juce::MouseEvent& event)
{
    // The dialog's own clicks arrive here too and find no entry; a text whose box is not showing
    // is ignored as well.
    const auto text = m_CheckTexts.find(event.eventComponent);
    if (text == m_CheckTexts.end() || !text->second->isShowing())
        return;
    juce::Button& check = *text->second;
    // A radio button's text selects it; a check box's text flips it.
    check.setToggleState(check.getRadioGroupId() != 0 || !check.getToggleState(), juce::sendNotification);
}

void SQueryDlgComponent::buttonClicked(juce::Button* button)
{
    // Buttons without an exit value, such as the check boxes, do not end the dialog.
    const auto exit = m_ExitValues.find(button);
    if (exit == m_ExitValues.end())
        return;
    // The exit function runs only inside a DialogWindow; without one, neither its value nor its
    // side effects occur.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(exit->second());
}
