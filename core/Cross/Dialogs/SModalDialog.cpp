#include "SModalDialog.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "WSystemUtilities.h"

#include <memory>

SModalDialog::Responder& SModalDialog::TheResponder()
{
    static Responder responder;
    return responder;
}

void SModalDialog::SetResponder(Responder responder)
{
    TheResponder() = std::move(responder);
}

bool SModalDialog::HasResponder()
{
    return static_cast<bool>(TheResponder());
}

void SModalDialog::FillOptions(juce::DialogWindow::LaunchOptions& options, juce::Component& content,
                               const juce::String& title, juce::Component* centreAround)
{
    options.dialogTitle = title;
    options.content.setNonOwned(&content);
    options.componentToCentreAround = centreAround;
    options.dialogBackgroundColour = kBackgroundColor;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = true;
    options.resizable = false;
}

int SModalDialog::Run(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                      juce::Component* focus, bool escapeCloses)
{
    if (auto& responder = TheResponder())
        return responder(content, title);

    juce::DialogWindow::LaunchOptions options;
    FillOptions(options, content, title, centreAround);
    options.escapeKeyTriggersCloseButton = escapeCloses;
    const int width = content.getWidth();
    const int height = content.getHeight();
    std::unique_ptr<juce::DialogWindow> window(options.create());
    // JUCE sizes the window around the content with its own title bar and only then switches to the native
    // one, which leaves the content stretched by that bar's height: give it its own size back.
    window->setContentComponentSize(width, height);
    window->centreAroundComponent(centreAround, window->getWidth(), window->getHeight());
    window->setIcon(SImage::GetImage(UI_Icon64x64));
    window->enterModalState(true, nullptr, false);
    if (focus != nullptr)
        focus->grabKeyboardFocus();
    const int result = RunModalLoop(*window);
    // The content stays with its owner; the window goes now, not later.
    window->clearContentComponent();
    return result;
}

int SModalDialog::RunModalLoop(juce::Component& window)
{
    if (!window.isCurrentlyModal(false))
        window.enterModalState(true);
    int result = 0;
    bool finished = false;
    juce::ModalComponentManager::getInstance()->attachCallback(&window, juce::ModalCallbackFunction::create([&](int r) {
        result = r;
        finished = true;
    }));
    // The focus comes back where it was when the box closes, as with JUCE's loop.
    const juce::WeakReference<juce::Component> focused(juce::Component::getCurrentlyFocusedComponent());
    auto* messages = juce::MessageManager::getInstance();
    while (!finished && !messages->hasStopMessageBeenSent())
        WSystemUtilities::WaitForMessage();
    if (focused != nullptr && focused->isShowing() && !focused->isCurrentlyBlockedByAnotherModalComponent())
        focused->grabKeyboardFocus();
    return result;
}
