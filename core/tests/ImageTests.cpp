#include "SBusyIcon.h"
#include "SImage.h"
#include "SImageTable.h"
#include "SLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// The drawable rendered into a fresh image, for comparing pictures.
juce::Image Render(const juce::Drawable* d, int w = 32, int h = 32)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    if (d != nullptr) {
        juce::Graphics g(image);
        d->drawWithin(g, {0, 0, float(w), float(h)}, juce::RectanglePlacement::centred, 1.0f);
    }
    return image;
}

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool HasInk(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                return true;
    return false;
}

class ImageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SImage::Destroy();
        SImage::SetResourcesFolder({});
    }
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST(SImageTableTest, NamesByNumber)
{
    const std::pair<int, const char*> rows[] = {
        {0, "checkbox.svg"},
        {1, "checkbox-hover.svg"},
        {7, "unchecked-disabled.svg"},
        {19, "Settings mouseover.svg"},
        {21, "VUmeter.png"},
        {26, "play.svg"},
        {27, "playHover.svg"},
        {28, "playPressed.svg"},
        {29, "playDisabled.svg"},
        {39, "icon_64x64.png"},
        {54, "searchHover.svg"},
        {65, "addMarker2.svg"},
        {131, "busy01.svg"},
        {142, "busy12.svg"},
        {162, "TimecodeLeading0.svg"},
        {206, "MarkerSelected.svg"},
        {222, "VideoVolumeDisabled.svg"},
        {223, ""},
        {-1, ""},
        {224, ""},
    };
    for (const auto& [id, name] : rows)
        EXPECT_EQ(SImageTable::GetName(id), juce::String(name)) << id;
    EXPECT_EQ(SImageTable::GetName(UI_Play), "play.svg");
    EXPECT_EQ(SImageTable::GetName(UI_NoImage), "");
}

TEST_F(ImageTest, EveryPictureShipsAndLoads)
{
    for (int id = 0; id < UI_NoImage; ++id) {
        const juce::String name = SImageTable::GetName(id);
        const juce::File file = SImage::GetImageFile(UI_ImageEnum(id), false);
        ASSERT_TRUE(file.existsAsFile()) << name;
        EXPECT_EQ(file.getParentDirectory().getFileName(), "Resources");
        EXPECT_EQ(file.getFileName(), name);
        if (name.endsWithIgnoreCase(".png")) {
            const juce::Image image = SImage::GetImage(UI_ImageEnum(id));
            ASSERT_TRUE(image.isValid()) << name;
            EXPECT_TRUE(HasInk(image)) << name;
        } else {
            const auto drawable = SImage::GetDrawable(UI_ImageEnum(id));
            ASSERT_NE(drawable, nullptr) << name;
            EXPECT_TRUE(HasInk(Render(drawable.get()))) << name;
        }
    }
    EXPECT_EQ(SImage::GetImageFile(UI_NoImage, true), juce::File());
}

TEST_F(ImageTest, DrawablesAreNewObjectsAndNamesGetTheirExtension)
{
    auto first = SImage::GetDrawable(UI_Busy01);
    auto second = SImage::GetDrawable(UI_Busy01);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    first.reset();
    EXPECT_TRUE(SamePixels(Render(second.get()), Render(SImage::GetDrawable(UI_Busy01).get())));

    EXPECT_TRUE(
        SamePixels(Render(SImage::GetDrawable("play", false).get()), Render(SImage::GetDrawable(UI_Play).get())));
    EXPECT_TRUE(SImage::GetImage("Info_icon").isValid());
    EXPECT_EQ(SImage::GetImage("Info_icon").getWidth(), SImage::GetImage(UI_InfoIcon).getWidth());
    EXPECT_EQ(SImage::GetDrawable("Info_icon", false), nullptr); // there is no SVG of that name

    EXPECT_EQ(SImage::GetFavoriteIcon(true), SImage::GetFavoriteIcon(true));
    EXPECT_NE(SImage::GetFavoriteIcon(true), SImage::GetFavoriteIcon(false));
    EXPECT_TRUE(SamePixels(Render(SImage::GetFavoriteIcon(true)), Render(SImage::GetDrawable(UI_FavoriteOn).get())));
}

TEST_F(ImageTest, MissingPicturesGiveNothingAndAreReportedOnce)
{
    tf::test::ScopedTempDir empty;
    SImage::SetResourcesFolder(juce::File(empty.path().string()));

    SLog::Get()->SetMaxNumHistoryLogs(1000);
    SLog::Get()->Clear();
    EXPECT_EQ(SImage::GetDrawable(UI_Play), nullptr);
    EXPECT_EQ(SImage::GetDrawable(UI_Play), nullptr);
    EXPECT_FALSE(SImage::GetImage(UI_Icon64x64).isValid());
    EXPECT_EQ(SImage::GetDrawable("pause", false), nullptr);
    std::list<SLogMessage> history;
    SLog::Get()->GetLogs(history);
    std::string log;
    for (const auto& m : history) {
        EXPECT_EQ(m.GetType(), kLogError);
        log += m.GetMessage().ToUTF8() + "\n";
    }

    const std::string playLine = "Error: Image " + (empty.path() / "play.svg").string() + " missing!";
    EXPECT_NE(log.find(playLine), std::string::npos) << log;
    EXPECT_EQ(log.find(playLine), log.rfind(playLine)) << "reported more than once";
    EXPECT_NE(log.find("icon_64x64.png missing!"), std::string::npos);
    EXPECT_EQ(log.find("pause.svg"), std::string::npos) << "a silent probe must not report";

    // Buttons and the busy icon cope with missing pictures.
    juce::DrawableButton button("b", juce::DrawableButton::ImageFitted);
    SImage::SetupSVGButton(UI_Play, button);
    EXPECT_EQ(button.getNormalImage(), nullptr);
    SBusyIcon busy;
    busy.setSize(16, 16);
    EXPECT_FALSE(HasInk(busy.createComponentSnapshot(busy.getLocalBounds())));
}

TEST_F(ImageTest, ButtonsGetTheirFamilyOfFour)
{
    juce::DrawableButton play("play", juce::DrawableButton::ImageFitted);
    SImage::SetupSVGButton(UI_Play, play);
    const std::pair<const juce::Drawable*, UI_ImageEnum> states[] = {
        {play.getNormalImage(), UI_Play},
        {play.getOverImage(), UI_PlayHover},
        {play.getDownImage(), UI_PlayPressed},
    };
    for (const auto& [shown, id] : states)
        EXPECT_TRUE(SamePixels(Render(shown), Render(SImage::GetDrawable(id).get()))) << id;
    play.setEnabled(false);
    const juce::Drawable* shown = nullptr; // the picture the button now shows as its child
    for (auto* child : play.getChildren())
        if (auto* d = dynamic_cast<juce::Drawable*>(child); d != nullptr && d->isVisible())
            shown = d;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(SamePixels(Render(shown), Render(SImage::GetDrawable(UI_PlayDisabled).get())));
    EXPECT_EQ(play.getEdgeIndent(), 0);
    EXPECT_FALSE(play.getClickingTogglesState());

    juce::DrawableButton marker("marker", juce::DrawableButton::ImageFitted);
    SImage::SetupSVGToggleButton(UI_AddMarker2, marker);
    EXPECT_TRUE(marker.getClickingTogglesState());
    const juce::Image pressed = Render(SImage::GetDrawable(UI_AddMarker2Pressed).get());
    EXPECT_FALSE(SamePixels(Render(marker.getNormalImage()), pressed));
    marker.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(SamePixels(Render(marker.getNormalImage()), pressed));
    EXPECT_TRUE(SamePixels(Render(marker.getOverImage()), pressed));
    EXPECT_TRUE(SamePixels(Render(marker.getDownImage()), pressed));

    juce::DrawableButton box("Don't Show", juce::DrawableButton::ImageFitted);
    SImage::SetupCheckboxImages(box);
    EXPECT_TRUE(box.getClickingTogglesState());
    EXPECT_TRUE(SamePixels(Render(box.getNormalImage()), Render(SImage::GetDrawable(UI_Unchecked).get())));
    box.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(box.getToggleState());
    EXPECT_TRUE(SamePixels(Render(box.getNormalImage()), Render(SImage::GetDrawable(UI_Checkbox).get())));
}

TEST_F(ImageTest, BusyIconCyclesTwelveFrames)
{
    SBusyIcon busy;
    busy.setSize(32, 32);
    EXPECT_FALSE(busy.IsAnimating());
    const juce::Image first = busy.createComponentSnapshot(busy.getLocalBounds());
    EXPECT_TRUE(HasInk(first));

    busy.Start();
    EXPECT_TRUE(busy.IsAnimating());
    busy.timerCallback();
    EXPECT_EQ(busy.GetFrameIndex(), 1);
    EXPECT_FALSE(SamePixels(busy.createComponentSnapshot(busy.getLocalBounds()), first));
    for (int i = 0; i < 11; ++i)
        busy.timerCallback();
    EXPECT_EQ(busy.GetFrameIndex(), 0);
    EXPECT_TRUE(SamePixels(busy.createComponentSnapshot(busy.getLocalBounds()), first));

    for (int i = 0; i < 5; ++i)
        busy.timerCallback();
    busy.Stop();
    EXPECT_FALSE(busy.IsAnimating());
    busy.Start();
    EXPECT_EQ(busy.GetFrameIndex(), 5); // resumes where it stopped
}
