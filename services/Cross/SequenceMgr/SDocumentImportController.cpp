#include "SDocumentImportController.h"

#include "SImporterAvid.h"

SDocumentImportController* SDocumentImportController::s_pInstance = nullptr;

SDocumentImportController* SDocumentImportController::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance = new SDocumentImportController();
    return s_pInstance;
}

void SDocumentImportController::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

int16_t SDocumentImportController::Import(const SFileSpec& file, const SBitFlags& options, SProjectData& project,
                                          eProjectSaveType& saveType)
{
    if (!options.IsFlagSet(kImportOption))
        return kNotImportable;
    SImporterAvid importer;
    if (!importer.IsFileTypeRecognized(file) || !importer.IsFormatRecognized(file))
        return kNotImportable;
    return importer.Import(project, options, saveType) ? kImported : kImportFailed;
}

int16_t SDocumentImportController::ImportMarkers(const SFileSpec& /*file*/, int32_t /*host*/, SProjectData& /*project*/)
{
    return kNotImportable;
}
