/*
 * Paints with SLookAndFeel into off-screen images and reads pixels back, so that shapes and
 * colours can be checked without a window. The fixture supplies JUCE and the look and feel; the
 * tests call its drawing methods directly on transparent images and compare alpha, brightness or
 * colour channels at points worked out from the geometry. The last test is different: it puts a
 * grid of the interface pictures and some sample widgets into a desktop window, saves a PNG of it
 * and looks for a drawn pixel in every cell. It needs DISPLAY to be set, and makes the fixture's
 * look and feel the default while it runs.
 */
#include "GuiTestSupport.h"
#include "SBusyIcon.h"
#include "SColorScheme.h"
#include "SImage.h"
#include "SImageTable.h"
#include "SLookAndFeel.h"
#include "XDisplaySupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Static, so it is built before a fixture starts JUCE and outlives the fixtures.
static tf::test::WindowManagerAtoms s_Atoms;

namespace {
juce::Image Blank(int w, int h)
{
    // The last argument clears the image. The tests rely on it: an alpha of 0 means that nothing
    // was drawn there.
    return juce::Image(juce::Image::ARGB, w, h, true);
}

// Counts pixels of the region darker than the threshold and clearly opaque.
int DarkPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            // A transparent pixel reads as black, so without the alpha test the blank background
            // would count as dark. The brightness limit of 0.2 lets the strongest channel reach
            // about 50 of 255.
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() > 60 && c.getBrightness() < 0.2f)
                ++n;
        }
    return n;
}

class LookAndFeelTest : public ::testing::Test {
protected:
    // Declared before m_Laf, so JUCE is running when the look and feel is built and still running
    // when it is destroyed.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    SLookAndFeel m_Laf;
};
} // namespace

TEST_F(LookAndFeelTest, TextButtonBackgroundCorners)
{
    juce::TextButton button("b");
    button.setLookAndFeel(&m_Laf);

    // Only the button changes size; the image stays 40 x 20, so paint that strays outside a small
    // button is caught too.
    auto paint = [&](int w, int h) {
        button.setSize(w, h);
        juce::Image image = Blank(40, 20);
        juce::Graphics g(image);
        m_Laf.drawButtonBackground(g, button, juce::Colour(0xFF3F3F3Fu), false, false);
        return image;
    };
    // A button one pixel wide or one pixel high must leave the whole image untouched.
    for (auto [w, h] : {std::pair{1, 20}, std::pair{40, 1}}) {
        const juce::Image image = paint(w, h);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << w << "x" << h;
    }

    const juce::Image rounded = paint(40, 20);
    EXPECT_EQ(rounded.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(rounded.getPixelAt(39, 19).getAlpha(), 0);
    EXPECT_EQ(rounded.getPixelAt(20, 10).getAlpha(), 255);

    // Joining the left edge squares both left corners, while the right ones keep their rounding.
    button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    const juce::Image connected = paint(40, 20);
    EXPECT_GT(connected.getPixelAt(0, 0).getAlpha(), 100);  // square top left
    EXPECT_GT(connected.getPixelAt(0, 18).getAlpha(), 100); // square bottom left
    EXPECT_EQ(connected.getPixelAt(39, 0).getAlpha(), 0);   // rounded right
    button.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, TickBoxColourFollowsTheEnabledState)
{
    juce::ToggleButton button("t");
    // The enabled state reaches the drawing through the argument alone; the button itself is never
    // disabled.
    auto tick = [&](bool enabled) {
        // 36 pixels over 9 units makes 4 pixels a unit, so the point (3, 6) falls at (12, 24), and
        // row 23 is the pixel row just above it.
        juce::Image image = Blank(36, 36);
        juce::Graphics g(image);
        m_Laf.drawTickBox(g, button, 0, 0, 36, 36, true, enabled, false, false);
        // The tick's bottom point, (3, 6) of the 9-unit box.
        return image.getPixelAt(12, 23);
    };
    const auto enabled = tick(true);
    EXPECT_GT(enabled.getBlue(), 200);
    EXPECT_LT(enabled.getRed(), 60);
    const auto disabled = tick(false);
    // Red and blue close together mean a neutral grey. The next check ties its level to
    // juce::Colours::grey, whose red is 128, so 116 to 140 passes.
    EXPECT_NEAR(disabled.getRed(), disabled.getBlue(), 8);
    EXPECT_NEAR(disabled.getRed(), juce::Colours::grey.getRed(), 12);

    // The same pixel without a tick must stay well under the blue of 200 asked for above, which
    // shows that the tick and not the box gives that colour.
    juce::Image unticked = Blank(36, 36);
    juce::Graphics g(unticked);
    m_Laf.drawTickBox(g, button, 0, 0, 36, 36, false, true, false, false);
    EXPECT_LT(unticked.getPixelAt(12, 23).getBlue(), 150);
}

TEST_F(LookAndFeelTest, TableHeaderArrowPointsBySortDirection)
{
    juce::TableHeaderComponent header;
    // The header has no columns yet: the flags passed in decide the arrow, and `over` the hover
    // fill.
    auto column = [&](int flags, bool over) {
        juce::Image image = Blank(120, 24);
        juce::Graphics g(image);
        m_Laf.drawTableHeaderColumn(g, header, "Title", 1, 120, 24, over, false, flags);
        return image;
    };
    // The arrow sits in the right 12 pixels of the area (which ends 4 pixels from the right).
    const juce::Rectangle<int> arrowArea(104, 0, 12, 24);
    const juce::Image backwards = column(juce::TableHeaderComponent::sortedBackwards, false);
    const juce::Image forwards = column(juce::TableHeaderComponent::sortedForwards, false);
    const juce::Image unsorted = column(0, false);
    // A triangle has more dark pixels in the half that holds its base. More in the upper 12 rows
    // means that it points down (backwards), more in the lower 12 that it points up (forwards).
    EXPECT_GT(DarkPixels(backwards, arrowArea.withHeight(12)), DarkPixels(backwards, arrowArea.withTrimmedTop(12)));
    EXPECT_GT(DarkPixels(forwards, arrowArea.withTrimmedTop(12)), DarkPixels(forwards, arrowArea.withHeight(12)));
    EXPECT_EQ(DarkPixels(unsorted, arrowArea), 0);
    EXPECT_EQ(unsorted.getPixelAt(60, 1).getAlpha(), 0);
    // Point (60, 1) is clear of title and arrow, as the transparent pixel of the unsorted picture
    // has just shown, so only the hover fill can colour it.
    const auto hover = column(0, true).getPixelAt(60, 1);
    EXPECT_EQ(hover.getAlpha(), 0x55);
    // The image stores premultiplied colour, so reading back at alpha 0x55 rounds: 221 * 85 / 255
    // is 73.7, kept as 74, and returns as 222. Hence the tolerance.
    EXPECT_NEAR(hover.getBlue(), 0xDD, 3);
    EXPECT_NEAR(hover.getRed(), 0x99, 3);

    // Widths 50 and 70 fill the 120 pixels. The first column covers x 0 to 49, so its edge line is
    // at 49, and x 30 is plain inside.
    header.addColumn("A", 1, 50);
    header.addColumn("B", 2, 70);
    header.setSize(120, 24);
    juce::Image back = Blank(120, 24);
    juce::Graphics g(back);
    m_Laf.drawTableHeaderBackground(g, header);
    EXPECT_EQ(back.getPixelAt(10, 23).getAlpha(), 128);
    EXPECT_EQ(back.getPixelAt(49, 5).getAlpha(), 128); // right edge of the first column
    EXPECT_EQ(back.getPixelAt(30, 5).getAlpha(), 0);
}

// A window with every interface picture in a grid and a strip of standard
// widgets in the application's look and feel.
namespace {
class PictureGrid : public juce::Component {
public:
    static constexpr int kCell = 40, kColumns = 16;

    PictureGrid()
    {
        for (int id = 0; id < UI_NoImage; ++id) {
            const juce::String name = SImageTable::GetName(id);
            // The file extension decides the loader and so the array; an id fills at most one of
            // the two.
            if (name.endsWithIgnoreCase(".png"))
                m_Images[id] = SImage::GetImage(UI_ImageEnum(id));
            else
                m_Drawables[id] = SImage::GetDrawable(UI_ImageEnum(id));
        }
        m_Text.setButtonText("Text button");
        m_Toggle.setButtonText("Toggle button");
        m_Toggle.setToggleState(true, juce::dontSendNotification);
        SImage::SetupSVGButton(UI_Play, m_Play);
        SImage::SetupCheckboxImages(m_Check);
        m_Header.addColumn("Title", 1, 140);
        m_Header.addColumn("Length", 2, 80);
        m_Header.setSortColumnId(1, true);
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&m_Text, &m_Toggle, &m_Play, &m_Check, &m_Header, &m_Busy})
            addAndMakeVisible(c);
        m_Busy.Start();
        // Comes last because setSize calls resized at once, which lays out the widgets prepared
        // above. The extra 50 pixels are the widget strip.
        setSize(kColumns * kCell, Rows() * kCell + 50);
    }

    // Rounds up: 16 pictures need (16 + 15) / 16 = 1 row, 17 need 2.
    static int Rows() { return (UI_NoImage + kColumns - 1) / kColumns; }
    // Fills row by row: id 18 is column 2 of row 1, so its cell starts at (80, 40).
    static juce::Rectangle<int> Cell(int id) { return {id % kColumns * kCell, id / kColumns * kCell, kCell, kCell}; }
    int Loaded() const
    {
        int n = 0;
        for (int id = 0; id < UI_NoImage; ++id)
            n += (m_Drawables[id] != nullptr || m_Images[id].isValid()) ? 1 : 0;
        return n;
    }

    void resized() override
    {
        // Each removeFromLeft cuts its piece off the strip, so the order of these lines is the
        // order on screen. The widths add up to 584 and fit the 628 that remain of 640 after the
        // margins.
        auto strip = getLocalBounds().removeFromBottom(50).reduced(6, 10);
        m_Text.setBounds(strip.removeFromLeft(110));
        m_Toggle.setBounds(strip.removeFromLeft(140).withTrimmedLeft(8));
        m_Play.setBounds(strip.removeFromLeft(40).withTrimmedLeft(8));
        m_Check.setBounds(strip.removeFromLeft(32).withTrimmedLeft(8).withSizeKeepingCentre(16, 16));
        m_Busy.setBounds(strip.removeFromLeft(32).withTrimmedLeft(8).withSizeKeepingCentre(24, 24));
        m_Header.setBounds(strip.removeFromLeft(230).withTrimmedLeft(8));
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(kBackgroundColor);
        for (int id = 0; id < UI_NoImage; ++id) {
            const auto cell = Cell(id).reduced(4).toFloat();
            g.setColour(kDarkBackgroundColor);
            g.fillRect(Cell(id).reduced(1));
            // An id that loaded as neither kind shows just its backdrop, which the window test
            // reports as not drawn.
            if (m_Drawables[id])
                m_Drawables[id]->drawWithin(g, cell, juce::RectanglePlacement::centred, 1.0f);
            else if (m_Images[id].isValid())
                g.drawImageWithin(m_Images[id], int(cell.getX()), int(cell.getY()), int(cell.getWidth()),
                                  int(cell.getHeight()), juce::RectanglePlacement::centred);
        }
    }

private:
    std::array<std::unique_ptr<juce::Drawable>, UI_NoImage> m_Drawables;
    std::array<juce::Image, UI_NoImage> m_Images;
    juce::TextButton m_Text;
    juce::ToggleButton m_Toggle;
    juce::DrawableButton m_Play{"play", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_Check{"check", juce::DrawableButton::ImageFitted};
    juce::TableHeaderComponent m_Header;
    SBusyIcon m_Busy;
};
} // namespace

namespace {
// Shows a real window: CTest runs these one at a time.
class LookAndFeelOnScreen : public LookAndFeelTest {};
} // namespace

TEST_F(LookAndFeelOnScreen, WindowShowsEveryPicture)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    tf::test::DisplayTurn turn; // no other test's window on the screen meanwhile
    // The window and its widgets set no look and feel of their own, so they pick up this default.
    juce::LookAndFeel::setDefaultLookAndFeel(&m_Laf);
    SetLookAndFeelColors();

    // Declared before the window, which does not own it, so the window is destroyed first.
    auto grid = std::make_unique<PictureGrid>();
    EXPECT_EQ(grid->Loaded(), int(UI_NoImage));
    juce::DocumentWindow window("Interface pictures", kBackgroundColor, juce::DocumentWindow::closeButton);
    // JUCE then draws the title bar itself, and the snapshot of the window includes it.
    window.setUsingNativeTitleBar(false);
    window.setContentNonOwned(grid.get(), true);
    window.setTopLeftPosition(20, 20);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    ASSERT_NE(window.getPeer(), nullptr);
    EXPECT_TRUE(grid->isShowing());

    const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
    const juce::File folder = juce::File(TF_BINARY_DIR).getChildFile("screenshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile("interface_pictures.png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    {
        // The inner block closes the stream, so the data is flushed before the size is read.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
    }
    EXPECT_GT(file.getSize(), 1000);

    // Every cell shows something besides its dark backdrop.
    const juce::Image content = grid->createComponentSnapshot(grid->getLocalBounds());
    for (int id = 0; id < UI_NoImage; ++id) {
        const auto cell = PictureGrid::Cell(id).reduced(4);
        bool drawn = false;
        // The cell is shrunk by 4 pixels and its backdrop by only 1, so the lighter window
        // background never enters the scan. It stops at the first pixel that differs.
        for (int y = cell.getY(); y < cell.getBottom() && !drawn; ++y)
            for (int x = cell.getX(); x < cell.getRight() && !drawn; ++x)
                drawn = content.getPixelAt(x, y) != kDarkBackgroundColor;
        EXPECT_TRUE(drawn) << SImageTable::GetName(id);
    }
    window.clearContentComponent();
    // m_Laf goes with the fixture, so it must not stay the default.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
