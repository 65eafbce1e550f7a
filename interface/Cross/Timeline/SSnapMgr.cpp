/*
 * Keeps the snap points of a timeline's clients and finds the ones nearest to a given time.
 * Registering creates a time-sorted list for the client in the global or the general map, and Add,
 * Remove and Modify work on the list FindClient returns. Searches for a single point go through
 * FindAll, which has FindInMap pick the best candidate in each map the context allows and then
 * merges the two answers; the drift versions discard a result that is too far away. Returned
 * pointers lead into the lists, so they hold only until the points or clients change.
 */
#include "SSnapMgr.h"

#include <algorithm>
#include <cmath>

// The search needs ascending keys. A key up to 1e-5 s before t does not count as before it, so a
// point practically at t is the one returned; the size of the list means none.
size_t SSnapMgr::PointList::FirstNotBefore(const STime& t) const
{
    return size_t(std::partition_point(keys.begin(), keys.end(), [&t](double key) { return STime(key) < t; }) -
                  keys.begin());
}

// Skips a point equal to t within the same tolerance: with points at 1, 2 and 3 s and t = 2, this
// gives index 2 where FirstNotBefore gives 1.
size_t SSnapMgr::PointList::FirstAfter(const STime& t) const
{
    return size_t(std::partition_point(keys.begin(), keys.end(), [&t](double key) { return !(STime(key) > t); }) -
                  keys.begin());
}

// Keys are kept more than 1e-5 s apart (a point that close merges), so only
// the keys on either side of t can lie within 1e-5 s of it.
size_t SSnapMgr::PointList::Near(const STime& t) const
{
    const auto close = [&t](double key) { return !(STime(key) < t) && !(STime(key) > t); };
    const double at = t.GetDoubleValue();
    // Plain comparison of doubles: the neighbours of t sit at after - 1 and after. When both are
    // close the nearer wins, and the earlier on a tie; the list's size stands for no match.
    const size_t after = size_t(std::lower_bound(keys.begin(), keys.end(), at) - keys.begin());
    size_t best = keys.size();
    if (after > 0 && close(keys[after - 1]))
        best = after - 1;
    if (after < keys.size() && close(keys[after]) &&
        (best == keys.size() || std::fabs(keys[after] - at) < std::fabs(at - keys[best])))
        best = after;
    return best;
}

void SSnapMgr::PointList::Erase(size_t index)
{
    // Both vectors change at the same index, since keys[i] must go on describing items[i].
    keys.erase(keys.begin() + std::ptrdiff_t(index));
    items.erase(items.begin() + std::ptrdiff_t(index));
}

void SSnapMgr::PointList::Store(const SSnapItem& item)
{
    const size_t near = Near(item.m_Time);
    if (near < keys.size()) {
        // A point this close is replaced rather than added. Its key stays as it was, which keeps
        // the order and the gaps between keys intact even though the new item's time may differ
        // slightly.
        items[near] = item;
        return;
    }
    const double key = item.m_Time.GetDoubleValue();
    // Points mostly arrive in time order: appending is the common case.
    const size_t at = keys.empty() || key > keys.back()
                          ? keys.size()
                          : size_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    keys.insert(keys.begin() + std::ptrdiff_t(at), key);
    items.insert(items.begin() + std::ptrdiff_t(at), item);
}

// Starts the client with an empty list, so registering again in the same map discards its points.
// An unknown context registers nothing and gives 0.
SSnapMgr::ClientId SSnapMgr::Register(eSnapContext context, ClientId client)
{
    switch (context) {
    case kSnapGlobalAndGeneral:
    case kSnapGlobal:
        m_GlobalMap[client] = PointList();
        return client;
    case kSnapGeneral:
    case kSnapOwn:
        m_GeneralMap[client] = PointList();
        return client;
    }
    return 0;
}

bool SSnapMgr::Unregister(ClientId client)
{
    m_GlobalMap.erase(client);
    m_GeneralMap.erase(client);
    return true;
}

// The global map is looked up first, so a client registered in both has its points added to and
// removed from the global list.
SSnapMgr::PointList* SSnapMgr::FindClient(ClientId client)
{
    if (auto found = m_GlobalMap.find(client); found != m_GlobalMap.end())
        return &found->second;
    if (auto found = m_GeneralMap.find(client); found != m_GeneralMap.end())
        return &found->second;
    return nullptr;
}

bool SSnapMgr::Add(ClientId client, const SSnapItem& item)
{
    PointList* points = FindClient(client);
    if (points == nullptr)
        return false;
    points->Store(item);
    return true;
}

bool SSnapMgr::Remove(ClientId client, const STime& t)
{
    PointList* points = FindClient(client);
    if (points == nullptr)
        return false;
    const size_t near = points->Near(t);
    if (near == points->keys.size())
        return false;
    points->Erase(near);
    return true;
}

bool SSnapMgr::RemoveAll(ClientId client)
{
    PointList* points = FindClient(client);
    if (points == nullptr)
        return false;
    points->keys.clear();
    points->items.clear();
    return true;
}

bool SSnapMgr::Modify(ClientId client, const SSnapItem& from, const SSnapItem& to)
{
    PointList* points = FindClient(client);
    if (points == nullptr)
        return false;
    const size_t near = points->Near(from.m_Time);
    if (near == points->keys.size())
        return false;
    // Erasing comes first: a target within 1e-5 s of the old point would otherwise merge with it
    // in Store and then be erased too. A target that close to a different point replaces that one,
    // so the list can shrink.
    points->Erase(near);
    points->Store(to);
    return true;
}

bool SSnapMgr::Modify(ClientId client, const STime& from, const STime& to)
{
    PointList* points = FindClient(client);
    if (points == nullptr)
        return false;
    const size_t near = points->Near(from);
    if (near == points->keys.size())
        return false;
    // A copy, taken before Erase removes the original; only its time changes, while the overload
    // above replaces the entire item.
    SSnapItem moved = points->items[near];
    moved.m_Time = to;
    points->Erase(near);
    points->Store(moved);
    return true;
}

void SSnapMgr::FindInMap(ClientMap& map, const STime& t, bool general, eSnapContext context, ClientId client,
                         const Wanted& wanted)
{
    // Of the clients' candidates the latest (left) or earliest (right) item
    // wins; on equal times the client seen first, the lower id.
    const auto consider = [](Found* best, SSnapItem* candidate, bool later, eSnapContext foundIn) {
        const double time = candidate->m_Time.GetDoubleValue();
        if (best->item == nullptr ||
            (later ? time > best->item->m_Time.GetDoubleValue() : time < best->item->m_Time.GetDoubleValue()))
            *best = {candidate, foundIn};
    };
    const auto search = [&](PointList& points, eSnapContext foundIn) {
        if (wanted.left != nullptr || wanted.equalOrRight != nullptr) {
            // One search serves both sides: the item before this index is the latest one before t,
            // the item at it the earliest at or after t.
            const size_t notBefore = points.FirstNotBefore(t);
            if (wanted.left != nullptr && notBefore > 0)
                consider(wanted.left, &points.items[notBefore - 1], true, foundIn);
            if (wanted.equalOrRight != nullptr && notBefore < points.items.size())
                consider(wanted.equalOrRight, &points.items[notBefore], false, foundIn);
        }
        if (wanted.right != nullptr) {
            const size_t after = points.FirstAfter(t);
            if (after < points.items.size())
                consider(wanted.right, &points.items[after], false, foundIn);
        }
    };
    if (!general) {
        for (auto& [id, points] : map)
            search(points, kSnapGlobal);
    } else if (context == kSnapOwn) {
        if (auto own = map.find(client); own != map.end())
            search(own->second, kSnapOwn);
    } else {
        for (auto& [id, points] : map)
            search(points, id == client ? kSnapOwn : kSnapGeneral);
    }
}

void SSnapMgr::FindAll(const STime& t, eSnapContext context, ClientId client, const Wanted& wanted)
{
    if (context < kSnapGlobalAndGeneral || context > kSnapOwn)
        return;
    Found global[3], general[3];
    const Wanted inGlobal{wanted.left != nullptr ? &global[0] : nullptr,
                          wanted.equalOrRight != nullptr ? &global[1] : nullptr,
                          wanted.right != nullptr ? &global[2] : nullptr};
    const Wanted inGeneral{wanted.left != nullptr ? &general[0] : nullptr,
                           wanted.equalOrRight != nullptr ? &general[1] : nullptr,
                           wanted.right != nullptr ? &general[2] : nullptr};
    if (context == kSnapGlobalAndGeneral || context == kSnapGlobal)
        FindInMap(m_GlobalMap, t, false, context, client, inGlobal);
    if (context != kSnapGlobal)
        FindInMap(m_GeneralMap, t, true, context, client, inGeneral);

    Found* answers[3] = {wanted.left, wanted.equalOrRight, wanted.right};
    for (int side = 0; side < 3; ++side) {
        if (answers[side] == nullptr)
            continue;
        const Found& g = global[side];
        const Found& h = general[side];
        Found chosen = g.item != nullptr ? g : h;
        if (g.item != nullptr && h.item != nullptr) {
            // On equal times the global map's point wins.
            const double gt = g.item->m_Time.GetDoubleValue();
            const double ht = h.item->m_Time.GetDoubleValue();
            // The left side wants the later time, the other two the earlier.
            if (side == 0 ? ht > gt : ht < gt)
                chosen = h;
        }
        // The label is written into the stored item, so a later search that finds it in another
        // context overwrites it.
        if (chosen.item != nullptr)
            chosen.item->m_FoundIn = chosen.foundIn;
        *answers[side] = chosen;
    }
}

SSnapItem* SSnapMgr::FindFirstSnapLeft(const STime& t, eSnapContext context, ClientId client)
{
    Found left;
    FindAll(t, context, client, {&left, nullptr, nullptr});
    return left.item;
}

SSnapItem* SSnapMgr::FindFirstSnapRight(const STime& t, eSnapContext context, ClientId client)
{
    Found right;
    FindAll(t, context, client, {nullptr, nullptr, &right});
    return right.item;
}

SSnapItem* SSnapMgr::FindEqOrHiSnapRight(const STime& t, eSnapContext context, ClientId client)
{
    Found right;
    FindAll(t, context, client, {nullptr, &right, nullptr});
    return right.item;
}

SSnapItem* SSnapMgr::FindSnap(const STime& t, eSnapContext context, ClientId client, const STime& drift)
{
    const STime d = DriftOrDefault(drift);
    const double at = t.GetDoubleValue();
    // The point before t and the point at or after it, found in one pass.
    Found before, after;
    // A point at t itself comes back as after, with distance 0. For t = 10 and points at 9.7 and
    // 10.2 s, a drift of 0.5 gives 10.2; 0.25 drops the left one and still gives 10.2; 0.1 gives
    // null.
    FindAll(t, context, client, {&before, &after, nullptr});
    SSnapItem* left = before.item;
    if (left != nullptr && STime(std::fabs(at - left->m_Time.GetDoubleValue())) > d)
        left = nullptr;
    SSnapItem* right = after.item;
    if (right == nullptr)
        return left;
    const double rightDistance = std::fabs(at - right->m_Time.GetDoubleValue());
    if (left == nullptr)
        return STime(rightDistance) <= d ? right : nullptr;
    // The nearer point; a tie goes to the left one. The right one is then
    // nearer than the left, which lies within the drift.
    return std::fabs(at - left->m_Time.GetDoubleValue()) > rightDistance ? right : left;
}

SSnapItem* SSnapMgr::WithinDrift(SSnapItem* item, const STime& t, const STime& drift) const
{
    if (item == nullptr ||
        !(STime(std::fabs(t.GetDoubleValue() - item->m_Time.GetDoubleValue())) <= DriftOrDefault(drift)))
        return nullptr;
    return item;
}

// A point at t itself is not found here, nor by FindSnapRight: both look strictly to one side,
// beyond the 1e-5 s tolerance.
SSnapItem* SSnapMgr::FindSnapLeft(const STime& t, eSnapContext context, ClientId client, const STime& drift)
{
    return WithinDrift(FindFirstSnapLeft(t, context, client), t, drift);
}

SSnapItem* SSnapMgr::FindSnapRight(const STime& t, eSnapContext context, ClientId client, const STime& drift)
{
    return WithinDrift(FindFirstSnapRight(t, context, client), t, drift);
}

// Appends without clearing the vector, and both ends of the range are included. Times ascend only
// within one client's list: the global clients come first, then the general ones, and equal times
// of several clients are all kept.
void SSnapMgr::GetAllSnapsInRange(const SRangeTime& r, std::vector<STime>& times) const
{
    for (const ClientMap* map : {&m_GlobalMap, &m_GeneralMap}) {
        for (const auto& [id, points] : *map) {
            for (size_t i = points.FirstNotBefore(r.GetStart());
                 i < points.keys.size() && !(STime(points.keys[i]) > r.GetEnd()); ++i)
                times.push_back(points.items[i].m_Time);
        }
    }
}
