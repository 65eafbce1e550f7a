// SLibraryUpdateOgg: a deferred library change after an installed cue file: the
// cue's status checked again (its file is now in place) and, for a purchase of a
// whole album, the album marked owned.
#pragma once

#include "SLibraryUpdateBase.h"

class SLibraryUpdateOgg : public SLibraryUpdateBase {
public:
    explicit SLibraryUpdateOgg(long cueId = 0) : m_CueId(cueId) {}

    // The album of that library id becomes owned.
    void SetFullAlbum(long libraryId)
    {
        m_LibraryId = libraryId;
        m_bFullAlbum = true;
    }
    long GetCueId() const { return m_CueId; }
    long GetLibraryId() const { return m_LibraryId; }
    bool IsFullAlbum() const { return m_bFullAlbum; }

    // True; a cue or library the database does not know is passed over.
    bool ApplyUpdate(SLibraryMgr& manager) override;

private:
    bool m_bFullAlbum = false;
    long m_CueId = 0;
    long m_LibraryId = 0;
};
