// The document-wide commands of STNRCommandController: export, cut-video
// export, the cue-sheet report and the starting timecode.
#include "STNRCommandController.h"

#include "SApplicationController.h"
#include "SElementBase.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SJuceProjectSettingsDlg.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SProjectData.h"
#include "SReportController.h"
#include "SSeqTrackEdit.h"
#include "SSoundController.h"
#include "STNRProjectController.h"

#include <algorithm>

namespace {

// The export settings of the application, set to the type and time value.
SExportSettings* TNRDocumentExportSettings(int32_t exportType, int32_t seconds)
{
    SApplicationController* application = SApplicationController::Get();
    if (application == nullptr)
        return nullptr;
    // This is a reference to the application's own settings, so the type and offset written here
    // remain set after the export, and callers must not delete the returned pointer.
    SExportSettings& settings = application->GetExportSettings();
    settings.SetExportType(static_cast<ExportType>(exportType));
    // Values outside 0 to 255 move to the nearest end: -5 becomes 0 and 300 becomes 255.
    settings.SetOffset(STime(double(std::clamp<int32_t>(seconds, 0, 255))));
    return &settings;
}

} // namespace

void STNRCommandController::ExportProject(int32_t exportType, int32_t seconds)
{
    // Playback stops before the checks below, so it ends even when no exporter exists and nothing
    // is exported.
    StopPlaying();
    SExportControllerBase* exporter =
        GetProjectController() != nullptr ? GetProjectController()->GetExportController() : nullptr;
    SExportSettings* settings = TNRDocumentExportSettings(exportType, seconds);
    if (exporter == nullptr || settings == nullptr)
        return;
    const SMasterWindow* window = SMasterWindow::GetMainWindow();
    // Without a main window the store counts as not focused.
    exporter->Export(*settings, window != nullptr && window->IsStoreFocused());
}

void STNRCommandController::ExportCutVideo(int32_t exportType, int32_t seconds)
{
    StopPlaying();
    SExportControllerBase* exporter =
        GetProjectController() != nullptr ? GetProjectController()->GetExportController() : nullptr;
    SExportSettings* settings = TNRDocumentExportSettings(exportType, seconds);
    if (exporter == nullptr || settings == nullptr)
        return;
    exporter->ExportCutVideo(*settings);
}

void STNRCommandController::ShowReport(const SString& title)
{
    if (GetProjectData() == nullptr)
        return;
    SReportController report;
    report.ShowReport(GetProjectData(), title);
}

// Gives the latest time the project may start at. A negative result means nothing limits the
// start, while 0 is a real limit; ApplyProjectStart relies on that difference.
STime STNRCommandController::GetLatestProjectStart() const
{
    const SProjectData* project = GetProjectData();
    if (project == nullptr)
        return STime(-1.0);
    STime latest = project->GetEarliestElementStart();
    // The video's markers follow the new start (SlideVideoMarkers), so only
    // the user's markers limit it.
    if (const auto* markers = dynamic_cast<const SSeqTrackEdit*>(project->GetMasterMarkerTrack().get())) {
        for (uint32_t i = 0; i < markers->GetNumElements(); ++i) {
            const SElementPtr marker = markers->GetElement(i);
            if (marker == nullptr || marker->GetName(false) == SProjectData::kVideoStartName ||
                marker->GetName(false) == SProjectData::kVideoEndName)
                continue;
            // A negative value means no limit yet, so the marker's start is taken; otherwise the
            // earlier one wins. Elements from 8 s and a marker at 5 s give 5 s.
            if (latest < STime(0.0) || marker->GetStart() < latest)
                latest = marker->GetStart();
            // Only the first user marker is looked at, which relies on the track holding its
            // markers in order of start.
            break;
        }
    }
    return latest;
}

// Cancelling leaves time untouched. After a confirmed dialog it holds the entered value, even when
// ApplyProjectStart then returns false.
bool STNRCommandController::EditProjectSettings(STime& time)
{
    STNRProjectController* controller = TNRProject();
    const STime shown = controller != nullptr ? controller->GetViewController().GetViewStartTime() : STime(0.0);
    SJuceProjectSettingsDlg dialog;
    dialog.SetTime(shown);
    if (!dialog.RunModal(nullptr))
        return false;
    time = dialog.GetTime();
    return ApplyProjectStart(time, shown);
}

bool STNRCommandController::ApplyProjectStart(STime& time, const STime& shown)
{
    SProjectData* project = GetProjectData();
    if (project == nullptr || time == shown)
        return false;
    const STime latest = GetLatestProjectStart();
    // The limit itself is allowed: with latest at 5 s, 5 s passes, while 6 s and -1 s are refused
    // with the message.
    if (time < STime(0.0) || (latest >= STime(0.0) && latest < time)) {
        SMessageDialog::Get()->ShowMessage("PROJECT_START_AFTER_CONTENT", kErrTypeReport);
        return false;
    }
    // The view controller's return value replaces the requested time, so the sound, the project,
    // the video markers, the playhead and the caller all get the same start.
    if (STNRProjectController* controller = TNRProject())
        time = controller->GetViewController().SetVideoOffset(time);
    if (SSoundController* sound =
            GetProjectController() != nullptr ? GetProjectController()->GetSoundController() : nullptr)
        sound->SetProjectOffset(time);
    project->SetLeftEdgeOffset(time);
    project->SlideVideoMarkers(time);
    PlayheadLocateAbsolute(time, true, true);
    return true;
}
