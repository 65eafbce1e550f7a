// The gradient progress bar: its pictures for a table of styles and
// positions (drawn off screen), its snake, and its text.
#include "CProgressCtrlX.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const juce::Colour kProgressBk(255, 255, 255);
const juce::Colour kProgressBar(0, 160, 0);

struct ProgressPictureCase {
    const char* name;
    uint32_t style;
    int width, height;
    int pos;
    int border;
    int snakeTo; // with the snake style: the position set (the snake follows it)
    // The bar's extent along x (or y for vertical bars): [from, to).
    int from, to;
};

juce::Image ProgressSnapshot(CProgressCtrlX& bar)
{
    return bar.createComponentSnapshot(bar.getLocalBounds(), false);
}

bool ProgressIsBar(juce::Colour c)
{
    return c.getGreen() == 160 && c.getRed() == 0;
}

class ProgressPictureTest : public ::testing::TestWithParam<ProgressPictureCase> {
protected:
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

} // namespace

TEST_P(ProgressPictureTest, BarCoversItsExtentOnly)
{
    const ProgressPictureCase& c = GetParam();
    CProgressCtrlX bar;
    bar.setSize(c.width, c.height);
    bar.SetRange(0, 100);
    bar.SetBkColor(kProgressBk);
    bar.SetGradientColors(kProgressBar, kProgressBar);
    bar.SetBorders(juce::BorderSize<int>(c.border));
    bar.ModifyStyle(0, c.style & ~CProgressCtrlX::kStyleSnake);
    if ((c.style & CProgressCtrlX::kStyleSnake) != 0) {
        bar.SetSnake(true);
        bar.SetPos(c.snakeTo);
    } else {
        bar.SetPos(c.pos);
    }
    const juce::Image shot = ProgressSnapshot(bar);
    const bool vertical = (c.style & CProgressCtrlX::kStyleVertical) != 0;
    const int length = vertical ? c.height : c.width;
    for (int i = 0; i < length; ++i) {
        // Along the bar's middle line.
        const juce::Colour pixel = vertical ? shot.getPixelAt(c.width / 2, i) : shot.getPixelAt(i, c.height / 2);
        const bool inside = i >= c.from && i < c.to;
        EXPECT_EQ(ProgressIsBar(pixel), inside) << c.name << " at " << i;
    }
    if (c.border > 0) { // the borders stay background across the bar
        EXPECT_EQ(shot.getPixelAt(c.from + 1, 0), kProgressBk) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ProgressPictureTest,
    ::testing::Values(ProgressPictureCase{"half", 0, 200, 20, 50, 0, 0, 0, 100},
                      ProgressPictureCase{"empty", 0, 200, 20, 0, 0, 0, 0, 0},
                      ProgressPictureCase{"full", 0, 200, 20, 100, 0, 0, 0, 200},
                      ProgressPictureCase{"truncated", 0, 150, 20, 33, 0, 0, 0, 49},
                      ProgressPictureCase{"reverse", CProgressCtrlX::kStyleReverse, 200, 20, 25, 0, 0, 150, 200},
                      ProgressPictureCase{"borders", 0, 210, 20, 50, 5, 0, 5, 105},
                      ProgressPictureCase{"vertical", CProgressCtrlX::kStyleVertical, 20, 100, 25, 0, 0, 75, 100},
                      ProgressPictureCase{"vertical_reverse",
                                          CProgressCtrlX::kStyleVertical | CProgressCtrlX::kStyleReverse, 20, 100, 25,
                                          0, 0, 0, 25},
                      // The snake: 40 long, its head at 70 of 100.
                      ProgressPictureCase{"snake", CProgressCtrlX::kStyleSnake, 200, 20, 0, 0, 70, 60, 140},
                      ProgressPictureCase{"snake_start", CProgressCtrlX::kStyleSnake, 200, 20, 0, 0, 30, 0, 60}),
    [](const ::testing::TestParamInfo<ProgressPictureCase>& info) { return std::string(info.param.name); });

TEST(ProgressGradientTest, FixedGradientShowsThroughRubberBarSqueezes)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::Colour red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0);
    CProgressCtrlX bar;
    bar.setSize(200, 10);
    bar.SetBkColor(kProgressBk);
    bar.SetGradientColors(red, blue);
    bar.SetPos(50);

    // Fixed: the filled half shows the first half of a red-to-blue ramp.
    juce::Image shot = ProgressSnapshot(bar);
    EXPECT_EQ(shot.getPixelAt(0, 5), red);
    const juce::Colour middle = shot.getPixelAt(99, 5);
    EXPECT_NEAR(middle.getRed(), 128, 3);
    EXPECT_NEAR(middle.getBlue(), 127, 3);
    EXPECT_EQ(shot.getPixelAt(100, 5), kProgressBk);

    // Rubber bar: the whole ramp squeezed into the filled half.
    bar.SetRubberBar(true);
    shot = ProgressSnapshot(bar);
    EXPECT_EQ(shot.getPixelAt(0, 5), red);
    EXPECT_GE(shot.getPixelAt(99, 5).getBlue(), 250);
    EXPECT_LE(shot.getPixelAt(99, 5).getRed(), 5);

    // Three colours: the middle one at the middle of the span.
    bar.SetRubberBar(false);
    bar.SetGradientColorsX({red, green, blue});
    bar.SetPos(100);
    shot = ProgressSnapshot(bar);
    EXPECT_GE(shot.getPixelAt(100, 5).getGreen(), 250);
    EXPECT_EQ(shot.getPixelAt(0, 5), red);
    EXPECT_GE(shot.getPixelAt(199, 5).getBlue(), 250);

    // The bar-colour message: one colour, the default colour returned.
    EXPECT_EQ(bar.SetBarColor(green), CProgressCtrlX::kColorDefault);
    juce::Colour first, second;
    bar.GetGradientColors(first, second);
    EXPECT_EQ(first, green);
    EXPECT_EQ(second, green);
}

namespace {
// How many pixels of the region are mostly red, or mostly blue.
struct ProgressInk {
    int red = 0;
    int blue = 0;
};
ProgressInk ProgressCountInk(const juce::Image& shot, juce::Rectangle<int> area)
{
    ProgressInk ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour c = shot.getPixelAt(x, y);
            if (c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90)
                ++ink.red;
            if (c.getBlue() > 150 && c.getGreen() < 90 && c.getRed() < 90)
                ++ink.blue;
        }
    return ink;
}
} // namespace

TEST(ProgressTextTest, TextTakesOneColourOverTheBarAndAnotherBeyond)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::Colour red(255, 0, 0), blue(0, 0, 255);
    CProgressCtrlX bar;
    bar.setSize(240, 40);
    bar.SetBkColor(juce::Colours::white);
    bar.SetGradientColors(juce::Colours::white, juce::Colours::white);
    bar.SetTextFont(juce::Font(30.0f, juce::Font::bold));
    bar.SetTextColor(red, blue);
    bar.SetTextFormat("88888888", CProgressCtrlX::kStyleShowPosition);
    bar.SetPos(50);
    const juce::Image shot = ProgressSnapshot(bar);
    const ProgressInk left = ProgressCountInk(shot, {0, 0, 120, 40});
    const ProgressInk right = ProgressCountInk(shot, {120, 0, 120, 40});
    EXPECT_GT(left.red, 20);
    EXPECT_EQ(left.blue, 0);
    EXPECT_GT(right.blue, 20);
    EXPECT_EQ(right.red, 0);

    // Tied text: drawn over the bar only when it fits there.
    bar.SetTiedText(true);
    bar.SetTextFormat("%d", CProgressCtrlX::kStyleShowPosition);
    bar.SetPos(80);
    ProgressInk tied = ProgressCountInk(ProgressSnapshot(bar), {0, 0, 240, 40});
    EXPECT_GT(tied.red, 20);
    EXPECT_EQ(tied.blue, 0);
    EXPECT_EQ(ProgressCountInk(ProgressSnapshot(bar), {192, 0, 48, 40}).red, 0);
    bar.SetPos(5); // 12 pixels: "5" is wider than that
    tied = ProgressCountInk(ProgressSnapshot(bar), {0, 0, 240, 40});
    EXPECT_EQ(tied.red + tied.blue, 0);

    // No text-format field: no text at all.
    bar.HideText();
    bar.SetPos(50);
    tied = ProgressCountInk(ProgressSnapshot(bar), {0, 0, 240, 40});
    EXPECT_EQ(tied.red + tied.blue, 0);
}

TEST(ProgressTextTest, FormatsPositionAndPercentOnlyThroughPlainConversions)
{
    // A bar takes its colours from the look of the desktop: without JUCE set
    // up for this test, that desktop would outlive it, cut off from the
    // message loop of every later test in the program.
    juce::ScopedJuceInitialiser_GUI juce;
    CProgressCtrlX bar;
    bar.SetRange(20, 220);
    bar.SetPos(70);
    EXPECT_EQ(bar.FormatText(), "");
    bar.SetShowPercent(true);
    EXPECT_EQ(bar.GetWindowText(), "%d%%");
    EXPECT_EQ(bar.FormatText(), "25%");
    bar.SetTextFormat("", CProgressCtrlX::kStyleShowPosition); // empty format: hidden
    EXPECT_EQ(bar.FormatText(), "");
    bar.SetTextFormat("at %d of 220, %s%n", CProgressCtrlX::kStyleShowPosition);
    EXPECT_EQ(bar.FormatText(), "at 70 of 220, %s%n");
    bar.SetShowPercent(false);
    EXPECT_EQ(bar.FormatText(), "");
    EXPECT_EQ(bar.GetWindowText(), "");
}

TEST(ProgressSnakeTest, SnakeRunsToTheEndTurnsAndComesBack)
{
    // A bar takes its colours from the look of the desktop: without JUCE set
    // up for this test, that desktop would outlive it, cut off from the
    // message loop of every later test in the program.
    juce::ScopedJuceInitialiser_GUI juce;
    CProgressCtrlX bar;
    bar.SetRange(0, 100);
    bar.SetSnake(true);
    EXPECT_TRUE(bar.GetRubberBar());
    bar.SetStep(30);
    struct Step {
        int pos, snake;
        bool reverse;
    };
    // Head, tail end and direction after each step of 30 with a tail of 40.
    const std::vector<Step> expected = {{30, 0, false},   {60, 20, false}, {90, 50, false},
                                        {100, 80, false}, {10, 0, true},   {40, 0, true}};
    int previous = 0;
    for (const Step& s : expected) {
        EXPECT_EQ(bar.StepIt(), previous);
        EXPECT_EQ(bar.GetPos(), s.pos);
        EXPECT_EQ(bar.GetSnakePos(), s.snake);
        EXPECT_EQ(bar.GetReverse(), s.reverse);
        previous = s.pos;
    }
    // Without the snake the standard bar wraps to the lower end.
    bar.SetSnake(false);
    bar.SetPos(90);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 20);
}
