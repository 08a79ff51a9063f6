/*
 * Checks that block compression writes each block as a self-contained zlib stream that plain zlib
 * inflates. Also checks that block inflation accepts a zlib stream only when it inflates to
 * exactly the output buffer's size. Streams come from the fixture's ZlibStream, and small helpers
 * damage them. Each failure must carry a message naming the reason, and must leave the same
 * inflater able to inflate the next good block.
 */
#include "imaging/blockcodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <vector>

#include "imagefixture.h"

namespace kvt {
namespace {

// Gives zlib one byte more than the expected size, so an overlong stream shows up as a longer
// result. Returns an empty vector when zlib fails, which never equals the non-empty blocks it is
// compared with.
std::vector<uint8_t> PlainUncompress(const std::vector<uint8_t>& stream, size_t size) {
  std::vector<uint8_t> out(size + 1);
  uLongf got = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &got, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
    return {};
  }
  out.resize(got);
  return out;
}

// Blocks compressed one after the other with one compressor must each be a
// complete stream on its own that zlib inflates, at every level the create
// run offers; and blocks zlib made at any level inflate here.
TEST(BlockCodec, ZlibAndThisCodecReadEachOthersBlocks) {
  const std::vector<std::vector<uint8_t>> blocks = {
      test::SourceSectors(0, 128), std::vector<uint8_t>(65536, 0), test::SourceSectors(7, 1),
      test::SourceSectors(128, 128)};
  for (int level : {LevelNone, LevelLow, LevelDefault, LevelHigh}) {
    // One compressor handles all blocks of a level, so state left over from one block must not
    // leak into the next stream.
    BlockCompressor compressor(level);
    std::vector<uint8_t> all;
    std::vector<size_t> starts;
    for (const auto& block : blocks) {
      starts.push_back(all.size());
      // CompressBlock appends to all. The returned length must equal the bytes appended and stay
      // within MaxCompressedBlockLength().
      Result<int64_t> length = compressor.CompressBlock(block, all);
      ASSERT_TRUE(length.ok()) << length.error().Message();
      ASSERT_EQ(static_cast<size_t>(*length), all.size() - starts.back());
      EXPECT_LE(*length, MaxCompressedBlockLength());
    }
    // A closing start lets the last block be sliced from starts[i] to starts[i + 1], like the
    // others.
    starts.push_back(all.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::vector<uint8_t> stream(all.begin() + static_cast<ptrdiff_t>(starts[i]),
                                        all.begin() + static_cast<ptrdiff_t>(starts[i + 1]));
      EXPECT_EQ(PlainUncompress(stream, blocks[i].size()), blocks[i])
          << "level " << level << " block " << i;
    }
  }
  // One inflater is reused for every block and every zlib level.
  BlockInflater inflater;
  for (int zlibLevel : {0, 1, 6, 9}) {
    for (const auto& block : blocks) {
      // Filling with 0xEE exposes any byte the inflater leaves unwritten.
      std::vector<uint8_t> out(block.size(), 0xEE);
      Status st = inflater.InflateBlock(test::ZlibStream(block, zlibLevel), out);
      ASSERT_TRUE(st.ok()) << st.error().Message();
      EXPECT_EQ(out, block) << "zlib level " << zlibLevel;
    }
  }
}

TEST(BlockCodec, ZeroBlockCompressesShortAndInflatesToFullSize) {
  const std::vector<uint8_t> zeros(65536, 0);
  std::vector<uint8_t> stream;
  ASSERT_TRUE(CompressBlock(LevelDefault, zeros, stream).ok());
  // 65536 zero bytes must compress to under 200 bytes. The 0xAA fill below checks that inflation
  // writes every byte back.
  EXPECT_LT(stream.size(), 200u);
  std::vector<uint8_t> out(65536, 0xAA);
  ASSERT_TRUE(InflateBlock(stream, out).ok());
  EXPECT_EQ(out, zeros);
}

TEST(BlockCodec, LevelZeroStreamFitsTheBound) {
  std::vector<uint8_t> noise(65536);
  uint32_t x = 12345;
  // Linear congruential noise, taking the top byte of each state. It does not compress, so even
  // LevelHigh yields more than 65536 bytes, which must still fit the bound.
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  std::vector<uint8_t> stream;
  for (int level : {LevelNone, LevelHigh}) {
    stream.clear();
    Result<int64_t> length = CompressBlock(level, noise, stream);
    ASSERT_TRUE(length.ok());
    EXPECT_GT(*length, 65536);
    EXPECT_LE(*length, MaxCompressedBlockLength());
  }
}

TEST(BlockCodec, InvalidLevelIsAnErrorAndLeavesOutputAlone) {
  std::vector<uint8_t> out{1, 2, 3};
  // Level 42 is not a valid level, and the output vector must keep its three bytes.
  Result<int64_t> length = CompressBlock(42, test::SourceSectors(0, 1), out);
  EXPECT_FALSE(length.ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

struct InflateCase {
  const char* name;
  // The stream is built on demand, once per parameter run.
  std::function<std::vector<uint8_t>()> stream;
  size_t expectedSize;
  const char* error;  // nullptr: must succeed
};

std::vector<uint8_t> Sector() { return test::SourceSectors(5, 1); }

class InflateBlockTest : public testing::TestWithParam<InflateCase> {};

TEST_P(InflateBlockTest, AcceptsOnlyAStreamOfExactlyTheBlockSize) {
  const InflateCase& c = GetParam();
  std::vector<uint8_t> out(c.expectedSize, 0xEE);
  const std::vector<uint8_t> stream = c.stream();
  BlockInflater inflater;
  // Twice through the same inflater: a failure must not spoil the next block.
  for (int round = 0; round < 2; ++round) {
    Status st = inflater.InflateBlock(stream, out);
    if (c.error == nullptr) {
      ASSERT_TRUE(st.ok()) << st.error().Message();
      EXPECT_EQ(out, Sector());
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_NE(st.error().Message().find(c.error), std::string::npos) << st.error().Message();
    }
    // After each attempt, good or failed, a valid 512-byte stream must inflate, showing the
    // inflater still works.
    std::vector<uint8_t> good(512);
    EXPECT_TRUE(inflater.InflateBlock(test::ZlibStream(Sector(), 6), good).ok());
    EXPECT_EQ(good, Sector());
  }
}

// Drops the last drop bytes; drop must not exceed the stream's size.
std::vector<uint8_t> Cut(std::vector<uint8_t> s, size_t drop) {
  s.resize(s.size() - drop);
  return s;
}

std::vector<uint8_t> WithTrailing(std::vector<uint8_t> s) {
  s.push_back(0);
  return s;
}

std::vector<uint8_t> BadHeaderByte(std::vector<uint8_t> s) {
  // Flipping every bit of the first header byte makes the stream no longer zlib.
  s[0] ^= 0xFF;
  return s;
}

std::vector<uint8_t> BadChecksum(std::vector<uint8_t> s) {
  // The last byte belongs to the Adler-32 trailer, so one flipped bit fails the checksum.
  s.back() ^= 0x01;
  return s;
}

// The data is 513 bytes, one more than the 512-byte output holds.
std::vector<uint8_t> Bigger() {
  std::vector<uint8_t> data = Sector();
  data.push_back(9);
  return test::ZlibStream(data, 6);
}

// Shorter expects 1024 bytes from a 512-byte sector. An empty stream counts as ending early.
INSTANTIATE_TEST_SUITE_P(
    Inflate, InflateBlockTest,
    testing::Values(
        InflateCase{"Exact", [] { return test::ZlibStream(Sector(), 6); }, 512, nullptr},
        InflateCase{"StoredExact", [] { return test::ZlibStream(Sector(), 0); }, 512, nullptr},
        InflateCase{"Shorter", [] { return test::ZlibStream(test::SourceSectors(5, 1), 6); }, 1024,
                    "inflates to 512 bytes instead of 1024"},
        InflateCase{"Longer", Bigger, 512, "more than 512"},
        InflateCase{"TruncatedTrailer", [] { return Cut(test::ZlibStream(Sector(), 6), 2); }, 512,
                    "ends early"},
        InflateCase{"TruncatedData", [] { return Cut(test::ZlibStream(Sector(), 0), 300); }, 512,
                    "ends early"},
        InflateCase{"TrailingByte", [] { return WithTrailing(test::ZlibStream(Sector(), 6)); }, 512,
                    "1 bytes follow"},
        InflateCase{"NotZlib", [] { return BadHeaderByte(test::ZlibStream(Sector(), 6)); }, 512,
                    "does not inflate"},
        InflateCase{"BadAdler", [] { return BadChecksum(test::ZlibStream(Sector(), 6)); }, 512,
                    "does not inflate"},
        InflateCase{"Empty", [] { return std::vector<uint8_t>{}; }, 512, "ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt
