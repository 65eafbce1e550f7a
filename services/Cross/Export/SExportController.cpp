/*
 * Supplies the windows an export needs: its two dialogs, the folder chooser and the progress box.
 * Each dialog is given this controller, the caller's settings and the project before Show runs it
 * and returns the user's answer.
 */
#include "SExportController.h"

#include "SExportCutVideoDlg.h"
#include "SExportDlg.h"
#include "SFileChooser.h"
#include "SProgressBox.h"
#include "SProjectData.h"
#include "SStringPak.h"

SExportController::SExportController(SProjectData* project)
    : SExportControllerBase(project), m_pChooser(std::make_unique<SFileChooser>())
{
    // The base gets a plain pointer; m_pChooser keeps the ownership.
    SetFileChooser(m_pChooser.get());
}

SExportController::~SExportController() = default;

ExportBoxResult SExportController::ShowExportDialog(SExportSettings& settings, bool showMarkers)
{
    SExportDlg dialog;
    dialog.SetExportController(this);
    // The dialog works on the caller's own object through this pointer, not on a copy made here.
    dialog.SetExportSettings(&settings);
    SProjectData* project = GetProject();
    dialog.SetProjectData(project);
    // The project may be null; the video is handed on only when there is a valid one.
    if (project != nullptr && project->GetRefVideo().IsValid()) {
        dialog.SetHaveVideo(true);
        SetRefVideoFile(project->GetRefVideo());
    }
    dialog.SetShowMarkersUI(showMarkers);
    return dialog.Show();
}

ExportBoxResult SExportController::ShowExportCutVideoDialog(SExportSettings& settings)
{
    SExportCutVideoDlg dialog;
    dialog.SetExportController(this);
    dialog.SetExportSettings(&settings);
    dialog.SetProjectData(GetProject());
    return dialog.Show();
}

bool SExportController::ChooseSaveLocation(SFileSpec& location)
{
    SFileChooserBase* chooser = GetFileChooser();
    // Without a chooser, location stays untouched; after a choice it is overwritten, even by an
    // invalid one.
    if (chooser == nullptr)
        return false;
    location = chooser->ChooseFolder(nullptr, GetStrings().GetString("TEXT_SELECT_FOLDER_FOR_EXPORT"), SFileSpec(),
                                     true, true);
    return location.IsValid();
}

void SExportController::ExecutePostExportActions(const SExportSettings&, const std::vector<SFileSpec>&) {}

std::unique_ptr<SProgressBoxBase> SExportController::CreateRenderProgressBox()
{
    return std::make_unique<SProgressBox>(nullptr, true);
}
