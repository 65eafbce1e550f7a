/*
 * Answers questions about the volume behind a spec from two sources. Mount looks up the mount
 * table entry for the spec's path, which gives the root, the id and the kind of drive. StatFs asks
 * the file system itself for sizes, flags and signature, falling back on Mount's root. Nothing is
 * cached, so two calls can differ when a volume is mounted or removed between them.
 */
#include "SVolume.h"

#include "WMountTable.h"

#include <filesystem>
#include <sys/statvfs.h>

// Defined here because the base header only declares SVolume; the comparison goes through the
// virtual operator==.
bool SVolumeBase::operator!=(const SVolume& other) const
{
    return !(*this == other);
}

SVolume::SVolume(const SFileSpec& spec) : m_Spec(spec) {}

SVolume::SVolume(const SString& text) : m_Spec(text, true) {}

SVolume::SVolume(const SVolume& other) : SVolumeBase(other), m_Spec(other.m_Spec) {}

SVolume::~SVolume() = default;

SVolume& SVolume::operator=(const SVolume& other)
{
    if (this != &other)
        m_Spec = other.m_Spec;
    return *this;
}

bool SVolume::IsValid() const
{
    return m_Spec.IsValid() && !m_Spec.IsRemote();
}

bool SVolume::operator==(const SVolume& other) const
{
    return m_Spec == other.m_Spec;
}

std::optional<WMountEntry> SVolume::Mount() const
{
    // A network path gets no mount entry, so GetRootDirectory returns a default spec for it and
    // IsOnline returns false.
    if (!IsValid() || m_Spec.GetParts().IsNetworkPath())
        return std::nullopt;
    std::string path = m_Spec.GetPath().ToUTF8();
    if (path.empty() || path[0] != '/') {
        std::error_code error;
        // A relative path is resolved against the current directory, and the error_code overload
        // reports failure without throwing.
        path = std::filesystem::absolute(path, error).string();
        if (error)
            return std::nullopt;
    }
    return WMountTable::MountFor(path);
}

bool SVolume::StatFs(struct statvfs& info) const
{
    if (!IsValid())
        return false;
    // The spec's folder when it exists, else the volume's root.
    const std::string folder = m_Spec.GetPathNoFileName().ToUTF8();
    // The fallback serves a spec whose folder does not exist yet: its volume can still be measured
    // at the mount point.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) == 0)
        return true;
    const auto mount = Mount();
    return mount && ::statvfs(mount->mountPoint.c_str(), &info) == 0;
}

SString SVolume::GetName() const
{
    return IsValid() ? m_Spec.GetDriveLabel(1) : SString();
}

SFileSpec SVolume::GetRootDirectory() const
{
    const auto mount = Mount();
    return mount ? SFileSpec(SString::FromUTF8(mount->mountPoint), true) : SFileSpec();
}

SString SVolume::GetID() const
{
    // With no mount found, this is the path of a default SFileSpec, the same for every such
    // volume.
    return GetRootDirectory().GetPath();
}

uint64_t SVolume::Capacity() const
{
    struct statvfs info {};
    // Blocks are counted in units of f_frsize, not f_bsize. The cast widens first: 2,000,000
    // blocks of 4096 bytes make 8,192,000,000, more than 32 bits hold.
    return StatFs(info) ? static_cast<uint64_t>(info.f_blocks) * info.f_frsize : 0;
}

uint64_t SVolume::FreeSpace() const
{
    struct statvfs info {};
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree would count.
    return StatFs(info) ? static_cast<uint64_t>(info.f_bavail) * info.f_frsize : 0;
}

SString SVolume::GetSignature() const
{
    struct statvfs info {};
    if (!StatFs(info))
        return SString();
    // Only the low 32 bits of the file system id are kept.
    return SString(static_cast<uint32_t>(info.f_fsid));
}

bool SVolume::GetReadOnly(bool* readOnly, bool* second) const
{
    if (!IsValid())
        return false;
    // Set before readOnly is checked, so a caller passing null there still gets this value; an
    // invalid volume leaves both untouched.
    if (second)
        *second = false;
    if (!readOnly)
        return false;
    *readOnly = false;
    struct statvfs info {};
    if (!StatFs(info))
        return false;
    *readOnly = (info.f_flag & ST_RDONLY) != 0;
    return true;
}

bool SVolume::IsCDRom() const
{
    const auto mount = Mount();
    return mount && WMountTable::IsOptical(*mount);
}

bool SVolume::IsEjectable() const
{
    const auto mount = Mount();
    return mount && WMountTable::IsRemovable(*mount);
}

bool SVolume::IsNetwork() const
{
    // Must come before the table lookup, since Mount returns nothing for a network path.
    if (IsValid() && m_Spec.GetParts().IsNetworkPath())
        return true;
    const auto mount = Mount();
    return mount && WMountTable::IsNetwork(*mount);
}

bool SVolume::IsOnline() const
{
    struct statvfs info {};
    return Mount().has_value() && StatFs(info);
}

int32_t SVolume::GetVolumes(std::vector<SVolume>& volumes)
{
    volumes.clear();
    for (const auto& entry : WMountTable::ReadVolumes()) {
        struct statvfs info {};
        // A mount that does not answer statvfs is left out of the list.
        if (::statvfs(entry.mountPoint.c_str(), &info) == 0)
            volumes.emplace_back(SFileSpec(SString::FromUTF8(entry.mountPoint), true));
    }
    return static_cast<int32_t>(volumes.size());
}

int32_t SVolume::GetCDVolumes(std::vector<SVolume>& volumes)
{
    volumes.clear();
    for (const auto& entry : WMountTable::ReadVolumes()) {
        struct statvfs info {};
        // The optical test runs first, so other mounts are not queried.
        if (WMountTable::IsOptical(entry) && ::statvfs(entry.mountPoint.c_str(), &info) == 0)
            volumes.emplace_back(SFileSpec(SString::FromUTF8(entry.mountPoint), true));
    }
    return static_cast<int32_t>(volumes.size());
}
