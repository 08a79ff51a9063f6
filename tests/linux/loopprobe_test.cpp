// The disk queries and path resolution against partitioned loop devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "loopdisk.h"
#include "platform/linux/drivescan.h"
#include "platform/linux/linuxstorage.h"

namespace kvt::linuxp {
namespace {

using kvt::test::LoopDisk;
using kvt::test::RequireLoopDisk;

// 64 MiB: a bootable primary, an extended container with two logical
// partitions (Linux and FAT32 LBA).
constexpr int64_t kMbrDiskBytes = 64 << 20;
// A bootable primary at sector 2048, and a type-5 container covering sectors 22528 to 63487 that
// holds two logical partitions, which the kernel numbers 5 and 6. label-id becomes the layout's
// Signature.
constexpr const char* kMbrScript =
    "label: dos\nlabel-id: 0x1234abcd\n"
    "start=2048, size=20480, type=83, bootable\n"
    "start=22528, size=40960, type=5\n"
    "start=24576, size=10240, type=83\n"
    "start=36864, size=10240, type=c\n";

constexpr int64_t kGptDiskBytes = 128 << 20;
// Seven GPT partitions in 512-byte sectors. The byte expected for each kBasicData partition
// depends on the file system that GptTypeBytes makes on it.
constexpr const char* kGptScript =
    "label: gpt\n"
    "start=2048, size=20480, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n"
    "start=22528, size=20480, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B\n"
    "start=43008, size=73728, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"
    "start=116736, size=16384, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"
    "start=133120, size=8192, type=0657FD6D-A4AB-43C4-84E5-0933C84B4F4F\n"
    "start=141312, size=2048, type=21686148-6449-6E6F-744E-656564454649\n"
    "start=143360, size=8192, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n";

struct Entry {
  int64_t start;  // sectors
  int64_t size;   // sectors
  uint32_t number;
  uint8_t type;
};

// Opens with a default-constructed OpenRequest. On error it records a non-fatal failure with the
// message and returns null, so callers ASSERT_TRUE the result.
std::unique_ptr<IHandle> OpenRead(IStorage& storage, const std::string& path) {
  auto h = storage.Open(path, OpenRequest{});
  if (!h.ok()) {
    ADD_FAILURE() << h.error().Message();
    return nullptr;
  }
  return std::move(h.value());
}

// Offsets and lengths are sector counts × 512, and HiddenSectors equals the start sector. Entries
// past the table must keep PartitionNumber 0, which on a zero-initialized layout shows nothing was
// written beyond PartitionCount.
void ExpectLayout(const REDED_LAYOUT_INFORMATION& layout, const std::vector<Entry>& expected) {
  ASSERT_EQ(layout.PartitionCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const PARTITION_INFORMATION& e = layout.PartitionEntry[i];
    EXPECT_EQ(e.StartingOffset, expected[i].start * 512) << "entry " << i;
    EXPECT_EQ(e.PartitionLength, expected[i].size * 512) << "entry " << i;
    EXPECT_EQ(e.HiddenSectors, expected[i].start) << "entry " << i;
    EXPECT_EQ(e.PartitionNumber, expected[i].number) << "entry " << i;
    EXPECT_EQ(e.PartitionType, expected[i].type) << "entry " << i;
  }
  for (size_t i = expected.size(); i < MaxLayoutEntries; ++i) {
    EXPECT_EQ(layout.PartitionEntry[i].PartitionNumber, 0u) << "entry " << i;
  }
}

// The partition node answers its own extent and the table's type; it
// reports the whole disk's geometry and layout.
void ExpectPartitionNode(IStorage& storage, const LoopDisk& disk, const Entry& e,
                         const DISK_GEOMETRY& diskGeometry) {
  // Partition numbers double as node suffixes, so entry number 5 opens /dev/loopNp5.
  SCOPED_TRACE(disk.Partition(static_cast<int>(e.number)));
  auto h = OpenRead(storage, disk.Partition(static_cast<int>(e.number)));
  ASSERT_TRUE(h);
  PARTITION_INFORMATION info{};
  ASSERT_TRUE(h->QueryPartitionInfo(info));
  EXPECT_EQ(info.StartingOffset, e.start * 512);
  EXPECT_EQ(info.PartitionLength, e.size * 512);
  EXPECT_EQ(info.HiddenSectors, e.start);
  EXPECT_EQ(info.PartitionNumber, e.number);
  EXPECT_EQ(info.PartitionType, e.type);
  EXPECT_EQ(h->Size(), e.size * 512);
  DISK_GEOMETRY g{};
  ASSERT_TRUE(h->QueryGeometry(g));
  // A byte-wise comparison requires the partition node to report exactly the geometry of the whole
  // disk.
  EXPECT_EQ(std::memcmp(&g, &diskGeometry, sizeof g), 0);
}

TEST(LoopProbe, MbrWithLogicalPartitions) {
  auto disk = RequireLoopDisk(kMbrDiskBytes, kMbrScript);
  if (!disk) return;
  LinuxStorage storage;
  auto h = OpenRead(storage, disk->device());
  ASSERT_TRUE(h);

  PARTITION_INFORMATION info;
  // Filled with 0xAB first so that any field the query leaves unwritten would show; the whole disk
  // must come back as zeros except PartitionLength.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_TRUE(h->QueryPartitionInfo(info));
  PARTITION_INFORMATION whole{};
  whole.PartitionLength = kMbrDiskBytes;
  EXPECT_EQ(std::memcmp(&info, &whole, sizeof info), 0);

  DISK_GEOMETRY g{};
  ASSERT_TRUE(h->QueryGeometry(g));
  EXPECT_EQ(g.BytesPerSector, 512u);
  // Traced: 67108864 / (255 × 63 × 512 = 8225280) gives 8 cylinders after integer division.
  EXPECT_EQ(g.Cylinders, kMbrDiskBytes / (255 * 63 * 512));
  EXPECT_EQ(g.MediaType, FixedMedia);

  REDED_LAYOUT_INFORMATION layout{};
  ASSERT_TRUE(h->QueryLayout(layout));
  EXPECT_EQ(layout.Signature, 0x1234ABCDu);
  // The container gets number 0 and type 0x05; the logical partitions get 5 and 6, and sfdisk type
  // c is reported as 0x0C.
  std::vector<Entry> expected = {{2048, 20480, 1, 0x83},
                                 {22528, 40960, 0, 0x05},
                                 {24576, 10240, 5, 0x83},
                                 {36864, 10240, 6, 0x0C}};
  ExpectLayout(layout, expected);
  EXPECT_EQ(layout.PartitionEntry[0].BootIndicator, 1);
  EXPECT_EQ(layout.PartitionEntry[2].BootIndicator, 0);

  // expected[1] is left out because the container has no node numbered 0 to open.
  for (const Entry& e : {expected[0], expected[2], expected[3]}) {
    ExpectPartitionNode(storage, *disk, e, g);
  }
  // The partition node reports its disk's layout.
  auto logical = OpenRead(storage, disk->Partition(6));
  ASSERT_TRUE(logical);
  REDED_LAYOUT_INFORMATION fromPartition{};
  ASSERT_TRUE(logical->QueryLayout(fromPartition));
  ExpectLayout(fromPartition, expected);
}

TEST(LoopProbe, GptTypeBytes) {
  auto disk = RequireLoopDisk(kGptDiskBytes, kGptScript);
  if (!disk) return;
  std::string why;
  // FAT32 on 3, FAT16 on 4 and ext4 on 7 decide whether each kBasicData partition maps to 0x0C,
  // 0x0E or 0x07.
  ASSERT_TRUE(disk->MakeFilesystem(3, "vfat", &why, "-F 32 -s 1")) << why;
  ASSERT_TRUE(disk->MakeFilesystem(4, "vfat", &why, "-F 16 -s 1")) << why;
  ASSERT_TRUE(disk->MakeFilesystem(7, "ext4", &why)) << why;
  LinuxStorage storage;
  auto h = OpenRead(storage, disk->device());
  ASSERT_TRUE(h);
  REDED_LAYOUT_INFORMATION layout{};
  ASSERT_TRUE(h->QueryLayout(layout));
  // A GPT disk has no dos label-id, so the signature is 0.
  EXPECT_EQ(layout.Signature, 0u);
  std::vector<Entry> expected = {
      {2048, 20480, 1, 0x83},   {22528, 20480, 2, 0xEF}, {43008, 73728, 3, 0x0C},
      {116736, 16384, 4, 0x0E}, {133120, 8192, 5, 0x82}, {141312, 2048, 6, 0xFF},
      {143360, 8192, 7, 0x07},  // basic data without FAT
  };
  ExpectLayout(layout, expected);
  DISK_GEOMETRY g{};
  ASSERT_TRUE(h->QueryGeometry(g));
  for (const Entry& e : expected) ExpectPartitionNode(storage, *disk, e, g);
}

TEST(LoopProbe, PhysicalRededPathResolvesToTheLoopDevice) {
  auto disk = RequireLoopDisk(kMbrDiskBytes, kMbrScript);
  if (!disk) return;
  std::vector<std::string> drives = Sysfs().PhysicalDrives();
  // substr(5) drops "/dev/" to match sysfs names such as "loop3".
  auto it = std::find(drives.begin(), drives.end(), disk->device().substr(5));
  ASSERT_NE(it, drives.end()) << "a backed loop device is a physical drive";
  int n = static_cast<int>(it - drives.begin());
  // The drive's index in the sysfs list becomes N in the PhysicalReded path; an index above
  // MaxPhysicalReded cannot be addressed, so the test is skipped.
  if (n > MaxPhysicalReded) GTEST_SKIP() << "more than 25 drives before ours";
  std::string path = R"(\\.\PhysicalReded)" + std::to_string(n);
  LinuxStorage storage;
  // No node is resolved before the first open; the later check shows that Open resolved the path
  // to this loop device.
  EXPECT_FALSE(storage.ResolvedNode(path).has_value());
  auto h = OpenRead(storage, path);
  ASSERT_TRUE(h);
  EXPECT_EQ(storage.ResolvedNode(path), disk->device());
  EXPECT_EQ(h->Size(), kMbrDiskBytes);
}

TEST(LoopProbe, DriveLetterForAPartitionWithAFileSystem) {
  auto disk = RequireLoopDisk(kMbrDiskBytes, kMbrScript);
  if (!disk) return;
  std::string why;
  ASSERT_TRUE(disk->MakeFilesystem(5, "ext4", &why)) << why;
  auto letters = ScanDriveLetters(DeviceDirs{});
  auto letterOf = [&](const std::string& node) {
    for (const auto& [letter, dev] : letters) {
      if (dev == node) return letter;
    }
    return '\0';
  };
  // Partition 5 is the logical partition at sector 24576, the only one given a file system here.
  char letter = letterOf(disk->Partition(5));
  ASSERT_NE(letter, '\0');
  // The first letter available to scanned volumes is C.
  EXPECT_GE(letter, 'C');
  EXPECT_EQ(letterOf(disk->Partition(1)), '\0');  // no file system
  EXPECT_EQ(letterOf(disk->Partition(2)), '\0');  // extended container

  LinuxStorage storage;
  std::string path = std::string(R"(\\.\)") + letter + ":";
  auto h = OpenRead(storage, path);
  ASSERT_TRUE(h);
  PARTITION_INFORMATION info{};
  ASSERT_TRUE(h->QueryPartitionInfo(info));
  // The letter path leads to partition 5 itself: 24576 × 512 = 12582912 bytes.
  EXPECT_EQ(info.StartingOffset, 24576 * 512);
  EXPECT_EQ(info.PartitionNumber, 5u);
}

}  // namespace
}  // namespace kvt::linuxp
