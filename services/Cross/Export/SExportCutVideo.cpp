#include "SExportControllerBase.h"

#include "SAppPrefs.h"
#include "SExportTrackCopy.h"
#include "SLog.h"
#include "SMessageDialogBase.h"
#include "SProjectData.h"
#include "SSequenceExportList.h"

void SExportControllerBase::ExportCutVideo(SExportSettings& settings)
{
    if (!m_pProject || !m_pProject->GetTrack())
        return;
    if (ShowExportCutVideoDialog(settings) == kExportBoxCancelled)
        return;
    const int32_t target = settings.GetMarkerTarget();
    if (target < kExportMarkerTargetPremiere || target > kExportMarkerTargetVegas)
        return;
    const int32_t fileType = settings.GetFileType();
    if (fileType != kExportFileWAV && fileType != kExportFileAIFF)
        return;

    // Everything below works on the copy: the project stays as it is.
    const uint32_t options = SExportTrackCopy::kTimingControl |
                             (settings.GetExportType() == kExportTypeCurrentSelection ? SExportTrackCopy::kOnlySelected
                                                                                      : SExportTrackCopy::kAllElements);
    const SExportTrackCopy copy(*m_pProject->GetTrack(), options);
    if (!copy.GetTrack())
        return;
    if (copy.IsEmpty()) {
        // Asking for a file name would only lead to an empty file.
        SLog::Get()->Log(SString(u"Cut-video export: nothing to export"), kLogError);
        if (m_pReporter && settings.MayShowFailures())
            m_pReporter->ShowMessage("SM_NOTHING_TO_EXPORT", kErrTypeReport);
        return;
    }

    const SFileSpec destination =
        ChooseFileInSaveBox(ExportSuggestedFileName(settings, kNoLengthLimit), fileType, SString());
    if (!destination.IsValid() || destination.GetFileName().IsEmpty())
        return;
    settings.SetExportFolder(destination.GetPathNoFileName());

    m_Warnings.clear();
    SSequenceExportList list(this);
    list.SetFolder(destination.GetPathNoFileName());
    list.SetMakeUnique(false);
    list.AddItem(copy.GetRange(), copy.GetTrack(), destination.GetFileName())->mayReplace = true;
    // The file holds the range itself, from the first element's start, as
    // a selection is rendered (a full soundtrack would begin at the
    // project's start); the settings' type is restored after.
    const int16_t code = ExportItemsAs(list, settings, kExportTypeCurrentSelection);
    ReportFailure(code, kContextCutVideo, settings);
    ReportWarnings(settings);

    settings.SetExported(true);
    ClearExportedFilesList();
    settings.SetEmbedProject(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles());
}
