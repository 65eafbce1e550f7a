// The splash screen and the about box on the test display, their scrolling
// credits, and the update progress dialog with its sample rows.
#include "GuiTestSupport.h"
#include "SImage.h"
#include "SScrollingTextComponent.h"
#include "SSplashComponent.h"
#include "SUpdateDialog.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tf::test::FakeInput;
using tf::test::PumpUntil;
using tf::test::UiScript;

// The splash screens on the desktop.
int SplashesOnScreen()
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        count += dynamic_cast<SSplashComponent*>(juce::Desktop::getInstance().getComponent(i)) != nullptr ? 1 : 0;
    return count;
}

class SplashScreenOnScreen : public ::testing::Test {
protected:
    void SetUp() override { TF_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            delete dynamic_cast<SSplashComponent*>(juce::Desktop::getInstance().getComponent(i));
        SSplashComponent::s_pSplashInstance = nullptr;
    }
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

TEST_F(SplashScreenOnScreen, DismissingForgetsTheSplashOnceAndDeletesItLater)
{
    // Nothing recorded: nothing happens.
    SSplashComponent::DismissSplashScreen(0);
    EXPECT_FALSE(SSplashComponent::IsShowing());

    SSplashComponent::ShowSplashScreen();
    ASSERT_TRUE(SSplashComponent::IsShowing());
    SSplashComponent* splash = SSplashComponent::s_pSplashInstance;
    EXPECT_FALSE(splash->IsAboutMode());
    EXPECT_TRUE(splash->isOnDesktop());
    EXPECT_EQ(splash->getWidth(), 640);
    EXPECT_EQ(splash->getHeight(), 432);
    // The picture fills the screen, the version line included.
    EXPECT_EQ(SImage::GetImage(UI_Tnr6Splash).getBounds(), splash->getLocalBounds());
    // Centred on the main display.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE(std::abs(splash->getBounds().getCentreX() - area.getCentreX()), 1);
    // A click does not end the splash.
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, *splash);
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(SplashesOnScreen(), 1);

    SSplashComponent::DismissSplashScreen(0);
    EXPECT_FALSE(SSplashComponent::IsShowing()) << "forgotten at once";
    // A second dismissal finds nothing to do.
    SSplashComponent::DismissSplashScreen(0);
    EXPECT_TRUE(PumpUntil([] { return SplashesOnScreen() == 0; }));

    // A splash deleted while still recorded (at shutdown) is forgotten with it.
    SSplashComponent::ShowSplashScreen();
    ASSERT_TRUE(SSplashComponent::IsShowing());
    delete SSplashComponent::s_pSplashInstance;
    EXPECT_FALSE(SSplashComponent::IsShowing());
    EXPECT_EQ(SplashesOnScreen(), 0);
}

TEST_F(SplashScreenOnScreen, HelpAboutBoxClosesAtAClickAndIsNotRecorded)
{
    SSplashComponent::ShowAboutDialog();
    EXPECT_FALSE(SSplashComponent::IsShowing());
    ASSERT_EQ(SplashesOnScreen(), 1);
    SSplashComponent* about = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* s = dynamic_cast<SSplashComponent*>(juce::Desktop::getInstance().getComponent(i)))
            about = s;
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->IsAboutMode());
    EXPECT_TRUE(about->GetVersionLabel().getText().startsWith("Version "));
    // The credits end with the library credit and an empty line.
    const juce::String text = about->GetAboutText().GetLabel().getText();
    EXPECT_TRUE(text.endsWith("This software uses libraries from SoundTouch\nAudio Processing, the FFmpeg project,\n"
                              "and VideoLAN libVLC under the LGPLv2.1.\n"));
    EXPECT_FALSE(about->GetAboutText().IsScrolling());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, *about);
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    EXPECT_TRUE(PumpUntil([] { return SplashesOnScreen() == 0; }));
}

// The scrolling view alone, driven tick by tick as its timer drives it.
class ScrollingTextTest : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI m_Juce;
    SScrollingTextComponent m_View;
    void SetUp() override { m_View.setSize(280, 175); }
};

TEST_F(ScrollingTextTest, ScrollingStartsAfterTheDelayAndStopsWhereTheTextEnds)
{
    m_View.StartScrolling("a\nb", 15, 5.0f, 280);
    ASSERT_TRUE(m_View.IsScrolling());
    EXPECT_EQ(m_View.GetLabel().getBounds(), juce::Rectangle<int>(0, 0, 280, 280));
    EXPECT_EQ(m_View.GetEndOffset(), -105.0f);
    // About five seconds of 33 ms ticks before anything moves.
    int still = 0;
    while (m_View.GetOffset() == 0.0f && still < 1000) {
        m_View.Tick();
        ++still;
    }
    EXPECT_NEAR(still * 33, 5000, 100);
    // Then half a pixel a tick, until the text's bottom meets the view's.
    EXPECT_FLOAT_EQ(m_View.GetOffset(), -0.5f);
    int moving = 1;
    while (m_View.IsScrolling() && moving < 1000) {
        m_View.Tick();
        ++moving;
    }
    EXPECT_EQ(moving, 210);
    EXPECT_EQ(m_View.GetLabel().getY(), -105);
}

TEST_F(ScrollingTextTest, NoDelayNeverScrollsAndAShortTextStopsAfterOneStep)
{
    m_View.StartScrolling("a", 15, -1.0f, 280);
    EXPECT_FALSE(m_View.IsScrolling());
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_View.GetLabel().getY(), 0);

    // A text shorter than the view: the end lies below 0.
    m_View.StartScrolling("a", 15, 0.0f, 100);
    ASSERT_TRUE(m_View.IsScrolling());
    EXPECT_EQ(m_View.GetEndOffset(), 75.0f);
    m_View.Tick();
    EXPECT_FALSE(m_View.IsScrolling());
    EXPECT_FLOAT_EQ(m_View.GetOffset(), -0.5f);
}

// ---------------------------------------------------------------------------------------------------------
// The update progress dialog

class UpdateDialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override { TF_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        if (HasFailure() && m_pDialog != nullptr && m_pDialog->GetWindow() != nullptr)
            tf::test::SaveScreenshot(*m_pDialog->GetWindow(), "UpdateDialog");
        m_pDialog.reset();
    }
    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SUpdateDialog> m_pDialog = std::make_unique<SUpdateDialog>();
};

TEST_F(UpdateDialogOnScreen, SampleRowsShowTheirNumbersImagesAndDetails)
{
    EXPECT_EQ(m_pDialog->getWidth(), 500);
    EXPECT_EQ(m_pDialog->getHeight(), 410);
    m_pDialog->ShowAsync();
    juce::DialogWindow* window = m_pDialog->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Update");
    EXPECT_FALSE(window->isCurrentlyModal());
    EXPECT_TRUE(window->isResizable());
    ASSERT_NE(window->getConstrainer(), nullptr);
    EXPECT_EQ(window->getConstrainer()->getMinimumWidth(), 500);
    EXPECT_EQ(window->getConstrainer()->getMaximumHeight(), 5000);
    juce::TableListBox& table = m_pDialog->GetTable();
    ASSERT_EQ(table.getNumRows(), 5);
    ASSERT_TRUE(PumpUntil([&] { return table.isShowing(); }));

    // Row 4: picture 38 in its type column, 42 and 43 in the others.
    table.updateContent();
    auto* type = dynamic_cast<juce::ImageComponent*>(table.getCellComponent(1, 4));
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->getImage() == SImage::GetImage(UI_Icon32x32));
    bool clicks = true, childClicks = true;
    type->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    auto* first = dynamic_cast<juce::ImageComponent*>(table.getCellComponent(1, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getImage() == SImage::GetImage(UI_LibraryIcon));
    EXPECT_EQ(SUpdateDialogModel::CellText(4, 2), "42");
    EXPECT_EQ(SUpdateDialogModel::CellText(4, 3), "43");

    // A click on row 3 names it in the details.
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    EXPECT_EQ(m_pDialog->GetDetails().getText(), "Details about update");
    const juce::Rectangle<int> cell = table.getCellPosition(2, 3, true);
    UiScript script;
    script.ClickAt(input, table, cell.getCentre());
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    EXPECT_TRUE(PumpUntil([&] { return table.getSelectedRow() == 3; }));
    EXPECT_EQ(m_pDialog->GetDetails().getText(), "Detail text for row 3");
}

// JUCE's progress bar runs a 30 ms timer whenever it is visible: the dialog
// the main window keeps unshown must not wake the program 33 times a second.
TEST_F(UpdateDialogOnScreen, TheProgressBarRunsOnlyWhileTheDialogIsOnScreen)
{
    juce::ProgressBar& bar = m_pDialog->GetProgressBar();
    EXPECT_FALSE(bar.isVisible()) << "made, not shown";
    m_pDialog->ShowAsync();
    juce::DialogWindow* window = m_pDialog->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return bar.isShowing(); }));

    m_pDialog->ShowProgressBar(false);
    EXPECT_FALSE(bar.isVisible()) << "hidden when asked";
    m_pDialog->ShowProgressBar(true);
    EXPECT_TRUE(bar.isVisible()) << "back when asked";

    window->setVisible(false); // as its close button does
    EXPECT_FALSE(bar.isVisible()) << "the window closed";
    m_pDialog->ShowProgressBar(true);
    EXPECT_FALSE(bar.isVisible()) << "asked while the window is closed";
    m_pDialog->ShowAsync();
    EXPECT_TRUE(PumpUntil([&] { return bar.isShowing(); })) << "the window again";
}

TEST_F(UpdateDialogOnScreen, BothButtonsEndTheDialogWithOne)
{
    m_pDialog->ShowAsync();
    juce::DialogWindow* window = m_pDialog->GetWindow();
    ASSERT_NE(window, nullptr);
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    for (juce::Button* button : {&m_pDialog->GetOkayButton(), &m_pDialog->GetCancelButton()}) {
        SCOPED_TRACE(button->getButtonText());
        int result = -1;
        window->enterModalState(false, juce::ModalCallbackFunction::create([&result](int r) { result = r; }));
        UiScript script;
        script.Click(input, *button);
        ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
        EXPECT_TRUE(PumpUntil([&] { return result != -1; }));
        EXPECT_EQ(result, 1);
    }

    // The setters reach their controls; the progress lines but the first hide together.
    m_pDialog->ShowProgressBar(false);
    EXPECT_TRUE(m_pDialog->GetProgressLine(1).isVisible());
    EXPECT_FALSE(m_pDialog->GetProgressLine(2).isVisible());
    EXPECT_FALSE(m_pDialog->GetProgressBar().isVisible());
    EXPECT_FALSE(m_pDialog->GetProgressLine(3).isVisible());
    m_pDialog->EnableButtons(false);
    EXPECT_FALSE(m_pDialog->GetOkayButton().isEnabled());
    EXPECT_FALSE(m_pDialog->GetCancelButton().isEnabled());
    m_pDialog->SetProgressBar(0.75);
    EXPECT_EQ(m_pDialog->GetProgressValue(), 0.75);
    // Laid out from the size: OK and Cancel at the bottom right.
    window->setSize(700, 600);
    EXPECT_EQ(m_pDialog->GetOkayButton().getBounds().getRight(), m_pDialog->getWidth() - 20);
    EXPECT_EQ(m_pDialog->GetTable().getHeight(), m_pDialog->getHeight() - 250);
}

} // namespace
