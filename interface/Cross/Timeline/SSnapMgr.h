// SSnapMgr: the snap points of one timeline, collected from the parts of the
// timeline that own them (clients: tracks, the marker lane, the ruler), and
// the searches for the point nearest to a time.
//
// A client is any id its owner chooses (an object's address will do; 0 is
// what Register answers for a refused context). Each registered client has
// its own time-ordered points, kept in one of two maps of clients: the global
// map (contexts 0 and 1) or the general map (contexts 2 and 3). A search's
// context says where it looks:
//   0  the global map and every client of the general map
//   1  the global map only
//   2  every client of the general map
//   3  only the asking client's own points in the general map
// Other contexts register nothing and find nothing.
//
// Points lie within 1e-5 s of each other at most once per client: adding a
// point that close to an existing one replaces that entry's item (the entry
// keeps its place). Points are keyed by their exact time, so the order is a
// true order whatever times arrive; the 1e-5 s merge is done against the
// neighbours. The searches use STime's tolerant comparisons: a point within
// 1e-5 s of the time asked for counts as at that time, neither before nor
// after it.
//
// A search returns the stored item (with its found-in field set), valid until
// that client's points change, or null. Interface thread only; nothing is
// locked.
#pragma once

#include "SRangeTime.h"
#include "STime.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

enum eSnapContext : int32_t { kSnapGlobalAndGeneral = 0, kSnapGlobal = 1, kSnapGeneral = 2, kSnapOwn = 3 };

// One snap point: what it is (the client's own number, never interpreted
// here), where a search last found it, and its time. Found in is written by
// every search that returns the point: kSnapGlobal in the global map,
// kSnapOwn among the asking client's own points in the general map,
// kSnapGeneral among another client's there; kSnapGlobalAndGeneral (0) as
// a client stores it.
struct SSnapItem {
    SSnapItem() = default;
    SSnapItem(uint32_t kind, const STime& time) : m_Kind(kind), m_Time(time) {}

    uint32_t m_Kind = 0;
    eSnapContext m_FoundIn = kSnapGlobalAndGeneral;
    STime m_Time;
};

class SSnapMgr {
public:
    using ClientId = unsigned long;

    SSnapMgr() = default;
    SSnapMgr(const SSnapMgr&) = delete;
    SSnapMgr& operator=(const SSnapMgr&) = delete;

    // Gives the client an empty set of points in the context's map (clearing
    // one it had there); answers the client, or 0 for an unknown context.
    ClientId Register(eSnapContext context, ClientId client);
    // Removes the client from both maps; always true.
    bool Unregister(ClientId client);

    // These find the client in the global map first, then in the general
    // map, and answer false when neither has it.
    bool Add(ClientId client, const SSnapItem& item);
    // False when no point lies within 1e-5 s of the time.
    bool Remove(ClientId client, const SSnapItem& item) { return Remove(client, item.m_Time); }
    bool Remove(ClientId client, const STime& t);
    bool RemoveAll(ClientId client);
    // Replaces the point at from's time by to; false when there is none.
    bool Modify(ClientId client, const SSnapItem& from, const SSnapItem& to);
    // Moves the point at from to the time to, keeping its kind.
    bool Modify(ClientId client, const STime& from, const STime& to);

    STime GetSnapDrift() const { return m_SnapDrift; }
    void SetSnapDrift(const STime& drift) { m_SnapDrift = drift; }

    // The latest point strictly before t.
    SSnapItem* FindFirstSnapLeft(const STime& t, eSnapContext context, ClientId client);
    // The earliest point strictly after t.
    SSnapItem* FindFirstSnapRight(const STime& t, eSnapContext context, ClientId client);
    // The earliest point at or after t.
    SSnapItem* FindEqOrHiSnapRight(const STime& t, eSnapContext context, ClientId client);
    // The nearest point within the drift (a drift of exactly 0 means the
    // manager's own); on equal distances the earlier point.
    SSnapItem* FindSnap(const STime& t, eSnapContext context, ClientId client, const STime& drift);
    SSnapItem* FindSnapLeft(const STime& t, eSnapContext context, ClientId client, const STime& drift);
    SSnapItem* FindSnapRight(const STime& t, eSnapContext context, ClientId client, const STime& drift);
    SSnapItem* FindSnap(const STime& t, eSnapContext context, const STime& drift)
    {
        return FindSnap(t, context, 0, drift);
    }
    SSnapItem* FindSnapLeft(const STime& t, eSnapContext context, const STime& drift)
    {
        return FindSnapLeft(t, context, 0, drift);
    }
    SSnapItem* FindSnapRight(const STime& t, eSnapContext context, const STime& drift)
    {
        return FindSnapRight(t, context, 0, drift);
    }

    // Appends the time of every point within r (ends included): the global
    // map's clients, then the general map's, each in id order and its points
    // in time order. The list is not cleared first.
    void GetAllSnapsInRange(const SRangeTime& r, std::vector<STime>& times) const;

private:
    // One client's points, ordered by their exact keys: the keys apart from
    // the items, so that a search reads a few cache lines of numbers.
    struct PointList {
        std::vector<double> keys;
        std::vector<SSnapItem> items;

        // The first entry whose key is not tolerantly before t, and the first
        // tolerantly after it (STime's comparisons are monotonic over keys in
        // exact order, so both are boundaries of a binary search).
        size_t FirstNotBefore(const STime& t) const;
        size_t FirstAfter(const STime& t) const;
        // The entry within 1e-5 s of t, the nearer of two, the earlier on a
        // tie; keys.size() when none.
        size_t Near(const STime& t) const;
        void Erase(size_t index);
        // Replaces the item of a near entry (which keeps its key), or inserts.
        void Store(const SSnapItem& item);
    };
    using ClientMap = std::map<ClientId, PointList>;

    // A search's answer and where it was found.
    struct Found {
        SSnapItem* item = nullptr;
        eSnapContext foundIn = kSnapGlobalAndGeneral;
    };
    // What one pass over the clients looks for: any of the three answers.
    struct Wanted {
        Found* left = nullptr;
        Found* equalOrRight = nullptr;
        Found* right = nullptr;
    };

    PointList* FindClient(ClientId client);
    static void FindInMap(ClientMap& map, const STime& t, bool general, eSnapContext context, ClientId client,
                          const Wanted& wanted);
    // Searches the maps of the context for every wanted answer in one pass,
    // combines the maps' answers and marks where each was found.
    void FindAll(const STime& t, eSnapContext context, ClientId client, const Wanted& wanted);
    // The item when it lies within the drift of t (1e-5 s tolerance), else null.
    SSnapItem* WithinDrift(SSnapItem* item, const STime& t, const STime& drift) const;
    STime DriftOrDefault(const STime& drift) const { return drift.GetDoubleValue() == 0.0 ? m_SnapDrift : drift; }

    STime m_SnapDrift{4.0};
    ClientMap m_GlobalMap;
    ClientMap m_GeneralMap;
};
