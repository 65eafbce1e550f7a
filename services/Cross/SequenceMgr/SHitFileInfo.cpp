/*
 * Derives a hit file's title, category and anchor from its path, and keeps the records in sets by
 * category for lookup and cycling. AddHitFile creates a set just when it has a record to put in,
 * so the stored pointers are not null and can be followed unchecked. Lookups by title and the step
 * to the next file fall back to a default record, whereas the lookup by file simply fails.
 */
#include "SHitFileInfo.h"

#include <algorithm>

const char16_t* const SHitFileCollection::kDefaultSubDirectory = u"Cymbal Swells";
const char16_t* const SHitFileCollection::kDefaultTitle = u"Cymbal Swell 1";

// An invalid spec leaves the record as it was. For "Riser [250].wav" the bracket is at index 6,
// the text after it is "250]", and dropping the last character leaves 250, an anchor of 0.25 s.
// The title is cut before the bracket and loses its trailing space.
void SHitFileInfo::SetFile(const SFileSpec& file)
{
    if (!file.IsValid())
        return;
    m_File = file;
    m_SubDirectoryName = file.GetParentName();
    m_AnchorTime = STime();
    const SString name = file.GetFileNameNoExtension();
    const int32_t bracket = name.Find(SString(u"["));
    if (bracket < 0) {
        m_Title = name;
        return;
    }
    SString number = name.Middle(uint32_t(bracket) + 1, name.Length() - uint32_t(bracket) - 1);
    if (number.Length() > 0 && number.Right(1) == SString(u"]"))
        number = number.Left(number.Length() - 1);
    // Dividing by a double keeps the milliseconds; an integer division would turn 250 into 0.
    m_AnchorTime = STime(number.GetLongValue() / 1000.0);
    m_Title = name.Left(uint32_t(bracket));
    m_Title.TrimRight(u" ");
}

bool SHitFileCollection::AddHitFile(const SFileSpec& file)
{
    if (!file.IsValid())
        return false;
    const SHitFileInfo info(file);
    if (info.GetSubDirectoryName().IsEmpty())
        return false;
    std::unique_ptr<SHitFileSet>& set = m_Sets[info.GetSubDirectoryName()];
    if (!set)
        set = std::make_unique<SHitFileSet>();
    set->insert(info); // a record of the same title stays as it is
    return true;
}

const SHitFileSet* SHitFileCollection::GetHitFileSet(const SString& subDirectory) const
{
    if (subDirectory.IsEmpty())
        return nullptr;
    const auto found = m_Sets.find(subDirectory);
    return found == m_Sets.end() ? nullptr : found->second.get();
}

bool SHitFileCollection::GetHitFileInfo(const SFileSpec& file, SHitFileInfo& out) const
{
    for (const auto& [name, set] : m_Sets)
        for (const SHitFileInfo& info : *set)
            if (info.GetFile() == file) {
                out = info;
                return true;
            }
    return false;
}

bool SHitFileCollection::GetHitFileInfo(const SString& subDirectory, const SString& title, SHitFileInfo& out) const
{
    const SHitFileSet* set = GetHitFileSet(subDirectory);
    if (!set)
        return GetDefault(out);
    // The transparent comparator lets the set be searched by title directly, without building a
    // record.
    const auto found = set->find(title);
    if (found != set->end()) {
        out = *found;
        return true;
    }
    return GetDefaultHitFileInfo(set, out);
}

bool SHitFileCollection::GetNextHitFileInfo(const SFileSpec& file, SHitFileInfo& out) const
{
    const SHitFileSet* set = GetHitFileSet(file.GetParentName());
    if (!set)
        return GetDefault(out);
    // The search goes by file, not title: a file left out because its title was already taken is
    // not found here and gives the default record.
    auto at = std::find_if(set->begin(), set->end(), [&](const SHitFileInfo& info) { return info.GetFile() == file; });
    if (at == set->end())
        return GetDefault(out);
    if (++at != set->end()) {
        out = *at;
        return true;
    }
    // The last of its category: the first record of the next category that has one.
    for (const SHitFileSet* next = GetNextFileFileSet(set); next && next != set; next = GetNextFileFileSet(next))
        if (!next->empty()) {
            out = *next->begin();
            return true;
        }
    // The walk came back to its own category without finding another record, so cycling restarts
    // at this set's first one. With a single category the loop above ends at once.
    out = *set->begin();
    return true;
}

// Finds the set by address, as a set does not know its category name, then steps on in name order.
const SHitFileSet* SHitFileCollection::GetNextFileFileSet(const SHitFileSet* set) const
{
    for (auto at = m_Sets.begin(); at != m_Sets.end(); ++at)
        if (at->second.get() == set) {
            ++at;
            return (at == m_Sets.end() ? m_Sets.begin() : at)->second.get();
        }
    return nullptr;
}

void SHitFileCollection::GetSubDirectoryNames(std::vector<SString>& names) const
{
    names.clear();
    for (const auto& entry : m_Sets)
        names.push_back(entry.first);
}

const SHitFileSet* SHitFileCollection::GetDefaultHitFileSet() const
{
    if (const SHitFileSet* preferred = GetHitFileSet(SString(kDefaultSubDirectory)); preferred && !preferred->empty())
        return preferred;
    for (const auto& entry : m_Sets)
        if (!entry.second->empty())
            return entry.second.get();
    return nullptr;
}

bool SHitFileCollection::GetDefaultHitFileInfo(const SHitFileSet* set, SHitFileInfo& out) const
{
    if (!set || set->empty())
        return false;
    // Without the preferred title, the first record in title order is used; the empty check above
    // makes begin() valid.
    const auto preferred = set->find(SString(kDefaultTitle));
    out = preferred != set->end() ? *preferred : *set->begin();
    return true;
}
