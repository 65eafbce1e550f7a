// STempestoShowStruct: what the music-search view is asked to show (the
// parameters of message 22): kind 1 a library cue by its id, kind 2 a start
// and a length without a cue. A plain value.
#pragma once

#include "STime.h"

#include <cstdint>

struct STempestoShowStruct {
    int32_t m_Kind = 0;
    uint32_t m_CueID = 0;
    STime m_Start;
    STime m_Length;
};
