/*
 * Gives typed access to one update record in an XML database. Getters fetch an attribute or child
 * element through REVOBase and turn its text into an enum, flag, path or number; setters go the
 * other way. The word tables at the top define the enum spellings, and the static conversion
 * methods are the route to them. Attributes sit on the record itself or on its File, Source or
 * Message child, and the path argument decides which. The texts for the user prefer the current
 * language and fall back to the string database.
 */
#include "SUpdateInfo.h"

#include "SLanguageTypes.h"
#include "SStringPak.h"
#include "SText.h"

#include <array>
#include <utility>

namespace {

// A word table: values and their words, looked up both ways exactly.
template <typename Enum, size_t N> using UpdateInfoWords = std::array<std::pair<Enum, const char16_t*>, N>;

// A value without a table entry gives the empty text, so writing it loses which value it was.
template <typename Enum, size_t N> SString UpdateInfoWordOf(const UpdateInfoWords<Enum, N>& words, Enum value)
{
    for (const auto& [known, word] : words)
        if (known == value)
            return SString(word);
    return SString();
}

// Text that matches no word gives the value 0, so a misspelt word and an empty one look the same
// to the caller. A caller that must tell them apart has to look at the text first, as
// StringToLocation does.
template <typename Enum, size_t N> Enum UpdateInfoValueOf(const UpdateInfoWords<Enum, N>& words, const SString& text)
{
    for (const auto& [known, word] : words)
        if (text == word)
            return known;
    return static_cast<Enum>(0);
}

// Status 2 has no word: written as the empty text like 0.
constexpr UpdateInfoWords<eUpdateStatus, 4> kUpdateInfoStatusWords = {{{kUpdateStatusReady, u"Ready"},
                                                                       {kUpdateStatusSuccess, u"Success"},
                                                                       {kUpdateStatusFailed, u"Failed"},
                                                                       {kUpdateStatusDiscarded, u"Discarded"}}};

// The count in the type must grow with the entries. Too small does not compile; too large leaves a
// trailing entry with value 0 and a null word, which the lookups would hand on to SString. The
// words are the stored form, so changing one makes existing records read as value 0.
constexpr UpdateInfoWords<eUpdateType, 6> kUpdateInfoTypeWords = {{{kUpdateTypeReplace, u"Replace"},
                                                                   {kUpdateTypeAdd, u"Add"},
                                                                   {kUpdateTypeUpdate, u"Update"},
                                                                   {kUpdateTypeMove, u"Move"},
                                                                   {kUpdateTypeRemove, u"Remove"},
                                                                   {kUpdateTypeInstall, u"Install"}}};

constexpr UpdateInfoWords<eUpdateFileType, 9> kUpdateInfoFileTypeWords = {{{kUpdateFileXML, u"XML"},
                                                                           {kUpdateFileHTTP, u"HTTP"},
                                                                           {kUpdateFileBIN, u"BIN"},
                                                                           {kUpdateFileSEQ, u"SEQ"},
                                                                           {kUpdateFileWAV, u"WAV"},
                                                                           {kUpdateFileOGG, u"OGG"},
                                                                           {kUpdateFileOVUP, u"OVUP"},
                                                                           {kUpdateFileOVDB, u"OVDB"},
                                                                           {kUpdateFileOVDL, u"OVDL"}}};

// Empty text does not get as far as this table, because StringToLocation answers it first.
constexpr UpdateInfoWords<eUpdateLocation, 12> kUpdateInfoLocationWords = {
    {{kUpdateLocationFind, u"Find"},
     {kUpdateLocationInstallDir, u"InstallDir"},
     {kUpdateLocationLibraries, u"Libraries"},
     {kUpdateLocationSoundFiles, u"SoundFiles"},
     {kUpdateLocationDocumentation, u"Documentation"},
     {kUpdateLocationNews, u"News"},
     {kUpdateLocationProjects, u"Projects"},
     {kUpdateLocationBlocking, u"Blocking"},
     {kUpdateLocationExporters, u"Exporters"},
     {kUpdateLocationUpdatePackages, u"UpdatePackages"},
     {kUpdateLocationHitFiles, u"HitFiles"},
     {kUpdateLocationPreviews, u"Previews"}}};

// Platform and product words are used in one direction here, from text to value.
constexpr UpdateInfoWords<eUpdatePlatform, 2> kUpdateInfoPlatformWords = {
    {{kUpdatePlatformMac, u"MAC"}, {kUpdatePlatformWin, u"WIN"}}};

constexpr UpdateInfoWords<eUpdateProduct, 3> kUpdateInfoProductWords = {
    {{kUpdateProductTNR, u"TNR"}, {kUpdateProductBV, u"BV"}, {kUpdateProductHJ, u"HJ"}}};

// The message element of a language; the argument is quoted into the query.
const char16_t* const kUpdateInfoMessagePath = u"Message[@lang=\"%s\"]";

} // namespace

SUpdateInfo::SUpdateInfo(REVODatabase* database, xercesc::DOMNode* node, REVODatabase* alternate)
    : REVOBase(database, node, alternate)
{
}

// ---- Words ----------------------------------------------------------------------

SString SUpdateInfo::BooleanToString(bool value)
{
    return SString(value ? u"True" : u"False");
}

bool SUpdateInfo::StringToBoolean(const SString& text)
{
    // Any other text, the empty one included, counts as false.
    return text == u"True";
}

SString SUpdateInfo::UpdateStatusToString(eUpdateStatus status)
{
    return UpdateInfoWordOf(kUpdateInfoStatusWords, status);
}

eUpdateStatus SUpdateInfo::StringToUpdateStatus(const SString& text)
{
    return UpdateInfoValueOf(kUpdateInfoStatusWords, text);
}

// Reading and writing differ for moves: "Move" reads as kUpdateTypeMove, but that value is written
// as empty text, which reads back as value 0. The other types in the table survive the round trip.
SString SUpdateInfo::UpdateTypeToString(eUpdateType type)
{
    // Lists have always written a move record's mode by hand.
    return type == kUpdateTypeMove ? SString() : UpdateInfoWordOf(kUpdateInfoTypeWords, type);
}

eUpdateType SUpdateInfo::StringToUpdateType(const SString& text)
{
    return UpdateInfoValueOf(kUpdateInfoTypeWords, text);
}

SString SUpdateInfo::FileTypeToString(eUpdateFileType type)
{
    return UpdateInfoWordOf(kUpdateInfoFileTypeWords, type);
}

eUpdateFileType SUpdateInfo::StringToFileType(const SString& text)
{
    return UpdateInfoValueOf(kUpdateInfoFileTypeWords, text);
}

SString SUpdateInfo::LocationToString(eUpdateLocation location)
{
    return UpdateInfoWordOf(kUpdateInfoLocationWords, location);
}

eUpdateLocation SUpdateInfo::StringToLocation(const SString& text)
{
    // A record that names no location counts as news. An unknown word does not: it falls through
    // to the table and gives the value 0.
    if (text.IsEmpty())
        return kUpdateLocationNews;
    return UpdateInfoValueOf(kUpdateInfoLocationWords, text);
}

eUpdatePlatform SUpdateInfo::StringToUpdatePlatform(const SString& text)
{
    return UpdateInfoValueOf(kUpdateInfoPlatformWords, text);
}

eUpdateProduct SUpdateInfo::StringToUpdateProduct(const SString& text)
{
    return UpdateInfoValueOf(kUpdateInfoProductWords, text);
}

// ---- The record's attributes -----------------------------------------------------

eUpdateStatus SUpdateInfo::GetUpdateStatus() const
{
    return StringToUpdateStatus(GetAttributeString(SString(u"status")));
}

// A status without a word does not survive saving: status 2 is stored as empty text and
// GetUpdateStatus then returns 0.
bool SUpdateInfo::SetUpdateStatus(eUpdateStatus status)
{
    return SetAttributeString(SString(u"status"), UpdateStatusToString(status));
}

long SUpdateInfo::GetVersion() const
{
    return GetAttributeLong(SString(u"version"));
}

SDateTime SUpdateInfo::GetDate() const
{
    SDateTime date;
    // The text is handed over unchecked, so SetDBDate decides what an empty or malformed date
    // becomes.
    date.SetDBDate(GetAttributeString(SString(u"date")));
    return date;
}

eUpdatePlatform SUpdateInfo::GetTargetPlatform() const
{
    return StringToUpdatePlatform(GetAttributeString(SString(u"platform")));
}

eUpdateProduct SUpdateInfo::GetTargetProduct() const
{
    return StringToUpdateProduct(GetAttributeString(SString(u"product")));
}

SString SUpdateInfo::GetTargetLanguage() const
{
    return GetAttributeString(SString(u"lang"));
}

// Unlike platform, product and language, the tag is a child element and not an attribute.
SString SUpdateInfo::GetTargetProductTag() const
{
    return GetValueString(SString(u"producttag"));
}

// The lower bound is used as read; 0 needs no replacement, because positive versions lie above it.
double SUpdateInfo::GetTargetProductVersionGT() const
{
    return GetAttributeDouble(SString(u"product_gt"));
}

double SUpdateInfo::GetTargetProductVersionLT() const
{
    const double bound = GetAttributeDouble(SString(u"product_lt"));
    // A bound that reads as 0 means no upper limit. Returned as 0 it would shut out every positive
    // version in a less-than test, so 999.0 stands in for it; a bound of 5.5 is returned
    // unchanged.
    return bound == 0.0 ? 999.0 : bound;
}

bool SUpdateInfo::UpdateRequiresRestart() const
{
    return StringToBoolean(GetAttributeString(SString(u"restart")));
}

bool SUpdateInfo::UpdateRequiresDBRebuild() const
{
    return StringToBoolean(GetAttributeString(SString(u"rebuilddb")));
}

bool SUpdateInfo::UpdateRequiresDBMerge() const
{
    return StringToBoolean(GetAttributeString(SString(u"mergedb")));
}

// This flag sits on the File child, while restart, rebuilddb and mergedb sit on the record itself.
bool SUpdateInfo::UpdateRequiresDisplay() const
{
    return StringToBoolean(GetAttributeString(SString(u"display"), SString(u"File")));
}

bool SUpdateInfo::HasFileUpdate() const
{
    return Exists(SString(u"File"));
}

bool SUpdateInfo::HasInstruction() const
{
    return Exists(SString(u"instruction"));
}

bool SUpdateInfo::HasMessageUpdate() const
{
    return Exists(SString(u"Message"));
}

// ---- "File" -------------------------------------------------------------------------

SString SUpdateInfo::GetFile() const
{
    const SString file = GetValueString(SString(u"File"));
    // A record may leave out the File text when the name is to stay that of the Source file. With
    // neither present, the result is whatever name an empty SFileSpec gives.
    return file.IsEmpty() ? GetUpdateFile().GetFileName() : file;
}

eUpdateLocation SUpdateInfo::GetFileLocation() const
{
    return StringToLocation(GetAttributeString(SString(u"location"), SString(u"File")));
}

eUpdateFileType SUpdateInfo::GetFileType() const
{
    return StringToFileType(GetAttributeString(SString(u"type"), SString(u"File")));
}

// The type is stored under the attribute name "mode"; the attribute "type" on the same element
// holds the file type.
eUpdateType SUpdateInfo::GetFileUpdateType() const
{
    return StringToUpdateType(GetAttributeString(SString(u"mode"), SString(u"File")));
}

SString SUpdateInfo::GetSubFolder() const
{
    return GetAttributeString(SString(u"SubFolder"), SString(u"File"));
}

// ---- "Source" -----------------------------------------------------------------------

SFileSpec SUpdateInfo::GetUpdateFile() const
{
    const SString source = GetValueString(SString(u"Source"));
    // Missing text gives a default SFileSpec instead of one built from an empty path; the other
    // path getters do the same.
    return source.IsEmpty() ? SFileSpec() : SFileSpec(source);
}

bool SUpdateInfo::IsUpdateFileLocal() const
{
    // The local, compressed and encrypted flags describe the Source file as delivered, so they are
    // read from that child and are independent of one another.
    return StringToBoolean(GetAttributeString(SString(u"local"), SString(u"Source")));
}

bool SUpdateInfo::IsUpdateFileCompressed() const
{
    return StringToBoolean(GetAttributeString(SString(u"compressed"), SString(u"Source")));
}

bool SUpdateInfo::IsUpdateFileEncrypted() const
{
    return StringToBoolean(GetAttributeString(SString(u"encrypted"), SString(u"Source")));
}

eFormatType SUpdateInfo::GetFormat() const
{
    return StringToFormat(GetAttributeString(SString(u"format"), SString(u"Source")));
}

bool SUpdateInfo::SetFormat(eFormatType format)
{
    // The order here is attribute name, value, element path, whereas SetValueString takes the
    // value first and then the path. The texts are all SString, so swapped arguments would still
    // compile.
    return SetAttributeString(SString(u"format"), FormatToString(format), SString(u"Source"));
}

// Uses the same words as the format attribute but is stored apart from it, so SetFormat leaves it
// alone.
eFormatType SUpdateInfo::GetAutoOwnFormat() const
{
    return StringToFormat(GetAttributeString(SString(u"autoown"), SString(u"Source")));
}

SString SUpdateInfo::GetLibID() const
{
    return GetAttributeString(SString(u"LibID"), SString(u"Source"));
}

SString SUpdateInfo::GetCueID() const
{
    // The attribute is called "UID", unlike the method.
    return GetAttributeString(SString(u"UID"), SString(u"Source"));
}

SString SUpdateInfo::GetUpdateFileSHA256() const
{
    // The digest is returned as written; comparing it with the file, and handling an empty one, is
    // up to the caller.
    return GetAttributeString(SString(u"sha256"), SString(u"Source"));
}

// ---- Move records -------------------------------------------------------------------

SString SUpdateInfo::GetSource() const
{
    // This is the attribute "Source" on the record itself. GetUpdateFile reads the child element
    // of the same name, so the two can hold different things.
    return GetAttributeString(SString(u"Source"));
}

bool SUpdateInfo::ShouldCopy() const
{
    // Read with GetAttributeBool and not StringToBoolean, so the spellings accepted are those of
    // REVOBase and not just "True".
    return GetAttributeBool(SString(u"copy"));
}

// ---- Other children -----------------------------------------------------------------

SString SUpdateInfo::GetInstruction() const
{
    return GetValueString(SString(u"instruction"));
}

bool SUpdateInfo::SetInstruction(const SString& instruction)
{
    return SetValueString(instruction, SString(u"instruction"));
}

SString SUpdateInfo::GetTaskText() const
{
    return GetValueString(SString(u"taskDesc"));
}

long SUpdateInfo::GetUpdateFileVersion() const
{
    // The version in the child element NewVersion; GetVersion reads the record's own version
    // attribute.
    return GetValueLong(SString(u"NewVersion"));
}

SFileSpec SUpdateInfo::GetLocalPath() const
{
    const SString path = GetValueString(SString(u"LocalPath"));
    // The second argument matches what SetLocalPath stores, a path without a file name.
    // GetCleanupFile leaves it out because its path includes one.
    return path.IsEmpty() ? SFileSpec() : SFileSpec(path, true);
}

bool SUpdateInfo::SetLocalPath(const SFileSpec& folder)
{
    // A file name in the argument is dropped, so passing a file stores the folder that holds it.
    return SetValueString(folder.GetPathNoFileName(), SString(u"LocalPath"));
}

SFileSpec SUpdateInfo::GetCleanupPath() const
{
    const SString path = GetValueString(SString(u"CleanupPath"));
    return path.IsEmpty() ? SFileSpec() : SFileSpec(path, true);
}

bool SUpdateInfo::SetCleanupPath(const SFileSpec& folder)
{
    return SetValueString(folder.GetPathNoFileName(), SString(u"CleanupPath"));
}

SString SUpdateInfo::GetItemLink() const
{
    return GetAttributeString(SString(u"item"));
}

bool SUpdateInfo::SetItemLink(const SString& link)
{
    return SetAttributeString(SString(u"item"), link);
}

long SUpdateInfo::GetFailures() const
{
    return GetAttributeLong(SString(u"failures"));
}

bool SUpdateInfo::SetFailures(long failures)
{
    // The count is narrowed to 32 bits; where long is wider, a number above 2147483647 would not
    // be kept.
    return SetAttributeLong(SString(u"failures"), static_cast<int32_t>(failures));
}

SFileSpec SUpdateInfo::GetCleanupFile() const
{
    const SString path = GetValueString(SString(u"CleanupFile"));
    return path.IsEmpty() ? SFileSpec() : SFileSpec(path);
}

bool SUpdateInfo::SetCleanupFile(const SFileSpec& file)
{
    // The full path is stored, file name included, in contrast to SetCleanupPath.
    return SetValueString(file.GetPath(), SString(u"CleanupFile"));
}

// ---- What the user sees -------------------------------------------------------------

SString SUpdateInfo::CurrentLanguageCode()
{
    SText* text = SText::Get();
    // Before the text system exists the code is empty, and the message queries below run with an
    // empty language.
    return text ? LanguageToString(text->GetLanguage()) : SString();
}

// Null when there is no text system, so callers must test the result before use. The pak belongs
// to the caller and is released at the end of its scope.
std::unique_ptr<SStringPak> SUpdateInfo::Strings()
{
    SText* text = SText::Get();
    return text ? text->GetStringPak("Cross\\UpdateMgr\\SUpdateInfo") : nullptr;
}

SString SUpdateInfo::GetMessageW() const
{
    // The language code replaces %s in the path: with the code "en" the query is
    // Message[@lang="en"]. A message in another language is not tried; the general text follows
    // directly.
    const SString message = GetValueString(SString(kUpdateInfoMessagePath), CurrentLanguageCode());
    if (!message.IsEmpty())
        return message;
    const auto strings = Strings();
    // Without a string pak the key itself is returned, so the user sees some text and not an empty
    // box.
    return strings ? strings->GetString("UPDATEINFO_NO_INFO") : SString(u"UPDATEINFO_NO_INFO");
}

// Tries four sources in order: the title of the message in the current language, the record's
// name, the File text, and a general title. A record without a title but with the name "Drums" is
// shown as "Drums".
SString SUpdateInfo::GetMessageTitle() const
{
    SString title = GetAttributeString(SString(u"title"), SString(kUpdateInfoMessagePath), CurrentLanguageCode());
    if (title.IsEmpty())
        title = GetAttributeString(SString(u"name"));
    if (title.IsEmpty())
        title = GetValueString(SString(u"File"));
    if (!title.IsEmpty())
        return title;
    const auto strings = Strings();
    return strings ? strings->GetString("UPDATEINFO_DEFAULT_MESSAGE") : SString(u"UPDATEINFO_DEFAULT_MESSAGE");
}

// Chosen by where the file goes, not by its type. A record without a location gets the news icon,
// since StringToLocation turns empty text into kUpdateLocationNews.
eUpdateIcon SUpdateInfo::GetIcon() const
{
    switch (GetFileLocation()) {
    case kUpdateLocationNone:
    case kUpdateLocationNews:
        return kUpdateIconNews;
    case kUpdateLocationLibraries:
        return kUpdateIconLibrary;
    case kUpdateLocationUpdatePackages:
        return kUpdateIconPack;
    case kUpdateLocationSoundFiles:
    case kUpdateLocationHitFiles:
    case kUpdateLocationPreviews:
        return kUpdateIconSound;
    // Takes the remaining places, such as Documentation, Projects and InstallDir; a location added
    // later also gets the file icon until it has a case of its own.
    default:
        return kUpdateIconFile;
    }
}
