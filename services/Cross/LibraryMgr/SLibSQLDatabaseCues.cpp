// The cue queries of SLibSQLDatabase: the category, free-text and like-cue searches, the lookup of a search
// value's id, cue records and the display records of the user interface.
//
// Every text from outside is bound; ids reach statement texts only as formatted integers. Searches return
// cue ids; a cue without a Links row is never found.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "SLibSQLDatabase.h"
#include "SLibSQLText.h"

namespace {

using libsql::LikeLiteral;

constexpr const char* kSearchBase = "SELECT Cues.CueID FROM Cues WHERE 1";

// The order of every search's result: by cue name, cues of one name by id.
constexpr const char* kByName = " ORDER BY Cues.CueName, Cues.CueID;";

// The libraries whose links let a cue into the scope, each a SELECT of LibID. SQLite runs each once per
// statement into a small set, so that a cue costs one look-up of its own links.
constexpr const char* kShownLibraries =
    "SELECT LibID FROM UserLibInfo WHERE IsOwned = 1 UNION SELECT LibID FROM Libs WHERE Hidden = 0";
constexpr const char* kOwnedLibraries = "SELECT LibID FROM UserLibInfo WHERE IsOwned = 1";
constexpr const char* kStoreLibraries = "SELECT LibID FROM UserLibInfo WHERE IsOwned = 0";
constexpr const char* kShownStoreLibraries = "SELECT UserLibInfo.LibID FROM UserLibInfo JOIN Libs ON Libs.LibID = "
                                             "UserLibInfo.LibID WHERE UserLibInfo.IsOwned = 0 AND Libs.Hidden = 0";

// Conditions that one library link (Links.LinkLibID) must meet besides the scope's, each starting with
// " AND ", with their bound values.
struct LinkFilter {
    std::string sql;
    SSQLParams params;
};

// The like-cue search's: a library whose licence is known and not "MM".
constexpr const char* kLicensedLink = " AND Links.LinkLibID IN (SELECT LibID FROM Libs WHERE LicAgree != 'MM')";

// "The cue has a link to one of the libraries (a SELECT of LibID; null for any library) that passes the
// filter." The "+" keeps SQLite from looking the cue's links up once per library of the set.
void AddLinkExists(std::string& sql, SSQLParams& params, const char* libraries, const LinkFilter& filter)
{
    sql += "EXISTS (SELECT 1 FROM Links WHERE Links.LinkCueID = Cues.CueID";
    if (libraries)
        sql += std::string(" AND +Links.LinkLibID IN (") + libraries + ")";
    sql += filter.sql + ")";
    params.insert(params.end(), filter.params.begin(), filter.params.end());
}

std::string UserCue(const char* condition)
{
    return std::string("EXISTS (SELECT 1 FROM UserCueInfo WHERE UserCueInfo.CueID = Cues.CueID AND ") + condition + ")";
}

// The fields of the free-text search. Words and contributors are matched on their own small tables: the
// ids of the matching rows are found once, and a cue matches when one of its links names such a row, so a cue
// stands once per library whatever the number of its words; a contributor with one name only is matched by
// that name.
struct TextField {
    const char* expression;
    const char* prefix; // before the condition of the field's group
    const char* suffix;
};
constexpr TextField kTextFields[] = {
    {"Cues.CueName", "", ""},
    {"Cues.Description", "", ""},
    {"Words.Word",
     "EXISTS (SELECT 1 FROM WordLinks WHERE WordLinks.LinkCueID = Cues.CueID AND WordLinks.LinkWordID IN (SELECT "
     "Words.WordID FROM Words WHERE (",
     ")))"},
    {"TRIM(IFNULL(Contribs.FirstName, '') || ' ' || IFNULL(Contribs.LastName, ''))",
     "EXISTS (SELECT 1 FROM ContribLinks WHERE ContribLinks.LinkCueID = Cues.CueID AND ContribLinks.LinkContribID "
     "IN (SELECT Contribs.ContribID FROM Contribs WHERE (",
     ")))"},
    {"UserCueInfo.UserNotes", "EXISTS (SELECT 1 FROM UserCueInfo WHERE UserCueInfo.CueID = Cues.CueID AND (", "))"},
};

bool IsWordType(eQueryCueType type)
{
    return type == kQueryInstrument || type == kQueryKeyword || type == kQueryStyle || type == kQuerySeries ||
           type == kQueryProject;
}

// The whole text as an integer; false when it is not one.
bool IntegerOf(const SString& text, long long& value)
{
    const std::string utf8 = text.ToUTF8();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(utf8.c_str(), &end, 10);
    return end && *end == '\0';
}

// The whole text as a real number; false when it is not one.
bool RealOf(const SString& text, double& value)
{
    const std::string utf8 = text.ToUTF8();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(utf8.c_str(), &end);
    return end && *end == '\0';
}

// The leading digits of the text from the index; 0 when there are none.
long LeadingNumber(const std::u16string& text, size_t from)
{
    long value = 0;
    for (size_t i = from; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

// The search words: the text split at spaces, each word without the blanks (space, tab, carriage return,
// line feed) and double quotes at its ends, so that a quoted word or phrase finds what its words find; a tab,
// line break or quote inside a word stays part of it.
std::vector<SString> SplitWords(const SString& text)
{
    std::vector<SString> words;
    const std::u16string_view all = text.View();
    constexpr std::u16string_view kBlanks = u" \t\r\n\"";
    size_t from = 0;
    while (from <= all.size()) {
        const size_t space = all.find(u' ', from);
        std::u16string_view word = all.substr(from, space == std::u16string_view::npos ? all.npos : space - from);
        const size_t first = word.find_first_not_of(kBlanks);
        if (first != std::u16string_view::npos) {
            word = word.substr(first, word.find_last_not_of(kBlanks) - first + 1);
            words.emplace_back(word);
        }
        if (space == std::u16string_view::npos)
            break;
        from = space + 1;
    }
    return words;
}

const SString* CueColumn(const SSQLRow& row, const char16_t* column)
{
    const auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
}

bool CueFlag(const SString& text)
{
    return text.GetLongValue() > 0;
}

} // namespace

bool SLibSQLDatabase::IsValueInList(const SCueIdList& scopes, eQueryScopeValue value)
{
    for (const long scope : scopes)
        if (scope == value)
            return true;
    return false;
}

// The scope clauses after " WHERE 1". A cue is in scope when one of its library links passes the link
// clauses (ownership of cue or library, a library that is shown or owned or a cue bought on its own) and the
// link filter; the clauses are split into what the cue alone decides and the sets of libraries that pass,
// which is the same as joining every link and keeping the cues of the links that pass, without the join,
// the duplicates and DISTINCT.
// The clauses on the kind of music, which the cue alone decides.
static void AddKindsToSearch(std::string& sql, const SCueIdList& scopes)
{
    const bool p = SLibSQLDatabase::IsValueInList(scopes, kScopeProductionMusic);
    const bool s = SLibSQLDatabase::IsValueInList(scopes, kScopeOtherMusic);
    const bool x = SLibSQLDatabase::IsValueInList(scopes, kScopeSoundFx);
    if ((p || s || x) && !(p && s && x)) {
        if (x && !p && !s) {
            sql += " AND Cues.Type = 'SFX'";
        } else {
            sql += x ? " AND (Cues.Type = 'Music'" : " AND Cues.Type = 'Music'";
            if (!(p && s))
                sql += p ? " AND Cues.IsMLM = 1" : " AND Cues.IsMLM = 0";
            if (x)
                sql += " OR Cues.Type = 'SFX')";
        }
    }
    if (SLibSQLDatabase::IsValueInList(scopes, kScopeConsumer))
        sql += " AND Cues.IsConsumer = 1";
}

// The condition (in parentheses) that one of the cue's library links passes the scope and the filter.
static void AddScopeLinks(std::string& sql, SSQLParams& params, const SCueIdList& scopes, const LinkFilter& filter)
{
    // A link passes when the cue was bought on its own or its library is owned or not hidden.
    const auto shown = [&] {
        sql += "(";
        AddLinkExists(sql, params, kShownLibraries, filter);
        sql += " OR (" + UserCue("UserCueInfo.IsSingle = 1") + " AND ";
        AddLinkExists(sql, params, nullptr, filter);
        sql += "))";
    };
    const bool owned = SLibSQLDatabase::IsValueInList(scopes, kScopeOwned);
    const bool store = SLibSQLDatabase::IsValueInList(scopes, kScopeStore);
    if (owned && !store) {
        // Owned: an owned cue through a passing link, or any cue through a link to an owned library.
        sql += "((" + UserCue("UserCueInfo.IsOwned = 1") + " AND ";
        shown();
        sql += ") OR ";
        AddLinkExists(sql, params, kOwnedLibraries, filter);
        sql += ")";
    } else if (store && !owned) {
        // Store: a cue not owned, through a library not owned that is shown, or bought on its own.
        sql += "(" + UserCue("UserCueInfo.IsOwned = 0") + " AND (";
        AddLinkExists(sql, params, kShownStoreLibraries, filter);
        sql += " OR (" + UserCue("UserCueInfo.IsSingle = 1") + " AND ";
        AddLinkExists(sql, params, kStoreLibraries, filter);
        sql += ")))";
    } else {
        shown();
    }
}

static void AddWheresToSearch(std::string& sql, SSQLParams& params, const SCueIdList& scopes,
                              const LinkFilter& filter = {})
{
    AddKindsToSearch(sql, scopes);
    sql += " AND ";
    AddScopeLinks(sql, params, scopes, filter);
}

// ---------------------------------------------------------------------------------------------------------
// The cue order: the scope and kind conditions above, read for every cue at once

namespace {

// Which cues of the order a search keeps: the clauses of AddKindsToSearch and AddScopeLinks (without a link
// filter, or with the like-cue search's) as bits of SLibSQLCueOrder.
class OrderFilter {
public:
    OrderFilter(const SCueIdList& scopes, bool licensed)
        : m_P(SLibSQLDatabase::IsValueInList(scopes, kScopeProductionMusic)),
          m_S(SLibSQLDatabase::IsValueInList(scopes, kScopeOtherMusic)),
          m_X(SLibSQLDatabase::IsValueInList(scopes, kScopeSoundFx)),
          m_Consumer(SLibSQLDatabase::IsValueInList(scopes, kScopeConsumer))
    {
        const bool owned = SLibSQLDatabase::IsValueInList(scopes, kScopeOwned);
        const bool store = SLibSQLDatabase::IsValueInList(scopes, kScopeStore);
        if (owned && !store)
            m_Scope = licensed ? SLibSQLCueOrder::kLicensedOwned : SLibSQLCueOrder::kInOwned;
        else if (store && !owned)
            m_Scope = licensed ? SLibSQLCueOrder::kLicensedStore : SLibSQLCueOrder::kInStore;
        else
            m_Scope = licensed ? SLibSQLCueOrder::kLicensedShown : SLibSQLCueOrder::kInShown;
    }

    bool Passes(uint32_t flags) const
    {
        if (!(flags & m_Scope) || (m_Consumer && !(flags & SLibSQLCueOrder::kConsumer)))
            return false;
        if (!(m_P || m_S || m_X) || (m_P && m_S && m_X))
            return true;
        if (m_X && !m_P && !m_S)
            return flags & SLibSQLCueOrder::kSoundFx;
        bool music = flags & SLibSQLCueOrder::kMusic;
        if (!(m_P && m_S))
            music = music && (flags & (m_P ? SLibSQLCueOrder::kMultiLayer : SLibSQLCueOrder::kSingleLayer));
        return music || (m_X && (flags & SLibSQLCueOrder::kSoundFx));
    }

private:
    bool m_P;
    bool m_S;
    bool m_X;
    bool m_Consumer;
    uint32_t m_Scope = 0;
};

// The cues that one criterion asks for: a statement of cue ids with its values, or the cues linked to one
// word or contributor, which the order holds.
struct IdSource {
    std::string sql;
    SSQLParams params;
    const SLibSQLCueOrder::LinkedCues* linked = nullptr;
    long linkedId = 0;
};

} // namespace

SLibSQLCueOrder::Stamp SLibSQLDatabase::CueOrderStamp() const
{
    return {QueryRowCount("PRAGMA data_version", SSQLParams{}), GetTotalChanges()};
}

namespace {

// The libraries of the value lists: owned or not hidden, with their user row.
constexpr const char* kCueOrderListedLibraries = "SELECT Libs.LibID FROM Libs JOIN UserLibInfo ON UserLibInfo.LibID = "
                                                 "Libs.LibID WHERE UserLibInfo.IsOwned = 1 OR Libs.Hidden = 0";

// Every library (of Libs or UserLibInfo) with the sets (SLibSQLCueOrder::eLibrarySet) it belongs to, by id;
// with oneLibrary, the library of the bound id alone.
std::string LibrarySetsStatement(bool oneLibrary)
{
    return std::string("SELECT LibID, IFNULL(LibID IN (") + kShownLibraries + "), 0) + 2 * IFNULL(LibID IN (" +
           kOwnedLibraries + "), 0) + 4 * IFNULL(LibID IN (" + kShownStoreLibraries + "), 0) + 8 * IFNULL(LibID IN (" +
           kStoreLibraries + "), 0) + 16 * IFNULL(LibID IN (SELECT LibID FROM Libs WHERE LicAgree != 'MM'), 0) + " +
           "32 * IFNULL(LibID IN (" + kCueOrderListedLibraries +
           "), 0) FROM (SELECT LibID FROM Libs UNION SELECT LibID FROM UserLibInfo) WHERE typeof(LibID) = 'integer'" +
           (oneLibrary ? " AND LibID = ?" : " ORDER BY LibID");
}

// A cue's own ownership, from the columns CueID, IsSingle = 1, IsOwned = 1, IsOwned = 0.
constexpr const char* kCueOrderOwnership = "SELECT CueID, IsSingle = 1, IsOwned = 1, IsOwned = 0 FROM UserCueInfo";
constexpr unsigned kCueOrderOwnershipWidth = 4;

uint8_t CueOrderOwnBits(const long* row)
{
    return static_cast<uint8_t>((row[1] != 0 ? SLibSQLCueOrder::kOwnSingle : 0) |
                                (row[2] != 0 ? SLibSQLCueOrder::kOwnOwned : 0) |
                                (row[3] != 0 ? SLibSQLCueOrder::kOwnNotOwned : 0));
}

} // namespace

long SLibSQLDatabase::ReadCueOrder() const
{
    const SLibSQLCueOrder::Stamp stamp = CueOrderStamp();
    // An order made from changes that this connection has not committed holds only while they are pending: a
    // rollback would take them back without moving the stamp.
    const bool uncommitted = HasUncommittedChanges();
    const bool trusted = m_CueOrder.IsValid() && !(m_CueOrderUncommitted && !uncommitted);
    if (trusted && m_CueOrder.IsCurrent(stamp))
        return SQLITE_OK;
    m_CueOrderUncommitted = uncommitted;
    if (trusted && UpdateCueOrder(stamp) == SQLITE_OK)
        return SQLITE_OK;
    return ReadWholeCueOrder(stamp);
}

long SLibSQLDatabase::UpdateCueOrder(const SLibSQLCueOrder::Stamp& stamp) const
{
    SLibSQLCueOrder::LogPosition now;
    std::vector<SLibSQLChangeLog::Change> changes;
    if (!m_CueOrder.HasLogPosition() || !m_ChangeLog.ReadPosition(now) ||
        !m_ChangeLog.ReadChanges(m_CueOrder.GetLogPosition(), now, changes))
        return SQLITE_ERROR;
    // Beyond a share of the cues, reading the whole order costs no more.
    if (changes.size() > m_CueOrder.Size() / 8 + 256)
        return SQLITE_ERROR;
    std::vector<long> cues;
    std::vector<long> libraries;
    for (const SLibSQLChangeLog::Change& change : changes)
        (change.library ? libraries : cues).push_back(change.id);
    std::sort(libraries.begin(), libraries.end());
    libraries.erase(std::unique(libraries.begin(), libraries.end()), libraries.end());
    std::sort(cues.begin(), cues.end());
    cues.erase(std::unique(cues.begin(), cues.end()), cues.end());

    // A library's sets, and the cues linked to it.
    const std::string setsStatement = LibrarySetsStatement(true);
    std::vector<int32_t> ranks;
    for (const long library : libraries) {
        std::vector<long> sets;
        long result = ExecuteColumns(setsStatement.c_str(), {static_cast<long long>(library)}, sets, 2);
        if (result != SQLITE_OK)
            return result;
        m_CueOrder.SetLibrarySets(library, sets.size() == 2 ? static_cast<uint32_t>(sets[1]) : 0);
        std::vector<long> linked;
        result =
            Execute("SELECT LinkCueID FROM Links WHERE LinkLibID = ?", {static_cast<long long>(library)}, linked, 0);
        if (result != SQLITE_OK)
            return result;
        for (const long cue : linked)
            if (const int32_t rank = m_CueOrder.RankOf(cue); rank >= 0)
                ranks.push_back(rank);
    }
    // The cues' own ownership; a cue without its user row has none.
    if (!cues.empty()) {
        std::string list;
        for (const long cue : cues) {
            list += (list.empty() ? "" : ",") + std::to_string(cue);
            if (const int32_t rank = m_CueOrder.RankOf(cue); rank >= 0) {
                m_CueOrder.SetOwnAt(rank, 0);
                ranks.push_back(rank);
            }
        }
        std::vector<long> rows;
        const long result = ExecuteColumns((std::string(kCueOrderOwnership) + " WHERE CueID IN (" + list + ")").c_str(),
                                           SSQLParams{}, rows, kCueOrderOwnershipWidth);
        if (result != SQLITE_OK)
            return result;
        for (size_t at = 0; at + kCueOrderOwnershipWidth <= rows.size(); at += kCueOrderOwnershipWidth)
            if (const int32_t rank = m_CueOrder.RankOf(rows[at]); rank >= 0)
                m_CueOrder.SetOwnAt(rank, CueOrderOwnBits(&rows[at]));
    }
    for (const int32_t rank : ranks)
        m_CueOrder.SetFlagsAt(rank,
                              (m_CueOrder.FlagsAt(rank) & ~SLibSQLCueOrder::kScopeFlags) | m_CueOrder.ScopeFlags(rank));
    m_CueOrder.SetLogPosition(now);
    m_CueOrder.Restamp(stamp);
    m_CueOrder.CountUpdate();
    return SQLITE_OK;
}

long SLibSQLDatabase::ReadWholeCueOrder(const SLibSQLCueOrder::Stamp& stamp) const
{
    m_CueOrder.Clear();
    // Where the change log stands, read first: a change after it shows as a change at the next search.
    SLibSQLCueOrder::LogPosition position;
    const bool logged = m_ChangeLog.ReadPosition(position);
    // Each table is read on its own, in the order of its own key or of an index, and the rows are joined
    // here by the places of their cues: no look-up of another table's row per cue.
    // The cues in the order of the results (the index of names holds it).
    std::vector<long> ids;
    long result = Execute("SELECT CueID FROM Cues ORDER BY CueName, CueID", SSQLParams{}, ids, 0);
    // Per cue: the kind conditions, and whether its name and description are NULL or texts of single-byte
    // characters without NUL (the length in characters, which stops at a NUL, equals the length in bytes).
    constexpr unsigned kCueColumns = 7;
    std::vector<long> cues;
    if (result == SQLITE_OK)
        result = ExecuteColumns("SELECT CueID, Type = 'Music', Type = 'SFX', IsMLM = 1, IsMLM = 0, IsConsumer = 1, "
                                "(CueName IS NULL OR typeof(CueName) = 'text' AND length(CAST(CueName AS BLOB)) = "
                                "length(CueName)) AND (Description IS NULL OR typeof(Description) = 'text' AND "
                                "length(CAST(Description AS BLOB)) = length(Description)) FROM Cues",
                                SSQLParams{}, cues, kCueColumns);
    // Per cue: the high tempo (none when NULL or empty) and the intensity as the value lists read them (a
    // whole number; none when NULL).
    constexpr unsigned kValueColumns = 3;
    std::vector<double> values;
    if (result == SQLITE_OK)
        result = ExecuteReals("SELECT CueID, NULLIF(Tempo2, ''), CASE WHEN Intensity IS NULL THEN NULL ELSE "
                              "CAST(Intensity AS INTEGER) END FROM Cues",
                              SSQLParams{}, values, kValueColumns);
    // The cue's own ownership.
    std::vector<long> users;
    if (result == SQLITE_OK)
        result = ExecuteColumns(kCueOrderOwnership, SSQLParams{}, users, kCueOrderOwnershipWidth);
    std::vector<long> libraries;
    if (result == SQLITE_OK)
        result = ExecuteColumns(LibrarySetsStatement(false).c_str(), SSQLParams{}, libraries, 2);
    // Every link of a cue: the cue, and the library when the link names one by an integer id.
    std::vector<long> links;
    if (result == SQLITE_OK)
        result = ExecuteColumns("SELECT LinkCueID, typeof(LinkLibID) = 'integer', LinkLibID FROM Links WHERE "
                                "LinkCueID IS NOT NULL",
                                SSQLParams{}, links, 3);
    // The cues of each word and contributor, read from the indexes of the ids; a row counts when it names
    // the word or contributor by an integer id (the only kind that equals one) and names a cue.
    std::vector<long> words;
    if (result == SQLITE_OK)
        result = ExecuteColumns("SELECT LinkWordID, LinkCueID, typeof(LinkWordID) = 'integer' AND LinkCueID IS NOT "
                                "NULL FROM WordLinks ORDER BY LinkWordID",
                                SSQLParams{}, words, 3);
    std::vector<long> contributors;
    if (result == SQLITE_OK)
        result = ExecuteColumns("SELECT LinkContribID, LinkCueID, typeof(LinkContribID) = 'integer' AND LinkCueID IS "
                                "NOT NULL FROM ContribLinks ORDER BY LinkContribID",
                                SSQLParams{}, contributors, 3);
    if (result != SQLITE_OK)
        return result;

    const size_t count = ids.size();
    m_CueOrder.Assign(std::move(ids), std::vector<uint32_t>(count, 0), stamp);
    for (size_t at = 0; at + kCueColumns <= cues.size(); at += kCueColumns) {
        const long* row = &cues[at];
        const int32_t rank = m_CueOrder.RankOf(row[0]);
        if (rank < 0)
            continue;
        uint32_t cue = 0;
        for (unsigned kind = 0; kind < 5; ++kind)
            if (row[1 + kind] != 0)
                cue |= 1u << kind;
        if (row[6] != 0)
            cue |= SLibSQLCueOrder::kAsciiText;
        m_CueOrder.SetFlagsAt(rank, cue);
    }
    std::vector<double> tempos(count, std::numeric_limits<double>::quiet_NaN());
    std::vector<long> intensities(count, SLibSQLCueOrder::kNoIntensity);
    for (size_t at = 0; at + kValueColumns <= values.size(); at += kValueColumns) {
        const int32_t rank = m_CueOrder.RankOf(static_cast<long>(values[at]));
        if (rank < 0)
            continue;
        tempos[static_cast<size_t>(rank)] = values[at + 1];
        if (!std::isnan(values[at + 2]))
            intensities[static_cast<size_t>(rank)] = static_cast<long>(values[at + 2]);
    }
    m_CueOrder.AssignValues(std::move(tempos), std::move(intensities));
    std::vector<uint8_t> own(count, 0);
    for (size_t at = 0; at + kCueOrderOwnershipWidth <= users.size(); at += kCueOrderOwnershipWidth)
        if (const int32_t rank = m_CueOrder.RankOf(users[at]); rank >= 0)
            own[static_cast<size_t>(rank)] = CueOrderOwnBits(&users[at]);
    // The links of each cue by place, its libraries one after the other.
    std::vector<uint32_t> linkStart(count + 1, 0);
    for (size_t at = 0; at + 3 <= links.size(); at += 3)
        if (const int32_t rank = m_CueOrder.RankOf(links[at]); rank >= 0)
            ++linkStart[static_cast<size_t>(rank) + 1];
    for (size_t rank = 0; rank < count; ++rank)
        linkStart[rank + 1] += linkStart[rank];
    std::vector<long> linked(linkStart.back());
    std::vector<uint32_t> filled(linkStart.begin(), linkStart.end() - 1);
    for (size_t at = 0; at + 3 <= links.size(); at += 3)
        if (const int32_t rank = m_CueOrder.RankOf(links[at]); rank >= 0)
            linked[filled[static_cast<size_t>(rank)]++] =
                links[at + 1] != 0 ? links[at + 2] : SLibSQLCueOrder::kNoLibrary;
    std::vector<std::pair<long, uint32_t>> sets;
    sets.reserve(libraries.size() / 2);
    for (size_t at = 0; at + 2 <= libraries.size(); at += 2)
        sets.emplace_back(libraries[at], static_cast<uint32_t>(libraries[at + 1]));
    m_CueOrder.AssignOwnership(std::move(own), std::move(linkStart), std::move(linked), std::move(sets));
    for (int32_t rank = 0; rank < static_cast<int32_t>(count); ++rank)
        m_CueOrder.SetFlagsAt(rank, m_CueOrder.FlagsAt(rank) | m_CueOrder.ScopeFlags(rank));
    m_CueOrder.WordCues().Assign(m_CueOrder, words);
    m_CueOrder.ContributorCues().Assign(m_CueOrder, contributors);
    if (logged)
        m_CueOrder.SetLogPosition(position);
    return SQLITE_OK;
}

long SLibSQLDatabase::PrepareSearches() const
{
    if (!m_CueOrderEnabled || !IsDatabaseOpen())
        return SQLITE_OK;
    SStDatabaseTransaction reading(this);
    return ReadCueOrder();
}

const SLibSQLCueOrder* SLibSQLDatabase::CurrentCueOrder() const
{
    if (!m_CueOrderEnabled || !IsDatabaseOpen() || ReadCueOrder() != SQLITE_OK)
        return nullptr;
    return &m_CueOrder;
}

// Marks the cues of the source for which keep(rank) is true.
template <typename Keep>
static long AddSource(const SSQLDatabase& db, SLibSQLCueOrder::Selection& into, const IdSource& source, Keep&& keep)
{
    if (source.linked) {
        into.AddRanks(source.linked->CuesOf(source.linkedId), keep);
        return SQLITE_OK;
    }
    std::vector<long> ids;
    const long result = db.Execute(source.sql.c_str(), source.params, ids, 0);
    if (result == SQLITE_OK)
        into.Add(ids, keep);
    return result;
}

// The cues of the sources that the filter keeps, in the order: with two sources, those in both.
static long SearchInOrder(const SSQLDatabase& db, SCueIdList& ids, const SLibSQLCueOrder& order,
                          const OrderFilter& filter, const std::vector<IdSource>& sources)
{
    const auto keep = [&](int32_t rank) { return filter.Passes(order.FlagsAt(rank)); };
    SLibSQLCueOrder::Selection found(order);
    long result = SQLITE_OK;
    if (sources.empty()) {
        found.AddAll(keep);
    } else if (sources.size() == 1) {
        result = AddSource(db, found, sources[0], keep);
    } else {
        SLibSQLCueOrder::Selection both(order);
        result = AddSource(db, both, sources[0], keep);
        if (result == SQLITE_OK)
            result = AddSource(db, found, sources[1], [&](int32_t rank) { return both.Has(rank); });
    }
    if (result == SQLITE_OK)
        found.AppendIds(ids);
    return result;
}

// The statement of the cue ids that one criterion asks for, reading the indexes rather than the cue rows
// where it can (none for a criterion that asks nothing). Criteria on the library link are not given here.
static void AddCriterionSource(std::vector<IdSource>& sources, const SLibSQLCueOrder& order, eQueryCueType type,
                               const SString* low, const SString* high)
{
    const bool words = IsWordType(type);
    if (!low) {
        if (words)
            sources.push_back({"SELECT Cues.CueID FROM Cues WHERE EXISTS (SELECT 1 FROM WordLinks WHERE "
                               "WordLinks.LinkCueID = Cues.CueID)",
                               {}});
        else if (type == kQueryComposer)
            sources.push_back({"SELECT Cues.CueID FROM Cues WHERE EXISTS (SELECT 1 FROM ContribLinks WHERE "
                               "ContribLinks.LinkCueID = Cues.CueID)",
                               {}});
        return;
    }
    long long id = 0;
    double from = 0.0;
    double to = 0.0;
    if (words && IntegerOf(*low, id)) {
        sources.push_back({{}, {}, &order.WordCues(), static_cast<long>(id)});
    } else if (type == kQueryComposer && IntegerOf(*low, id)) {
        sources.push_back({{}, {}, &order.ContributorCues(), static_cast<long>(id)});
    } else if (type == kQueryCueId && IntegerOf(*low, id)) {
        sources.push_back({"SELECT CueID FROM Cues WHERE CueID = ?", {id}});
    } else if ((type == kQueryTempo || type == kQueryIntensity) && RealOf(*low, from)) {
        const std::string column = type == kQueryTempo ? "Tempo2" : "Intensity";
        IdSource source{"SELECT CueID FROM Cues WHERE " + column + " >= ?", {from}};
        if (high && !high->IsEmpty() && RealOf(*high, to)) {
            source.sql += " AND " + column + " < ?";
            source.params.emplace_back(to);
        }
        sources.push_back(std::move(source));
    } else if (type == kQueryFavorites && low->GetLongValue() == 1) {
        sources.push_back({"SELECT CueID FROM UserCueInfo WHERE IsFavorite = 1", {}});
    } else if (type == kQueryFavorites && low->GetLongValue() == 2) {
        sources.push_back({"SELECT CueID FROM UserCueInfo WHERE UserNotes != ''", {}});
    }
}

// One criterion's clause: a condition on the cue, or (library, release date) a condition on the library link
// through which the cue is in scope. A word or composer criterion without a value asks for a cue with any
// word or composer. False when the value texts are not numbers of the kind.
static bool AddToQueryString(std::string& sql, SSQLParams& params, LinkFilter& filter, eQueryCueType type,
                             const SString* low, const SString* high)
{
    const bool words = IsWordType(type);
    if (!low) {
        if (words)
            sql += " AND EXISTS (SELECT 1 FROM WordLinks WHERE WordLinks.LinkCueID = Cues.CueID)";
        else if (type == kQueryComposer)
            sql += " AND EXISTS (SELECT 1 FROM ContribLinks WHERE ContribLinks.LinkCueID = Cues.CueID)";
        return true;
    }
    long long id = 0;
    double from = 0.0;
    double to = 0.0;
    switch (type) {
    case kQueryInstrument:
    case kQueryKeyword:
    case kQueryStyle:
    case kQuerySeries:
    case kQueryProject:
        if (!IntegerOf(*low, id))
            return false;
        sql += " AND Cues.CueID IN (SELECT LinkCueID FROM WordLinks WHERE LinkWordID = ?)";
        params.emplace_back(id);
        return true;
    case kQueryLibrary:
        if (!IntegerOf(*low, id))
            return false;
        // The cues of the library lead the search; the filter asks that the cue be in scope through it.
        sql += " AND Cues.CueID IN (SELECT LinkCueID FROM Links WHERE LinkLibID = ?)";
        params.emplace_back(id);
        filter.sql += " AND Links.LinkLibID = ?";
        filter.params.emplace_back(id);
        return true;
    case kQueryComposer:
        if (!IntegerOf(*low, id))
            return false;
        sql += " AND Cues.CueID IN (SELECT LinkCueID FROM ContribLinks WHERE LinkContribID = ?)";
        params.emplace_back(id);
        return true;
    case kQueryCueId:
        if (!IntegerOf(*low, id))
            return false;
        sql += " AND Cues.CueID = ?";
        params.emplace_back(id);
        return true;
    case kQueryIntensity:
    case kQueryTempo: {
        const char* column = type == kQueryTempo ? "Cues.Tempo2" : "Cues.Intensity";
        if (!RealOf(*low, from))
            return false;
        sql += std::string(" AND ") + column + " >= ?";
        params.emplace_back(from);
        if (high && !high->IsEmpty()) {
            if (!RealOf(*high, to))
                return false;
            sql += std::string(" AND ") + column + " < ?";
            params.emplace_back(to);
        }
        return true;
    }
    case kQueryFavorites:
        if (low->GetLongValue() == 1)
            sql += " AND " + UserCue("UserCueInfo.IsFavorite = 1");
        else if (low->GetLongValue() == 2)
            sql += " AND " + UserCue("UserCueInfo.UserNotes != ''");
        return true;
    case kQueryReleaseDate: {
        static constexpr long kMonths[] = {1, 3, 6, 12};
        const long value = low->GetLongValue();
        const long months = value >= 1 && value <= 4 ? kMonths[value - 1] : 999;
        filter.sql += " AND Links.LinkLibID IN (SELECT LibID FROM Libs WHERE ReleaseDate > DATE('now', '-" +
                      std::to_string(months) + " months'))";
        return true;
    }
    default:
        return true;
    }
}

long SLibSQLDatabase::QueryCuesBy(SCueIdList& ids, const SCueIdList& scopes, eQueryCueType type1,
                                  const SString* value1a, const SString* value1b, eQueryCueType type2,
                                  const SString* value2a, const SString* value2b) const
{
    ids.clear();
    std::string sql = kSearchBase;
    SSQLParams params;
    LinkFilter filter;
    if (!AddToQueryString(sql, params, filter, type1, value1a, value1b) ||
        !AddToQueryString(sql, params, filter, type2, value2a, value2b))
        return SQLITE_MISMATCH;
    SStDatabaseTransaction reading(this);
    // Criteria on the library link (library, release date) ask which link lets the cue in: one statement.
    const SLibSQLCueOrder* order = filter.sql.empty() ? CurrentCueOrder() : nullptr;
    if (order) {
        std::vector<IdSource> sources;
        AddCriterionSource(sources, *order, type1, value1a, value1b);
        AddCriterionSource(sources, *order, type2, value2a, value2b);
        const long result = SearchInOrder(*this, ids, *order, OrderFilter(scopes, false), sources);
        if (result != SQLITE_OK)
            ids.clear();
        return result;
    }
    AddWheresToSearch(sql, params, scopes, filter);
    sql += kByName;
    const long result = Execute(sql.c_str(), params, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

// The free-text conditions: each field's group of words (joined by the word joiner), the groups joined by the
// field joiner.
static void AddTextConditions(std::string& sql, SSQLParams& all, const std::vector<SString>& words,
                              const SCueIdList& scopes, const char* fieldJoiner, const char* wordJoiner, bool useIndex)
{
    // The fields of the cue itself, as one condition.
    const auto group = [&](std::string& out, SSQLParams& params, const char* expression) {
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                out += std::string(" ") + wordJoiner + " ";
            out += std::string(expression) + " LIKE ? ESCAPE '\\'";
            params.emplace_back(u"%" + LikeLiteral(words[i]) + u"%");
        }
    };
    std::string condition;
    SSQLParams params;
    for (const TextField& field : kTextFields) {
        if (!condition.empty())
            condition += std::string(" ") + fieldJoiner + " ";
        condition += std::string("(") + field.prefix;
        group(condition, params, field.expression);
        condition += std::string(field.suffix) + ")";
    }
    // The library name is a field of the link through which the cue is in scope.
    LinkFilter libraryName;
    libraryName.sql = " AND Links.LinkLibID IN (SELECT LibID FROM Libs WHERE ";
    group(libraryName.sql, libraryName.params, "LibName");
    libraryName.sql += ")";

    // The text index narrows the cues to those that may match; the conditions decide.
    std::string candidates;
    if (useIndex && SLibSQLTextIndex::AddCandidates(candidates, all, words, std::string_view(wordJoiner) == "AND"))
        sql += " AND Cues.CueID IN (" + candidates + ")";
    all.insert(all.end(), params.begin(), params.end());
    AddKindsToSearch(sql, scopes);
    if (std::string_view(fieldJoiner) == "AND") {
        // Every field: the cue's own, and the name of a library through which it is in scope.
        sql += " AND (" + condition + ") AND ";
        AddScopeLinks(sql, all, scopes, libraryName);
    } else {
        // Any field: one of the cue's own while it is in scope at all, or the name of a library through which
        // it is in scope.
        sql += " AND (((" + condition + ") AND ";
        AddScopeLinks(sql, all, scopes, {});
        sql += ") OR ";
        AddScopeLinks(sql, all, scopes, libraryName);
        sql += ")";
    }
}

// The free text with any field (the field joiner OR) through the cue order: the cues of each field's
// matches, found on that field's own table (a word or contributor row once, then its cues from the order),
// kept when the scope lets them in; and the cues in scope through a library whose name matches.
static long TextSearchInOrder(const SSQLDatabase& db, SCueIdList& ids, const SLibSQLCueOrder& order,
                              const std::vector<SString>& words, const SCueIdList& scopes, const char* wordJoiner,
                              bool useIndex)
{
    const bool allWords = std::string_view(wordJoiner) == "AND";
    std::string cuesMatch;
    std::string othersMatch;
    const bool indexed = useIndex && SLibSQLTextIndex::MatchExpressions(words, allWords, cuesMatch, othersMatch);
    SSQLParams params;
    const auto group = [&](std::string& out, const char* expression) {
        out += "(";
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                out += std::string(" ") + wordJoiner + " ";
            out += std::string(expression) + " LIKE ? ESCAPE '\\'";
            params.emplace_back(u"%" + LikeLiteral(words[i]) + u"%");
        }
        out += ")";
    };
    // "key IN (SELECT rowid FROM index WHERE index MATCH ?) AND " when the index narrows the rows.
    const auto narrow = [&](std::string& out, const char* key, const char* index, const std::string& match) {
        if (!indexed)
            return;
        out += std::string(key) + " IN (SELECT rowid FROM " + index + " WHERE " + index + " MATCH ?) AND ";
        params.emplace_back(match);
    };
    // The cue index's rows that may match. All words in one field are looked up field by field: one
    // expression with both column filters reads every word's trigrams again for each, and does not stop
    // at a word that no cue holds.
    const auto cueMatches = [&](std::string& out) {
        out += "SELECT rowid FROM CuesText WHERE CuesText MATCH ?";
        if (!allWords) {
            params.emplace_back(cuesMatch);
            return;
        }
        out += " UNION ALL SELECT rowid FROM CuesText WHERE CuesText MATCH ?";
        params.emplace_back("{CueName} : (" + othersMatch + ")");
        params.emplace_back("{Description} : (" + othersMatch + ")");
    };
    // The cue's name and description.
    const auto cueFields = [&](std::string& out) {
        out += "(";
        group(out, "Cues.CueName");
        out += " OR ";
        group(out, "Cues.Description");
        out += ")";
    };
    // When the index looked every word up and all are of printable ASCII characters, its matches in cues
    // whose texts are of single-byte characters alone need no LIKE: only the others are read.
    bool exact = indexed;
    for (const SString& word : words)
        exact = exact && word.Length() >= SLibSQLTextIndex::kShortestWord &&
                std::all_of(word.View().begin(), word.View().end(), [](char16_t c) { return c >= u' ' && c <= u'~'; });
    std::vector<long> cueFieldCues;
    std::string sql;
    long result = SQLITE_OK;
    if (exact) {
        std::vector<long> matches;
        cueMatches(sql);
        result = db.Execute(sql.c_str(), params, matches, 0);
        if (result != SQLITE_OK)
            return result;
        params.clear();
        std::string others;
        for (const long id : matches) {
            const int32_t rank = order.RankOf(id);
            if (rank >= 0 && (order.FlagsAt(rank) & SLibSQLCueOrder::kAsciiText))
                cueFieldCues.push_back(id);
            else if (rank >= 0)
                others += (others.empty() ? "" : ",") + std::to_string(id);
        }
        if (!others.empty()) {
            sql = "SELECT Cues.CueID FROM Cues WHERE Cues.CueID IN (" + others + ") AND ";
            cueFields(sql);
            result = db.Execute(sql.c_str(), params, cueFieldCues, 0);
            if (result != SQLITE_OK)
                return result;
        }
    } else {
        sql = "SELECT Cues.CueID FROM Cues WHERE ";
        if (indexed) {
            sql += "Cues.CueID IN (";
            cueMatches(sql);
            sql += ") AND ";
        }
        cueFields(sql);
        result = db.Execute(sql.c_str(), params, cueFieldCues, 0);
        if (result != SQLITE_OK)
            return result;
    }
    // The words, contributors and notes that match, each row once; one statement each (SQLite plans the
    // look-ups in the text index slower inside one compound statement).
    const auto matching = [&](std::vector<long>& found, const char* select, const char* key, const char* index,
                              const char* expression) {
        params.clear();
        sql = std::string(select) + " WHERE ";
        narrow(sql, key, index, othersMatch);
        group(sql, expression);
        return db.Execute(sql.c_str(), params, found, 0);
    };
    std::vector<long> matchingWords;
    std::vector<long> matchingContributors;
    std::vector<long> notes;
    result = matching(matchingWords, "SELECT Words.WordID FROM Words", "Words.WordID", "WordsText", "Words.Word");
    if (result == SQLITE_OK)
        result = matching(matchingContributors, "SELECT Contribs.ContribID FROM Contribs", "Contribs.ContribID",
                          "ContribsText", kTextFields[3].expression);
    if (result == SQLITE_OK)
        result = matching(notes, "SELECT UserCueInfo.CueID FROM UserCueInfo", "UserCueInfo.CueID", "UserNotesText",
                          "UserCueInfo.UserNotes");
    if (result != SQLITE_OK)
        return result;

    // The library name is a field of the link through which the cue is in scope.
    LinkFilter libraryName;
    params.clear();
    libraryName.sql = " AND Links.LinkLibID IN (SELECT LibID FROM Libs WHERE ";
    group(libraryName.sql, "LibName");
    libraryName.sql += ")";
    libraryName.params = params;
    params.clear();
    sql = kSearchBase;
    sql += " AND Cues.CueID IN (SELECT LinkCueID FROM Links WHERE Links.LinkLibID IN (SELECT LibID FROM Libs WHERE ";
    group(sql, "LibName");
    sql += "))";
    AddWheresToSearch(sql, params, scopes, libraryName);
    std::vector<long> libraryCues;
    result = db.Execute(sql.c_str(), params, libraryCues, 0);
    if (result != SQLITE_OK)
        return result;

    const OrderFilter filter(scopes, false);
    const auto keep = [&](int32_t rank) { return filter.Passes(order.FlagsAt(rank)); };
    SLibSQLCueOrder::Selection found(order);
    found.Add(cueFieldCues, keep);
    for (const long word : matchingWords)
        found.AddRanks(order.WordCues().CuesOf(word), keep);
    for (const long contributor : matchingContributors)
        found.AddRanks(order.ContributorCues().CuesOf(contributor), keep);
    found.Add(notes, keep);
    found.Add(libraryCues, [](int32_t) { return true; });
    found.AppendIds(ids);
    return SQLITE_OK;
}

long SLibSQLDatabase::QueryCuesByString(SCueIdList& ids, const SString& text, const SCueIdList& scopes) const
{
    SStDatabaseTransaction reading(this);
    const long result = QueryCuesByString(ids, text, scopes, "OR", "AND");
    if (result != SQLITE_OK || !ids.empty())
        return result;
    return QueryCuesByString(ids, text, scopes, "OR", "OR");
}

long SLibSQLDatabase::QueryCuesByCode(SCueIdList& ids, const SString& upper, const SCueIdList& scopes,
                                      bool& isCode) const
{
    const std::u16string& u = upper.Str();
    isCode = false;
    if (u.empty())
        return SQLITE_OK;
    // The number may stand apart from its letter: the search panel's tap
    // text reads "T 115-125, Tap = 120".
    size_t first = 1;
    while (first < u.size() && u[first] == u' ')
        ++first;
    const long n = LeadingNumber(u, first);
    const char16_t code = u[0];
    if (n <= 0 || (code != u'T' && code != u'I' && code != u'L' && code != u'C' && code != u'Q'))
        return SQLITE_OK;
    isCode = true;
    if (code == u'L')
        return QueryCuesLikeCue(ids, scopes, n);

    const size_t dash = u.find(u'-');
    const long m = dash != std::u16string::npos && dash > 0 ? LeadingNumber(u, dash + 1) : n;
    std::string condition;
    SSQLParams params;
    if (code == u'T') {
        // A typed tempo is a whole number of beats: T120 finds the tempos that round to 120 (119.5 up to, not
        // including, 120.5), T100-130 those from 99.5 below 130.5; an open end stops at 999.
        const long high = m > 0 ? m : 999;
        condition = " AND Cues.Tempo2 >= ? AND Cues.Tempo2 < ?";
        params = {static_cast<double>(n) - 0.5, static_cast<double>(high) + 0.5};
    } else if (code == u'I') {
        // Intensities are whole numbers on the scale up to 1000: I750- stops at 1000.
        const long high = m > 0 ? m : 1000;
        condition = " AND Cues.Intensity >= ? AND Cues.Intensity <= ?";
        params = {static_cast<long long>(n), static_cast<long long>(high)};
    } else {
        condition = " AND Cues.CueID = ?";
        params = {static_cast<long long>(n)};
    }
    if (const SLibSQLCueOrder* order = CurrentCueOrder()) {
        // The condition alone reads the index of its column.
        const long result = SearchInOrder(*this, ids, *order, OrderFilter(scopes, false),
                                          {{"SELECT Cues.CueID FROM Cues WHERE 1" + condition, params}});
        if (result != SQLITE_OK)
            ids.clear();
        return result;
    }
    std::string sql = kSearchBase + condition;
    AddWheresToSearch(sql, params, scopes);
    sql += kByName;
    const long result = Execute(sql.c_str(), params, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

long SLibSQLDatabase::QueryCuesByString(SCueIdList& ids, const SString& text, const SCueIdList& scopes,
                                        const char* fieldJoiner, const char* wordJoiner) const
{
    ids.clear();
    SString upper = text;
    upper.MakeUpper();
    bool isCode = false;
    const long codeResult = QueryCuesByCode(ids, upper, scopes, isCode);
    if (isCode)
        return codeResult;

    const std::vector<SString> words = SplitWords(upper);
    if (const SLibSQLCueOrder* order = std::string_view(fieldJoiner) == "OR" ? CurrentCueOrder() : nullptr) {
        const long result = words.empty()
                                ? SearchInOrder(*this, ids, *order, OrderFilter(scopes, false), {})
                                : TextSearchInOrder(*this, ids, *order, words, scopes, wordJoiner, m_TextIndexReady);
        if (result != SQLITE_OK)
            ids.clear();
        return result;
    }
    std::string sql = kSearchBase;
    SSQLParams all;
    if (words.empty())
        AddWheresToSearch(sql, all, scopes);
    else
        AddTextConditions(sql, all, words, scopes, fieldJoiner, wordJoiner, m_TextIndexReady);
    sql += kByName;
    const long result = Execute(sql.c_str(), all, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

long SLibSQLDatabase::QueryCuesLikeCue(SCueIdList& ids, const SCueIdList& scopes, long cueId) const
{
    ids.clear();
    SStDatabaseTransaction reading(this);
    if (const SLibSQLCueOrder* order = CurrentCueOrder()) {
        // The cue's words; the cues of each, counted per cue (a word once per cue: links are unique).
        std::vector<long> words;
        const long result = Execute("SELECT DISTINCT LinkWordID FROM WordLinks WHERE LinkCueID = ? AND "
                                    "typeof(LinkWordID) = 'integer'",
                                    SSQLParams{static_cast<long long>(cueId)}, words, 0);
        if (result != SQLITE_OK)
            return result;
        std::vector<uint32_t> shared(order->Size(), 0);
        std::vector<int32_t> similar;
        for (const long word : words)
            for (const int32_t rank : order->WordCues().CuesOf(word))
                if (++shared[static_cast<size_t>(rank)] == 6)
                    similar.push_back(rank);
        const OrderFilter filter(scopes, true);
        std::erase_if(similar, [&](int32_t rank) { return !filter.Passes(order->FlagsAt(rank)); });
        // Most shared words first, then in the order of names.
        std::sort(similar.begin(), similar.end(), [&](int32_t a, int32_t b) {
            const uint32_t sa = shared[static_cast<size_t>(a)];
            const uint32_t sb = shared[static_cast<size_t>(b)];
            return sa != sb ? sa > sb : a < b;
        });
        for (const int32_t rank : similar)
            ids.push_back(order->IdAt(rank));
        return SQLITE_OK;
    }
    // The shared words are counted on WordLinks alone (each word of a cue once, whatever the number of its
    // libraries); the few cues above five are then checked against the scope, through a library whose licence
    // is known and not "MM". Grouping by the expression +LinkCueID keeps SQLite from walking all of WordLinks
    // in cue order: it reads the cues of each word from the index WordLinksWordCue.
    std::string sql = "SELECT Cues.CueID FROM (SELECT LinkCueID, COUNT(*) AS Shared FROM WordLinks WHERE LinkWordID "
                      "IN (SELECT LinkWordID FROM WordLinks WHERE LinkCueID = ?) GROUP BY +LinkCueID HAVING COUNT(*) > "
                      "5) AS Similar JOIN Cues ON Cues.CueID = Similar.LinkCueID WHERE 1";
    SSQLParams params{static_cast<long long>(cueId)};
    AddWheresToSearch(sql, params, scopes, {kLicensedLink, {}});
    sql += " ORDER BY Similar.Shared DESC, Cues.CueName, Cues.CueID;";
    const long result = Execute(sql.c_str(), params, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

long SLibSQLDatabase::GetIdForSearchName(const SString& name, eQueryCueType type) const
{
    const char* wordType = nullptr;
    std::string sql;
    SSQLParams params;
    switch (type) {
    case kQueryInstrument:
        wordType = "Instrument";
        break;
    case kQueryStyle:
        wordType = "Style";
        break;
    case kQuerySeries:
        wordType = "Series";
        break;
    case kQueryProject:
        wordType = "Project";
        break;
    case kQueryKeyword:
        sql = "SELECT WordID FROM Words WHERE (Type = 'KeyMusic' OR Type = 'KeySFX') AND Word LIKE ? ESCAPE '\\'";
        params.emplace_back(LikeLiteral(name));
        break;
    case kQueryLibrary:
        sql = "SELECT LibID FROM Libs WHERE LibName LIKE ? ESCAPE '\\'";
        params.emplace_back(LikeLiteral(name));
        break;
    case kQueryComposer: {
        // "Last, First"; without a comma (or with one at the start) the whole text is the last name.
        SString last = name;
        SString first;
        const int32_t comma = name.Find(u",");
        if (comma > 0) {
            last = name.Left(static_cast<uint32_t>(comma));
            const uint32_t from = static_cast<uint32_t>(comma) + 2;
            if (from < name.Length())
                first = name.Middle(from, name.Length() - from);
        }
        sql = "SELECT ContribID FROM Contribs WHERE Type LIKE 'Composer' AND IFNULL(FirstName, '') LIKE ? ESCAPE "
              "'\\' AND IFNULL(LastName, '') LIKE ? ESCAPE '\\'";
        params.emplace_back(LikeLiteral(first));
        params.emplace_back(LikeLiteral(last));
        break;
    }
    default:
        return -1;
    }
    if (wordType) {
        sql = "SELECT WordID FROM Words WHERE Type = ? AND Word LIKE ? ESCAPE '\\'";
        params.emplace_back(wordType);
        params.emplace_back(LikeLiteral(name));
    }
    sql += " LIMIT 1;";
    SCueIdList found;
    if (Execute(sql.c_str(), params, found, 0) != SQLITE_OK || found.empty())
        return -1;
    return found.front();
}

// ---------------------------------------------------------------------------------------------------------
// Cue records

void SLibSQLDatabase::SetCueInfoValues(SCueInfo& cue, const SSQLRow& row)
{
    if (const SString* v = CueColumn(row, u"CueID"))
        cue.SetID(v->GetLongValue());
    if (const SString* v = CueColumn(row, u"CueName"))
        cue.SetName(*v);
    if (const SString* v = CueColumn(row, u"Type"))
        cue.SetType(*v);
    if (const SString* v = CueColumn(row, u"Description2"))
        cue.SetDescription(*v);
    if (const SString* v = CueColumn(row, u"Lyrics"))
        cue.SetLyrics(*v);
    if (const SString* v = CueColumn(row, u"Company"))
        cue.SetCompanyName(*v);
    if (const SString* v = CueColumn(row, u"Tempo"))
        cue.SetTempoLow(*v);
    if (const SString* v = CueColumn(row, u"Tempo2"))
        cue.SetTempoHigh(*v);
    if (const SString* v = CueColumn(row, u"Intensity"))
        cue.SetIntensity(*v);
    if (const SString* v = CueColumn(row, u"PreviewURL"))
        cue.SetPreviewURL(*v);
    if (const SString* v = CueColumn(row, u"LibID"))
        cue.SetLibraryID(v->GetLongValue());
    if (const SString* v = CueColumn(row, u"LibName"))
        cue.SetLibraryName(*v);
    if (const SString* v = CueColumn(row, u"IsMLM"))
        cue.SetMLM(CueFlag(*v));
    if (const SString* v = CueColumn(row, u"IsFavorite"))
        cue.SetFavoriteNoDBUpdate(CueFlag(*v));
    if (const SString* v = CueColumn(row, u"LocationID"))
        cue.SetLocationID(v->GetLongValue());
    if (const SString* v = CueColumn(row, u"Path"))
        cue.SetPath(v->IsEmpty() ? SFileSpec() : SFileSpec(*v));
    if (const SString* v = CueColumn(row, u"UserNotes"))
        cue.SetUserNotesNoDBUpdate(*v);
    if (const SString* v = CueColumn(row, u"IsOnline"))
        cue.SetOnline(CueFlag(*v));
    if (const SString* v = CueColumn(row, u"IsOwned"))
        cue.SetOwned(CueFlag(*v));
    if (const SString* v = CueColumn(row, u"IsSingle"))
        cue.SetPurchased(CueFlag(*v));
    if (const SString* v = CueColumn(row, u"CueLicAgree"))
        cue.SetLicenseCodeNoDBUpdate(*v);
}

long SLibSQLDatabase::QueryCue(SCueInfo& cue, const char* condition, const SSQLParams& params) const
{
    const std::string sql =
        std::string("SELECT Cues.*, Libs.LibID, Libs.LibName, UserCueInfo.IsFavorite, UserCueInfo.LocationID, "
                    "UserCueInfo.Path, UserCueInfo.UserNotes, Locations.IsOnline, UserCueInfo.IsOwned, "
                    "UserCueInfo.IsSingle, UserCueInfo.CueLicAgree FROM Cues LEFT JOIN Links ON Cues.CueID = "
                    "Links.LinkCueID LEFT JOIN Libs ON Links.LinkLibID = Libs.LibID LEFT JOIN UserCueInfo ON "
                    "Cues.CueID = UserCueInfo.CueID LEFT JOIN Locations ON UserCueInfo.LocationID = "
                    "Locations.LocationID LEFT JOIN UserLibInfo ON Libs.LibID = UserLibInfo.LibID WHERE ") +
        condition + " ORDER BY UserLibInfo.IsOwned DESC, Hidden LIMIT 1;";
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), params, rows);
    if (result == SQLITE_OK && !rows.empty())
        SetCueInfoValues(cue, rows.front());
    return result;
}

long SLibSQLDatabase::QueryCueById(SCueInfo& cue, long cueId) const
{
    return QueryCue(cue, "Cues.CueID = ?", {static_cast<long long>(cueId)});
}

long SLibSQLDatabase::QueryCueByCueName(SCueInfo& cue, const SString& name) const
{
    return QueryCue(cue, "Cues.CueName = ?", {name});
}

long SLibSQLDatabase::QueryCueIdByFileName(long& cueId, const SString& fileName) const
{
    cueId = 0;
    SString lower = fileName;
    lower.MakeLower();
    SCueIdList found;
    const long result =
        Execute("SELECT CueID FROM Files WHERE FilenameLower = ? AND OrderNum ISNULL LIMIT 1;", {lower}, found, 0);
    if (result == SQLITE_OK && !found.empty())
        cueId = found.front();
    return result;
}

long SLibSQLDatabase::QueryCueList(std::vector<SCueInfo>& cues, const char* idQuery, const SSQLParams& params) const
{
    cues.clear();
    SCueIdList ids;
    const long result = Execute(idQuery, params, ids, 0);
    if (result != SQLITE_OK)
        return result;
    for (const long id : ids) {
        SCueInfo cue;
        if (QueryCueById(cue, id) == SQLITE_OK && cue.GetID() > 0)
            cues.push_back(cue);
    }
    return SQLITE_OK;
}

long SLibSQLDatabase::QueryCuesByLibraryId(std::vector<SCueInfo>& cues, long libraryId) const
{
    return QueryCueList(cues, "SELECT LinkCueID FROM Links WHERE LinkLibID = ?;", {static_cast<long long>(libraryId)});
}

long SLibSQLDatabase::QueryCuesBySingles(std::vector<SCueInfo>& cues) const
{
    return QueryCueList(cues, "SELECT CueID FROM UserCueInfo WHERE IsSingle = 1;", {});
}

unsigned long SLibSQLDatabase::QueryNumCuesByLibraryId(long libraryId) const
{
    return QueryRowCount("SELECT COUNT() FROM Links WHERE LinkLibID = ?;", {static_cast<long long>(libraryId)});
}

unsigned long SLibSQLDatabase::QueryNumCuesBySingles() const
{
    return QueryRowCount("SELECT COUNT() FROM UserCueInfo WHERE IsSingle = 1;", {});
}

unsigned long SLibSQLDatabase::QueryNumLocalCuesByLibraryId(long libraryId) const
{
    return QueryRowCount("SELECT COUNT() FROM Links JOIN UserCueInfo ON CueID = LinkCueID JOIN Locations ON "
                         "Locations.LocationID = UserCueInfo.LocationID WHERE LinkLibID = ? AND "
                         "UserCueInfo.LocationID > 0 AND Locations.IsOnline > 0;",
                         {static_cast<long long>(libraryId)});
}

unsigned long SLibSQLDatabase::QueryNumLocalCuesBySingles() const
{
    return QueryRowCount("SELECT COUNT() FROM UserCueInfo JOIN Locations ON UserCueInfo.LocationID = "
                         "Locations.LocationID WHERE IsSingle = 1 AND IsOnline = 1;",
                         {});
}

// ---------------------------------------------------------------------------------------------------------
// Display records

namespace {

// The columns in the order of the collection's AddOrUpdateCue: id, name, intensity, library id, library
// name, tempo, tempo 2, multi-layer, online, owned, favourite.
constexpr const char* kCueLibrarySelect =
    "SELECT Cues.CueID, Cues.CueName, Cues.Intensity, Libs.LibID, Libs.LibName, Cues.Tempo, Cues.Tempo2, "
    "Cues.IsMLM, Locations.IsOnline, UserCueInfo.IsOwned, UserCueInfo.IsFavorite FROM Cues LEFT JOIN Links ON "
    "Links.LinkCueID = Cues.CueID LEFT JOIN Libs ON Links.LinkLibID = Libs.LibID LEFT JOIN UserCueInfo ON "
    "Cues.CueID = UserCueInfo.CueID LEFT JOIN Locations ON UserCueInfo.LocationID = Locations.LocationID LEFT "
    "JOIN UserLibInfo ON Libs.LibID = UserLibInfo.LibID";

int CueLibraryRow(void* context, int columnCount, char** values, char**)
{
    if (columnCount < 11 || values == nullptr)
        return 0;
    static_cast<SCueLibraryBase*>(context)->AddOrUpdateCue(values[0], values[1], values[2], values[3], values[4],
                                                           values[5], values[6], values[7], values[8], values[9],
                                                           values[10]);
    return 0;
}

} // namespace

long SLibSQLDatabase::LoadCueLibraryAllCues(SCueLibraryBase& library) const
{
    // The last row of a cue wins: an owned library over one not owned, then one that is not hidden.
    const std::string sql = std::string(kCueLibrarySelect) +
                            " ORDER BY Cues.CueID, UserLibInfo.IsOwned, Libs.Hidden DESC, Libs.LicAgree DESC;";
    return ExecuteCallback(sql.c_str(), &CueLibraryRow, &library);
}

long SLibSQLDatabase::LoadCueLibraryByCueID(SCueLibraryBase& library, long cueId) const
{
    const std::string sql = std::string(kCueLibrarySelect) + " WHERE Cues.CueID = " + std::to_string(cueId) +
                            " ORDER BY Cues.CueID, UserLibInfo.IsOwned, Libs.Hidden DESC;";
    return ExecuteCallback(sql.c_str(), &CueLibraryRow, &library);
}
