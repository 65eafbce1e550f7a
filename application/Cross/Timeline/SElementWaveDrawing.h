// SElementWaveDrawing: the waveform of an element as the timeline's lanes draw
// it: one column of the sound file's waveform summary per pixel, over the
// element's sound clips only, once the summary is loaded (asking for it queues
// the file for loading). Each column is a line between the summary's two peaks
// in colour 51 with its ends in colour 52; a column whose peaks meet sets one
// pixel. Interface thread only.
#pragma once

#include "SRect.h"

class SDraw;
class SElementBase;
class STimelineItemScale;

// Draws into the columns of area (the element's rectangle within the clip),
// at the item's time and value scale.
void DrawElementWaveform(SDraw& d, const STimelineItemScale& item, SElementBase& element, const SRect& area);
