// CVideoFramePool: the pictures libVLC decodes for the video component, handed
// from libVLC's picture thread to the message thread without either waiting.
//
// libVLC asks for a buffer (acquire), writes a picture into it and then shows
// it (present). A shown picture becomes the newest one; the message thread
// takes it (take) and paints it for as long as it likes: the pool never gives
// libVLC a buffer that the message thread holds or that waits to be taken, so
// no picture is torn. A newer picture replaces one not yet taken (the older is
// dropped). The buffers are juce::Images made once per picture format, so a
// picture costs libVLC's own copy into the buffer and nothing else; JUCE sees
// them as opaque RGB pictures (four bytes a pixel, the fourth unused), which it
// paints as a copy rather than a blend.
//
// configure, acquire and present come from libVLC's threads, take and the
// counters from any thread; one short lock guards the buffer states.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <mutex>
#include <vector>

class CVideoFramePool {
public:
    // Buffers made for each format: one libVLC writes, one waits to be taken,
    // one is painted, and room for libVLC to hold a few more.
    static constexpr int kBuffers = 6;

    // Makes the buffers for pictures of width x height (libVLC's 32-bit RV32:
    // B, G, R and an unused byte), with rows and row count rounded up
    // as libVLC recommends. The pictures of an earlier format are dropped;
    // one the message thread holds stays valid for it.
    void configure(int width, int height, unsigned& pitch, unsigned& lines);
    // A buffer for libVLC to write a picture into; its identity for present.
    // Null when no format is set.
    void* acquire(void** planes);
    // The picture in the buffer is complete. Shown: it becomes the newest
    // picture (true); otherwise its buffer is free again (false).
    bool present(void* picture, bool shown);
    // The newest picture not taken yet, at the picture's size, and its
    // number (counting from 1); false when there is none.
    bool take(juce::Image& picture, uint64_t& number);
    // Forgets the format (libVLC's clean-up): no picture waits any more.
    void clear();

    int width() const;
    int height() const;
    // Pictures presented as shown, and those of them replaced before they were taken.
    uint64_t shown() const;
    uint64_t dropped() const;

private:
    enum class State { kFree, kWriting, kWaiting, kTaken };
    struct Buffer {
        juce::Image image; // the whole buffer, rows of pitch bytes
        juce::Image view;  // the picture's part of it
        State state = State::kFree;
    };
    // A buffer libVLC writes when every other one is busy: never shown.
    static constexpr int kSpare = kBuffers;

    mutable std::mutex m_Lock;
    std::vector<Buffer> m_Buffers;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_Format = 0; // counts the formats, so that a picture of an old one is known
    int m_Waiting = -1;
    int m_Taken = -1;
    uint64_t m_Shown = 0;
    uint64_t m_Dropped = 0;
};
