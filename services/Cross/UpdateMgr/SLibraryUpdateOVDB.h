// SLibraryUpdateOVDB: a deferred merge of a library database file. The
// constructor copies the file into the user's temporary folder, so the update's
// own file may go; applying imports the copy and deletes it.
#pragma once

#include "SFileSpec.h"
#include "SLibraryUpdateBase.h"
#include "SString.h"

class SLibraryUpdateOVDB : public SLibraryUpdateBase {
public:
    SLibraryUpdateOVDB(const SFileSpec& source, const SString& title);

    const SFileSpec& GetFile() const { return m_File; }

    // The import's result.
    bool ApplyUpdate(SLibraryMgr& manager) override;

private:
    SFileSpec m_File;
};
