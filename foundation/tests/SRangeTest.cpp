#include "SRangeDouble.h"
#include "SRangeFloat.h"
#include "SRangeTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct RangeCase {
    const char* name;
    double start, end;
    std::function<void(SRangeDouble&)> change;
    double expectedStart, expectedEnd;
};

TEST(SRange, ChangesFollowTheirRules)
{
    const SRangeDouble r2_8(2, 8), r10_12(10, 12);
    const RangeCase cases[] = {
        {"cleared include 5", -1, 0, [](SRangeDouble& r) { r.Include(5); }, 5, 5},
        {"cleared include -3", -1, 0, [](SRangeDouble& r) { r.Include(-3); }, -3, 0},
        {"include before", 2, 8, [](SRangeDouble& r) { r.Include(1); }, 1, 8},
        {"include after", 2, 8, [](SRangeDouble& r) { r.Include(10); }, 2, 10},
        {"include inside", 2, 8, [](SRangeDouble& r) { r.Include(4); }, 2, 8},
        {"include range", 4, 5, [&](SRangeDouble& r) { r += r2_8; }, 2, 8},
        {"exclude near start", 0, 10, [](SRangeDouble& r) { r.Exclude(3); }, 3, 10},
        {"exclude midpoint", 0, 10, [](SRangeDouble& r) { r.Exclude(5); }, 5, 10},
        {"exclude near end", 0, 10, [](SRangeDouble& r) { r.Exclude(7); }, 0, 7},
        {"exclude outside", 0, 10, [](SRangeDouble& r) { r.Exclude(12); }, 0, 10},
        {"exclude range", 0, 10, [&](SRangeDouble& r) { r.ExcludeRange(r2_8); }, 2, 8},
        {"slide clamps at 0", 4, 6, [](SRangeDouble& r) { EXPECT_EQ(r.SlideRelative(-10), -4); }, 0, 2},
        {"slide", 4, 6, [](SRangeDouble& r) { EXPECT_EQ(r.SlideRelative(3), 3); }, 7, 9},
        {"snap after", 3, 5, [&](SRangeDouble& r) { r.SnapAfter(r10_12); }, 12, 14},
        {"snap before", 20, 25, [&](SRangeDouble& r) { r.SnapBefore(r10_12); }, 5, 10},
        {"slide start to", 3, 5, [](SRangeDouble& r) { r.SlideStartTo(7); }, 7, 9},
        {"set length", 3, 5, [](SRangeDouble& r) { r.SetLength(10); }, 3, 13},
        {"extend length", 3, 5, [](SRangeDouble& r) { r.ExtendLength(-1); }, 3, 4},
        {"clear", 3, 5, [](SRangeDouble& r) { r.Clear(); }, -1, 0},
    };
    for (const RangeCase& c : cases) {
        SRangeDouble r;
        r.SetRange(c.start, c.end);
        c.change(r);
        EXPECT_EQ(r.GetStart(), c.expectedStart) << c.name;
        EXPECT_EQ(r.GetEnd(), c.expectedEnd) << c.name;
    }
}

TEST(SRange, Tests)
{
    const SRangeDouble r(2, 8), reversed(8, 2), point(4, 4), zeroTen(0, 10);
    EXPECT_EQ(r.ConstrainValue(1), 2);
    EXPECT_EQ(r.ConstrainValue(5), 5);
    EXPECT_EQ(r.ConstrainValue(9), 8);
    EXPECT_EQ(reversed.ConstrainValue(9), 8);
    EXPECT_EQ(reversed.ConstrainValue(5), 8);
    EXPECT_EQ(SRangeDouble(5, 3).GetLength(), 0);
    EXPECT_FALSE(SRangeDouble(5, 3).IsRange());
    EXPECT_TRUE(point.IsPoint());
    EXPECT_FALSE(point.IsRange());
    EXPECT_TRUE(SRangeDouble(0, 5).IsContiguousTo(SRangeDouble(5, 9)));
    EXPECT_FALSE(SRangeDouble(0, 5).IsContiguousTo(SRangeDouble(5.0001, 9)));
    EXPECT_TRUE(zeroTen.InRange(0));
    EXPECT_TRUE(zeroTen.InRange(10));
    EXPECT_FALSE(zeroTen.InRange(10.0001));
    EXPECT_TRUE(zeroTen.IsRangeInRange(r));
    EXPECT_FALSE(r.IsRangeInRange(zeroTen));
    EXPECT_TRUE(r == SRangeDouble(2, 8));
    EXPECT_TRUE(r != SRangeDouble(2, 8.5));
    EXPECT_FLOAT_EQ(SRangeFloat(1.0f, 2.0f).GetMidPoint(), 1.5f);
}

// A derived range sees every change through the virtual setters.
class SCountingRange : public SRangeDouble {
public:
    using SRangeDouble::SRangeDouble;
    void SetStart(const double& v) override
    {
        log.push_back('s');
        SRangeDouble::SetStart(v);
    }
    void SetEnd(const double& v) override
    {
        log.push_back('e');
        SRangeDouble::SetEnd(v);
    }
    std::string log;
};

TEST(SRange, ChangesGoThroughTheVirtualSetters)
{
    SCountingRange r(3, 5);
    r.SnapAfter(SRangeDouble(10, 12));
    r.ExcludeRange(SRangeDouble(12, 13));
    r.Clear();
    EXPECT_EQ(r.log, "sessse");
}

TEST(SRange, TimeRangesCompareWithTolerance)
{
    SRangeTime r(STime(1.0), STime(2.0));
    EXPECT_TRUE(r.InRange(STime(2.000005)));
    EXPECT_TRUE(r.IsContiguousTo(SRangeTime(STime(2.000001), STime(3.0))));
    EXPECT_TRUE(r == SRangeTime(STime(1.000001), STime(2.0)));
    r.Include(STime(0.5));
    EXPECT_EQ(r.GetStart(), STime(0.5));
    EXPECT_EQ(r.GetLength(), STime(1.5));
    SRangeTime cleared;
    cleared.Clear();
    cleared.Include(STime(4.0));
    EXPECT_EQ(cleared.GetStart(), STime(4.0));
    EXPECT_EQ(cleared.GetEnd(), STime(4.0));
    SRangeTime copy;
    copy = r;
    copy.SlideRelative(STime(1.0));
    EXPECT_EQ(r.GetStart(), STime(0.5));
    EXPECT_EQ(copy.GetStart(), STime(1.5));
    EXPECT_EQ(copy.GetMidPoint(), STime(2.25));
}

} // namespace
