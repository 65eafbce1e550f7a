/*
 * Checks mount table parsing and classification on a fixed text, then checks volume objects
 * against the machine the tests run on. Entries from Parse go straight into the type and label
 * queries, so one sample covers both steps. The volume tests cannot know the mounts beforehand, so
 * they mostly compare answers with each other, with the mount table or with the system's own
 * figures. The last test covers volumes that name nothing.
 */
#include "SVolume.h"
#include "WMountTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

TEST(WMountTable, ParsesMountInfo)
{
    // Seven lines go in and six entries come out, as the last line lacks the fields of a mount.
    // Only the third has an optional field (shared:5) before the lone dash, so the file system
    // type cannot be found by counting fields from the left.
    const std::string text = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                             "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                             "40 28 8:17 / /media/u/Sound\\040Effects ro,nosuid shared:5 - vfat /dev/sdb1 ro\n"
                             "41 28 0:50 / /mnt/share rw - nfs4 srv:/export rw\n"
                             "42 28 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
                             "43 28 0:26 / /dev/shm rw - tmpfs tmpfs rw\n"
                             "broken line\n";
    const auto entries = WMountTable::Parse(text);
    ASSERT_EQ(entries.size(), 6u);
    // Entries keep the order of the text, so index 2 is the vfat line.
    const WMountEntry& sound = entries[2];
    // The octal escape \040 becomes a blank and the mount point gains a closing slash.
    EXPECT_EQ(sound.mountPoint, "/media/u/Sound Effects/");
    EXPECT_EQ(sound.fsType, "vfat");
    EXPECT_EQ(sound.source, "/dev/sdb1");
    EXPECT_TRUE(sound.readOnly);
    EXPECT_EQ(major(sound.device), 8u);
    EXPECT_EQ(minor(sound.device), 17u);

    struct Expect {
        bool volume, optical, network;
    };
    // One row per entry, in order: proc and tmpfs are no volumes, ext4 and vfat are plain ones,
    // nfs4 is a network volume and iso9660 an optical one.
    const Expect expected[] = {{false, false, false}, {true, false, false}, {true, false, false},
                               {true, false, true},   {true, true, false},  {false, false, false}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].mountPoint);
        EXPECT_EQ(WMountTable::IsVolumeType(entries[i]), expected[i].volume);
        EXPECT_EQ(WMountTable::IsOptical(entries[i]), expected[i].optical);
        EXPECT_EQ(WMountTable::IsNetwork(entries[i]), expected[i].network);
    }
    // Without a listed file system label, removable media go by their mount point.
    EXPECT_EQ(WMountTable::Label(sound), "Sound Effects");
}

TEST(SVolume, ListsTheMountedVolumes)
{
    std::vector<SVolume> volumes;
    const int32_t count = SVolume::GetVolumes(volumes);
    EXPECT_EQ(count, static_cast<int32_t>(volumes.size()));
    ASSERT_FALSE(volumes.empty());
    for (const auto& volume : volumes) {
        SCOPED_TRACE(volume.GetID().ToUTF8());
        EXPECT_TRUE(volume.IsValid());
        EXPECT_TRUE(volume.IsOnline());
        EXPECT_TRUE(fs::is_directory(volume.GetID().ToUTF8()));
        EXPECT_EQ(volume.GetRootDirectory().GetPath(), volume.GetID());
        EXPECT_LE(volume.FreeSpace(), volume.Capacity());
        EXPECT_FALSE(volume.GetSignature().IsEmpty());
    }
    // The volume that holds the root is a volume unless the root lives in memory.
    const auto root = WMountTable::MountFor("/");
    ASSERT_TRUE(root.has_value());
    if (WMountTable::IsVolumeType(*root)) {
        const bool listed =
            std::any_of(volumes.begin(), volumes.end(), [](const SVolume& v) { return v.GetID() == u"/"; });
        EXPECT_TRUE(listed);
    }

    std::vector<SVolume> discs;
    // A machine without discs gives an empty list, and the loop then checks nothing.
    SVolume::GetCDVolumes(discs);
    for (const auto& disc : discs)
        EXPECT_TRUE(disc.IsCDRom());
}

TEST(SVolume, AnswersForThePathItHolds)
{
    tf::test::ScopedTempDir dir;
    fs::create_directory(dir / "Music");
    fs::create_directory(dir / "Temp");
    const SVolume music(SFileSpec(SString::FromUTF8(dir.str() + "Music/"), true));
    const SVolume temp(SFileSpec(SString::FromUTF8(dir.str() + "Temp/"), true));
    // Both folders lie on one mount and share its ID, yet the volumes differ: equality also
    // depends on the path each was made from.
    EXPECT_EQ(music.GetID(), temp.GetID());
    EXPECT_TRUE(music != temp);
    EXPECT_TRUE(music == SVolume(SFileSpec(SString::FromUTF8(dir.str() + "Music/"), true)));

    // The same numbers as the system reports for the folder, within what other
    // programs may have written meanwhile.
    const auto space = fs::space(dir.path());
    EXPECT_EQ(music.Capacity(), space.capacity);
    const auto free = static_cast<double>(music.FreeSpace());
    // Compared as doubles, since an unsigned difference would wrap if free space had grown; 512
    // MiB either way is accepted.
    EXPECT_NEAR(free, static_cast<double>(space.available), 512.0 * 1024 * 1024);
    EXPECT_GT(music.Capacity(), 0u);

    // Both start as true, so reading false afterwards proves that the call wrote them.
    bool readOnly = true, second = true;
    EXPECT_TRUE(music.GetReadOnly(&readOnly, &second));
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(second);
    second = true;
    // Without a first pointer the call reports failure but still fills the second.
    EXPECT_FALSE(music.GetReadOnly(nullptr, &second));
    EXPECT_FALSE(second);

    EXPECT_FALSE(music.IsNetwork());
    EXPECT_FALSE(music.IsAudioCD());
    EXPECT_FALSE(music.IsEjected());
    EXPECT_FALSE(music.IsSharable());
    // Nothing is mounted here by the test; the path with two leading slashes has to suffice.
    EXPECT_TRUE(SVolume(SFileSpec(SString(u"//srv/share/"), true)).IsNetwork());
}

TEST(SVolume, InvalidVolumeAnswersEmpty)
{
    // Braces are needed: with parentheses this would declare a function.
    const SVolume none{SFileSpec()};
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Capacity(), 0u);
    EXPECT_EQ(none.FreeSpace(), 0u);
    EXPECT_EQ(none.GetName(), u"");
    EXPECT_EQ(none.GetID(), u"");
    EXPECT_FALSE(none.IsCDRom());
    EXPECT_FALSE(none.IsEjectable());
    EXPECT_FALSE(none.IsOnline());
    EXPECT_FALSE(none.IsNetwork());
    bool readOnly = true;
    EXPECT_FALSE(none.GetReadOnly(&readOnly, nullptr));
    // A volume name that no mount carries names no volume.
    EXPECT_FALSE(SVolume(SString(u"NoSuchVolumeXYZ")).IsValid());
}

} // namespace
