// SLibraryUpdateDBRebuild: a deferred rebuild of the working library database and
// reload of the hit-file (sound effects) list, each when asked for.
#pragma once

#include "SLibraryUpdateBase.h"

class SLibraryUpdateDBRebuild : public SLibraryUpdateBase {
public:
    void SetRebuildDB(bool rebuild) { m_bRebuildDB = rebuild; }
    void SetReloadHitFiles(bool reload) { m_bReloadHitFiles = reload; }
    bool GetRebuildDB() const { return m_bRebuildDB; }
    bool GetReloadHitFiles() const { return m_bReloadHitFiles; }

    // Always true: a rebuild reports its own failures to the library's user.
    bool ApplyUpdate(SLibraryMgr& manager) override;

private:
    bool m_bRebuildDB = false;
    bool m_bReloadHitFiles = false;
};
