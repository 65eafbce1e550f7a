// The file boxes as a person meets them, the desktop's own (GTK's) and the
// program's (JUCE's): each opens in the user's documents folder, titled for
// what it asks, with the file types the command takes (the first chosen) and
// an "All Files" choice; Escape closes it with nothing chosen; a save box
// takes the name typed at once, without a click, and Return saves under it.
// Keys come through the X server, with a window manager on the display.
#include "GuiTestSupport.h"
#include "SFileChooser.h"
#include "SLanguageTypes.h"
#include "SText.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"
#include "WindowManagerSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

enum class FileBoxKind { kDesktop, kProgram };

class FileBoxOnScreen : public ::testing::TestWithParam<FileBoxKind> {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        ASSERT_TRUE(m_Manager.Running()) << "openbox does not manage the display";
        SFileChooser::ForgetLocations();
        SFileChooser::SetDesktopBoxAllowed(GetParam() == FileBoxKind::kDesktop);
        SFileChooser::SetShownHook([this](const SFileBoxShown& shown) { m_Shown = shown; });
        m_Documents = juce::File(juce::String((m_Home.path() / "Documents").string()));
    }
    void TearDown() override
    {
        if (HasFailure())
            tf::test::SaveScreenPicture(tf::test::kTestScreen,
                                        GetParam() == FileBoxKind::kDesktop ? "FileBox_Desktop" : "FileBox_Program");
        SFileChooser::SetShownHook({});
        SFileChooser::SetDesktopBoxAllowed(true);
        SFileChooser::ForgetLocations();
        SText::Destroy();
    }

    // Runs the question while a person waits for the box to show, then types the keys into it.
    void Ask(const std::function<void()>& question, const char* keys)
    {
        m_Shown.reset();
        tf::test::ModalWatchdog watchdog;
        tf::test::UiScript script;
        script.Then([this] { return m_Shown.has_value(); },
                    [this, keys] {
                        // The program's box reads its window's events as they come (see FakeInput's waker).
                        if (auto* box = juce::Component::getCurrentlyModalComponent())
                            m_Input.Aim(*box);
                        m_Input.Keys(keys);
                    });
        question();
        m_Input.AimNowhere();
        EXPECT_TRUE(script.Done()) << "the box did not show with the keyboard";
        EXPECT_FALSE(watchdog.Fired()) << "the box did not close";
    }

    tf::test::ScopedHome m_Home;
    juce::ScopedJuceInitialiser_GUI m_Juce;
    tf::test::ScopedWindowManager m_Manager{m_Home.path()};
    tf::test::FakeInput m_Input;
    juce::File m_Documents;
    std::optional<SFileBoxShown> m_Shown;
};

TEST_P(FileBoxOnScreen, OpenBoxesStartInTheDocumentsTitledWithTheirTypesAndEscapeClosesThem)
{
    ASSERT_FALSE(m_Documents.exists()) << "a fresh home has no documents folder";
    struct Case {
        const char* title;
        std::function<SFileSpec(SFileChooser&)> ask;
        const char* firstType;
    };
    std::vector<SFileSpec> files{SFileSpec(SString(u"/tmp/left-over.wav"))};
    const Case cases[] = {
        {"Open Project", [](SFileChooser& c) { return c.ChooseTNRProject(nullptr); },
         "All Orvalon Project Files(*.seq;*.wav;*.aif;*.aiff)"},
        {"Choose Video", [](SFileChooser& c) { return c.ChooseMovieFile(nullptr); },
         "Video Files (*.avi;*.mov;*.dv;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv;*.asf;*.vfw;*.flv;*.3gp)"},
        {"Import Audio",
         [&files](SFileChooser& c) {
             c.ChooseMultipleAudioFiles(nullptr, files, SString());
             return files.empty() ? SFileSpec() : files.front();
         },
         "All Supported Audio Files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SFileChooser chooser;
        SFileSpec chosen;
        Ask([&] { chosen = c.ask(chooser); }, "\x1b");
        EXPECT_FALSE(chosen.IsValid()) << "Escape chose a file";
        ASSERT_TRUE(m_Shown.has_value());
        EXPECT_EQ(m_Shown->desktopBox, GetParam() == FileBoxKind::kDesktop);
        EXPECT_EQ(m_Shown->title, c.title);
        EXPECT_EQ(m_Shown->folder, m_Documents);
        ASSERT_GE(m_Shown->types.size(), 2);
        EXPECT_EQ(m_Shown->types[0], c.firstType);
        EXPECT_EQ(m_Shown->type, 0) << "the command's own types come first";
        EXPECT_TRUE(m_Shown->types[m_Shown->types.size() - 1].startsWith("All Files"))
            << m_Shown->types.joinIntoString("|");
    }
    EXPECT_TRUE(files.empty());
}

TEST_P(FileBoxOnScreen, TheSaveBoxSavesUnderTheNameTypedAtOnce)
{
    SFileChooser chooser;
    SFileSpec saved;
    Ask([&] { saved = chooser.DesignateTNRProject(nullptr, SString(u"Untitled 1"), SString()); }, "focustest.seq\n");
    ASSERT_TRUE(m_Shown.has_value());
    EXPECT_EQ(m_Shown->title, "Save Project");
    EXPECT_EQ(m_Shown->folder, m_Documents);
    EXPECT_EQ(m_Shown->name, "Untitled 1.seq");
    EXPECT_EQ(saved.GetPath().GetJuceString(), m_Documents.getChildFile("focustest.seq").getFullPathName());
    // The folder is remembered: the next save box opens there with its own proposal.
    Ask([&] { saved = chooser.DesignateTNRProject(nullptr, SString(u"Trailer"), SString()); }, "\x1b");
    EXPECT_FALSE(saved.IsValid());
    ASSERT_TRUE(m_Shown.has_value());
    EXPECT_EQ(m_Shown->name, "Trailer.seq");
    EXPECT_EQ(m_Shown->folder, m_Documents);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FileBoxOnScreen, ::testing::Values(FileBoxKind::kProgram, FileBoxKind::kDesktop),
                         [](const ::testing::TestParamInfo<FileBoxKind>& info) {
                             return info.param == FileBoxKind::kDesktop ? "Desktop" : "Program";
                         });

} // namespace
