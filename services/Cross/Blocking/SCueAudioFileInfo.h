// SCueAudioFileInfo: one audio file of a cue's layers as a block file lists
// it: the file, the layer's display name and the layer number (0 is the first
// layer; -1 in a default record). A plain value.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>

struct SCueAudioFileInfo {
    SFileSpec m_File;
    SString m_Name;
    int32_t m_Layer = -1;
};
