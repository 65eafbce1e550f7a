// Handing exported files to a running editor on the X desktop: which editor
// a window title belongs to, and, with a window manager (openbox) and the
// editor_peer program standing in for an editor, finding its window, drops
// through XDND, the clipboard, and the editor's import dialog driven by keys.
#include "GuiTestSupport.h"
#include "TestProcess.h"
#include "TestSupport.h"
#include "WAppDetector.h"
#include "WAppInfoEditors.h"
#include "WClipboard.h"
#include "WDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tf::test;

namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

SString HandOffText(const std::string& utf8)
{
    return SString::FromUTF8(utf8);
}

TEST(EditorDetectorTest, AWindowTitleBelongsToTheFirstEditorThatClaimsIt)
{
    WAppDetector detector;
    ASSERT_EQ(detector.GetSize(), 13u);
    EXPECT_EQ(detector.GetAt(0)->GetAppTitle().ToUTF8(), "Adobe Premiere Pro");
    EXPECT_EQ(detector.GetAt(12)->GetAppTitle().ToUTF8(), "Macromedia Flash MX 2004");
    struct Case {
        const char* title;
        const char* editor; // short title; null: none
    };
    const Case cases[] = {
        // A project path with backslashes in the title is the editor's own.
        {"Adobe Premiere Pro - C:\\Projects\\film.prproj", "Premiere"},
        // A folder window named after an editor is not that editor.
        {"C:\\Program Files\\Adobe After Effects", nullptr},
        {"Adobe After Effects - Untitled Project.aep", "Adobe After Effects"},
        {"Adobe Audition 2.0", "Audition"},
        {"Adobe Premiere Elements 10", "Adobe Premiere Elements"},
        {"Sony Vegas Pro 9.0 - cut.veg", "Vegas"},
        // An editor whose title holds another's comes first...
        {"Macromedia Flash Professional 8 - Untitled-1", "Flash 8"},
        // ...but "Macromedia Flash" claims the MX 2004 titles before their own editors.
        {"Macromedia Flash MX 2004 - scene.fla", "Flash 8"},
        {"Macromedia Flash MX Professional 2004", "Flash 8"},
        {"Video Editor - untitled.dvp", "MediaStudio"},
        {"Text Editor", nullptr},
        {"adobe premiere pro", nullptr}, // titles are matched with their case
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WAppInfo* editor = detector.DetectApp(HandOffText(c.title));
        EXPECT_EQ(editor != nullptr ? editor->GetShortTitle().ToUTF8() : std::string("(none)"),
                  c.editor != nullptr ? c.editor : "(none)");
    }
    // Long titles and the multi-drop rule as the editors give them.
    EXPECT_EQ(detector.GetAt(2)->GetLongTitle().ToUTF8(), "Adobe Audition 2.x");
    for (size_t i = 0; i < detector.GetSize(); ++i)
        EXPECT_TRUE(detector.GetAt(i)->SupportsMultiDrop()) << i;
}

TEST(EditorDetectorTest, TitlesMatchWholeIgnoringCaseOrByTheirPartAndDropsAreUriLists)
{
    EXPECT_TRUE(WDesktop::TitleMatches(HandOffText("Import"), HandOffText("IMPORT"), true));
    EXPECT_FALSE(WDesktop::TitleMatches(HandOffText("Import Files"), HandOffText("Import"), true));
    EXPECT_TRUE(WDesktop::TitleMatches(HandOffText("Import Files"), HandOffText("Import"), false));
    EXPECT_FALSE(WDesktop::TitleMatches(HandOffText("import files"), HandOffText("Import"), false));
    EXPECT_FALSE(WDesktop::TitleMatches(HandOffText("Import"), HandOffText(""), false));
    EXPECT_EQ(WDesktop::MakeUriList({HandOffText("/tmp/Cue One 100%.wav"), HandOffText("/home/me/caf\xc3\xa9.aif")}),
              "file:///tmp/Cue%20One%20100%25.wav\r\nfile:///home/me/caf%C3%A9.aif\r\n");
}

// ---- On the screen, with a window manager and stand-in editors -------------

// A stand-in editor: editor_peer with a title, once its window shows.
class Peer : public TestProcess {
public:
    explicit Peer(const std::string& title, int timeoutMs = 10000)
        : TestProcess({std::string(TF_BINARY_DIR) + "bin/editor_peer", "--title", title, "--import-key", "ctrl+i",
                       "--dialog", "Import"},
                      true)
    {
        const auto fields = Split(ReadLine(timeoutMs));
        if (fields.size() == 2 && fields[0] == "ready")
            m_Window = std::stoul(fields[1]);
    }
    WWindow Window() const { return m_Window; }

private:
    WWindow m_Window = 0;
};

// The screen with openbox managing it, for the test's life.
class EditorHandOffOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_Desktop.IsOpen());
        ASSERT_FALSE(m_Desktop.HasWindowManager()) << "another window manager runs on the test display";
        m_pWindowManager = std::make_unique<TestProcess>(
            std::vector<std::string>{"openbox", "--sm-disable", "--config-file", ConfigFile()}, false);
        ASSERT_TRUE(m_pWindowManager->Started()) << "openbox did not start (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(WDesktop::WaitUntil([&] { return m_Desktop.HasWindowManager(); }, 10000, 20))
            << "openbox does not manage the display";
        // openbox names itself on the display before it takes in new windows,
        // and a window mapped in between may never show: it is ready once a
        // window shows.
        bool managing = false;
        for (int attempt = 0; attempt < 10 && !managing; ++attempt)
            managing = Peer("Window manager probe", 1000).Window() != 0;
        ASSERT_TRUE(managing) << "openbox shows no window";
    }
    void TearDown() override
    {
        WClipboard::Shutdown();
        m_pWindowManager.reset();
    }
    // openbox's own settings, without key bindings that could take the test's keys.
    std::string ConfigFile()
    {
        const auto path = m_Home.path() / "rc.xml";
        WriteFileBytes(path, "<?xml version=\"1.0\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                             "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                             "  <desktops><number>1</number></desktops>\n"
                             "  <keyboard></keyboard><mouse></mouse>\n"
                             "</openbox_config>\n");
        return path.string();
    }
    // What the peer reports next, by its first field.
    static std::vector<std::string> Next(Peer& peer, const std::string& kind)
    {
        for (int i = 0; i < 8; ++i) {
            const auto fields = Split(peer.ReadLine());
            if (fields.front().empty() || fields.front() == kind)
                return fields;
        }
        return {};
    }

    DisplayTurn m_Turn;
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    WDesktop m_Desktop;
    std::unique_ptr<TestProcess> m_pWindowManager;
};

// An editor that takes one file per drop, and the clipboard as the editors use it.
class OneFileEditor : public WAppInfo {
public:
    OneFileEditor() : WAppInfo(HandOffText("Adobe Premiere Pro"), HandOffText("One file"), HandOffText("One"), false, true) {}
    bool InjectFiles(const std::vector<SString>&) override { return false; }
    using WAppInfo::PutTextIntoClipboard;
};

TEST_F(EditorHandOffOnScreen, TheFrontmostEditorIsFoundByItsTitleAndRaised)
{
    Peer premiere("Adobe Premiere Pro - C:\\Film\\cut.prproj");
    ASSERT_NE(premiere.Window(), 0u);
    Peer vegas("Sony Vegas Pro 9.0 - cut.veg");
    ASSERT_NE(vegas.Window(), 0u);
    WAppDetector detector;
    for (const auto& [peer, editor] : {std::pair<Peer*, const char*>{&vegas, "Vegas"}, {&premiere, "Premiere"}}) {
        SCOPED_TRACE(editor);
        ASSERT_TRUE(m_Desktop.Activate(peer->Window()));
        EXPECT_EQ(m_Desktop.GetActiveWindow(), peer->Window());
        EXPECT_EQ(m_Desktop.GetTopLevelWindows().front(), peer->Window());
        WAppInfo* found = detector.DetectApp();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetShortTitle().ToUTF8(), editor);
        EXPECT_TRUE(found->Detect());
    }
    EXPECT_EQ(m_Desktop.FindTopWindow(HandOffText("sony vegas pro 9.0 - cut.veg"), true), vegas.Window());
    EXPECT_EQ(m_Desktop.FindTopWindow(HandOffText("Vegas Pro"), false), vegas.Window());
    EXPECT_FALSE(WAppAdobeAudition().Detect());

    // A minimised editor is restored when it is brought forward.
    ASSERT_TRUE(m_Desktop.Minimise(vegas.Window()));
    EXPECT_TRUE(m_Desktop.IsMinimised(vegas.Window()));
    EXPECT_TRUE(WAppInfoVegas().InjectFiles({}));
    EXPECT_FALSE(m_Desktop.IsMinimised(vegas.Window()));
    EXPECT_TRUE(m_Desktop.HasFocus(vegas.Window()));
}

TEST_F(EditorHandOffOnScreen, FilesAreDroppedAndThePathIsPastedFromTheClipboard)
{
    Peer peer("Adobe Premiere Pro - cut.prproj");
    ASSERT_NE(peer.Window(), 0u);
    const std::string first = (m_Dir.path() / "Cue One \xe2\x99\xab.wav").string();
    const std::string second = (m_Dir.path() / "Cue 100%.aif").string();
    const std::string third = (m_Dir.path() / "Hit.wav").string();

    // One file by XDND, at the window's centre.
    WAppInfoPremierePro premiere;
    ASSERT_TRUE(premiere.DropFiles({HandOffText(first)}));
    EXPECT_EQ(Next(peer, "drop"), (std::vector<std::string>{"drop", "240", "160", first}));
    // Several in one drop where the editor takes several...
    ASSERT_TRUE(premiere.DropFiles({HandOffText(first), HandOffText(second), HandOffText(third)}));
    EXPECT_EQ(Next(peer, "drop"), (std::vector<std::string>{"drop", "240", "160", first, second, third}));
    // ...else one drop each.
    OneFileEditor one;
    ASSERT_TRUE(one.DropFiles({HandOffText(first), HandOffText(second)}));
    EXPECT_EQ(Next(peer, "drop"), (std::vector<std::string>{"drop", "240", "160", first}));
    EXPECT_EQ(Next(peer, "drop"), (std::vector<std::string>{"drop", "240", "160", second}));

    // The path as clipboard text, pasted by the editor.
    ASSERT_TRUE(one.PutTextIntoClipboard(HandOffText(first)));
    const uint64_t served = WClipboard::RequestsServed();
    ASSERT_TRUE(m_Desktop.Activate(peer.Window()));
    ASSERT_TRUE(m_Desktop.SendKeys("ctrl+v"));
    EXPECT_EQ(Next(peer, "paste"), (std::vector<std::string>{"paste", first}));
    EXPECT_TRUE(WClipboard::WaitForRequest(served, 1000));
    // An empty text empties the clipboard.
    ASSERT_TRUE(one.PutTextIntoClipboard(SString()));
    ASSERT_TRUE(m_Desktop.SendKeys("ctrl+v"));
    EXPECT_EQ(Next(peer, "paste"), (std::vector<std::string>{"paste", ""}));
}

TEST_F(EditorHandOffOnScreen, TheImportDialogTakesEachPathPastedFromTheClipboard)
{
    Peer peer("Adobe Premiere Pro - cut.prproj");
    ASSERT_NE(peer.Window(), 0u);
    const std::string first = (m_Dir.path() / "Soundtrack.wav").string();
    const std::string second = (m_Dir.path() / "Cue \xe2\x99\xab.wav").string();
    ASSERT_TRUE(m_Desktop.Minimise(peer.Window()));
    WAppInfoPremierePro premiere;
    ASSERT_TRUE(premiere.InjectFiles({HandOffText(first), HandOffText(second)}));
    EXPECT_EQ(Next(peer, "dialog").front(), "dialog");
    EXPECT_EQ(Next(peer, "import"), (std::vector<std::string>{"import", first}));
    EXPECT_EQ(Next(peer, "dialog").front(), "dialog");
    EXPECT_EQ(Next(peer, "import"), (std::vector<std::string>{"import", second}));
    EXPECT_FALSE(m_Desktop.IsMinimised(peer.Window()));
    // An editor that does not run takes nothing.
    EXPECT_FALSE(WAppInfoVegas().InjectFile(HandOffText(first)));
}

} // namespace
