// SVolume: one mounted volume, named through a file or folder on it.
//
// A volume is a mounted file system that holds files: a disk partition, a disc, a
// network share (not the kernel's pseudo file systems or memory file systems). Its
// root directory is its mount point; its name is its label (the file system's
// label, else the last name of the mount point, under which desktop systems mount
// removable media). Every question asks the system anew. One thread at a time per
// object; GetVolumes and GetCDVolumes may be called from any thread.
#pragma once

#include "SFileSpec.h"
#include "SVolumeBase.h"

#include <optional>
#include <vector>

struct WMountEntry;

class SVolume : public SVolumeBase {
public:
    explicit SVolume(const SFileSpec& spec);
    // A folder spec built from the text, so that a bare volume name becomes its
    // mount point.
    explicit SVolume(const SString& text);
    SVolume(const SVolume& other);
    ~SVolume() override;
    virtual SVolume& operator=(const SVolume& other);

    // The two specs are equal: two folders on one volume are different volumes here.
    bool operator==(const SVolume& other) const override;
    using SVolumeBase::operator!=;
    SString GetName() const override;
    // The mount point, such as "/" or "/media/user/Disk2/": two paths lie on one
    // volume when their ids are equal.
    SString GetID() const override;
    // Total bytes, and bytes free for this user; 0 when the system cannot tell.
    uint64_t Capacity() const override;
    uint64_t FreeSpace() const override;
    // The file system id as an unsigned decimal.
    SString GetSignature() const override;
    // Optical disc file system or drive.
    bool IsCDRom() const override;
    bool IsAudioCD() const override { return false; }
    SFileSpec GetRootDirectory() const override;
    // Sets *readOnly to whether the volume is mounted read-only; second is always
    // set to false. False when the volume is invalid, readOnly is null or the
    // system cannot tell.
    bool GetReadOnly(bool* readOnly, bool* second) const override;
    bool IsEjected() const override { return false; }
    // An optical or removable drive.
    bool IsEjectable() const override;
    bool IsSharable() const override { return false; }
    // The volume is mounted.
    bool IsOnline() const override;
    bool IsNetwork() const override;
    bool IsValid() const override;

    const SFileSpec& GetSpec() const { return m_Spec; }

    // The mounted volumes, ordered by mount point; the list's size.
    static int32_t GetVolumes(std::vector<SVolume>& volumes);
    // The mounted optical discs.
    static int32_t GetCDVolumes(std::vector<SVolume>& volumes);

private:
    std::optional<WMountEntry> Mount() const;
    bool StatFs(struct statvfs& info) const;

    SFileSpec m_Spec;
};
