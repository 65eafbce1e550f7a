#include "SModalDialog.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SLogFile.h"
#include "WSystemUtilities.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

namespace {

constexpr int kWaitPlaceMaxFrames = 128;

// The name of the function that holds the code address, when the library or
// program exports one that reaches that far; null otherwise.
const char* WaitPlaceFunctionAt(void* code)
{
    Dl_info info{};
    void* entry = nullptr;
    if (dladdr1(code, &info, &entry, RTLD_DL_SYMENT) == 0 || info.dli_sname == nullptr || entry == nullptr)
        return nullptr;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    // dladdr names the nearest exported symbol before the address, which may be
    // a function that ends before a file-local one holding the address.
    const auto start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    if (reinterpret_cast<uintptr_t>(code) >= start + symbol->st_size)
        return nullptr;
    return info.dli_sname;
}

// The innermost frame of the calling thread's stack in a function whose
// exported name starts with one of the prefixes (a list ending in null), or -1.
// A return address points past its call, so the byte before it lies in the
// calling function.
int WaitPlaceFrameOf(const char* const* prefixes)
{
    void* frames[kWaitPlaceMaxFrames];
    const int count = backtrace(frames, kWaitPlaceMaxFrames);
    for (int i = 1; i < count; ++i) {
        const char* name = WaitPlaceFunctionAt(static_cast<char*>(frames[i]) - 1);
        if (name == nullptr)
            continue;
        for (const char* const* prefix = prefixes; *prefix != nullptr; ++prefix)
            if (std::strncmp(name, *prefix, std::strlen(*prefix)) == 0)
                return i;
    }
    return -1;
}

// JUCE calls every timer from the timer thread's own message, whose code
// (TimerThread::callTimers and the message's callback) lies in
// juce::Timer::TimerThread.
const char* const kTimerThread[] = {"_ZN4juce5Timer11TimerThread", nullptr};

// A window's peer hands on every key, mouse and drop event of the window system.
const char* const kPeerInput[] = {
    "_ZN4juce13ComponentPeer14handleKeyPress",   "_ZN4juce13ComponentPeer17handleKeyUpOrDown",
    "_ZN4juce13ComponentPeer16handleMouseEvent", "_ZN4juce13ComponentPeer16handleMouseWheel",
    "_ZN4juce13ComponentPeer14handleDragDrop",   nullptr};

bool WaitPlaceAborts()
{
    static const bool abort = [] {
        const char* check = std::getenv("TF_MODAL_LOOP_CHECK");
        return check != nullptr && std::strcmp(check, "abort") == 0;
    }();
    return abort;
}

} // namespace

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
    CheckWaitPlace("a dialog box");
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
    const int result = WaitUntilClosed(*window);
    // The content stays with its owner; the window goes now, not later.
    window->clearContentComponent();
    return result;
}

int SModalDialog::RunModalLoop(juce::Component& window)
{
    CheckWaitPlace("a modal window");
    return WaitUntilClosed(window);
}

int SModalDialog::WaitUntilClosed(juce::Component& window)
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

bool SModalDialog::IsInsideTimerCallback()
{
    return WaitPlaceFrameOf(kTimerThread) >= 0;
}

bool SModalDialog::IsInsideInputCallback()
{
    return WaitPlaceFrameOf(kPeerInput) >= 0;
}

void SModalDialog::CheckWaitPlace(const char* what)
{
    if (!IsInsideTimerCallback())
        return;
    void* frames[kWaitPlaceMaxFrames];
    const int count = backtrace(frames, kWaitPlaceMaxFrames);
    std::string text = std::string(what) + " waits for its answer inside a timer's callback:";
    for (int i = 1; i < count; ++i) {
        const char* name = WaitPlaceFunctionAt(static_cast<char*>(frames[i]) - 1);
        text += "\n  ";
        text += name != nullptr ? name : "?";
    }
    SLogFile::Get()->Log(text.c_str());
    if (!WaitPlaceAborts())
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}
