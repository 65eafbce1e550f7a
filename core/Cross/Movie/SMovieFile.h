// The box structure of a QuickTime movie or MP4 file, read and written as
// far as the movie engine needs it: the top-level boxes, the movie box
// ('moov') and in it the movie's user data ('udta') and, per track ('trak'),
// its ID, enable flag, alternate group and volume ('tkhd'), edit list
// ('elst'), references ('tref'), input map ('imap'), user data, media handler
// ('hdlr') and sample tables. Samples are located (offset, size, length)
// for the tracks the engine keeps in memory (text and tween); other media
// data is never read here.
//
// A box is a 32-bit big-endian size (header included), a four-character type
// and its contents; size 1 means a 64-bit size follows the type, size 0 that
// the box reaches to the end of its parent. Everything read is outside input:
// every size, count and offset is checked against the bytes present and a
// damaged file is refused with -2002.
//
// WriteUserData replaces the movie's user data in a file and keeps every
// media byte at its offset: the new movie box takes the old one's place when
// that was the last box; otherwise the old one becomes a 'free' box and the
// new one goes at the end. The file is replaced in one step (a temporary file
// renamed over it), so a failure leaves it as it was.
//
// CompleteMovie finishes a movie file that FFmpeg has just written (movie box
// last): it gives the written tracks their enable flags, volumes, references
// and user data, adds the tracks held in memory (their samples in a new media
// data box, their edit lists), renumbers the tracks in file order and sets
// the movie's user data. One thread at a time.
#pragma once

#include "SUserData.h"

#include <cstdint>
#include <map>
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
    // Samples of tracks held in memory: at most this many bytes each, and in all.
    static constexpr uint32_t kMaxMemorySample = 1u << 20;
    static constexpr uint64_t kMaxMemorySamples = 64ull << 20;
    static constexpr long kTimeScale = 44100; // of the engine's movies

    struct Box {
        uint32_t type = 0;
        uint64_t offset = 0; // of the header, from the start of the bytes walked
        uint64_t size = 0;   // header included
        uint32_t headerSize = 8;
        bool toEnd = false; // stored with size 0
    };
    // An edit in ticks of 1/44100 s; a media time of -1 is empty time.
    struct Edit {
        int64_t duration = 0;
        int64_t mediaTime = -1;
    };
    // Where a sample lies in the file and how long it lasts (ticks).
    struct SampleRef {
        uint64_t offset = 0;
        uint32_t size = 0;
        int64_t duration = 0;
        uint32_t format = 0;
    };
    struct Track {
        uint32_t trackID = 0;
        SUserData userData;
        bool enabled = true;
        int alternateGroup = 0;
        long volume = 256;    // 8.8 fixed
        uint32_t handler = 0; // the media handler's type: 'soun', 'vide', 'text', 'twen', ...
        std::map<uint32_t, std::vector<long>> references;
        std::vector<uint8_t> inputMap; // a flattened atom container
        bool hasEdits = false;
        std::vector<Edit> edits;
        // Located only for the handlers 'text' and 'twen'.
        std::vector<SampleRef> samples;
    };

    // What CompleteMovie writes for a track FFmpeg wrote (in file order).
    struct WrittenTrack {
        bool enabled = true;
        long volume = 256;                                // sound tracks only
        std::map<uint32_t, std::vector<long>> references; // IDs in the file's numbering
        std::vector<uint8_t> inputMap;
        SUserData userData;
    };
    // A track held in memory that CompleteMovie adds (after the written ones).
    struct MemorySample {
        std::vector<uint8_t> data;
        int64_t duration = 0; // ticks
        uint32_t format = 0;
    };
    struct MemoryTrack {
        uint32_t handler = 0;
        bool enabled = true;
        std::vector<MemorySample> samples; // one after the other from media time 0
        std::vector<Edit> edits;
        std::map<uint32_t, std::vector<long>> references;
        std::vector<uint8_t> inputMap;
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

    // Completes the movie file open for reading and writing at the
    // descriptor (see above). The written tracks are taken in file order;
    // the memory tracks get the IDs after them. 0; -2002 when the file's movie
    // box is not its last box or its tracks do not match; -20 when writing fails.
    static short CompleteMovie(int descriptor, const std::vector<WrittenTrack>& written,
                               const std::vector<MemoryTrack>& added, const SUserData& userData);

private:
    short ReadMovieBox(const SFileSpec& file, std::vector<uint8_t>& movieBox);

    std::vector<Box> m_Boxes;
    SUserData m_UserData;
    std::vector<Track> m_Tracks;
};
