// The files of a cue: the Files table's records of its main audio and its layers.
#include <sqlite3.h>

#include "SLibSQLDatabase.h"

// The scope only changes the filter on LayerName: a null and an empty name both count as main
// audio, and an unlisted scope value fetches main audio and layers together. Rows arrive with the
// highest Rate first and by OrderNum within one rate, and the list keeps that order. After a
// failed query the list is empty and the SQLite code is returned; a cue without files gives an
// empty list with SQLITE_OK.
long SLibSQLDatabase::QueryFilesForCue(SCueFileList& files, long cueId, eScope scope) const
{
    files.clear();
    const char* sql = nullptr;
    switch (scope) {
    case kMainTrack:
        sql = "SELECT CueID, CDPath, Filename, LayerName, Rate, OrderNum FROM Files WHERE CueID = ? AND "
              "(LayerName ISNULL OR LayerName = '') ORDER BY Rate DESC, OrderNum;";
        break;
    case kLayers:
        sql = "SELECT CueID, CDPath, Filename, LayerName, Rate, OrderNum FROM Files WHERE CueID = ? AND "
              "LayerName NOTNULL AND LayerName != '' ORDER BY Rate DESC, OrderNum;";
        break;
    default:
        sql = "SELECT CueID, CDPath, Filename, LayerName, Rate, OrderNum FROM Files WHERE CueID = ? ORDER BY Rate "
              "DESC, OrderNum;";
        break;
    }
    SSQLRowList rows;
    const long result = Execute(sql, {cueId}, rows);
    if (result != SQLITE_OK)
        return result;
    for (const SSQLRow& row : rows) {
        const auto id = row.find(u"CueID");
        // A record that cannot be tied to a cue is dropped; each other column is optional and
        // leaves the new SCueFile's own default when the row lacks it.
        if (id == row.end() || id->second.IsEmpty())
            continue;
        auto file = std::make_shared<SCueFile>();
        file->SetCueID(id->second.GetLongValue());
        if (const auto v = row.find(u"CDPath"); v != row.end())
            file->SetCDPath(v->second);
        if (const auto v = row.find(u"Filename"); v != row.end())
            file->SetFileName(v->second);
        if (const auto v = row.find(u"LayerName"); v != row.end())
            file->SetLayerName(v->second);
        if (const auto v = row.find(u"Rate"); v != row.end())
            file->SetFormatType(SCueFile::FormatFromRate(v->second));
        if (const auto v = row.find(u"OrderNum"); v != row.end())
            file->SetOrderNum(v->second.GetLongValue());
        files.push_back(std::move(file));
    }
    return result;
}
