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

// JUCE's own test whether a window of the program stays on top of the others
// (its dialog windows then do too); declared here as JUCE's sources declare it.
namespace juce {
bool juce_areThereAnyAlwaysOnTopWindows();
}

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

namespace {

// A box's window. Its field (the focus it was given) takes the keyboard as soon
// as the window has it, and the keys that come to the window before (the box is
// up, but the window system has not yet given it the keyboard: they arrive at
// the window below, which the box blocks) go to the field too, so that nothing
// typed right after the command that opened the box is lost. The close button,
// and Escape (also in a text field) for a box that Escape closes, hide the box,
// which ends its modal state with 0.
class SModalBoxWindow : public juce::DialogWindow {
public:
    SModalBoxWindow(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                    juce::Component* focus, bool escapeCloses)
        : juce::DialogWindow(title, kBackgroundColor, escapeCloses, true,
                             centreAround != nullptr ? getApproximateScaleFactorForComponent(centreAround) : 1.0f),
          m_Focus(focus), m_bEscapeCloses(escapeCloses)
    {
        const int width = content.getWidth();
        const int height = content.getHeight();
        setContentNonOwned(&content, true);
        setResizable(false, false);
        setUsingNativeTitleBar(true);
        // JUCE sizes the window around the content with its own title bar and only then switches to the native
        // one, which leaves the content stretched by that bar's height: give it its own size back.
        setContentComponentSize(width, height);
        centreAroundComponent(centreAround, getWidth(), getHeight());
        // Above a window that stays on top of the others (the popped-out video), as JUCE's own boxes are.
        setAlwaysOnTop(juce::juce_areThereAnyAlwaysOnTopWindows());
        if (escapeCloses)
            PassEscapeAndReturn(content);
        if (auto* field = dynamic_cast<juce::TextEditor*>(m_Focus.getComponent()))
            field->selectAll();
    }

    void closeButtonPressed() override { setVisible(false); }

    // The window itself got the keyboard (the window system gave it to the box): on to the field.
    void focusGained(FocusChangeType) override { GiveKeyboardToField(); }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey) {
            if (m_bEscapeCloses)
                setVisible(false);
            return true;
        }
        // A key that came while no child of the box had the keyboard: the field has not had it yet. A key that
        // a child with the keyboard passed on (another field's Return) stays where it is.
        juce::Component* focused = getCurrentlyFocusedComponent();
        const bool childHasKeyboard = focused != nullptr && focused != this && isParentOf(focused);
        if (m_Focus != nullptr && m_Focus->isShowing() && !childHasKeyboard) {
            m_bTypedAhead = true;
            GiveKeyboardToField();
            return m_Focus->keyPressed(key);
        }
        return juce::DialogWindow::keyPressed(key);
    }

    // Puts the keyboard into the field, once the window has it; once keys were
    // typed ahead, the field's text, selection and caret stay as they were (a
    // first key typed ahead still replaces the whole selected text).
    void GiveKeyboardToField()
    {
        if (m_Focus == nullptr || !m_Focus->isShowing() || m_Focus->hasKeyboardFocus(true))
            return;
        auto* field = dynamic_cast<juce::TextEditor*>(m_Focus.getComponent());
        const juce::Range<int> selection = field != nullptr ? field->getHighlightedRegion() : juce::Range<int>();
        const int caret = field != nullptr ? field->getCaretPosition() : 0;
        m_Focus->grabKeyboardFocus();
        if (field == nullptr || !field->hasKeyboardFocus(false))
            return;
        if (!m_bTypedAhead)
            field->selectAll();
        else if (selection.isEmpty())
            field->setCaretPosition(caret);
        else
            field->setHighlightedRegion(selection);
    }

private:
    // Text fields of the box act on Escape and Return and then let the key go on to the box: Escape closes it.
    static void PassEscapeAndReturn(juce::Component& parent)
    {
        for (juce::Component* child : parent.getChildren()) {
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                field->setEscapeAndReturnKeysConsumed(false);
            PassEscapeAndReturn(*child);
        }
    }

    juce::Component::SafePointer<juce::Component> m_Focus;
    const bool m_bEscapeCloses;
    bool m_bTypedAhead = false;
};

} // namespace

int SModalDialog::Run(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                      juce::Component* focus, bool escapeCloses)
{
    CheckWaitPlace("a dialog box");
    if (auto& responder = TheResponder())
        return responder(content, title);
    return RunOnScreen(content, title, centreAround, focus, escapeCloses);
}

int SModalDialog::RunOnScreen(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                              juce::Component* focus, bool escapeCloses)
{
    auto window = std::make_unique<SModalBoxWindow>(content, title, centreAround, focus, escapeCloses);
    window->setIcon(SImage::GetImage(UI_Icon64x64));
    window->enterModalState(true, nullptr, false);
    window->GiveKeyboardToField();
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
