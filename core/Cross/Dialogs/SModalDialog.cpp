#include "SModalDialog.h"

#include "SColorScheme.h"
#include "SImage.h"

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
    const int result = window->runModalLoop();
    // The content stays with its owner; the window goes now, not later.
    window->clearContentComponent();
    return result;
}
