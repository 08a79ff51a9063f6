// The drive-letter answers' pure rules: letter masks and root paths, the
// volume information of a file system probe, and mount points found in
// mountinfo text.
#include <gtest/gtest.h>

#include "platform/linux/volumefacts.h"

namespace kvt::linuxp {
namespace {

TEST(VolumeFacts, LetterMaskAndRootPathLetters) {
  EXPECT_EQ(LetterMask({}), 0u);
  EXPECT_EQ(LetterMask({{'A', "/dev/fd0"}, {'C', "/dev/sda1"}, {'D', "/dev/sdb1"}}), 0b1101u);
  EXPECT_EQ(LetterMask({{'Z', "/dev/x"}, {'[', "/dev/y"}, {'a', "/dev/z"}}), 1u << 25);

  const struct {
    const char* path;
    char letter;
  } roots[] = {
      {"C:\\", 'C'}, {"c:\\", 'C'}, {"Z:", 'Z'},  {"C:/", 0}, {"C", 0},
      {"CC:\\", 0},  {"1:\\", 0},   {"C:\\x", 0}, {"", 0},
  };
  for (const auto& r : roots) EXPECT_EQ(RootPathLetter(r.path), r.letter) << r.path;
}

TEST(VolumeFacts, VolumeInformationOfAProbe) {
  const struct {
    const char* what;
    std::optional<FsInfo> probed;
    bool available;
    std::string label;
    std::string fileSystem;
  } cases[] = {
      {"ext4 with a label", FsInfo{"ext4", "1.0", "filesystem", "data"}, true, "data", "EXT4"},
      {"FAT32", FsInfo{"vfat", "FAT32", "filesystem", "STICK"}, true, "STICK", "FAT32"},
      {"FAT16 is FAT", FsInfo{"vfat", "FAT16", "filesystem", ""}, true, "", "FAT"},
      {"NTFS", FsInfo{"ntfs", "", "filesystem", "Windows"}, true, "Windows", "NTFS"},
      {"exFAT", FsInfo{"exfat", "1.0", "filesystem", ""}, true, "", "exFAT"},
      {"swap gets no volume", FsInfo{"swap", "1", "other", ""}, false, "", ""},
      {"RAID member", FsInfo{"linux_raid_member", "1.2", "raid", ""}, false, "", ""},
      {"encrypted container", FsInfo{"crypto_LUKS", "2", "crypto", ""}, false, "", ""},
      {"LVM physical volume", FsInfo{"LVM2_member", "LVM2 001", "raid", ""}, false, "", ""},
      {"nothing recognised", std::nullopt, false, "", ""},
  };
  for (const auto& c : cases) {
    std::optional<VolumeInformation> volume = VolumeFromProbe(c.probed);
    ASSERT_EQ(volume.has_value(), c.available) << c.what;
    if (!volume) continue;
    EXPECT_EQ(volume->VolumeName, c.label) << c.what;
    EXPECT_EQ(volume->FileSystemName, c.fileSystem) << c.what;
  }
}

// Root on vda1; a loop partition mounted on a folder with blanks and a tab;
// the same partition bound a second time later; btrfs with an anonymous
// device number, found by its source.
constexpr const char* kMountInfo =
    "28 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
    "90 28 7:1 / /media/my\\040stick\\011x rw,relatime shared:40 - ext4 /dev/loop0p1 rw\n"
    "91 28 7:1 /sub /srv/bound rw,relatime shared:40 - ext4 /dev/loop0p1 rw\n"
    "95 28 0:52 / /home rw,relatime shared:44 - btrfs /dev/sdb2 rw,subvol=/home\n"
    "garbage line\n";

TEST(VolumeFacts, MountPointOfADevice) {
  const std::vector<MountEntry> mounts = ParseMountInfo(kMountInfo);
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[2].devno, "7:1");
  const struct {
    const char* devno;
    const char* node;
    std::string mountPoint;
  } cases[] = {
      {"254:1", "/dev/vda1", "/"},
      {"7:1", "/dev/loop0p1", "/media/my stick\tx"},  // the first of its mounts
      {"7:1", "", "/media/my stick\tx"},
      {"8:18", "/dev/sdb2", "/home"},  // no device number matches: the source does
      {"8:17", "/dev/sdb1", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MountPointOf(mounts, c.devno, c.node), c.mountPoint) << c.devno << " " << c.node;
  }
}

}  // namespace
}  // namespace kvt::linuxp
