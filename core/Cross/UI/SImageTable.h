// The fixed table from interface picture number to file name (with its
// extension, relative to the resources folder). ".svg" names are vector
// drawings, ".png" names bitmaps. Read-only; any thread.
#pragma once

#include "UI_ImageEnum.h"

#include <juce_core/juce_core.h>

class SImageTable {
public:
    // The file name of the picture; empty for UI_NoImage and for numbers outside the table.
    static juce::String GetName(int id);
};
