// SDocumentImportController: hands a document that is not a project of this
// system to the importer that can read it (the one importer reads Avid
// marker lists), which fills the given, empty project.
//
// A singleton created on first use (Get) and deleted by the program at
// shutdown (Destroy); the interface thread only.
#pragma once

#include "SBitFlags.h"
#include "SFileSpec.h"
#include "SMarkerInfo.h"
#include "SProjectSaveType.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SProjectData;

// A marker list handed over by a host plug-in, with the files it came with.
// Nothing in this build fills or reads it.
struct SMarkerImportInfo {
    SFileSpec m_File1;
    SString m_Text1;
    SFileSpec m_File2;
    SString m_Text2;
    SFileSpec m_File3;
    std::vector<SMarkerInfo> m_Markers;
};

class SDocumentImportController {
public:
    // Open-option flag of a file that is to be imported.
    static constexpr uint32_t kImportOption = 16;
    // Results of Import.
    enum : int16_t { kImported = 0, kNotImportable = -8, kImportFailed = -10 };

    static SDocumentImportController* Get();
    static void Destroy();
    virtual ~SDocumentImportController() = default;

    // 0 imported; -8 without the import option or when no importer knows the
    // file; -10 when the importer failed.
    int16_t Import(const SFileSpec& file, const SBitFlags& options, SProjectData& project, eProjectSaveType& saveType);
    // No importer reads a host's marker list: always -8.
    int16_t ImportMarkers(const SFileSpec& file, int32_t host, SProjectData& project);

private:
    SDocumentImportController() = default;
    static SDocumentImportController* s_pInstance;
};
