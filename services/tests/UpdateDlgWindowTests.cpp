// The update list dialog in its own window on the test's display, clicked with
// the X server's test extension: Update installs the listed files, Close ends the
// finished run well.
#include "GuiTestSupport.h"
#include "SMessageDialog.h"
#include "SUpdateDlg.h"
#include "UpdateTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The child of the modal window with the ID, once it shows and is enabled and,
// when text is given, carries that text.
juce::Component* UpdateDlgWindowChild(const char* id, const char* text = nullptr)
{
    juce::Component* window = juce::Component::getCurrentlyModalComponent();
    if (window == nullptr)
        return nullptr;
    std::function<juce::Component*(juce::Component&)> find = [&](juce::Component& in) -> juce::Component* {
        for (juce::Component* child : in.getChildren()) {
            if (child->getComponentID() == id)
                return child;
            if (juce::Component* found = find(*child))
                return found;
        }
        return nullptr;
    };
    juce::Component* found = find(*window);
    if (found == nullptr || !found->isEnabled())
        return nullptr;
    auto* button = dynamic_cast<juce::Button*>(found);
    if (text != nullptr && (button == nullptr || button->getButtonText() != text))
        return nullptr;
    return found;
}

// Stores a run's list of local updates of the files named, each holding "file <name>"; the sha256 of each is that
// of other bytes when damaged.
void UpdateDlgWindowStoreList(tf::test::UpdateTestHome& home, std::initializer_list<const char*> names, bool damaged)
{
    std::vector<std::string> records;
    for (const char* name : names)
        records.push_back(tf::test::DroppedNewsUpdate(home, name, std::string("file ") + name + "\n", damaged));
    tf::test::StoreLocalUpdates(home, records);
}

TEST(UpdateDlgOnScreen, UpdateInstallsAndCloseEndsTheRun)
{
    TF_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI juce;
    tf::test::UpdateTestHome home;
    UpdateDlgWindowStoreList(home, {"a.txt", "b.txt"}, false);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    tf::test::UiScript script;
    juce::Image picture;
    script.ClickWhenShown(input, [] { return UpdateDlgWindowChild("ok", "Update"); }).ClickWhenShown(input, [&picture] {
        juce::Component* close = UpdateDlgWindowChild("cancel", "Close");
        if (close != nullptr && picture.isNull())
            picture =
                close->getTopLevelComponent()->createComponentSnapshot(close->getTopLevelComponent()->getLocalBounds());
        return close;
    });
    SUpdateDlg dialog(nullptr);
    dialog.SetCheckInternet(false);
    const bool result = dialog.Show(nullptr);
    EXPECT_TRUE(result);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(watchdog.Fired());
    for (const char* name : {"a.txt", "b.txt"})
        EXPECT_EQ(tf::test::ReadFileBytes(home.FolderPath(kFolderNews) / name), std::string("file ") + name + "\n");
    // The finished run took its store with it.
    EXPECT_FALSE(fs::exists(home.FolderPath(kFolderUpdatePacks) / "Master Updates.kxml"));
    if (::testing::Test::HasFailure() && picture.isValid()) {
        const juce::File file(TF_BINARY_DIR "UpdateDlgOnScreen.png");
        file.deleteFile();
        if (auto stream = file.createOutputStream())
            juce::PNGImageFormat().writeImageToStream(picture, *stream);
    }
    SMessageDialog::Destroy();
}

// Asked to start at once, the window's first load installs at once; an update that fails is reported in a message
// box that waits for its OK. The load runs from a message of its own, not inside the window's timer: a box that
// waited there would hold that timer.
TEST(UpdateDlgOnScreen, AnUpdateStartedAtOnceThatFailsIsReportedInABoxThatWaitsForItsOK)
{
    TF_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI juce;
    tf::test::UpdateTestHome home;
    UpdateDlgWindowStoreList(home, {"a.txt"}, true);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    tf::test::UiScript script;
    bool reported = false;
    script
        .ClickWhenShown(input,
                        [&reported] {
                            juce::Component* ok = SMessageDialog::Get()->isShowing()
                                                      ? SMessageDialog::Get()->findChildWithID("ok")
                                                      : nullptr;
                            reported = reported || ok != nullptr;
                            return ok;
                        })
        .ClickWhenShown(input, [] { return UpdateDlgWindowChild("cancel", "Close"); });
    SUpdateDlg dialog(nullptr);
    dialog.SetCheckInternet(false);
    dialog.SetStartImmediately(true);
    dialog.Show(nullptr);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(script.Done()) << script.Stopped();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_FALSE(fs::exists(home.FolderPath(kFolderNews) / "a.txt"));
    SMessageDialog::Destroy();
}

} // namespace
