/*
 * Shows the program's message boxes one at a time through a single shared component. The public
 * Show methods fill a Message and pass it to Present, which shows it at once or, while another box
 * is open, queues it. ShowNow writes the message into the children with Apply, runs the modal loop
 * and afterwards stores a ticked "don't show again". The buttons end that loop with 1 or 0, which
 * becomes the returned bool. Apart from this, BlockInterface holds the rest of the interface by a
 * counted modal component.
 */
#include "SMessageDialog.h"

#include "SImage.h"
#include "SModalDialog.h"

#include <cmath>

std::unique_ptr<SMessageDialog> SMessageDialog::s_pInstance;

// The instance is made at the first call. Destroy deletes it, which ends the life of pointers
// handed out earlier; the next Get builds a new one.
SMessageDialog* SMessageDialog::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance.reset(new SMessageDialog());
    return s_pInstance.get();
}

void SMessageDialog::Destroy()
{
    s_pInstance.reset();
}

SMessageDialog::SMessageDialog()
{
    m_Icon.setComponentID("icon");
    m_Message.setComponentID("message");
    m_DontShow.setComponentID("dontShow");
    m_DontShowCaption.setComponentID("dontShowCaption");
    m_OK.setComponentID("ok");
    m_Cancel.setComponentID("cancel");

    m_Icon.setImage(SImage::GetImage(UI_Icon64x64));
    addAndMakeVisible(m_Icon);

    m_Message.setJustificationType(juce::Justification::topLeft);
    m_Message.setText("Message goes here", juce::dontSendNotification);
    addAndMakeVisible(m_Message);

    SImage::SetupCheckboxImages(m_DontShow);
    m_DontShow.addListener(this);
    addAndMakeVisible(m_DontShow);

    m_DontShowCaption.setFont(juce::Font(14.0f));
    m_DontShowCaption.setText(GetText("DONT_SHOW_AGAIN").GetJuceString(), juce::dontSendNotification);
    addAndMakeVisible(m_DontShowCaption);

    m_OK.setButtonText(GetText("BUTTON_OK").GetJuceString());
    m_OK.addListener(this);
    addAndMakeVisible(m_OK);
    m_Cancel.setButtonText(GetText("BUTTON_CANCEL").GetJuceString());
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);

    setSize(kBoxWidth, kBoxMinHeight);
}

SMessageDialog::~SMessageDialog() = default;

// ---- The message's text --------------------------------------------------------

int SMessageDialog::WrappedText::HeightFor(const juce::String& text, const juce::Font& font, int width)
{
    // Font, wrapping and width must match those used in paint, or the measured height would not
    // fit the lines drawn.
    juce::AttributedString string(text);
    string.setFont(font);
    string.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(string, float(width));
    // Rounded up, so that a layout 33.2 high gets 34 pixels and its last line is not clipped.
    return int(std::ceil(layout.getHeight()));
}

void SMessageDialog::WrappedText::paint(juce::Graphics& g)
{
    juce::AttributedString string(getText());
    string.setFont(getFont());
    string.setColour(findColour(juce::Label::textColourId));
    string.setWordWrap(juce::AttributedString::byWord);
    string.setJustification(getJustificationType());
    juce::TextLayout layout;
    layout.createLayout(string, float(getWidth()));
    layout.draw(g, getLocalBounds().toFloat());
}

void SMessageDialog::resized()
{
    // The text takes the lines it needs; what lies below it moves down with it.
    const int below = m_MessageHeight - kMessageMinHeight;
    m_Icon.setBounds(20, 20, 64, 64);
    m_Message.setBounds(105, 20, kMessageWidth, m_MessageHeight);
    // A message 30 pixels higher than the minimum puts the check box at 135 and the buttons at
    // 130.
    m_DontShow.setBounds(20, 105 + below, 16, 16);
    m_DontShowCaption.setBounds(36, 105 + below, 200, 14);
    m_OK.setBounds(380, 100 + below, 100, 25);
    m_Cancel.setBounds(260, 100 + below, 100, 25);
}

juce::String SMessageDialog::Compose(const char* key, const SString& a, const SString& b, const SString& suffix) const
{
    return ComposeText(key, a, b, suffix).GetJuceString();
}

bool SMessageDialog::ShowMessage(const char* key, EErrType type, const SString& a, const SString& b,
                                 const SString& suffix)
{
    Message message;
    message.text = Compose(key, a, b, suffix);
    message.okText = GetText("BUTTON_OK").GetJuceString();
    // Only a question gets a cancel text; Apply hides the Cancel button when that text is empty.
    if (type == kErrTypeQuestion)
        message.cancelText = GetText("BUTTON_CANCEL").GetJuceString();
    return Present(message);
}

bool SMessageDialog::ShowMessageOnce(const char* key, EErrorBitFlag flag, const SString& a, const SString& b)
{
    // The false for a silenced message is the same as for one that was cancelled, so callers can't
    // tell the two apart.
    if (IsOnceFlagSet(flag))
        return false;
    Message message;
    message.text = Compose(key, a, b, SString::s_BlankString);
    message.okText = GetText("BUTTON_OK").GetJuceString();
    message.caption = GetText("DONT_SHOW_AGAIN").GetJuceString();
    message.flag = flag;
    message.once = true;
    return Present(message);
}

bool SMessageDialog::ShowMessage(const juce::String& text, const juce::String& okText, const juce::String& cancelText)
{
    Message message;
    message.text = text;
    message.okText = okText;
    message.cancelText = cancelText;
    return Present(message);
}

void SMessageDialog::Apply(const Message& message)
{
    // Line ends of the string database are CR LF; the label breaks lines at LF.
    const juce::String text = message.text.replace("\r\n", "\n");
    m_Message.setText(text, juce::dontSendNotification);
    // The height must be stored before setSize, which calls resized at once when the size changes,
    // and resized reads it. The box grows by the same amount as the text, so an unchanged size
    // also means that the layout still fits.
    m_MessageHeight = juce::jlimit(kMessageMinHeight, kMessageMaxHeight,
                                   WrappedText::HeightFor(text, m_Message.getFont(), kMessageWidth));
    setSize(kBoxWidth, kBoxMinHeight + m_MessageHeight - kMessageMinHeight);
    m_OK.setButtonText(message.okText);
    m_Cancel.setButtonText(message.cancelText);
    m_Cancel.setVisible(message.cancelText.isNotEmpty());
    m_DontShowCaption.setText(message.caption, juce::dontSendNotification);
    // The component is reused, so a tick left from the previous box has to be cleared.
    m_DontShow.setToggleState(false, juce::dontSendNotification);
    m_DontShow.setVisible(message.once);
    m_DontShowCaption.setVisible(message.once);
}

bool SMessageDialog::Present(const Message& message)
{
    // The modal loop in ShowNow keeps delivering events, and one of them may ask for another
    // message. That one waits here, and its false means that it was queued, not that the user
    // declined.
    if (m_bShowing) {
        m_Queue.push_back(message);
        return false;
    }
    const bool result = ShowNow(message);
    // The outermost call shows what was queued, in order of arrival, before it returns its own
    // result; the results of the queued messages are dropped.
    while (!m_Queue.empty()) {
        // Copied and removed before it is shown: messages raised while it is open are added behind
        // it, and the loop picks them up too.
        const Message next = m_Queue.front();
        m_Queue.pop_front();
        ShowNow(next);
    }
    return result;
}

bool SMessageDialog::ShowNow(const Message& message)
{
    // A once-message may have been silenced while it waited in the queue.
    if (message.once && IsOnceFlagSet(message.flag))
        return false;

    Apply(message);
    // Set before the loop runs and cleared after it, so that Present queues whatever arrives in
    // between.
    m_bShowing = true;
    auto& desktop = juce::Desktop::getInstance();
    // The desktop keeps its components from back to front, so the last one is the frontmost; with
    // none open the box gets no component to centre on.
    juce::Component* topmost =
        desktop.getNumComponents() > 0 ? desktop.getComponent(desktop.getNumComponents() - 1) : nullptr;
    const int result = SModalDialog::Run(*this, "Message", topmost, &m_OK);
    m_bShowing = false;

    // The tick counts however the box was ended, by Cancel as well as by OK.
    if (message.once && m_DontShow.getToggleState())
        StoreDontShow(message.flag);
    return result > 0;
}

void SMessageDialog::buttonClicked(juce::Button* button)
{
    if (button != &m_OK && button != &m_Cancel)
        return; // the check box only toggles
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(button == &m_OK ? 1 : 0);
}

bool SMessageDialog::IsModalWindowOpen() const
{
    // Asking must not create the manager; without one nothing can be modal. The component of
    // BlockInterface counts here as well while it is in place.
    auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
    return modal != nullptr && modal->getNumModalComponents() > 0;
}

double SMessageDialog::InterfaceScale() const
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

// Calls nest: after two calls with true, the first false only lowers the count to 1 and the second
// removes the blocker. A false without a matching true is ignored, so the count never goes below
// 0.
void SMessageDialog::BlockInterface(bool block)
{
    if (block) {
        if (m_InterfaceBlocks++ == 0) {
            m_pInterfaceBlocker = std::make_unique<juce::Component>();
            // The component is never made visible; being modal is enough to keep input from the
            // other components. Deleting it ends the modal state.
            m_pInterfaceBlocker->enterModalState(false);
        }
    } else if (m_InterfaceBlocks > 0 && --m_InterfaceBlocks == 0) {
        m_pInterfaceBlocker.reset();
    }
}
