// WMountTable: the mounted file systems of this machine, read from
// /proc/self/mountinfo, with the questions that the volume and path classes ask of
// them (which mount holds a path, the label of a volume, what kind of drive it is).
//
// Each call reads the table anew, so a volume mounted or unmounted meanwhile is
// seen at once. Stateless and safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct WMountEntry {
    std::string mountPoint; // absolute, ends with "/"
    std::string fsType;     // "ext4", "nfs4", "iso9660", ...
    std::string source;     // "/dev/sdb1", "server:/export", ...
    dev_t device = 0;       // major:minor of the mounted file system
    bool readOnly = false;  // mounted read-only
};

class WMountTable {
public:
    // Every mount, in the order of the table (later mounts lie over earlier ones).
    static std::vector<WMountEntry> ReadAll();
    // The mounts that are volumes: disks, partitions, discs, network shares; not
    // the kernel's pseudo file systems, memory file systems, snap images or files
    // bind-mounted into containers.
    // Ordered by mount point, "/" first; one entry per mount point.
    static std::vector<WMountEntry> ReadVolumes();
    // Parses the text of a mountinfo file.
    static std::vector<WMountEntry> Parse(const std::string& text);

    // The mount that holds an absolute path, judged by its text alone (the path need
    // not exist).
    static std::optional<WMountEntry> MountFor(const std::string& absolutePath);

    // The volume label: the file system's label when the system lists one under
    // /dev/disk/by-label, else the last name of the mount point (the label under
    // which desktop systems mount removable media); empty for "/" without a label.
    static std::string Label(const WMountEntry& entry);

    static bool IsVolumeType(const WMountEntry& entry);
    static bool IsOptical(const WMountEntry& entry);
    static bool IsNetwork(const WMountEntry& entry);
    static bool IsRemovable(const WMountEntry& entry);
};
