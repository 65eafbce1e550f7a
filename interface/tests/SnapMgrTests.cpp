/*
 * Checks the snap manager's searches in two ways: written cases with known answers, then random
 * ones compared with BruteSnap, a slow model that scans every point. Clients register under a
 * context and add points; searches take a time, a context and, in some forms, the asking client
 * and a drift that limits the distance. Times within STime's tolerance compare as equal, so such
 * points merge and a point that close counts as lying on the asked time. Manager and model must
 * get the same changes in the same order, or their states part.
 */
#include "SSnapMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {
constexpr SSnapMgr::ClientId kClient = 7;

std::optional<double> TimeOf(const SSnapItem* item)
{
    return item != nullptr ? std::optional<double>(item->m_Time.GetDoubleValue()) : std::nullopt;
}

// Points at 10 s and 12 s of one global client, drift 4 s.
class SnapMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so the tests can rely on both
        // points, kinds 1 and 2.
        ASSERT_EQ(m_Snap.Register(kSnapGlobal, kClient), kClient);
        ASSERT_TRUE(m_Snap.Add(kClient, SSnapItem(1, STime(10.0))));
        ASSERT_TRUE(m_Snap.Add(kClient, SSnapItem(2, STime(12.0))));
    }
    SSnapMgr m_Snap;
};
} // namespace

TEST(SnapMgrEmptyTest, NewManagerFindsNothing)
{
    SSnapMgr snap;
    EXPECT_DOUBLE_EQ(snap.GetSnapDrift().GetDoubleValue(), 4.0);
    for (const auto context : {kSnapGlobalAndGeneral, kSnapGlobal, kSnapGeneral, kSnapOwn}) {
        EXPECT_EQ(snap.FindSnap(STime(1.0), context, STime(0.0)), nullptr);
        EXPECT_EQ(snap.FindFirstSnapLeft(STime(1.0), context, 0), nullptr);
        EXPECT_EQ(snap.FindEqOrHiSnapRight(STime(1.0), context, 0), nullptr);
    }
    EXPECT_FALSE(snap.Add(kClient, SSnapItem(1, STime(1.0))));
    EXPECT_FALSE(snap.RemoveAll(kClient));
    EXPECT_FALSE(snap.Modify(kClient, STime(1.0), STime(2.0)));
    // An unknown context registers nothing.
    EXPECT_EQ(snap.Register(eSnapContext(5), kClient), 0u);
    EXPECT_FALSE(snap.Add(kClient, SSnapItem(1, STime(1.0))));
    EXPECT_TRUE(snap.Unregister(kClient));
}

TEST_F(SnapMgrTest, NearestPointWithinTheDrift)
{
    struct {
        double t;
        // 0 stands for the default of 4 s, so the limit in those rows is 4: 6.0 still reaches the
        // point at 10, while 5.9 is 4.1 away and finds nothing.
        double drift;
        std::optional<double> found;
    } const cases[] = {
        {11.0, 0.0, 10.0},          // a tie goes to the left point
        {11.5, 0.0, 12.0},          //
        {20.0, 0.0, std::nullopt},  // 12 s is 8 s away
        {12.0, 0.0, 12.0},          //
        {14.0, 0.0, 12.0},          // 2 s away, the 10 s point too far
        {6.0, 0.0, 10.0},           // exactly the drift away
        {5.9, 0.0, std::nullopt},   //
        {10.5, 1e-9, std::nullopt}, // a drift of 1e-9 is not the default
        {10.000005, 1e-9, 10.0},    // within the tolerance of a tiny drift
        {9.0, 0.5, std::nullopt},   //
        {11.4, 1.5, 12.0},          //
        {10.000005, 0.0, 10.0},     //
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeOf(m_Snap.FindSnap(STime(c.t), kSnapGlobal, kClient, STime(c.drift))), c.found)
            << c.t << " drift " << c.drift;
    EXPECT_EQ(m_Snap.FindSnap(STime(11.0), kSnapGlobal, kClient, STime(0.0))->m_Kind, 1u);

    // One-sided searches keep their point within the drift.
    EXPECT_EQ(TimeOf(m_Snap.FindSnapLeft(STime(11.9), kSnapGlobal, STime(2.0))), 10.0);
    EXPECT_EQ(TimeOf(m_Snap.FindSnapLeft(STime(11.9), kSnapGlobal, STime(1.0))), std::nullopt);
    // The point at 10 lies on the asked time, so a search to the right passes over it to 12,
    // exactly 2 s away and still within a drift of 2.
    EXPECT_EQ(TimeOf(m_Snap.FindSnapRight(STime(10.0), kSnapGlobal, STime(2.0))), 12.0);
    EXPECT_EQ(TimeOf(m_Snap.FindSnapRight(STime(10.0), kSnapGlobal, STime(1.5))), std::nullopt);
}

TEST_F(SnapMgrTest, TimesWithinTheToleranceCountAsAtTheTime)
{
    // 5e-6 s above the point at 10, which counts as equal: the point is not to the left, the
    // at-or-right search finds it and the strict right search skips it. At 10.00002, 2e-5 away, it
    // is to the left again.
    const STime t(10.000005);
    EXPECT_EQ(m_Snap.FindFirstSnapLeft(t, kSnapGlobal, kClient), nullptr);
    EXPECT_EQ(TimeOf(m_Snap.FindEqOrHiSnapRight(t, kSnapGlobal, kClient)), 10.0);
    EXPECT_EQ(TimeOf(m_Snap.FindFirstSnapRight(t, kSnapGlobal, kClient)), 12.0);
    EXPECT_EQ(TimeOf(m_Snap.FindFirstSnapLeft(STime(10.00002), kSnapGlobal, kClient)), 10.0);
    EXPECT_EQ(TimeOf(m_Snap.FindFirstSnapRight(STime(9.999995), kSnapGlobal, kClient)), 12.0);

    // Points closer than that merge: the later item replaces the earlier.
    ASSERT_TRUE(m_Snap.Add(kClient, SSnapItem(3, STime(5.0))));
    ASSERT_TRUE(m_Snap.Add(kClient, SSnapItem(4, STime(5.000004))));
    std::vector<STime> times;
    m_Snap.GetAllSnapsInRange(SRangeTime(STime(4.0), STime(6.0)), times);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_DOUBLE_EQ(times[0].GetDoubleValue(), 5.000004);
    EXPECT_EQ(m_Snap.FindSnap(STime(5.0), kSnapGlobal, STime(0.1))->m_Kind, 4u);

    // No chain of merges: 0 and 6e-6 merge, 1.2e-5 is a point of its own.
    for (const double at : {0.0, 6e-6, 1.2e-5})
        ASSERT_TRUE(m_Snap.Add(kClient, SSnapItem(5, STime(at))));
    // The merged point keeps its first time, 0, as its place, though its item now says 6e-6.
    // 1.2e-5 is measured against that 0 and stays apart; measured against 6e-6 it would be no
    // further off than the pair that merged.
    times.clear();
    m_Snap.GetAllSnapsInRange(SRangeTime(STime(-1.0), STime(1.0)), times);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0].GetDoubleValue(), 6e-6);
    EXPECT_DOUBLE_EQ(times[1].GetDoubleValue(), 1.2e-5);

    // Removal and moves find the point within the tolerance too.
    EXPECT_TRUE(m_Snap.Remove(kClient, STime(12.000003)));
    EXPECT_FALSE(m_Snap.Remove(kClient, STime(12.0)));
    EXPECT_TRUE(m_Snap.Modify(kClient, STime(10.000002), STime(11.0)));
    EXPECT_EQ(m_Snap.FindSnap(STime(11.0), kSnapGlobal, STime(0.1))->m_Kind, 1u);
    // Only the time of the first item is matched: its kind 0 differs from the stored kind 1. The
    // second item replaces the whole point, so the kind becomes 9, while the overload with two
    // times keeps the kind.
    EXPECT_TRUE(m_Snap.Modify(kClient, SSnapItem(0, STime(11.0)), SSnapItem(9, STime(30.0))));
    EXPECT_EQ(m_Snap.FindSnap(STime(30.0), kSnapGlobal, STime(0.1))->m_Kind, 9u);
    EXPECT_FALSE(m_Snap.Modify(kClient, STime(11.0), STime(31.0)));

    // Registering again empties the client.
    EXPECT_EQ(m_Snap.Register(kSnapGlobal, kClient), kClient);
    EXPECT_EQ(m_Snap.FindSnap(STime(30.0), kSnapGlobal, STime(0.1)), nullptr);
}

TEST(SnapMgrContextTest, WhoSeesWhichPoints)
{
    SSnapMgr snap;
    const SSnapMgr::ClientId global = 1, own = 2, other = 3;
    snap.Register(kSnapGlobal, global);
    snap.Register(kSnapOwn, own);
    snap.Register(kSnapGeneral, other);
    snap.Add(global, SSnapItem(1, STime(1.0)));
    snap.Add(own, SSnapItem(2, STime(2.0)));
    snap.Add(other, SSnapItem(3, STime(3.0)));

    struct {
        eSnapContext context;
        SSnapMgr::ClientId asking;
        double t;
        std::optional<double> found;
        // Says how the point relates to the asker, not how its client registered: client 2's point
        // is kSnapGeneral to client 3 and kSnapOwn to client 2. Not compared in rows that expect
        // no point.
        eSnapContext foundIn;
    } const cases[] = {
        {kSnapGlobalAndGeneral, other, 2.0, 2.0, kSnapGeneral}, // context 3's points, seen by 0
        {kSnapGlobalAndGeneral, own, 2.0, 2.0, kSnapOwn},       // ... as its own by itself
        {kSnapGeneral, other, 2.0, 2.0, kSnapGeneral},          // and by 2
        {kSnapGeneral, own, 2.0, 2.0, kSnapOwn},
        {kSnapGlobal, own, 2.0, 1.0, kSnapGlobal}, // not by 1
        {kSnapOwn, own, 3.0, 2.0, kSnapOwn},       // 3: one's own points only
        {kSnapOwn, other, 3.0, 3.0, kSnapOwn},
        {kSnapOwn, global, 1.0, std::nullopt, kSnapGlobalAndGeneral},
        {kSnapGeneral, global, 1.0, 2.0, kSnapGeneral}, // 2: not the global map
        {kSnapGlobalAndGeneral, global, 1.0, 1.0, kSnapGlobal},
    };
    for (const auto& c : cases) {
        // With a drift of 1, a client that may not see the point at t can land on a neighbour 1 s
        // away: client 2 asking kSnapGlobal at 2 gets the point at 1.
        SSnapItem* found = snap.FindSnap(STime(c.t), c.context, c.asking, STime(1.0));
        EXPECT_EQ(TimeOf(found), c.found) << "context " << c.context << " client " << c.asking << " at " << c.t;
        if (found != nullptr) {
            EXPECT_EQ(found->m_FoundIn, c.foundIn) << "context " << c.context << " client " << c.asking;
        }
    }

    // On equal times the global point wins, then the lower client id.
    snap.Add(own, SSnapItem(4, STime(1.0)));
    snap.Add(other, SSnapItem(5, STime(1.0)));
    EXPECT_EQ(snap.FindFirstSnapLeft(STime(1.5), kSnapGlobalAndGeneral, other)->m_Kind, 1u);
    EXPECT_EQ(snap.FindFirstSnapLeft(STime(1.5), kSnapGeneral, other)->m_Kind, 4u);
    EXPECT_EQ(snap.FindEqOrHiSnapRight(STime(0.5), kSnapGlobalAndGeneral, other)->m_Kind, 1u);

    std::vector<STime> times;
    snap.GetAllSnapsInRange(SRangeTime(STime(0.0), STime(2.0)), times);
    const std::vector<double> expected = {1.0, 1.0, 2.0, 1.0}; // global, then clients 2 and 3 by id
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_DOUBLE_EQ(times[i].GetDoubleValue(), expected[i]) << i;

    EXPECT_TRUE(snap.Unregister(own));
    EXPECT_FALSE(snap.Add(own, SSnapItem(1, STime(1.0))));
    // Points at 1 and 3 are still within the drift of 1, so the null comes from the unknown
    // context.
    EXPECT_EQ(snap.FindSnap(STime(2.0), eSnapContext(7), other, STime(1.0)), nullptr);
}

namespace {
// The manager's rules written out as plain scans over every point: what the
// manager must find, whatever its maps do.
class BruteSnap {
public:
    // The key is fixed when the point is created, and matching and ordering within a client go by
    // it. The item, with its own time, can be replaced later, so the two times can differ within
    // the tolerance.
    struct Point {
        double key;
        SSnapItem item;
    };
    struct Client {
        SSnapMgr::ClientId id;
        bool general;
        std::vector<Point> points;
    };

    void Register(eSnapContext context, SSnapMgr::ClientId id)
    {
        // Relies on the order of the enum: kSnapGeneral and kSnapOwn count as general, while
        // kSnapGlobalAndGeneral registers as global.
        const bool general = context >= kSnapGeneral;
        for (Client& c : m_Clients)
            if (c.id == id && c.general == general) {
                c.points.clear();
                return;
            }
        m_Clients.push_back({id, general, {}});
        // First goes through the clients in this order and keeps the earlier one on equal times,
        // so sorting by id is what lets the lower id win.
        std::sort(m_Clients.begin(), m_Clients.end(), [](const Client& a, const Client& b) { return a.id < b.id; });
    }
    // Looks among global clients before general ones and returns null for an unknown id. The
    // pointer is good only until the next Register, which can move the vector's elements.
    Client* Find(SSnapMgr::ClientId id)
    {
        for (bool general : {false, true})
            for (Client& c : m_Clients)
                if (c.id == id && c.general == general)
                    return &c;
        return nullptr;
    }
    // Equal as STime sees it, tolerance included. This is not transitive: 0 is close to 6e-6 and
    // 6e-6 to 1.2e-5, but 0 is not close to 1.2e-5.
    static bool Close(double a, double b) { return !(STime(a) < STime(b)) && !(STime(a) > STime(b)); }
    // Several keys can be close to t. The nearest one wins, and of two equally near the lower;
    // null when none is close.
    static Point* Near(Client& c, double t)
    {
        Point* best = nullptr;
        for (Point& p : c.points)
            if (Close(p.key, t) && (best == nullptr || std::fabs(p.key - t) < std::fabs(best->key - t) ||
                                    (std::fabs(p.key - t) == std::fabs(best->key - t) && p.key < best->key)))
                best = &p;
        return best;
    }
    static void Store(Client& c, const SSnapItem& item)
    {
        // An existing point takes the new item but keeps its key, so a run of close additions
        // cannot drag the point along.
        if (Point* p = Near(c, item.m_Time.GetDoubleValue()))
            p->item = item;
        else
            c.points.push_back({item.m_Time.GetDoubleValue(), item});
    }
    bool Add(SSnapMgr::ClientId id, const SSnapItem& item)
    {
        Client* c = Find(id);
        if (c != nullptr)
            Store(*c, item);
        return c != nullptr;
    }
    bool Remove(SSnapMgr::ClientId id, double t)
    {
        Client* c = Find(id);
        Point* p = c != nullptr ? Near(*c, t) : nullptr;
        if (p == nullptr)
            return false;
        c->points.erase(c->points.begin() + (p - c->points.data()));
        return true;
    }
    bool Modify(SSnapMgr::ClientId id, double from, double to)
    {
        Client* c = Find(id);
        Point* p = c != nullptr ? Near(*c, from) : nullptr;
        if (p == nullptr)
            return false;
        // Copied first, because the erase below shifts the later points and p no longer refers to
        // this one. Erasing before Store also means that a very short move cannot match the
        // point's own old key and keep it.
        SSnapItem moved = p->item;
        moved.m_Time = STime(to);
        c->points.erase(c->points.begin() + (p - c->points.data()));
        Store(*c, moved);
        return true;
    }

    enum class eSide { kLeft, kRight, kEqualOrRight };
    struct Result {
        const SSnapItem* item = nullptr;
        eSnapContext foundIn = kSnapGlobalAndGeneral;
    };

    // Finds the nearest point on one side, whatever the distance. It picks one candidate per
    // client by key, compares the candidates by their items' times, and last sets the global
    // winner against the general one.
    Result First(double t, eSnapContext context, SSnapMgr::ClientId asking, eSide side) const
    {
        Result global, general;
        for (const Client& c : m_Clients) {
            const bool searched = c.general ? (context == kSnapGlobalAndGeneral || context == kSnapGeneral ||
                                               (context == kSnapOwn && c.id == asking))
                                            : (context == kSnapGlobalAndGeneral || context == kSnapGlobal);
            if (!searched)
                continue;
            // The client's candidate, by key.
            const Point* candidate = nullptr;
            for (const Point& p : c.points) {
                const STime key(p.key);
                // The comparisons are STime's, so a key within the tolerance of t is neither left
                // nor right, and only kEqualOrRight accepts it.
                const bool fits = side == eSide::kLeft    ? key < STime(t)
                                  : side == eSide::kRight ? key > STime(t)
                                                          : !(key < STime(t));
                if (fits &&
                    (candidate == nullptr || (side == eSide::kLeft ? p.key > candidate->key : p.key < candidate->key)))
                    candidate = &p;
            }
            if (candidate == nullptr)
                continue;
            Result& best = c.general ? general : global;
            const double time = candidate->item.m_Time.GetDoubleValue();
            if (best.item == nullptr || (side == eSide::kLeft ? time > best.item->m_Time.GetDoubleValue()
                                                              : time < best.item->m_Time.GetDoubleValue()))
                best = {&candidate->item, !c.general ? kSnapGlobal : c.id == asking ? kSnapOwn : kSnapGeneral};
        }
        if (global.item == nullptr)
            return general;
        if (general.item == nullptr)
            return global;
        const double g = global.item->m_Time.GetDoubleValue(), h = general.item->m_Time.GetDoubleValue();
        // Equal times go to the global point, since the general one has to be strictly nearer.
        return (side == eSide::kLeft ? h > g : h < g) ? general : global;
    }

    Result Snap(double t, eSnapContext context, SSnapMgr::ClientId asking, double drift) const
    {
        const double d = drift == 0.0 ? 4.0 : drift;
        Result left = First(t, context, asking, eSide::kLeft);
        // A left point beyond the drift is dropped before it can compete with the right one. With
        // points at 10 and 12 and t at 20, 12 is 8 away, more than 4, and the result is empty.
        if (left.item != nullptr && STime(std::fabs(t - left.item->m_Time.GetDoubleValue())) > STime(d))
            left = {};
        const Result right = First(t, context, asking, eSide::kEqualOrRight);
        if (right.item == nullptr)
            return left;
        const double toRight = std::fabs(t - right.item->m_Time.GetDoubleValue());
        if (left.item == nullptr)
            return STime(toRight) <= STime(d) ? right : Result{};
        // The right point needs no drift check here: it is chosen only if nearer than the left,
        // which is already within the drift. At 11 between 10 and 12 both distances are 1, 1 > 1
        // is false, and the left is returned.
        return std::fabs(t - left.item->m_Time.GetDoubleValue()) > toRight ? right : left;
    }

    std::vector<double> InRange(double start, double end) const
    {
        std::vector<double> times;
        for (bool general : {false, true})
            for (const Client& c : m_Clients) {
                if (c.general != general)
                    continue;
                // Points are stored in order of arrival, so a copy is sorted by key. The key
                // decides whether a point is in the range, but the item's time is what is
                // reported.
                std::vector<Point> sorted = c.points;
                std::sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) { return a.key < b.key; });
                for (const Point& p : sorted)
                    if (STime(start) <= STime(p.key) && STime(p.key) <= STime(end))
                        times.push_back(p.item.m_Time.GetDoubleValue());
            }
        return times;
    }

private:
    std::vector<Client> m_Clients;
};

// True when both found nothing, or the same kind, time and relation to the asker. Times are
// compared as plain doubles, without the tolerance, so a close neighbour counts as a mismatch.
bool Same(const SSnapItem* found, const BruteSnap::Result& expected)
{
    if (found == nullptr || expected.item == nullptr)
        return found == nullptr && expected.item == nullptr;
    return found->m_Kind == expected.item->m_Kind &&
           found->m_Time.GetDoubleValue() == expected.item->m_Time.GetDoubleValue() &&
           found->m_FoundIn == expected.foundIn;
}
} // namespace

TEST(SnapMgrRandomTest, AgreesWithAPlainScan)
{
    std::mt19937 random(20240611);
    // Times on a grid of 4e-6 s, so that points and questions often lie
    // within the tolerance of each other and at equal distances, plus some
    // far apart.
    std::uniform_int_distribution<int> tick(0, 400);
    std::uniform_int_distribution<int> coarse(0, 40);
    // About a third of the times are quarter seconds from 0 to 10; the rest lie between 1 and
    // 1.0016, where neighbouring steps are 4e-6 apart and merge.
    const auto randomTime = [&] { return (random() % 3 == 0) ? coarse(random) * 0.25 : 1.0 + tick(random) * 4e-6; };
    const SSnapMgr::ClientId ids[] = {1, 2, 3, 4, 5, 6};
    const double drifts[] = {0.0, 1e-9, 6e-6, 2e-4, 0.3, 5.0};
    const eSnapContext contexts[] = {kSnapGlobalAndGeneral, kSnapGlobal, kSnapGeneral, kSnapOwn};

    for (int round = 0; round < 20; ++round) {
        SSnapMgr snap;
        BruteSnap brute;
        for (const SSnapMgr::ClientId id : ids) {
            // Drawn once and used for both, since a second draw could register the two
            // differently.
            const eSnapContext context = contexts[random() % 4];
            snap.Register(context, id);
            brute.Register(context, id);
        }
        // Gives each added item in a round its own kind, so Same can tell apart points with equal
        // times.
        uint32_t kind = 0;
        for (int step = 0; step < 300; ++step) {
            const SSnapMgr::ClientId id = ids[random() % 6];
            const double t = randomTime();
            switch (random() % 6) {
            case 0: {
                const double to = randomTime();
                ASSERT_EQ(snap.Modify(id, STime(t), STime(to)), brute.Modify(id, t, to));
                break;
            }
            case 1:
                ASSERT_EQ(snap.Remove(id, STime(t)), brute.Remove(id, t));
                break;
            default: {
                const SSnapItem item(++kind, STime(t));
                ASSERT_EQ(snap.Add(id, item), brute.Add(id, item));
            }
            }

            // Every kind of search from every client and context.
            const double q = randomTime();
            const SSnapMgr::ClientId asking = ids[random() % 6];
            for (const eSnapContext context : contexts) {
                const auto where = [&] {
                    return ::testing::Message() << "round " << round << " step " << step << " t " << q << " context "
                                                << context << " client " << asking;
                };
                ASSERT_TRUE(Same(snap.FindFirstSnapLeft(STime(q), context, asking),
                                 brute.First(q, context, asking, BruteSnap::eSide::kLeft)))
                    << "left " << where();
                ASSERT_TRUE(Same(snap.FindFirstSnapRight(STime(q), context, asking),
                                 brute.First(q, context, asking, BruteSnap::eSide::kRight)))
                    << "right " << where();
                ASSERT_TRUE(Same(snap.FindEqOrHiSnapRight(STime(q), context, asking),
                                 brute.First(q, context, asking, BruteSnap::eSide::kEqualOrRight)))
                    << "at or right " << where();
                const double drift = drifts[random() % 6];
                ASSERT_TRUE(
                    Same(snap.FindSnap(STime(q), context, asking, STime(drift)), brute.Snap(q, context, asking, drift)))
                    << "snap drift " << drift << " " << where();
            }
        }
        std::vector<STime> times;
        // The end, 1.0008, falls halfway through the fine grid, at step 200, so points can lie
        // within the tolerance of the edge.
        snap.GetAllSnapsInRange(SRangeTime(STime(0.5), STime(1.0008)), times);
        const std::vector<double> expected = brute.InRange(0.5, 1.0008);
        ASSERT_EQ(times.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i].GetDoubleValue(), expected[i]) << "round " << round << " entry " << i;
    }
}
