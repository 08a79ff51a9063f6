// The image target's volume: mountinfo parsing on canned text, file system
// naming, and the query against the real file system of the test's folder
// and against loop disks holding FAT, exFAT and NTFS.
#include "platform/linux/volumes_linux.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "loopdisk.h"

namespace kvt::linuxp {
namespace {

// Real lines of a mount table: root, a stacked /mnt, a mount point with
// blanks and a tab, a FAT stick, and one line with optional fields.
constexpr std::string_view kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "30 22 0:27 / /mnt rw shared:9 - tmpfs tmpfs rw\n"
    "31 30 8:17 / /mnt rw - xfs /dev/sdb1 rw\n"
    "40 22 8:33 / /media/My\\040Stick\\011x rw,nosuid master:3 propagation:x - vfat "
    "/dev/sdc1 rw,fmask=0022\n"
    "41 22 8:34 / /media/My rw - exfat /dev/sdc2 rw\n"
    "broken line without separator\n"
    "50 22 8:49 / /srv rw -\n";

TEST(MountInfo, ParsesFieldsAndUnescapesMountPoints) {
  const std::vector<MountEntry> mounts = ParseMountInfo(kMountInfo);
  ASSERT_EQ(mounts.size(), 5u);  // the two malformed lines are skipped
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda2");
  EXPECT_EQ(mounts[3].mountPoint, "/media/My Stick\tx");
  EXPECT_EQ(mounts[3].fsType, "vfat");
  EXPECT_EQ(mounts[3].source, "/dev/sdc1");
}

TEST(MountInfo, UnescapeKeepsWhatIsNotAnEscape) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"a\\040b", "a b"},
      {"\\134", "\\"},
      {"x\\012", "x\n"},
      {"\\04", "\\04"},
      {"\\0a0", "\\0a0"},
      {"\\777", "\\777"},
      {"trailing\\", "trailing\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeMountField(c.in), c.out) << c.in;
}

TEST(MountInfo, FindsTheDeepestAndLastMountOfAFolder) {
  const std::vector<MountEntry> mounts = ParseMountInfo(kMountInfo);
  struct Case {
    std::string_view folder, fsType;
  } cases[] = {
      {"/", "ext4"},
      {"/home/user", "ext4"},
      {"/mnt", "xfs"},  // xfs is stacked over tmpfs and hides it
      {"/mnt/images", "xfs"},
      {"/mntx", "ext4"},  // a prefix that is not a path component
      {"/media/My Stick\tx/backups", "vfat"},
      {"/media/My", "exfat"},
      {"/media/My Stick", "ext4"},
  };
  for (const Case& c : cases) {
    const MountEntry* found = FindMount(mounts, c.folder);
    ASSERT_NE(found, nullptr) << c.folder;
    EXPECT_EQ(found->fsType, c.fsType) << c.folder;
  }
  EXPECT_EQ(FindMount(mounts, "relative/path"), nullptr);
  EXPECT_EQ(FindMount({}, "/"), nullptr);
}

TEST(MountInfo, NamesFileSystemsAsTheSystemDoes) {
  struct Case {
    std::string_view type, version, name;
  } cases[] = {
      {"vfat", "", "FAT32"},    {"vfat", "FAT32", "FAT32"},
      {"vfat", "FAT16", "FAT"}, {"vfat", "FAT12", "FAT"},
      {"msdos", "", "FAT32"},   {"exfat", "", "exFAT"},
      {"ntfs", "", "NTFS"},     {"ntfs3", "", "NTFS"},
      {"ext4", "", "EXT4"},     {"fuse.sshfs", "", "FUSE.SSHFS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemFileSystemName(c.type, c.version), c.name) << c.type << " " << c.version;
  }
}

TEST(LinuxVolumes, AnswersFromTheGivenMountTable) {
  const std::string dir = ::testing::TempDir();
  const std::string table = dir + "/kvt_mountinfo_test";
  {
    std::ofstream out(table);
    out << "22 1 8:2 / / rw - ntfs3 /dev/sda2 rw\n";
  }
  LinuxVolumes volumes(table);
  Result<TargetVolumeInfo> info = volumes.TargetVolume(dir + "/image.img");
  ASSERT_TRUE(info.ok()) << info.error().Message();
  EXPECT_EQ(info->FileSystemName, "NTFS");
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
  EXPECT_GT(info->FreeBytes, 0);
  EXPECT_LE(info->FreeBytes,
            static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize));
  ::unlink(table.c_str());
}

TEST(LinuxVolumes, FailsForAMissingFolderOrTable) {
  LinuxVolumes volumes;
  EXPECT_FALSE(volumes.TargetVolume("/no/such/folder/image.img").ok());
  LinuxVolumes noTable("/no/such/mountinfo");
  EXPECT_FALSE(noTable.TargetVolume("/tmp/image.img").ok());
}

// The FAT variant and FUSE-mounted volumes are told by probing the mount's
// source device; the mount table names a real loop device holding a fresh
// file system, so no kernel file system driver is needed.
TEST(LinuxVolumes, ProbesTheSourceDeviceOfFatAndFuseMounts) {
  if (!test::RequireDevices()) return;
  struct Case {
    std::string mkfs, options, mountedAs, name;
  } cases[] = {
      {"vfat", "-F 32", "vfat", "FAT32"},
      {"vfat", "-F 16", "vfat", "FAT"},
      {"vfat", "-F 12", "vfat", "FAT"},
      {"vfat", "-F 32", "fuseblk", "FAT32"},  // a FUSE mount names no file system
  };
  // The mount table holds canonical paths without a trailing slash.
  char* resolved = ::realpath(::testing::TempDir().c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::string dir = resolved;
  std::free(resolved);
  const std::string table = dir + "/kvt_mountinfo_probe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mkfs + " " + c.options);
    std::unique_ptr<test::LoopDisk> disk = test::RequireLoopDisk(64 << 20, "");
    if (!disk) return;
    std::string why;
    if (!disk->MakeFilesystem(0, c.mkfs, &why, c.options)) {
      test::Unavailable(why);
      continue;
    }
    {
      std::ofstream out(table);
      out << "22 1 8:2 / / rw - ext4 /dev/root rw\n"
          << "40 22 7:0 / " << dir << " rw - " << c.mountedAs << " " << disk->device() << " rw\n";
    }
    LinuxVolumes volumes(table);
    Result<TargetVolumeInfo> info = volumes.TargetVolume(dir + "/image.img");
    ASSERT_TRUE(info.ok()) << info.error().Message();
    EXPECT_EQ(info->FileSystemName, c.name);
  }
  ::unlink(table.c_str());
}

}  // namespace
}  // namespace kvt::linuxp
