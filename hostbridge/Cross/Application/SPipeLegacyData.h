// SPipeLegacyData: what the 256 legacy bytes of a type-3 init record from a
// Premiere or After Effects plug-in say. After 18 bytes that carry nothing for
// us comes a sequence of specs, each opened by a 32-bit tag (integers
// little-endian):
//   2 length:    u16, float (the wanted length in seconds), u32;
//   3 title:     u16, u32, two texts with an unsigned 16-bit byte count (the
//                second is the cue number in decimal), a third text with a
//                signed 16-bit byte count;
//   1 variation: u16, u32, u16, a text with a signed 16-bit byte count; ends
//                the sequence;
//   any other tag ends the sequence without a variation.
// Texts are 8-bit characters, kept as the bytes they are.
//
// Read is bounded: every value and text must lie inside the 256 bytes, and a
// negative or overrunning count refuses the whole record (Read returns false
// and the result is empty), so nothing half-read is ever used.
//
// A value type: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SPipeLegacyData {
    struct Length {
        bool present = false;
        uint16_t value16 = 0;
        float seconds = 0;
        uint32_t value32 = 0;
    };
    struct Title {
        bool present = false;
        uint16_t value16 = 0;
        uint32_t value32 = 0;
        std::string text1;
        std::string cueNumber; // decimal digits, as the plug-in wrote them
        std::string text3;
    };
    struct Variation {
        bool present = false;
        uint16_t value16a = 0;
        uint32_t value32 = 0;
        uint16_t value16b = 0;
        std::string text;
    };

    Length length;
    Title title;
    Variation variation;

    // Bytes skipped before the first tag.
    static constexpr size_t kHeaderSize = 18;

    // Reads size bytes (a record's legacy data is 256). True with what the
    // specs gave; false, and out reset, for a count that is negative or runs
    // past the end, or a spec cut off by the end.
    static bool Read(const uint8_t* bytes, size_t size, SPipeLegacyData& out);
};
