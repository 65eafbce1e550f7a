// SSoundFileFlags: who uses a sound file, and how.
//
// The low byte holds the usage bits proper (a file with none of them set is
// used by nobody); 0x100 and 0x200 say what kind of file it is; 0x10000 is a
// request bit that callers pass with an open and that is never stored. Only
// the low 16 bits of a mask are ever set or cleared on a file.
//
// A plain value, passed with every open, insert and close; one thread (the
// interface's).
#pragma once

#include "SBitFlags.h"

#include <cstdint>

class SSoundFileFlags : public SBitFlags {
public:
    enum : uint32_t {
        kDocumentUsage = 0x1,        // a regular document; listed in its bin window
        kExclusiveUsage = 0x2,       // the Tempesto project's one file set
        kReservedUsage = 0x4,        // set by no opening; the close sweep treats it like a hit file
        kTemporaryProject = 0x8,     // a project opened for a host plug-in
        kUsageMask = 0xFF,           // every usage bit
        kHitFile = 0x100,            // a sound effect from the hit-file folder
        kCuePreview = 0x200,         // the store's short preview of a cue
        kStoredMask = 0xFFFF,        // the bits a file ever carries
        kPreviewMayStandIn = 0x10000 // request: a preview may stand in for the cue
    };

    SSoundFileFlags() = default;
    SSoundFileFlags(uint32_t flags) : SBitFlags(flags) {}
    ~SSoundFileFlags() override = default;

    bool IsDisplayInBinWindow() const { return IsAnyFlagSet(kDocumentUsage) && !IsAnyFlagSet(kHitFile); }
    bool IsExclusiveFileUsageFlag() const { return IsAnyFlagSet(kExclusiveUsage); }
    bool IsHitFile() const { return IsAnyFlagSet(kHitFile); }
    bool IsFileUsed() const { return IsAnyFlagSet(kUsageMask); }
    bool IsUsageFlagSet(uint32_t mask) const { return IsAnyFlagSet(mask); }
    // Sets or clears the low 16 bits of the mask; whether the word changed.
    bool SetUsageFlag(uint32_t mask, bool on) { return SetFlag(mask & kStoredMask, on); }
};
