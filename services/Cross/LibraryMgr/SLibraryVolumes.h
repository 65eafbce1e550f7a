// SLibraryVolumes: the volumes that the library manager sees: for each mounted volume its mount point, its
// label and whether it is a network volume. Storage locations remember the label of the volume that held
// them (their reference name); when a removable or network drive comes back under another mount point,
// the label finds it again.
//
// SMountedVolumes answers from the system's mount table (SVolume). The manager asks its volume list
// through the interface so that another list can stand in for the mount table.
#pragma once

#include <optional>
#include <vector>

#include "SFileSpec.h"
#include "SString.h"

struct SLibraryVolume {
    SFileSpec root; // the mount point (a folder)
    SString label;
    bool network = false;
};

class SLibraryVolumes {
public:
    virtual ~SLibraryVolumes() = default;
    virtual std::vector<SLibraryVolume> GetVolumes() const = 0;

    // The volume whose mount point holds the path (the longest one that does); none when no volume does.
    std::optional<SLibraryVolume> VolumeOf(const SFileSpec& path) const;
    // Moves a folder whose volume is gone onto the mounted volume labelled with the reference name: the part
    // of the path below the old mount point (below the path's last folder named as the label, else below
    // the mount point that holds it now) is put below the new volume's mount point. Only a folder that
    // exists there is taken; true when one was found.
    bool Relocate(SFileSpec& folder, const SString& refName) const;

    // Paths compared as texts, without a trailing "/".
    static SString Trimmed(const SString& path);
};

class SMountedVolumes : public SLibraryVolumes {
public:
    std::vector<SLibraryVolume> GetVolumes() const override;
};
