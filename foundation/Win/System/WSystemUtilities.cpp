#include "WSystemUtilities.h"

#include "SFileSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/timerfd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// JUCE's own step of its message loop: dispatches one waiting message of the
// message thread (window events included) and reports whether there was one.
// It is what MessageManager::runDispatchLoopUntil repeats; calling it directly
// lets a pump stop as soon as the queue is empty, and, told not to return
// while nothing waits, lets a loop sleep in poll until a message comes.
namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

WSystemUtilities::WindowID WSystemUtilities::m_hWnd = 0;

namespace {
bool OnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

bool PumpOne()
{
    bool dispatched = false;
    try {
        dispatched = juce::dispatchNextMessageOnSystemQueue(true);
    } catch (...) {
        // A handler's exception must not unwind through the long operation that pumps.
    }
    return dispatched;
}
} // namespace

void WSystemUtilities::PumpMessages(uint32_t limitMs)
{
    if (!OnMessageThread())
        return;
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (PumpOne()) {
        if (limitMs != 0 && juce::Time::getMillisecondCounterHiRes() - start > double(limitMs))
            return;
    }
}

void WSystemUtilities::PumpSelectiveMessages(uint32_t limitMs)
{
    PumpMessages(limitMs);
}

void WSystemUtilities::WaitForMessage()
{
    juce::dispatchNextMessageOnSystemQueue(false);
}

namespace {
// The tick that keeps the message loop stepping from a quit to the program's
// end; it goes with JUCE's other objects at shutdown, before the loop itself.
class QuitStepTimer : public juce::DeletedAtShutdown {
public:
    static constexpr long kIntervalNs = 20L * 1000 * 1000;

    // Starts the tick once (message thread).
    static void Start()
    {
        if (s_pRunning == nullptr)
            s_pRunning = new QuitStepTimer();
    }

    ~QuitStepTimer() override
    {
        s_pRunning = nullptr;
        if (m_Fd < 0)
            return;
        juce::LinuxEventLoop::unregisterFdCallback(m_Fd);
        close(m_Fd);
    }
    QuitStepTimer(const QuitStepTimer&) = delete;
    QuitStepTimer& operator=(const QuitStepTimer&) = delete;

private:
    QuitStepTimer() : m_Fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_Fd < 0)
            return;
        itimerspec every{};
        every.it_interval.tv_nsec = kIntervalNs;
        every.it_value.tv_nsec = kIntervalNs;
        timerfd_settime(m_Fd, 0, &every, nullptr);
        juce::LinuxEventLoop::registerFdCallback(m_Fd, [](int fd) {
            uint64_t expired = 0;
            [[maybe_unused]] const ssize_t got = read(fd, &expired, sizeof expired);
        });
    }

    static inline QuitStepTimer* s_pRunning = nullptr;
    int m_Fd;
};
} // namespace

void WSystemUtilities::QuitMessageLoop()
{
    // Only a program's loop ends: a process without an application (a test's) keeps its own.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        return;
    juce::JUCEApplicationBase::quit();
    if (OnMessageThread())
        QuitStepTimer::Start();
}

void WSystemUtilities::ForcePumpMessages(uint32_t limitMs)
{
    if (!OnMessageThread())
        return;
    if (limitMs == 0) {
        PumpMessages(0);
        return;
    }
    const double end = juce::Time::getMillisecondCounterHiRes() + double(limitMs);
    while (juce::Time::getMillisecondCounterHiRes() < end) {
        if (!PumpOne())
            juce::Thread::sleep(1);
    }
}

int32_t WSystemUtilities::WindowsVersion()
{
    utsname name{};
    if (uname(&name) != 0)
        return 0;
    return int32_t(std::strtol(name.release, nullptr, 10));
}

bool WSystemUtilities::IsWinNT()
{
    return true;
}

bool WSystemUtilities::IsWinVistaOrLater()
{
    return true;
}

bool WSystemUtilities::IsWinXP()
{
    return false;
}

bool WSystemUtilities::IsLargeFonts(int32_t dpiX, int32_t dpiY)
{
    return !(dpiX == 96 && dpiY == 96);
}

bool WSystemUtilities::IsLargeFonts()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return false;
    // X11 reports one density for both directions.
    const auto dpi = int32_t(std::lround(display->dpi / display->scale));
    return IsLargeFonts(dpi, dpi);
}

bool WSystemUtilities::LikesClipping(const juce::Component& c)
{
    if (!c.isVisible())
        return false;
    if (dynamic_cast<const juce::GroupComponent*>(&c) != nullptr || dynamic_cast<const juce::Label*>(&c) != nullptr)
        return false;
    if (dynamic_cast<const juce::Toolbar*>(&c) != nullptr && !c.isOpaque())
        return false;
    return true;
}

void WSystemUtilities::ClipChildWnd(juce::Component& child, juce::Graphics& g)
{
    // A graphics context can only narrow its clip region, so a child that does
    // not like clipping is simply left inside it.
    if (LikesClipping(child))
        g.excludeClipRegion(child.getBoundsInParent());
}

void WSystemUtilities::ClipChildren(juce::Component& parent, juce::Graphics& g)
{
    for (auto* child : parent.getChildren())
        ClipChildWnd(*child, g);
}

SString WSystemUtilities::ExpandLongFileName(const SString& path)
{
    namespace fs = std::filesystem;
    // The spec turns a stored Windows-form path into this system's form.
    const SString rendered = SFileSpec(path).GetPath();
    const fs::path p(rendered.ToUTF8());
    std::error_code ec;
    if (p.empty() || !p.has_filename() || fs::exists(p, ec))
        return rendered;
    // Names written on a system that ignores letter case: take the stored spelling.
    const juce::String wanted = juce::String::fromUTF8(p.filename().string().c_str());
    for (fs::directory_iterator it(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const juce::String stored = juce::String::fromUTF8(it->path().filename().string().c_str());
        if (stored.equalsIgnoreCase(wanted))
            return SString::FromUTF8((p.parent_path() / it->path().filename()).string());
    }
    return rendered;
}
