/*
 * Drives the export settings dialog and checks what reaches the exporter's instance. Two tests go
 * through ShowUserBox with a responder function in place of a window: it reads and changes the
 * controls, and its return value acts as the button pressed. The last test opens the dialog in a
 * real window and ends it with a click or a key. In both ways a choice may be stored only after a
 * confirmation, so the cancelled runs change the controls too.
 */
#include "GuiTestSupport.h"
#include "SLanguageTypes.h"
#include "SModalDialog.h"
#include "SQTExportSettingsDlg.h"
#include "SQuickTime.h"
#include "SSoundDesc.h"
#include "SText.h"

#include <gtest/gtest.h>

namespace {

class QTExportSettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SQuickTime::Initialize_QuickTime(false, 0, false);
    }
    // The responder and the user box are static, so they outlive a test. A responder left in place
    // would still refer to locals of a test body that has ended.
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SQTExportComponent::SetUserBox(nullptr);
        SText::Destroy();
    }

    // Gives null both for an unknown ID and for a control of another type, which lets the tests
    // assert that a control is not offered.
    template <typename T> static T* Child(juce::Component& content, const char* id)
    {
        return dynamic_cast<T*>(content.findChildWithID(id));
    }

    // Being a member, it is built before SetUp and destroyed after TearDown, so JUCE is running
    // during both.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

} // namespace

TEST_F(QTExportSettingsDlgTest, OkStoresTheChoiceAndCancelKeepsTheSettings)
{
    SQTExportSettingsDlg::Install();
    SQTExportComponent exporter(MakeFourCharCode("AIFF"));
    ASSERT_EQ(exporter.SetQuality(2), 0);
    juce::String shownTitle;
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String& title) {
        shownTitle = title;
        EXPECT_EQ(Child<juce::ComboBox>(content, "format")->getText(), "16-bit linear PCM");
        EXPECT_EQ(Child<juce::ComboBox>(content, "rate")->getText(), "44100 Hz");
        EXPECT_EQ(Child<juce::Button>(content, "ok")->getButtonText(), "OK");
        EXPECT_EQ(Child<juce::Slider>(content, "quality"), nullptr);
        // All three controls change before the 0 is returned, so values that stay the same
        // afterwards show that nothing is stored until the box is confirmed.
        Child<juce::ComboBox>(content, "format")->setSelectedId(2);
        // The item ID of a rate is the rate itself: choosing 22050 here is what gives a sampleRate
        // of 22050 after an OK.
        Child<juce::ComboBox>(content, "rate")->setSelectedId(22050);
        Child<juce::ComboBox>(content, "channels")->setSelectedId(1);
        return 0;
    });
    EXPECT_FALSE(exporter.ShowUserBox(SString(u"Reel 1")));
    EXPECT_EQ(shownTitle, "Reel 1");
    EXPECT_EQ(exporter.GetInstance()->dataFormat, MakeFourCharCode("twos"));
    EXPECT_EQ(exporter.GetInstance()->sampleRate, 44100);

    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        Child<juce::ComboBox>(content, "format")->setSelectedId(2);
        Child<juce::ComboBox>(content, "rate")->setSelectedId(22050);
        Child<juce::ComboBox>(content, "channels")->setSelectedId(1);
        // The same choices as before, now confirmed by 1; only the return value differs between
        // the two runs.
        return 1;
    });
    EXPECT_TRUE(exporter.ShowUserBox(SString(u"Reel 1")));
    EXPECT_EQ(exporter.GetInstance()->dataFormat, MakeFourCharCode("ima4"));
    EXPECT_EQ(exporter.GetInstance()->sampleRate, 22050);
    EXPECT_EQ(exporter.GetInstance()->channels, 1);
}

TEST_F(QTExportSettingsDlgTest, TheOggExporterOffersItsQualityAndNoFormat)
{
    SQTExportSettingsDlg::Install();
    SQTExportComponent exporter(MakeFourCharCode("OggS"));
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        EXPECT_EQ(Child<juce::ComboBox>(content, "format"), nullptr);
        auto* quality = Child<juce::Slider>(content, "quality");
        EXPECT_EQ(quality->getValue(), 50.0);
        quality->setValue(80.0);
        return 1;
    });
    EXPECT_TRUE(exporter.ShowUserBox(SString(u"Single")));
    EXPECT_EQ(exporter.GetInstance()->vorbisQuality, 80);
    // The data format still has a value here, although the box showed no control for it.
    EXPECT_EQ(exporter.GetInstance()->dataFormat, MakeFourCharCode("sowt"));
}

namespace {
// Shows a real window and clicks in it: CTest runs these one at a time.
class QTExportSettingsDlgOnScreen : public QTExportSettingsDlgTest {};
} // namespace

// A click on OK stores the choice; Escape cancels the box as Cancel does and keeps the settings.
TEST_F(QTExportSettingsDlgOnScreen, RealWindowConfirmedByAClickAndCancelledByEscape)
{
    TF_REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        bool confirm; // a click on OK; else Escape
    };
    for (const Case& c : {Case{"OK", true}, Case{"Escape", false}}) {
        SCOPED_TRACE(c.name);
        tf::test::FakeInput input;
        ASSERT_TRUE(input.IsOpen());
        tf::test::ModalWatchdog watchdog;
        SQTExportComponent exporter(MakeFourCharCode("WAVE"));
        ASSERT_EQ(exporter.SetQuality(3), 0);
        SQTExporterInstance& instance = *exporter.GetInstance();
        // The dialog is built directly instead of through ShowUserBox, so its controls can be
        // found and the script prepared before it shows.
        SQTExportSettingsDlg dialog(instance);
        auto* ok = Child<juce::Button>(dialog, "ok");
        auto* rate = Child<juce::ComboBox>(dialog, "rate");
        ASSERT_TRUE(ok != nullptr && rate != nullptr);
        // If the rate were 22050 from the start, the Escape run could not tell a kept setting from
        // a stored one.
        ASSERT_NE(instance.sampleRate, 22050);
        const long rateBefore = long(instance.sampleRate);
        rate->setSelectedId(22050);

        juce::File shot;
        // The steps are queued before Show, which returns only once the box has closed; they run
        // while it is open, the screenshot first and then the click or key.
        tf::test::UiScript script;
        script.Then(tf::test::Settled(dialog), [&] {
            if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
                shot = tf::test::SaveScreenshot(*window, juce::String("export_settings_dialog_") + c.name);
        });
        if (c.confirm)
            script.Click(input, *ok);
        else
            script.Type(input, *ok, "\x1b");
        EXPECT_EQ(dialog.Show(instance, "Export Settings"), c.confirm);
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_FALSE(watchdog.Fired()) << "the box did not close";
        EXPECT_EQ(long(instance.sampleRate), c.confirm ? 22050L : rateBefore);
        // If no window was found, shot names no file and its size is 0, which fails here.
        EXPECT_GT(shot.getSize(), 1000);
    }
}
