#include "SDrawingScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {
const double kMinScale = 100.0 / 44100.0;
const double kMaxScale = 99000.0 / 44100.0;
const double kZoomStep = (kMaxScale - kMinScale) / 10000.0;

// A scale whose view is as wide as the test says.
class SizedScale : public SDrawingScale {
public:
    explicit SizedScale(int32_t width) : m_Width(width) {}
    int32_t GetViewDimension() const override { return m_Width; }

private:
    int32_t m_Width;
};

// A scale whose ruler table the test extends.
class TableScale : public SDrawingScale {
public:
    void Append(const STime& step) { AddAHashDivision(step); }
};
} // namespace

TEST(DrawingScaleTest, NewScaleStandsAtTheMinimum)
{
    const SDrawingScale scale;
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), kMinScale);
    EXPECT_EQ(scale.GetZoomValue(), 100u);
    EXPECT_DOUBLE_EQ(scale.GetHashSize().GetDoubleValue(), 0.1);
    EXPECT_DOUBLE_EQ(scale.GetBigHashSize().GetDoubleValue(), 1.0);
    EXPECT_EQ(scale.GetTotalPixelWidth(), 0);
    EXPECT_EQ(scale.GetViewDimension(), 1000);
}

// Zoom values, the scale each gives and the ruler steps chosen for it.
struct ZoomCase {
    uint32_t zoom;
    double scale;
    double hash;
    double bigHash;
};

TEST(DrawingScaleTest, ScaleAndHashesFollowTheZoomValue)
{
    const ZoomCase cases[] = {
        {0, kMaxScale, 60.0, 1800.0}, // hashes at the maximum
        {100, kMinScale, 0.1, 1.0},
        {250, kMinScale, 0.1, 1.0},
        {50, kMinScale + kZoomStep * 2500.0, 30.0, 300.0}, // 80 pixels of 0.5635 s: 45 s, below the 60 s step
        {99, kMinScale + kZoomStep, 0.1, 1.0},             // 80 pixels of 0.0025 s: 0.2 s, below the 0.5 s step
        {90, kMinScale + kZoomStep * 100.0, 1.0, 30.0},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.zoom);
        SDrawingScale scale;
        scale.SetZoomValue(c.zoom >= 100 ? 0 : 100); // start elsewhere, so that the value is a change
        EXPECT_TRUE(scale.SetZoomValue(c.zoom));
        EXPECT_NEAR(scale.GetScale().GetDoubleValue(), c.scale, 1e-12);
        EXPECT_DOUBLE_EQ(scale.GetHashSize().GetDoubleValue(), c.hash);
        EXPECT_DOUBLE_EQ(scale.GetBigHashSize().GetDoubleValue(), c.bigHash);
        EXPECT_EQ(scale.GetZoomValue(), std::min(c.zoom, 100u));
    }
}

TEST(DrawingScaleTest, ScaleIsClampedAndSmallChangesAreRefused)
{
    SDrawingScale scale;
    EXPECT_FALSE(scale.SetScale(STime(kMinScale + 5e-6)));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), kMinScale);
    EXPECT_FALSE(scale.SetScale(STime(0.0))); // clamped to the minimum it stands at

    EXPECT_TRUE(scale.SetScale(STime(500.0 / 44100.0)));
    EXPECT_DOUBLE_EQ(scale.GetHashSize().GetDoubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(scale.GetBigHashSize().GetDoubleValue(), 5.0);
    EXPECT_TRUE(scale.SetScale(STime(1e6)));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), kMaxScale);

    // The bounds move, the scale does not follow until it is set again.
    scale.SetMaximumScale(STime(1.0));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), kMaxScale);
    EXPECT_TRUE(scale.SetScale(STime(1e6)));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), 1.0);
}

TEST(DrawingScaleTest, ZoomStepsStayWithinZeroAndHundred)
{
    SDrawingScale scale;
    ASSERT_TRUE(scale.SetZoomValue(3));
    // Below 0 is the most zoomed out, not the most zoomed in.
    EXPECT_TRUE(scale.DecrementZoomValue(10));
    EXPECT_EQ(scale.GetZoomValue(), 0u);
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), kMaxScale);
    EXPECT_FALSE(scale.IncrementZoomValue(-1));
    EXPECT_EQ(scale.GetZoomValue(), 0u);

    EXPECT_TRUE(scale.IncrementZoomValue(40));
    EXPECT_EQ(scale.GetZoomValue(), 40u);
    EXPECT_TRUE(scale.IncrementZoomValue(1000));
    EXPECT_EQ(scale.GetZoomValue(), 100u);

    // Every whole zoom value comes back as it was set.
    for (uint32_t z = 0; z <= 100; ++z) {
        scale.SetZoomValue(z);
        EXPECT_EQ(scale.GetZoomValue(), z);
    }
}

TEST(DrawingScaleTest, ZoomForRange)
{
    SizedScale scale(1000);
    // 1000 pixels of the minimum scale fit exactly: zoom 100, less one.
    EXPECT_EQ(scale.CalcZoomForRange(STime(0.0), STime(kMinScale * 1000.0)), 99u);
    // At the maximum scale: 0 less one, in unsigned arithmetic.
    EXPECT_EQ(scale.CalcZoomForRange(STime(0.0), STime(kMaxScale * 1000.0)), SDrawingScale::kNoFittingZoom);
    EXPECT_EQ(scale.CalcZoomForRange(STime(0.0), STime(1e9)), SDrawingScale::kNoFittingZoom);
    // A range tolerantly below the minimum scale still counts as fitting at 100.
    EXPECT_EQ(scale.CalcZoomForRange(STime(0.0), STime((kMinScale - 5e-6) * 1000.0)), 99u);
    EXPECT_EQ(scale.CalcZoomForRange(STime(5.0), STime(0.0)), 99u);

    // A view without width: the range fits nowhere.
    SizedScale closed(0);
    EXPECT_EQ(closed.CalcZoomForRange(STime(0.0), STime(10.0)), SDrawingScale::kNoFittingZoom);
    EXPECT_DOUBLE_EQ(closed.GetScaleWidthInView().GetDoubleValue(), 0.0);
    ASSERT_TRUE(closed.SetScale(STime(0.01)));
    closed.SetViewableRange(STime(0.0), STime(100.0));
    EXPECT_DOUBLE_EQ(closed.GetScale().GetDoubleValue(), 0.01);

    scale.SetViewableRange(STime(0.0), STime(100.0));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), 0.1);
    EXPECT_DOUBLE_EQ(scale.GetScaleWidthInView().GetDoubleValue(), 100.0);
}

TEST(DrawingScaleTest, PositionsAndTimes)
{
    SDrawingScale scale;
    scale.SetMaxRange(STime(2.0), STime(12.0));
    ASSERT_TRUE(scale.SetScale(STime(0.1)));
    const STime s = scale.GetScale();
    // 2 + 10 * 0.1 lands a hair below 10 pixels when divided again.
    EXPECT_EQ(scale.TimeToPos(STime(2.0) + s * STime(10.0)), 10);
    EXPECT_EQ(scale.TimeToPos(STime(1.95)), -1); // floor, not truncation
    EXPECT_EQ(scale.TimeToPos(STime(-1e30)), std::numeric_limits<int32_t>::min());
    EXPECT_DOUBLE_EQ(scale.PosToTime(-5).GetDoubleValue(), 1.5);
    EXPECT_EQ(scale.TimeToPixels(STime(0.3)), 3);
    EXPECT_DOUBLE_EQ(scale.PixelToTime(7).GetDoubleValue(), 0.7);
    EXPECT_EQ(scale.GetStartPos(), 0);
    EXPECT_EQ(scale.GetEndPos(), 100);
    EXPECT_EQ(scale.GetTotalPixelWidth(), 100);
    EXPECT_DOUBLE_EQ(scale.GetLength().GetDoubleValue(), 10.0);
}

TEST(DrawingScaleTest, WidthImposedOnTheScale)
{
    SDrawingScale scale;
    scale.SetMaxRange(STime(0.0), STime(10.0));
    ASSERT_TRUE(scale.SetScale(STime(0.01))); // 1000 pixels
    EXPECT_FALSE(scale.ImposeWidthLimitToScale(1000));
    EXPECT_FALSE(scale.ImposeWidthLimitToScale(2000));
    EXPECT_TRUE(scale.ImposeWidthLimitToScale(500));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), 0.02);
    EXPECT_TRUE(scale.ImposeFixedWidthToScale(1000));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), 0.01);
    EXPECT_FALSE(scale.ImposeFixedWidthToScale(0));
    EXPECT_DOUBLE_EQ(scale.GetScale().GetDoubleValue(), 0.01);
}

TEST(DrawingScaleTest, HashMarks)
{
    SDrawingScale scale; // hash 0.1 s, big hash 1 s
    struct {
        double t;
        double hash;
    } const toHash[] = {{0.9999, 1.0}, {0.95, 0.9}, {2.0, 2.0}, {-0.05, -0.1}};
    for (const auto& c : toHash)
        EXPECT_NEAR(scale.TimetoHash(STime(c.t)).GetDoubleValue(), c.hash, 1e-12) << c.t;
    EXPECT_NEAR(scale.NextHash(STime(0.95)).GetDoubleValue(), 1.0, 1e-12);

    struct {
        double t;
        bool big;
    } const bigHash[] = {{2.0, true}, {2.1, false}, {0.0, true}, {-3.0, true}, {-2.9, false}, {1.0, true}};
    for (const auto& c : bigHash)
        EXPECT_EQ(scale.IsBigHash(STime(c.t)), c.big) << c.t;
}

TEST(DrawingScaleTest, DivisionTableHoldsTwenty)
{
    TableScale scale;
    EXPECT_EQ(scale.GetDivisionCount(), 12);
    for (int i = 0; i < 10; ++i)
        scale.Append(STime(7200.0 * (i + 1)));
    EXPECT_EQ(scale.GetDivisionCount(), 20);
    EXPECT_DOUBLE_EQ(scale.GetDivision(19).GetDoubleValue(), 7200.0 * 8);
    EXPECT_DOUBLE_EQ(scale.GetDivision(20).GetDoubleValue(), 0.0);
}
