// The cue queries of SLibSQLDatabase: the category, free-text and like-cue searches, the lookup of a search
// value's id, cue records and the display records of the user interface.
//
// Every text from outside is bound; ids reach statement texts only as formatted integers. Searches return
// cue ids; a cue without a Links row is never found.
#include <cstdlib>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "SLibSQLDatabase.h"
#include "SLibSQLText.h"

namespace {

using libsql::LikeLiteral;

constexpr const char* kSearchBase =
    "SELECT DISTINCT Cues.CueID FROM Cues LEFT JOIN UserCueInfo ON Cues.CueID = UserCueInfo.CueID JOIN Links ON "
    "Cues.CueID = Links.LinkCueID LEFT JOIN UserLibInfo ON Links.LinkLibID = UserLibInfo.LibID LEFT JOIN Libs ON "
    "Links.LinkLibID = Libs.LibID";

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
    {"Libs.LibName", "", ""},
    {"Cues.Description", "", ""},
    {"Words.Word",
     "EXISTS (SELECT 1 FROM WordLinks WHERE WordLinks.LinkCueID = Cues.CueID AND WordLinks.LinkWordID IN (SELECT "
     "Words.WordID FROM Words WHERE (",
     ")))"},
    {"TRIM(IFNULL(Contribs.FirstName, '') || ' ' || IFNULL(Contribs.LastName, ''))",
     "EXISTS (SELECT 1 FROM ContribLinks WHERE ContribLinks.LinkCueID = Cues.CueID AND ContribLinks.LinkContribID "
     "IN (SELECT Contribs.ContribID FROM Contribs WHERE (",
     ")))"},
    {"UserCueInfo.UserNotes", "", ""},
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

std::vector<SString> SplitWords(const SString& text)
{
    std::vector<SString> words;
    std::u16string word;
    for (const char16_t unit : text.View()) {
        if (unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n') {
            if (!word.empty())
                words.emplace_back(word);
            word.clear();
        } else {
            word += unit;
        }
    }
    if (!word.empty())
        words.emplace_back(word);
    return words;
}

const SString* Column(const SSQLRow& row, const char16_t* column)
{
    const auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
}

bool Flag(const SString& text)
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

// The scope clauses after " WHERE 1".
static void AddWheresToSearch(std::string& sql, const SCueIdList& scopes)
{
    const bool owned = SLibSQLDatabase::IsValueInList(scopes, kScopeOwned);
    const bool store = SLibSQLDatabase::IsValueInList(scopes, kScopeStore);
    if (owned && !store)
        sql += " AND (UserCueInfo.IsOwned = 1 OR UserLibInfo.IsOwned = 1)";
    else if (store && !owned)
        sql += " AND (UserCueInfo.IsOwned = 0 AND UserLibInfo.IsOwned = 0)";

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
    sql += " AND (UserCueInfo.IsSingle = 1 OR UserLibInfo.IsOwned = 1 OR Libs.Hidden = 0)";
    if (SLibSQLDatabase::IsValueInList(scopes, kScopeConsumer))
        sql += " AND Cues.IsConsumer = 1";
}

// One criterion's clause; false when its value texts are not numbers of the kind.
static bool AddToQueryString(std::string& sql, SSQLParams& params, eQueryCueType type, const SString* low,
                             const SString* high, bool second)
{
    if (!low)
        return true;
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
        sql += second ? " AND Word2.LinkWordID = ?" : " AND WordLinks.LinkWordID = ?";
        params.emplace_back(id);
        return true;
    case kQueryLibrary:
        if (!IntegerOf(*low, id))
            return false;
        sql += " AND Links.LinkLibID = ?";
        params.emplace_back(id);
        return true;
    case kQueryComposer:
        if (!IntegerOf(*low, id))
            return false;
        sql += second ? " AND Contrib2.LinkContribID = ?" : " AND ContribLinks.LinkContribID = ?";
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
            sql += " AND UserCueInfo.IsFavorite = 1";
        else if (low->GetLongValue() == 2)
            sql += " AND UserCueInfo.UserNotes != ''";
        return true;
    case kQueryReleaseDate: {
        static constexpr long kMonths[] = {1, 3, 6, 12};
        const long value = low->GetLongValue();
        const long months = value >= 1 && value <= 4 ? kMonths[value - 1] : 999;
        sql += " AND Libs.ReleaseDate > DATE('now', '-" + std::to_string(months) + " months')";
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
    bool wordSecond = false;
    bool contribSecond = false;
    if (IsWordType(type1) && IsWordType(type2)) {
        sql += " JOIN WordLinks ON Cues.CueID = WordLinks.LinkCueID JOIN WordLinks AS Word2 ON Cues.CueID = "
               "Word2.LinkCueID";
        wordSecond = true;
    } else if (IsWordType(type1) || IsWordType(type2)) {
        sql += " JOIN WordLinks ON Cues.CueID = WordLinks.LinkCueID";
    }
    if (type1 == kQueryComposer && type2 == kQueryComposer) {
        sql += " JOIN ContribLinks ON Cues.CueID = ContribLinks.LinkCueID JOIN ContribLinks AS Contrib2 ON "
               "Cues.CueID = Contrib2.LinkCueID";
        contribSecond = true;
    } else if (type1 == kQueryComposer || type2 == kQueryComposer) {
        sql += " JOIN ContribLinks ON Cues.CueID = ContribLinks.LinkCueID";
    }
    sql += " WHERE 1";
    AddWheresToSearch(sql, scopes);
    SSQLParams params;
    const bool second = IsWordType(type2) ? wordSecond : type2 == kQueryComposer && contribSecond;
    if (!AddToQueryString(sql, params, type1, value1a, value1b, false) ||
        !AddToQueryString(sql, params, type2, value2a, value2b, second))
        return SQLITE_MISMATCH;
    sql += " ORDER BY Cues.CueName;";
    const long result = Execute(sql.c_str(), params, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

long SLibSQLDatabase::QueryCuesByString(SCueIdList& ids, const SString& text, const SCueIdList& scopes) const
{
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
    const long n = LeadingNumber(u, 1);
    const char16_t code = u[0];
    if (n <= 0 || (code != u'T' && code != u'I' && code != u'L' && code != u'C' && code != u'Q'))
        return SQLITE_OK;
    isCode = true;
    if (code == u'L')
        return QueryCuesLikeCue(ids, scopes, n);

    const size_t dash = u.find(u'-');
    const long m = dash != std::u16string::npos && dash > 0 ? LeadingNumber(u, dash + 1) : n;
    std::string sql = std::string(kSearchBase) + " WHERE 1";
    AddWheresToSearch(sql, scopes);
    SSQLParams params{static_cast<long long>(n)};
    if (code == u'T') {
        // Whole numbers of beats: T120 finds 120 up to (not including) 121.
        sql += " AND Cues.Tempo2 >= ?";
        if (m > 0) {
            sql += " AND Cues.Tempo2 < ?";
            params.emplace_back(static_cast<long long>(m) + 1);
        }
    } else if (code == u'I') {
        sql += " AND Cues.Intensity >= ?";
        if (m > 0) {
            sql += " AND Cues.Intensity <= ?";
            params.emplace_back(static_cast<long long>(m));
        }
    } else {
        sql += " AND Cues.CueID = ?";
    }
    sql += " ORDER BY Cues.CueName;";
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
    std::string condition;
    SSQLParams params;
    for (const TextField& field : kTextFields) {
        if (words.empty())
            break;
        if (!condition.empty())
            condition += std::string(" ") + fieldJoiner + " ";
        condition += std::string("(") + field.prefix;
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                condition += std::string(" ") + wordJoiner + " ";
            condition += std::string(field.expression) + " LIKE ? ESCAPE '\\'";
            params.emplace_back(u"%" + LikeLiteral(words[i]) + u"%");
        }
        condition += std::string(field.suffix) + ")";
    }
    if (condition.empty())
        condition = "1";
    std::string sql = std::string(kSearchBase) + " WHERE 1";
    AddWheresToSearch(sql, scopes);
    // The text index narrows the cues to those that may match; the conditions above decide.
    std::string candidates;
    SSQLParams all;
    if (m_TextIndexReady &&
        SLibSQLTextIndex::AddCandidates(candidates, all, words, std::string_view(wordJoiner) == "AND"))
        sql += " AND Cues.CueID IN (" + candidates + ")";
    all.insert(all.end(), params.begin(), params.end());
    sql += " AND (" + condition + ") ORDER BY Cues.CueName;";
    const long result = Execute(sql.c_str(), all, ids, 0);
    if (result != SQLITE_OK)
        ids.clear();
    return result;
}

long SLibSQLDatabase::QueryCuesLikeCue(SCueIdList& ids, const SCueIdList& scopes, long cueId) const
{
    ids.clear();
    // The shared words are counted on WordLinks alone (each word of a cue once, whatever the number of its
    // libraries); the few cues above five are then checked against the scope. Grouping by the expression
    // +LinkCueID keeps SQLite from walking all of WordLinks in cue order: it reads the cues of each word from
    // the index WordLinksWordCue.
    std::string sql = "SELECT Cues.CueID FROM (SELECT LinkCueID, COUNT(*) AS Shared FROM WordLinks WHERE LinkWordID "
                      "IN (SELECT LinkWordID FROM WordLinks WHERE LinkCueID = ?) GROUP BY +LinkCueID HAVING COUNT(*) > "
                      "5) AS Similar JOIN Cues ON Cues.CueID = Similar.LinkCueID LEFT JOIN UserCueInfo ON Cues.CueID = "
                      "UserCueInfo.CueID JOIN Links ON Cues.CueID = Links.LinkCueID LEFT JOIN UserLibInfo ON "
                      "Links.LinkLibID = UserLibInfo.LibID LEFT JOIN Libs ON Links.LinkLibID = Libs.LibID WHERE 1";
    AddWheresToSearch(sql, scopes);
    sql += " AND Libs.LicAgree != 'MM' GROUP BY Cues.CueID ORDER BY Similar.Shared DESC, Cues.CueName;";
    const long result = Execute(sql.c_str(), {static_cast<long long>(cueId)}, ids, 0);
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
    if (const SString* v = Column(row, u"CueID"))
        cue.SetID(v->GetLongValue());
    if (const SString* v = Column(row, u"CueName"))
        cue.SetName(*v);
    if (const SString* v = Column(row, u"Type"))
        cue.SetType(*v);
    if (const SString* v = Column(row, u"Description2"))
        cue.SetDescription(*v);
    if (const SString* v = Column(row, u"Lyrics"))
        cue.SetLyrics(*v);
    if (const SString* v = Column(row, u"Company"))
        cue.SetCompanyName(*v);
    if (const SString* v = Column(row, u"Tempo"))
        cue.SetTempoLow(*v);
    if (const SString* v = Column(row, u"Tempo2"))
        cue.SetTempoHigh(*v);
    if (const SString* v = Column(row, u"Intensity"))
        cue.SetIntensity(*v);
    if (const SString* v = Column(row, u"PreviewURL"))
        cue.SetPreviewURL(*v);
    if (const SString* v = Column(row, u"LibID"))
        cue.SetLibraryID(v->GetLongValue());
    if (const SString* v = Column(row, u"LibName"))
        cue.SetLibraryName(*v);
    if (const SString* v = Column(row, u"IsMLM"))
        cue.SetMLM(Flag(*v));
    if (const SString* v = Column(row, u"IsFavorite"))
        cue.SetFavoriteNoDBUpdate(Flag(*v));
    if (const SString* v = Column(row, u"LocationID"))
        cue.SetLocationID(v->GetLongValue());
    if (const SString* v = Column(row, u"Path"))
        cue.SetPath(v->IsEmpty() ? SFileSpec() : SFileSpec(*v));
    if (const SString* v = Column(row, u"UserNotes"))
        cue.SetUserNotesNoDBUpdate(*v);
    if (const SString* v = Column(row, u"IsOnline"))
        cue.SetOnline(Flag(*v));
    if (const SString* v = Column(row, u"IsOwned"))
        cue.SetOwned(Flag(*v));
    if (const SString* v = Column(row, u"IsSingle"))
        cue.SetPurchased(Flag(*v));
    if (const SString* v = Column(row, u"CueLicAgree"))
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
