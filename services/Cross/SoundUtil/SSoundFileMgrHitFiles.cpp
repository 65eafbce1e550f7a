// The sound-file manager's hit-file library and the import of the user's
// audio files into a document's bin.
#include "SSoundFileMgr.h"

#include "SErrorCodes.h"
#include "SFileChooserBase.h"
#include "SFileSpecFilter.h"
#include "SFolder.h"
#include "SLocation.h"
#include "SMediaController.h"
#include "SMessageDialogBase.h"
#include "SUpdateMgr.h"

namespace {

// LoadHitFileInfo keeps just the files with these extensions; "wave" and "aiff" are listed next to
// their short forms because each spelling needs its own entry.
std::vector<SString> HitFileExtensions()
{
    return {SString(u"kds"), SString(u"wav"), SString(u"wave"), SString(u"aif"), SString(u"aiff")};
}

SMenuItemInfo MenuItem(const SString& text)
{
    SMenuItemInfo item;
    item.m_Text = text;
    return item;
}

} // namespace

// Rebuilds the library from scratch. The method is const because the const queries below trigger
// it, so it writes to members that act as a cache. Clearing first keeps a second load from listing
// files twice.
void SSoundFileMgr::LoadHitFileInfo() const
{
    m_HitFiles.Clear();
    if (const SLocation* location = SLocation::Get()) {
        SFolder folder(location->GetFolder(kFolderHitFiles));
        std::vector<SFileSpec> files;
        folder.GetFiles(files, true);
        SFileSpecExtensionFilter(HitFileExtensions()).Filter(files);
        for (const SFileSpec& file : files)
            m_HitFiles.AddHitFile(file);
    }
    // Set even when there is no location or the folder gave no files. An empty library thus counts
    // as loaded, and CheckHitFileLoaded does not scan the disk again on every query.
    m_bHitFilesLoaded = true;
}

// Loads on first use. A query that reads m_HitFiles has to call this first, or it would see an
// empty library before the first load.
void SSoundFileMgr::CheckHitFileLoaded() const
{
    if (!m_bHitFilesLoaded)
        LoadHitFileInfo();
}

bool SSoundFileMgr::IsHitFilesAvailable() const
{
    CheckHitFileLoaded();
    return !m_HitFiles.IsEmpty();
}

bool SSoundFileMgr::GetHitFileInfo(const SFileSpec& file, SHitFileInfo& info) const
{
    CheckHitFileLoaded();
    return m_HitFiles.GetHitFileInfo(file, info);
}

bool SSoundFileMgr::GetHitFileInfo(const SString& folder, const SString& name, SHitFileInfo& info) const
{
    CheckHitFileLoaded();
    return m_HitFiles.GetHitFileInfo(folder, name, info);
}

bool SSoundFileMgr::GetNextHitFileInfo(const SFileSpec& file, SHitFileInfo& info) const
{
    CheckHitFileLoaded();
    return m_HitFiles.GetNextHitFileInfo(file, info);
}

void SSoundFileMgr::GetHitFileFolderMenuItems(std::vector<SMenuItemInfo>& items) const
{
    CheckHitFileLoaded();
    // The caller's old items are dropped, so the result holds one item per folder name and nothing
    // else.
    items.clear();
    std::vector<SString> names;
    m_HitFiles.GetSubDirectoryNames(names);
    for (const SString& name : names)
        items.push_back(MenuItem(name));
}

void SSoundFileMgr::GetHitFilesMenuItems(const SString& folder, std::vector<SMenuItemInfo>& items) const
{
    CheckHitFileLoaded();
    items.clear();
    // A folder without a set yields null, which leaves the list empty rather than failing.
    if (const SHitFileSet* set = m_HitFiles.GetHitFileSet(folder))
        for (const SHitFileInfo& info : *set)
            items.push_back(MenuItem(info.GetTitle()));
}

// Importing a file that the manager already holds succeeds without opening it again. On failure
// the error code goes back to the caller whether or not there is a reporter to show it.
short SSoundFileMgr::ImportSpec(const SFileSpec& file, bool /*flag*/)
{
    if (GetSoundFile(file))
        return kNoErr;
    const short result = OpenFile(nullptr, file, nullptr, kLayersOptional,
                                  SSoundFileFlags(SSoundFileFlags::kDocumentUsage), SStretchSettings());
    if (result != kNoErr && m_pReporter)
        m_pReporter->ShowError("SM_CANT_IMPORT_FILE", result, file.GetPath());
    return result;
}

// The result tells whether at least one file was handed to ImportSpec, not whether it opened.
// Choosing one WAV file and one package returns true; choosing just a package returns false.
bool SSoundFileMgr::ImportWithDialog(void* parent)
{
    // Nothing plays while the chooser is open. The media manager never plays
    // itself (its Stop would answer at once), so each member is stopped.
    SMediaMgr* media = SMediaMgr::Get();
    for (size_t i = 0; i < media->NumberControllers(); ++i)
        media->GetSubController(i)->Stop();
    std::vector<SFileSpec> files;
    // Playback has been stopped by now, so it stays stopped when the user cancels the chooser.
    if (!m_pFileChooser || !m_pFileChooser->ChooseMultipleAudioFiles(parent, files, SString()))
        return false;
    bool imported = false;
    for (const SFileSpec& file : files) {
        if (!file.IsValid())
            continue;
        // Update packages and store download descriptors go to the update
        // manager, which asks the user before it installs them.
        const SString extension = file.GetFileNameExtension();
        // The comparison ignores case, so "OVUP" matches too. The continue below keeps these files
        // away from ImportSpec, which would try to open them as audio.
        if (extension.CompareIgnoreCase(SString(u"ovup")) == 0 || extension.CompareIgnoreCase(SString(u"ovdl")) == 0) {
            SUpdateMgr::Get()->InstallFile(file, 0, static_cast<juce::Component*>(parent));
            continue;
        }
        ImportSpec(file, false);
        imported = true;
    }
    return imported;
}
