// Reading and writing loop devices through handles, and the exclusive
// claims that keep writes out of mounted partitions and off a disk whose
// partition is in use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loopdisk.h"
#include "platform/linux/linuxstorage.h"

namespace kvt::linuxp {
namespace {

using kvt::test::RequireLoopDisk;

// 64 MiB: partition 1 at 2048 (10 MiB), partition 2 at 22528 (10 MiB).
constexpr const char* kScript =
    "label: dos\n"
    "start=2048, size=20480, type=83\n"
    "start=22528, size=20480, type=83\n";
constexpr int64_t kDiskBytes = 64 << 20;
constexpr int64_t kP1 = 2048, kP2 = 22528, kPartSectors = 20480;

Result<std::unique_ptr<IHandle>> OpenForWriting(LinuxStorage& storage, const std::string& path,
                                                int64_t start, int64_t end) {
  OpenRequest req;
  req.access = Access::ReadWrite;
  req.WriteStart = start;
  req.WriteEnd = end;
  return storage.Open(path, req);
}

std::vector<char> Pattern(size_t n, char seed) {
  std::vector<char> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(seed + i % 97);
  return bytes;
}

std::vector<char> ReadAt(IHandle& h, int64_t offset, size_t n) {
  std::vector<char> bytes(n);
  EXPECT_TRUE(h.Seek(offset));
  EXPECT_EQ(h.Read(bytes.data(), static_cast<int64_t>(n)), static_cast<int64_t>(n));
  return bytes;
}

TEST(LoopWrite, WritesThroughAPartitionAppearOnTheDisk) {
  auto disk = RequireLoopDisk(kDiskBytes, kScript);
  if (!disk) return;
  LinuxStorage storage;
  std::vector<char> data = Pattern(70000, 'a');  // not a whole number of sectors
  {
    auto part = OpenForWriting(storage, disk->Partition(2), 0, 0);
    ASSERT_TRUE(part.ok()) << part.error().Message();
    ASSERT_TRUE(part.value()->Seek(4096));
    EXPECT_EQ(part.value()->Write(data.data(), 70000), 70000);
    EXPECT_EQ(part.value()->LastError().code, 0);
    EXPECT_EQ(part.value()->Position(), 4096 + 70000);
    EXPECT_TRUE(part.value()->Sync());
  }
  auto whole = storage.Open(disk->device(), OpenRequest{});
  ASSERT_TRUE(whole.ok()) << whole.error().Message();
  EXPECT_EQ(ReadAt(*whole.value(), kP2 * 512 + 4096, data.size()), data);

  // The uncached path reads the same bytes in whole logical sectors.
  IHandle& h = *whole.value();
  ASSERT_EQ(h.UncachedUnit(), 512);
  std::vector<char> direct(8192);
  EXPECT_EQ(h.ReadUncached(kP2 * 512 + 4096, direct.data(), 8192), 8192);
  EXPECT_EQ(0, std::memcmp(direct.data(), data.data(), 8192));
  EXPECT_EQ(h.ReadUncached(kP2 * 512 + 4000, direct.data(), 512), 0);
  EXPECT_EQ(h.LastError().code, EINVAL);
  // At the end of the device: what is there, no error.
  EXPECT_EQ(h.ReadUncached(kDiskBytes - 512, direct.data(), 1024), 512);
  EXPECT_EQ(h.LastError().code, 0);
}

TEST(LoopWrite, WholeDiskClaimStillWritesThroughItsOwnDescriptor) {
  auto disk = RequireLoopDisk(kDiskBytes, kScript);
  if (!disk) return;
  LinuxStorage storage;
  std::vector<char> data = Pattern(65536, 'k');
  auto whole = OpenForWriting(storage, disk->device(), 0, 0);
  ASSERT_TRUE(whole.ok()) << whole.error().Message();
  ASSERT_TRUE(whole.value()->Seek(kP1 * 512));
  EXPECT_EQ(whole.value()->Write(data.data(), 65536), 65536);
  EXPECT_TRUE(whole.value()->Sync());
  EXPECT_EQ(ReadAt(*whole.value(), kP1 * 512, data.size()), data);

  // While the disk is claimed its partitions cannot be claimed.
  auto part = OpenForWriting(storage, disk->Partition(1), 0, 0);
  ASSERT_FALSE(part.ok());
  EXPECT_EQ(part.error().sys.code, EBUSY);
  whole.value().reset();
  EXPECT_TRUE(OpenForWriting(storage, disk->Partition(1), 0, 0).ok());
}

TEST(LoopWrite, MountedPartitionRefusesOverlappingWrites) {
  auto disk = RequireLoopDisk(kDiskBytes, kScript);
  if (!disk) return;
  std::string why;
  ASSERT_TRUE(disk->MakeFilesystem(1, "ext4", &why)) << why;
  if (disk->Mount(1, &why).empty()) {
    kvt::test::Unavailable("cannot mount ext4: " + why);
    return;
  }
  LinuxStorage storage;
  const std::string p1 = disk->Partition(1);
  struct Case {
    std::string path;
    int64_t start, end;
    bool allowed;
  } cases[] = {
      {disk->device(), 0, 0, false},                    // whole disk
      {disk->device(), 0, kDiskBytes / 512, false},     // whole disk by range
      {disk->device(), kP1 + 100, kP1 + 200, false},    // inside partition 1
      {disk->device(), kP2 - 1, kP2 + 1, false},        // last sector of p1 and first of p2
      {p1, 0, 0, false},                                // the partition node itself
      {disk->device(), kP2, kP2 + kPartSectors, true},  // partition 2 only
      {disk->Partition(2), 0, 0, true},                 // its node
      {disk->device(), 0, kP1, false},                  // the table, outside partition 1
      {disk->device(), kP2 + kPartSectors, kP2 + kPartSectors + 8, false},  // after both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    auto h = OpenForWriting(storage, c.path, c.start, c.end);
    EXPECT_EQ(h.ok(), c.allowed) << (h.ok() ? "" : h.error().Message());
    if (h.ok() || c.allowed) continue;
    EXPECT_EQ(h.error().sys.code, EBUSY);
    EXPECT_EQ(h.error().path, p1) << h.error().Message();
    EXPECT_NE(h.error().Message().find("partition is mounted or in use"), std::string::npos);
  }

  // Reading a mounted partition stays possible.
  auto reader = storage.Open(p1, OpenRequest{});
  EXPECT_TRUE(reader.ok());

  // A claim is held until its handle goes: a second writer of partition 2
  // is refused meanwhile.
  auto first = OpenForWriting(storage, disk->device(), kP2, kP2 + 8);
  ASSERT_TRUE(first.ok()) << first.error().Message();
  auto second = OpenForWriting(storage, disk->Partition(2), 0, 0);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().path, disk->Partition(2));
  first.value().reset();
  EXPECT_TRUE(OpenForWriting(storage, disk->Partition(2), 0, 0).ok());

  ASSERT_TRUE(disk->Unmount(1, &why)) << why;
  EXPECT_TRUE(OpenForWriting(storage, disk->device(), 0, 0).ok());
}

// On a device with 4096-byte logical sectors the uncached unit and the
// geometry follow the device, not the 512-byte sector of the arithmetic.
TEST(LoopWrite, LargeSectorDeviceTransfersUncachedInItsOwnUnit) {
  auto disk = RequireLoopDisk(kDiskBytes, "", 4096);
  if (!disk) return;
  LinuxStorage storage;
  std::vector<char> data = Pattern(8192, 'q');
  auto h = OpenForWriting(storage, disk->device(), 0, 0);
  ASSERT_TRUE(h.ok()) << h.error().Message();
  IHandle& dev = *h.value();
  ASSERT_TRUE(dev.Seek(4096));
  ASSERT_EQ(dev.Write(data.data(), 8192), 8192);
  ASSERT_TRUE(dev.Sync());

  EXPECT_EQ(dev.UncachedUnit(), 4096);
  std::vector<char> got(8192);
  EXPECT_EQ(dev.ReadUncached(4096, got.data(), 8192), 8192);
  EXPECT_EQ(got, data);
  EXPECT_EQ(dev.ReadUncached(512, got.data(), 4096), 0);
  EXPECT_EQ(dev.LastError().code, EINVAL);
  EXPECT_EQ(dev.ReadUncached(4096, got.data(), 512), 0);
  EXPECT_EQ(dev.LastError().code, EINVAL);
  // Writes through to the medium: whole units directly, a 512-byte piece
  // inside a unit through the cache, flushed.
  const std::vector<char> unit = Pattern(4096, 'u');
  const std::vector<char> piece = Pattern(512, 'p');
  EXPECT_EQ(dev.WriteUncached(4096, unit.data(), 4096), 4096);
  EXPECT_EQ(dev.WriteUncached(8192 + 1024, piece.data(), 512), 512);
  EXPECT_EQ(dev.LastError().code, 0);
  EXPECT_EQ(dev.ReadUncached(4096, got.data(), 8192), 8192);
  std::vector<char> expected = unit;
  expected.insert(expected.end(), data.begin() + 4096, data.begin() + 5120);
  expected.insert(expected.end(), piece.begin(), piece.end());
  expected.insert(expected.end(), data.begin() + 5632, data.end());
  EXPECT_EQ(got, expected);

  DISK_GEOMETRY g{};
  ASSERT_TRUE(dev.QueryGeometry(g));
  EXPECT_EQ(g.BytesPerSector, 4096u);
  EXPECT_EQ(g.Cylinders, kDiskBytes / (255 * 63 * 4096));
  PARTITION_INFORMATION info{};
  ASSERT_TRUE(dev.QueryPartitionInfo(info));
  EXPECT_EQ(info.PartitionLength, kDiskBytes);
}

TEST(LoopWrite, InvalidWriteRangesAreRefused) {
  auto disk = RequireLoopDisk(kDiskBytes, kScript);
  if (!disk) return;
  LinuxStorage storage;
  for (auto [start, end] : {std::pair<int64_t, int64_t>{-1, 10}, {10, 5}, {0, -3}}) {
    auto h = OpenForWriting(storage, disk->device(), start, end);
    ASSERT_FALSE(h.ok()) << start << ".." << end;
    EXPECT_EQ(h.error().sys.code, EINVAL);
  }
}

}  // namespace
}  // namespace kvt::linuxp
