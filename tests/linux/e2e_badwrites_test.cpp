// kvtimg restore and clone onto a disk whose chosen sectors cannot be
// written (the FUSE fixture under a direct-I/O loop device): every
// writable sector receives its bytes, each unwritable one is logged once
// with its number, the summary counts them and names the system's reason,
// and the run exits 1.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "badsectordisk.h"
#include "e2e_support.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
// 16 whole blocks and a tail of five one-sector blocks.
constexpr int64_t kDiskSectors = 16 * 128 + 5;
constexpr char kOldByte = '\xEE';

const BadRun kBadRuns[] = {
    {"start of a 64 KiB block", 384, 384},
    {"middle of a 64 KiB block", 700, 700},
    {"run crossing a block boundary", 1022, 1025},
    {"a one-sector tail block", 2050, 2050},
};

struct RunCase {
  const char* name;
  const char* warning;  // the warning line before the sector number
};

const RunCase kRuns[] = {
    {"restore", "WARNING: bad sector skipped @:"},
    {"clone", "WARNING: bad sector skippedDestination Reded @:"},
};

class BadWriteRunTest : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    disk_ = RequireBadSectorDisk({.size_bytes = kDiskSectors * kSector,
                                  .content = {{0, std::string(kDiskSectors * kSector, kOldByte)}},
                                  .bad_reads = "",
                                  .bad_writes = BadRunList(kBadRuns),
                                  .drop_writes = ""});
  }

  // A file holding the pattern of every sector of the disk.
  std::string SourceFile() {
    std::string bytes;
    for (int64_t s = 0; s < kDiskSectors; ++s) bytes += SectorPattern(s);
    const std::string path = scratch_.Path("source.bin");
    EXPECT_TRUE(MakeFilledFile(path, 0, '\0') && WriteBytes(path, 0, bytes));
    return path;
  }

  KvtimgRun RunOnto(const std::string& kind, const std::string& device) {
    const std::string source = SourceFile();
    if (kind == "clone") return scratch_.Kvtimg({"clone", "--yes", source, device});
    const std::string image = scratch_.Path("source.img");
    const KvtimgRun create = scratch_.Kvtimg({"create", "--level", "low", source, image});
    EXPECT_EQ(create.status, 0) << create.Text();
    return scratch_.Kvtimg({"restore", "--yes", image, device});
  }

  Scratch scratch_;
  std::unique_ptr<BadSectorDisk> disk_;
};

TEST_P(BadWriteRunTest, WritesEveryWritableSectorAndNamesEachUnwritableOne) {
  if (!disk_) return;
  const RunCase& c = GetParam();
  const KvtimgRun run = RunOnto(c.name, disk_->device());
  EXPECT_EQ(run.status, 1) << run.Text();

  const std::vector<int64_t> bad = BadRunSectors(kBadRuns);
  std::vector<std::string> warnings;
  for (int64_t s : bad) warnings.push_back(c.warning + std::to_string(s));
  EXPECT_EQ(LinesStartingWith(run.out, "WARNING"), warnings);
  const std::string summary = std::to_string(bad.size()) +
                              " sectors could not be written; the first is sector " +
                              std::to_string(bad.front()) + ".";
  EXPECT_EQ(LinesStartingWith(run.out, summary).size(), 1u) << run.Text();
  const std::string reason = "Writing to " + disk_->device() + " failed: " + std::strerror(EIO);
  EXPECT_EQ(LinesStartingWith(run.out, reason).size(), 1u) << run.Text();
  EXPECT_EQ(run.out.find("could not be flushed"), std::string::npos) << run.Text();

  const std::set<int64_t> unwritable(bad.begin(), bad.end());
  const std::string disk = disk_->ReadBacking(0, kDiskSectors * kSector);
  ASSERT_EQ(disk.size(), static_cast<size_t>(kDiskSectors * kSector));
  int wrong = 0;
  for (int64_t s = 0; s < kDiskSectors && wrong < 5; ++s) {
    const bool isBad = unwritable.count(s) != 0;
    const std::string expected = isBad ? std::string(kSector, kOldByte) : SectorPattern(s);
    if (disk.compare(static_cast<size_t>(s * kSector), kSector, expected) != 0) {
      ADD_FAILURE() << "sector " << s << (isBad ? " (unwritable)" : " (writable)")
                    << " holds the wrong bytes";
      ++wrong;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, BadWriteRunTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
