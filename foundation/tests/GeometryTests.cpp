#include "SRect.h"

#include <gtest/gtest.h>

namespace {
struct R {
    int l, t, r, b;
};
void ExpectRect(const SRect& rect, R e)
{
    EXPECT_EQ(rect.Left(), e.l);
    EXPECT_EQ(rect.Top(), e.t);
    EXPECT_EQ(rect.Right(), e.r);
    EXPECT_EQ(rect.Bottom(), e.b);
}
} // namespace

TEST(SRectTest, EdgesAreExclusiveAndCentresTruncate)
{
    const SRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.PtInRect({0, 0}));
    EXPECT_TRUE(r.PtInRect({9, 9}));
    EXPECT_FALSE(r.PtInRect({10, 5}));
    EXPECT_FALSE(r.PtInRect({5, 10}));
    EXPECT_FALSE(r.PtInRect({-1, 5}));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Center(), SPoint(5, 5));
    EXPECT_EQ(SRect(0, 0, 5, 0).CenterH(), 3);
    EXPECT_EQ(SRect(-5, 0, 0, 0).CenterH(), -2);
    EXPECT_EQ(SRect(0, -7, 0, 0).CenterV(), -3);
    EXPECT_EQ(SRect(2, 3, 12, 7).Area(), 40);
    EXPECT_EQ(r.BottomRight(), SPoint(10, 10));
    EXPECT_EQ(SRect(1, 2, 3, 4).TopRight(), SPoint(3, 2));
    EXPECT_EQ(SRect(1, 2, 3, 4).BottomLeft(), SPoint(1, 4));
}

TEST(SRectTest, SettersKeepTheOppositeEdge)
{
    SRect r(10, 20, 30, 40);
    r.SetWidth(5);
    r.SetHeight(7);
    ExpectRect(r, {10, 20, 15, 27});
    r.SetLeft(0);
    ExpectRect(r, {0, 20, 15, 27});
    r.InflateRect(2, 3);
    ExpectRect(r, {-2, 17, 17, 30});
    r.DeflateRect(2, 3);
    ExpectRect(r, {0, 20, 15, 27});
    r.OffsetRect(5, -5);
    ExpectRect(r, {5, 15, 20, 22});
    r.ResetToOrigin();
    ExpectRect(r, {0, 0, 15, 7});
    r.Set(9, 8, 1, 2);
    EXPECT_TRUE(r.IsEmpty());
    r.NormalizeRect();
    ExpectRect(r, {1, 2, 9, 8});
    EXPECT_FALSE(r.IsEmpty());
    r.Empty();
    ExpectRect(r, {0, 0, 0, 0});
}

TEST(SRectTest, PointsBuildRectangles)
{
    SRect r;
    r.SetFromPoint({5, 5}, 3);
    ExpectRect(r, {2, 2, 8, 8});
    r.SetFromPoint({5, 5}, 0);
    ExpectRect(r, {5, 5, 5, 5});
    r.SetFromPoint({5, 5}, -4);
    ExpectRect(r, {5, 5, 5, 5});
    r.SetFromPoints({8, 1}, {2, 6});
    ExpectRect(r, {2, 1, 8, 6});
}

TEST(SRectTest, IntersectionUnionAndSubtraction)
{
    struct Case {
        R a, b;
        bool meets;
        R overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}}, // touching edges share no area
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const SRect a(c.a.l, c.a.t, c.a.r, c.a.b), b(c.b.l, c.b.t, c.b.r, c.b.b);
        SRect result(1, 1, 2, 2);
        EXPECT_EQ(a.Intersect(b, result), c.meets);
        ExpectRect(result, c.overlap);
        EXPECT_EQ(a.Intersect(b), c.meets);
        SRect constrained(a);
        constrained.Constrain(b);
        ExpectRect(constrained, c.overlap);
    }
    SRect self(0, 0, 10, 10);
    EXPECT_TRUE(self.Intersect(SRect(5, 0, 20, 5), self)); // the result may be the rectangle itself
    ExpectRect(self, {5, 0, 10, 5});

    SRect u;
    EXPECT_TRUE(u.UnionRect(SRect(0, 0, 2, 2), SRect(5, 6, 7, 8)));
    ExpectRect(u, {0, 0, 7, 8});
    EXPECT_TRUE(u.UnionRect(SRect(), SRect(5, 6, 7, 8)));
    ExpectRect(u, {5, 6, 7, 8});
    EXPECT_FALSE(u.UnionRect(SRect(), SRect(3, 3, 3, 9)));

    struct Sub {
        R a, b, result;
        bool nonEmpty;
    };
    const Sub subs[] = {
        {{0, 0, 10, 10}, {0, 0, 4, 10}, {4, 0, 10, 10}, true},   // left side
        {{0, 0, 10, 10}, {6, -5, 20, 20}, {0, 0, 6, 10}, true},  // right side
        {{0, 0, 10, 10}, {-1, 0, 11, 3}, {0, 3, 10, 10}, true},  // top side
        {{0, 0, 10, 10}, {0, 7, 10, 10}, {0, 0, 10, 7}, true},   // bottom side
        {{0, 0, 10, 10}, {2, 2, 4, 4}, {0, 0, 10, 10}, true},    // a hole: unchanged
        {{0, 0, 10, 10}, {-5, -5, 15, 15}, {0, 0, 0, 0}, false}, // covered
    };
    for (const auto& s : subs) {
        SRect r;
        EXPECT_EQ(r.SubtractRect(SRect(s.a.l, s.a.t, s.a.r, s.a.b), SRect(s.b.l, s.b.t, s.b.r, s.b.b)), s.nonEmpty);
        ExpectRect(r, s.result);
    }
}

TEST(SPointTest, ConstrainClampsOntoTheBorder)
{
    struct Case {
        SPoint in, out;
    };
    const SRect r(0, 0, 10, 10);
    const Case cases[] = {{{15, -3}, {10, 0}}, {{5, 5}, {5, 5}}, {{4, 20}, {4, 10}}, {{-2, 3}, {0, 3}}};
    for (const auto& c : cases) {
        SPoint p = c.in;
        p.Constrain(r);
        EXPECT_EQ(p, c.out) << c.in.X() << "," << c.in.Y();
    }
    SPoint p(3, 4);
    p.Empty();
    EXPECT_EQ(p, SPoint());
}
