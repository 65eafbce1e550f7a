#include "SShoppingCart.h"

#include "SCueInfo.h"
#include "SJSONParser.h"
#include "SLibraryMgr.h"

#include <algorithm>
#include <string>

bool SShoppingCart::SetCartContents(const char* json)
{
    if (json == nullptr)
        return false;
    ClearCart();
    if (json[0] == '\0')
        return true;
    SJSONParser parser(json);
    if (!parser.IsReady())
        return false;
    JSONNode* root = parser.GetRoot();
    m_numItems = static_cast<unsigned long>(root->Size());
    for (size_t i = 0; i < root->Size(); ++i) {
        parser.SetCurrentNode(root->ChildAt(i));
        AddItem(parser);
    }
    return true;
}

void SShoppingCart::AddItem(SJSONParser& parser)
{
    JSONNode* product = parser.GetChildNamed("product");
    if (product == nullptr || product->GetType() != JSONNode::eType::kObject)
        return;
    std::string type = parser.GetChildNamedAsString("type", product);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    const SString name = SString::FromUTF8Lenient(parser.GetChildNamedAsString("name", product));
    if (type == "single") {
        m_cues.push_back({parser.GetChildNamedAsLong("cueid", product), 0, name});
    } else if (type == "album") {
        const long library = parser.GetChildNamedAsLong("libid", product);
        m_albums.push_back({library, name});
        std::vector<SCueInfo> cues;
        SLibraryMgr* manager = SLibraryMgr::Get();
        if (manager->IsDatabaseOpen() && manager->GetCuesFromLibraryID(library, cues))
            for (const SCueInfo& cue : cues)
                m_cues.push_back({cue.GetID(), library, cue.GetName()});
    }
}

void SShoppingCart::ClearCart()
{
    m_numItems = 0;
    m_cues.clear();
    m_albums.clear();
}

bool SShoppingCart::ContainsCue(long cueId) const
{
    return std::any_of(m_cues.begin(), m_cues.end(), [cueId](const SCueEntry& e) { return e.cueId == cueId; });
}

bool SShoppingCart::ContainsLib(long libraryId) const
{
    return std::any_of(m_albums.begin(), m_albums.end(),
                       [libraryId](const SAlbumEntry& e) { return e.libraryId == libraryId; });
}

bool SShoppingCart::GetCueIDs(std::list<long>& ids) const
{
    ids.clear();
    if (m_numItems == 0)
        return false;
    for (const SCueEntry& entry : m_cues)
        ids.push_back(entry.cueId);
    return true;
}
