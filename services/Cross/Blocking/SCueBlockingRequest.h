// SCueBlockingRequest: what the block file manager needs to know to find,
// fetch and prepare one cue's blocking: the cue's identity and tempo range
// (from the cue's library record) and where its library's block file lives
// (from the library's record in the library database). A plain value.
#pragma once

#include "SString.h"

#include <cstdint>

struct SCueBlockingRequest {
    // The cue's id in the library database; the "UID" of its block file element.
    int32_t m_CueID = 0;
    // The library's id; 0 means the cue has no library.
    int32_t m_LibraryID = 0;
    // The cue's tempo range in beats per minute.
    float m_TempoLow = 0.0f;
    float m_TempoHigh = 0.0f;
    // The library's block file name; only its base name counts, the extension
    // is always "pwx".
    SString m_BlockingFileName;
    // The http or https address of the ZIP archive that holds the block file;
    // empty when the library has none.
    SString m_BlockingFileURL;
};
