// Reads what the X server shows in a rectangle of the screen (a window drawn
// by another library is not in any JUCE snapshot). Pixels are 0xRRGGBB, row
// by row; empty when the display cannot be read.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint32_t> GrabScreen(int x, int y, int width, int height);
