/*
 * Checks THardReded, which probes a device path through a storage backend when it is constructed.
 * It opens the path read-only three times, once each for partition info, geometry and the
 * partition layout, and closes every handle again. From those answers it derives TotalBytes and
 * GeometryBytes. Each test builds a fake::FakeStorage, adds a disk or file with chosen replies or
 * failures, constructs a probe and compares its public fields. The tests pin the size rule, that a
 * failed query leaves its own results zero, and that each query stands alone when another one
 * fails.
 */
#include "disk/harddrive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "disk/globaltypes.h"
#include "platform/fake/fake_storage.h"

namespace kvt {
namespace {

const std::string kDrive = "\\\\.\\PhysicalReded0";

// Compares every byte of the layout against zero, padding included, so a failed or rejected layout
// query must clear the whole struct and not just the count.
bool AllZero(const REDED_LAYOUT_INFORMATION& layout) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&layout);
  for (size_t i = 0; i < sizeof layout; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// With no disk registered, every open fails. The probe still keeps the path it was given, reports
// both validity flags false, and leaves every size and record at zero.
TEST(THardReded, MissingDeviceLeavesEverythingZero) {
  fake::FakeStorage storage;
  const THardReded probe(storage, kDrive);
  EXPECT_EQ(probe.DevicePath, kDrive);
  EXPECT_FALSE(probe.PartitionInfoValid);
  EXPECT_FALSE(probe.GeometryValid);
  EXPECT_EQ(probe.TotalBytes, 0);
  EXPECT_EQ(probe.GeometryBytes, 0);
  EXPECT_TRUE(AllZero(probe.Layout));
  EXPECT_EQ(probe.PartitionInfo.PartitionLength, 0);
  EXPECT_EQ(probe.Geometry.Cylinders, 0);
}

// A 1 MiB disk that answers every query costs exactly three opens, each with read access and
// open-existing disposition. No handle stays live once the constructor returns.
TEST(THardReded, OpensThreeTimesForReadingAndClosesEachTime) {
  fake::FakeStorage storage;
  storage.AddDisk(kDrive, 1 << 20);
  const THardReded probe(storage, kDrive);
  EXPECT_EQ(storage.LiveHandles(kDrive), 0);
  ASSERT_EQ(storage.OpenCount(kDrive), 3);
  for (const auto& open : storage.Opens()) {
    EXPECT_EQ(open.Path, kDrive);
    EXPECT_EQ(open.Request.access, Access::Read);
    EXPECT_EQ(open.Request.disposition, Disposition::OpenExisting);
  }
}

// FailOpen makes the n-th open fail with EACCES, and the opens run in the order listed beside
// failingOpen. A failed open clears only its own result, the other two queries still succeed, and
// the open count stays three.
TEST(THardReded, EachQueryFailsOnItsOwnWhenItsOpenFails) {
  struct Case {
    int failingOpen;  // 1 partition info, 2 geometry, 3 layout
    bool infoValid;
    bool geometryValid;
    bool layoutRead;
  };
  for (const Case& c :
       {Case{1, false, true, true}, Case{2, true, false, true}, Case{3, true, true, false}}) {
    fake::FakeStorage storage;
    fake::FakeDisk& disk = storage.AddDisk(kDrive, 8225280);
    PARTITION_INFORMATION entry{};
    entry.PartitionType = 0x83;
    entry.PartitionNumber = 1;
    disk.Entries = {entry};
    storage.FailOpen(kDrive, EACCES, c.failingOpen);
    const THardReded probe(storage, kDrive);
    EXPECT_EQ(probe.PartitionInfoValid, c.infoValid) << c.failingOpen;
    EXPECT_EQ(probe.GeometryValid, c.geometryValid) << c.failingOpen;
    // The fake's one entry has a type and number set, so EntryInUse on entry 0 tells whether the
    // layout was read.
    EXPECT_EQ(EntryInUse(probe.Layout.PartitionEntry[0]), c.layoutRead) << c.failingOpen;
    EXPECT_EQ(storage.OpenCount(kDrive), 3);
  }
}

// One row per size case: the fake's partition length and cylinder count, which query fails, and
// the expected TotalBytes and GeometryBytes.
struct SizeCase {
  const char* name;
  int64_t partitionLength;
  bool failPartitionInfo;
  int64_t cylinders;  // 255 heads, 63 sectors, 512 bytes
  bool failGeometry;
  int64_t totalBytes;
  int64_t geometryBytes;
};

TEST(THardReded, SizeRule) {
  // Traced from the rows, GeometryBytes is cylinders × 255 × 63 × 512, or 0 when geometry fails;
  // 30401 cylinders give 250056737280 and 2 give 16450560. TotalBytes takes the partition length
  // when partition info succeeded and the length is at least 512, so 512 is kept. For 511, 0 and
  // -1024 it falls back to the geometry figure, and when both sources are unusable it is 0.
  const SizeCase cases[] = {
      {"partition length wins", 250059350016, false, 30401, false, 250059350016, 250056737280},
      {"floppy without geometry", 1474560, false, 0, true, 1474560, 0},
      {"511 bytes is no sector", 511, false, 2, false, 16450560, 16450560},
      {"exactly one sector", 512, false, 2, false, 512, 16450560},
      {"zero length", 0, false, 2, false, 16450560, 16450560},
      {"negative length", -1024, false, 2, false, 16450560, 16450560},
      {"partition info fails", 1474560, true, 2, false, 16450560, 16450560},
      {"both fail", 1474560, true, 2, true, 0, 0},
      {"nothing known, small length", 100, false, 0, true, 0, 0},
  };
  for (const SizeCase& c : cases) {
    fake::FakeStorage storage;
    fake::FakeDisk& disk = storage.AddDisk(kDrive, 4096);
    disk.PartitionInfo.PartitionLength = c.partitionLength;
    disk.FailPartitionInfo = c.failPartitionInfo;
    disk.Geometry.Cylinders = c.cylinders;
    disk.FailGeometry = c.failGeometry;
    const THardReded probe(storage, kDrive);
    EXPECT_EQ(probe.PartitionInfoValid, !c.failPartitionInfo) << c.name;
    EXPECT_EQ(probe.GeometryValid, !c.failGeometry) << c.name;
    EXPECT_EQ(probe.TotalBytes, c.totalBytes) << c.name;
    EXPECT_EQ(probe.GeometryBytes, c.geometryBytes) << c.name;
  }
}

// 2^50 cylinders of 4096-byte sectors already come to 2^62 bytes, so multiplying in heads and
// sectors leaves the int64 range. The probe keeps GeometryValid true but reports GeometryBytes 0.
// With a partition length of 0, TotalBytes falls back to that same 0.
TEST(THardReded, GeometryProductThatOverflowsCountsAsUnknown) {
  fake::FakeStorage storage;
  fake::FakeDisk& disk = storage.AddDisk(kDrive, 4096);
  disk.PartitionInfo.PartitionLength = 0;
  disk.Geometry.Cylinders = int64_t{1} << 50;
  disk.Geometry.BytesPerSector = 4096;
  const THardReded probe(storage, kDrive);
  EXPECT_TRUE(probe.GeometryValid);
  EXPECT_EQ(probe.GeometryBytes, 0);
  EXPECT_EQ(probe.TotalBytes, 0);
}

// Partition info, geometry and the first two layout entries must match the fake's structs byte for
// byte. Entries past PartitionCount stay unused. TotalBytes is the partition info's length of
// 1000000000, not the disk's 250059350016 bytes.
TEST(THardReded, CopiesAllRecordsVerbatim) {
  fake::FakeStorage storage;
  fake::FakeDisk& disk = storage.AddDisk(kDrive, 250059350016);
  disk.PartitionInfo = PARTITION_INFORMATION{32256, 1000000000, 63, 1, 0x07, 1, 1, 0, {}};
  disk.Geometry = DISK_GEOMETRY{30401, RemovableMedia, 255, 63, 512};
  disk.Signature = 0xCAFEF00D;
  PARTITION_INFORMATION first{32256, 1000000000, 63, 1, 0x07, 0x80, 1, 0, {}};
  PARTITION_INFORMATION container{1000000000, 5000000, 0, 0, 0x05, 0, 1, 0, {}};
  disk.Entries = {first, container};

  const THardReded probe(storage, kDrive);
  EXPECT_EQ(std::memcmp(&probe.PartitionInfo, &disk.PartitionInfo, sizeof probe.PartitionInfo), 0);
  EXPECT_EQ(std::memcmp(&probe.Geometry, &disk.Geometry, sizeof probe.Geometry), 0);
  EXPECT_EQ(probe.Layout.PartitionCount, 2u);
  EXPECT_EQ(probe.Layout.Signature, 0xCAFEF00Du);
  EXPECT_EQ(std::memcmp(&probe.Layout.PartitionEntry[0], &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&probe.Layout.PartitionEntry[1], &container, sizeof container), 0);
  for (int i = 2; i < MaxLayoutEntries; ++i) {
    EXPECT_FALSE(EntryInUse(probe.Layout.PartitionEntry[i])) << i;
  }
  EXPECT_EQ(probe.TotalBytes, 1000000000);
}

// Both a rejected layout query and a table of 102 entries leave Layout all zero, signature
// included. Partition info still succeeds in both cases.
TEST(THardReded, FailedLayoutQueryLeavesAllEntriesUnused) {
  struct Case {
    const char* name;
    bool fail;
    size_t entries;
  };
  for (const Case& c : {Case{"query rejected", true, 4}, Case{"102 entries", false, 102}}) {
    fake::FakeStorage storage;
    fake::FakeDisk& disk = storage.AddDisk(kDrive, 1 << 20);
    PARTITION_INFORMATION entry{};
    entry.PartitionType = 0x83;
    entry.PartitionNumber = 1;
    disk.Entries.assign(c.entries, entry);
    disk.Signature = 7;
    disk.FailLayout = c.fail;
    const THardReded probe(storage, kDrive);
    EXPECT_TRUE(AllZero(probe.Layout)) << c.name;
    EXPECT_TRUE(probe.PartitionInfoValid) << c.name;
  }
}

// A regular image file answers as a whole drive, with partition info starting at 0 and TotalBytes
// equal to the full length, 3 × 8225280 + 512 = 24676352. Geometry counts only whole cylinders,
// 24675840 bytes, so the trailing 512 are dropped. The layout stays zero.
TEST(THardReded, RegularFileAnswersAsWholeDrive) {
  fake::FakeStorage storage;
  storage.AddFile("/images/disk.img", std::vector<uint8_t>(3 * 255 * 63 * 512 + 512));
  const THardReded probe(storage, "/images/disk.img");
  EXPECT_TRUE(probe.PartitionInfoValid);
  EXPECT_TRUE(probe.GeometryValid);
  EXPECT_EQ(probe.PartitionInfo.StartingOffset, 0);
  EXPECT_EQ(probe.TotalBytes, 3 * 255 * 63 * 512 + 512);
  EXPECT_EQ(probe.GeometryBytes, 3 * 255 * 63 * 512);
  EXPECT_TRUE(AllZero(probe.Layout));
}

}  // namespace
}  // namespace kvt
