/*
 * Rebuilds the database before reloading the hit files, and reports success even if neither was
 * requested.
 */
#include "SLibraryUpdateDBRebuild.h"

#include "SLibraryMgr.h"
#include "SSoundFileMgr.h"

bool SLibraryUpdateDBRebuild::ApplyUpdate(SLibraryMgr& manager)
{
    if (m_bRebuildDB)
        manager.BuildWorkingLibraryFile(nullptr);
    if (m_bReloadHitFiles)
        SSoundFileMgr::Get()->LoadHitFileInfo();
    return true;
}
