// SSequenceExportList: the files of one export as (range, track, name)
// entries, and the runner that writes them: each entry is rendered through
// the owning controller's ExportRange, then the project is embedded and the
// markers are written as the settings ask.
//
// A name that is taken gets a unique one ("%s (%s).%s" with a rising
// counter) and the entry keeps it: the runner replaces an existing file only
// for an entry the user chose in a save box (or a plug-in named), and only a
// writable audio file. The first failing render ends the list: the files
// before it stay, its own partial file is removed, later entries are not
// rendered.
//
// Entries point into the project's track tree (or into a copy of it) and live
// no longer than the export operation that built the list. UI thread only.
#pragma once

#include "SRangeTime.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SExportControllerBase;
class SExportSettings;
class SFileSpec;
class SSeqTrack;

struct SSequenceExportItem {
    bool done = false;
    // The file name with extension inside the list's folder.
    SString name;
    SRangeTime range;
    // Not owned; null renders the whole project.
    SSeqTrack* track = nullptr;
    // The user chose exactly this file: an existing writable audio file of
    // that name may be replaced.
    bool mayReplace = false;
};

class SSequenceExportList {
public:
    explicit SSequenceExportList(SExportControllerBase* owner) : m_pOwner(owner) {}

    SSequenceExportItem* AddItem(const SRangeTime& range, SSeqTrack* track, const SString& name);
    // Renders every entry: 0, or the code of the render that failed.
    int16_t ExportItems(SExportSettings& settings);

    const SString& GetFolder() const { return m_Folder; }
    void SetFolder(const SString& folder) { m_Folder = folder; }
    bool GetMakeUnique() const { return m_bMakeUnique; }
    void SetMakeUnique(bool unique) { m_bMakeUnique = unique; }
    std::vector<SSequenceExportItem>& GetItems() { return m_Items; }
    const std::vector<SSequenceExportItem>& GetItems() const { return m_Items; }
    size_t GetNumItems() const { return m_Items.size(); }

    // Whether an existing file may be replaced by an export: a regular,
    // writable file with the extension "wav", "aif" or "aiff".
    static bool IsReplaceableAudioFile(const SFileSpec& file);

private:
    SString m_Folder;
    std::vector<SSequenceExportItem> m_Items;
    bool m_bMakeUnique = false;
    SExportControllerBase* m_pOwner = nullptr;
};
