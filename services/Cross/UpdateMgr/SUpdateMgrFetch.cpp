// The update manager's fetching: downloads over https, expansion of the list
// archive, and the road to the update list.
#include "SUpdateMgr.h"

#include "SAppDefaults.h"
#include "SFileDecompressor.h"
#include "SFileDownloader.h"
#include "SFileOps.h"
#include "SFolder.h"
#include "SHttpTransfer.h"
#include "SInternet.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SProgressBoxBase.h"
#include "SStringPak.h"
#include "SVolume.h"
#include "SWorkerDownload.h"

// Fetches one file and returns true only when the transfer succeeded and the destination exists
// afterwards. The digest is written only on success, so a caller's own value stays as it was after
// a failure. m_bDownloadUnsigned lets a caller tell a refused signature from other failures.
bool SUpdateMgr::DownloadFile(const SFileSpec& url, const SFileSpec& destination, bool decipher, bool requireSignature,
                              SFileSignature::Digest* digest, uint64_t maxBytes)
{
    // Reset ahead of the early returns, so that an offline or non-https refusal does not carry the
    // unsigned mark of an earlier download.
    m_bDownloadUnsigned = false;
    if (!SInternet().IsAvailable())
        return false;
    const SString address = url.GetURL();
    if (!SHttpTransfer::IsSecureURL(address)) {
        SLogFile::Get()->Log(SString(u"Update download refused, not an https address: ") + address);
        return false;
    }
    SFileDownloader downloader(url, destination);
    if (decipher)
        downloader.SetUseDecryption(true);
    downloader.SetRequireSignature(requireSignature);
    downloader.SetMaxLength(maxBytes);
    // The transfer runs on a thread of its own; this thread shows its progress.
    const bool ok = SWorkerDownload::Run(downloader, m_pProgressBox);
    if (m_pProgressBox != nullptr)
        m_pProgressBox->Finish();
    m_bDownloadUnsigned = !ok && downloader.SignatureRefused();
    if (ok && digest != nullptr)
        *digest = downloader.GetDigest();
    if (!ok && !downloader.GetLastError().IsEmpty())
        SLogFile::Get()->Log(SString(u"Update download failed: ") + address + SString(u": ") +
                             downloader.GetLastError());
    // The error text and the digest are read before the downloader is closed; the destination is
    // looked for after it.
    downloader.Close();
    return ok && destination.Exists();
}

// Expands an archive into a folder, which is created if needed. Too little disk space is returned
// as stopped, not failed, so a caller that needs the files must test for kUpdateResultDone.
eUpdateResults SUpdateMgr::DecompressFile(const SFileSpec& archive, const SFileSpec& folder, bool deleteArchive)
{
    if (!SFolder(folder).CreatePathToFolder()) {
        ShowMessage("UPDMGR_COULDNT_CREATE_DESTINATION_FOLDER", folder.GetPath());
        return kUpdateResultFailed;
    }
    SFileDecompressor expander(archive, folder);
    const auto& strings = Strings();
    expander.SetProgressBox(m_pProgressBox,
                            strings ? strings->GetString("TEXT_DECOMPRESSING_UPDATE_FILE", archive.GetFileName())
                                    : archive.GetFileName());
    if (NeedToCancel())
        return kUpdateResultStopped;
    if (!expander.Open()) {
        ShowMessage("UPDMGR_DECOMPRESS_FAILED_OPEN", archive.GetPath());
        return kUpdateResultFailed;
    }
    // What the archive declares it expands to must fit, not the archive itself.
    if (expander.GetTotalSize() > SVolume(folder).FreeSpace()) {
        expander.Close();
        ShowMessage("UPDMGR_OUT_OF_DISK_SPACE", folder.GetPath());
        return kUpdateResultStopped;
    }
    const bool expanded = expander.Process();
    expander.Close();
    eUpdateResults result = kUpdateResultDone;
    if (!expanded) {
        // A cancelled expansion shows no error message.
        if (!NeedToCancel())
            ShowMessage("UPDMGR_DECOMPRESSION_FAILED", folder.GetPath());
        result = kUpdateResultFailed;
    } else if (deleteArchive) {
        SFileOps(archive).Delete(nullptr);
    }
    // A cancel outranks the result, even when the archive has been fully expanded and perhaps
    // deleted by then.
    return NeedToCancel() ? kUpdateResultStopped : result;
}

SString SUpdateMgr::GetUpdateSystemURL() const
{
    // An address set in the application defaults takes precedence over the one SLocation holds.
    const SString url = SAppDefaults::Get()->GetUpdateSystemURL();
    return url.IsEmpty() ? SLocation::GetURL(kUrlUpdateSystemPackage) : url;
}

SFileSpec SUpdateMgr::DownloadUpdateFile()
{
    return FetchUpdateList(SLocation::Get()->GetFolder(kFolderCommonData), SFileSpec(GetUpdateSystemURL()));
}

// Looks for a validly signed plain list in the common folder first and returns it without any
// download. Otherwise it fetches the signed archive, expands it into a fresh folder and returns
// the list found there. An empty spec means that no list could be had.
SFileSpec SUpdateMgr::FetchUpdateList(const SFileSpec& common, const SFileSpec& url)
{
    if (!common.IsValid())
        return SFileSpec();

    SFileSpec plain = common;
    plain.AppendToPath(SString(kPlainListName), false);
    if (plain.Exists()) {
        if (SFileSignature::VerifyFile(plain))
            return plain;
        SLogFile::Get()->Log(SString(u"A local update list without a valid signature was ignored: ") + plain.GetPath());
    }

    if (m_pProgressBox != nullptr) {
        if (const auto& strings = Strings()) {
            m_pProgressBox->SetTaskMessage(strings->GetString("TEXT_DOWNLOADING_UPDATE_FILE_TITLE"));
            m_pProgressBox->SetProgressMessage(strings->GetString("TEXT_DOWNLOADING_UPDATE_FILE"));
        }
    }
    // The archive keeps the address's file name, when that is a plain one.
    SString archiveName = url.GetFileName();
    if (!IsSafeFileName(archiveName))
        archiveName = SString(u"updatesystem.zip");
    SFileSpec archive = common;
    archive.AppendToPath(archiveName, false);
    // The list of the last check is never read again: a fresh folder each time.
    SFileSpec listFolder = common;
    listFolder.AppendToPath(SString(kListFolderName), true);
    if (listFolder.Exists())
        SFileOps(std::vector<SFileSpec>{listFolder}).DeleteIncludeDirectories(nullptr);

    // The old list folder is gone by now, so a failed download leaves no earlier list to be picked
    // up. The signature is required for the archive as a whole.
    if (!DownloadFile(url, archive, false, true, nullptr, SFileDownloader::kMaxUpdateListBytes))
        return SFileSpec();
    // DecompressFile deletes the archive only after a full expansion, so after a failure or a stop
    // it is removed here.
    if (DecompressFile(archive, listFolder, true) != kUpdateResultDone) {
        if (archive.Exists())
            SFileOps(archive).Delete(nullptr);
        return SFileSpec();
    }
    // The order matters: when the archive holds both lists, the plain one is returned.
    for (const char16_t* name : {kPlainListName, kEncipheredListName}) {
        SFileSpec list = listFolder;
        list.AppendToPath(SString(name), false);
        if (list.Exists())
            return list;
    }
    return SFileSpec();
}
