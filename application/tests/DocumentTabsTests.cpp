// Documents in the main window's tabs: opening and closing tabs, the panel
// focus, the switchable area, quitting; and the document view: its zoom, its
// answers to other documents' messages, and its files (save, save as, revert,
// reopen, the unsaved mark in the tab).
#include "AudioTestFiles.h"
#include "MainWindowTestSupport.h"
#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBackgroundUpdater.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SControlBar.h"
#include "SElementBase.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SFileChooser.h"
#include "SFocusable.h"
#include "SHorizontalWindowStrip.h"
#include "SJuceTimelineView.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SProgressBoxNonUI.h"
#include "SProjectMessageListener.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "STNRApplicationController.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STabCloseButton.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "SVerticalStripContainer.h"
#include "SWindowPanel.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// A panel of the window that writes down how the focus reaches it.
class DocTabsPanel : public juce::Component, public SFocusable {
public:
    DocTabsPanel(int number, std::vector<std::string>& journal) : m_Number(number), m_pJournal(&journal) {}
    void OnFocusGained() override { m_pJournal->push_back("gained " + std::to_string(m_Number)); }
    void OnFocusLost() override { m_pJournal->push_back("lost " + std::to_string(m_Number)); }

private:
    int m_Number;
    std::vector<std::string>* m_pJournal;
};

class DocumentTabsOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        // The messages the documents show are written down and answered with OK.
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String&) {
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Messages.push_back(text->getText().toStdString());
            return 1;
        });
    }
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SFileChooser::SetResponder({});
        SMessageDialog::Destroy();
        MainWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "DocumentTabs_"; }

    SStorePreviewTimelineTabs& Tabs() { return m_Window->GetPreviewTimelineTabs()->GetTabs(); }
    juce::StringArray TabNames() { return Tabs().getTabNames(); }
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // The button of the modal question now shown whose text is text.
    static juce::Component* QuestionButton(const juce::String& text)
    {
        auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            return nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }
    // Runs action while a person answers its question with the button text.
    void Answer(const juce::String& text, const std::function<void()>& action)
    {
        FakeInput input;
        ModalWatchdog watchdog;
        UiScript script;
        script.ClickWhenShown(input, [text] { return QuestionButton(text); });
        action();
        EXPECT_FALSE(watchdog.Fired()) << "the question was not answered with " << text;
    }

    ScopedTempDir m_Dir;
    std::vector<std::string> m_Messages;
};

TEST_F(DocumentTabsOnScreen, ClosingTabsSelectsTheNewLastTabThenClipPreviewWithoutActiveProject)
{
    SMasterWindow& window = Open();
    EXPECT_EQ(TabNames(), juce::StringArray("Clip Preview"));
    const int first = SJuceTimelineView::GetUntitledCount() + 1;
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(window.NewDocument(nullptr), nullptr);
    {
        // The third comes from the "+" at the end of the tab bar.
        FakeInput input;
        UiScript script;
        script.Click(input, window.GetPreviewTimelineTabs()->GetNewButton());
        ASSERT_TRUE(PumpUntil([&] { return window.GetNumDocuments() == 3; }));
    }
    const auto untitled = [](int n) { return juce::String("Untitled ") + juce::String(n); };
    EXPECT_EQ(TabNames(), juce::StringArray("Clip Preview", untitled(first), untitled(first + 1), untitled(first + 2)));
    EXPECT_EQ(Tabs().getCurrentTabIndex(), 3);
    EXPECT_EQ(window.GetCurrentDocumentIndex(), 2);
    EXPECT_EQ(SApplicationController::Get()->GetActiveProject(), &window.GetDocument(2)->GetProjectController());

    // The last tab's "X", clicked.
    auto* close = dynamic_cast<STabCloseButton*>(Tabs().getTabbedButtonBar().getTabButton(3)->getExtraComponent());
    ASSERT_NE(close, nullptr);
    SJuceTimelineView* middle = window.GetDocument(1);
    {
        FakeInput input;
        UiScript script;
        script.Click(input, close->GetButton());
        ASSERT_TRUE(PumpUntil([&] { return window.GetNumDocuments() == 2; }));
    }
    EXPECT_EQ(TabNames(), juce::StringArray("Clip Preview", untitled(first), untitled(first + 1)));
    EXPECT_EQ(Tabs().getCurrentTabIndex(), 2);
    EXPECT_EQ(window.GetCurrentTimelineView(), middle);

    EXPECT_FALSE(window.CloseDocument(2, true)) << "no such document";
    ASSERT_TRUE(window.CloseDocument(0, true));
    EXPECT_EQ(window.GetCurrentTimelineView(), middle) << "closing another tab keeps the selection";
    ASSERT_TRUE(window.CloseCurrentDocument(true));
    EXPECT_EQ(TabNames(), juce::StringArray("Clip Preview"));
    EXPECT_EQ(Tabs().getCurrentTabIndex(), 0);
    EXPECT_EQ(window.GetCurrentTimelineView(), nullptr);
    EXPECT_EQ(window.GetCurrentDocumentIndex(), -1);
    EXPECT_EQ(SApplicationController::Get()->GetActiveProject(), nullptr);
    EXPECT_EQ(window.GetCommandManager().getFirstCommandTarget(0), &window);
}

// What the transport bar shows while the closed-document message is heard.
class DocTabsClosedListener : public SProjectMessageListener {
public:
    std::vector<std::string> heard;

protected:
    bool OnDocumentClosed(SProjectController*) override
    {
        SControlBar* bar = SControlBar::GetInstance();
        heard.push_back(bar == nullptr                                   ? "no bar"
                        : bar->GetFocusedPlayer() != nullptr             ? "a player"
                        : bar->GetButton(SControlBar::kPlay).isEnabled() ? "play on"
                                                                         : "no player, play off");
        return true;
    }
};

// A document's view that closes lets go of the transport bar first: those who
// hear of the close find no player there, and the transport off.
TEST_F(DocumentTabsOnScreen, AClosingDocumentLeavesTheTransportBeforeItsCloseIsHeard)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    SControlBar* bar = SControlBar::GetInstance();
    ASSERT_NE(bar, nullptr);
    // The view plays through the transport (once what the window's set-up announced is delivered).
    Deliver();
    view->PlayerFocused();
    Deliver();
    ASSERT_EQ(bar->GetFocusedPlayer(), static_cast<STransportInterface*>(view));
    ASSERT_TRUE(bar->GetButton(SControlBar::kPlay).isEnabled());

    DocTabsClosedListener listener;
    ASSERT_TRUE(window.CloseDocument(0, true));
    EXPECT_EQ(listener.heard, std::vector<std::string>{"no player, play off"});
    EXPECT_EQ(bar->GetFocusedPlayer(), nullptr);
}

TEST_F(DocumentTabsOnScreen, AFailedOpenAddsNoTabAndKeepsTheDocumentNumber)
{
    SMasterWindow& window = Open();
    const int number = window.GetDocumentNumber();
    const juce::File damaged(juce::String((m_Dir / "Damaged.seq").string()));
    ASSERT_TRUE(damaged.replaceWithText("<Project version=\"101\"><Track"));
    for (const std::string& path : {(m_Dir / "Missing.seq").string(), damaged.getFullPathName().toStdString()}) {
        SCOPED_TRACE(path);
        m_Messages.clear();
        EXPECT_EQ(window.OpenDocument(SFileSpec(SString::FromUTF8(path))), nullptr);
        EXPECT_EQ(window.GetNumDocuments(), 0);
        EXPECT_EQ(TabNames(), juce::StringArray("Clip Preview"));
        EXPECT_EQ(window.GetDocumentNumber(), number);
        EXPECT_EQ(m_Messages.size(), 1u) << "the user is told once";
    }
    EXPECT_FALSE(window.OpenProject(""));
    ASSERT_NE(window.NewDocument(nullptr), nullptr);
    EXPECT_EQ(window.GetDocumentNumber(), number + 1);
    EXPECT_EQ(window.GetDocument(0)->GetDocumentNumber(), number);
}

// While update work runs, quitting asks first; a no keeps the program running.
TEST_F(DocumentTabsOnScreen, QuitAsksFirstWhileUpdatesRun)
{
    SMasterWindow& window = Open();
    SBackgroundUpdater::Get()->SetWaitingToStart();
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        int asked = 0;
        SModalDialog::SetResponder([&](juce::Component&, const juce::String&) {
            ++asked;
            return answer;
        });
        EXPECT_EQ(window.Quit(), answer == 1);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(SMasterWindow::IsShuttingDown(), answer == 1);
        EXPECT_EQ(SBackgroundUpdater::Get()->IsQuitting(), answer == 1);
    }
    SBackgroundUpdater::Destroy();
}

TEST_F(DocumentTabsOnScreen, QuitKeepsEverythingOpenWhenTheSaveQuestionIsCancelled)
{
    SMasterWindow& window = Open();
    ASSERT_NE(window.NewDocument(nullptr), nullptr);
    SJuceTimelineView* changed = window.NewDocument(nullptr);
    ASSERT_NE(changed, nullptr);
    changed->GetDocumentData().SetLeftEdgeOffset(STime(2.0));
    Deliver();
    ASSERT_TRUE(TabNames()[2].endsWith("*"));
    window.SelectDocumentTab(0, false);

    bool quit = true;
    Answer("Cancel", [&] { quit = window.Quit(); });
    EXPECT_FALSE(quit);
    EXPECT_EQ(window.GetNumDocuments(), 2) << "the saved document stays open too";
    EXPECT_FALSE(SMasterWindow::IsShuttingDown());
    EXPECT_FALSE(window.IsStateSaved());

    Answer("No", [&] { quit = window.Quit(); });
    EXPECT_TRUE(quit);
    EXPECT_EQ(window.GetNumDocuments(), 0);
    EXPECT_TRUE(SMasterWindow::IsShuttingDown());
    EXPECT_TRUE(window.IsStateSaved());
    // A second save of the state does nothing: the recent files stored stay.
    const SString stored = SUserPrefs::Get()->GetRecentlyUsedFiles();
    window.AddRecentFile(SFileSpec(SString::FromUTF8((m_Dir / "Later.seq").string())));
    window.SaveStateForShutdown();
    EXPECT_EQ(SUserPrefs::Get()->GetRecentlyUsedFiles(), stored);
    window.FocusPanel(SMasterWindow::kPanelTimeline);
    EXPECT_EQ(window.GetFocusedPanel(), nullptr) << "no focus moves once shutting down";
}

TEST_F(DocumentTabsOnScreen, FocusPanelTellsTheOldPanelBeforeTheNew)
{
    SMasterWindow& window = Open();
    std::vector<std::string> journal;
    for (int number : {0, 1, 2, 3, 4, 6, 8, 9})
        window.SetPanel(number, std::make_unique<DocTabsPanel>(number, journal));
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    SApplicationController::Get()->SetActiveProject(nullptr);

    struct Step {
        int number;
        std::vector<std::string> told;
        bool storeFocused;
    };
    const Step steps[] = {
        {0, {"gained 0"}, true},
        {0, {}, true}, // the same panel again
        {1, {"lost 0", "gained 1"}, false},
        {2, {"lost 1", "gained 2"}, false},
        {5, {}, false}, // the video panel in the switchable area is the same panel
        {3, {"lost 2", "gained 3"}, false},
        {4, {"lost 3", "gained 4"}, false},
        {6, {"lost 4", "gained 6"}, false},
        {8, {"lost 6", "gained 8"}, false},
        {9, {"lost 8", "gained 9"}, false},
        {10, {"lost 9"}, false},
        {9, {"gained 9"}, false},
        {11, {"lost 9"}, false},
        {0, {"gained 0"}, true},
        {7, {"lost 0"}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.number);
        journal.clear();
        window.FocusPanel(step.number);
        EXPECT_EQ(journal, step.told);
        EXPECT_EQ(window.IsStoreFocused(), step.storeFocused);
    }
    EXPECT_EQ(window.GetFocusedPanel(), view);
    EXPECT_EQ(SApplicationController::Get()->GetActiveProject(), &view->GetProjectController())
        << "the document's view became the active project";
    EXPECT_EQ(window.GetCommandManager().getFirstCommandTarget(0), view);
    // The focused document goes: the window forgets it without telling it, and
    // the "Clip Preview" tab that comes forward takes the focus only when the
    // window is active.
    ASSERT_TRUE(window.CloseDocument(0, true));
    SFocusable* clipPreview = dynamic_cast<SFocusable*>(window.GetPanel(SMasterWindow::kPanelStorePreview));
    ASSERT_TRUE(window.GetFocusedPanel() == nullptr || window.GetFocusedPanel() == clipPreview);
    const std::vector<std::string> expected = window.GetFocusedPanel() == nullptr
                                                  ? std::vector<std::string>{"gained 1"}
                                                  : std::vector<std::string>{"lost 8", "gained 1"};
    journal.clear();
    window.FocusPanel(1);
    EXPECT_EQ(journal, expected);
}

TEST_F(DocumentTabsOnScreen, TabSelectionMovesTheFocusOnlyInTheActiveWindow)
{
    SMasterWindow& window = Open();
    std::vector<std::string> journal;
    window.SetPanel(SMasterWindow::kPanelStorePreview,
                    std::make_unique<DocTabsPanel>(SMasterWindow::kPanelStorePreview, journal));
    SJuceTimelineView* first = window.NewDocument(nullptr);
    SJuceTimelineView* second = window.NewDocument(nullptr);
    ASSERT_NE(second, nullptr);
    SWindowPanel* frame = window.GetContainer()->GetStrip(1)->GetPanel(0);
    ASSERT_EQ(frame->getContentComponent(), window.GetPreviewTimelineTabs());

    FakeInput input;
    {
        // The person clicks into the document, then on the tabs.
        UiScript script;
        script.Click(input, *second);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && frame->isActiveWindow(); }));
    }
    auto clickTab = [&](int tab) {
        UiScript script;
        script.Click(input, *Tabs().getTabbedButtonBar().getTabButton(tab));
        return PumpUntil([&] { return script.Done() && Tabs().getCurrentTabIndex() == tab; });
    };
    ASSERT_TRUE(clickTab(0));
    EXPECT_EQ(window.GetFocusedPanelId(), SMasterWindow::kPanelStorePreview);
    EXPECT_EQ(journal, std::vector<std::string>{"gained 8"});
    ASSERT_TRUE(clickTab(1));
    EXPECT_EQ(window.GetFocusedPanelId(), SMasterWindow::kPanelTimeline);
    EXPECT_EQ(window.GetFocusedPanel(), first);
    EXPECT_EQ(SApplicationController::Get()->GetActiveProject(), &first->GetProjectController());
    EXPECT_EQ(window.GetPreviewTimelineTabs()->GetFocusPanelId(), SMasterWindow::kPanelTimeline);

    // Another window takes the keyboard: tabs chosen now move no focus.
    juce::Component other;
    other.setSize(200, 100);
    other.setWantsKeyboardFocus(true);
    TestWindow otherWindow(other, 50, 50, "DocumentTabs_Other");
    ASSERT_TRUE(PumpUntil([&] {
        input.Focus(otherWindow);
        if (!other.hasKeyboardFocus(true))
            other.grabKeyboardFocus();
        return other.hasKeyboardFocus(true) && !frame->isActiveWindow();
    }));
    journal.clear();
    window.SelectDocumentTab(1, false);
    Tabs().SelectTab(0);
    window.SelectDocumentTab(0, false);
    EXPECT_EQ(Tabs().getCurrentTabIndex(), 1);
    EXPECT_EQ(window.GetFocusedPanel(), first);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(other.hasKeyboardFocus(true)) << "the keyboard stays in the other window";
}

TEST_F(DocumentTabsOnScreen, TheSwitchableFrameShowsEachPanelWithItsTitleAndNumber)
{
    SMasterWindow& window = Open();
    std::vector<std::string> journal;
    for (int number : {SMasterWindow::kPanelInspector, SMasterWindow::kPanelMarkers, SMasterWindow::kPanelFcpxImport})
        window.SetPanel(number, std::make_unique<DocTabsPanel>(number, journal));
    SHorizontalWindowStrip* upper = window.GetContainer()->GetStrip(0);
    // The first layout's upper strip holds the Store & Bin frame alone.
    const int frames = upper->GetNumPanels();
    ASSERT_FALSE(window.HasSwitchablePanelFrame());

    struct Shown {
        void (SMasterWindow::*show)();
        const char* title;
        int number;
    };
    const Shown shown[] = {
        {&SMasterWindow::ShowMarkers, "Markers", SMasterWindow::kPanelMarkers},
        {&SMasterWindow::ShowFcpxImport, "Final Cut Pro X Import", SMasterWindow::kPanelFcpxImport},
        {&SMasterWindow::ShowInspector, "Inspector", SMasterWindow::kPanelInspector},
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.title);
            (window.*s.show)();
            SWindowPanel* frame = window.GetSwitchablePanelFrame();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->getName(), juce::String(s.title));
            EXPECT_EQ(frame->GetPanelId(), s.number);
            EXPECT_EQ(frame->getContentComponent(), window.GetPanel(s.number));
            EXPECT_TRUE(window.GetPanel(s.number)->isShowing());
            EXPECT_EQ(window.IsFcpxImportShown(), s.number == SMasterWindow::kPanelFcpxImport);
            EXPECT_EQ(upper->GetNumPanels(), frames + 1) << "one frame, its panel switched";
            EXPECT_EQ(upper->GetPanel(frames), frame) << "the frame stands at the end of the strip";
        }
        window.HidePanelArea(false);
        EXPECT_FALSE(window.HasSwitchablePanelFrame());
        EXPECT_EQ(upper->GetNumPanels(), frames);
        EXPECT_FALSE(window.GetPanel(SMasterWindow::kPanelInspector)->isShowing());
        window.HidePanelArea(false); // nothing left to hide
        EXPECT_EQ(upper->GetNumPanels(), frames);
    }
}

// ---- The document view ------------------------------------------------------------

class DocumentViewOnScreen : public DocumentTabsOnScreen {
protected:
    // The save boxes here are the program's own (the desktop's is tested with the file boxes).
    void SetUp() override
    {
        DocumentTabsOnScreen::SetUp();
        SFileChooser::SetDesktopBoxAllowed(false);
    }
    void TearDown() override
    {
        SFileChooser::SetDesktopBoxAllowed(true);
        DocumentTabsOnScreen::TearDown();
    }
    static void Pinch(SJuceTimelineView& view, float scale)
    {
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent event(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), {},
                                     juce::Time(), 1, false);
        view.mouseMagnify(event, scale);
    }
    static int ProjectZoom(SJuceTimelineView& view)
    {
        return int(view.GetProjectController().GetViewController().GetRootTrackViewValue());
    }
};

TEST_F(DocumentViewOnScreen, ZoomFromSliderAndPinchAndOnlyFromItsOwnMessages)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    SJuceTimelineView* other = window.NewDocument(nullptr);
    ASSERT_NE(other, nullptr);
    Deliver();
    EXPECT_EQ(view->GetZoom(), 75) << "a project without a stored zoom opens at 75";
    EXPECT_EQ(view->GetZoomSlider().getValue(), 75.0);

    struct SliderCase {
        double value;
        int zoom;
    };
    for (const SliderCase& c : {SliderCase{99.99996, 100}, SliderCase{99.9999, 99}, SliderCase{42.5, 42}}) {
        SCOPED_TRACE(c.value);
        view->GetZoomSlider().setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(view->GetZoom(), c.zoom);
        EXPECT_EQ(ProjectZoom(*view), c.zoom);
        EXPECT_EQ(int(view->GetElementsHost().GetView().GetZoomValue()), c.zoom);
    }
    // The zoom buttons ask the elements pane, which shows its zoom back.
    view->GetZoomSlider().setValue(42.0, juce::sendNotificationSync);
    view->GetZoomButton(1).triggerClick();
    ASSERT_TRUE(PumpUntil([&] { return view->GetZoom() > 42; }));
    EXPECT_EQ(int(view->GetElementsHost().GetView().GetZoomValue()), view->GetZoom());
    EXPECT_EQ(int(view->GetZoomSlider().getValue()), view->GetZoom());
    EXPECT_EQ(ProjectZoom(*view), view->GetZoom());

    struct PinchCase {
        double from;
        float scale;
        int zoom;
        double slider;
    };
    const PinchCase pinches[] = {
        {50.0, 1.2f, 65, 65.0}, {90.0, 2.0f, 100, 100.0}, {10.0, 0.5f, 0, 1.0}, {30.0, 0.9f, 22, 22.0}};
    for (const PinchCase& c : pinches) {
        SCOPED_TRACE(c.scale);
        view->GetZoomSlider().setValue(c.from, juce::dontSendNotification);
        Pinch(*view, c.scale);
        EXPECT_EQ(view->GetZoom(), c.zoom);
        EXPECT_EQ(int(view->GetElementsHost().GetView().GetZoomValue()), c.zoom);
        EXPECT_EQ(ProjectZoom(*view), c.zoom);
        EXPECT_EQ(view->GetZoomSlider().getValue(), c.slider) << "the slider stops at its minimum";
    }

    // Another document's opening and change leave this view as it is.
    const juce::String title = TabNames()[1];
    view->GetZoomSlider().setValue(33.0, juce::sendNotificationSync);
    other->GetDocumentData().SetLeftEdgeOffset(STime(1.0));
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, &other->GetProjectController(), nullptr, nullptr);
    Deliver();
    EXPECT_EQ(view->GetZoom(), 33);
    EXPECT_EQ(TabNames()[1], title);
    EXPECT_TRUE(TabNames()[2].endsWith("*"));
    // Its own opening takes the stored zoom again.
    view->GetProjectController().GetViewController().SetRootTrackViewValue(60);
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, &view->GetProjectController(), nullptr, nullptr);
    EXPECT_EQ(view->GetZoom(), 60);
    EXPECT_EQ(view->GetZoomSlider().getValue(), 60.0);
}

// The program's own file box (the tests' desktop has no native one), found while it is shown: its name box.
juce::TextEditor* FileBoxNameEditor()
{
    auto* box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
    if (box == nullptr)
        return nullptr;
    std::function<juce::TextEditor*(juce::Component&)> find = [&](juce::Component& parent) -> juce::TextEditor* {
        for (juce::Component* child : parent.getChildren()) {
            if (auto* editor = dynamic_cast<juce::TextEditor*>(child);
                editor != nullptr && dynamic_cast<juce::FileBrowserComponent*>(&parent) != nullptr)
                return editor;
            if (juce::TextEditor* found = find(*child))
                return found;
        }
        return nullptr;
    };
    return find(*box);
}

// Whether the file box of the name box lists every file and folder of its folder that it shows.
bool FileBoxListed(juce::TextEditor& name)
{
    auto* browser = dynamic_cast<juce::FileBrowserComponent*>(name.getParentComponent());
    if (browser == nullptr)
        return false;
    int entries = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(browser->getRoot(), false, "*", juce::File::findFilesAndDirectories))
        entries += !entry.isHidden() && (entry.isDirectory() ? browser->isDirectorySuitable(entry.getFile())
                                                             : browser->isFileSuitable(entry.getFile()));
    for (juce::Component* child : browser->getChildren())
        if (auto* list = dynamic_cast<juce::ListBox*>(child))
            return list->getModel() != nullptr && list->getModel()->getNumRows() == entries;
    return false;
}

// What a person saw in the project's save box before typing into its name box.
struct SaveBoxSeen {
    juce::String title, name, folder;
    bool colours = false; // the box shows the program's dark colours, not JUCE's light grey
};

// Runs the save while a person types keys into the save box's name box (a full path, Return, Escape).
SaveBoxSeen TypeIntoSaveBox(const std::function<juce::String()>& keys, const std::function<void()>& save)
{
    SaveBoxSeen seen;
    FakeInput input;
    ModalWatchdog watchdog;
    UiScript script;
    juce::Component::SafePointer<juce::TextEditor> name;
    // The box's window takes keys once it has been on the screen a moment (its focus comes through the server).
    juce::uint32 shownSince = 0;
    const auto settled = [&] {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if (shownSince == 0)
            shownSince = now;
        return now - shownSince >= 300;
    };
    script.Then(
        [&] {
            name = FileBoxNameEditor();
            if (name == nullptr || !name->isShowing())
                return false;
            // The box lists its folder on a thread of its own and, once it has, selects the proposed file: typing
            // waits until the list is complete.
            if (!FileBoxListed(*name) || !settled())
                return false;
            input.Aim(*name);
            if (!input.CanReach(*name) || !input.Focus(*name))
                return false;
            if (!name->hasKeyboardFocus(true))
                name->grabKeyboardFocus();
            return name->hasKeyboardFocus(true);
        },
        [&] {
            auto* box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
            seen.title = box != nullptr ? box->getName() : juce::String();
            seen.name = name->getText();
            for (auto* parent = name->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
                if (auto* browser = dynamic_cast<juce::FileBrowserComponent*>(parent))
                    seen.folder = browser->getRoot().getFullPathName();
            seen.colours = box != nullptr && box->getBackgroundColour().getBrightness() < 0.4f;
            name->selectAll();
            input.Keys(keys().toRawUTF8());
        });
    save();
    input.AimNowhere();
    EXPECT_FALSE(watchdog.Fired()) << "the save box did not close";
    return seen;
}

// A fresh home has no documents folder: the project box proposes it all the same, makes it, and Return saves
// there; a full path typed into the box and confirmed with Return saves at that path; Escape closes the box
// with nothing saved; and a save that cannot be written says which file and why, never nothing.
TEST_F(DocumentViewOnScreen, ASaveNeverFailsInSilenceAndTheSaveBoxTakesATypedPath)
{
    SFileChooser::ForgetLocations();
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    ASSERT_TRUE(documents.isAChildOf(juce::File(juce::String(m_Home.path().string()))));
    ASSERT_FALSE(documents.exists());
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    const juce::String untitled = view->GetProjectName();
    view->GetDocumentData().SetLeftEdgeOffset(STime(2.0));
    Deliver();

    // Ctrl+S on the new document: the box, titled, in the documents folder, which now exists; Return saves.
    const SaveBoxSeen first = TypeIntoSaveBox([&] { return untitled + ".seq\n"; }, [&] { view->Save(); });
    EXPECT_EQ(first.title, "Save Project");
    EXPECT_EQ(first.name, untitled + ".seq");
    EXPECT_EQ(first.folder, documents.getFullPathName());
    EXPECT_TRUE(first.colours);
    EXPECT_TRUE(documents.getChildFile(untitled + ".seq").existsAsFile());
    EXPECT_EQ(TabNames()[1], untitled);
    EXPECT_TRUE(m_Messages.empty());

    // Save As with a full path typed and Return: saved there at once.
    const juce::File typed(juce::String((m_Dir / "Typed Path.seq").string()));
    TypeIntoSaveBox([&] { return typed.getFullPathName() + "\n"; }, [&] { view->SaveAs(); });
    EXPECT_TRUE(typed.existsAsFile()) << "Return after a typed path did not save";
    EXPECT_EQ(TabNames()[1], "Typed Path");

    // Escape closes the box; nothing is saved, nothing is said.
    const juce::File escaped(juce::String((m_Dir / "Escaped.seq").string()));
    TypeIntoSaveBox([&] { return escaped.getFullPathName() + "\x1b"; }, [&] { view->SaveAs(); });
    EXPECT_FALSE(escaped.exists());
    EXPECT_TRUE(m_Messages.empty());

    // A folder that is not there (gone after the box closed): the save says so, naming the file.
    const juce::File gone(juce::String((m_Dir / "gone" / "Lost.seq").string()));
    SFileChooser::SetResponder([&](const SFileChooserRequest&) { return juce::Array<juce::File>{gone}; });
    view->SaveAs();
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_NE(m_Messages[0].find(gone.getFullPathName().toStdString()), std::string::npos) << m_Messages[0];
    EXPECT_NE(m_Messages[0].find("could not be found"), std::string::npos) << m_Messages[0];
    EXPECT_EQ(TabNames()[1], "Typed Path");
}

// The export's save box starts where a person expects to find the export: in the user's documents folder when the
// home has no desktop folder (the program makes none), in the last export's folder, in the folder of a saved
// project; it is titled and dark, and a full path typed with Return is where the export goes.
TEST_F(DocumentViewOnScreen, TheExportBoxStartsInTheDocumentsTheLastExportsOrTheProjectsFolder)
{
    SFileChooser::ForgetLocations();
    // The folders as the program's start sets them, in this fresh home.
    SLocation::Destroy();
    SLocation::Get()->InitializeFolders();
    struct Folders {
        ~Folders() { SLocation::Destroy(); }
    } folders;
    const juce::File home(juce::String(m_Home.path().string()));
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    ASSERT_TRUE(documents.isAChildOf(home));
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    SExportController* exporter = view->GetProjectController().GetExportController();
    ASSERT_NE(exporter, nullptr);
    // Something in it: a placeholder of the default length.
    ASSERT_TRUE(view->GetProjectController().GetTNRCommandController()->AddPlaceholder());
    const auto exportSoundtrack = [&] {
        SExportSettings settings;
        settings.SetSkipDialog(true);
        settings.SetExportType(kExportTypeFullSoundtrack);
        settings.SetFileType(kExportFileWAV);
        exporter->Export(settings, false);
    };

    // A new document: the box is in the documents folder; the full path typed with Return exports there.
    const juce::File typed(juce::String((m_Dir / "Exports" / "Typed Export.wav").string()));
    ASSERT_TRUE(typed.getParentDirectory().createDirectory());
    const SaveBoxSeen first = TypeIntoSaveBox([&] { return typed.getFullPathName() + "\n"; }, exportSoundtrack);
    EXPECT_EQ(first.folder, documents.getFullPathName());
    EXPECT_TRUE(first.title.isNotEmpty());
    EXPECT_TRUE(first.colours);
    EXPECT_EQ(view->GetDocumentData().GetExportSpec().GetPath().GetJuceString(), typed.getFullPathName())
        << "Return after a typed path did not export there";
    EXPECT_FALSE(home.getChildFile("Desktop").exists()) << "the program made a desktop folder";

    // The next export of the document starts in the last one's folder.
    const SaveBoxSeen again = TypeIntoSaveBox([] { return juce::String("\x1b"); }, exportSoundtrack);
    EXPECT_EQ(again.folder, typed.getParentDirectory().getFullPathName());

    // A saved document without an export of its own: the box is in the project's folder.
    const juce::File project(juce::String((m_Dir / "Projects" / "Score.seq").string()));
    ASSERT_TRUE(project.getParentDirectory().createDirectory());
    SFileChooser::SetResponder([&](const SFileChooserRequest&) { return juce::Array<juce::File>{project}; });
    SJuceTimelineView* saved = window.NewDocument(nullptr);
    ASSERT_NE(saved, nullptr);
    saved->SaveAs();
    ASSERT_TRUE(project.existsAsFile());
    SFileChooser::SetResponder({});
    exporter = saved->GetProjectController().GetExportController();
    ASSERT_NE(exporter, nullptr);
    const SaveBoxSeen inProject = TypeIntoSaveBox([] { return juce::String("\x1b"); }, exportSoundtrack);
    EXPECT_EQ(inProject.folder, project.getParentDirectory().getFullPathName());
    EXPECT_EQ(inProject.name, "Score.wav");
    EXPECT_TRUE(m_Messages.empty()) << m_Messages.front();
}

// A project whose sound file was deleted opens with one message that names the
// file; the file put back plays once the project is opened again, in the same run.
TEST_F(DocumentViewOnScreen, AMissingSoundFileIsNamedAndPlaysOnceBackAndReopened)
{
    SMasterWindow& window = Open();
    SSoundFileMgr::Get()->SetMessageReporter(SMessageDialog::Get()); // as the program's start does
    const std::filesystem::path wav = m_Dir / "voice.wav";
    writeAudioFile(wav, makeSine(2 * 48000, 48000, 440.0, 0.5), "wav");
    const std::string audio = ReadFileBytes(wav);
    const juce::File song(juce::String((m_Dir / "Song.seq").string()));
    {
        SJuceTimelineView* view = window.NewDocument(nullptr);
        ASSERT_NE(view, nullptr);
        SSoundFile* file = nullptr;
        ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString(wav.string())), &file,
                                                 SSoundFileMgr::kLayersOptional, SSoundFileFlags(1),
                                                 SStretchSettings()),
                  0);
        SSeqTrackBaseVector tracks;
        view->GetDocumentData().GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        ASSERT_FALSE(tracks.empty());
        ASSERT_TRUE(view->GetProjectController().GetTNRCommandController()->InsertSoundFileOnTrack(
            file, dynamic_cast<SSeqTrack*>(tracks.front().get()), STime(0.0)));
        Deliver();
        SFileChooser::SetResponder([&](const SFileChooserRequest&) { return juce::Array<juce::File>{song}; });
        view->Save();
        ASSERT_TRUE(song.existsAsFile());
        ASSERT_TRUE(window.CloseDocument(0, true));
    }
    // The element's sound file, and the peak of what a render of the document's first two seconds holds.
    const auto openedFile = [&](SJuceTimelineView& view) -> SSoundFile* {
        SElementVector elements;
        view.GetDocumentData().GetAllAudioElementsInProject(elements);
        return elements.size() == 1 ? elements.front()->GetSourceFile() : nullptr;
    };
    const auto renderedPeak = [&](SJuceTimelineView& view) {
        const juce::File out(juce::String((m_Dir / "check.wav").string()));
        out.deleteFile();
        SFileSpec target(SString(out.getFullPathName()));
        SProgressBoxNonUI box(nullptr, true);
        SExportSettings settings;
        settings.SetProgressBox(&box);
        EXPECT_EQ(view.GetProjectController().GetExportController()->ExportRange(
                      SBitFlags(0), SRangeTime(STime(0.0), STime(2.0)), target, nullptr, settings),
                  0);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(out));
        if (!reader)
            return -1.0f;
        juce::AudioBuffer<float> samples(int(reader->numChannels), int(reader->lengthInSamples));
        reader->read(&samples, 0, int(reader->lengthInSamples), 0, true, true);
        return samples.getMagnitude(0, samples.getNumSamples());
    };

    std::filesystem::remove(wav);
    m_Messages.clear();
    SJuceTimelineView* missing = window.OpenDocument(SFileSpec(SString(song.getFullPathName())));
    ASSERT_NE(missing, nullptr) << "the open goes on without the file";
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_NE(m_Messages[0].find(wav.string()), std::string::npos) << m_Messages[0];
    ASSERT_NE(openedFile(*missing), nullptr);
    EXPECT_FALSE(openedFile(*missing)->IsFileOpen());
    EXPECT_EQ(renderedPeak(*missing), 0.0f);

    // Put back while the placeholder is still the program's file, the file plays in the project opened again.
    WriteFileBytes(wav, audio);
    ASSERT_TRUE(window.CloseDocument(0, true));
    m_Messages.clear();
    SJuceTimelineView* back = window.OpenDocument(SFileSpec(SString(song.getFullPathName())));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(m_Messages.empty());
    ASSERT_NE(openedFile(*back), nullptr);
    EXPECT_TRUE(openedFile(*back)->IsFileOpen());
    // The file's tone (0.5) through the track's pan law, far above silence.
    EXPECT_GT(renderedPeak(*back), 0.2f);
}

TEST_F(DocumentViewOnScreen, SaveSaveAsRevertAndReopenRoundTripWithTheStarFollowingTheSavedState)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    const juce::String untitled = view->GetProjectName();
    EXPECT_EQ(TabNames()[1], untitled);
    SDocumentData& project = view->GetDocumentData();
    // One header for each shown track, however often the panes were built.
    const auto shownTracks = [](SDocumentData& data) {
        int32_t shown = 0;
        for (const SSeqTrackBasePtr& track : data.GetTrack()->GetChildTracks())
            if (track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio) &&
                (track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0)
                ++shown;
        return shown;
    };
    Deliver();
    EXPECT_EQ(view->GetHeaderHost().GetView().GetNumItems(), shownTracks(project));
    project.SetLeftEdgeOffset(STime(2.0));
    Deliver();
    EXPECT_EQ(TabNames()[1], untitled + "*");

    // Save on a document without a file asks where.
    const juce::File mix(juce::String((m_Dir / "Mix.seq").string()));
    int asked = 0;
    SFileChooser::SetResponder([&](const SFileChooserRequest&) {
        ++asked;
        return juce::Array<juce::File>{mix};
    });
    view->Save();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(mix.existsAsFile());
    EXPECT_EQ(TabNames()[1], "Mix");
    EXPECT_TRUE(window.GetRecentFiles().getAllFilenames().contains(mix.getFullPathName()));

    // Changes after the save, then a revert: cancelled, then done.
    boost::shared_ptr<SSeqTrack> strings(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
    strings->SetName(SString(u"Strings"));
    ASSERT_TRUE(project.GetTrack()->AddChildTrack(strings));
    project.SetLeftEdgeOffset(STime(3.0));
    Deliver();
    EXPECT_EQ(TabNames()[1], "Mix*");
    const auto hasStrings = [&] {
        for (const SSeqTrackBasePtr& track : project.GetTrack()->GetChildTracks())
            if (track->GetName() == SString(u"Strings"))
                return true;
        return false;
    };
    Answer("Cancel", [&] { view->RevertToSaved(); });
    EXPECT_EQ(TabNames()[1], "Mix*");
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(3.0));
    Answer("OK", [&] { view->RevertToSaved(); });
    Deliver();
    EXPECT_EQ(TabNames()[1], "Mix");
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(2.0));
    EXPECT_FALSE(hasStrings());
    EXPECT_TRUE(m_Messages.empty());

    // A damaged file on disk: the revert tells the user and keeps the work.
    project.SetLeftEdgeOffset(STime(4.0));
    Deliver();
    const juce::String saved = mix.loadFileAsString();
    ASSERT_TRUE(mix.replaceWithText("<Project"));
    Answer("OK", [&] { view->RevertToSaved(); });
    EXPECT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(4.0));
    EXPECT_EQ(TabNames()[1], "Mix*");

    // Save writes over the file it came from, without asking.
    ASSERT_TRUE(mix.replaceWithText(saved));
    view->Save();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TabNames()[1], "Mix");
    // Save As names the tab after the new file.
    const juce::File copy(juce::String((m_Dir / "Mix Copy.seq").string()));
    SFileChooser::SetResponder([&](const SFileChooserRequest&) { return juce::Array<juce::File>{copy}; });
    project.SetLeftEdgeOffset(STime(5.0));
    view->SaveAs();
    EXPECT_EQ(TabNames()[1], "Mix Copy");

    // Reopened, each file gives back what was saved into it.
    ASSERT_TRUE(window.CloseDocument(0, true));
    struct Reopen {
        juce::File file;
        const char* name;
        double offset;
    };
    for (const Reopen& r : {Reopen{mix, "Mix", 4.0}, Reopen{copy, "Mix Copy", 5.0}}) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(window.OpenProject(r.file.getFullPathName()));
        SJuceTimelineView* reopened = window.GetCurrentTimelineView();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(Tabs().getCurrentTabName(), juce::String(r.name));
        EXPECT_EQ(reopened->GetDocumentData().GetLeftEdgeOffset(), STime(r.offset));
        EXPECT_FALSE(reopened->HasUnsavedChanges());
        Deliver();
        EXPECT_EQ(reopened->GetHeaderHost().GetView().GetNumItems(), shownTracks(reopened->GetDocumentData()));
    }
}

} // namespace
} // namespace tf::test
