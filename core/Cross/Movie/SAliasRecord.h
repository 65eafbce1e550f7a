// The file alias records that older projects kept inside their movies: a
// record of a file's identity and its last location. Only what names the
// file is read: the stored path and the file's name.
//
// Layout (version 2, every number big-endian): a fixed part of 150 bytes
//   0  user type (4)          4  record size (2)       6  version (2) = 2
//   8  kind (2, 0 a file)     10 volume name (Pascal string, 1 + 27)
//   38 volume date (4)        42 volume signature (2)  44 volume type (2)
//   46 parent folder ID (4)   50 file name (Pascal string, 1 + 63)
//   114 file number, 118 file date, 122 file type, 126 creator (4 each)
//   130 levels from, 132 levels to (2 each), 134 volume attributes (4),
//   138 volume file system (2), 140 reserved (10)
// then tagged items up to the record size: a signed 16-bit tag, a 16-bit
// length, the bytes, one pad byte when the length is odd; tag -1 ends the
// list. The tags read: 2 the absolute path (8-bit text, a colon path or a
// native path), 14 the file name in UTF-16 (a 16-bit count of characters,
// then the characters), 18 the POSIX path (UTF-8).
//
// The bytes are outside input: every size is checked against the bytes
// present and the record size; a damaged record is refused whole.
#pragma once

#include "SString.h"

#include <cstddef>
#include <cstdint>

class SAliasRecord {
public:
    static constexpr size_t kFixedSize = 150;
    static constexpr uint16_t kVersion = 2;
    enum : int16_t { kTagAbsolutePath = 2, kTagUnicodeName = 14, kTagPosixPath = 18, kTagEnd = -1 };
    // Offsets in the fixed part.
    static constexpr size_t kSizeOffset = 4;
    static constexpr size_t kVersionOffset = 6;
    static constexpr size_t kVolumeNameOffset = 10;
    static constexpr size_t kFileNameOffset = 50;

    // False, leaving the record empty, when the bytes are damaged or of
    // another version.
    bool Parse(const uint8_t* bytes, size_t size);

    // The POSIX path when the record holds one, else the absolute path; empty
    // when it holds neither.
    const SString& GetStoredPath() const { return m_Path; }
    // The name in UTF-16 when the record holds it, else the 8-bit name.
    const SString& GetFileName() const { return m_Name; }
    const SString& GetVolumeName() const { return m_Volume; }

private:
    SString m_Path;
    SString m_Name;
    SString m_Volume;
};
