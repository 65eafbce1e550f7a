// SExportController: the export controller of an open document with its
// questions answered by the user: the export dialog, the cut-video dialog and
// the folder box; a render shows its progress in a box whose Cancel stops it.
// The document's project controller makes it and owns it.
//
// The file chooser it asks is the system's own (SFileChooser), made with the
// controller; an owner may set another one (SetFileChooser) for every
// question the export asks. Failures are shown through the message reporter
// that the owner sets.
//
// User-interface thread only.
#pragma once

#include "SExportControllerBase.h"

#include <memory>

class SFileChooser;

class SExportController : public SExportControllerBase {
public:
    explicit SExportController(SProjectData* project);
    ~SExportController() override;

    // The export dialog on the settings; the marker row only when asked. The
    // project's reference video, when it has one, offers the movie export and
    // becomes the controller's reference video.
    ExportBoxResult ShowExportDialog(SExportSettings& settings, bool showMarkers) override;
    ExportBoxResult ShowExportCutVideoDialog(SExportSettings& settings) override;
    // The folder box; the location is the chosen folder afterwards (empty when
    // the user cancelled). True when a folder was chosen.
    bool ChooseSaveLocation(SFileSpec& location) override;
    // Nothing follows an export here.
    void ExecutePostExportActions(const SExportSettings& settings, const std::vector<SFileSpec>& files) override;

protected:
    // A progress window whose Cancel ends the render.
    std::unique_ptr<SProgressBoxBase> CreateRenderProgressBox() override;

private:
    std::unique_ptr<SFileChooser> m_pChooser;
};
