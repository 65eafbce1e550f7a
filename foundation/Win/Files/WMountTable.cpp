/*
 * Turns the kernel's mount table into entries and answers questions about them. ReadVolumes and
 * MountFor both start from ReadAll, which passes the text to Parse; Label and the classifying
 * methods work on an entry they are given and look up /dev or /sys where its fields are not
 * enough. Parse ends each mount point with a slash, and the prefix tests and the trimming in Label
 * rely on that. Table order matters too, since a later mount on the same point replaces an earlier
 * one.
 */
#include "WMountTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Mountinfo escapes blanks, tabs, line feeds and backslashes as "\ooo".
std::string UnescapeOctal(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            // The first digit stops at 3 because "\377" is 255, the largest byte. "\040" gives 0 *
            // 64 + 4 * 8 + 0 = 32, a blank. Anything that does not fit the pattern is copied as it
            // stands.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// udev names its by-label links with "\xNN" for unsafe bytes.
std::string UnescapeHex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits are checked before std::stoi, which would throw on text that is no number.
        // The casts are needed because isxdigit must not get a negative char.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit((unsigned char)text[i + 2]) &&
            std::isxdigit((unsigned char)text[i + 3])) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Compares whole items between commas, so "ro" is not found inside "errors=remount-ro".
bool HasOption(const std::string& options, std::string_view option)
{
    std::stringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == option)
            return true;
    return false;
}

// The closing slash makes a prefix test stop at whole names: "/mnt/usb/" is no prefix of
// "/mnt/usb2/", while "/mnt/usb" would be.
std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

} // namespace

std::vector<WMountEntry> WMountTable::Parse(const std::string& text)
{
    std::vector<WMountEntry> entries;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::stringstream fields(line);
        std::vector<std::string> f;
        std::string field;
        // Splitting at blanks is sound only because blanks inside names are still escaped here;
        // unescaping has to come after it.
        while (fields >> field)
            f.push_back(field);
        // The number of optional fields varies, so type and source are found by their distance
        // from the lone "-". Six fields and two entries after the dash are required; a line
        // without them is skipped and the others are still read.
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 6 || dash == f.end() || f.end() - dash < 3)
            continue;
        WMountEntry entry;
        unsigned major = 0, minor = 0;
        if (std::sscanf(f[2].c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        entry.device = makedev(major, minor);
        entry.mountPoint = WithSlash(UnescapeOctal(f[4]));
        // These are the options of this mount, not the super-options at the end of the line, so a
        // read-only mount of a writable file system counts as read-only.
        entry.readOnly = HasOption(f[5], "ro");
        entry.fsType = *(dash + 1);
        entry.source = UnescapeOctal(*(dash + 2));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<WMountEntry> WMountTable::ReadAll()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    // If the file cannot be opened nothing is inserted, and the result is an empty list.
    text << in.rdbuf();
    return Parse(text.str());
}

std::vector<WMountEntry> WMountTable::ReadVolumes()
{
    std::vector<WMountEntry> volumes;
    for (auto& entry : ReadAll()) {
        // Files bind-mounted into containers (/etc/hosts) are no volumes.
        struct stat info {};
        // The type is tested first, so stat is not called on the excluded file systems. A mount
        // point that cannot be reached is left out.
        if (!IsVolumeType(entry) || ::stat(entry.mountPoint.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const WMountEntry& v) { return v.mountPoint == entry.mountPoint; });
        if (same != volumes.end())
            *same = entry;
        else
            volumes.push_back(entry);
    }
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const WMountEntry& a, const WMountEntry& b) { return a.mountPoint < b.mountPoint; });
    return volumes;
}

std::optional<WMountEntry> WMountTable::MountFor(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return std::nullopt;
    // With the slash added, "/mnt/usb" matches the mount point "/mnt/usb/" itself. Links and ".."
    // are not resolved.
    const std::string path = WithSlash(absolutePath);
    std::optional<WMountEntry> best;
    for (auto& entry : ReadAll()) {
        if (path.compare(0, entry.mountPoint.size(), entry.mountPoint) != 0)
            continue;
        // The longest matching mount point wins. Two matches of equal length are the same mount
        // point, and ">=" then picks the later one, which lies on top.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}

std::string WMountTable::Label(const WMountEntry& entry)
{
    if (DIR* dir = ::opendir("/dev/disk/by-label")) {
        std::string found;
        while (dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.')
                continue;
            struct stat info {};
            const std::string link = std::string("/dev/disk/by-label/") + item->d_name;
            // stat follows the link to the device node, whose st_rdev is the number that the mount
            // table gives for the file system.
            if (::stat(link.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == entry.device) {
                found = UnescapeHex(item->d_name);
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty())
            return found;
    }
    if (entry.mountPoint.size() <= 1)
        return {};
    // "/media/disk/" is cut to "/media/disk", and the part after its last slash is "disk".
    const std::string trimmed = entry.mountPoint.substr(0, entry.mountPoint.size() - 1);
    return trimmed.substr(trimmed.rfind('/') + 1);
}

bool WMountTable::IsVolumeType(const WMountEntry& entry)
{
    static constexpr std::array<std::string_view, 30> kNotVolumes = {
        "proc",     "sysfs",      "devtmpfs", "devpts",          "tmpfs",       "ramfs",      "cgroup",
        "cgroup2",  "securityfs", "debugfs",  "tracefs",         "pstore",      "bpf",        "configfs",
        "fusectl",  "hugetlbfs",  "autofs",   "binfmt_misc",     "mqueue",      "nsfs",       "rpc_pipefs",
        "efivarfs", "selinuxfs",  "squashfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "overlay.proc",
        "none",     "sockfs"};
    // Types not listed count as volumes, so a further pseudo file system has to be added to the
    // table to be kept out.
    if (std::find(kNotVolumes.begin(), kNotVolumes.end(), entry.fsType) != kNotVolumes.end())
        return false;
    // rfind with position 0 tests only the start of the text.
    return entry.mountPoint.rfind("/proc/", 0) != 0 && entry.mountPoint.rfind("/sys/", 0) != 0;
}

bool WMountTable::IsOptical(const WMountEntry& entry)
{
    // The source test also catches a disc that holds some other file system.
    return entry.fsType == "iso9660" || entry.fsType == "udf" || entry.source.rfind("/dev/sr", 0) == 0;
}

bool WMountTable::IsNetwork(const WMountEntry& entry)
{
    static constexpr std::array<std::string_view, 11> kNetwork = {"nfs", "nfs4", "cifs", "smb3",       "smbfs", "ncpfs",
                                                                  "afs", "ceph", "9p",   "fuse.sshfs", "davfs"};
    // Names are compared whole, which is why "nfs" and "nfs4" both need an entry.
    return std::find(kNetwork.begin(), kNetwork.end(), entry.fsType) != kNetwork.end();
}

bool WMountTable::IsRemovable(const WMountEntry& entry)
{
    if (IsOptical(entry))
        return true;
    // /sys/dev/block/M:m is the partition or disk; "removable" sits on the disk.
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(entry.device)) + ":" + std::to_string(minor(entry.device));
    // The base is a link into the device tree. A partition such as 8:17 has no "removable" file of
    // its own, so the first open fails and ".." leads from the partition's folder to its disk. A
    // device with neither file counts as fixed.
    for (const char* file : {"/removable", "/../removable"}) {
        std::ifstream in(base + file);
        char flag = 0;
        if (in >> flag)
            return flag == '1';
    }
    return false;
}
