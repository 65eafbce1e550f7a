// The layer panel of the previewed cue on the test display: its size follows
// the cue's layers, and a slider moved with the mouse gives the preview its
// new mix at once.
#include "TempestoTestSupport.h"

#include "GuiTestSupport.h"
#include "SLayerMix.h"
#include "SMixControl.h"
#include "SMixParam.h"
#include "SVolumeConv.h"

#include <juce_gui_basics/juce_gui_basics.h>

static tf::test::WindowManagerAtoms s_MixAtoms;

namespace tf::test {
namespace {

class TempestoMixPanelOnScreen : public TempestoJackFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        TempestoJackFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Two cues of the starter library re-layered: "Lantern Walk" keeps
        // two of its layers, "Harbour at Dawn" gets five more (copies of its
        // pad) for eight.
        LibraryFile local(m_Common / "Libraries" / "Local.ovdb");
        const SCueInfo lantern = Cue("Lantern Walk");
        local.Run("DELETE FROM Files WHERE CueID = ? AND LayerName = 'Pulse'", {lantern.GetID()});
        SCueInfo harbour = Cue("Harbour at Dawn");
        std::vector<SFileSpec> layers;
        SLibraryMgr::Get()->GetLayerPaths(harbour, layers);
        std::filesystem::path pad;
        for (const SFileSpec& layer : layers)
            if (layer.GetPath().ToUTF8().ends_with("_Pad.kds"))
                pad = layer.GetPath().ToUTF8();
        ASSERT_FALSE(pad.empty());
        for (int layer = 4; layer <= 8; ++layer) {
            const std::string name = "TFS9001001_Extra" + std::to_string(layer) + ".kds";
            std::filesystem::copy_file(pad, pad.parent_path() / name);
            local.Run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(?, "
                      "'', ?, ?, ?, ?, 44)",
                      {harbour.GetID(), name, juce::String(name).toLowerCase().toStdString(),
                       "Extra " + std::to_string(layer), static_cast<long>(layer + 1)});
        }
    }

    // The panel of the cue loaded at 20 s, on the screen.
    std::unique_ptr<SMixControl> Panel(const char* cue)
    {
        EXPECT_TRUE(m_pController->SetCueInfo(Cue(cue), STime(20.0))) << cue;
        auto panel = std::make_unique<SMixControl>(m_pController.get());
        panel->setName(cue);
        return panel;
    }
    static std::vector<std::string> Labels(const SMixControl& panel)
    {
        std::vector<std::string> labels;
        for (juce::Component* child : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                labels.push_back(label->getText().toStdString());
        return labels;
    }
    static juce::Slider* Slider(SMixControl& panel, int layer)
    {
        return dynamic_cast<juce::Slider*>(panel.findChildWithID("layer" + juce::String(layer)));
    }
};

TEST_F(TempestoMixPanelOnScreen, PanelFitsTheLayersAndASliderSetsTheMix)
{
    // Room for five rows at least, and one more.
    struct Size {
        const char* cue;
        std::vector<std::string> labels;
        int height;
    };
    const Size sizes[] = {
        {"Lantern Walk", {"Pad", "Bass"}, 120},
        {"Harbour at Dawn", {"Pad", "Bass", "Pulse", "Extra 4", "Extra 5", "Extra 6", "Extra 7", "Extra 8"}, 180},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.cue);
        auto panel = Panel(size.cue);
        EXPECT_EQ(panel->getWidth(), 300);
        EXPECT_EQ(panel->getHeight(), size.height);
        EXPECT_EQ(Labels(*panel), size.labels);
        ASSERT_NE(Slider(*panel, static_cast<int>(size.labels.size())), nullptr);
        EXPECT_EQ(Slider(*panel, static_cast<int>(size.labels.size()) + 1), nullptr);
        // Every layer at full level: the sliders at unity.
        EXPECT_DOUBLE_EQ(Slider(*panel, 1)->getValue(), 100.0);
    }

    // A slider of the eight-layer cue, clicked half-way along.
    auto panel = Panel("Harbour at Dawn");
    panel->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel->setTopLeftPosition(200, 200);
    panel->setVisible(true);
    juce::Slider* third = Slider(*panel, 3);
    ASSERT_NE(third, nullptr);
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, *third);
    const bool clicked = PumpUntil([&] { return script.Done(); });
    const juce::File shot = SaveScreenshot(*panel, "TempestoMixPanel");
    ASSERT_TRUE(clicked) << "picture: " << shot.getFullPathName();
    EXPECT_NEAR(third->getValue(), 71.0, 3.0);
    EXPECT_TRUE(panel->IsMixChanged());
    EXPECT_GE(m_pController->customMixes, 1);
    const float level = SVolumeConv::GetActualFromDisplayScale(static_cast<float>(third->getValue() / 100.0));
    EXPECT_LT(level, 1.0f);
    EXPECT_FLOAT_EQ(panel->GetMix().GetLayerValue(3), level);
    ASSERT_NE(m_pController->GetMixParam(), nullptr);
    // The project holds the mix at the levels its file keeps.
    SLayerMix stored = panel->GetMix();
    stored.RoundToStoredLevels();
    EXPECT_FLOAT_EQ(m_pController->GetMixParam()->GetLayerMix().GetLayerValue(3), stored.GetLayerValue(3));
    EXPECT_FLOAT_EQ(m_pController->GetMixParam()->GetLayerMix().GetLayerValue(2), 1.0f);

    // A move that stays at the same level after conversion (near unity) hands nothing over.
    juce::Slider* first = Slider(*panel, 1);
    const int before = m_pController->customMixes;
    first->setValue(101.0, juce::sendNotificationSync);
    EXPECT_EQ(m_pController->customMixes, before);
    EXPECT_FLOAT_EQ(panel->GetMix().GetLayerValue(1), 1.0f);
}

} // namespace
} // namespace tf::test
