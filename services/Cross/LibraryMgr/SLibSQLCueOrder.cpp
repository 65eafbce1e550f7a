#include "SLibSQLCueOrder.h"

#include <algorithm>

void SLibSQLCueOrder::Clear()
{
    m_Valid = false;
    m_Ids.clear();
    m_Flags.clear();
    m_RankById.clear();
    m_SortedIds.clear();
    m_WordCues.Clear();
    m_ContributorCues.Clear();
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
        if (rank < 0)
            continue;
        if (m_Ids.empty() || m_Ids.back() != rows[at]) {
            m_Ids.push_back(rows[at]);
            m_Start.push_back(static_cast<uint32_t>(m_Ranks.size()));
        }
        m_Ranks.push_back(rank);
    }
    m_Start.push_back(static_cast<uint32_t>(m_Ranks.size()));
}

std::span<const int32_t> SLibSQLCueOrder::LinkedCues::CuesOf(long id) const
{
    const auto it = std::lower_bound(m_Ids.begin(), m_Ids.end(), id);
    if (it == m_Ids.end() || *it != id)
        return {};
    const size_t index = static_cast<size_t>(it - m_Ids.begin());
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
            const int bit = __builtin_ctzll(bits);
            ids.push_back(m_Order.m_Ids[word * 64 + static_cast<size_t>(bit)]);
            bits &= bits - 1;
        }
    }
}
