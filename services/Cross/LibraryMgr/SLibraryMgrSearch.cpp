// The music search of SLibraryMgr: scopes, categories and their value lists, the category, free-text and
// like-cue searches, and the search state.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <sqlite3.h>

#include "SLibraryMgr.h"
#include "SStringPak.h"
#include "SUserPrefs.h"

namespace {

// Half-open ranges [low, high) of the buckets; the top bucket of each scale also takes its top (a tempo of
// 300, an intensity of 1000), as TempoToTempoID and IntensityToIntensityID do, and nothing above it. The value
// lists count a value into the bucket whose range holds it and the searches ask for the same range, so both
// agree at every edge.
struct Range {
    double low;
    double high;
    bool withHigh = false; // the range holds its high end too
};
// The position in the table plus one is the bucket id, and each range starts where the one before
// it ends, so no value falls between two buckets. A tempo of exactly 60 gets id 3. Changing the
// number of rows also means changing the texts below and the seen arrays and loop limits in
// GetDistinctTempos and GetDistinctIntensities.
constexpr Range kTempoRanges[] = {{0, 40},    {40, 60},   {60, 80},   {80, 100},  {100, 110},       {110, 120},
                                  {120, 130}, {130, 140}, {140, 160}, {160, 180}, {180, 200}, {200, 300, true}};
constexpr Range kIntensityRanges[] = {{1, 430}, {430, 600}, {600, 675}, {675, 750}, {750, 1000, true}};
// Runs parallel to kTempoRanges. The first entry is null because that label is localized, so it
// must not be turned into a string. The labels show whole numbers but the ranges also hold
// fractions: 119.5 is listed under "110 - 119".
constexpr const char16_t* kTempoTexts[] = {nullptr,      u"40 - 59",   u"60 - 79",   u"80 - 99",
                                           u"100 - 109", u"110 - 119", u"120 - 129", u"130 - 139",
                                           u"140 - 159", u"160 - 179", u"180 - 199", u"> 200"};
constexpr const char16_t* kIntensityTexts[] = {u"+", u"++", u"+++", u"++++", u"+++++"};

// Returns the 1-based id of the range that holds the value, or 0 when none does. An intensity of 0
// gives 0, since that scale starts at 1.
template <size_t N> long BucketOf(const Range (&ranges)[N], double value)
{
    for (size_t i = 0; i < N; ++i)
        if (value >= ranges[i].low && (value < ranges[i].high || (ranges[i].withHigh && value == ranges[i].high)))
            return static_cast<long>(i + 1);
    return 0;
}

// A number as the shortest text that reads back as the same double.
SString ExactText(double value)
{
    // The shortest form of a double needs at most 24 characters, so the buffer cannot run out.
    // to_chars writes no terminating null, which is why the length is taken from the returned
    // pointer.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    return SString::FromUTF8(std::string_view(text, static_cast<size_t>(written.ptr - text)));
}

template <size_t N> void RangeTexts(const Range (&ranges)[N], long id, SString& low, SString& high)
{
    // An unknown id leaves both texts as they were. GetCues passes in empty strings and relies on
    // this to recognize an id without a range.
    if (id < 1 || id > static_cast<long>(N))
        return;
    const Range& range = ranges[id - 1];
    low = ExactText(range.low);
    // The searches take the range as low <= value < high: a range that holds its high end asks for values
    // below the next number after it.
    high = ExactText(range.withHigh ? std::nextafter(range.high, std::numeric_limits<double>::infinity()) : range.high);
}

struct Category {
    eQueryCueType type;
    const char* label;
};

bool Contains(const SNameIdList& list, long id)
{
    return std::any_of(list.begin(), list.end(), [id](const auto& entry) { return entry.second == id; });
}

// Sorts by the displayed text, not the id. The stable sort keeps entries with equal text in their
// incoming order.
void SortByText(SNameIdList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

} // namespace

long SLibraryMgr::TempoBucket(double tempo)
{
    return BucketOf(kTempoRanges, tempo);
}

long SLibraryMgr::IntensityBucket(long intensity)
{
    return BucketOf(kIntensityRanges, static_cast<double>(intensity));
}

// The inverse of TempoBucket, using the same table. Id 3 gives "60" and "80"; id 12 gives "200"
// and "300.00000000000006", so that a tempo of exactly 300 still passes a "less than" test.
void SLibraryMgr::TempoIdToRange(long id, SString& low, SString& high)
{
    RangeTexts(kTempoRanges, id, low, high);
}

void SLibraryMgr::IntensityIdToRange(long id, SString& low, SString& high)
{
    RangeTexts(kIntensityRanges, id, low, high);
}

// Only the three content scopes count. The owned and store scopes may be on or off without
// changing the answer.
bool SLibraryMgr::IsSearchSoundFxOnly(const SCueIdList& scopes)
{
    return SLibSQLDatabase::IsValueInList(scopes, kScopeSoundFx) &&
           !SLibSQLDatabase::IsValueInList(scopes, kScopeProductionMusic) &&
           !SLibSQLDatabase::IsValueInList(scopes, kScopeOtherMusic);
}

// ---------------------------------------------------------------------------------------------------------
// Scopes and categories

void SLibraryMgr::GetScopeValues(std::vector<SStringIDValueContainer>& scopes) const
{
    const SUserPrefs* prefs = SUserPrefs::Get();
    scopes.clear();
    scopes.push_back({Text("MF_SCOPE_OWNED_TITLES"), kScopeOwned, prefs->GetTempestoScopeOwnedTitles()});
    scopes.push_back({Text("MF_SCOPE_STORE"), kScopeStore, prefs->GetTempestoScopeStore()});
    scopes.push_back({Text("MF_SCOPE_ML_MUSIC"), kScopeProductionMusic, prefs->GetTempestoScopeMLMusic()});
    scopes.push_back({Text("MF_SCOPE_SL_MUSIC"), kScopeOtherMusic, prefs->GetTempestoScopeSLMusic()});
    scopes.push_back({Text("MF_SCOPE_SOUND_FX"), kScopeSoundFx, prefs->GetTempestoScopeSoundFx()});
}

// Writes back what GetScopeValues reads, matching entries by id and ignoring their labels. A scope
// absent from the list keeps its stored setting, and an unknown id is skipped.
void SLibraryMgr::SetScopeValues(const std::vector<SStringIDValueContainer>& scopes) const
{
    SUserPrefs* prefs = SUserPrefs::Get();
    for (const SStringIDValueContainer& scope : scopes) {
        switch (scope.id) {
        case kScopeOwned:
            prefs->SetTempestoScopeOwnedTitles(scope.on);
            break;
        case kScopeStore:
            prefs->SetTempestoScopeStore(scope.on);
            break;
        case kScopeProductionMusic:
            prefs->SetTempestoScopeMLMusic(scope.on);
            break;
        case kScopeOtherMusic:
            prefs->SetTempestoScopeSLMusic(scope.on);
            break;
        case kScopeSoundFx:
            prefs->SetTempestoScopeSoundFx(scope.on);
            break;
        default:
            break;
        }
    }
}

// The sound effects flag changes only the style label, which then reads as effect type. A type
// without a label gives an empty string.
SString SLibraryMgr::CategoryLabel(eQueryCueType type, bool soundFxOnly) const
{
    switch (type) {
    case kQueryInstrument:
        return Text("MF_INSTRUMENT_LABEL");
    case kQueryIntensity:
        return Text("MF_INTENSITY_LABEL");
    case kQueryTempo:
        return Text("MF_TEMPO_LABEL");
    case kQueryKeyword:
        return Text("MF_KEYWORD_LABEL");
    case kQueryStyle:
        return Text(soundFxOnly ? "MF_EFFECT_TYPE_LABEL" : "MF_STYLE_LABEL");
    case kQueryLibrary:
        return Text("MF_LIBRARY_LABEL");
    case kQueryComposer:
        return Text("MF_COMPOSER_LABEL");
    case kQueryFavorites:
        return Text("LIBMGR_FAVORITES_AND_NOTES");
    case kQueryReleaseDate:
        return Text("LIBMGR_RELEASE_DATE");
    case kQuerySeries:
        return Text("MF_ALBUM_SERIES_LABEL");
    case kQueryProject:
        return Text("MF_PROJECT_TYPE_LABEL");
    default:
        return SString();
    }
}

// Builds the category menu and returns the type to select in it. For the second search it leaves
// out intensity, tempo, library, favorites or release date when the first search already uses that
// type, and also release date after library. Word and composer categories may be chosen twice.
// Entries are appended, so types should come in empty.
eQueryCueType SLibraryMgr::SearchTypes(const SCueIdList& scopes, eQueryCueType type1, bool second,
                                       SNameIdList& types) const
{
    const bool soundFxOnly = IsSearchSoundFxOnly(scopes);
    const auto offer = [&](eQueryCueType type) { types.emplace_back(CategoryLabel(type, soundFxOnly), type); };
    offer(kQueryStyle);
    if (!soundFxOnly) {
        if (!second || type1 != kQueryIntensity)
            offer(kQueryIntensity);
        if (!second || type1 != kQueryTempo)
            offer(kQueryTempo);
        offer(kQueryInstrument);
    }
    if (!second || type1 != kQueryLibrary)
        offer(kQueryLibrary);
    offer(kQueryKeyword);
    offer(kQueryComposer);
    offer(kQuerySeries);
    offer(kQueryProject);
    if (!second || type1 != kQueryFavorites)
        offer(kQueryFavorites);
    if (!second || (type1 != kQueryReleaseDate && type1 != kQueryLibrary))
        offer(kQueryReleaseDate);
    SortByText(types);

    // These members change inside const methods, so even a const manager carries search state from
    // call to call. The last choice is kept while it is still offered. Otherwise the first entry
    // in sorted order replaces it, for example when tempo was remembered for the second search and
    // is now picked for the first.
    eQueryCueType& remembered = second ? m_Search2Type : m_Search1Type;
    if (!Contains(types, remembered))
        remembered = types.empty() ? kQueryNone : static_cast<eQueryCueType>(types.front().second);
    return remembered;
}

eQueryCueType SLibraryMgr::GetSearch1Types(const SCueIdList& scopes, SNameIdList& types) const
{
    return SearchTypes(scopes, kQueryNone, false, types);
}

eQueryCueType SLibraryMgr::GetSearch2Types(const SCueIdList& scopes, eQueryCueType type1, SNameIdList& types) const
{
    return SearchTypes(scopes, type1, true, types);
}

// ---------------------------------------------------------------------------------------------------------
// Value lists

bool SLibraryMgr::GetSearch1Values(const SCueIdList& cues, eQueryCueType type, SNameIdList& values) const
{
    // Remembered before the query runs, so SearchTypes can offer the type again even if this
    // lookup fails.
    m_Search1Type = type;
    return GetSearchValuesBase(cues, type, 0, values);
}

// Draws the values from the scope list, which GetCues fills when called with kQueryNone as its
// first type. That call has to come first.
bool SLibraryMgr::GetSearch1Values(const STempestoSupport& support, eQueryCueType type, SNameIdList& values) const
{
    return GetSearch1Values(support.GetScopeSubList(), type, values);
}

bool SLibraryMgr::GetSearch2Values(const SCueIdList& cues, eQueryCueType type1, long value1, eQueryCueType type2,
                                   SNameIdList& values) const
{
    m_Search2Type = type2;
    values.clear();
    // Value 0 is the "All" row, which does not narrow the first search. The second list then stays
    // completely empty, without even an "All" row of its own.
    if (value1 == 0)
        return true;
    // The value picked first is removed from the second list only when both searches use the same
    // type. Ids of different types are unrelated, so with different types 0 is passed, which
    // excludes nothing.
    return GetSearchValuesBase(cues, type2, type1 == type2 ? value1 : 0, values);
}

// Uses the cues found by the first search, so GetCues must have filled that list, with kQueryNone
// as its second type, before this is called.
bool SLibraryMgr::GetSearch2Values(const STempestoSupport& support, eQueryCueType type1, long value1,
                                   eQueryCueType type2, SNameIdList& values) const
{
    return GetSearch2Values(support.GetSearch1SubList(), type1, value1, type2, values);
}

bool SLibraryMgr::GetSearchValuesBase(const SCueIdList& cues, eQueryCueType type, long exclude,
                                      SNameIdList& values) const
{
    values.clear();
    // Without cues there is nothing to list, which counts as success; the "All" row is left out as
    // well.
    if (cues.empty())
        return true;
    const SString label = CategoryLabel(type, false);
    bool ok = false;
    switch (type) {
    case kQueryInstrument:
        ok = GetDistinctWords(cues, kWordInstrument, values);
        break;
    case kQueryKeyword:
        ok = GetDistinctWords(cues, kWordKeyOrStyle, values);
        break;
    case kQueryStyle:
        ok = GetDistinctWords(cues, kWordStyle, values);
        break;
    case kQuerySeries:
        ok = GetDistinctWords(cues, kWordSeries, values);
        break;
    case kQueryProject:
        ok = GetDistinctWords(cues, kWordProject, values);
        break;
    case kQueryIntensity:
        ok = GetDistinctIntensities(cues, values);
        break;
    case kQueryTempo:
        ok = GetDistinctTempos(cues, values);
        break;
    case kQueryLibrary:
        ok = GetDistinctLibraries(cues, values);
        break;
    case kQueryComposer:
        ok = GetDistinctContributors(cues, kContributorComposer, values);
        break;
    case kQueryFavorites:
        values = {{Text("LIBMGR_FAVORITES"), 1}, {Text("LIBMGR_WITH_USER_NOTES"), 2}};
        break;
    case kQueryReleaseDate:
        values = {{Text("LIBMGR_PAST_MONTH"), 1},
                  {Text("LIBMGR_PAST_3_MONTHS"), 2},
                  {Text("LIBMGR_PAST_6_MONTHS"), 3},
                  {Text("LIBMGR_PAST_YEAR"), 4}};
        break;
    default:
        break;
    }
    // A query that succeeds but finds no values is reported as false too.
    ok = ok && !values.empty();
    if (ok && exclude != 0)
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [exclude](const auto& entry) { return entry.second == exclude; }),
                     values.end());
    if (type != kQueryFavorites && type != kQueryReleaseDate) {
        // Counted after the exclusion and before the "All" row goes in, so the number covers just
        // the selectable values: 12 keywords with one excluded show as 11. The row is inserted at
        // the front with id 0, which no bucket uses.
        const SString count = SString::Formatted(u"%d %s(s)", static_cast<long>(values.size()), label);
        const SString all =
            m_Strings ? m_Strings->GetString("LIST_ELEMENT_ALL_WITH_COUNT", count) : SString(u"All ") + count;
        values.insert(values.begin(), {all, 0});
    }
    return ok;
}

// Translates each word for display while its id stays the same, so searches do not depend on the
// language. Without a string table the raw word is shown. Sorting has to come last because
// translation and trimming can change the order.
bool SLibraryMgr::GetDistinctWords(const SCueIdList& cues, eWordType kind, SNameIdList& values) const
{
    if (m_Database.QueryWordsForCues(values, kind, cues) != SQLITE_OK)
        return false;
    for (auto& entry : values) {
        SString translated = m_Strings ? m_Strings->GetString(entry.first) : entry.first;
        translated.Trim(u" \t\r\n");
        entry.first = translated;
    }
    SortByText(values);
    return true;
}

// Reduces the intensities of the cues to the buckets that occur among them. Values of 0, 500 and
// 1000 fall into buckets 0, 2 and 5 and give the rows "++" and "+++++".
bool SLibraryMgr::GetDistinctIntensities(const SCueIdList& cues, SNameIdList& values) const
{
    std::vector<long> intensities;
    const long result = m_Database.QueryIntensityForCues(intensities, cues);
    // Slot 0 collects values outside the scale, so the bucket id can be used as an index without a
    // check. The loop below starts at 1 and thereby drops them.
    bool seen[6] = {};
    for (const long intensity : intensities)
        seen[IntensityBucket(intensity)] = true;
    for (long id = 1; id <= 5; ++id)
        if (seen[id])
            values.emplace_back(kIntensityTexts[id - 1], id);
    return result == SQLITE_OK;
}

bool SLibraryMgr::GetDistinctTempos(const SCueIdList& cues, SNameIdList& values) const
{
    std::vector<double> tempos;
    const long result = m_Database.QueryTemposForCues(tempos, cues);
    bool seen[13] = {};
    for (const double tempo : tempos)
        seen[TempoBucket(tempo)] = true;
    // Going through the ids in order lists the tempos from slow to fast. Sorting by text would put
    // "100 - 109" before "40 - 59".
    for (long id = 1; id <= 12; ++id)
        if (seen[id])
            values.emplace_back(id == 1 ? Text("TEXT_TEMPO_LOW") : SString(kTempoTexts[id - 1]), id);
    return result == SQLITE_OK;
}

// Library and contributor entries stay in the order the database returns them; unlike words, they
// are neither translated nor sorted here.
bool SLibraryMgr::GetDistinctLibraries(const SCueIdList& cues, SNameIdList& values) const
{
    return m_Database.QueryLibsForCues(values, cues) == SQLITE_OK;
}

bool SLibraryMgr::GetDistinctContributors(const SCueIdList& cues, eContributorType kind, SNameIdList& values) const
{
    return m_Database.QueryContributorsForCues(values, kind, cues) == SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Searches

bool SLibraryMgr::GetCues(SCueIdList& cues, const SCueIdList& scopes, eQueryCueType type1, long value1,
                          eQueryCueType type2, long value2) const
{
    cues.clear();
    SString low[2];
    SString high[2];
    const eQueryCueType types[2] = {type1, type2};
    const long values[2] = {value1, value2};
    for (int i = 0; i < 2; ++i) {
        if (types[i] == kQueryIntensity)
            IntensityIdToRange(values[i], low[i], high[i]);
        else if (types[i] == kQueryTempo)
            TempoIdToRange(values[i], low[i], high[i]);
        else
            low[i] = SString::Formatted(u"%d", values[i]);
    }
    // A bucket id outside the tables gives no range: nothing can match it.
    for (int i = 0; i < 2; ++i)
        if ((types[i] == kQueryIntensity || types[i] == kQueryTempo) && low[i].IsEmpty())
            return true;
    // Only tempo and intensity have an upper bound. For the other types a null pointer is passed
    // as the high end, and low holds the value itself.
    const bool ranged1 = type1 == kQueryIntensity || type1 == kQueryTempo;
    const bool ranged2 = type2 == kQueryIntensity || type2 == kQueryTempo;
    return m_Database.QueryCuesBy(cues, scopes, type1, &low[0], ranged1 ? &high[0] : nullptr, type2, &low[1],
                                  ranged2 ? &high[1] : nullptr) == SQLITE_OK;
}

// Runs the search and stores its cues at one of three levels: scope, first search or second
// search. Lists below the target level are cleared because they came from the older selection,
// while those above it stay, so their value lists can still be built.
bool SLibraryMgr::GetCues(STempestoSupport& support, const SCueIdList& scopes, eQueryCueType type1, long value1,
                          eQueryCueType type2, long value2) const
{
    // A category search replaces a text search, so the text is dropped. This and the change flag
    // are set ahead of the early returns, which also alter the lists.
    support.SetTextSearch(SString());
    support.SetCueSubChanged(true);
    SCueIdList* target = nullptr;
    if (type1 == kQueryNone) {
        support.GetSearch1SubList().clear();
        support.GetSearch2SubList().clear();
        target = &support.GetScopeSubList();
    } else if (type2 != kQueryNone) {
        // With "All" chosen in the second search its list is emptied and no query runs. The first
        // search's list is left alone.
        if (value2 == 0) {
            support.GetSearch2SubList().clear();
            support.SetSelectedSearch2Value(0);
            return true;
        }
        target = &support.GetSearch2SubList();
    } else {
        support.GetSearch2SubList().clear();
        if (value1 == 0) {
            support.GetSearch1SubList().clear();
            support.SetSelectedSearch1Value(0);
            support.SetSelectedSearch2Value(0);
            return true;
        }
        target = &support.GetSearch1SubList();
    }
    // The selection is stored before the query and stays stored if the query fails.
    support.SetSelectedSearch1Type(type1);
    support.SetSelectedSearch1Value(value1);
    support.SetSelectedSearch2Type(type2);
    support.SetSelectedSearch2Value(value2);
    // The target needs no clearing here, since the called overload starts by emptying it.
    return GetCues(*target, scopes, type1, value1, type2, value2);
}

bool SLibraryMgr::GetCuesFromString(SCueIdList& cues, const SString& text, const SCueIdList& scopes) const
{
    cues.clear();
    return m_Database.QueryCuesByString(cues, text, scopes) == SQLITE_OK;
}

// The hits go into the second search's list, the same place a two-category search puts its result.
// Both selected values and the first list are reset because they no longer describe what is found;
// the scope list is kept.
bool SLibraryMgr::GetCuesFromString(STempestoSupport& support, const SString& text, const SCueIdList& scopes) const
{
    support.SetTextSearch(text);
    support.SetSelectedSearch1Value(0);
    support.SetSelectedSearch2Value(0);
    support.GetSearch1SubList().clear();
    support.GetSearch2SubList().clear();
    support.SetCueSubChanged(true);
    return GetCuesFromString(support.GetSearch2SubList(), text, scopes);
}

bool SLibraryMgr::GetCuesLikeCue(SCueIdList& cues, const SCueIdList& scopes, long cueId) const
{
    return m_Database.QueryCuesLikeCue(cues, scopes, cueId) == SQLITE_OK;
}

bool SLibraryMgr::GetCuesLikeCue(STempestoSupport& support, const SCueIdList& scopes, long cueId) const
{
    support.SetTextSearch(SString());
    support.SetSelectedSearch1Value(0);
    support.SetSelectedSearch2Value(0);
    support.GetSearch1SubList().clear();
    // This also empties the list that the query below fills. It matters here because the
    // GetCuesLikeCue overload called at the end does not clear its list itself, whereas the one
    // for text searches does.
    support.GetSearch2SubList().clear();
    support.SetCueSubChanged(true);
    return GetCuesLikeCue(support.GetSearch2SubList(), scopes, cueId);
}
