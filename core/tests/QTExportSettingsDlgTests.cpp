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
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SQTExportComponent::SetUserBox(nullptr);
        SText::Destroy();
    }

    template <typename T> static T* Child(juce::Component& content, const char* id)
    {
        return dynamic_cast<T*>(content.findChildWithID(id));
    }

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
        Child<juce::ComboBox>(content, "format")->setSelectedId(2);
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
    EXPECT_EQ(exporter.GetInstance()->dataFormat, MakeFourCharCode("sowt"));
}

namespace {
// Shows a real window and clicks in it: CTest runs these one at a time.
class QTExportSettingsDlgOnScreen : public QTExportSettingsDlgTest {};
} // namespace

TEST_F(QTExportSettingsDlgOnScreen, RealWindowConfirmedByAClick)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    SQTExportComponent exporter(MakeFourCharCode("WAVE"));
    ASSERT_EQ(exporter.SetQuality(3), 0);
    SQTExportSettingsDlg dialog(*exporter.GetInstance());
    auto* ok = dynamic_cast<juce::Button*>(dialog.findChildWithID("ok"));
    ASSERT_NE(ok, nullptr);

    juce::File shot;
    tf::test::UiScript script;
    script
        .Then(tf::test::Settled(dialog),
              [&] {
                  if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
                      shot = tf::test::SaveScreenshot(*window, "export_settings_dialog");
              })
        .Click(input, *ok);
    SQTExporterInstance& instance = *exporter.GetInstance();
    EXPECT_TRUE(dialog.Show(instance, "Export Settings"));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(instance.sampleRate, 48000);
    EXPECT_EQ(instance.dataFormat, MakeFourCharCode("twos"));
    EXPECT_GT(shot.getSize(), 1000);
    EXPECT_FALSE(watchdog.Fired());
}
