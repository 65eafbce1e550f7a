#include "LibraryBlockingTestSupport.h"
#include "SCueIcon.h"
#include "SImage.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

using namespace tf::test;

namespace {

class CueIconTest : public ::testing::Test {
protected:
    void SetUp() override { m_Original = SImage::GetResourcesFolder(); }
    void TearDown() override
    {
        SCueIcon::Destroy();
        SImage::SetResourcesFolder(m_Original);
    }

    // A resources folder whose pictures are squares as wide as their image
    // number, so that a drawable tells which picture it came from.
    void UsePictures(const std::filesystem::path& folder, int widthOffset = 0)
    {
        const char* const names[] = {"SLCart", "SLOwnedReady", "SLOwnedNotReady", "SLNotOwned",
                                     "MLCart", "MLOwnedReady", "MLOwnedNotReady", "MLNotOwned"};
        for (int i = 0; i < 8; ++i) {
            const std::string side = std::to_string(10 + i + widthOffset);
            WriteText(folder / (std::string(names[i]) + ".svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
                          "\"><rect x=\"0\" y=\"0\" width=\"" + side + "\" height=\"" + side + "\"/></svg>");
        }
        SImage::SetResourcesFolder(juce::File(folder.string()));
    }

    static int Width(int kind)
    {
        juce::Drawable* icon = SCueIcon::Get()->GetIcon(kind);
        return icon ? juce::roundToInt(icon->getDrawableBounds().getWidth()) : -1;
    }

    juce::File m_Original;
    ScopedTempDir m_Dir;
};

TEST_F(CueIconTest, EachKindGetsItsPictureAndUnknownKindsTheSingleLayerNotOwnedOne)
{
    UsePictures(m_Dir / "Resources");
    // Kind -> image number: cart 14/10, ready 15/11, not ready 16/12, not owned 17/13.
    const std::pair<int, int> table[] = {{1, 14}, {2, 10}, {3, 15}, {4, 11}, {5, 16}, {6, 12},
                                         {7, 17}, {8, 13}, {0, 13}, {9, 13}, {-1, 13}};
    for (const auto& [kind, picture] : table)
        EXPECT_EQ(Width(kind), picture) << "kind " << kind;
    EXPECT_EQ(SCueIcon::Get()->GetIcon(0), SCueIcon::Get()->GetIcon(8));
}

TEST_F(CueIconTest, DestroyReloadsAndMissingPicturesGiveNull)
{
    UsePictures(m_Dir / "First");
    EXPECT_EQ(Width(1), 14);
    UsePictures(m_Dir / "Second", 100);
    EXPECT_EQ(Width(1), 14); // loaded once
    SCueIcon::Destroy();
    EXPECT_EQ(Width(1), 114);

    SCueIcon::Destroy();
    SImage::SetResourcesFolder(juce::File((m_Dir / "missing").string()));
    ASSERT_NE(SCueIcon::Get(), nullptr);
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(SCueIcon::Get()->GetIcon(kind), nullptr) << "kind " << kind;
}

TEST_F(CueIconTest, ShippedPicturesAllLoad)
{
    SImage::SetResourcesFolder(juce::File(std::string(TF_SOURCE_DIR) + "core/Resources"));
    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_NE(SCueIcon::Get()->GetIcon(kind), nullptr) << "kind " << kind;
}

} // namespace
