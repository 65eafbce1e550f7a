/*
 * Ranks two files by a version read from their content, not by their file times. CompareVersions
 * settles differing extensions and missing files first, and only then opens both files with the
 * reader that suits the extension. A file that cannot be read does not stop the comparison: it
 * yields version 0 or an invalid date, which then ranks below a readable one.
 */
#include "SFileVersioner.h"

#include <sqlite3.h>

#include "REVODatabase.h"
#include "SSQLDatabase.h"

namespace {

SString UpperExtension(const SFileSpec& file)
{
    SString extension = file.GetFileNameExtension();
    extension.MakeUpper();
    return extension;
}

} // namespace

long SFileVersioner::GetXMLVersion(const SFileSpec& file)
{
    if (!file.Exists() || !file.IsFile())
        return 0;
    REVODatabase document;
    if (!document.Open(&file))
        return 0;
    REVOBase access(&document, document.GetDocumentRootNode());
    const SString path(u"//Version");
    if (!access.Exists(path))
        return kNoVersionElement;
    return access.GetValueString(path).GetLongValue();
}

SDateTime SFileVersioner::GetOVDBFileDate(const SFileSpec& file)
{
    SDateTime date;
    if (!file.Exists() || !file.IsFile())
        return date;
    SSQLDatabase database;
    if (database.Open(file) != SQLITE_OK)
        return date;
    SString text;
    // The inner query reads the signature, and the outer one reads the row whose code is that
    // signature plus "-Date": for signature "ABC" it is the row "ABC-Date".
    if (database.Execute("SELECT Data FROM Misc WHERE Code = (SELECT Data FROM Misc WHERE Code = 'Signature' LIMIT "
                         "1) || '-Date' LIMIT 1;",
                         {}, text, 0) == SQLITE_OK &&
        !text.IsEmpty())
        date.SetDBDate(text);
    database.Close();
    return date;
}

SFileVersioner::eCompareResult SFileVersioner::CompareVersions(const SFileSpec& a, const SFileSpec& b)
{
    const SString extension = UpperExtension(a);
    // Comes before the existence checks, so files of different kinds compare equal even when one
    // is missing.
    if (!(extension == UpperExtension(b)))
        return kSame;
    const bool aExists = a.Exists();
    const bool bExists = b.Exists();
    if (!aExists)
        return bExists ? kBIsNewer : kSame;
    if (!bExists)
        return kAIsNewer;
    if (extension == u"PWX" || extension == u"KDX") {
        const long versionA = GetXMLVersion(a);
        const long versionB = GetXMLVersion(b);
        if (versionA == versionB)
            return kSame;
        return versionA > versionB ? kAIsNewer : kBIsNewer;
    }
    if (extension == u"OVDB") {
        const SDateTime dateA = GetOVDBFileDate(a);
        const SDateTime dateB = GetOVDBFileDate(b);
        if (!dateA.IsValid() && !dateB.IsValid())
            return kSame;
        if (dateA.IsValid() && dateB.IsValid() && dateA == dateB)
            return kSame;
        if (dateA.IsValid() && dateB.IsValid() && dateA < dateB)
            return kBIsNewer;
        // Both dates valid can only mean here that A is later; otherwise the side with a valid
        // date wins.
        return dateA.IsValid() ? kAIsNewer : kBIsNewer;
    }
    return kSame;
}
