// The queries of SLibSQLDatabase other than the cue search: libraries and ownership, locations, the user's
// data per cue, purchases, contributors, value lists of sets of cues and the audio-driver blacklist.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "SLibSQLDatabase.h"
#include "SLibSQLText.h"

namespace {

using libsql::IdListClose;
using libsql::LikeLiteral;

// SQLite's LIKE ends a text at a NUL, so two names that differ only after one would match: such a text is
// compared exactly instead.
bool HoldsNul(const SString& text)
{
    return text.View().find(u'\0') != std::u16string_view::npos;
}

// The text is appended to a WHERE condition that already exists, hence the leading AND. A kind
// without a case of its own adds nothing, so contributors of each type pass.
const char* ContributorClause(eContributorType kind)
{
    switch (kind) {
    case kContributorComposer:
        return " AND Contribs.Type = 'Composer'";
    case kContributorPublisher:
        return " AND Contribs.Type = 'Publisher'";
    default:
        return "";
    }
}

const char* WordClause(eWordType kind)
{
    switch (kind) {
    case kWordInstrument:
        return " AND Words.Type = 'Instrument'";
    case kWordKey:
        // Key words are matched by the start of their type, so 'Key' passes and so does a longer
        // type such as 'KeyX'.
        return " AND Words.Type Like 'Key%'";
    case kWordStyle:
        return " AND Words.Type = 'Style'";
    case kWordKeyOrStyle:
        // The brackets are needed because AND binds tighter than OR: without them each word of
        // type 'Style' would pass, whether or not it is linked to the cues asked for.
        return " AND (Words.Type Like 'Key%' OR Words.Type = 'Style')";
    case kWordSeries:
        return " AND Words.Type = 'Series'";
    case kWordProject:
        return " AND Words.Type = 'Project'";
    default:
        return "";
    }
}

// A missing column reads as false, just like a value of zero. Code that must tell the two apart
// asks Column first.
bool Flag(const SSQLRow& row, const char16_t* column)
{
    const auto it = row.find(column);
    return it != row.end() && it->second.GetLongValue() > 0;
}

// Null means that the row has no such column. The pointer leads into the row and is valid only
// while the row lives unchanged.
const SString* Column(const SSQLRow& row, const char16_t* column)
{
    const auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Records

void SLibSQLDatabase::SetLibInfoValues(SLibraryInfo& library, const SSQLRow& row)
{
    // Only columns present in the row are written; other fields of the library keep what they
    // held. That lets queries with different column sets share this method.
    if (const SString* v = Column(row, u"LibID"))
        library.SetID(v->GetLongValue());
    if (const SString* v = Column(row, u"LibName"))
        library.SetName(*v);
    if (const SString* v = Column(row, u"Description"))
        library.SetDescription(*v);
    if (const SString* v = Column(row, u"Company"))
        library.SetCompany(*v);
    if (const SString* v = Column(row, u"VolName"))
        library.SetVolumeName(*v);
    if (const SString* v = Column(row, u"BlockingFilename"))
        library.SetBlockingFileName(*v);
    if (const SString* v = Column(row, u"BlockingURL"))
        library.SetBlockingFileURL(*v);
    if (const SString* v = Column(row, u"LicAgree"))
        library.SetLicenseCode(*v);
    if (const SString* v = Column(row, u"LicAgreePurchase"))
        library.SetPurchaseLicenseCode(*v);
    // Presence is tested first because Flag answers false for a missing column, which would wipe
    // an ownership mark the query never asked about.
    if (Column(row, u"IsOwned"))
        library.SetOwnedNoDBUpdate(Flag(row, u"IsOwned"));
}

void SLibSQLDatabase::SetLocationInfoValues(SLocationInfo& location, const SSQLRow& row)
{
    if (const SString* v = Column(row, u"LocationID"))
        location.SetID(v->GetLongValue());
    // An empty path becomes a default SFileSpec instead of a folder built from an empty text.
    if (const SString* v = Column(row, u"Path"))
        location.SetFolderNoCheck(v->IsEmpty() ? SFileSpec() : SFileSpec(*v, true));
    if (const SString* v = Column(row, u"RefName"))
        location.SetRefName(*v);
    if (Column(row, u"IsOnline"))
        location.SetOnline(Flag(row, u"IsOnline"));
    if (Column(row, u"OldStyle"))
        location.SetOldStyle(Flag(row, u"OldStyle"));
    if (Column(row, u"IsWritable"))
        location.SetWritable(Flag(row, u"IsWritable"));
    // QueryLocations computes this column by comparing each location with the DefaultLocation
    // entry of Misc.
    if (Column(row, u"IsDefault"))
        location.SetDefault(Flag(row, u"IsDefault"));
    // Only the lowest bit counts: Flags of 1 or 3 mean temporary, 0 or 2 do not. AddLocation and
    // UpdateLocation write 1 or 0 here.
    if (const SString* v = Column(row, u"Flags"))
        location.SetTemporary((v->GetLongValue() & 1) != 0);
}

// ---------------------------------------------------------------------------------------------------------
// Libraries

long SLibSQLDatabase::QueryLib(SLibraryInfo& library, const char* condition, const SSQLParams& params) const
{
    // The condition is pasted into the statement, so it must be fixed text with values passed
    // through params. The LEFT JOIN keeps libraries that have no row in UserLibInfo; an inner join
    // would make them impossible to find.
    const std::string sql = std::string("SELECT Libs.*, UserLibInfo.IsOwned FROM Libs LEFT JOIN UserLibInfo ON "
                                        "Libs.LibID = UserLibInfo.LibID WHERE ") +
                            condition + " LIMIT 1;";
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), params, rows);
    // When nothing matches, the library is left untouched and the result is still SQLITE_OK.
    // Callers therefore pass in a library with id 0 and look at the id afterwards.
    if (result == SQLITE_OK && !rows.empty())
        SetLibInfoValues(library, rows.front());
    return result;
}

long SLibSQLDatabase::QueryLibById(SLibraryInfo& library, long id) const
{
    // The join brings in a LibID from both tables, so an unqualified name would be rejected as
    // ambiguous.
    return QueryLib(library, "Libs.LibID = ?", {id});
}

long SLibSQLDatabase::QueryLibByEnablerName(SLibraryInfo& library, const SString& name) const
{
    if (HoldsNul(name))
        return QueryLib(library, "BlockingFilename = ?", {name});
    // By default LIKE ignores the case of ASCII letters, so the enabler name matches however it is
    // capitalised. The ESCAPE clause goes with LikeLiteral, which keeps % and _ in the name from
    // acting as wildcards.
    return QueryLib(library, "BlockingFilename LIKE ? ESCAPE '\\'", {LikeLiteral(name)});
}

long SLibSQLDatabase::QueryLibByVolumeName(SLibraryInfo& library, const SString& name) const
{
    if (HoldsNul(name))
        return QueryLib(library, "VolName = ?", {name});
    long result = QueryLib(library, "VolName LIKE ? ESCAPE '\\'", {LikeLiteral(name)});
    // If the full name finds nothing, a stored volume name that merely begins with it is accepted,
    // but only for names longer than 8 characters. A 9-character name 'ABCDEFGHI' can thus find
    // 'ABCDEFGHIJK', while for 'ABCDEFGH' the search ends after the first query. The library must
    // arrive with id 0, or a miss looks like a hit and this step is skipped.
    if (result == SQLITE_OK && library.GetID() == 0 && name.Length() > 8)
        result = QueryLib(library, "VolName LIKE ? ESCAPE '\\'", {LikeLiteral(name) + u"%"});
    return result;
}

long SLibSQLDatabase::QueryLibsOwned(std::vector<SLibraryInfo>& libraries, bool emptyFirst) const
{
    // With emptyFirst false the owned libraries are added behind those already in the vector.
    if (emptyFirst)
        libraries.clear();
    SLibSQLCallbackContext context{3, &libraries};
    return ExecuteCallback("SELECT Libs.*, UserLibInfo.IsOwned FROM Libs LEFT JOIN UserLibInfo ON LIbs.LibID = "
                           "UserLibInfo.LibID WHERE UserLibInfo.IsOwned = 1;",
                           &SLibSQLDatabase::Callback, &context);
}

// Marks the library and then the cues linked to it. Both statements are updates, so a library or
// cue without a user row gains none. Clearing a library also clears cues that it shares with
// others; SetLibsOwnedBasedOnCuesOwned marks such a cue again if another owned library holds it.
long SLibSQLDatabase::SetLibOwned(long libraryId, bool owned) const
{
    if (libraryId < 1)
        return SQLITE_ERROR;
    const int flag = owned ? 1 : 0;
    Execute("UPDATE UserLibInfo SET IsOwned = ? WHERE LibID = ?;", {flag, libraryId});
    return Execute("UPDATE UserCueInfo SET IsOwned = ? WHERE UserCueInfo.CueID IN (SELECT LinkCueID FROM Links WHERE "
                   "LinkLibID = ?);",
                   {flag, libraryId});
}

// Works out library ownership from cue ownership, and the order of the steps matters. Step 1 uses
// only unambiguous evidence: an owned cue linked to library 7 alone marks 7, while one linked to 7
// and 8 marks neither. Step 2 spreads that to the cues, so that step 3 has to choose only for
// owned cues that no marked library explains yet.
long SLibSQLDatabase::SetLibsOwnedBasedOnCuesOwned() const
{
    // 1. Libraries that alone hold an owned cue that was not bought on its own.
    ExecuteCallback("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID IN (SELECT DISTINCT LinkLibID FROM Links JOIN "
                    "UserCueInfo ON Links.LinkCueID = UserCueInfo.CueID WHERE UserCueInfo.IsOwned = 1 AND "
                    "UserCueInfo.IsSingle = 0 AND Links.LinkCueID != 50201 GROUP BY Links.LinkCueID HAVING "
                    "Count(LinkLibID) = 1)");
    // 2. Every cue of an owned library.
    static constexpr const char* kOwnCuesOfOwnedLibraries =
        "UPDATE UserCueInfo SET IsOwned = 1 WHERE UserCueInfo.CueID IN (SELECT LinkCueID FROM Links JOIN UserLibInfo "
        "ON LinkLibID = UserLibInfo.LibID WHERE UserLibInfo.IsOwned = 1);";
    ExecuteCallback(kOwnCuesOfOwnedLibraries);
    // 3. For owned cues that no owned library holds, one library at a time: the one whose cues are most often
    //    owned, a library that is not hidden first.
    for (;;) {
        // Candidates are ranked by their share of owned cues: 3 of 4 gives 0.75 and beats 9 of 20
        // with 0.45. Round turns the sum into a real number; as integers both divisions would give
        // 0. Just one library is marked per pass because its cues then count as explained, which
        // can remove other candidates before the next choice.
        const long result = ExecuteCallback(
            "UPDATE UserLibInfo SET IsOwned = 1 WHERE UserLibInfo.LibID = (SELECT LinkLibID from Links JOIN "
            "UserCueInfo ON LinkCueID = UserCueInfo.CueID JOIN Libs ON LinkLibID = Libs.LibID WHERE LinkLibID IN "
            "(SELECT LinkLibID FROM Links JOIN UserCueInfo ON Links.LinkCueID = UserCueInfo.CueID LEFT JOIN "
            "UserLibInfo ON LinkLibID = UserLibInfo.LibID WHERE Links.LinkCueID NOT IN (SELECT DISTINCT LinkCueID "
            "FROM Links JOIN UserLibInfo ON LinkLibID = LibID WHERE UserLibInfo.IsOwned = 1 OR Links.LinkCueID = "
            "50201) AND UserCueInfo.IsOwned = 1 AND UserCueInfo.IsSingle = 0) GROUP BY LinkLibID Order By "
            "(Round(SUM(UserCueInfo.IsOwned = 1),3)/ COUNT(LinkLibID)) DESC, Hidden LIMIT 1)");
        // When no unexplained cue is left, the inner query yields null, no row matches and the
        // affected count of 0 ends the loop.
        if (result != SQLITE_OK || GetAffectedRowCount() < 1)
            break;
    }
    // Libraries marked by step 3 may hold cues that are not owned yet, so the statement of step 2
    // has to run once more.
    return ExecuteCallback(kOwnCuesOfOwnedLibraries);
}

// Answers from the cue order in memory when that is current and knows each cue, and through a join
// over Links otherwise. Both ways list only libraries that are owned or not hidden, sorted by name
// and then by id, so equal names keep a fixed order.
long SLibSQLDatabase::QueryLibsForCues(SNameIdList& libraries, const SCueIdList& cues) const
{
    libraries.clear();
    // Held until the method returns, so that the test of the cue order and the query after it see
    // the same state of the database. Otherwise a commit by another connection could fall between
    // them.
    SStDatabaseTransaction reading(this);
    std::string sql;
    if (const SLibSQLCueOrder* order = CurrentCueOrder(); order && IsOrderedList(*order, cues)) {
        // The listed libraries of the cues' links, named by one look-up of each.
        const SLibSQLCueOrder::Selection chosen = SelectionOf(*order, cues);
        std::vector<long> ids;
        chosen.ForEach([&](int32_t rank) {
            // A rank's link list can hold kNoLibrary as a filler, which must not reach the id
            // list. The kLibListed set does the work of the owned-or-not-hidden condition in the
            // other branch.
            for (const long library : order->LinksAt(rank))
                if (library != SLibSQLCueOrder::kNoLibrary &&
                    (order->LibrarySets(library) & SLibSQLCueOrder::kLibListed))
                    ids.push_back(library);
        });
        // unique removes only neighbouring duplicates, so the sort has to come first: 7, 3, 7
        // becomes 3, 7, 7 and then 3, 7.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // The result list was cleared above, so cues without a listed library give an empty list
        // and no query is run.
        if (ids.empty())
            return SQLITE_OK;
        // The opening bracket stands in this text and IdListClose supplies the closing one along
        // with the ids. The ids are numbers, so they can be written into the statement without
        // binding.
        sql = "SELECT Libs.LibID, Libs.LibName FROM Libs WHERE Libs.LibID IN (" + IdListClose(ids) +
              " ORDER BY Libs.LibName, Libs.LibID;";
    } else {
        sql = "SELECT DISTINCT Libs.LibID, Libs.LibName FROM Libs JOIN Links ON Libs.LibID = Links.LinkLibID JOIN "
              "UserLibInfo ON UserLibInfo.LibID = Libs.LibID WHERE (UserLibInfo.IsOwned = 1 OR Libs.Hidden = 0) AND "
              "Links.LinkCueID IN (" +
              IdListClose(cues) + " ORDER BY Libs.LibName, Libs.LibID;";
    }
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), rows);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows)
        libraries.emplace_back(row.at(u"LibName"), row.at(u"LibID").GetLongValue());
    return result;
}

// A negative rank means that the order does not know the cue. One such cue sends the caller to the
// SQL branch, since the order would silently leave it out. An empty list passes the test.
bool SLibSQLDatabase::IsOrderedList(const SLibSQLCueOrder& order, const SCueIdList& cues)
{
    return std::all_of(cues.begin(), cues.end(), [&](long id) { return order.RankOf(id) >= 0; });
}

// Turns cue ids into a set of ranks that can be asked with Has. The filter accepts each rank, as
// callers have already made sure through IsOrderedList that the cues are known.
SLibSQLCueOrder::Selection SLibSQLDatabase::SelectionOf(const SLibSQLCueOrder& order, const SCueIdList& cues)
{
    SLibSQLCueOrder::Selection chosen(order);
    chosen.Add(cues, [](int32_t) { return true; });
    return chosen;
}

// ---------------------------------------------------------------------------------------------------------
// Locations

long SLibSQLDatabase::AddLocation(const SLocationInfo& location) const
{
    // No LocationID is given, so the database assigns one. The location passed in is const and
    // does not learn its new id; a caller that needs it has to query for it.
    return Execute("INSERT INTO Locations(Path, RefName, IsOnline, IsWritable, OldStyle, Flags) VALUES(?, ?, ?, ?, "
                   "?, ?);",
                   {location.GetFolder().GetPath(), location.GetRefName(), location.IsOnline() ? 1 : 0,
                    location.IsWritable() ? 1 : 0, location.IsOldStyle() ? 1 : 0, location.IsTemporary() ? 1 : 0});
}

long SLibSQLDatabase::UpdateLocation(const SLocationInfo& location) const
{
    // The common location keeps no path.
    const SString path = location.GetID() > SLocationInfo::kCommonLocation ? location.GetFolder().GetPath() : SString();
    // An id that matches no row changes nothing, and SQLite does not treat that as an error.
    return Execute("UPDATE Locations SET Path = ?, RefName = ?, IsOnline = ?, IsWritable = ?, OldStyle = ?, Flags "
                   "= ? WHERE LocationID = ?;",
                   {path, location.GetRefName(), location.IsOnline() ? 1 : 0, location.IsWritable() ? 1 : 0,
                    location.IsOldStyle() ? 1 : 0, location.IsTemporary() ? 1 : 0, location.GetID()});
}

long SLibSQLDatabase::RemoveLocation(long locationId) const
{
    // Done before the row is deleted, so that no cue goes on pointing at a location that no longer
    // exists.
    ClearUserInfoPathForLocation(locationId);
    return Execute("DELETE FROM Locations WHERE LocationID = ?;", {locationId});
}

// Location 0 with an empty path stands for a cue without a place. The ownership marks of the cues
// are left as they are.
long SLibSQLDatabase::ClearUserInfoPathForLocation(long locationId) const
{
    return Execute("UPDATE UserCueInfo SET LocationID = 0, Path = '' WHERE LocationID = ?;", {locationId});
}

// The default is kept as one entry in Misc, not as a flag on the location row, so setting a new
// one replaces the old and there cannot be two. The id is not compared with Locations here.
long SLibSQLDatabase::SetDefaultLocation(long locationId) const
{
    return m_MiscTable.Set(SString(static_cast<int64_t>(locationId)), u"DefaultLocation");
}

long SLibSQLDatabase::QueryLocation(SLocationInfo& location, const char* sql, const SSQLParams& params) const
{
    // Resetting the id lets a caller recognise a miss, which also returns SQLITE_OK. The other
    // fields are not reset and may still hold earlier values, so the id has to be looked at first.
    location.SetID(SLocationInfo::kNoLocation);
    SSQLRowList rows;
    const long result = Execute(sql, params, rows);
    if (result == SQLITE_OK && !rows.empty())
        SetLocationInfoValues(location, rows.front());
    return result;
}

long SLibSQLDatabase::QueryLocationById(SLocationInfo& location, long id) const
{
    // This return comes before QueryLocation resets the id, so the location keeps its old content
    // and only the error code tells of the failure.
    if (id < 1)
        return SQLITE_ERROR;
    return QueryLocation(location, "SELECT * FROM Locations WHERE LocationID = ?;", {id});
}

// If the DefaultLocation entry is missing or names no existing location, the join is empty and the
// id stays at kNoLocation with SQLITE_OK.
long SLibSQLDatabase::QueryLocationByDefault(SLocationInfo& location) const
{
    return QueryLocation(location,
                         "SELECT Locations.* FROM Locations JOIN Misc ON Code = 'DefaultLocation' WHERE LocationID = "
                         "Misc.Data;",
                         {});
}

long SLibSQLDatabase::QueryLocationByPath(SLocationInfo& location, const SString& path) const
{
    // The path is compared with = and not with LIKE, so a % or _ in a folder name is an ordinary
    // character and needs no escaping.
    return QueryLocation(location, "SELECT * FROM Locations WHERE Path = ?;", {path});
}

long SLibSQLDatabase::QueryLocationByRefName(SLocationInfo& location, const SString& name) const
{
    if (HoldsNul(name))
        return QueryLocation(location, "SELECT * FROM Locations WHERE RefName = ?;", {name});
    return QueryLocation(location, "SELECT * FROM Locations WHERE RefName LIKE ? ESCAPE '\\';", {LikeLiteral(name)});
}

long SLibSQLDatabase::QueryLocationList(std::vector<SLocationInfo>& locations, const char* sql) const
{
    locations.clear();
    SSQLRowList rows;
    const long result = Execute(sql, rows);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows) {
        // A new object for each row keeps values of the previous location from showing through
        // where a column is absent.
        SLocationInfo location;
        SetLocationInfoValues(location, row);
        locations.push_back(location);
    }
    return result;
}

// IsDefault is the outcome of comparing the id with the stored default: with 3 stored, location 3
// gets 1 and the others 0. Without the entry the comparison yields null, which IFNULL turns into
// 0.
long SLibSQLDatabase::QueryLocations(std::vector<SLocationInfo>& locations) const
{
    // Without a default row every location is listed, none as the default.
    return QueryLocationList(locations, "SELECT Locations.*, IFNULL(Locations.LocationID = Misc.Data, 0) AS IsDefault "
                                        "FROM Locations LEFT JOIN Misc ON Code = 'DefaultLocation' ORDER BY "
                                        "Locations.LocationID;");
}

long SLibSQLDatabase::QueryLocationOnline(std::vector<SLocationInfo>& locations) const
{
    return QueryLocationList(locations, "SELECT * FROM Locations WHERE IsOnline = 1;");
}

long SLibSQLDatabase::QueryLocationByOldStyle(std::vector<SLocationInfo>& locations, bool oldStyle) const
{
    return QueryLocationList(locations, oldStyle ? "SELECT * FROM Locations WHERE OldStyle = 1;"
                                                 : "SELECT * FROM Locations WHERE OldStyle = 0;");
}

long SLibSQLDatabase::QueryLocationByOldStyleOnline(std::vector<SLocationInfo>& locations, bool oldStyle) const
{
    return QueryLocationList(locations, oldStyle ? "SELECT * FROM Locations WHERE OldStyle = 1 AND IsOnline = 1;"
                                                 : "SELECT * FROM Locations WHERE OldStyle = 0 AND IsOnline = 1;");
}

// ---------------------------------------------------------------------------------------------------------
// The user's data per cue

long SLibSQLDatabase::ExecuteOutsideCueOrder(const char* sql, const SSQLParams& params) const
{
    // The order stays current when it was before and no other connection committed in between.
    const bool current = m_CueOrder.IsValid() && m_CueOrder.IsCurrent(CueOrderStamp());
    // Meant only for statements that change nothing the cue order holds. A statement that did
    // would leave the order wrong while it still passes as current.
    const long result = Execute(sql, params);
    // An order that was already out of date must not get a new stamp, or it would count as current
    // again without being rebuilt.
    if (current) {
        const SLibSQLCueOrder::Stamp after = CueOrderStamp();
        // The first half of the stamp moves when another connection commits. If it is unchanged,
        // this connection's own write is the only difference and the order can take over the new
        // stamp; if it moved, the order stays outdated.
        if (after.first == m_CueOrder.GetStamp().first)
            m_CueOrder.Restamp(after);
    }
    return result;
}

// The favourite mark is no part of the cue order, so toggling it goes through
// ExecuteOutsideCueOrder and does not cost a rebuild; SetUserNotes and SetLicenseCode do the same.
// A cue without a row in UserCueInfo is not given one.
long SLibSQLDatabase::SetFavorite(long cueId, bool favorite) const
{
    if (cueId < 1)
        return SQLITE_ERROR;
    return ExecuteOutsideCueOrder("UPDATE UserCueInfo SET IsFavorite = ? WHERE CueID = ?;", {favorite ? 1 : 0, cueId});
}

long SLibSQLDatabase::SetUserNotes(long cueId, const SString& notes) const
{
    if (cueId < 1)
        return SQLITE_ERROR;
    return ExecuteOutsideCueOrder("UPDATE UserCueInfo SET UserNotes = ? WHERE CueID = ?;", {notes, cueId});
}

long SLibSQLDatabase::SetLicenseCode(long cueId, const SString& code) const
{
    if (cueId < 1)
        return SQLITE_ERROR;
    return ExecuteOutsideCueOrder("UPDATE UserCueInfo SET CueLicAgree = ? WHERE CueID = ?;", {code, cueId});
}

// The LEFT JOIN gives each cue of the catalogue an entry, with an empty text where no code is
// stored. A cue id absent from the map is therefore unknown to the catalogue, provided the call
// returned SQLITE_OK.
long SLibSQLDatabase::QueryLicenseCodes(std::unordered_map<long, SString>& codes) const
{
    codes.clear();
    // Row by row: a whole catalogue of rows as maps of texts would cost more than the query.
    const SSQLCallback onRow = [](void* context, int columnCount, char** texts, char**) -> int {
        // Returning 0 tells SQLite to go on, so a row that cannot be used is skipped; any other
        // value would abort the whole query.
        if (columnCount < 2 || texts[0] == nullptr)
            return 0;
        // The pointer is the &codes handed to ExecuteCallback below. The cast has no check, so the
        // two types must be changed together.
        auto& found = *static_cast<std::unordered_map<long, SString>*>(context);
        found[std::strtol(texts[0], nullptr, 10)] =
            texts[1] != nullptr ? SString::FromUTF8Lenient(texts[1]) : SString();
        return 0;
    };
    return ExecuteCallback("SELECT Cues.CueID, UserCueInfo.CueLicAgree FROM Cues LEFT JOIN UserCueInfo ON "
                           "UserCueInfo.CueID = Cues.CueID;",
                           onRow, &codes);
}

// There are three cases. A real location means that the file was found and makes the cue owned,
// whatever clearOwnership says. Without one, clearOwnership decides whether the marks are removed
// or only the place changes. boughtSingly matters in the first case alone.
long SLibSQLDatabase::SetLocationIdAndPath(long cueId, long locationId, const SFileSpec& path, bool clearOwnership,
                                           bool boughtSingly) const
{
    if (cueId < 1)
        return SQLITE_ERROR;
    // With boughtSingly false, a stored IsSingle of 1 stays 1 and a null becomes 0. Writing the
    // parameter directly would erase the mark at the next scan, and step 1 of
    // SetLibsOwnedBasedOnCuesOwned would then take the cue as proof of an owned library.
    if (locationId > 0)
        // A cue found again keeps the mark of a cue bought on its own (the library worker re-finds every file).
        return Execute("UPDATE UserCueInfo SET LocationID = ?, IsOwned = 1, IsSingle = CASE WHEN ? THEN 1 ELSE "
                       "IFNULL(IsSingle, 0) END, Path = ? WHERE CueID = ?;",
                       {locationId, boughtSingly ? 1 : 0, path.GetPath(), cueId});
    if (clearOwnership)
        return Execute("UPDATE UserCueInfo SET LocationID = ?, IsOwned = 0, IsSingle = 0, Path = ? WHERE CueID = ?;",
                       {locationId, path.GetPath(), cueId});
    // The cue has lost its place but stays owned, so the marks are not part of this statement.
    return Execute("UPDATE UserCueInfo SET LocationID = ?, Path = ? WHERE CueID = ?;",
                   {locationId, path.GetPath(), cueId});
}

// ---------------------------------------------------------------------------------------------------------
// Purchases

long SLibSQLDatabase::RunPurchaseQuery(const char* sql, const SSQLParams& params,
                                       std::vector<SPurchaseInfo>& offers) const
{
    // Offers are appended and the vector is not cleared, so a caller can gather the results of
    // several queries in one list. Columns that a statement does not select leave the offer's
    // defaults.
    SSQLRowList rows;
    const long result = Execute(sql, params, rows);
    for (const SSQLRow& row : rows) {
        SPurchaseInfo offer;
        if (const SString* v = Column(row, u"CueID"))
            offer.SetCueID(*v);
        if (const SString* v = Column(row, u"LibID"))
            offer.SetLibraryID(*v);
        if (const SString* v = Column(row, u"Description"))
            offer.SetDescription(*v);
        if (const SString* v = Column(row, u"URL"))
            offer.SetURL(*v);
        if (const SString* v = Column(row, u"Price"))
            offer.SetPrice(*v);
        offers.push_back(offer);
    }
    return result;
}

// Finds offers for the cue itself and, through Links, offers for a library that contains it. The
// cue id is bound twice because each plain ? takes a parameter of its own. Offers below
// minimumPrice are left out, and those with the same URL come with the dearest first.
long SLibSQLDatabase::QueryPurchaseById(std::vector<SPurchaseInfo>& offers, long cueId, double minimumPrice) const
{
    return RunPurchaseQuery("SELECT Purchase.*, PreviewSKUs.PreviewSKU From Purchase LEFT JOIN Links ON "
                            "Purchase.LibID = Links.LinkLibID LEFT JOIN PreviewSKUs ON Purchase.SKU = "
                            "PreviewSKUs.SKU \tWHERE Price >= ? AND (Purchase.CueID = ? OR Links.LinkCueID = ?) "
                            "ORDER BY URL, Price DESC;",
                            {minimumPrice, cueId, cueId}, offers);
}

// Same rules as QueryPurchaseById, but read from the Purchase2 table.
long SLibSQLDatabase::QueryPurchase2ById(std::vector<SPurchaseInfo>& offers, long cueId, double minimumPrice) const
{
    return RunPurchaseQuery("SELECT Purchase2.*, PreviewSKUs.PreviewSKU From Purchase2 LEFT JOIN Links ON "
                            "Purchase2.LibID = Links.LinkLibID LEFT JOIN PreviewSKUs ON Purchase2.SKU = "
                            "PreviewSKUs.SKU \tWHERE Price >= ? AND (Purchase2.CueID = ? OR Links.LinkCueID = ?) "
                            "ORDER BY URL, Price DESC;",
                            {minimumPrice, cueId, cueId}, offers);
}

// Looks only at offers made for the cue itself, with no lower price limit. If there is none, the
// offer keeps its content and the result is still SQLITE_OK.
long SLibSQLDatabase::QueryPurchase2CueById(SPurchaseInfo& offer, long cueId) const
{
    std::vector<SPurchaseInfo> offers;
    const long result =
        RunPurchaseQuery("SELECT Purchase2.* FROM Purchase2 WHERE Purchase2.CueID = ?;", {cueId}, offers);
    if (!offers.empty())
        offer = offers.front();
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Contributors

long SLibSQLDatabase::QueryContributorRows(SSQLRowList& rows, eContributorType kind, long cueId) const
{
    // The WHERE condition ends the first part so that ContributorClause can add its AND to it. The
    // largest share comes first and equal shares go by name; the id lists, name lists and text
    // built from these rows all keep that order.
    const std::string sql =
        std::string("SELECT Contribs.FirstName, Contribs.LastName, ContribLinks.Afil, ContribLinks.Percent, "
                    "ContribLinks.IsArranger, Contribs.ContribID FROM Contribs JOIN ContribLinks ON "
                    "Contribs.ContribID = ContribLinks.LinkContribID WHERE ContribLinks.LinkCueID = ?") +
        ContributorClause(kind) + " ORDER BY ContribLinks.Percent DESC,Contribs.LastName,Contribs.FirstName;";
    return Execute(sql.c_str(), {cueId}, rows);
}

// Ids come in the order of the shares and are not made unique, so a contributor linked to the cue
// twice appears twice.
long SLibSQLDatabase::QueryContributorsForCue(std::vector<long>& ids, eContributorType kind, long cueId) const
{
    ids.clear();
    SSQLRowList rows;
    const long result = QueryContributorRows(rows, kind, cueId);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows)
        if (const SString* id = Column(row, u"ContribID"); id && !id->IsEmpty())
            ids.push_back(id->GetLongValue());
    return result;
}

// The three lists run in parallel: entry i of each belongs to the same contributor.
long SLibSQLDatabase::QueryContributorsForCue(std::vector<SString>& names, std::vector<SString>& affiliations,
                                              std::vector<SString>& shares, eContributorType kind, long cueId) const
{
    return QueryContributorsForCue(nullptr, &names, &affiliations, &shares, kind, cueId);
}

long SLibSQLDatabase::QueryContributorsForCue(SString& text, eContributorType kind, long cueId) const
{
    return QueryContributorsForCue(&text, nullptr, nullptr, nullptr, kind, cueId);
}

// Does the work for the two public forms. A given text wins over the lists, and the lists are used
// only if all three are present. Each contributor becomes one line of text, such as 'First Last
// Arr. (X) 50%', where the affiliation is left out with its brackets if it is empty.
long SLibSQLDatabase::QueryContributorsForCue(SString* text, std::vector<SString>* names,
                                              std::vector<SString>* affiliations, std::vector<SString>* shares,
                                              eContributorType kind, long cueId) const
{
    // The outputs are emptied before the query, so a failure cannot leave the contributors of an
    // earlier cue in them.
    if (text)
        text->Clear();
    if (names && affiliations && shares) {
        names->clear();
        affiliations->clear();
        shares->clear();
    }
    SSQLRowList rows;
    const long result = QueryContributorRows(rows, kind, cueId);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows) {
        const SString first = row.at(u"FirstName");
        const SString last = row.at(u"LastName");
        SString name = first;
        // The space is added only between two parts, so a contributor with just one name gets no
        // stray blank.
        if (!first.IsEmpty() && !last.IsEmpty())
            name += u" ";
        name += last;
        if (row.at(u"IsArranger") == u"1")
            name += u" Arr.";
        const SString& percent = row.at(u"Percent");
        SString share;
        // A missing or zero percentage is replaced by an even split over the rows, rounded down:
        // three contributors without shares show 33%* each. The star marks the figure as worked
        // out and not stored; a single contributor gets a plain 100%. Inside this loop there is at
        // least one row, so the division is never by zero.
        if (!percent.IsEmpty() && percent.GetDoubleValue() != 0.0)
            share = percent + u"%";
        else
            share = SString(static_cast<int32_t>(100 / static_cast<long>(rows.size()))) + u"%" +
                    (rows.size() > 1 ? u"*" : u"");
        const SString& affiliation = row.at(u"Afil");
        if (text) {
            *text += name;
            if (!affiliation.IsEmpty())
                *text += u" (" + affiliation + u")";
            *text += u" " + share + u"\n";
        } else if (names && affiliations && shares) {
            names->push_back(name);
            affiliations->push_back(affiliation);
            shares->push_back(share);
        }
    }
    return result;
}

// Takes the same two ways as QueryLibsForCues. Names are built as 'Last, First' to agree with the
// sorting by last name, unlike the 'First Last' form of QueryContributorsForCue.
long SLibSQLDatabase::QueryContributorsForCues(SNameIdList& contributors, eContributorType kind,
                                               const SCueIdList& cues) const
{
    contributors.clear();
    SStDatabaseTransaction reading(this);
    std::string sql;
    if (const SLibSQLCueOrder* order = CurrentCueOrder(); order && IsOrderedList(*order, cues)) {
        // The contributors linked to any of the cues, from the order's lists; then their names.
        const SLibSQLCueOrder::Selection chosen = SelectionOf(*order, cues);
        // These ids cover contributors of each type. The kind is applied afterwards by
        // ContributorClause in the statement, which may leave fewer names than ids.
        const std::vector<long> ids =
            order->ContributorCues().IdsLinkedTo([&](int32_t rank) { return chosen.Has(rank); });
        if (ids.empty())
            return SQLITE_OK;
        sql = "SELECT Contribs.ContribID, Contribs.LastName, Contribs.FirstName FROM Contribs WHERE Contribs.ContribID "
              "IN (" +
              IdListClose(ids) + ContributorClause(kind) + " ORDER BY LastName, FirstName, Contribs.ContribID;";
    } else {
        sql = "SELECT DISTINCT Contribs.ContribID, Contribs.LastName, Contribs.FirstName FROM Contribs JOIN "
              "ContribLinks ON Contribs.ContribID = ContribLinks.LinkContribID WHERE ContribLinks.LinkCueID IN (" +
              IdListClose(cues) + ContributorClause(kind) + " ORDER BY LastName, FirstName, Contribs.ContribID;";
    }
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), rows);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows) {
        const SString& id = row.at(u"ContribID");
        // The id is what ties an entry to its contributor, so a row without one is of no use in
        // the list.
        if (id.IsEmpty())
            continue;
        const SString& last = row.at(u"LastName");
        const SString& first = row.at(u"FirstName");
        SString name = last;
        if (!last.IsEmpty() && !first.IsEmpty())
            name += u", ";
        name += first;
        contributors.emplace_back(name, id.GetLongValue());
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Value lists

long SLibSQLDatabase::QueryWordsForCues(SNameIdList& words, eWordType kind, const SCueIdList& cues) const
{
    // The list is emptied first because the ordered branch can return early when no word is
    // linked, and that must read as no words.
    words.clear();
    SStDatabaseTransaction reading(this);
    std::string sql;
    if (const SLibSQLCueOrder* order = CurrentCueOrder(); order && IsOrderedList(*order, cues)) {
        // The words linked to any of the cues, from the order's lists; then their texts.
        const SLibSQLCueOrder::Selection chosen = SelectionOf(*order, cues);
        // The word lists do not separate the types, so WordClause still has to narrow the ids to
        // the requested kind when the texts are fetched.
        const std::vector<long> ids = order->WordCues().IdsLinkedTo([&](int32_t rank) { return chosen.Has(rank); });
        if (ids.empty())
            return SQLITE_OK;
        sql = "SELECT Words.WordID, Words.Word FROM Words WHERE Words.WordID IN (" + IdListClose(ids) +
              WordClause(kind) + " ORDER BY Words.Word, Words.WordID;";
    } else {
        sql = "SELECT DISTINCT Words.WordID, Words.Word FROM Words JOIN WordLinks ON Words.WordID = "
              "WordLinks.LinkWordID WHERE WordLinks.LinkCueID IN (" +
              IdListClose(cues) + WordClause(kind) + " ORDER BY Words.Word, Words.WordID;";
    }
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), rows);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows)
        words.emplace_back(row.at(u"Word"), row.at(u"WordID").GetLongValue());
    return result;
}

// If the cue order can be used, the answer comes from memory without any SQL. Sorting and removing
// duplicates there stands in for the DISTINCT and ORDER BY of the other branch.
long SLibSQLDatabase::QueryIntensityForCues(std::vector<long>& intensities, const SCueIdList& cues) const
{
    intensities.clear();
    SStDatabaseTransaction reading(this);
    if (const SLibSQLCueOrder* order = CurrentCueOrder(); order && IsOrderedList(*order, cues)) {
        // RankOf cannot be negative here, since IsOrderedList has checked each cue. Cues marked
        // kNoIntensity add nothing to the list.
        for (const long cue : cues)
            if (const long intensity = order->IntensityAt(order->RankOf(cue));
                intensity != SLibSQLCueOrder::kNoIntensity)
                intensities.push_back(intensity);
        std::sort(intensities.begin(), intensities.end());
        intensities.erase(std::unique(intensities.begin(), intensities.end()), intensities.end());
        return SQLITE_OK;
    }
    const std::string sql = "SELECT DISTINCT Cues.Intensity FROM Cues WHERE Cues.CueID IN (" + IdListClose(cues) +
                            " ORDER BY Cues.Intensity;";
    SLibSQLCallbackContext context{2, &intensities};
    return ExecuteCallback(sql.c_str(), &SLibSQLDatabase::Callback, &context);
}

long SLibSQLDatabase::QueryTemposForCues(std::vector<double>& tempos, const SCueIdList& cues) const
{
    tempos.clear();
    SStDatabaseTransaction reading(this);
    if (const SLibSQLCueOrder* order = CurrentCueOrder(); order && IsOrderedList(*order, cues)) {
        // NaN marks a cue without a tempo. It has to be dropped before the sort, because NaN
        // compares false with everything and std::sort needs a consistent order.
        for (const long cue : cues)
            if (const double tempo = order->TempoAt(order->RankOf(cue)); !std::isnan(tempo))
                tempos.push_back(tempo);
        std::sort(tempos.begin(), tempos.end());
        tempos.erase(std::unique(tempos.begin(), tempos.end()), tempos.end());
        return SQLITE_OK;
    }
    const std::string sql =
        "SELECT DISTINCT Cues.Tempo2 FROM Cues WHERE Cues.CueID IN (" + IdListClose(cues) + " ORDER BY Cues.Tempo2;";
    SSQLRowList rows;
    const long result = Execute(sql.c_str(), rows);
    // Cues without a tempo can yield one empty value, which is passed over here as NaN is above;
    // read as a number it could pass for a real tempo.
    for (const SSQLRow& row : rows)
        if (const SString* tempo = Column(row, u"Tempo2"); tempo && !tempo->IsEmpty())
            tempos.push_back(tempo->GetDoubleValue());
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// The audio-driver blacklist

bool SLibSQLDatabase::BlacklistTableExists() const
{
    // The table is created only when the first driver is added, so a catalogue without it is
    // normal. The other blacklist methods ask here first to avoid a failing statement.
    return QueryRowCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'BlacklistDrivers'",
                         SSQLParams{}) > 0;
}

// Name is UNIQUE in the table created here, so adding a driver that is already listed breaks the
// constraint and returns false.
bool SLibSQLDatabase::AddBlacklistDriver(const SString& name) const
{
    if (!BlacklistTableExists() && ExecuteCallback("CREATE TABLE BlacklistDrivers(Name TEXT UNIQUE);") != SQLITE_OK)
        return false;
    return Execute("INSERT INTO BlacklistDrivers(Name) VALUES(?)", {name}) == SQLITE_OK;
}

// Answers true in each case: a driver that was not listed, or a missing table, leaves the same
// outcome as a removal.
bool SLibSQLDatabase::RemoveBlacklistDriver(const SString& name) const
{
    if (BlacklistTableExists())
        Execute("DELETE FROM BlacklistDrivers WHERE Name = ?", {name});
    return true;
}

// Only the rows go. The table stays, so later additions do not have to create it again.
void SLibSQLDatabase::ClearBlacklistDrivers() const
{
    if (BlacklistTableExists())
        ExecuteCallback("DELETE FROM BlacklistDrivers");
}

bool SLibSQLDatabase::QueryBlacklistDriverExists(const SString& name) const
{
    // No table means that no driver has ever been listed in this database.
    if (!BlacklistTableExists())
        return false;
    return QueryRowCount("SELECT COUNT(*) FROM BlacklistDrivers WHERE Name = ?;", {name}) > 0;
}

// True means that at least one name was read. False covers a missing table, a failed query and an
// empty table alike, and the names are empty in all three cases.
bool SLibSQLDatabase::QueryBlacklistDrivers(std::vector<SString>& names) const
{
    names.clear();
    if (!BlacklistTableExists())
        return false;
    SSQLStringList list;
    if (Execute("SELECT Name FROM BlacklistDrivers;", list, 0) != SQLITE_OK)
        return false;
    names.assign(list.begin(), list.end());
    return !names.empty();
}
