// kvtimg create and clone from a disk with real bad sectors (the FUSE
// fixture under a direct-I/O loop device): only the unreadable 512-byte
// sectors come out as zeros, every other sector arrives intact, and each
// bad sector is logged once with its number.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "badsectordisk.h"
#include "e2e_support.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
// 64 whole blocks and a tail of five one-sector blocks.
constexpr int64_t kDiskSectors = 64 * 128 + 5;

// Places where reading whole blocks, pages or sectors would go wrong.
const BadRun kBadRuns[] = {
    {"start of a 64 KiB block", 384, 384},    {"middle of a 4 KiB page", 1029, 1029},
    {"middle of a 64 KiB block", 1600, 1600}, {"run crossing a block boundary", 2045, 2052},
    {"a one-sector tail block", 8194, 8194},
};

std::string BadList() { return BadRunList(kBadRuns); }

std::vector<int64_t> BadSectors() { return BadRunSectors(kBadRuns); }

// The warning lines a run must print, in order.
std::vector<std::string> ExpectedWarnings(const std::string& prefix) {
  std::vector<std::string> lines;
  for (int64_t s : BadSectors()) lines.push_back(prefix + std::to_string(s));
  return lines;
}

// Checks every sector of `copy`: zeros at the bad sectors, the disk's own
// pattern elsewhere. Names the first wrong sector of each kind.
void ExpectGoodSectorsAndZerosAtBadOnes(const std::string& copy) {
  ASSERT_GE(copy.size(), static_cast<size_t>(kDiskSectors * kSector));
  const std::vector<int64_t> badList = BadSectors();
  const std::set<int64_t> bad(badList.begin(), badList.end());
  const std::string zeros(kSector, '\0');
  int wrong = 0;
  for (int64_t s = 0; s < kDiskSectors && wrong < 5; ++s) {
    const std::string sector = copy.substr(static_cast<size_t>(s * kSector), kSector);
    const std::string& expected = bad.count(s) != 0 ? zeros : SectorPattern(s);
    if (sector != expected) {
      ADD_FAILURE() << "sector " << s << (bad.count(s) != 0 ? " (bad)" : " (readable)")
                    << " holds the wrong bytes";
      ++wrong;
    }
  }
}

// UTF-16 LE of ASCII text.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

// Read requests the kernel completed for a block device (failed ones too).
int64_t ReadRequests(const std::string& device) {
  std::ifstream stat("/sys/block/" + device.substr(device.rfind('/') + 1) + "/stat");
  int64_t reads = -1;
  stat >> reads;
  return reads;
}

class BadSectorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    if (!RequireTools({"blockdev"})) return;
    BadSectorDiskOptions options;
    options.size_bytes = kDiskSectors * kSector;
    options.fill_pattern = true;
    options.bad_reads = BadList();
    disk_ = RequireBadSectorDisk(options);
  }

  // Runs create with the retries value (and any further options) and
  // returns the run.
  KvtimgRun Create(int retries, const std::string& image,
                   const std::vector<std::string>& more = {}) {
    FlushDeviceCache(disk_->device());
    std::vector<std::string> args = {"create", "--level", "low", "--retries",
                                     std::to_string(retries)};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {disk_->device(), image});
    return scratch_.Kvtimg(args);
  }

  Scratch scratch_;
  std::unique_ptr<BadSectorDisk> disk_;
};

TEST_F(BadSectorRunTest, ImageHoldsEveryReadableSectorAndZerosAtBadOnes) {
  if (!disk_) return;
  const std::string image = scratch_.Path("bad.img");
  const KvtimgRun create = Create(3, image, {"--log"});
  // Done, but not every sector could be read.
  ASSERT_EQ(create.status, 4) << create.Text();
  const std::vector<std::string> warnings = ExpectedWarnings("WARNING: bad sector skipped @:");
  EXPECT_EQ(LinesStartingWith(create.out, "WARNING"), warnings);
  EXPECT_EQ(LinesStartingWith(create.out, "Ready").size(), 1u) << create.out;
  const std::string summary = std::to_string(BadSectors().size()) +
                              " unreadable sectors were stored as zeros; the log lists them\n";
  EXPECT_TRUE(create.out.ends_with("Ready\n" + summary)) << create.out;
  // The log file beside the image holds the same lines, UTF-16 LE.
  const std::string log = ReadBytes(image + ".log");
  ASSERT_GE(log.size(), 2u) << "no log file";
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(log.find(Utf16(warnings.front() + "\r\n" + warnings[1] + "\r\n")), std::string::npos);

  const KvtimgRun info = scratch_.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();
  const std::string restored = scratch_.Path("restored.bin");
  ASSERT_TRUE(MakeFilledFile(restored, kDiskSectors * kSector, '\xEE'));
  const KvtimgRun restore = scratch_.Kvtimg({"restore", "--yes", image, restored});
  ASSERT_EQ(restore.status, 0) << restore.Text();
  ExpectGoodSectorsAndZerosAtBadOnes(ReadBytes(restored));
}

TEST_F(BadSectorRunTest, CloneHoldsEveryReadableSectorAndSumsUpTheBadOnes) {
  if (!disk_) return;
  // The destination starts out non-zero, so skipped zeros would show.
  const std::string dest = scratch_.Path("dest.bin");
  ASSERT_TRUE(MakeFilledFile(dest, kDiskSectors * kSector, '\xEE'));
  FlushDeviceCache(disk_->device());
  const KvtimgRun clone = scratch_.Kvtimg({"clone", "--yes", disk_->device(), dest});
  // Done, but not every sector could be read: exit 4 and a closing summary.
  EXPECT_EQ(clone.status, 4) << clone.Text();
  EXPECT_EQ(LinesStartingWith(clone.out, "WARNING"),
            ExpectedWarnings("WARNING: bad sector skippedSource Reded @:"));
  const std::string count = std::to_string(BadSectors().size());
  EXPECT_TRUE(
      clone.out.ends_with(count + " unreadable sectors were stored as zeros; the log lists them\n"))
      << clone.Text();
  ExpectGoodSectorsAndZerosAtBadOnes(ReadBytes(dest));
}

// Every extra attempt at a bad sector is one more read request at the
// device: three attempts instead of one add two requests per bad sector.
TEST_F(BadSectorRunTest, RetriesValueSetsTheAttemptsPerBadSector) {
  if (!disk_) return;
  int64_t requests[2] = {0, 0};
  const int retries[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    const int64_t before = ReadRequests(disk_->device());
    ASSERT_GE(before, 0);
    const KvtimgRun create = Create(retries[i], scratch_.Path(std::to_string(i).append(".img")));
    ASSERT_EQ(create.status, 4) << create.Text();
    EXPECT_EQ(LinesStartingWith(create.out, "WARNING").size(), BadSectors().size());
    requests[i] = ReadRequests(disk_->device()) - before;
  }
  EXPECT_EQ(requests[1] - requests[0], 2 * static_cast<int64_t>(BadSectors().size()))
      << "read requests with one attempt: " << requests[0] << ", with three: " << requests[1];
}

}  // namespace
}  // namespace kvt::test
