#include "FakeOpener.h"
#include "SAppInfo.h"
#include "SFileSpec.h"
#include "SInternet.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "WSystemUtilities.h"
#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <regex>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static tf::test::WindowManagerAtoms s_Atoms;

namespace {
double Now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// A pipe that stays readable: an event source that is never exhausted.
struct EndlessSource {
    int fds[2] = {-1, -1};
    int calls = 0;
    EndlessSource()
    {
        if (pipe(fds) == 0 && write(fds[1], "x", 1) == 1)
            juce::LinuxEventLoop::registerFdCallback(fds[0], [this](int) { ++calls; });
    }
    ~EndlessSource()
    {
        juce::LinuxEventLoop::unregisterFdCallback(fds[0]);
        close(fds[0]);
        close(fds[1]);
    }
};
} // namespace

TEST(WSystemUtilitiesTest, PumpsDispatchWaitingMessagesAndStop)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WSystemUtilities::PumpMessages(0); // nothing of ours waits: returns
    int runs = 0;
    for (int i = 0; i < 3; ++i)
        juce::MessageManager::callAsync([&runs] { ++runs; });
    WSystemUtilities::PumpMessages(0);
    EXPECT_EQ(runs, 3);

    // Events that never run out: the limit ends the pump.
    {
        EndlessSource source;
        const double start = Now();
        WSystemUtilities::PumpSelectiveMessages(200);
        EXPECT_GE(Now() - start, 200.0);
        EXPECT_LT(Now() - start, 5000.0);
        EXPECT_GT(source.calls, 1);
    }

    // The forced pump keeps going for its whole limit even when nothing waits.
    const double forced = Now();
    WSystemUtilities::ForcePumpMessages(100);
    EXPECT_GE(Now() - forced, 100.0);
    WSystemUtilities::ForcePumpMessages(0); // returns

    // Off the message thread nothing is dispatched.
    bool ran = false;
    juce::MessageManager::callAsync([&ran] { ran = true; });
    std::thread([] { WSystemUtilities::PumpMessages(0); }).join();
    EXPECT_FALSE(ran);
    WSystemUtilities::PumpMessages(0);
    EXPECT_TRUE(ran);
}

TEST(WSystemUtilitiesTest, LargeFontsAndVersion)
{
    EXPECT_FALSE(WSystemUtilities::IsLargeFonts(96, 96));
    EXPECT_TRUE(WSystemUtilities::IsLargeFonts(120, 120));
    EXPECT_TRUE(WSystemUtilities::IsLargeFonts(96, 120));
    EXPECT_GT(WSystemUtilities::WindowsVersion(), 2);
    EXPECT_TRUE(WSystemUtilities::IsWinVistaOrLater());
}

TEST(WSystemUtilitiesTest, ChildrenThatLikeClippingAreLeftOut)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component parent, plain, hidden;
    juce::Label label;
    juce::GroupComponent group;
    parent.setSize(40, 40);
    for (auto* c : {&plain, &hidden, static_cast<juce::Component*>(&label), static_cast<juce::Component*>(&group)})
        parent.addAndMakeVisible(c);
    hidden.setVisible(false);
    plain.setBounds(0, 0, 10, 10);
    hidden.setBounds(10, 0, 10, 10);
    label.setBounds(20, 0, 10, 10);
    group.setBounds(0, 20, 10, 10);
    EXPECT_TRUE(WSystemUtilities::LikesClipping(plain));
    EXPECT_FALSE(WSystemUtilities::LikesClipping(hidden));
    EXPECT_FALSE(WSystemUtilities::LikesClipping(label));
    EXPECT_FALSE(WSystemUtilities::LikesClipping(group));

    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    WSystemUtilities::ClipChildren(parent, g);
    g.fillAll(juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);    // left out
    EXPECT_EQ(image.getPixelAt(15, 5).getAlpha(), 255); // invisible: painted over
    EXPECT_EQ(image.getPixelAt(25, 5).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(5, 25).getAlpha(), 255);
}

TEST(WSystemUtilitiesTest, ExpandLongFileNameTakesTheStoredSpelling)
{
    tf::test::ScopedTempDir dir;
    std::ofstream(dir / "Cue Sheet.TXT") << "x";
    const SString stored(juce::String((dir / "Cue Sheet.TXT").string()));
    EXPECT_EQ(WSystemUtilities::ExpandLongFileName(stored), stored);
    EXPECT_EQ(WSystemUtilities::ExpandLongFileName(SString(juce::String((dir / "cue sheet.txt").string()))), stored);
    const SString missing(juce::String((dir / "absent.wav").string()));
    EXPECT_EQ(WSystemUtilities::ExpandLongFileName(missing), missing);
    // A stored Windows-form path comes back in this system's form.
    const SString windowsForm = SString(juce::String(dir.str()).replace("/", "\\")) + SString(u"CUE SHEET.txt");
    EXPECT_EQ(WSystemUtilities::ExpandLongFileName(windowsForm), stored);
}

// Shows real windows and looks for them among all of the display's: CTest
// runs the tests of suites named "...OnScreen" one at a time.
TEST(WSystemUtilitiesOnScreen, InstanceIsFoundByItsWindowTitle)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    tf::test::DisplayTurn turn;
    juce::ScopedJuceInitialiser_GUI juce;
    SAppInfo::Get()->SetName(SString(u"Tenorfield Pro"));

    juce::DocumentWindow bare("Tenorfield Pro", juce::Colours::black, 0);
    bare.setVisible(true);
    WSystemUtilities::PumpMessages(200);
    EXPECT_EQ(WSystemUtilities::IsInstanceRunning(), 0u);
    EXPECT_EQ(WSystemUtilities::m_hWnd, 0u);

    juce::DocumentWindow main("Tenorfield Pro - Untitled", juce::Colours::black, 0);
    main.setVisible(true);
    WSystemUtilities::PumpMessages(200);
    ASSERT_NE(main.getPeer(), nullptr);
    const auto expected = WSystemUtilities::WindowID(reinterpret_cast<uintptr_t>(main.getPeer()->getNativeHandle()));
    EXPECT_EQ(WSystemUtilities::IsInstanceRunning(), expected);
    EXPECT_EQ(WSystemUtilities::m_hWnd, expected);
    SAppInfo::Destroy();
}

TEST(SInternetTest, OnlyWebAddressesReachTheOpenerAsOneArgument)
{
    tf::test::FakeOpener opener;
    SInternet internet;
    EXPECT_TRUE(internet.IsAvailable());
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "--help", "http://", "https:///path",
                            "http://host/a b", "ftp://host/", ""})
        EXPECT_FALSE(internet.ShowURL(SString::FromUTF8(bad))) << bad;
    EXPECT_FALSE(opener.WasStarted());

    const SString url(u"HTTPS://example.com/backend/proc.php?app,tnr&location,apphelp;$(touch%20x)`id`");
    ASSERT_TRUE(internet.ShowURL(url));
    EXPECT_EQ(opener.WaitForArguments(), std::vector<std::string>{url.ToUTF8()});
}

// Local documents (a page or a text that a viewer shows) open by their path;
// anything else behind a "file://" address is refused.
TEST(SInternetTest, LocalDocumentsOpenByTheirPath)
{
    tf::test::ScopedTempDir dir;
    std::filesystem::create_directories(dir / "Cue Sheet" / "sub.htm");
    for (const char* name : {"report.htm", "Report.HTML", "notes.txt", "run.sh", "report.xml", "noext"})
        std::ofstream(dir / "Cue Sheet" / name) << "x";
    const std::string folder = (dir / "Cue Sheet").string();
    tf::test::FakeOpener opener;
    SInternet internet;
    for (const std::string& bad :
         {"file://" + folder + "/run.sh", "file://" + folder + "/report.xml", "file://" + folder + "/noext",
          "file://" + folder + "/missing.htm", "file://" + folder + "/sub.htm",
          std::string("file://relative/report.htm"), "file://" + folder + "/report.htm%00.sh",
          "file://" + folder + "/report%2", "file://" + folder + "/\n.txt"})
        EXPECT_FALSE(internet.ShowURL(SString::FromUTF8(bad))) << bad;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(opener.WasStarted());

    const std::string encoded = "FILE://" + std::regex_replace(folder, std::regex(" "), "%20") + "/Report.HTML";
    ASSERT_TRUE(internet.ShowURL(SString::FromUTF8(encoded)));
    EXPECT_EQ(opener.WaitForArguments(), std::vector<std::string>{folder + "/Report.HTML"});
}

TEST(SInternetTest, ShowLocationOpensOnlyTheFolderOfAnExistingLocalPath)
{
    tf::test::ScopedTempDir dir;
    std::ofstream(dir / "take 1.wav") << "x";
    tf::test::FakeOpener opener;
    for (const std::string& target :
         {(dir / "missing.wav").string(), (dir / "gone" / "").string(), std::string("https://example.com/a.wav")})
        SFileSpec(SString::FromUTF8(target), target.back() == '/').ShowLocation();
    // The opener is started from a thread of its own: give a wrongly started one time to record.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(opener.WasStarted());

    SFileSpec(SString::FromUTF8((dir / "take 1.wav").string())).ShowLocation();
    const auto args = opener.WaitForArguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(std::filesystem::path(args[0]).lexically_normal(), std::filesystem::path(dir.str()).lexically_normal());
}

// Windows of other programs come and go while the search reads their titles;
// one that closes in between must not end the searching process.
TEST(WSystemUtilitiesOnScreen, WindowsClosingDuringTheSearchAreSkipped)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    SAppInfo::Get()->SetName(SString(u"Tenorfield Pro"));
    const pid_t churn = fork();
    ASSERT_GE(churn, 0);
    if (churn == 0) {
        // Another client that opens and closes top-level windows as fast as it can.
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            _exit(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            Window w[16];
            for (auto& window : w) {
                window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
                XStoreName(display, window, "churn");
            }
            XFlush(display);
            for (auto window : w)
                XDestroyWindow(display, window);
            XFlush(display);
        }
        XCloseDisplay(display);
        _exit(0);
    }
    // Without the guard, a BadWindow error ends this process within a few rounds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(WSystemUtilities::FindWindowWithTitle(SString(u"no window has this title")), 0u);
        ++rounds;
    }
    int status = 0;
    waitpid(churn, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(rounds, 0);
    SAppInfo::Destroy();
}

// The windows of a display without a window manager, as the tests run: a
// window stacked below another lies directly under it, also when it is a
// child of a top-level window (its top-level window goes), each way round.
TEST(WSystemUtilitiesOnScreen, StackBelowPutsAWindowDirectlyUnderAnother)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    Window top[3];
    for (auto& window : top) {
        window = XCreateSimpleWindow(display, root, 10, 10, 50, 50, 0, 0, 0);
        XMapWindow(display, window);
    }
    const Window inner = XCreateSimpleWindow(display, top[0], 5, 5, 10, 10, 0, 0, 0);
    XMapWindow(display, inner);
    XSync(display, False);
    // Front to back, as WDesktop lists the root's children.
    const auto order = [&] {
        WDesktop desktop;
        std::vector<Window> mine;
        for (WWindow w : desktop.GetChildWindows(root))
            if (w == top[0] || w == top[1] || w == top[2])
                mine.push_back(Window(w));
        return mine;
    };
    ASSERT_EQ(order(), (std::vector<Window>{top[2], top[1], top[0]}));
    WDesktop desktop;
    EXPECT_TRUE(desktop.StackBelow(top[2], top[0]));
    EXPECT_EQ(order(), (std::vector<Window>{top[1], top[0], top[2]}));
    EXPECT_TRUE(desktop.StackBelow(top[1], inner));
    EXPECT_EQ(order(), (std::vector<Window>{top[0], top[1], top[2]}));
    EXPECT_FALSE(desktop.StackBelow(inner, top[0])) << "one top-level window";
    XDestroyWindow(display, top[1]);
    XSync(display, False);
    EXPECT_FALSE(desktop.StackBelow(top[1], top[0])) << "a window that is gone";
    XDestroyWindow(display, top[0]);
    XDestroyWindow(display, top[2]);
    XCloseDisplay(display);
}
