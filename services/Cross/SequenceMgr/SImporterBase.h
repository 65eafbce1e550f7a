// SImporterBase: a reader of a document of another program's format that
// fills an empty project with it (the document import controller asks each
// importer whether it can read a file).
#pragma once

#include "SBitFlags.h"
#include "SProjectSaveType.h"

class SFileSpec;
class SProjectData;

class SImporterBase {
public:
    virtual ~SImporterBase() = default;

    // Whether the importer accepts these open options.
    virtual bool GetImportOptions(const SBitFlags& options) = 0;
    // Fills the project from the file chosen by IsFormatRecognized.
    virtual bool Import(SProjectData& project, const SBitFlags& options, eProjectSaveType& saveType) = 0;
    // A test by the file's name.
    virtual bool IsFileTypeRecognized(const SFileSpec& file) const = 0;
    // A test by the file's content; also chooses the file for Import.
    virtual bool IsFormatRecognized(const SFileSpec& file) = 0;
};
