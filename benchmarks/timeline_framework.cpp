// The timeline framework's work while the mouse moves.
//
// Snapping: 100 snap clients (10 global, like the marker lane and the ruler,
// 90 general, like tracks) of 1,000 points each over an hour.
// snap_find_us: the median microseconds of one FindSnap in context 0 (which
// searches every client) at random times, with the drift of 6 pixels;
// snap_refresh_ms: the median milliseconds of one client re-adding its
// points, as an item's RefreshSnapPoints does (RemoveAll, then an Add per
// point in time order). Dispatch: a view of 300 items; mouse_move_dispatch_us,
// the median microseconds of one move handed to every item. Times are the
// thread's CPU time, medians of batches. Targets: snap_find_us at most 20,
// snap_refresh_ms at most 2, mouse_move_dispatch_us at most 50.
#include <benchmark/benchmark.h>

#include "SSnapMgr.h"
#include "STimelineView.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int kClients = 100;
constexpr int kGlobalClients = 10;
constexpr int kPointsPerClient = 1000;
constexpr double kHour = 3600.0;
constexpr int kItems = 300;

// Microseconds of the thread's CPU time: the work itself, whatever else the machine runs.
double TimelineThreadUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The points of one client: sorted times over the hour.
std::vector<double> ClientPoints(std::mt19937& random)
{
    std::uniform_real_distribution<double> at(0.0, kHour);
    std::vector<double> points(kPointsPerClient);
    for (double& p : points)
        p = at(random);
    std::sort(points.begin(), points.end());
    return points;
}

void BM_TimelineSnapping(benchmark::State& state)
{
    std::mt19937 random(54);
    SSnapMgr snap;
    std::vector<std::vector<double>> points;
    for (int c = 0; c < kClients; ++c) {
        const SSnapMgr::ClientId id = SSnapMgr::ClientId(c + 1);
        snap.Register(c < kGlobalClients ? kSnapGlobal : kSnapGeneral, id);
        points.push_back(ClientPoints(random));
        for (const double t : points.back())
            snap.Add(id, SSnapItem(uint32_t(c % 7), STime(t)));
    }
    // Six pixels at 0.01 s a pixel.
    const STime drift(0.06);
    std::uniform_real_distribution<double> at(0.0, kHour);
    std::vector<double> queries(4096);
    for (double& q : queries)
        q = at(random);

    double findUs = 0, refreshMs = 0;
    size_t found = 0;
    for (auto _ : state) {
        constexpr int kBatch = 64;
        std::vector<double> batches;
        for (size_t start = 0; start + kBatch <= queries.size(); start += kBatch) {
            const double begin = TimelineThreadUs();
            for (size_t i = start; i < start + kBatch; ++i) {
                const SSnapItem* item = snap.FindSnap(STime(queries[i]), kSnapGlobalAndGeneral,
                                                      SSnapMgr::ClientId(i % kClients + 1), drift);
                found += item != nullptr;
                benchmark::DoNotOptimize(item);
            }
            batches.push_back((TimelineThreadUs() - begin) / kBatch);
        }
        findUs = Median(batches);

        std::vector<double> refreshes;
        for (int r = 0; r < 100; ++r) {
            const int c = r % kClients;
            const SSnapMgr::ClientId id = SSnapMgr::ClientId(c + 1);
            const double begin = TimelineThreadUs();
            snap.RemoveAll(id);
            for (const double t : points[size_t(c)])
                snap.Add(id, SSnapItem(uint32_t(c % 7), STime(t)));
            refreshes.push_back((TimelineThreadUs() - begin) / 1000.0);
        }
        refreshMs = Median(refreshes);
    }
    if (found == 0)
        state.SkipWithError("no search found a point");
    state.counters["snap_find_us"] = findUs;
    state.counters["snap_refresh_ms"] = refreshMs;
}

// A band that looks at the pointer as a track does while the mouse moves:
// whether it lies in the band and near one of its edges.
class HoverItem : public STimelineItem {
public:
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags, bool inItem) override
    {
        if (!inItem) {
            m_bHover = false;
            return false;
        }
        const STime t = GetTime(p);
        m_bHover = std::abs(GetPos(t) - GetPos(m_Edge)) < 4 || flags.IsBitSet(1);
        return m_bHover;
    }
    STime m_Edge{12.5};
    bool m_bHover = false;
};

void BM_TimelineMouseMoveDispatch(benchmark::State& state)
{
    STimelineView view;
    view.SetMaxRange(STime(0.0), STime(kHour));
    view.SetScale(STime(0.01));
    for (int i = 0; i < kItems; ++i) {
        auto* item = new HoverItem;
        item->SetHeight(20 + i % 40);
        item->m_Edge = STime(double(i));
        view.AddItem(item);
    }
    view.ArrangeItems();
    std::mt19937 random(56);
    std::uniform_int_distribution<int> x(0, 4000), y(0, view.GetTimelineHeight());

    double dispatchUs = 0;
    size_t handled = 0;
    for (auto _ : state) {
        constexpr int kBatch = 100;
        std::vector<double> batches;
        for (int b = 0; b < 200; ++b) {
            SPoint points[kBatch];
            for (SPoint& p : points)
                p = SPoint(x(random), y(random));
            const double begin = TimelineThreadUs();
            for (const SPoint& p : points)
                handled += view.OnMouseMove(p, SBitFlags());
            batches.push_back((TimelineThreadUs() - begin) / kBatch);
        }
        dispatchUs = Median(batches);
    }
    benchmark::DoNotOptimize(handled);
    state.counters["mouse_move_dispatch_us"] = dispatchUs;
}

BENCHMARK(BM_TimelineSnapping)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineMouseMoveDispatch)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
