// The update manager's packages: the records the writers put into the local
// store, update packs (".ovup") expanded and their lists merged, and store
// download descriptors (".ovdl") whose files are fetched.
//
// A package is opened only once it is proven: its digest is the one its
// (verified) record names, or its detached signature beside it verifies. A pack's
// list is then trusted as far as a list may go: its records can name data files,
// but never deferred moves or clean-up paths. A descriptor is a ZIP archive
// holding "descriptor.xml":
//     <Descriptor>
//       <File name="Cue 12.ogg" url="https://..." sha256="<64 hex digits>" cue="12" library="3"/>
//     </Descriptor>
// Each file is fetched into the descriptor's work folder and kept only when it has
// its digest; "cue" and "library" (optional) say what it belongs to.
#include "SUpdateMgr.h"

#include "SAccountMgr.h"
#include "SDownloadMonitor.h"
#include "SFileDecrypt.h"
#include "SFileDownloader.h"
#include "SFileOps.h"
#include "SFolder.h"
#include "SHttpTransfer.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SPurchaseBrowser.h"
#include "SPurchaseItemInfo.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

// Used to compare extensions and name endings whatever their case, so ".OVUP" and ".ovup" are both
// found.
std::string UpdateMgrPackagesLower(const SString& text)
{
    std::string lower = text.ToUTF8();
    // The lambda takes an unsigned char because tolower is not defined for negative values, which
    // the bytes of a non-ASCII UTF-8 letter would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string UpdateMgrPackagesUpper(const SString& text)
{
    std::string upper = text.ToUTF8();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

SString UpdateMgrPackagesNumber(long value)
{
    return SString::FromUTF8(std::to_string(value));
}

// Reads an id of one to nine digits; anything else gives 0, which PrepareUpdate treats as "no cue"
// or "no library". So "12" gives 12, while "", "-5" and "1234567890" give 0.
long UpdateMgrPackagesParseId(const SString& text)
{
    const std::string digits = text.ToUTF8();
    // Nine digits end at 999999999, below the 2147483647 that a 32-bit long can hold, so stol
    // cannot throw for a number out of range.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return 0;
    return std::stol(digits);
}

} // namespace

// ---- Writers -----------------------------------------------------------------------------------

xercesc::DOMNode* SUpdateMgr::AppendMessage(xercesc::DOMNode* update, const SString& text, const SString& title)
{
    xercesc::DOMNode* message = CreateNodeWithValue(SString(u"Message"), text, update);
    CreateAttribute(SString(u"lang"), SString(u"en"), message);
    CreateAttribute(SString(u"title"), title, message);
    return message;
}

// Shorthand for a file that comes without a digest or library id; these stay at the defaults of
// SPackageFile. Where a digest is known, pass a full entry instead so that it reaches the record.
void SUpdateMgr::PrepareUpdate(const SFileSpec& file, bool cleanup, long cueId)
{
    SPackageFile entry;
    entry.file = file;
    entry.cueId = cueId;
    PrepareUpdate(entry, cleanup);
}

// Writes one install record. The file's name goes into "File" and "Source" and its folder into
// "LocalPath"; StoreNamesFile joins the two again to recognise the file, so they have to stay
// split this way.
void SUpdateMgr::PrepareUpdate(const SPackageFile& entry, bool cleanup)
{
    // The header has its own StartUpdateFile and EndUpdateFile pair, so it is finished before this
    // method starts one for the record.
    if (InBackgroundMode())
        AddBackgroundFileHeader(entry.file);
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates == nullptr)
        return;
    xercesc::DOMNode* update = CreateNode(SString(u"Update"), updates);
    TagWithItem(update);
    const SFileSpec& file = entry.file;
    const SString name = file.GetFileName();
    const bool cue = entry.cueId > 0;
    // A cue id decides the type, not the extension: any file with cueId 12 is recorded as OGG in
    // "SoundFiles", while "pack.ovup" with cueId 0 becomes OVUP in "UpdatePackages".
    const SString type = cue ? SString(u"OGG") : SString::FromUTF8(UpdateMgrPackagesUpper(file.GetFileNameExtension()));

    xercesc::DOMNode* fileNode = CreateNodeWithValue(SString(u"File"), name, update);
    CreateAttribute(SString(u"mode"), SString(u"Install"), fileNode);
    CreateAttribute(SString(u"type"), type, fileNode);
    CreateAttribute(SString(u"location"), SString(cue ? u"SoundFiles" : u"UpdatePackages"), fileNode);

    xercesc::DOMNode* source = CreateNodeWithValue(SString(u"Source"), name, update);
    CreateAttribute(SString(u"local"), SUpdateInfo::BooleanToString(true), source);
    if (cue)
        CreateAttribute(SString(u"UID"), UpdateMgrPackagesNumber(entry.cueId), source);
    if (entry.libraryId > 0)
        CreateAttribute(SString(u"LibID"), UpdateMgrPackagesNumber(entry.libraryId), source);
    // Left out when unknown, because VerifyPackage falls back to the detached signature just when
    // a record has no digest.
    if (!entry.sha256.IsEmpty())
        CreateAttribute(SString(u"sha256"), entry.sha256, source);

    CreateNodeWithValue(SString(u"LocalPath"), file.GetPathNoFileName(), update);
    // Naming the file here gives leave to delete it: ProcessOVUPFile removes a pack after
    // expanding it if this path is the pack's own.
    if (cleanup)
        CreateNodeWithValue(SString(u"CleanupFile"), file.GetPath(), update);
    const SString title = file.GetFileNameNoExtension();
    // The type was put in capitals above, so this test also matches ".ovdl". A file with a cue id
    // has type OGG and keeps its bare name as the title.
    AppendMessage(update, file.GetPath(), type == u"OVDL" ? Text("TITLE_FILE_ARCHIVE", title) : title);
    EndUpdateFile(opened);
}

// Adds an "Update" element with nothing in it: no file, no message and no item tag.
void SUpdateMgr::PrepareUpdateOpening()
{
    bool opened = false;
    if (xercesc::DOMNode* updates = StartUpdateFile(opened))
        CreateNode(SString(u"Update"), updates);
    EndUpdateFile(opened);
}

// Records a link to be fetched rather than a file already on disk; the link itself is the value of
// "Source". The build flag changes the instruction and the texts together, so keep them in step.
void SUpdateMgr::PrepareDownloadUpdate(const SString& link, bool build)
{
    SPurchaseItemInfo item;
    SString itemName = Text("TEXT_DEFAULT_NAME");
    // The default name stands in when the account manager has no item or the item has an empty
    // name, so the messages below do not show a gap.
    if (SAccountMgr::Get()->GetItemInfo(item) && !item.m_name.IsEmpty())
        itemName = item.m_name;
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates == nullptr)
        return;
    xercesc::DOMNode* update = CreateNode(SString(u"Update"), updates);
    TagWithItem(update);
    CreateNodeWithValue(SString(u"instruction"), SString(build ? u"Build" : u"Download"), update);
    CreateNodeWithValue(SString(u"Source"), link, update);
    AppendMessage(update, Text(build ? "MESSAGE_BUILD_DOWNLOAD" : "MESSAGE_DOWNLOAD", itemName),
                  Text(build ? "TITLE_BUILD_DOWNLOAD" : "TITLE_DOWNLOAD", itemName));
    CreateNodeWithValue(SString(u"taskDesc"), Text("TEXT_TASK_DOWNLOAD", itemName), update);
    EndUpdateFile(opened);
}

// The record carries just the item's address and a message, with no instruction or file, and it is
// not tagged with the current item link.
void SUpdateMgr::PrepareDisplayUpdate(const SPurchaseItemInfo& item)
{
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates == nullptr)
        return;
    xercesc::DOMNode* update = CreateNode(SString(u"Update"), updates);
    CreateNodeWithValue(SString(u"listing"), item.m_itemUrl, update);
    AppendMessage(update, Text("TEXT_DOWNLOAD_INSTALL", item.m_name), item.m_name);
    EndUpdateFile(opened);
}

// Adds the "notify" record that closes a purchase. It has to be called after the records it should
// follow, since it is placed behind what is already in the store.
void SUpdateMgr::AddNotifyStep()
{
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates == nullptr)
        return;
    if (!m_ItemLink.IsEmpty()) {
        // An item of several packs is told once, after the last of them.
        std::vector<SUpdateInfo> records;
        ReadXMLUpdates(records);
        // With two packs of one item, the first pack's waiting notice is deleted when the second
        // adds its own, leaving one at the end. Notices that already succeeded stay, as do those
        // of other items.
        for (SUpdateInfo& record : records)
            if (record.GetInstruction() == u"notify" && record.GetItemLink() == m_ItemLink &&
                record.GetUpdateStatus() != kUpdateStatusSuccess)
                record.Delete();
    }
    xercesc::DOMNode* update = CreateNode(SString(u"Update"), updates);
    TagWithItem(update);
    CreateNodeWithValue(SString(u"instruction"), SString(u"notify"), update);
    AppendMessage(update, Text("TEXT_UPDATE_DETAIL"), Text("TEXT_UPDATE_ACCOUNT"));
    EndUpdateFile(opened);
}

// Keeps what is known of an item beside the update records, as a "notify" element whose value is
// the item's address. StoredItem finds it again by that address.
void SUpdateMgr::AddDownloadInfo(const SPurchaseItemInfo& item)
{
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates == nullptr)
        return;
    // The "ItemInfo" element is shared by all items, so it is created just for the first one and
    // later calls add to it.
    xercesc::DOMNode* info = FindOneOf(SString(u"/Updates/ItemInfo"));
    if (info == nullptr)
        info = CreateNode(SString(u"ItemInfo"), updates);
    xercesc::DOMNode* notify = CreateNodeWithValue(SString(u"notify"), item.m_itemUrl, info);
    CreateAttribute(SString(u"name"), item.m_name, notify);
    CreateAttribute(SString(u"UID"), UpdateMgrPackagesNumber(item.m_cueId), notify);
    CreateAttribute(SString(u"LibID"), UpdateMgrPackagesNumber(item.m_libId), notify);
    EndUpdateFile(opened);
}

// Marks a record as part of the current purchase. AddNotifyStep compares this link to find earlier
// notices of the same item; without a current link the record stays untagged.
void SUpdateMgr::TagWithItem(xercesc::DOMNode* update)
{
    if (!m_ItemLink.IsEmpty())
        CreateAttribute(SString(u"item"), m_ItemLink, update);
}

// Looks up what AddDownloadInfo stored. The result always has its address set, so a caller that
// needs to know whether the item was found has to look at the other fields, which stay at their
// defaults if it was not.
SPurchaseItemInfo SUpdateMgr::StoredItem(const SString& itemLink)
{
    SPurchaseItemInfo item;
    item.m_itemUrl = itemLink;
    // Query and GetQueryResults work as a pair on this object, so no other query may come between
    // them.
    Query(SString(u"/Updates/ItemInfo/notify"));
    std::vector<xercesc::DOMNode*> nodes;
    GetQueryResults(nodes);
    for (xercesc::DOMNode* notify : nodes) {
        if (GetValueString(notify) != itemLink)
            continue;
        item.m_name = GetAttributeString(SString(u"name"), notify);
        item.m_cueId = UpdateMgrPackagesParseId(GetAttributeString(SString(u"UID"), notify));
        item.m_libId = UpdateMgrPackagesParseId(GetAttributeString(SString(u"LibID"), notify));
        // The first element with this address wins; later ones are not looked at.
        break;
    }
    return item;
}

// Puts the background flag and the pack's full path on the node StartUpdateFile returns, not on a
// single record, so they hold for the store as a whole.
void SUpdateMgr::AddBackgroundFileHeader(const SFileSpec& pack)
{
    bool opened = false;
    xercesc::DOMNode* updates = StartUpdateFile(opened);
    if (updates != nullptr) {
        CreateAttribute(SString(u"background"), SUpdateInfo::BooleanToString(true), updates);
        CreateAttribute(SString(u"packname"), pack.GetPath(), updates);
    }
    EndUpdateFile(opened);
}

// Hands the first stored item back to the account manager. It does not open the store itself: with
// the store closed or no item in it, nothing happens.
void SUpdateMgr::RebuildItemInfo()
{
    if (!IsLocalStoreOpen())
        return;
    xercesc::DOMNode* notify = FindOneOf(SString(u"/Updates/ItemInfo/notify"));
    if (notify == nullptr)
        return;
    // The name is read from the node found above but the two ids by path, so both paths must go on
    // naming the same element.
    SAccountMgr::Get()->SaveItemInfo(GetValueString(notify), GetAttributeString(SString(u"name"), notify),
                                     GetAttributeLong(SString(u"UID"), SString(u"/Updates/ItemInfo/notify")),
                                     GetAttributeLong(SString(u"LibID"), SString(u"/Updates/ItemInfo/notify")));
}

// ---- Packs -------------------------------------------------------------------------------------

SFileSpec SUpdateMgr::CreateOVUPWorkFolder(const SFileSpec& pack) const
{
    SFileSpec folder = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    // "Strings.ovup" gets the folder "Strings_Ex". An invalid base folder is returned as it is,
    // and ProcessOVUPFile checks for that before it expands anything.
    if (folder.IsValid())
        folder.AppendToPath(pack.GetFileNameNoExtension() + SString(u"_Ex"), true);
    return folder;
}

bool SUpdateMgr::IsEncipheredPackName(const SFileSpec& pack)
{
    // Only the end of the name counts: "encore…enc" is enciphered, "encore" is not.
    const std::string name = UpdateMgrPackagesLower(pack.GetFileNameNoExtension());
    // The name must be longer than the ending, because DecryptAddOVUPFiles cuts these three
    // letters off to name its result; a pack called just "enc" would be left with no name.
    return name.size() > 3 && name.compare(name.size() - 3, 3, "enc") == 0;
}

// A digest in the record decides alone: if it does not match, a valid signature beside the package
// does not help. The signature counts just when the record names no digest.
bool SUpdateMgr::VerifyPackage(const SUpdateInfo& record, const SFileSpec& package)
{
    if (!package.IsValid() || !package.Exists())
        return false;
    if (!record.GetUpdateFileSHA256().IsEmpty())
        return CheckUpdateFileDigest(record, package);
    return SFileSignature::VerifyFile(package);
}

// Gives a record to packs that lie in the update folder but are not yet named in the store, and
// returns how many it added. These records have no digest, so such a pack needs its signature when
// it is opened.
long SUpdateMgr::CheckForPendingLocalFiles()
{
    const SFileSpec folder = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    std::vector<SFileSpec> files;
    if (folder.IsValid())
        SFolder(folder).GetFiles(files, false);
    long added = 0;
    for (const SFileSpec& file : files) {
        // The extension is tested first because StoreNamesFile reads all records for every file it
        // is asked about. Its answer is what keeps a second run from recording the same pack
        // again.
        if (UpdateMgrPackagesLower(file.GetFileNameExtension()) != "ovup" || StoreNamesFile(file))
            continue;
        PrepareUpdate(file, true, 0);
        ++added;
    }
    // The store is saved once after the loop, and not at all when nothing was added.
    if (added > 0)
        SaveStore();
    return added;
}

bool SUpdateMgr::StoreNamesFile(const SFileSpec& file)
{
    // With no open store and no store file there are no records to search, so the answer is known
    // without starting an update file.
    if (!IsLocalStoreOpen() && !GetMasterUpdatesFile().Exists())
        return false;
    std::vector<SUpdateInfo> records;
    bool opened = false;
    StartUpdateFile(opened);
    ReadXMLUpdates(records);
    bool named = false;
    for (const SUpdateInfo& record : records) {
        SFileSpec path = record.GetLocalPath();
        if (path.IsValid()) {
            // Joins folder and file name as PrepareUpdate split them. The comparison is on the
            // full path, so a file of the same name in another folder does not count.
            path.AppendToPath(record.GetFile(), false);
            named = named || path.GetPath() == file.GetPath();
        }
    }
    EndUpdateFile(opened);
    return named;
}

// Wraps bare files into entries without digests, so an enciphered pack given this way has to be
// proven by its signature.
bool SUpdateMgr::DecryptAddOVUPFiles(const std::vector<SFileSpec>& files)
{
    std::vector<SPackageFile> entries;
    for (const SFileSpec& file : files) {
        SPackageFile entry;
        entry.file = file;
        entries.push_back(entry);
    }
    return DecryptAddOVUPFiles(entries);
}

// Turns files on disk into store records, deciphering packs where needed. It stops at the first
// failure and returns false; files handled before that keep their records.
bool SUpdateMgr::DecryptAddOVUPFiles(const std::vector<SPackageFile>& files)
{
    if (InBackgroundMode())
        SDownloadMonitor::Get()->SetPhase(SDownloadMonitor::EExtractMiddle);
    for (const SPackageFile& entry : files) {
        const SFileSpec& file = entry.file;
        // Anything but an enciphered pack is recorded as it is, without a check here. A plain pack
        // is checked later, when ProcessOVUPFile opens it.
        if (UpdateMgrPackagesUpper(file.GetFileNameExtension()) != "OVUP" || !IsEncipheredPackName(file)) {
            PrepareUpdate(entry, true);
            continue;
        }
        // The enciphered pack is proven before it is deciphered; the deciphered one
        // is then named by the digest it has now.
        SFileSignature::Digest digest{};
        uint64_t length = 0;
        // Empty when the text is not a valid digest, and the pack then counts as not proven. As in
        // VerifyPackage, a digest that is given rules out the signature.
        const auto wanted = SFileSignature::DigestFromHex(entry.sha256);
        const bool proven = entry.sha256.IsEmpty()
                                ? SFileSignature::VerifyFile(file)
                                : (wanted && SFileSignature::DigestFile(file, digest, length) && digest == *wanted);
        if (!proven) {
            SLogFile::Get()->Log(SString(u"An enciphered pack that is not proven was not opened: ") + file.GetPath());
            return false;
        }
        const SString name = file.GetFileNameNoExtension();
        SFileSpec plain = file.GetSpecNoFileName();
        // Drops the "enc" that IsEncipheredPackName matched: "encoreenc.ovup" is deciphered to
        // "encore.ovup" in the same folder.
        plain.AppendToPath(name.Left(name.Length() - 3) + SString(u".") + file.GetFileNameExtension(), false);
        SetProgressText(Text("TITLE_FILE_ARCHIVE", name));
        SFileDecrypt decrypt(file, plain);
        decrypt.SetShowProgress(m_pProgressBox);
        const bool deciphered = decrypt.Open() && decrypt.Decrypt();
        decrypt.Close();
        // From here the digest is that of the deciphered file, overwriting the value used for the
        // proof above. On failure the partial result is deleted and the enciphered pack stays
        // where it is.
        if (!deciphered || !SFileSignature::DigestFile(plain, digest, length)) {
            if (plain.Exists())
                SFileOps(plain).Delete(nullptr);
            return false;
        }
        // Copying the entry keeps its cue and library ids; just the file and the digest change.
        SPackageFile result = entry;
        result.file = plain;
        result.sha256 = SString::FromUTF8(SFileSignature::ToHex(digest));
        PrepareUpdate(result, true);
        // The source goes after the record of its deciphered copy is written. Its signature covers
        // the enciphered bytes and is of no use to the new file, which is known by its digest.
        SFileOps(file).Delete(nullptr);
        const SFileSpec signature = SFileSignature::SignatureFileOf(file);
        if (signature.Exists())
            SFileOps(signature).Delete(nullptr);
    }
    return true;
}

// Removes from a pack's record what could point outside the pack. It must run before
// ProcessOVUPFile sets the local and clean-up paths, or it would take those away again.
void SUpdateMgr::StripPackRecord(REVOCryptoBase& list, xercesc::DOMNode* update)
{
    for (const char16_t* child : {u"CleanupPath", u"CleanupFile", u"LocalPath", u"Move", u"Remove"}) {
        // A record may hold the same child several times, so the search repeats until none is
        // left. The break is needed because a node that cannot be deleted would be found again
        // forever.
        while (xercesc::DOMNode* node = list.FindOneOf(SString(child), update))
            if (!list.Delete(node))
                break;
    }
    // Nor the bookkeeping of the store: the purchase a record belongs to and its failures.
    for (const char16_t* attribute : {u"item", u"failures"})
        list.RemoveAttribute(SString(attribute), update);
}

// Expands a proven pack into its work folder and copies the records of its list into the store,
// where they wait as ready. The files themselves are not installed here.
eUpdateResults SUpdateMgr::ProcessOVUPFile(SUpdateInfo& record, const SFileSpec& pack)
{
    const SFileSpec work = CreateOVUPWorkFolder(pack);
    // Set to failed at the start so that the early returns below need not do it; the success
    // status is set at the very end.
    record.SetUpdateStatus(kUpdateStatusFailed);
    if (InBackgroundMode())
        SDownloadMonitor::Get()->SetPhase(SDownloadMonitor::EExtractEnd);
    if (!work.IsValid())
        return kUpdateResultFailed;
    // The file in m_VerifiedFile is not checked a second time, so that member may be set just for
    // a file whose proof has succeeded and which has not changed since.
    if (!(pack == m_VerifiedFile) && !VerifyPackage(record, pack)) {
        SLogFile::Get()->Log(SString(u"An update pack that is not proven was not opened: ") + pack.GetPath());
        return kUpdateResultFailed;
    }
    // The result is passed on unchanged, so the caller can tell a stopped expansion from a failed
    // one.
    const eUpdateResults expanded = DecompressFile(pack, work, !record.IsUpdateFileLocal());
    if (expanded != kUpdateResultDone)
        return expanded;
    record.SetCleanupPath(work);

    SFileSpec listFile;
    // The enciphered list is looked for first and wins if the folder holds both.
    for (const char16_t* name : {kEncipheredListName, kPlainListName}) {
        SFileSpec candidate = work;
        candidate.AppendToPath(SString(name), false);
        if (candidate.Exists()) {
            listFile = candidate;
            break;
        }
    }
    if (!listFile.IsValid())
        return kUpdateResultFailed;
    REVOCryptoBase list;
    if (!list.Open(&listFile))
        return kUpdateResultFailed;

    std::unique_ptr<REVOCryptoBase> ownTarget;
    // Records go into this object if the store is open. Otherwise a second document is opened on
    // the same store file, filled, saved and closed here, which leaves this object untouched.
    REVOCryptoBase* target = this;
    if (!IsLocalStoreOpen()) {
        ownTarget = std::make_unique<REVOCryptoBase>();
        const SFileSpec storeFile = GetMasterUpdatesFile();
        if (!storeFile.IsValid() || !ownTarget->Open(&storeFile))
            return kUpdateResultStopped;
        ownTarget->SetRootNodeName(SString(u"Updates"));
        target = ownTarget.get();
    }
    // A new or empty store has no "Updates" element yet, and ImportNode below needs it as the
    // parent.
    if (target->FindOneOf(SString(u"/Updates")) == nullptr)
        target->CreateNode(SString(u"Updates"), target->GetDocumentRootNode());

    const eFormatType format = record.GetFormat();
    bool hasCue = false;
    list.Query(SString(u"/Updates/Update"));
    std::vector<xercesc::DOMNode*> entries;
    list.GetQueryResults(entries);
    for (xercesc::DOMNode* node : entries) {
        // The entry is a view of the node inside the pack's list, so the changes below alter that
        // node. They all have to be made before ImportNode carries it into the store.
        SUpdateInfo entry(&list, node);
        // A pack brings records for its own files, never deferred moves or
        // clean-up of other paths.
        if (entry.GetAttributeString(SString(u"name")) == u"MoveFiles" ||
            entry.GetFileUpdateType() == kUpdateTypeMove) {
            SLogFile::Get()->Log(SString(u"A pack's record of file moves was dropped: ") + pack.GetPath());
            continue;
        }
        StripPackRecord(list, node);
        entry.SetLocalPath(work);
        // The work folder goes with the store's clean-up, also when the pack's own
        // record lives elsewhere (in the server's list).
        entry.SetCleanupPath(work);
        entry.SetUpdateStatus(kUpdateStatusReady);
        if (!m_ItemLink.IsEmpty())
            entry.SetItemLink(m_ItemLink);
        const eUpdateFileType type = entry.GetFileType();
        // A format chosen for the whole pack is handed down to its WAV and OGG records, replacing
        // what they had; 0 means no choice, and they keep their own.
        if (format != 0 && (type == kUpdateFileWAV || type == kUpdateFileOGG))
            entry.SetFormat(format);
        if (!entry.GetCueID().IsEmpty())
            hasCue = true;
        target->ImportNode(node, SString(u"/Updates"));
    }
    // The licences are fetched once after the loop, however many records name a cue.
    if (hasCue) {
        SPurchaseBrowser browser;
        browser.GetAllMusicLicenses();
    }
    // A purchase's pack ends with the store being told of the item.
    if (IsLocalStoreOpen() && (!m_ItemLink.IsEmpty() || Exists(SString(u"/Updates/ItemInfo"))))
        AddNotifyStep();
    // Saving waits until the imported records and any notice are in the target, so they are
    // written together.
    target->Save(nullptr, true);
    if (ownTarget)
        ownTarget->Close();
    ownTarget.reset();
    list.Close();
    // The list can go once its document is closed and its records are in the store. The other
    // files of the folder must stay, because the imported records point to them through their
    // local path.
    for (const char16_t* name : {kPlainListName, kEncipheredListName}) {
        SFileSpec file = work;
        file.AppendToPath(SString(name), false);
        if (file.Exists())
            SFileOps(file).Delete(nullptr);
    }
    // Deleted just when the record names this very pack for clean-up; a pack recorded without that
    // stays on disk.
    if (record.GetCleanupFile() == pack && pack.Exists())
        SFileOps(pack).Delete(nullptr);
    record.SetUpdateStatus(kUpdateStatusSuccess);
    return kUpdateResultDone;
}

// ---- Store download descriptors ----------------------------------------------------------------

bool SUpdateMgr::ReadDescriptorList(const SFileSpec& listFile, std::vector<SPackageFile>& files,
                                    std::vector<SString>& addresses)
{
    // Fills two lists that run in step: addresses[i] is where files[i] comes from. One bad entry
    // refuses the whole descriptor, and the lists may then be partly filled, so a caller must not
    // use them after false.
    files.clear();
    addresses.clear();
    if (!listFile.Exists())
        return false;
    REVOCryptoBase list;
    if (!list.Open(&listFile) || list.FindOneOf(SString(u"/Descriptor")) == nullptr)
        return false;
    list.Query(SString(u"/Descriptor/File"));
    std::vector<xercesc::DOMNode*> nodes;
    list.GetQueryResults(nodes);
    // Catches a name listed twice; both files would be written to the same place in the work
    // folder, the second over the first.
    std::set<SString> names;
    for (xercesc::DOMNode* node : nodes) {
        const SString name = list.GetAttributeString(SString(u"name"), node);
        const SString url = list.GetAttributeString(SString(u"url"), node);
        const SString sha256 = list.GetAttributeString(SString(u"sha256"), node);
        // Every file is a plain name of the work folder, from an https address, with
        // the digest it must arrive with.
        if (!IsSafeFileName(name) || name.IsEmpty() || !names.insert(name).second || !SHttpTransfer::IsSecureURL(url) ||
            !SFileSignature::DigestFromHex(sha256))
            return false;
        SPackageFile file;
        // Still a bare name here; ProcessOVDLFile puts the work folder in front of it before the
        // download.
        file.file = SFileSpec(name);
        file.sha256 = sha256;
        // Both ids are optional and become 0 when absent or malformed, which does not refuse the
        // entry. A file with cue="12" is later recorded as a sound file, one without by its
        // extension.
        file.cueId = UpdateMgrPackagesParseId(list.GetAttributeString(SString(u"cue"), node));
        file.libraryId = UpdateMgrPackagesParseId(list.GetAttributeString(SString(u"library"), node));
        files.push_back(file);
        addresses.push_back(url);
    }
    list.Close();
    // A list without files counts as unusable too, so a descriptor cannot succeed without bringing
    // anything.
    return !files.empty();
}

// Fetches what a proven descriptor lists and hands the files to DecryptAddOVUPFiles, which writes
// their records. Packs among them are expanded later, when their own records are processed.
eUpdateResults SUpdateMgr::ProcessOVDLFile(SUpdateInfo& record, const SFileSpec& descriptor)
{
    // As with packs, failed is the status until the last step has succeeded.
    record.SetUpdateStatus(kUpdateStatusFailed);
    if (InBackgroundMode())
        SDownloadMonitor::Get()->SetPhase(SDownloadMonitor::EExtractStart);
    if (!descriptor.IsValid() || !descriptor.Exists()) {
        ShowMessage("UPDMGR_CANT_FIND_FILE", descriptor.GetPath());
        return kUpdateResultFailed;
    }
    if (!(descriptor == m_VerifiedFile) && !VerifyPackage(record, descriptor)) {
        SLogFile::Get()->Log(SString(u"A download descriptor that is not proven was not opened: ") +
                             descriptor.GetPath());
        return kUpdateResultFailed;
    }
    SFileSpec work = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    if (!work.IsValid())
        return kUpdateResultFailed;
    work.AppendToPath(descriptor.GetFileNameNoExtension() + SString(u"_ovdl"), true);
    // Set before anything is expanded or fetched, so the folder is on the record for clean-up even
    // if a later step fails.
    record.SetCleanupPath(work);
    if (DecompressFile(descriptor, work, false) != kUpdateResultDone)
        return kUpdateResultFailed;

    SFileSpec listFile = work;
    listFile.AppendToPath(SString(u"descriptor.xml"), false);
    std::vector<SPackageFile> files;
    std::vector<SString> addresses;
    if (!ReadDescriptorList(listFile, files, addresses)) {
        SLogFile::Get()->Log(SString(u"A download descriptor without a usable list: ") + descriptor.GetPath());
        return kUpdateResultFailed;
    }
    // Files are fetched in the order listed and the first failure ends the work. No record is
    // written inside the loop, so a descriptor that arrives in part leaves none behind.
    for (size_t i = 0; i < files.size(); ++i) {
        SFileSpec destination = work;
        destination.AppendToPath(files[i].file.GetFileName(), false);
        files[i].file = destination;
        SFileSignature::Digest digest{};
        const auto wanted = SFileSignature::DigestFromHex(files[i].sha256);
        // The digest comes from the download itself and is compared before the file is used. The
        // size limit bounds what a server can send, since the descriptor names no length.
        if (!DownloadFile(SFileSpec(addresses[i]), destination, false, false, &digest,
                          SFileDownloader::kMaxDataFileBytes) ||
            !wanted || digest != *wanted) {
            // A file that is incomplete or has another digest is removed, so it is not left in the
            // work folder under a listed name.
            if (destination.Exists())
                SFileOps(destination).Delete(nullptr);
            SLogFile::Get()->Log(SString(u"A purchased file did not arrive as listed: ") + addresses[i]);
            return kUpdateResultFailed;
        }
    }
    // The entries now hold full paths and the digests just compared, so enciphered packs among
    // them are proven by digest and need no signature of their own.
    if (!DecryptAddOVUPFiles(files))
        return kUpdateResultFailed;
    record.SetUpdateStatus(kUpdateStatusSuccess);
    return kUpdateResultDone;
}
