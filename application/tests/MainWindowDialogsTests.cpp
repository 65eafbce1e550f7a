// The dialogs the main window opens from its keys and menus: the preferences
// dialog it keeps for its whole life, and the about box.
#include "MainWindowTestSupport.h"
#include "SAccountMgr.h"
#include "SMainMenuModel.h"
#include "SMessageDialog.h"
#include "SPrefsDialog.h"
#include "SPrefsGeneral.h"
#include "SSplashComponent.h"
#include "SText.h"
#include "SUpdateDialog.h"

#include <gtest/gtest.h>

namespace {

// Opens the main window with the base fixture's Open() and drives its dialogs as a user would,
// through synthetic key presses and clicks or through the menu model. SetUp adds the English
// string database, which the base fixture does not open, to the settings and controller made
// there. Each test acts first, then pumps messages until the dialog's state changes, since input
// and closing take effect through the message loop. TearDown takes its picture of the preferences
// before the base class deletes the window.
class MainWindowDialogsOnScreen : public tf::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // below would still run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    }
    void TearDown() override
    {
        // GetWindow() is null while the preferences are closed, so a failure then saves only the
        // base class's picture of the main window.
        if (m_Window && HasFailure())
            if (SPrefsDialog* prefs = m_Window->GetPrefsDialog())
                if (juce::DialogWindow* window = prefs->GetWindow())
                    tf::test::SaveScreenshot(*window, "MainWindowDialogs_Preferences");
        MainWindowFixture::TearDown();
        SMessageDialog::Destroy();
        SAccountMgr::Destroy();
    }
    const char* ScreenshotPrefix() const override { return "MainWindowDialogs_"; }
};

TEST_F(MainWindowDialogsOnScreen, CtrlSemicolonOpensThePreferencesOnGeneral)
{
    SMasterWindow& window = Open();
    SPrefsDialog* prefs = window.GetPrefsDialog();
    ASSERT_NE(prefs, nullptr);
    // The dialog object exists from the start, but its window only while it is open.
    EXPECT_EQ(prefs->GetWindow(), nullptr);

    // The Tools menu's item is the command that the key runs.
    bool found = false;
    const juce::PopupMenu tools = window.GetMenuModel()->getMenuForIndex(6, "Tools");
    for (juce::PopupMenu::MenuItemIterator it(tools); it.next();)
        if (it.getItem().itemID == 0x2601) {
            found = true;
            EXPECT_EQ(it.getItem().text, "Preferences...");
            EXPECT_TRUE(it.getItem().isEnabled);
        }
    // Without this, a menu lacking the item would pass, because the checks in the loop would never
    // run.
    EXPECT_TRUE(found);

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // Focus arrives asynchronously, so the request is repeated until it holds; a key sent earlier
    // could go elsewhere.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        input.Focus(window);
        if (!window.hasKeyboardFocus(true))
            window.grabKeyboardFocus();
        return window.hasKeyboardFocus(true);
    }));
    input.Ctrl(true);
    input.Keys(";");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return prefs->isShowing(); }));
    juce::DialogWindow* dialog = prefs->GetWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Preferences");
    EXPECT_TRUE(dialog->isCurrentlyModal());
    EXPECT_EQ(prefs->GetCurrentPageName(), "General");
    EXPECT_TRUE(prefs->GetGeneralPage()->isShowing());
    EXPECT_TRUE(prefs->GetTabButton(0)->getToggleState());
    // Centred on the main window.
    EXPECT_LE(std::abs(dialog->getBounds().getCentreX() - window.getBounds().getCentreX()), 2);

    dialog->exitModalState(0);
    dialog->setVisible(false);
    EXPECT_TRUE(tf::test::PumpUntil([&] { return prefs->GetWindow() == nullptr; }));
}

TEST_F(MainWindowDialogsOnScreen, HelpAboutOpensTheAboutBoxAndAClickClosesIt)
{
    SMasterWindow& window = Open();
    // The update progress dialog is made with the window and not shown.
    ASSERT_NE(window.GetUpdateDialog(), nullptr);
    EXPECT_EQ(window.GetUpdateDialog()->GetWindow(), nullptr);

    // Searches the desktop afresh on each call, so the closing check never touches a pointer to a
    // deleted box.
    const auto aboutBoxes = [] {
        std::vector<SSplashComponent*> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* splash = dynamic_cast<SSplashComponent*>(juce::Desktop::getInstance().getComponent(i)))
                found.push_back(splash);
        return found;
    };
    const juce::PopupMenu help = window.GetMenuModel()->getMenuForIndex(8, "Help");
    bool listed = false;
    // Both conditions must hold for the same item.
    for (juce::PopupMenu::MenuItemIterator it(help); it.next();)
        listed |= it.getItem().itemID == SMainMenuModel::kItemAbout && it.getItem().text == "About Tenorfield Pro";
    EXPECT_TRUE(listed);
    window.GetMenuModel()->menuItemSelected(SMainMenuModel::kItemAbout, 8);
    // No messages are pumped in between, so the box must already exist when menuItemSelected
    // returns.
    const auto shown = aboutBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->IsAboutMode());
    EXPECT_FALSE(SSplashComponent::IsShowing()) << "an about box is not the start-up splash";

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::UiScript script;
    script.Click(input, *shown[0]);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done(); }));
    EXPECT_TRUE(tf::test::PumpUntil([&] { return aboutBoxes().empty(); }));
}

} // namespace
