/*
 * Rechecks the cue unless its id is 0, and marks the album owned if requested, each after a
 * successful lookup.
 */
#include "SLibraryUpdateOgg.h"

#include "SLibraryMgr.h"

bool SLibraryUpdateOgg::ApplyUpdate(SLibraryMgr& manager)
{
    if (m_CueId != 0) {
        SCueInfo cue;
        if (manager.GetCueFromID(m_CueId, cue) && cue.GetID() > 0)
            manager.VerifyAndUpdateCueStatus(cue);
    }
    if (m_bFullAlbum) {
        SLibraryInfo library;
        if (manager.GetLibraryFromID(m_LibraryId, library))
            library.SetOwned(true, &manager);
    }
    return true;
}
