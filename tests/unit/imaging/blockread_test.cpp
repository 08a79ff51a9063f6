#include "imaging/blockread.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_storage.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

constexpr int64_t kDiskSectors = 512;

// Every sector of the disk holds its own number in every byte (mod 251), so
// a sector copied to the wrong place or left as zeros shows.
std::vector<uint8_t> Pattern(int64_t firstSector, int64_t sectors) {
  std::vector<uint8_t> bytes(static_cast<size_t>(sectors * 512));
  for (int64_t s = 0; s < sectors; ++s) {
    std::fill_n(bytes.begin() + s * 512, 512, static_cast<uint8_t>((firstSector + s) % 251 + 1));
  }
  return bytes;
}

struct Case {
  const char* name;
  int64_t sectorBytes;          // logical sector size of the disk
  std::vector<int64_t> bad;     // bad 512-byte sectors
  int64_t firstSector;          // block start
  int64_t blockSectors;
  std::vector<int64_t> lost;    // sectors expected as zeros and reported
};

class BlockReadTest : public testing::TestWithParam<Case> {};

TEST_P(BlockReadTest, KeepsEveryReadableSectorAndReportsEachLostOne) {
  const Case& c = GetParam();
  fake::FakeStorage storage;
  fake::FakeDisk& disk = storage.AddDisk("/dev/src", kDiskSectors * 512);
  disk.SectorBytes = c.sectorBytes;
  disk.SetBytes(0, Pattern(0, kDiskSectors));
  for (int64_t s : c.bad) disk.AddBadSector(s);
  auto handle = storage.Open("/dev/src", {});
  ASSERT_TRUE(handle.ok());
  test::RecordingHost host;
  host.retries = 2;

  std::vector<uint8_t> buffer(static_cast<size_t>(c.blockSectors * 512), 0);
  std::vector<int64_t> reported;
  BlockReadResult result = ReadBlockWithFallback(**handle, c.firstSector, buffer, host,
                                                 [&](int64_t s) { reported.push_back(s); });

  EXPECT_FALSE(result.seekFailed);
  EXPECT_EQ(reported, c.lost);
  EXPECT_EQ(result.badSectors, static_cast<int64_t>(c.lost.size()));
  std::vector<uint8_t> expected = Pattern(c.firstSector, c.blockSectors);
  for (int64_t s : c.lost) {
    std::fill_n(expected.begin() + (s - c.firstSector) * 512, 512, uint8_t{0});
  }
  EXPECT_EQ(buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockReadTest,
    testing::Values(
        Case{"clean", 512, {}, 128, 128, {}},
        Case{"first_sector_bad", 512, {128}, 128, 128, {128}},
        Case{"middle_of_block", 512, {128 + 61}, 128, 128, {189}},
        Case{"two_apart", 512, {130, 250}, 128, 128, {130, 250}},
        Case{"last_sector", 512, {255}, 128, 128, {255}},
        Case{"single_sector_block", 512, {300}, 300, 1, {300}},
        Case{"bad_outside_block", 512, {127, 256}, 128, 128, {}},
        // On a 4096-byte-sector device the fallback reads whole 4096-byte
        // units: the sectors the whole read delivered before the bad one are
        // kept, the rest of the failing unit is lost and reported.
        Case{"unit_4096", 4096, {133}, 128, 128, {133, 134, 135}},
        Case{"unit_4096_first", 4096, {128}, 128, 128, {128, 129, 130, 131, 132, 133, 134, 135}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(BlockRead, SeekFailureIsReportedWithTheSystemReason) {
  fake::FakeStorage storage;
  fake::FakeDisk& disk = storage.AddDisk("/dev/src", kDiskSectors * 512);
  disk.Faults().FailSeekOffset = 128 * 512;
  auto handle = storage.Open("/dev/src", {});
  ASSERT_TRUE(handle.ok());
  test::RecordingHost host;
  std::vector<uint8_t> buffer(65536, 0);
  BlockReadResult result = ReadBlockWithFallback(**handle, 128, buffer, host, [](int64_t) {});
  EXPECT_TRUE(result.seekFailed);
  EXPECT_NE(result.seekError.code, 0);
}

}  // namespace
}  // namespace kvt
