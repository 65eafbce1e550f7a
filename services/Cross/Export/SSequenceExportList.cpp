/*
 * Collects the files of an export and writes them one after another through the owning controller.
 * For each entry the runner settles the file name, renders, and then adds the project and the
 * markers to the finished file. Only a failing render stops the list; trouble in the later steps
 * becomes a warning on the controller.
 */
#include "SSequenceExportList.h"

#include "SExportControllerBase.h"
#include "SExportSettings.h"
#include "SFileSpec.h"

#include <filesystem>

// The returned pointer leads into the vector, so it holds only until the next AddItem, which may
// move the entries. Use it at once, for example to set mayReplace, which starts out false.
SSequenceExportItem* SSequenceExportList::AddItem(const SRangeTime& range, SSeqTrack* track, const SString& name)
{
    SSequenceExportItem item;
    item.name = name;
    item.range = range;
    item.track = track;
    m_Items.push_back(item);
    return &m_Items.back();
}

bool SSequenceExportList::IsReplaceableAudioFile(const SFileSpec& file)
{
    // With an error code given, a missing or unreadable path yields false here instead of an
    // exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(file.GetPath().ToUTF8()), ec))
        return false;
    SString extension = file.GetFileNameExtension();
    extension.MakeLower();
    return (extension == u"wav" || extension == u"aif" || extension == u"aiff") && file.IsWritable();
}

int16_t SSequenceExportList::ExportItems(SExportSettings& settings)
{
    for (SSequenceExportItem& item : m_Items) {
        SFileSpec file;
        // The make-unique setting outranks mayReplace: with it on, even a file the user named is
        // kept and the export gets another name.
        file.SetPathAndFileName(m_Folder, item.name);
        // A file that is there already stays unless the user named exactly it.
        if (file.Exists() && (m_bMakeUnique || !item.mayReplace || !IsReplaceableAudioFile(file))) {
            file.MakeUnique();
            item.name = file.GetFileName();
        }
        const int16_t code = m_pOwner->ExportRange(SBitFlags(), item.range, file, item.track, settings);
        // The failed entry and those after it keep done at false, which tells them from the files
        // already written.
        if (code != 0)
            return code;
        // Set before the project and markers are added, because the sound is complete even if
        // those steps only lead to warnings.
        item.done = true;
        if (settings.GetEmbedProject()) {
            const int16_t embedded =
                m_pOwner->EmbedProjectFile(file, settings.GetOffset(), settings.GetRunMode(), settings.GetResult());
            if (embedded != 0)
                m_pOwner->AddWarning(file, embedded, SExportControllerBase::kContextEmbed);
        }
        // The target indexes the writer table below, so values outside 0 to 3 write no markers. A
        // new target needs both a table entry and a higher bound here.
        const int32_t target = settings.GetMarkerTarget();
        if (settings.GetExportMarkers() && target >= 0 && target < 4) {
            // One writer per marker target, in the order of ExportMarkerTarget.
            using Writer =
                int16_t (SExportControllerBase::*)(SFileSpec&, SSeqTrack*, const SExportSettings&, const SRangeTime&);
            static const Writer kWriters[] = {
                &SExportControllerBase::EmbedXMPMarkers, &SExportControllerBase::ExportMarkersToFCPXXML,
                &SExportControllerBase::ExportMarkersToAvid, &SExportControllerBase::EmbedChunkMarkers};
            const int16_t marked = (m_pOwner->*kWriters[target])(file, item.track, settings, item.range);
            if (marked != 0)
                m_pOwner->AddWarning(file, marked, SExportControllerBase::kContextMarkers);
        }
    }
    return 0;
}
