// SLibSQLCueOrder: what the searches of one library database connection need to know of every cue, read in
// one statement and kept while the database stays unchanged: the cues in the order of the search results (by
// name, cues of one name by id), the kinds of music each cue belongs to and whether it is in each scope of
// ownership (through which of its library links).
//
// A search then asks SQLite only for the ids of the cues that meet its criteria, read from the indexes
// without the cue rows, and keeps those that its scope lets in, in this order, by marking them in a
// Selection: no look-up of the links and libraries of each found cue, no sort of names per search. The
// connection reads the order again when its stamp (the database's data version and the connection's own
// changes) moves on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SLibSQLCueOrder {
public:
    // What one cue is; each bit is the value of a condition of the searches' statements.
    enum eFlag : uint32_t {
        kMusic = 1u << 0,       // Cues.Type = 'Music'
        kSoundFx = 1u << 1,     // Cues.Type = 'SFX'
        kMultiLayer = 1u << 2,  // Cues.IsMLM = 1
        kSingleLayer = 1u << 3, // Cues.IsMLM = 0
        kConsumer = 1u << 4,    // Cues.IsConsumer = 1
        // In scope through one of its library links with owned and store music both (or neither) selected,
        // with owned music only, with store music only; then the same through a library whose licence is
        // known and not "MM" (the like-cue search's).
        kInShown = 1u << 5,
        kInOwned = 1u << 6,
        kInStore = 1u << 7,
        kLicensedShown = 1u << 8,
        kLicensedOwned = 1u << 9,
        kLicensedStore = 1u << 10,
        // Name and description hold printable ASCII characters only (or nothing): the text index's matches
        // of words of such characters are exactly those of LIKE there.
        kAsciiText = 1u << 11,
    };
    // The data version of the file and the changes made by the connection when the order was read.
    using Stamp = std::pair<unsigned long, int64_t>;

    bool IsValid() const { return m_Valid; }
    bool IsCurrent(const Stamp& stamp) const { return m_Valid && stamp == m_Stamp; }
    void Clear();
    // The cues in the order of the results with their flags.
    void Assign(std::vector<long> ids, std::vector<uint32_t> flags, const Stamp& stamp);

    size_t Size() const { return m_Ids.size(); }
    // The place of the cue in the order; -1 when there is no such cue.
    int32_t RankOf(long cueId) const;
    long IdAt(int32_t rank) const { return m_Ids[static_cast<size_t>(rank)]; }
    uint32_t FlagsAt(int32_t rank) const { return m_Flags[static_cast<size_t>(rank)]; }
    void SetFlagsAt(int32_t rank, uint32_t flags) { m_Flags[static_cast<size_t>(rank)] = flags; }

    // A set of cues of the order, listed in the order.
    class Selection {
    public:
        explicit Selection(const SLibSQLCueOrder& order);
        // Adds the cues of the ids (ids that are not cues are passed over) for which keep(rank) is true.
        template <typename Keep> void Add(const std::vector<long>& ids, Keep&& keep)
        {
            for (const long id : ids) {
                const int32_t rank = m_Order.RankOf(id);
                if (rank >= 0 && keep(rank))
                    Set(rank);
            }
        }
        // Adds every cue for which keep(rank) is true.
        template <typename Keep> void AddAll(Keep&& keep)
        {
            for (int32_t rank = 0; rank < static_cast<int32_t>(m_Order.Size()); ++rank)
                if (keep(rank))
                    Set(rank);
        }
        bool Has(int32_t rank) const { return (m_Bits[static_cast<size_t>(rank) >> 6] >> (rank & 63)) & 1u; }
        // Appends the ids of the cues in the order.
        void AppendIds(std::vector<long>& ids) const;

    private:
        void Set(int32_t rank) { m_Bits[static_cast<size_t>(rank) >> 6] |= uint64_t{1} << (rank & 63); }

        const SLibSQLCueOrder& m_Order;
        std::vector<uint64_t> m_Bits;
    };

private:
    bool m_Valid = false;
    Stamp m_Stamp;
    std::vector<long> m_Ids;       // by rank
    std::vector<uint32_t> m_Flags; // by rank
    // Rank by id: a table from the smallest id when the ids lie close together, else (id, rank) pairs sorted
    // by id.
    long m_FirstId = 0;
    std::vector<int32_t> m_RankById;
    std::vector<std::pair<long, int32_t>> m_SortedIds;
};
