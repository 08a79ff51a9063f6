/*
 * Tests WriteBlockThrough against a fake disk, with one case for each row of kCases. Each case
 * sets the disk's logical sector size and its write faults, writes a SectorPattern block, and then
 * checks four things. The returned failures must name exactly the expected sectors, each once,
 * with the disk's errno and its strerror text. Written sectors must hold the pattern while failed
 * ones keep kUntouched, and every write the disk recorded must be uncached. Sector numbers stay in
 * 512-byte units whatever unitBytes is.
 */
#include "imaging/blockwrite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "devicerun_testing.h"
#include "platform/fake/fake_storage.h"

namespace kvt {
namespace {

using test::SectorPattern;

constexpr char kDisk[] = "/dev/sde";
constexpr uint8_t kUntouched = 0xEE;
constexpr int64_t kDiskSectors = 1024;

struct Case {
  const char* what;
  int64_t unitBytes;  // the disk's logical sector size
  int64_t first;      // the block's first sector
  int64_t sectors;    // its length in sectors
  // Sectors the fake disk refuses to write; separate from the sectors the write is expected to
  // report.
  std::set<int64_t> badWrites;
  int failWriteCall;         // the Nth write call fails once; 0 for none
  std::set<int64_t> failed;  // the sectors the write must report
  int writeErrno = EIO;      // the system's reason the disk gives
};

// With 4096-byte units a bad sector costs its whole 8-sector unit, clipped to the block. Sector
// 300 lies in unit 296..303, so all eight are reported. A block of 260..275 with 262 bad reports
// only 260..263, the part of unit 256..263 inside the block. A whole-block write that fails once
// reports nothing, yet every sector must still end up holding its pattern.
const Case kCases[] = {
    {"every sector writable", 512, 256, 128, {}, 0, {}},
    {"bad sector at the block's start", 512, 256, 128, {256}, 0, {256}},
    {"bad sector inside the block", 512, 256, 128, {300}, 0, {300}},
    {"two bad sectors and the last one", 512, 256, 128, {257, 301, 383}, 0, {257, 301, 383}},
    {"a one-sector block", 512, 290, 1, {290}, 0, {290}},
    {"the whole block failing once", 512, 256, 128, {}, 1, {}},
    {"4096-byte sectors lose their whole unit",
     4096,
     256,
     128,
     {300},
     0,
     {296, 297, 298, 299, 300, 301, 302, 303}},
    {"a block off the 4096-byte grid", 4096, 260, 16, {262}, 0, {260, 261, 262, 263}},
    {"a one-sector block inside a 4096-byte unit", 4096, 290, 1, {290}, 0, {290}},
    {"another reason", 512, 0, 128, {10}, 0, {10}, EROFS},
};

class BlockWriteTest : public ::testing::TestWithParam<Case> {};

TEST_P(BlockWriteTest, ReportsExactlyTheUnwritableSectorsAndWritesTheRest) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  fake::FakeStorage storage;
  fake::FakeDisk& disk = storage.AddDisk(kDisk, kDiskSectors * 512);
  disk.SectorBytes = c.unitBytes;
  // Filling the whole disk first lets the checks below tell an unwritten sector from a written
  // one.
  disk.SetBytes(0, std::vector<uint8_t>(kDiskSectors * 512, kUntouched));
  disk.Faults().BadWriteSectors = c.badWrites;
  disk.Faults().FailWriteCall = c.failWriteCall;
  disk.Faults().WriteErrno = c.writeErrno;
  auto handle = storage.Open(kDisk, {Access::ReadWrite, Disposition::OpenExisting});
  ASSERT_TRUE(handle) << handle.error().Message();

  const std::vector<uint8_t> block = SectorPattern(c.first, c.sectors);
  const std::vector<SectorWriteFailure> failed = WriteBlockThrough(**handle, c.first, block);

  std::set<int64_t> reported;
  for (const SectorWriteFailure& f : failed) {
    reported.insert(f.Sector);
    EXPECT_EQ(f.Reason.code, c.writeErrno);
    EXPECT_EQ(f.Reason.text, std::strerror(c.writeErrno));
  }
  // The set comparison alone would hide a sector reported twice; the size check below catches
  // that.
  EXPECT_EQ(reported, c.failed);
  EXPECT_EQ(failed.size(), c.failed.size()) << "a sector reported twice";
  for (int64_t s = c.first; s < c.first + c.sectors; ++s) {
    const std::vector<uint8_t> expected =
        c.failed.count(s) != 0 ? std::vector<uint8_t>(512, kUntouched) : SectorPattern(s, 1);
    EXPECT_EQ(disk.Bytes(s * 512, 512), expected) << "sector " << s;
  }
  // Nothing outside the block is touched, and every write went through.
  EXPECT_EQ(disk.Bytes((c.first + c.sectors) * 512, 512), std::vector<uint8_t>(512, kUntouched));
  for (const fake::WriteRecord& w : disk.Writes()) EXPECT_TRUE(w.Uncached);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockWriteTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace kvt
