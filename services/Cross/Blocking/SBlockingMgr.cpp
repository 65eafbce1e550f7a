#include "SBlockingMgr.h"

#include "SAppInfo.h"
#include "SCueBlockingInfo.h"
#include "SCueInfo.h"
#include "SErrorCodes.h"
#include "SFileDecompressor.h"
#include "SFileDownloader.h"
#include "SFolder.h"
#include "SHttpTransfer.h"
#include "SInternet.h"
#include "SLibraryBlocking.h"
#include "SLibraryInfo.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SMessageDialogBase.h"
#include "SPrivateTempFolder.h"
#include "SProgressBox.h"
#include "SStretchSettings.h"
#include "SStringPak.h"
#include "SText.h"
#include "SWorkerDownload.h"
#include "WPosixFiles.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const SString kBlockFileExtension(u"PWX");

// The progress box's task line while a library's block file is fetched.
SString DownloadText(const SString& libraryName)
{
    SText* text = SText::Get();
    const auto strings = text ? text->GetStringPak("Cross\\LibraryMgr\\SLibraryMgr") : nullptr;
    return strings ? strings->GetString("LIBMGR_DOWNLOADING_BLOCK_FILE", libraryName) : libraryName;
}

// A name that stays in the folder it is appended to.
bool IsPlainFileName(const SString& name)
{
    if (name.IsEmpty() || name == SString(u".") || name == SString(u".."))
        return false;
    for (uint32_t i = 0; i < name.Length(); ++i) {
        const char16_t c = name.GetCharAtIndex(i);
        if (c == u'/' || c == u'\\' || c < 0x20)
            return false;
    }
    return true;
}

// A tempo of the cue record as a whole number, truncated toward zero; 0 for
// values no tempo can have.
int32_t WholeTempo(float tempo)
{
    if (!(std::fabs(tempo) < 1.0e6f))
        return 0;
    return static_cast<int32_t>(tempo);
}

// The folder a downloaded archive expands into, inside the download's
// private folder; invalid when it cannot be made.
SFileSpec ExpansionFolder(const SPrivateTempFolder& scratch)
{
    const std::string folder = scratch.MakeFolder("expanded");
    return folder.empty() ? SFileSpec() : SFileSpec(SString::FromUTF8(folder + "/"), true);
}

// The plain file directly in the folder whose name equals the name without
// regard to case; empty when there is none. Links are not followed.
std::string FindPlainFileIgnoringCase(const std::string& folder, const SString& name)
{
    std::vector<std::string> matches;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SString::FromUTF8(entry).CompareIgnoreCase(name) != 0)
            continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            matches.push_back(entry);
    }
    if (matches.empty())
        return std::string();
    // The exact spelling first, else the first in name order, whatever order
    // the file system lists them in.
    for (const std::string& m : matches) {
        if (SString::FromUTF8(m) == name)
            return m;
    }
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

} // namespace

std::unique_ptr<SBlockingMgr> SBlockingMgr::s_pInstance;

SBlockingMgr* SBlockingMgr::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SBlockingMgr());
    return s_pInstance.get();
}

void SBlockingMgr::Destroy()
{
    s_pInstance.reset();
}

SBlockingMgr::SBlockingMgr()
{
    m_bXMLInitialized = REVODatabase::InitializeXMLFramework();
}

SBlockingMgr::~SBlockingMgr()
{
    // Blockings view the documents of the block files: they go first.
    m_Blockings.clear();
    for (auto& entry : m_Libraries)
        entry.second->Close();
    m_Libraries.clear();
    if (m_bXMLInitialized)
        REVODatabase::TerminateXMLFramework();
}

SFileSpec SBlockingMgr::FindBlockFile(const SString& blockingFileName)
{
    if (!IsPlainFileName(blockingFileName))
        return SFileSpec();
    const SFileSpec folder = SLocation::Get()->GetFolder(kFolderEncoding);
    if (!folder.IsValid())
        return SFileSpec();
    SFileSpec expected(folder.GetPath(), true);
    expected.AppendToPath(blockingFileName, false);
    expected.SetFileNameExtension(kBlockFileExtension);
    if (expected.GetFileNameNoExtension().IsEmpty())
        return SFileSpec();
    if (expected.Exists())
        return expected;
    const std::string found = FindPlainFileIgnoringCase(folder.GetPath().ToUTF8(), expected.GetFileName());
    if (!found.empty()) {
        SFileSpec match(folder.GetPath(), true);
        match.AppendToPath(SString::FromUTF8(found), false);
        return match;
    }
    return expected;
}

SCueBlockingInfo* SBlockingMgr::LoadBlockingFile(const SCueInfo& cue)
{
    const int32_t cueId = static_cast<int32_t>(cue.GetID());
    const auto cached = m_Blockings.find(cueId);
    if (cached != m_Blockings.end())
        return cached->second.get();
    const int32_t libraryId = static_cast<int32_t>(cue.GetLibraryID());
    if (cue.GetLibraryName().IsEmpty() || libraryId == 0)
        return nullptr;

    SLibraryBlocking* library = nullptr;
    const auto open = m_Libraries.find(libraryId);
    if (open != m_Libraries.end()) {
        library = open->second.get();
    } else {
        SLibraryInfo record;
        if (!SLibraryMgr::Get()->GetLibraryFromID(libraryId, record))
            return nullptr;
        SFileSpec file = FindBlockFile(record.GetBlockingFileName());
        if (!file.IsValid())
            return nullptr;
        if (!file.Exists()) {
            if (!DownloadBlockingFile(record))
                return nullptr;
            file = FindBlockFile(record.GetBlockingFileName());
        }
        auto opened = std::make_unique<SLibraryBlocking>(&file);
        if (!opened->Open(&file))
            return nullptr;
        library = opened.get();
        m_Libraries.emplace(libraryId, std::move(opened));
    }

    std::unique_ptr<SCueBlockingInfo> found = library->GetBlocking(cueId);
    if (!found || !found->HasBlocking())
        return nullptr;
    auto blocking = std::make_unique<SCueBlockingInfo>(*found);
    found.reset();

    const float low = cue.GetTempoLow();
    const float high = cue.GetTempoHigh();
    blocking->SetBPM(static_cast<double>(high));
    blocking->CalcOptimumBeatsPerBlock(WholeTempo(low), WholeTempo(high));
    blocking->IdentifySections();
    blocking->LoadBeatData(std::fabs(high - low) > 0.0001);

    SCueBlockingInfo* result = blocking.get();
    m_Blockings.emplace(cueId, std::move(blocking));
    return result;
}

std::shared_ptr<SCueBlockingInfo> SBlockingMgr::LoadVerifyBlockingFile(const SCueInfo& cue, const STime& length,
                                                                       const SStretchSettings& stretch)
{
    const float tempoChange = stretch.GetTempoChange();
    if (stretch.GetLongTempoChange() <= 0 || !std::isfinite(tempoChange))
        return nullptr;
    SCueBlockingInfo* cached = LoadBlockingFile(cue);
    if (!cached)
        return nullptr;

    if (!stretch.IsStretched()) {
        if (!VerifyBlocking(length, *cached))
            return nullptr;
        // Not owned: the manager keeps the cached blocking until Destroy.
        return std::shared_ptr<SCueBlockingInfo>(std::shared_ptr<void>(), cached);
    }

    // The stretched copy gets a document of its own, so neither the cached
    // blocking nor the library's document change; holder keeps the document
    // alive exactly as long as the copy.
    struct Stretched {
        std::unique_ptr<SLibraryBlocking> document = std::make_unique<SLibraryBlocking>();
        std::unique_ptr<SCueBlockingInfo> blocking;
    };
    auto holder = std::make_shared<Stretched>();
    holder->document->Open();
    {
        std::unique_ptr<SCueBlockingInfo> added = holder->document->AddBlocking(*cached);
        if (!added->GetDefaultNode())
            return nullptr;
        holder->blocking = std::make_unique<SCueBlockingInfo>(*added);
    }
    SCueBlockingInfo& copy = *holder->blocking;
    copy.ScaleBlockTimes(1.0f / tempoChange, true);
    copy.SetBPM(static_cast<double>(tempoChange) * cached->GetBPM());
    copy.SetAttributeDouble(SString(u"beatsperbar"), static_cast<double>(cached->GetBeatsPerBar()),
                            SString(u"Blocking"));
    copy.IdentifySections();
    if (!VerifyBlocking(length, copy))
        return nullptr;
    return std::shared_ptr<SCueBlockingInfo>(holder, holder->blocking.get());
}

bool SBlockingMgr::VerifyBlocking(const STime& length, const SCueBlockingInfo& blocking) const
{
    return std::fabs(length.GetDoubleValue() - blocking.GetLength().GetDoubleValue()) < kLengthTolerance;
}

void SBlockingMgr::ReportDownloadFailure() const
{
    constexpr const char* kKey = "LIBMGR_BLOCKING_FILE_DOWNLOAD_FAILED";
    if (m_pReporter != nullptr)
        m_pReporter->ShowMessage(kKey, kErrTypeReport, SString(), SString(), SString());
    else
        SLogFile::Get()->Log(SString(u"Not shown (no message reporter): ") + SString(kKey));
}

void SBlockingMgr::ReportSupportSyncFailure() const
{
    const SString context(u"DBff");
    if (m_pReporter != nullptr)
        m_pReporter->ShowError(kFileLockedErr, context);
    else
        SLogFile::Get()->Log(SString(u"Not shown (no message reporter): error -45 DBff"));
}

bool SBlockingMgr::DownloadBlockingFile(const SLibraryInfo& library) const
{
    const SString url = library.GetBlockingFileURL();
    if (url.IsEmpty())
        return false;
    const SFileSpec expected = FindBlockFile(library.GetBlockingFileName());
    if (!expected.IsValid())
        return false;
    if (expected.Exists())
        return true;
    // A refused address goes to the debug log only: no download was tried.
    if (!SHttpTransfer::IsSecureURL(url)) {
        SLogFile::Get()->Log(SString(u"A block file's address was refused, not an https address: ") + url);
        return false;
    }
    if (!SInternet().IsAvailable())
        return false;
    if (m_bDownloading) {
        SLogFile::Get()->Log(SString(u"A block file was asked for while another one downloads: ") + expected.GetPath());
        return false;
    }

    SFolder(expected.GetSpecNoFileName()).CreatePathToFolder();
    // A private folder of the download, removed with everything in it when
    // the download ends.
    const SPrivateTempFolder scratch(".pwx-download", expected.GetSpecNoFileName().GetPath().ToUTF8());
    if (!scratch.IsValid()) {
        ReportDownloadFailure();
        return false;
    }
    const SFileSpec archive(SString::FromUTF8(scratch.Path() + "/archive.zip"));
    SFileDownloader downloader(SFileSpec(url), archive);
    downloader.SetRequireSignature(true);
    downloader.SetMaxLength(SFileDownloader::kMaxBlockArchiveBytes);
    bool downloaded = false;
    {
        m_bDownloading = true;
        // The transfer runs on a thread of its own; asked for on the message thread,
        // it shows a progress box whose Cancel stops it.
        std::unique_ptr<SProgressBox> box;
        const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages != nullptr && messages->isThisTheMessageThread()) {
            box = std::make_unique<SProgressBox>(nullptr, true);
            box->SetTitle(SAppInfo::Get()->GetName());
            box->SetTaskMessage(DownloadText(library.GetName()));
            box->SetIndeterminate(true);
            box->Begin();
        }
        downloaded = SWorkerDownload::Run(downloader, box.get());
        m_bDownloading = false;
        if (box)
            box->Finish();
    }
    if (!downloaded && downloader.WasCancelled()) {
        SLogFile::Get()->Log(SString(u"The download of a block file was cancelled: ") + expected.GetPath());
        downloader.Close();
        return false;
    }
    if (!downloaded)
        SLogFile::Get()->Log(SString(u"Failed to download libary blocking file: ") + expected.GetPath() +
                             SString(u": ") + downloader.GetLastError());
    downloader.Close();
    if (!downloaded || !archive.Exists() || !ExpandBlockFile(archive, ExpansionFolder(scratch), expected)) {
        ReportDownloadFailure();
        return false;
    }
    // The block files of the shared storage locations come along with the new one.
    if (SLibraryMgr::Get()->SynchronizeAllSupportOfType(kBlockFileExtension, kFolderEncoding, nullptr) ==
        SLibraryMgr::kSyncFailed) {
        ReportSupportSyncFailure();
        return false;
    }
    return true;
}

bool SBlockingMgr::ExpandBlockFile(const SFileSpec& archive, const SFileSpec& scratch, const SFileSpec& expected) const
{
    if (!scratch.IsValid())
        return false;
    SFileDecompressor expander(archive, scratch);
    // A larger block file could not be opened anyway.
    expander.SetMaxExpandedSize(REVODatabase::kMaxDocumentBytes);
    if (!expander.Open())
        return false;
    const bool expanded = expander.Process();
    expander.Close();
    if (!expanded)
        return false;

    const std::string folder = scratch.GetPath().ToUTF8();
    const std::string name = FindPlainFileIgnoringCase(folder, expected.GetFileName());
    if (name.empty())
        return false;
    const std::string source = (std::filesystem::path(folder) / name).string();
    {
        // Only a block file that reads as a document is taken in: a file
        // kept in the encoding folder is never fetched again.
        const SFileSpec candidate(SString::FromUTF8(source));
        SLibraryBlocking check(&candidate);
        check.SetShowLoadErrors(false);
        if (!check.Open(&candidate))
            return false;
    }
    const std::string target = (std::filesystem::path(expected.GetPathNoFileName().ToUTF8()) / name).string();
    return WPosixFiles::Move(source, target) == 0;
}
