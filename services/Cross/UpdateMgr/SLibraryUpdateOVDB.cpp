#include "SLibraryUpdateOVDB.h"

#include "SFileOps.h"
#include "SLibraryMgr.h"

SLibraryUpdateOVDB::SLibraryUpdateOVDB(const SFileSpec& source, const SString& title)
{
    SFileSpec copy;
    copy.SetToTempFile(source.GetFileName());
    // Without the copy there is nothing to import later: the action then fails.
    if (SFileOps(source).Copy(copy, title, nullptr) == 0 && copy.Exists())
        m_File = copy;
}

bool SLibraryUpdateOVDB::ApplyUpdate(SLibraryMgr& manager)
{
    if (!m_File.IsValid() || !m_File.Exists())
        return false;
    const bool imported = manager.ImportDatabase(m_File);
    SFileOps(m_File).Delete(nullptr);
    return imported;
}
