// SSoundFileMgr: the list of sound files a project file carries ("FileList").
//
// Each "File" holds, in this order: for a library cue "CueID", "CueName", when
// stretched or pitched "StretchRatio" (thousandths) and "PitchShift"
// (semitones), for a multi-layer cue "RequireLayers"; for any other file "URL"
// (its path) and "Filename" (written, never read); always "Length" (seconds).
// Files are named in the index map by their position (1, 2, ...) and the
// layers of a multi-layer cue by position, point and layer number (3.1, 3.2).
//
// The list is outside input: a cue id that is no positive number, or a stretch
// outside what the stretch dialog offers (800 to 1200 thousandths, -6 to +6
// semitones), reads as a missing cue; a length that is no finite number from
// 0 to 43200 s reads as 0; a "URL" opens only a regular file on this machine
// (anything else becomes a placeholder of the saved length). A missing cue
// keeps its id and name, so that saving the project again writes it as it was
// (without a stretch that was out of range).
//
// What a read could not open (a cue missing from the library, a file that is
// gone or unreadable) is told of in one message once the list is read, unless
// the run mode suspends blocking messages; the open goes on with placeholders.
#include "SSoundFileMgr.h"

#include "REVOBase.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SCueInfo.h"
#include "SErrorCodes.h"
#include "SLocator.h"
#include "SMessageDialogBase.h"
#include "SRunModeInfo.h"
#include "SStringPak.h"
#include "SText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr double kMaxLength = 43200.0;
constexpr int32_t kMinThousandths = 800;
constexpr int32_t kMaxThousandths = 1200;
constexpr int32_t kMaxPitch = 6;

const char16_t* const kFileList = u"FileList";
const char16_t* const kFile = u"File";
const char16_t* const kCueID = u"CueID";
const char16_t* const kCueName = u"CueName";
const char16_t* const kStretchRatio = u"StretchRatio";
const char16_t* const kPitchShift = u"PitchShift";
const char16_t* const kRequireLayers = u"RequireLayers";
const char16_t* const kURL = u"URL";
const char16_t* const kFilename = u"Filename";
const char16_t* const kLength = u"Length";

// A whole decimal number (blanks around it aside) within [low, high].
bool ReadWholeNumber(const SString& text, long low, long high, long& value)
{
    const std::string digits = text.ToUTF8();
    const char* begin = digits.c_str();
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(begin, &end, 10);
    if (end == begin || errno != 0)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end != '\0' || read < low || read > high)
        return false;
    value = read;
    return true;
}

// A path of this machine's file system (no address, no relative name).
bool IsLocalPath(const SFileSpec& path)
{
    return path.IsValid() && !path.IsRemote() && path.GetPath().ToUTF8().rfind('/', 0) == 0;
}

// Restores the accessor's default node when the block ends.
class DefaultNodeKeeper {
public:
    explicit DefaultNodeKeeper(REVOBase* xml) : m_pXML(xml), m_pNode(xml->GetDefaultNode()) {}
    ~DefaultNodeKeeper() { m_pXML->SetDefaultNode(m_pNode); }
    DefaultNodeKeeper(const DefaultNodeKeeper&) = delete;
    DefaultNodeKeeper& operator=(const DefaultNodeKeeper&) = delete;

private:
    REVOBase* m_pXML;
    xercesc::DOMNode* m_pNode;
};

// Leaves placeholder mode however the read ends.
class PlaceholderScope {
public:
    explicit PlaceholderScope(SSoundFileMgr& mgr) : m_Mgr(mgr) { m_Mgr.SetPlaceholderMode(true); }
    ~PlaceholderScope()
    {
        m_Mgr.SetPlaceholderLength(STime());
        m_Mgr.SetPlaceholderMode(false);
    }
    PlaceholderScope(const PlaceholderScope&) = delete;
    PlaceholderScope& operator=(const PlaceholderScope&) = delete;

private:
    SSoundFileMgr& m_Mgr;
};

} // namespace

void SSoundFileMgr::MapSoundFile(SSoundFileIndexMap& map, SSoundFile* file, long position, unsigned long /*version*/)
{
    const SString name(static_cast<int32_t>(position));
    map[name] = file;
    if (!file || !file->IsMultiLayerParentFile())
        return;
    uint32_t number = 1;
    for (const SSoundFilePtr& layer : *file->GetFileVector())
        map[SString::Formatted(u"%ld.%u", position, number++)] = layer.get();
}

bool SSoundFileMgr::SaveFilesToXML(REVOBase* xml, xercesc::DOMNode* parent, SSoundFileIndexMap& map, bool onlyUsed,
                                   unsigned long version, const SSoundFileFlags& flags)
{
    return SaveFilesToXML(xml, parent, map, onlyUsed, version, flags, {});
}

bool SSoundFileMgr::SaveFilesToXML(REVOBase* xml, xercesc::DOMNode* parent, SSoundFileIndexMap& map, bool onlyUsed,
                                   unsigned long version, const SSoundFileFlags& flags,
                                   const std::vector<SSoundFile*>& required)
{
    if (!xml || !parent || !xml->GetDatabase())
        return false;
    const DefaultNodeKeeper keeper(xml);
    xercesc::DOMNode* list = xml->CreateNode(kFileList, parent);
    if (!list)
        return false;

    // What the project plays is listed whatever its usage says: a layer by
    // its cue, a file that is not registered after the registered ones.
    std::set<const SSoundFile*> needed;
    std::vector<SSoundFile*> unregistered;
    for (SSoundFile* file : required) {
        if (file == nullptr)
            continue;
        if (const SSoundFile* registered = GetRegisteredFile(file))
            needed.insert(registered);
        else if (!file->IsLayerFile() &&
                 std::find(unregistered.begin(), unregistered.end(), file) == unregistered.end())
            unregistered.push_back(file);
    }

    long position = 0;
    const auto write = [&](SSoundFile* file) {
        xercesc::DOMNode* node = xml->CreateNode(kFile, list);
        if (!node)
            return false;
        xml->SetDefaultNode(node);
        MapSoundFile(map, file, ++position, version);
        const SCueBlockingInfo* blocking = file->HasBlocking() ? file->GetBlocking() : nullptr;
        // A missing cue read from a project stays a cue, so that saving again does not lose it.
        const bool missingCue = !blocking && !file->IsFileOpen() && file->GetCueID() > 0;
        bool ok = true;
        if (blocking || missingCue) {
            ok = xml->SetValueString(blocking ? blocking->GetID() : SString(file->GetCueID()), kCueID) &&
                 xml->SetValueString(blocking ? blocking->GetName() : file->GetName(), kCueName);
            if (ok && file->IsStretchedOrPitched())
                ok = xml->SetValueLong(int32_t((double(file->GetTempoChange()) + 0.00001) * 1000.0), kStretchRatio) &&
                     xml->SetValueLong(file->GetPitchChange(), kPitchShift);
            if (ok && file->IsMultiLayerParentFile())
                ok = xml->SetValueBool(true, kRequireLayers);
        } else {
            ok = xml->SetValueString(file->GetFile().GetPath(), kURL) &&
                 xml->SetValueString(file->GetFile().GetFileName(), kFilename);
        }
        return ok && xml->SetValueDouble(file->GetFileLength().GetDoubleValue(), kLength);
    };

    const bool tempesto = flags.IsExclusiveFileUsageFlag();
    for (const SSoundFilePtr& file : m_Files) {
        bool belongs = needed.count(file.get()) != 0;
        if (!belongs && tempesto) {
            belongs = file->IsExclusiveFileUsageFlag();
        } else if (!belongs && file->IsAnyFlagSet(SSoundFileFlags::kDocumentUsage | SSoundFileFlags::kTemporaryProject |
                                                  SSoundFileFlags::kHitFile)) {
            // One question answers both: a hit file, and any file when only used ones are wanted.
            belongs = !(file->IsHitFile() || onlyUsed) || IsSoundFileUsed(file.get());
        }
        if (belongs && !write(file.get()))
            return false;
    }
    for (SSoundFile* file : unregistered)
        if (!write(file))
            return false;

    // Every file the project plays must now have its index name.
    for (SSoundFile* file : required) {
        if (file == nullptr)
            continue;
        const bool listed =
            std::any_of(map.begin(), map.end(), [file](const auto& entry) { return entry.second == file; });
        if (!listed)
            return false;
    }
    return true;
}

bool SSoundFileMgr::LoadFilesFromXML(REVOBase* xml, xercesc::DOMNode* parent, const SFileSpec& projectFile,
                                     SSoundFileIndexMap& map, bool* pathsChanged, unsigned long version,
                                     const SSoundFileFlags& flags, const SRunModeInfo* runMode, SResult* result)
{
    if (!xml || !parent || !xml->GetDatabase())
        return false;
    if (pathsChanged)
        *pathsChanged = false;
    const PlaceholderScope placeholders(*this);
    const DefaultNodeKeeper keeper(xml);
    xml->SetDefaultNode(parent);
    xercesc::DOMNode* list = xml->FindOneOf(kFileList);
    if (!list)
        return false;
    xml->SetDefaultNode(list);
    xml->Query(kFile);
    std::vector<xercesc::DOMNode*> entries;
    xml->GetQueryResults(entries);

    // What could not be opened, told of once the whole list is read.
    std::vector<MissingFile> missing;
    long position = 0;
    for (xercesc::DOMNode* entry : entries) {
        ++position;
        xml->SetDefaultNode(entry);
        const double length = xml->GetValueString(kLength).IsDecimalNumber() ? xml->GetValueDouble(kLength) : 0.0;
        m_PlaceholderLength = STime(std::isfinite(length) && length >= 0.0 && length <= kMaxLength ? length : 0.0);

        SSoundFile* file = nullptr;
        if (xml->Exists(kCueID)) {
            const bool requireLayers = xml->GetValueBool(kRequireLayers);
            long cueId = 0;
            const bool idValid = ReadWholeNumber(xml->GetValueString(kCueID), 1, INT32_MAX, cueId);
            bool valid = idValid;
            SStretchSettings stretch;
            if (valid && xml->Exists(kStretchRatio)) {
                long thousandths = 0, pitch = 0;
                valid = ReadWholeNumber(xml->GetValueString(kStretchRatio), kMinThousandths, kMaxThousandths,
                                        thousandths) &&
                        ReadWholeNumber(xml->GetValueString(kPitchShift), -kMaxPitch, kMaxPitch, pitch);
                stretch.SetTempoChange(float(double(thousandths) / 1000.0 + 0.00001));
                stretch.SetPitchChange(int32_t(pitch));
            }
            const eLayerMode layers = requireLayers ? kLayersRequired : kLayersOptional;
            short opened = kFileNotFoundErr;
            if (valid) {
                opened = OpenCue(cueId, &file, layers, flags, stretch, runMode, result);
            } else {
                // What cannot be a cue of the library is a missing one.
                SCueInfo none;
                OpenCue(none, &file, layers, flags, SStretchSettings(), runMode, result);
            }
            SString name = xml->GetValueString(kCueName);
            if (name.IsEmpty())
                name = GetText("UNKNOWN_CUE_TEXT");
            if (file && file->GetName().IsEmpty())
                file->SetDisplayName(name);
            if (file && idValid && !file->IsFileOpen() && file->GetCueID() <= 0)
                file->SetCueID(int32_t(cueId));
            if (opened != kNoErr)
                missing.push_back({name, xml->GetValueString(kCueID), true});
        } else {
            // An address or a relative name is no file of this machine: it stays a placeholder.
            SFileSpec path(xml->GetValueString(kURL));
            if (IsLocalPath(path)) {
                SLocator locator;
                bool moved = false;
                locator.LocateFile(path, projectFile, &moved, runMode, result);
                if (moved && pathsChanged)
                    *pathsChanged = true;
            }
            if (OpenFile(nullptr, path, &file, kLayersOptional, flags, SStretchSettings(), runMode, result) != kNoErr ||
                !file || !file->IsFileOpen()) {
                const SString where = path.GetPath().IsEmpty() ? xml->GetValueString(kURL) : path.GetPath();
                if (!where.IsEmpty())
                    missing.push_back({where, SString(), false});
            }
        }
        MapSoundFile(map, file, position, version);
    }
    if (!missing.empty() && !(runMode && runMode->GetSuspendBlockingUI()) && m_pReporter)
        ReportMissingFiles(missing);
    return true;
}

void SSoundFileMgr::ReportMissingFiles(const std::vector<MissingFile>& missing) const
{
    // One cue alone is told of as a cue; anything more goes into one list.
    if (missing.size() == 1 && missing.front().cue) {
        m_pReporter->ShowMessage("PR_MISSING_CUE", kErrTypeReport, missing.front().name, missing.front().cueId);
        return;
    }
    SString list;
    const size_t shown = std::min(missing.size(), kMaxListedMissingFiles);
    for (size_t i = 0; i < shown; ++i) {
        const MissingFile& entry = missing[i];
        if (!list.IsEmpty())
            list += SString(u"\r\n");
        if (entry.cue) {
            std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Cross\\SequenceMgr\\SSoundFileMgr");
            list += strings ? strings->GetString("MISSING_CUE_LINE", entry.name, entry.cueId) : entry.name;
        } else {
            list += entry.name;
        }
    }
    if (missing.size() > shown)
        list += SString(u"\r\n") + GetText("MISSING_FILES_MORE", SString(int32_t(missing.size() - shown)));
    m_pReporter->ShowMessage("PR_MISSING_FILES", kErrTypeReport, list);
}
