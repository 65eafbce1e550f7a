#include "SPreparedVersions.h"

#include "SCueBlockingInfo.h"

std::vector<SPreparedVersions::Entry>& SPreparedVersions::Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

const void*& SPreparedVersions::Maker()
{
    static const void* maker = nullptr;
    return maker;
}

void SPreparedVersions::Put(std::vector<Entry> entries, const void* maker)
{
    Entries() = std::move(entries);
    Maker() = maker;
}

void SPreparedVersions::ClearFrom(const void* maker)
{
    if (Maker() == maker)
        Clear();
}

bool SPreparedVersions::Take(const SCueBlockingInfo& blocking, const STime& length, const STime& upper, bool loop,
                             KiruVersions& into)
{
    std::vector<Entry>& entries = Entries();
    if (entries.empty() || !blocking.IsValid())
        return false;
    const SCueSearchForm& form = blocking.GetSearchForm();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->loop != loop || !(it->length == length) || !(it->upper == upper) || !it->versions ||
            !it->form.SameBlocks(form))
            continue;
        into.CopyVersionsFor(*it->versions, &blocking);
        return true;
    }
    return false;
}

void SPreparedVersions::Clear()
{
    Entries().clear();
    Maker() = nullptr;
}

size_t SPreparedVersions::Count()
{
    return Entries().size();
}
