// What the tests read back from the X server's screen (not from a JUCE snapshot): an area's pixels, the area as
// a picture, and that picture written beside the other screenshots of a failed test.
#pragma once

#include "GuiTestSupport.h"
#include "ScreenGrab.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tf::test {

// The whole screen of the tests' X server, at the size scripts/test.sh gives it.
inline const juce::Rectangle<int> kTestScreen(0, 0, 1600, 1200);

// What the screen shows in an area, 0xRRGGBB row by row; empty when the display cannot be read.
inline std::vector<uint32_t> ScreenPixels(const juce::Rectangle<int>& area)
{
    return GrabScreen(area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

// What the screen shows in an area as a picture; invalid when the display cannot be read.
inline juce::Image ScreenPicture(const juce::Rectangle<int>& area)
{
    const std::vector<uint32_t> pixels = ScreenPixels(area);
    if (area.isEmpty() || pixels.size() != size_t(area.getWidth()) * size_t(area.getHeight()))
        return {};
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour(0xFF000000u | pixels[size_t(y) * size_t(area.getWidth()) + size_t(x)]));
    return image;
}

// Writes what the screen shows in the area to build/screenshots/<name>.png; the file, or none when the display
// cannot be read.
inline juce::File SaveScreenPicture(const juce::Rectangle<int>& area, const juce::String& name)
{
    const juce::Image picture = ScreenPicture(area);
    return picture.isValid() ? SaveScreenshotImage(picture, name) : juce::File();
}

} // namespace tf::test
