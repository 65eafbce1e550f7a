/*
 * Holds one program-wide list of results searched ahead, together with the identity of the search
 * that made them. Put replaces both; Take copies versions out and leaves the entry usable, while
 * TakeBlocks moves elements out and so succeeds once per stored layer.
 */
#include "SPreparedVersions.h"

#include "SCueBlockingInfo.h"
#include "SSeqElementBlock.h"

std::vector<SPreparedVersions::Entry>& SPreparedVersions::Entries()
{
    // Created on first use and destroyed only at program exit, so a maker must clear its entries
    // before the XML library is shut down.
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
    // The pointer is only compared, never followed. If a newer search has stored its entries
    // since, they survive the older one's departure.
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

bool SPreparedVersions::TakeBlocks(const SCueBlockingInfo& blocking, const KIRU_New& shown, int32_t layer,
                                   SSoundFile* file, std::vector<std::pair<SElementPtr, STime>>& into)
{
    if (!blocking.IsValid())
        return false;
    const SCueSearchForm& form = blocking.GetSearchForm();
    for (Entry& entry : Entries()) {
        // The window and loop mode are not compared here: the same blocks in the same sequence are
        // enough.
        if (!entry.shown || !entry.form.SameBlocks(form) || !entry.shown->SameSequence(shown))
            continue;
        for (auto& [number, elements] : entry.layers) {
            if (number != layer || elements.empty())
                continue;
            into = std::move(elements);
            // A moved-from vector has no guaranteed contents; clearing it makes the layer count as
            // taken.
            elements.clear();
            // The cast is unchecked, so whoever fills an entry may store only SSeqElementBlock
            // objects in its layers.
            for (const auto& [element, start] : into)
                static_cast<SSeqElementBlock*>(element.get())->HandOver(file);
            return true;
        }
    }
    return false;
}

size_t SPreparedVersions::CountBlocks()
{
    size_t count = 0;
    for (const Entry& entry : Entries())
        for (const auto& layer : entry.layers)
            count += layer.second.size();
    return count;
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
