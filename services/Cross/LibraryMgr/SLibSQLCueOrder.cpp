/*
 * Holds the cues of a library by rank, their place in the search results, in parallel vectors that
 * share that rank as index. Assign comes first: it clears everything, takes ids and flags and
 * builds the id-to-rank look-up. AssignOwnership and AssignValues size their data by the ids, and
 * LinkedCues::Assign turns cue ids into ranks, so they must follow it. ScopeFlags then works out a
 * cue's scope bits from its ownership, links and library sets. A Selection collects ranks as bits
 * and gives the ids back in result order without sorting.
 */
#include "SLibSQLCueOrder.h"

#include <algorithm>

void SLibSQLCueOrder::Clear()
{
    // The stamp keeps its old value, which IsCurrent disregards while m_Valid is false; the assign
    // and update counters run on.
    m_Valid = false;
    m_HasLogPosition = false;
    m_Ids.clear();
    m_Flags.clear();
    m_RankById.clear();
    m_SortedIds.clear();
    m_WordCues.Clear();
    m_ContributorCues.Clear();
    m_Own.clear();
    m_LinkStart.clear();
    m_Links.clear();
    m_Libraries.clear();
    m_Tempos.clear();
    m_Intensities.clear();
}

void SLibSQLCueOrder::AssignOwnership(std::vector<uint8_t> own, std::vector<uint32_t> linkStart,
                                      std::vector<long> links, std::vector<std::pair<long, uint32_t>> libraries)
{
    m_Own = std::move(own);
    m_Own.resize(m_Ids.size(), 0);
    m_LinkStart = std::move(linkStart);
    m_Links = std::move(links);
    // LinksAt reads the offset after the rank as well, so the vector must have one entry more than
    // there are cues. With another length all offsets become 0, and each cue then has no links.
    if (m_LinkStart.size() != m_Ids.size() + 1)
        m_LinkStart.assign(m_Ids.size() + 1, 0);
    m_Libraries = std::move(libraries);
}

std::span<const long> SLibSQLCueOrder::LinksAt(int32_t rank) const
{
    const size_t at = static_cast<size_t>(rank);
    return {m_Links.data() + m_LinkStart[at], m_Links.data() + m_LinkStart[at + 1]};
}

uint32_t SLibSQLCueOrder::LibrarySets(long library) const
{
    // Paired with 0, the smallest set value, the key sorts no later than the library's own entry,
    // so the search lands on that entry if there is one.
    const auto it = std::lower_bound(m_Libraries.begin(), m_Libraries.end(), std::make_pair(library, uint32_t{0}));
    return it != m_Libraries.end() && it->first == library ? it->second : 0;
}

void SLibSQLCueOrder::SetLibrarySets(long library, uint32_t sets)
{
    const auto it = std::lower_bound(m_Libraries.begin(), m_Libraries.end(), std::make_pair(library, uint32_t{0}));
    if (it != m_Libraries.end() && it->first == library)
        it->second = sets;
    else
        m_Libraries.insert(it, {library, sets});
}

uint32_t SLibSQLCueOrder::ScopeFlags(int32_t rank) const
{
    // Over all the cue's links: any link at all, and the union of its libraries' sets, first through any
    // library, then (shifted by 8) through a licensed one.
    constexpr uint32_t kAnyLink = 32;
    // For example, an unowned cue linked to one library with sets 29 (shown, shown store, store,
    // licensed) gives through = 32 | 13 = 45, and facts holds 45 in both halves. Both passes then
    // set shown and store, but not owned.
    uint32_t facts = 0;
    for (const long library : LinksAt(rank)) {
        const uint32_t sets = library == kNoLibrary ? 0 : LibrarySets(library);
        const uint32_t through = kAnyLink | (sets & (kLibShown | kLibOwned | kLibShownStore | kLibStore));
        facts |= through;
        if (sets & kLibLicensed)
            facts |= through << 8;
    }
    const uint8_t own = OwnAt(rank);
    const bool single = own & kOwnSingle;
    const bool owned = own & kOwnOwned;
    const bool notOwned = own & kOwnNotOwned;
    uint32_t flags = 0;
    for (const bool licensed : {false, true}) {
        // The first pass leaves the licensed half in the upper bits; the tests below use only bits
        // under 64, so it does not disturb them.
        const uint32_t through = facts >> (licensed ? 8 : 0);
        // A link lets the cue in when the cue was bought on its own or its library is shown.
        const bool shown = (through & kLibShown) || (single && (through & kAnyLink));
        if (shown)
            flags |= licensed ? kLicensedShown : kInShown;
        // Owned: an owned cue through a link that lets it in, or any cue through an owned library.
        if ((owned && shown) || (through & kLibOwned))
            flags |= licensed ? kLicensedOwned : kInOwned;
        // Store: a cue not owned, through a library not owned that is shown, or bought on its own.
        if (notOwned && ((through & kLibShownStore) || (single && (through & kLibStore))))
            flags |= licensed ? kLicensedStore : kInStore;
    }
    return flags;
}

void SLibSQLCueOrder::AssignValues(std::vector<double> tempos, std::vector<long> intensities)
{
    m_Tempos = std::move(tempos);
    m_Intensities = std::move(intensities);
    m_Tempos.resize(m_Ids.size(), std::numeric_limits<double>::quiet_NaN());
    m_Intensities.resize(m_Ids.size(), kNoIntensity);
}

void SLibSQLCueOrder::Assign(std::vector<long> ids, std::vector<uint32_t> flags, const Stamp& stamp)
{
    Clear();
    m_Ids = std::move(ids);
    m_Flags = std::move(flags);
    m_Flags.resize(m_Ids.size(), 0);
    const size_t count = m_Ids.size();
    if (count > 0) {
        const auto [low, high] = std::minmax_element(m_Ids.begin(), m_Ids.end());
        // A table of ranks by id costs 4 bytes per id of the range: used while that stays within a few
        // times the number of cues.
        const uint64_t span = static_cast<uint64_t>(*high) - static_cast<uint64_t>(*low) + 1;
        // With 10,000 cues the table is used up to a range of 44,096 ids. Ids 5, 9, 7 span 5
        // entries: ranks 0, -1, 2, -1, 1.
        if (span <= 4 * static_cast<uint64_t>(count) + 4096) {
            m_FirstId = *low;
            m_RankById.assign(static_cast<size_t>(span), -1);
            for (size_t rank = 0; rank < count; ++rank)
                m_RankById[static_cast<size_t>(m_Ids[rank] - m_FirstId)] = static_cast<int32_t>(rank);
        } else {
            m_SortedIds.reserve(count);
            for (size_t rank = 0; rank < count; ++rank)
                m_SortedIds.emplace_back(m_Ids[rank], static_cast<int32_t>(rank));
            std::sort(m_SortedIds.begin(), m_SortedIds.end());
        }
    }
    m_Stamp = stamp;
    m_Valid = true;
    ++m_Assigned;
}

int32_t SLibSQLCueOrder::RankOf(long cueId) const
{
    // An empty order has neither table nor pairs, so the search below finds nothing and gives -1.
    if (!m_RankById.empty()) {
        if (cueId < m_FirstId || static_cast<uint64_t>(cueId - m_FirstId) >= m_RankById.size())
            return -1;
        return m_RankById[static_cast<size_t>(cueId - m_FirstId)];
    }
    const auto it = std::lower_bound(m_SortedIds.begin(), m_SortedIds.end(), std::make_pair(cueId, int32_t{-1}));
    return it != m_SortedIds.end() && it->first == cueId ? it->second : -1;
}

void SLibSQLCueOrder::LinkedCues::Clear()
{
    m_Ids.clear();
    m_Start.clear();
    m_Ranks.clear();
}

void SLibSQLCueOrder::LinkedCues::Assign(const SLibSQLCueOrder& order, const std::vector<long>& rows)
{
    Clear();
    m_Ranks.reserve(rows.size() / 3);
    for (size_t at = 0; at + 3 <= rows.size(); at += 3) {
        const int32_t rank = rows[at + 2] != 0 ? order.RankOf(rows[at + 1]) : -1;
        // Skipped before the id is recorded, so an id whose rows are all left out gets no entry.
        if (rank < 0)
            continue;
        if (m_Ids.empty() || m_Ids.back() != rows[at]) {
            m_Ids.push_back(rows[at]);
            m_Start.push_back(static_cast<uint32_t>(m_Ranks.size()));
        }
        m_Ranks.push_back(rank);
    }
    // The closing offset ends the last id's run. Rows (7, 101, 1), (7, 102, 0), (9, 101, 1) with
    // cue 101 at rank 3 give ids 7, 9, ranks 3, 3 and offsets 0, 1, 2.
    m_Start.push_back(static_cast<uint32_t>(m_Ranks.size()));
}

std::span<const int32_t> SLibSQLCueOrder::LinkedCues::CuesOf(long id) const
{
    const auto it = std::lower_bound(m_Ids.begin(), m_Ids.end(), id);
    if (it == m_Ids.end() || *it != id)
        return {};
    const size_t index = static_cast<size_t>(it - m_Ids.begin());
    // The span points into m_Ranks and is good only until the next Assign or Clear.
    return {m_Ranks.data() + m_Start[index], m_Ranks.data() + m_Start[index + 1]};
}

SLibSQLCueOrder::Selection::Selection(const SLibSQLCueOrder& order)
    : m_Order(order), m_Bits((order.Size() + 63) / 64, 0)
{
}

void SLibSQLCueOrder::Selection::AppendIds(std::vector<long>& ids) const
{
    for (size_t word = 0; word < m_Bits.size(); ++word) {
        uint64_t bits = m_Bits[word];
        while (bits) {
            // The loop condition keeps bits nonzero here, which __builtin_ctzll requires. Taking
            // the lowest bit first yields ascending ranks.
            const int bit = __builtin_ctzll(bits);
            ids.push_back(m_Order.m_Ids[word * 64 + static_cast<size_t>(bit)]);
            bits &= bits - 1;
        }
    }
}
