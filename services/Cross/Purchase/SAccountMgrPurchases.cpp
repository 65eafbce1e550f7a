// The purchased items waiting to be installed and the owned music.
#include "SAccountMgr.h"

#include "SCueInfo.h"
#include "SJSONParser.h"
#include "SLibraryInfo.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "STimer.h"

#include <algorithm>

// Gives a link its https form. An https link comes back unchanged, an http link gets the new
// scheme, and anything else goes through SLocation::BuildSecureLink.
SString SAccountMgr::MakeSecureLink(const SString& link)
{
    const std::string text = link.ToUTF8();
    // Only the link's letters are folded to lower case, so the prefix passed in must itself be
    // lower case. The length test keeps the loop from reading past the end of a short link.
    const auto startsWithNoCase = [&text](const char* prefix) {
        const size_t length = std::char_traits<char>::length(prefix);
        if (text.size() < length)
            return false;
        for (size_t i = 0; i < length; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWithNoCase("https://"))
        return link;
    if (startsWithNoCase("http://"))
        return SString::FromUTF8("https://" + text.substr(7));
    return SLocation::BuildSecureLink(link);
}

// The flag has to change together with the list, as callers test the flag rather than the list.
void SAccountMgr::ClearPendingInstalls()
{
    m_pendingInstalls.clear();
    m_bHasPendingInstalls = false;
}

// Replaces the whole pending list with the objects in the parsed answer. A missing root or one
// without objects leaves the list empty and the flag false.
void SAccountMgr::SavePurchasedLinks(SJSONParser& parser)
{
    ClearPendingInstalls();
    JSONNode* root = parser.GetRoot();
    for (size_t i = 0; root != nullptr && i < root->Size(); ++i) {
        JSONNode* element = root->ChildAt(i);
        if (element == nullptr || element->GetType() != JSONNode::eType::kObject)
            continue;
        SPurchaseItemInfo item;
        if (JSONNode* name = element->ChildNamed("name"))
            item.m_name = SString::FromUTF8Lenient(name->AsString());
        if (JSONNode* url = element->ChildNamed("url"))
            item.m_itemUrl = MakeSecureLink(SString::FromUTF8Lenient(url->AsString()));
        // A cue id wins over a library id: an element with both gets only m_cueId, which is also
        // the id FilterInstalledItems looks at first.
        if (JSONNode* cue = element->ChildNamed("cueid"))
            item.m_cueId = cue->AsInt();
        else if (JSONNode* library = element->ChildNamed("libid"))
            item.m_libId = library->AsInt();
        m_pendingInstalls.push_back(item);
    }
    m_bHasPendingInstalls = !m_pendingInstalls.empty();
}

// Adds the item only when nothing is pending; an existing list stays as it is. In both cases the
// first entry becomes the current one.
void SAccountMgr::SaveItemInfo(const SString& link, const SString& name, long cueId, long libraryId)
{
    if (m_pendingInstalls.empty()) {
        SPurchaseItemInfo item;
        item.m_itemUrl = link;
        item.m_name = name;
        item.m_cueId = cueId;
        item.m_libId = libraryId;
        m_pendingInstalls.push_back(item);
        m_bHasPendingInstalls = true;
    }
    m_currentDownload = 0;
}

// Stores the built package's link in the current entry, or resets that entry when the link is
// already in the list. ReadBuildStatus calls it once the store reports "built".
void SAccountMgr::SaveDownloadInfo(SJSONParser& parser)
{
    // An index past the end means there is no current entry, which is also the case for an empty
    // list.
    if (m_currentDownload >= m_pendingInstalls.size())
        return;
    const SString link = MakeSecureLink(SString::FromUTF8Lenient(parser.GetChildNamedAsString("url")));
    SPurchaseItemInfo& current = m_pendingInstalls[m_currentDownload];
    // The same package twice is downloaded once.
    const bool known = std::any_of(m_pendingInstalls.begin(), m_pendingInstalls.end(),
                                   [&link](const SPurchaseItemInfo& item) { return item.m_downloadUrl == link; });
    // The entry is reset in place, not erased, so the indexes of the other entries stay the same.
    if (known)
        current.Reset();
    else
        current.m_downloadUrl = link;
}

// Makes the item the current one, adding it if its m_itemUrl is not in the list yet, and returns
// the index that was current before. With two entries, a new item gets index 2.
unsigned long SAccountMgr::SelectItem(const SPurchaseItemInfo& item)
{
    const unsigned long previous = m_currentDownload;
    const auto found =
        std::find_if(m_pendingInstalls.begin(), m_pendingInstalls.end(),
                     [&item](const SPurchaseItemInfo& known) { return known.m_itemUrl == item.m_itemUrl; });
    if (found == m_pendingInstalls.end()) {
        m_pendingInstalls.push_back(item);
        m_bHasPendingInstalls = true;
        m_currentDownload = static_cast<unsigned long>(m_pendingInstalls.size() - 1);
    } else {
        m_currentDownload = static_cast<unsigned long>(found - m_pendingInstalls.begin());
    }
    return previous;
}

// True means that a current entry exists; its download link may still be empty if SaveDownloadInfo
// has not filled it.
bool SAccountMgr::GetCurrentDownload(SString& link) const
{
    if (m_currentDownload >= m_pendingInstalls.size()) {
        link = SString();
        return false;
    }
    link = m_pendingInstalls[m_currentDownload].m_downloadUrl;
    return true;
}

// Copies the current entry out. When there is none, the caller's item is left untouched.
bool SAccountMgr::GetItemInfo(SPurchaseItemInfo& item) const
{
    if (m_currentDownload >= m_pendingInstalls.size())
        return false;
    item = m_pendingInstalls[m_currentDownload];
    return true;
}

// Drops the items the library reports as fully installed and tells whether some remain. An item
// with neither a cue id nor a library id cannot be looked up and stays.
bool SAccountMgr::FilterInstalledItems()
{
    SLibraryMgr* library = SLibraryMgr::Get();
    // Walks backwards, since an erase shifts only the entries already visited. With three entries
    // i takes 2, 1 and 0, and the test before the decrement ends the loop at zero.
    for (size_t i = m_pendingInstalls.size(); i-- > 0;) {
        const SPurchaseItemInfo& item = m_pendingInstalls[i];
        bool installed = false;
        if (item.m_cueId != 0) {
            SCueInfo cue;
            installed = library->GetCueFromID(item.m_cueId, cue) && cue.IsFullyInstalled();
        } else if (item.m_libId != 0) {
            SLibraryInfo record;
            installed = library->GetLibraryFromID(item.m_libId, record) && record.IsFullyInstalled();
        }
        if (installed)
            m_pendingInstalls.erase(m_pendingInstalls.begin() + static_cast<ptrdiff_t>(i));
    }
    m_bHasPendingInstalls = !m_pendingInstalls.empty();
    return m_bHasPendingInstalls;
}

// Reads the owned cues and their licence codes from a JSON text and passes them to
// SCueLicenseSetter. It returns false for a null or unreadable text.
bool SAccountMgr::ProcessMusicLicenses(const char* json)
{
    SJSONParser parser(json);
    if (json == nullptr || !parser.IsReady())
        return false;
    // The elements are collected before the first timer starts, so the logged query time leaves
    // out the parsing.
    std::vector<SCueLicense> licences;
    JSONNode* root = parser.GetRoot();
    licences.reserve(root->Size());
    for (size_t i = 0; i < root->Size(); ++i) {
        JSONNode* element = root->ChildAt(i);
        JSONNode* cue = element != nullptr ? element->ChildNamed("cueid") : nullptr;
        if (cue == nullptr)
            continue;
        // A cue without a "license" member is still passed on, with an empty code; an element
        // without a cue id is skipped.
        JSONNode* code = element->ChildNamed("license");
        licences.push_back({cue->AsInt(), SString::FromUTF8Lenient(code ? code->AsString() : std::string())});
    }
    const STimer queryTimer;
    SCueLicenseSetter setter;
    for (const SCueLicense& licence : licences)
        setter.Add(licence.cueId, licence.licenseCode);
    const double querySeconds = queryTimer.GetElapsedMilliseconds() / 1000.0;
    const STimer setTimer;
    setter.Process();
    const double setSeconds = setTimer.GetElapsedMilliseconds() / 1000.0;
    SLogFile::Get()->Log(
        SString::Formatted(u"    Database time: %0.3fs query and %0.3fs set", querySeconds, setSeconds));
    return true;
}

// Ownership decides between an upgrade and a purchase. Ids of zero or less are not the store's and
// are ignored.
void SAccountMgr::AddOrUpgradeCue(const SCueInfo& cue)
{
    if (cue.GetID() <= 0)
        return;
    if (cue.IsOwned())
        SLibraryMgr::Get()->UpgradeCue(cue, nullptr);
    else
        SLibraryMgr::Get()->PurchaseCue(cue, nullptr);
}
