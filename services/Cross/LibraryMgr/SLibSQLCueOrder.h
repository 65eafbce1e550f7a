// SLibSQLCueOrder: what the searches of one library database connection need to know of every cue, read in
// a few statements and kept while the database stays unchanged: the cues in the order of the search results
// (by name, cues of one name by id), the kinds of music each cue belongs to, whether it is in each scope of
// ownership (through which of its library links), and the cues of each word and of each contributor.
//
// A search then asks SQLite only for the ids of the cues that meet its criteria, read from the indexes
// without the cue rows (or takes the cues of a word or contributor from here), and keeps those that its
// scope lets in, in this order, by marking them in a Selection: no look-up of the links and libraries of
// each found cue, no sort of names per search. The value lists of a set of cues are counted here too, from
// the cues' words, contributors, libraries, tempos and intensities.
//
// When its stamp (the database's data version and the connection's own changes) moves on, the connection
// brings the order up to date: a change of ownership alone (of cues or libraries, as the library worker
// makes them) through the change log of the file (SLibSQLChangeLog), for the cues it concerns; anything
// else by reading the order again. A change of its own that the order does not depend on only restamps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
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
    // A cue's own ownership: bought on its own, owned, not owned (its UserCueInfo row; none without one).
    enum eOwn : uint8_t { kOwnSingle = 1, kOwnOwned = 2, kOwnNotOwned = 4 };
    // The sets of libraries that a library belongs to: shown (owned or not hidden), owned, shown in the store
    // (not owned, not hidden), store (not owned), licensed (licence known and not "MM"), listed (owned or not
    // hidden, with its user row: the libraries of the value lists).
    enum eLibrarySet : uint32_t {
        kLibShown = 1,
        kLibOwned = 2,
        kLibShownStore = 4,
        kLibStore = 8,
        kLibLicensed = 16,
        kLibListed = 32,
    };
    // A link whose library is no integer id: it counts as a link, through no library set.
    static constexpr long kNoLibrary = std::numeric_limits<long>::min();
    // A cue without an intensity.
    static constexpr long kNoIntensity = std::numeric_limits<long>::min();
    // Where the order stands in the file's change log: the last change it took and the catalogue's version.
    struct LogPosition {
        int64_t seq = 0;
        int64_t catalogue = 0;
        bool operator==(const LogPosition&) const = default;
    };

    bool IsValid() const { return m_Valid; }
    bool IsCurrent(const Stamp& stamp) const { return m_Valid && stamp == m_Stamp; }
    // Takes the stamp of a state of the file that differs from the order's only in what the order does not
    // hold.
    void Restamp(const Stamp& stamp) { m_Stamp = stamp; }
    const Stamp& GetStamp() const { return m_Stamp; }
    void Clear();
    // The cues in the order of the results with their flags.
    void Assign(std::vector<long> ids, std::vector<uint32_t> flags, const Stamp& stamp);
    // How many times the order was assigned since the connection was made.
    size_t AssignCount() const { return m_Assigned; }
    // How many times the order was brought up to date from the change log.
    size_t UpdateCount() const { return m_Updated; }
    void CountUpdate() { ++m_Updated; }

    // The log position the order stands at; none until it is set (a change then has the order read again).
    bool HasLogPosition() const { return m_HasLogPosition; }
    const LogPosition& GetLogPosition() const { return m_LogPosition; }
    void SetLogPosition(const LogPosition& position)
    {
        m_LogPosition = position;
        m_HasLogPosition = true;
    }
    void ForgetLogPosition() { m_HasLogPosition = false; }

    // Ownership and links, kept to compute the scope flags of single cues again (ScopeFlags).
    // links: per cue by rank, the library ids of its links (kNoLibrary for a link without an integer id);
    // libraries: (id, eLibrarySet bits), ordered by id.
    void AssignOwnership(std::vector<uint8_t> own, std::vector<uint32_t> linkStart, std::vector<long> links,
                         std::vector<std::pair<long, uint32_t>> libraries);
    uint8_t OwnAt(int32_t rank) const { return m_Own[static_cast<size_t>(rank)]; }
    void SetOwnAt(int32_t rank, uint8_t own) { m_Own[static_cast<size_t>(rank)] = own; }
    std::span<const long> LinksAt(int32_t rank) const;
    uint32_t LibrarySets(long library) const;
    void SetLibrarySets(long library, uint32_t sets);
    // The scope flags (kInShown ... kLicensedStore) of a cue from its ownership and its links' libraries.
    uint32_t ScopeFlags(int32_t rank) const;
    static constexpr uint32_t kScopeFlags =
        kInShown | kInOwned | kInStore | kLicensedShown | kLicensedOwned | kLicensedStore;

    // Per cue by rank: its high tempo (NaN for none) and its intensity as a whole number (kNoIntensity for
    // none), for the value lists.
    void AssignValues(std::vector<double> tempos, std::vector<long> intensities);
    double TempoAt(int32_t rank) const { return m_Tempos[static_cast<size_t>(rank)]; }
    long IntensityAt(int32_t rank) const { return m_Intensities[static_cast<size_t>(rank)]; }

    // The cues linked to each id of a link table (the words of WordLinks, the contributors of
    // ContribLinks), as places in the order.
    class LinkedCues {
    public:
        // rows: (id, cue id, whether the row counts) triples, one after the other, ordered by id; rows that
        // do not count and cues not in the order are left out.
        void Assign(const SLibSQLCueOrder& order, const std::vector<long>& rows);
        void Clear();
        // The places of the cues linked to the id, in the order of the rows; empty when there are none.
        std::span<const int32_t> CuesOf(long id) const;
        // The ids linked to any cue for which has(rank) is true, ascending.
        template <typename Has> std::vector<long> IdsLinkedTo(Has&& has) const
        {
            std::vector<long> ids;
            for (size_t index = 0; index < m_Ids.size(); ++index)
                for (uint32_t at = m_Start[index]; at < m_Start[index + 1]; ++at)
                    if (has(m_Ranks[at])) {
                        ids.push_back(m_Ids[index]);
                        break;
                    }
            return ids;
        }

    private:
        std::vector<long> m_Ids;       // ascending
        std::vector<uint32_t> m_Start; // m_Ids.size() + 1 offsets into m_Ranks
        std::vector<int32_t> m_Ranks;
    };
    LinkedCues& WordCues() { return m_WordCues; }
    const LinkedCues& WordCues() const { return m_WordCues; }
    LinkedCues& ContributorCues() { return m_ContributorCues; }
    const LinkedCues& ContributorCues() const { return m_ContributorCues; }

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
        // Adds the cues at the places for which keep(rank) is true.
        template <typename Keep> void AddRanks(std::span<const int32_t> ranks, Keep&& keep)
        {
            for (const int32_t rank : ranks)
                if (keep(rank))
                    Set(rank);
        }
        bool Has(int32_t rank) const { return (m_Bits[static_cast<size_t>(rank) >> 6] >> (rank & 63)) & 1u; }
        // Calls visit(rank) for every cue of the set, in the order.
        template <typename Visit> void ForEach(Visit&& visit) const
        {
            for (size_t word = 0; word < m_Bits.size(); ++word)
                for (uint64_t bits = m_Bits[word]; bits; bits &= bits - 1)
                    visit(static_cast<int32_t>(word * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
        }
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
    size_t m_Assigned = 0;
    size_t m_Updated = 0;
    bool m_HasLogPosition = false;
    LogPosition m_LogPosition;
    std::vector<uint8_t> m_Own;          // by rank
    std::vector<uint32_t> m_LinkStart;   // Size() + 1 offsets into m_Links
    std::vector<long> m_Links;
    std::vector<std::pair<long, uint32_t>> m_Libraries;
    std::vector<double> m_Tempos;        // by rank
    std::vector<long> m_Intensities;     // by rank
    LinkedCues m_WordCues;
    LinkedCues m_ContributorCues;
    std::vector<long> m_Ids;       // by rank
    std::vector<uint32_t> m_Flags; // by rank
    // Rank by id: a table from the smallest id when the ids lie close together, else (id, rank) pairs sorted
    // by id.
    long m_FirstId = 0;
    std::vector<int32_t> m_RankById;
    std::vector<std::pair<long, int32_t>> m_SortedIds;
};
