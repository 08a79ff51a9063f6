/*
 * Pins at compile time the byte layout of the partition, geometry and layout records and the value
 * of BlockBytes. Then checks at run time the size text, partition type names over all 256 byte
 * values, the in-use test of an entry, sector ranges per record kind, and percentages. The range
 * cases build records whose fields, outside the ones each kind should read, hold misleading data.
 */
#include "disk/globaltypes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kvt {
namespace {

// The records are copied whole between probes, list records and dialogs,
// so their layout must stay the driver's byte for byte.
static_assert(sizeof(PARTITION_INFORMATION) == 32);
// The two 8-byte fields come first, then the 4-byte fields at 16 and 20, then four single bytes at
// 24 to 27, padded to 32.
static_assert(offsetof(PARTITION_INFORMATION, StartingOffset) == 0);
static_assert(offsetof(PARTITION_INFORMATION, PartitionLength) == 8);
static_assert(offsetof(PARTITION_INFORMATION, HiddenSectors) == 16);
static_assert(offsetof(PARTITION_INFORMATION, PartitionNumber) == 20);
static_assert(offsetof(PARTITION_INFORMATION, PartitionType) == 24);
static_assert(offsetof(PARTITION_INFORMATION, BootIndicator) == 25);
static_assert(offsetof(PARTITION_INFORMATION, RecognizedPartition) == 26);
static_assert(offsetof(PARTITION_INFORMATION, RewritePartition) == 27);
// One 8-byte field comes first, followed by four 4-byte fields at 8, 12, 16 and 20.
static_assert(sizeof(DISK_GEOMETRY) == 24);
static_assert(offsetof(DISK_GEOMETRY, MediaType) == 8);
static_assert(offsetof(DISK_GEOMETRY, TracksPerCylinder) == 12);
static_assert(offsetof(DISK_GEOMETRY, SectorsPerTrack) == 16);
static_assert(offsetof(DISK_GEOMETRY, BytesPerSector) == 20);
// 3240 bytes leave room after the 8-byte header for 101 entries of 32 bytes, since (3240 - 8) / 32
// = 101.
static_assert(sizeof(REDED_LAYOUT_INFORMATION) == 3240);
static_assert(offsetof(REDED_LAYOUT_INFORMATION, Signature) == 4);
static_assert(offsetof(REDED_LAYOUT_INFORMATION, PartitionEntry) == 8);
static_assert(BlockBytes == 65536);

struct SizeCase {
  int64_t bytes;
  const char* separator;
  const char* text;
};

class SizeTextTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTest, FormatsUnitAndNumber) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(SizeText(c.bytes, c.separator), c.text) << c.bytes;
}

// The unit column is as wide as "KBytes", so plain bytes get an extra blank. For example,
// 250059350016 / 1073741824 = 232.887, which prints as 232.89. For 1048575 the truncated quotient
// 1048575 / 1024 = 1023 stays in KBytes, while 1023.999 prints as 1024.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeTextTest,
    ::testing::Values(
        SizeCase{0, ".", "0.00  bytes "}, SizeCase{1, ".", "1.00  bytes "},
        SizeCase{1023, ".", "1023.00  bytes "}, SizeCase{1024, ".", "1.00 KBytes "},
        // Unit by the truncated quotient, number by the exact one.
        SizeCase{1048575, ".", "1024.00 KBytes "}, SizeCase{1048576, ".", "1.00 MBytes "},
        SizeCase{1073741824, ".", "1.00 GBytes "}, SizeCase{1099511627776, ".", "1.00 TBytes "},
        SizeCase{250059350016, ".", "232.89 GBytes "}, SizeCase{1536, ",", "1,50 KBytes "},
        SizeCase{1474560, ",", "1,41 MBytes "},
        // Past the last unit the number simply grows.
        SizeCase{int64_t{1} << 60, ".", "1048576.00 TBytes "},
        // Negative counts stay in the bytes branch.
        SizeCase{-5, ".", "-5.00  bytes "}, SizeCase{-2048, ".", "-2048.00  bytes "}));

TEST(SizeText, IgnoresTheCLocale) {
  // A C locale with ',' as decimal point must not leak into the text.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // setlocale returns null when the locale is not installed.
  if (german == nullptr) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  const std::string text = SizeText(1536);
  // The C locale is restored right after the call, so later tests run with "." whatever this one
  // finds.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "1.50 KBytes ");
}

TEST(PartitionTypeName, NamesEveryListedTypeAndNothingElse) {
  const std::pair<const char*, std::vector<int>> names[] = {
      {"FAT12", {0x01, 0x11, 0xC1}},
      {"FAT16", {0x04, 0x06, 0x0E, 0x0F, 0x14, 0x16, 0x1E, 0xC4, 0xC6, 0xCE}},
      {"NTFS", {0x07}},
      {"FAT32", {0x0B, 0x0C, 0x1B, 0x1C, 0xCB, 0xCC}},
      {"Linux Swap", {0x82}},
      {"Linux", {0x83}},
      {"Linux ext.", {0x85}},
  };
  std::map<int, std::string> expected;
  for (const auto& [name, types] : names) {
    for (int type : types) expected[type] = name;
  }
  // Every one of the 256 byte values is checked, so any type missing from the map must give "n/a".
  for (int type = 0; type <= 0xFF; ++type) {
    const auto it = expected.find(type);
    EXPECT_EQ(PartitionTypeName(static_cast<uint8_t>(type)),
              it == expected.end() ? "n/a" : it->second)
        << "type 0x" << std::hex << type;
  }
}

TEST(EntryInUse, NeedsBothTypeAndNumber) {
  struct Case {
    uint8_t type;
    uint32_t number;
    bool inUse;
  };
  for (const Case& c :
       {Case{0x07, 1, true}, Case{0x07, 0, false}, Case{0, 1, false}, Case{0, 0, false}}) {
    // Value-initialisation zeroes every field except the two under test.
    PARTITION_INFORMATION entry{};
    entry.PartitionType = c.type;
    entry.PartitionNumber = c.number;
    EXPECT_EQ(EntryInUse(entry), c.inUse) << int{c.type} << "/" << c.number;
  }
}

struct RangeCase {
  const char* name;
  TBigRededInformation record;
  int64_t start;
  int64_t end;
};

TBigRededInformation Record(uint8_t kind, int64_t offset, int64_t length) {
  TBigRededInformation r;
  r.Kind = kind;
  r.PartitionInfo.StartingOffset = offset;
  r.PartitionInfo.PartitionLength = length;
  return r;
}

TBigRededInformation PartitionRecord(uint8_t index, int64_t offset, int64_t length) {
  // Whole-drive data in PartitionInfo must not be used for a partition.
  TBigRededInformation r = Record(dkPartition, 0, 250059350016);
  r.PartitionIndex = index;
  // The guard keeps index 101 from writing past the entries. The expected 0..0 then shows that the
  // readers refuse that index too.
  if (index < MaxLayoutEntries) {
    r.Layout.PartitionEntry[index].StartingOffset = offset;
    r.Layout.PartitionEntry[index].PartitionLength = length;
  }
  return r;
}

TBigRededInformation FloppyRecord(int64_t totalBytes) {
  // The offset 4096 and the length 999999 must be ignored, because a floppy's range comes from
  // TotalBytes alone.
  TBigRededInformation r = Record(dkFloppy, 4096, 999999);
  r.RededNumber = -1;
  r.TotalBytes = totalBytes;
  return r;
}

TEST(SectorRange, FollowsTheRecordKind) {
  // For the first case, 32256 / 512 = 63 and 1000000000 / 512 = 1953125, so the range ends at
  // 1953188. For the remainder case, 511 / 512 = 0 and 1023 / 512 = 1 give 0..1, whereas (511 +
  // 1023) / 512 would give 2. For the physical drive, 250059350016 / 512 = 488397168.
  const RangeCase cases[] = {
      {"partition", PartitionRecord(0, 32256, 1000000000), 63, 1953188},
      {"partition at a later index", PartitionRecord(100, 1048576, 1048576), 2048, 4096},
      // Each division truncates on its own: 511 + 511 bytes make no sector.
      {"partition, remainders dropped", PartitionRecord(3, 511, 1023), 0, 1},
      {"partition index past the layout", PartitionRecord(101, 0, 0), 0, 0},
      {"floppy", FloppyRecord(1474560), 0, 2880},
      {"floppy of 1000 bytes", FloppyRecord(1000), 0, 1},
      {"physical drive", Record(dkPhysicalReded, 0, 250059350016), 0, 488397168},
      {"fixed volume", Record(dkFixedVolume, 32256, 1000000000), 63, 1953188},
      {"removable volume", Record(dkRemovableVolume, 1048576, 1000), 2048, 2049},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(StartSector(c.record), c.start) << c.name;
    EXPECT_EQ(EndSector(c.record), c.end) << c.name;
  }
}

TEST(Percent, TruncatesAndClamps) {
  struct Case {
    int64_t done;
    int64_t total;
    int percent;
  };
  // In the overflow row done / total = 2^62 / (2^62 + 2^61) = 2/3, which gives 66, yet 100 * 2^62
  // does not fit in an int64_t.
  const Case cases[] = {
      {0, 100, 0},
      {1, 3, 33},
      {2, 3, 66},  // truncated, not rounded
      {199, 200, 99},
      {200, 200, 100},
      {300, 200, 100},  // overshoot clamps
      {-1, 200, 0},
      {5, 0, 0},  // no division by zero
      {5, -7, 0},
      // 100 * done exceeds 64 bits here; the ratio must still come out.
      {int64_t{1} << 62, (int64_t{1} << 62) + (int64_t{1} << 61), 66},
      {488397167, 488397168, 99},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Percent(c.done, c.total), c.percent) << c.done << "/" << c.total;
  }
}

}  // namespace
}  // namespace kvt
