// GPT type bytes, layout entries and the layout record on canned table
// facts.
#include "platform/linux/layoutentries.h"

#include <gtest/gtest.h>

#include "platform/linux/gpttypes.h"

namespace kvt::linuxp {
namespace {

// kBasicData is the one GUID whose byte changes with fsVersion, so the cases below pair it with
// several versions.
constexpr const char* kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// Matching ignores case: the upper- and lower-case forms of the same GUID both give 0x83. A Linux
// GUID keeps 0x83 even with "FAT32". A kBasicData version that is not a FAT name, such as "1.0",
// falls back to the no-FAT byte 0x07. An empty or truncated GUID gives 0xFF.
TEST(GptTypeByte, MapsKnownTypesAndFatVariants) {
  struct Case {
    const char* guid;
    const char* fsVersion;
    uint8_t type;
  } cases[] = {
      {"0fc63daf-8483-4772-8e79-3d69d8477de4", "", 0x83},
      {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "", 0x83},
      {"0657fd6d-a4ab-43c4-84e5-0933c84b4f4f", "", 0x82},
      {"e6d6d379-f507-44c2-a23c-238f2a3df928", "", 0x8E},
      {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b", "FAT32", 0xEF},
      {kBasicData, "", 0x07},
      {kBasicData, "FAT32", 0x0C},
      {kBasicData, "FAT16", 0x0E},
      {kBasicData, "FAT12", 0x01},
      {kBasicData, "1.0", 0x07},
      {"0fc63daf-8483-4772-8e79-3d69d8477de4", "FAT32", 0x83},
      {"21686148-6449-6e6f-744e-656564454649", "", 0xFF},  // BIOS boot
      {"", "", 0xFF},
      {"ebd0a0a2-b9e5-4433-87c0-68b6b72699c", "FAT32", 0xFF},  // one digit short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GptTypeByte(c.guid, c.fsVersion), c.type) << c.guid << " " << c.fsVersion;
  }
}

// Sets only start and size (both in sectors), partno and mbrType; tests that need flags or
// extended set them on the result afterwards.
RawPartition Mbr(int64_t start, int64_t size, int partno, int type) {
  RawPartition p;
  p.start = start;
  p.size = size;
  p.partno = partno;
  p.mbrType = type;
  return p;
}

// Traced: a start of 2048 sectors gives StartingOffset 2048 × 512 = 1048576 and HiddenSectors
// 2048, and flags 0x80 becomes BootIndicator 1. An extended container reports PartitionNumber 0
// even though its partno is 2.
TEST(ToLayoutEntry, MbrEntries) {
  RawPartition primary = Mbr(2048, 20480, 1, 0x83);
  primary.flags = 0x80;
  PARTITION_INFORMATION e = ToLayoutEntry(primary);
  EXPECT_EQ(e.StartingOffset, 2048 * 512);
  EXPECT_EQ(e.PartitionLength, 20480 * 512);
  EXPECT_EQ(e.HiddenSectors, 2048u);
  EXPECT_EQ(e.PartitionNumber, 1u);
  EXPECT_EQ(e.PartitionType, 0x83);
  EXPECT_EQ(e.BootIndicator, 1);

  RawPartition extended = Mbr(22528, 40960, 2, 0x05);
  extended.extended = true;
  e = ToLayoutEntry(extended);
  EXPECT_EQ(e.PartitionNumber, 0u);
  EXPECT_EQ(e.PartitionType, 0x05);
  EXPECT_EQ(e.BootIndicator, 0);
}

// With gpt set, the byte comes from the GUID and fsVersion (kBasicData + "FAT32" gives 0x0C), and
// flags 0x80 does not set BootIndicator, unlike the MBR primary above.
TEST(ToLayoutEntry, GptEntryUsesGuidAndKeepsAttributesOutOfBootFlag) {
  RawPartition p{.start = 4096,
                 .size = 8192,
                 .partno = 3,
                 .gpt = true,
                 .gptType = kBasicData,
                 .fsVersion = "FAT32",
                 .flags = 0x80};
  PARTITION_INFORMATION e = ToLayoutEntry(p);
  EXPECT_EQ(e.PartitionType, 0x0C);
  EXPECT_EQ(e.PartitionNumber, 3u);
  EXPECT_EQ(e.BootIndicator, 0);
}

// A start of 2^33 sectors does not fit in 32 bits, so HiddenSectors clamps to 0xFFFFFFFF while the
// 64-bit StartingOffset stays exact at 2^42.
TEST(ToLayoutEntry, HiddenSectorsSaturateBeyond32Bits) {
  RawPartition p = Mbr(int64_t{1} << 33, 8, 1, 0x83);
  PARTITION_INFORMATION e = ToLayoutEntry(p);
  EXPECT_EQ(e.StartingOffset, (int64_t{1} << 33) * 512);
  EXPECT_EQ(e.HiddenSectors, 0xFFFFFFFFu);
}

// Only a "dos" label yields a signature. Hex is accepted with or without 0x. These all give 0: an
// empty id, a bare prefix, a sign, non-hex digits, more than eight hex digits, and any "gpt" id.
TEST(ParseDiskSignature, DosIdsOnly) {
  EXPECT_EQ(ParseDiskSignature("dos", "1234abcd"), 0x1234ABCDu);
  EXPECT_EQ(ParseDiskSignature("dos", "0x1234abcd"), 0x1234ABCDu);
  EXPECT_EQ(ParseDiskSignature("dos", "0x"), 0u);
  EXPECT_EQ(ParseDiskSignature("dos", "-1234"), 0u);
  EXPECT_EQ(ParseDiskSignature("dos", "0xzz"), 0u);
  EXPECT_EQ(ParseDiskSignature("dos", "0x123456789"), 0u);
  EXPECT_EQ(ParseDiskSignature("dos", ""), 0u);
  EXPECT_EQ(ParseDiskSignature("gpt", "0x1234abcd"), 0u);
}

// Entry 2 is preset to show that FillLayout writes only the first PartitionCount entries.
// MaxLayoutEntries entries are accepted; one more fails and leaves the output untouched (Signature
// 9, count 0).
TEST(FillLayout, WritesOnlyTheTableAndRefusesMoreThan101) {
  REDED_LAYOUT_INFORMATION out{};
  out.PartitionEntry[2].PartitionNumber = 77;  // past the table: must stay
  std::vector<PARTITION_INFORMATION> entries(2);
  entries[1].PartitionNumber = 5;
  ASSERT_TRUE(FillLayout(entries, 0xCAFE, out));
  EXPECT_EQ(out.PartitionCount, 2u);
  EXPECT_EQ(out.Signature, 0xCAFEu);
  EXPECT_EQ(out.PartitionEntry[1].PartitionNumber, 5u);
  EXPECT_EQ(out.PartitionEntry[2].PartitionNumber, 77u);

  std::vector<PARTITION_INFORMATION> full(MaxLayoutEntries);
  EXPECT_TRUE(FillLayout(full, 0, out));
  REDED_LAYOUT_INFORMATION untouched{};
  untouched.Signature = 9;
  std::vector<PARTITION_INFORMATION> tooMany(MaxLayoutEntries + 1);
  EXPECT_FALSE(FillLayout(tooMany, 1, untouched));
  EXPECT_EQ(untouched.Signature, 9u);
  EXPECT_EQ(untouched.PartitionCount, 0u);
}

}  // namespace
}  // namespace kvt::linuxp
