/*
 * Checks the 65-byte header codec and the block sizing rule. SerializeHeader and ParseHeader are
 * tested as a round trip with every field at a known little-endian offset. ParseHeader is then fed
 * damaged copies and must report the offset of the bad field. NextBlockLength is checked case by
 * case, and BlockCount against the rule applied one block at a time.
 */
#include "imaging/kvttypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kvt {
namespace {

TEST(KvtHeader, SerializesEveryFieldLittleEndianAtItsOffset) {
  TKVTHeader h;
  // Each field gets its own byte pattern, so a misplaced or swapped offset shows.
  h.SectorCount = 0x0102030405060708;
  // A negative value checks the signed encoding: -2 stores 0xFE in its low byte.
  h.ValidEndSector = -2;
  h.StoredSectors = 0x0011223344556677;
  h.FirstSector = 0x2233;
  h.PartitionStartCount = 101;
  h.IndexOffset = 0x0A0B0C0D0E0F;
  h.IndexSize = 16;
  h.SourceKind = dkRemovableVolume;
  const auto b = SerializeHeader(h);
  const std::vector<uint8_t> bytes(b.begin(), b.end());

  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "KVTImage");
  // HeaderSize 65 as 4 bytes, then SectorCount with its least significant byte first.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 20)),
            (std::vector<uint8_t>{0x41, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(GetLE64(&bytes[20]), -2);
  EXPECT_EQ(bytes[20], 0xFE);
  EXPECT_EQ(GetLE64(&bytes[28]), 0x0011223344556677);
  EXPECT_EQ(GetLE64(&bytes[36]), 0x2233);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 48)),
            (std::vector<uint8_t>{101, 0, 0, 0}));
  EXPECT_EQ(GetLE64(&bytes[48]), 0x0A0B0C0D0E0F);
  EXPECT_EQ(GetLE64(&bytes[56]), 16);
  // SourceKind is a single byte, the last of the 65.
  EXPECT_EQ(bytes[64], 0x80);

  Result<TKVTHeader> parsed = ParseHeader(bytes);
  ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
  EXPECT_EQ(*parsed, h);  // PartitionStarts is not part of the 65 bytes
}

struct BadHeader {
  const char* name;
  int field;      // offset of the bytes to overwrite, -1 to cut the header short
  int64_t value;  // little-endian value written there (width by field)
  int64_t errorOffset;
};

class KvtHeaderRejects : public testing::TestWithParam<BadHeader> {};

TEST_P(KvtHeaderRejects, NamesTheOffendingField) {
  const BadHeader& c = GetParam();
  const auto good = SerializeHeader(TKVTHeader{});
  std::vector<uint8_t> bytes(good.begin(), good.end());
  // A 64-byte buffer is one byte short of the header.
  if (c.field < 0) {
    bytes.resize(64);
  } else if (c.field == 0) {
    bytes[3] = 'x';
  } else if (c.field == 44) {
    bytes[44] = static_cast<uint8_t>(c.value);
  } else {
    PutLE64(&bytes[static_cast<size_t>(c.field)], c.value);
  }
  Result<TKVTHeader> parsed = ParseHeader(bytes);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().offset, c.errorOffset) << parsed.error().Message();
}

INSTANTIATE_TEST_SUITE_P(Header, KvtHeaderRejects,
                         testing::Values(BadHeader{"ShortHeader", -1, 0, 0},
                                         BadHeader{"NoMagic", 0, 0, 0},
                                         BadHeader{"TooManyPartitionStarts", 44, 102, 44},
                                         BadHeader{"NegativeStoredSectors", 28, -1, 28},
                                         BadHeader{"StoredBytesOverflow", 28,
                                                   std::numeric_limits<int64_t>::max() / 512 + 1,
                                                   28},
                                         BadHeader{"NegativeIndexOffset", 48, -73, 48},
                                         BadHeader{"NegativeIndexSize", 56, -8, 56}),
                         [](const auto& info) { return std::string(info.param.name); });

// 101 starts and max/512 sectors are accepted, while 102 starts and one sector more are rejected
// above, so these are the limits.
TEST(KvtHeader, AcceptsTheLargestListAndByteCount) {
  TKVTHeader h;
  h.PartitionStartCount = 101;
  h.StoredSectors = std::numeric_limits<int64_t>::max() / 512;
  const auto bytes = SerializeHeader(h);
  EXPECT_TRUE(ParseHeader(bytes).ok());
}

struct Sizing {
  int64_t remaining;
  int64_t next;
};

TEST(BlockSizing, NextBlockLength) {
  // Below 512 the remainder passes through, from 512 to 65,535 one sector is taken, and from
  // 65,536 up a full block: 65,535 gives 512, 130 × 512 gives 65,536.
  const Sizing cases[] = {
      {0, 0},       {-5, 0},        {100, 100},     {511, 511},         {512, 512},
      {65535, 512}, {65536, 65536}, {65537, 65536}, {130 * 512, 65536}, {int64_t{1} << 40, 65536}};
  for (const Sizing& c : cases) EXPECT_EQ(NextBlockLength(c.remaining), c.next) << c.remaining;
}

TEST(BlockSizing, BlockCountMatchesTheRuleAppliedStepByStep) {
  // 204,800 sectors divide into 1,600 full blocks; 300 sectors give 2 full blocks and 44 single
  // sectors.
  for (int64_t sectors : {0, 1, 127, 128, 129, 130, 255, 256, 300, 204800}) {
    int64_t blocks = 0;
    for (int64_t r = sectors * 512; r > 0; r -= NextBlockLength(r)) ++blocks;
    EXPECT_EQ(BlockCount(sectors), blocks) << sectors;
  }
  EXPECT_EQ(BlockCount(130), 3);
  EXPECT_EQ(BlockCount(300), 46);
  EXPECT_EQ(BlockCount(204800), 1600);
}

}  // namespace
}  // namespace kvt
