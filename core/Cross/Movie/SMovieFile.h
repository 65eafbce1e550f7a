// The box structure of a QuickTime movie or MP4 file, read and written only
// as far as the movie engine needs it: the top-level boxes, the movie box
// ('moov') and in it the user data ('udta') of the movie and of each track
// ('trak', its ID from 'tkhd'). Media data is never read.
//
// A box is a 32-bit big-endian size (header included), a four-character type
// and its contents; size 1 means a 64-bit size follows the type, size 0 that
// the box reaches to the end of its parent. Everything read is outside input:
// every size is checked against the bytes present and a damaged file is
// refused with -2002.
//
// WriteUserData replaces the movie's user data in a file and keeps every
// media byte at its offset: the new movie box takes the old one's place when
// that was the last box; otherwise the old one becomes a 'free' box and the
// new one goes at the end. The file is replaced in one step (a temporary file
// renamed over it), so a failure leaves it as it was. One thread at a time.
#pragma once

#include "SUserData.h"

#include <cstdint>
#include <string>
#include <vector>

class SFileSpec;

class SMovieFile {
public:
    static constexpr uint32_t kMovieBox = 0x6D6F6F76;       // 'moov'
    static constexpr uint32_t kUserDataBox = 0x75647461;    // 'udta'
    static constexpr uint32_t kTrackBox = 0x7472616B;       // 'trak'
    static constexpr uint32_t kTrackHeaderBox = 0x746B6864; // 'tkhd'
    static constexpr uint32_t kFreeBox = 0x66726565;        // 'free'
    // Movie boxes larger than this are refused rather than read into memory.
    static constexpr uint64_t kMaxMovieBoxSize = 256ull << 20;

    struct Box {
        uint32_t type = 0;
        uint64_t offset = 0; // of the header, from the start of the bytes walked
        uint64_t size = 0;   // header included
        uint32_t headerSize = 8;
        bool toEnd = false; // stored with size 0
    };
    struct Track {
        uint32_t trackID = 0;
        SUserData userData;
    };

    // The boxes that fill [0, size) one after another; false when one does not fit.
    static bool WalkBoxes(const uint8_t* bytes, uint64_t size, std::vector<Box>& boxes);
    // The contents of a movie box: the movie's user data and the tracks'.
    static bool ParseMovieBox(const uint8_t* bytes, size_t size, SUserData& userData, std::vector<Track>& tracks);

    // Reads the file's boxes and its movie box: 0, kFileNotFoundErr for a missing file,
    // -2002 for damaged boxes or a file without exactly one movie box.
    short Read(const SFileSpec& file);
    const SUserData& UserData() const { return m_UserData; }
    const std::vector<Track>& Tracks() const { return m_Tracks; }
    const std::vector<Box>& TopLevelBoxes() const { return m_Boxes; }

    // Replaces the movie's user data in the file (see above): 0 or the code
    // of the failure.
    static short WriteUserData(const SFileSpec& file, const SUserData& userData);

private:
    short ReadMovieBox(const SFileSpec& file, std::vector<uint8_t>& movieBox);

    std::vector<Box> m_Boxes;
    SUserData m_UserData;
    std::vector<Track> m_Tracks;
};
