#include "SSoundFileMgr.h"

#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SCueFile.h"
#include "SCueInfo.h"
#include "SDatabaseLock.h"
#include "SErrorCodes.h"
#include "SFileDownloader.h"
#include "SInternet.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SProgressBoxBase.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SStringPak.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "SWaveLoadingQueue.h"
#include "VideoSoundExtractor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

std::unique_ptr<SSoundFileMgr> SSoundFileMgr::s_pInstance;

namespace {

// The application type of a host plug-in's own process: its preview messages
// are shown once per cue.
constexpr int32_t kAppTypeHostPlugin = 4;
// Usage given up when the manager goes (and by the unreferenced sweep).
constexpr uint32_t kAllOwnUsage = SSoundFileFlags::kDocumentUsage | SSoundFileFlags::kExclusiveUsage |
                                  SSoundFileFlags::kReservedUsage | SSoundFileFlags::kTemporaryProject |
                                  SSoundFileFlags::kHitFile;
constexpr uint32_t kIconHitFile = 11;
constexpr uint32_t kIconCycle = 10;

bool SuspendsUI(const SRunModeInfo* runMode)
{
    return runMode && runMode->GetSuspendBlockingUI();
}

int32_t AppType()
{
    return SAppInfo::Get()->GetAppType();
}

bool HasPath(const SFileSpec& file)
{
    return file.IsValid() && !file.GetPath().IsEmpty();
}

bool IsProtectedType(const SFileSpec& file)
{
    const SString extension = file.GetFileNameExtension();
    return extension.CompareIgnoreCase(SString(u"m4p")) == 0 || extension.CompareIgnoreCase(SString(u"m4b")) == 0;
}

fs::path NativePath(const SFileSpec& file)
{
    return fs::path(file.GetPath().ToUTF8());
}

// Whether the path lies inside the folder (compared part by part).
bool IsInsideFolder(const SFileSpec& file, const SFileSpec& folder)
{
    if (!HasPath(file) || !HasPath(folder))
        return false;
    const fs::path path = NativePath(file).lexically_normal();
    fs::path root = NativePath(folder).lexically_normal();
    if (root.filename().empty())
        root = root.parent_path();
    const auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return mismatch.first == root.end() && mismatch.second != path.end();
}

// A stable short tag of a path, so that each source has a conversion of its own.
SString PathTag(const SString& path)
{
    uint32_t hash = 2166136261u;
    for (const char c : path.ToUTF8()) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return SString::FromUTF8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Life

SSoundFileMgr* SSoundFileMgr::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SSoundFileMgr());
    return s_pInstance.get();
}

void SSoundFileMgr::Destroy()
{
    s_pInstance.reset();
}

bool SSoundFileMgr::IsInstance()
{
    return s_pInstance != nullptr;
}

SString SSoundFileMgr::GetText(const char* key, const SString& first)
{
    std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Cross\\SequenceMgr\\SSoundFileMgr");
    return strings ? strings->GetString(key, first) : SString(key);
}

SSoundFileMgr::SSoundFileMgr()
{
    REVODatabase::InitializeXMLFramework();
    // Summaries are computed in the background in this application only.
    if (AppType() == kAppTypeTenorfield && SWaveLoadingQueue::s_bUseWaveDataLoading) {
        SWaveLoadingQueue* loader = SWaveLoadingQueue::Get();
        loader->SetFileSource([this] { return m_Files; });
        loader->StartThread(m_Lock);
    }
}

SSoundFileMgr::~SSoundFileMgr()
{
    CloseAllSoundFiles(kAllOwnUsage, false, true);
    m_Files.clear();
    // The loader goes with the registry it walks and the lock it takes.
    SWaveLoadingQueue::Destroy();
    REVODatabase::TerminateXMLFramework();
}

void SSoundFileMgr::OnPeriodicalAction()
{
    if (SWaveLoadingQueue::IsInstance())
        SWaveLoadingQueue::Get()->OnPeriodicalAction();
}

// ---------------------------------------------------------------------------------------------------------
// Lookups

SSoundFile* SSoundFileMgr::GetSoundFile(const SCueInfo& cue, const SSoundFileFlags& flags,
                                        const SStretchSettings& stretch) const
{
    const bool mayStandIn = flags.IsAnyFlagSet(SSoundFileFlags::kPreviewMayStandIn);
    const bool wantPreview = flags.IsAnyFlagSet(SSoundFileFlags::kCuePreview);
    SSoundFile* lastPreview = nullptr;
    for (const SSoundFilePtr& file : m_Files) {
        if (!file || file->GetCueID() != cue.GetID() || !(static_cast<const SStretchSettings&>(*file) == stretch))
            continue;
        const bool isPreview = file->IsAnyFlagSet(SSoundFileFlags::kCuePreview);
        if (mayStandIn) {
            if (!isPreview)
                return file.get();
            lastPreview = file.get();
        } else if (wantPreview == isPreview) {
            return file.get();
        }
    }
    return lastPreview;
}

SSoundFile* SSoundFileMgr::GetSoundFile(const SFileSpec& file) const
{
    return GetSPtrSoundFile(file).get();
}

SSoundFile* SSoundFileMgr::GetSoundFile(unsigned long n) const
{
    unsigned long count = 0;
    for (const SSoundFilePtr& file : m_Files) {
        if (count++ == n)
            return file.get();
        if (const SSoundFileVector* layers = file->GetFileVector())
            for (const SSoundFilePtr& layer : *layers)
                if (count++ == n)
                    return layer.get();
    }
    return nullptr;
}

SSoundFilePtr SSoundFileMgr::GetSPtrSoundFile(const SFileSpec& file) const
{
    if (!HasPath(file))
        return SSoundFilePtr();
    for (const SSoundFilePtr& entry : m_Files)
        if (entry->GetFile() == file)
            return entry;
    return SSoundFilePtr();
}

SSoundFilePtr SSoundFileMgr::GetSPtrSoundFile(const SSoundFile* file) const
{
    const size_t position = PositionOf(file);
    return position < m_Files.size() ? m_Files[position] : SSoundFilePtr();
}

SSoundFile* SSoundFileMgr::GetRegisteredFile(const SSoundFile* file) const
{
    if (file == nullptr)
        return nullptr;
    for (const SSoundFilePtr& entry : m_Files) {
        if (entry.get() == file)
            return entry.get();
        if (const SSoundFileVector* layers = entry->GetFileVector())
            for (const SSoundFilePtr& layer : *layers)
                if (layer.get() == file)
                    return entry.get();
    }
    return nullptr;
}

bool SSoundFileMgr::IsFileInUse(const SSoundFile* file) const
{
    const SSoundFile* registered = GetRegisteredFile(file);
    return registered != nullptr && registered->IsFileUsed();
}

bool SSoundFileMgr::IsReferenced(const SSoundFile& file)
{
    if (file.RefCount() > 0)
        return true;
    if (const SSoundFileVector* layers = file.GetFileVector())
        for (const SSoundFilePtr& layer : *layers)
            if (layer->RefCount() > 0)
                return true;
    return false;
}

size_t SSoundFileMgr::PositionOf(const SSoundFile* file) const
{
    for (size_t i = 0; i < m_Files.size(); ++i)
        if (file && m_Files[i].get() == file)
            return i;
    return m_Files.size();
}

void SSoundFileMgr::GetDisplaySoundFilesVector(SSoundFileVector& files) const
{
    files.clear();
    for (const SSoundFilePtr& file : m_Files)
        if (file->IsDisplayInBinWindow())
            files.push_back(file);
}

bool SSoundFileMgr::IsSoundFileUsed(SSoundFile* file) const
{
    uint32_t used = 0;
    SBroadcast::Get()->BroadcastGlobal(kMsgIsSoundFileUsed, false, file, &used);
    return used != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Opening

short SSoundFileMgr::OpenCue(SCueInfo& cue, SSoundFile** out, eLayerMode layers, const SSoundFileFlags& flags,
                             const SStretchSettings& stretch, const SRunModeInfo* runMode, SResult* result)
{
    const bool mayStandIn = flags.IsAnyFlagSet(SSoundFileFlags::kPreviewMayStandIn);
    if (out)
        *out = nullptr;
    if (cue.GetID() > 0 && !GetSoundFile(cue, flags, stretch) && SDatabaseLock::Get()->IsUnlocked())
        SLibraryMgr::Get()->VerifyAndUpdateCueStatus(cue);

    // A preview that may stand in is no reason to copy the cue from its discs.
    const bool mayCopy = !mayStandIn || stretch.IsStretchedOrPitched() || cue.IsAnyCDFileOnline();
    SFileSpec path;
    if (!cue.GetCueFilePath(path, mayCopy, stretch, runMode, result)) {
        if (mayStandIn) {
            SSoundFile* preview = OpenCuePreview(cue, flags, runMode, result);
            if (out)
                *out = preview;
            return preview ? short(kNoErr) : short(kFileNotFoundErr);
        }
        // Only a placeholder can be made of a cue without a file.
        if (!m_bPlaceholderMode)
            return kFileNotFoundErr;
        path = SFileSpec();
    }

    SSoundFile* file = nullptr;
    const short opened = OpenFile(&cue, path, &file, layers, flags, stretch);
    if (file && !m_bPlaceholderMode && !file->HasBlocking()) {
        CloseSoundFile(flags, file, false, false);
        return kFileNotFoundErr;
    }
    if (out)
        *out = file;
    return opened;
}

short SSoundFileMgr::OpenCue(long cueId, SSoundFile** out, eLayerMode layers, const SSoundFileFlags& flags,
                             const SStretchSettings& stretch, const SRunModeInfo* runMode, SResult* result)
{
    SCueInfo cue;
    if (SLibraryMgr::Get()->GetCueFromID(cueId, cue) && cue.IsValid())
        return OpenCue(cue, out, layers, flags, stretch, runMode, result);
    SCueInfo none;
    OpenCue(none, out, layers, flags, stretch, runMode, result);
    return kFileNotFoundErr;
}

short SSoundFileMgr::OpenFile(const SCueInfo* cue, const SFileSpec& file, SSoundFile** out, eLayerMode layers,
                              const SSoundFileFlags& flags, const SStretchSettings& stretch,
                              const SRunModeInfo* runMode, SResult* result)
{
    if (out)
        *out = nullptr;
    if (flags.IsExclusiveFileUsageFlag())
        CloseSoundFilesHavingFlag(flags);
    if (SSoundFile* open = GetSoundFile(file)) {
        FollowFileOnDisk(*open);
        SetSoundFileUsage(*open, flags);
        if (out)
            *out = open;
        return kNoErr;
    }
    if (IsProtectedType(file))
        return kProtectedMediaTypeErr;
    SSoundFile* made = nullptr;
    short opened = OpenAsSoundFile(cue, file, &made, layers, flags, stretch, runMode, result);
    if (opened == kNoErr && !made)
        opened = kNotAnAudioFileErr;
    if (out)
        *out = made;
    return opened;
}

void SSoundFileMgr::FollowFileOnDisk(SSoundFile& sound)
{
    // A registered file outlives the document that opened it (the bin lists
    // it, another document holds it): what it says must be what is on disk
    // now. Once gone it is a placeholder; once back it opens again in place,
    // so that every user of it gets it.
    if (sound.IsLayerFile() || !HasPath(sound.GetFile()) || sound.GetFile().IsRemote())
        return;
    std::error_code ec;
    const bool there = fs::is_regular_file(NativePath(sound.GetFile()), ec);
    if (sound.IsFileOpen() && !there) {
        sound.SetMissing();
    } else if (!sound.IsFileOpen() && there && sound.Open(sound.GetFile()) == kNoErr) {
        sound.SetIconNum(uint32_t(PositionOf(&sound) % kIconCycle) + 1);
        if (!sound.HasBlocking())
            sound.MakeElementsFromFile();
    }
}

short SSoundFileMgr::OpenAsSoundFile(const SCueInfo* cue, const SFileSpec& file, SSoundFile** out,
                                     eLayerMode /*layers*/, const SSoundFileFlags& flags,
                                     const SStretchSettings& stretch, const SRunModeInfo* runMode, SResult* result)
{
    if (out)
        *out = nullptr;
    auto sound = std::make_shared<SSoundFile>();
    static_cast<SStretchSettings&>(*sound) = stretch;
    short opened = sound->Open(file);

    // This application decodes what the engine cannot read into a WAV file of
    // its own; the converted file is shared like any other.
    if (opened != kNoErr && AppType() == kAppTypeTenorfield && HasPath(file) && !file.IsRemote() && file.Exists()) {
        SFileSpec converted;
        const short conversion = ConvertSoundFile(file, converted, runMode, result);
        if (conversion == kNoErr) {
            if (SSoundFile* open = GetSoundFile(converted)) {
                SetSoundFileUsage(*open, flags);
                if (out)
                    *out = open;
                return kNoErr;
            }
            sound = std::make_shared<SSoundFile>();
            opened = sound->Open(converted);
        } else {
            opened = conversion;
        }
    }
    if (opened != kNoErr) {
        if (!m_bPlaceholderMode)
            return opened;
        sound->SetFileLength(m_PlaceholderLength);
    }

    SCueInfo lookedUp;
    const SCueInfo* theCue = nullptr;
    if (cue && cue->GetID() > 0)
        theCue = cue;
    else if (HasPath(file) && (SLibraryMgr::Get()->GetCueFromFileName(file.GetFileName(), lookedUp) ||
                               SLibraryMgr::Get()->GetCueFromFileName(file.GetFileNameNoExtension(), lookedUp)))
        theCue = &lookedUp; // the catalogue names library files with their extension

    m_Files.push_back(sound);

    SSoundFileFlags usage(flags.GetFlags());
    const SLocation* location = SLocation::Get();
    if (location && IsInsideFolder(sound->GetFile(), location->GetFolder(kFolderHitFiles)))
        usage.SetFlag(SSoundFileFlags::kHitFile, true);
    SetSoundFileUsage(*sound, usage);

    if (sound->IsHitFile()) {
        sound->SetIconNum(kIconHitFile);
        SHitFileInfo hit;
        if (GetHitFileInfo(sound->GetFile(), hit))
            sound->SetDisplayName(hit.GetTitle());
    } else if (sound->IsFileOpen())
        sound->SetIconNum(uint32_t((m_Files.size() - 1) % kIconCycle) + 1);

    if (theCue) {
        sound->SetCueID(int32_t(theCue->GetID()));
        if (theCue->IsMLM()) {
            SCueFileList layerRecords;
            SLibraryMgr::Get()->GetLayersForCue(theCue->GetID(), layerRecords);
            uint32_t number = 1;
            for (const SCueFilePtr& record : layerRecords) {
                if (!record)
                    continue;
                auto layer = std::make_shared<SSoundFile>();
                layer->Open(theCue->GetLayerPathFromCueFile(*record, stretch));
                layer->SetDisplayName(record->GetLayerName());
                layer->SetLayerNumber(number++);
                layer->MakeElementsFromFile();
                layer->SetIconNum(sound->GetIconNum());
                layer->SetShouldLoadWaveData(false);
                sound->GetCreateFileVector()->push_back(layer);
            }
        }
        if (auto blocking = SBlockingMgr::Get()->LoadVerifyBlockingFile(*theCue, sound->GetFileLength(), stretch))
            sound->SetBlocking(blocking);
    }
    if (sound->HasBlocking())
        sound->MakeElementsFromCueBlocking();
    else
        sound->MakeElementsFromFile();

    if (out)
        *out = sound.get();
    return opened;
}

short SSoundFileMgr::ConvertSoundFile(const SFileSpec& source, SFileSpec& target, const SRunModeInfo* runMode,
                                      SResult* /*result*/)
{
    target = SFileSpec();
    std::error_code ec;
    const fs::path input = NativePath(source);
    if (!HasPath(source) || source.IsRemote() || !fs::is_regular_file(input, ec))
        return kFileNotFoundErr;
    const SLocation* location = SLocation::Get();
    SFileSpec converted = location ? location->GetFolder(kFolderSoundFiles) : SFileSpec();
    if (!HasPath(converted))
        return kFileNotFoundErr;
    converted.AppendToPath(source.GetFileNameNoExtension() + u"-" + PathTag(source.GetPath()) + u".wav", false);
    const fs::path output = NativePath(converted);
    if (output.lexically_normal() == input.lexically_normal())
        return kParamErr;

    // A conversion of this source that is not older than it is used again.
    if (fs::is_regular_file(output, ec) && fs::last_write_time(output, ec) >= fs::last_write_time(input, ec) && !ec) {
        SSoundFile::ProbeResult probe;
        if (SSoundFile::Probe(converted, probe) == kNoErr) {
            target = converted;
            return kNoErr;
        }
    }
    VideoSoundExtractor extractor;
    const short decoded = extractor.Run(input.string(), output.string(), VideoSoundExtractor::kSourceRate,
                                        SuspendsUI(runMode) ? nullptr : m_pProgressBox);
    if (decoded == kNoErr)
        target = converted;
    return decoded;
}

// ---------------------------------------------------------------------------------------------------------
// Previews

bool SSoundFileMgr::IsOpenable(const SFileSpec& file)
{
    SSoundFile::ProbeResult probe;
    if (SSoundFile::Probe(file, probe) == kNoErr)
        return true;
    return AppType() == kAppTypeTenorfield && VideoSoundExtractor::CheckVideo(NativePath(file).string()) == kNoErr;
}

void SSoundFileMgr::ShowPreviewMessageOnce(const SCueInfo& cue, const char* key, int32_t flag,
                                           const SRunModeInfo* runMode)
{
    if (SuspendsUI(runMode))
        return;
    if (AppType() == kAppTypeHostPlugin) {
        if (cue.GetID() == m_LastPreviewCue)
            return;
        m_LastPreviewCue = cue.GetID();
    }
    if (m_pReporter)
        m_pReporter->ShowMessageOnce(key, EErrorBitFlag(flag));
}

SSoundFile* SSoundFileMgr::OpenCuePreview(SCueInfo& cue, const SSoundFileFlags& flags, const SRunModeInfo* runMode,
                                          SResult* result)
{
    if (cue.GetPreviewURL().IsEmpty()) {
        if (!SuspendsUI(runMode) && m_pReporter)
            m_pReporter->ShowMessage("PREVIEW_NO_PREVIEW_AVAILABLE", kErrTypeReport);
        SResult::Set(result, kPreviewNoAddress);
        return nullptr;
    }
    const SFileSpec local = cue.GetPreviewLocal();
    if (!HasPath(local) || !local.Exists() || !IsOpenable(local)) {
        if (!SUserPrefs::Get()->GetOKToUseInternet()) {
            ShowPreviewMessageOnce(cue, "SMO_ENABLE_INTERNET_WIN", kTellEnableInternet, runMode);
            SResult::Set(result, kPreviewInternetNotAllowed);
            return nullptr;
        }
        if (!SInternet().IsAvailable()) {
            ShowPreviewMessageOnce(cue, "PREVIEW_NEEDS_INTERNET", kTellPreviewNeedsInternet, runMode);
            SResult::Set(result, kPreviewNoConnection);
            return nullptr;
        }
        bool downloaded = false;
        if (HasPath(local)) {
            std::error_code ec;
            fs::remove(NativePath(local), ec);
            SFileDownloader download(SFileSpec(cue.GetPreviewURL()), local);
            download.SetMaxLength(SFileDownloader::kMaxPreviewBytes);
            if (m_pProgressBox && !SuspendsUI(runMode)) {
                download.SetShowProgress(m_pProgressBox);
                download.SetMessage(GetText("PREVIEW_DOWNLOAD_MESSAGE", cue.GetName()));
            }
            SBroadcast* broadcast = SBroadcast::Get();
            const bool held = broadcast->GetHoldDeferredFlag();
            broadcast->HoldDeferredMessaages(true);
            downloaded = download.Open() && download.Process();
            download.Close();
            broadcast->HoldDeferredMessaages(held);
        }
        if (!downloaded) {
            std::error_code ec;
            if (HasPath(local))
                fs::remove(NativePath(local), ec);
            ShowPreviewMessageOnce(cue, "PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure, runMode);
            SResult::Set(result, kPreviewDownloadFailed);
            return nullptr;
        }
    }
    SSoundFile* file = nullptr;
    if (OpenFile(nullptr, local, &file, kLayersOptional, flags, SStretchSettings(), runMode, result) == kNoErr &&
        file) {
        file->SetUsageFlag(SSoundFileFlags::kCuePreview, true);
        file->SetCueID(int32_t(cue.GetID()));
        m_LastPreviewCue = cue.GetID();
        return file;
    }
    ShowPreviewMessageOnce(cue, "PREVIEW_OPEN_FAILURE", kTellPreviewOpenFailure, runMode);
    SResult::Set(result, kPreviewOpenFailed);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Usage and closing

void SSoundFileMgr::SetSoundFileUsage(SSoundFile& file, const SSoundFileFlags& flags)
{
    if (!file.SetUsageFlag(flags.GetFlags(), true))
        return;
    if (!file.GetShouldLoadWaveData() &&
        flags.IsAnyFlagSet(SSoundFileFlags::kDocumentUsage | SSoundFileFlags::kExclusiveUsage)) {
        file.SetShouldLoadWaveData(true);
        const size_t at = PositionOf(&file);
        if (at < m_Files.size() && SWaveLoadingQueue::IsInstance())
            SWaveLoadingQueue::Get()->InsertIntoLoadingQueue(m_Files[at]);
    }
    if (flags.IsAnyFlagSet(SSoundFileFlags::kDocumentUsage))
        SBroadcast::Get()->BroadcastGlobal(kMsgFileImported, &file, nullptr);
}

bool SSoundFileMgr::CloseSoundFile(const SSoundFileFlags& flags, size_t position, bool& erased, bool askUser,
                                   bool force)
{
    erased = false;
    if (position >= m_Files.size())
        return false;
    // Kept alive until the close is over, whatever the listeners do.
    const SSoundFilePtr file = m_Files[position];

    if (!force && flags.IsAnyFlagSet(SSoundFileFlags::kDocumentUsage | SSoundFileFlags::kHitFile) &&
        IsSoundFileUsed(file.get())) {
        if (askUser && m_pReporter)
            m_pReporter->ShowMessage("SM_CANT_CLOSE_FILE", kErrTypeReport, file->GetDisplayName());
        return false;
    }
    const bool binFile = file->IsAnyFlagSet(SSoundFileFlags::kDocumentUsage) &&
                         !file->IsAnyFlagSet(SSoundFileFlags::kHitFile | SSoundFileFlags::kReservedUsage);
    file->SetUsageFlag(flags.GetFlags(), false);
    if (file->IsFileUsed())
        return true;

    SBroadcast* broadcast = SBroadcast::Get();
    // A bin-window file that no document uses any more: the documents first
    // drop the undo steps that still hold it.
    if (binFile)
        broadcast->BroadcastGlobal(kMsgClearDocumentUndos, nullptr, nullptr);
    // What an element or a track still holds is never destroyed: the file
    // stays registered, without usage, until nothing holds it
    // (CloseFilesNoLongerReferenced), and a new user takes it up again.
    if (IsReferenced(*file))
        return true;

    // A summary under way stops at its next segment; the lock below waits
    // for the loader to let go of the file. The closed file and its layers
    // are then neither summarised nor announced.
    SWaveLoadingQueue* loader = SWaveLoadingQueue::IsInstance() ? SWaveLoadingQueue::Get() : nullptr;
    if (loader) {
        loader->StopWaveDataLoading(file.get());
        if (const SSoundFileVector* layers = file->GetFileVector())
            for (const SSoundFilePtr& layer : *layers)
                loader->StopWaveDataLoading(layer.get());
    }
    const std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (loader) {
        loader->WithdrawFile(file.get());
        if (const SSoundFileVector* layers = file->GetFileVector())
            for (const SSoundFilePtr& layer : *layers)
                loader->WithdrawFile(layer.get());
    }
    broadcast->DeleteGlobal(kMsgFileImported, file.get(), nullptr);
    broadcast->DeleteGlobal(kMsgWaveDataLoaded, file.get(), nullptr);
    broadcast->BroadcastGlobal(kMsgFileClosed, file.get(), nullptr);
    // A listener may have closed other files meanwhile.
    const size_t at = PositionOf(file.get());
    if (at < m_Files.size())
        m_Files.erase(m_Files.begin() + std::ptrdiff_t(at));
    erased = true;
    return true;
}

bool SSoundFileMgr::CloseSoundFile(const SSoundFileFlags& flags, SSoundFile* file, bool askUser, bool force)
{
    const size_t position = PositionOf(file);
    if (position >= m_Files.size())
        return false;
    bool erased = false;
    return CloseSoundFile(flags, position, erased, askUser, force);
}

bool SSoundFileMgr::CloseSoundFileAt(const SSoundFileFlags& flags, size_t index, bool askUser, bool force)
{
    bool erased = false;
    return index < m_Files.size() && CloseSoundFile(flags, index, erased, askUser, force);
}

void SSoundFileMgr::CloseSoundFilesHavingFlag(const SSoundFileFlags& flags)
{
    for (size_t i = 0; i < m_Files.size();) {
        bool erased = false;
        if (m_Files[i]->IsAnyFlagSet(flags.GetFlags()))
            CloseSoundFile(flags, i, erased, false, false);
        if (!erased)
            ++i;
    }
}

void SSoundFileMgr::CloseAllSoundFiles(const SSoundFileFlags& flags, bool askUser, bool force)
{
    for (size_t i = 0; i < m_Files.size();) {
        bool erased = false;
        CloseSoundFile(flags, i, erased, askUser, force);
        if (!erased)
            ++i;
    }
}

void SSoundFileMgr::CloseTempProjFiles()
{
    const SSoundFileFlags temporary(SSoundFileFlags::kTemporaryProject);
    for (size_t i = 0; i < m_Files.size();) {
        bool erased = false;
        if (m_Files[i]->IsAnyFlagSet(SSoundFileFlags::kTemporaryProject))
            CloseSoundFile(temporary, i, erased, false, false);
        if (!erased)
            ++i;
    }
}

void SSoundFileMgr::CloseFilesNoLongerReferenced()
{
    const SSoundFileFlags all(kAllOwnUsage);
    for (size_t i = 0; i < m_Files.size();) {
        bool erased = false;
        const SSoundFile& file = *m_Files[i];
        // Hit files, and files kept without usage while something held them.
        const bool sweep =
            file.IsAnyFlagSet(SSoundFileFlags::kHitFile | SSoundFileFlags::kReservedUsage) || !file.IsFileUsed();
        if (sweep && !IsReferenced(file))
            CloseSoundFile(all, i, erased, false, false);
        if (!erased)
            ++i;
    }
}
