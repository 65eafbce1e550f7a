#include "SUICueLibrary.h"

#include <algorithm>
#include <cstdlib>

#include "SLibraryMgr.h"

namespace {

bool Missing(const char* text)
{
    return text == nullptr || *text == '\0';
}

bool FlagOf(const char* text)
{
    return !Missing(text) && std::strtol(text, nullptr, 10) > 0;
}

// The database hands out its texts as UTF-8; a byte that begins no valid sequence shows as U+FFFD.
SString TextOf(const char* text)
{
    return Missing(text) ? SString() : SString::FromUTF8Lenient(text);
}

} // namespace

SUICueInfo::SUICueInfo(const char* id, const char* name, const char* intensity, const char* libraryId,
                       const char* libraryName, const char* tempo, const char* tempo2, const char* mlm,
                       const char* online, const char* owned, const char* favorite)
{
    SetID(id);
    UpdateCue(name, intensity, libraryId, libraryName, tempo, tempo2, mlm, online, owned, favorite);
}

SUICueInfo::SUICueInfo()
    : SUICueInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
{
}

void SUICueInfo::UpdateCue(const char* name, const char* intensity, const char* libraryId, const char* libraryName,
                           const char* tempo, const char* tempo2, const char* mlm, const char* online,
                           const char* owned, const char* favorite)
{
    SetName(name);
    SetIntensity(intensity);
    SetLibraryID(libraryId);
    SetLibraryName(libraryName);
    SetTempo(tempo);
    SetTempo2(tempo2);
    SetMLM(mlm);
    SetOnline(online);
    SetOwned(owned);
    SetFavorite(favorite);
    ResetIconType();
}

void SUICueInfo::SetID(const char* text)
{
    m_ID = text == nullptr ? -1 : std::strtol(text, nullptr, 10);
}

void SUICueInfo::SetName(const char* text)
{
    m_Name = TextOf(text);
}

void SUICueInfo::SetIntensity(const char* text)
{
    m_Intensity = Missing(text) ? 0 : std::strtol(text, nullptr, 10);
    m_IntensityDescription = SLibraryMgr::IntensityToString(m_Intensity);
}

void SUICueInfo::SetLibraryID(const char* text)
{
    m_LibraryID = TextOf(text);
}

void SUICueInfo::SetLibraryName(const char* text)
{
    m_LibraryName = TextOf(text);
}

void SUICueInfo::SetTempo(const char* text)
{
    m_Tempo = Missing(text) ? 0.0f : std::strtof(text, nullptr);
    m_TempoDescription = SLibraryMgr::TempoDisplayString(m_Tempo, m_Tempo, false);
}

void SUICueInfo::SetTempo2(const char* text)
{
    // Without a second tempo the text stays the one SetTempo made from the first, also when a second tempo
    // was there before (the same row always gives the same text).
    if (Missing(text)) {
        m_Tempo2 = 0.0f;
        return;
    }
    m_Tempo2 = std::strtof(text, nullptr);
    m_TempoDescription = SLibraryMgr::TempoDisplayString(m_Tempo, m_Tempo2, false);
}

void SUICueInfo::SetMLM(const char* text)
{
    m_MLM = FlagOf(text);
}

void SUICueInfo::SetOnline(const char* text)
{
    m_Online = FlagOf(text);
}

void SUICueInfo::SetOwned(const char* text)
{
    m_Owned = FlagOf(text);
}

void SUICueInfo::SetFavorite(const char* text)
{
    m_Favorite = FlagOf(text);
}

eCueIcon SUICueInfo::GetIcon()
{
    if (m_Icon == kCueIconNone)
        m_Icon = SCueInfo::CalcIconType(m_MLM, m_Online, m_Owned, false);
    return m_Icon;
}

bool SUICueLibrary::AddOrUpdateCue(const char* id, const char* name, const char* intensity, const char* libraryId,
                                   const char* libraryName, const char* tempo, const char* tempo2, const char* mlm,
                                   const char* online, const char* owned, const char* favorite)
{
    const long cueId = id == nullptr ? -1 : std::strtol(id, nullptr, 10);
    auto found = m_Cues.find(cueId);
    if (found == m_Cues.end())
        m_Cues.emplace(cueId, std::make_shared<SUICueInfo>(id, name, intensity, libraryId, libraryName, tempo, tempo2,
                                                           mlm, online, owned, favorite));
    else
        found->second->UpdateCue(name, intensity, libraryId, libraryName, tempo, tempo2, mlm, online, owned, favorite);
    return true;
}

void SUICueLibrary::MarkInCart(SUICueInfo& cue)
{
    if (cue.IsMLM())
        cue.SetIconToMultiLayerInCart();
    else
        cue.SetIconToSingleLayerInCart();
}

void SUICueLibrary::SetCuesInCart(const std::list<long>& cart)
{
    for (auto& entry : m_Cues)
        entry.second->ResetIconType();
    for (const long id : cart)
        if (const auto found = m_Cues.find(id); found != m_Cues.end())
            MarkInCart(*found->second);
}

void SUICueLibrary::SetCueCartStatus(long cueId, const std::list<long>& cart)
{
    if (std::find(cart.begin(), cart.end(), cueId) == cart.end())
        return;
    if (const auto found = m_Cues.find(cueId); found != m_Cues.end())
        MarkInCart(*found->second);
}

SUICueInfoPtr SUICueLibrary::GetCue(long cueId) const
{
    const auto found = m_Cues.find(cueId);
    return found == m_Cues.end() ? SUICueInfoPtr() : found->second;
}

bool SUICueLibrary::GetCuesFromIds(const std::vector<long>& ids, std::vector<SUICueInfoPtr>& cues) const
{
    cues.clear();
    if (ids.empty() || m_Cues.empty())
        return false;
    cues.reserve(ids.size());
    for (const long id : ids)
        if (SUICueInfoPtr cue = GetCue(id))
            cues.push_back(std::move(cue));
    return !cues.empty();
}
