// Proves the bad-sector disk: through its loop device exactly the chosen
// 512-byte sectors fail, every other sector reads its own content.
#include "badsectordisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kBlock = 65536;
constexpr int64_t kDiskSectors = 2048;  // 1 MiB: sixteen 64 KiB blocks

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<char, FreeDeleter>;

// Page-aligned memory for O_DIRECT; aligned_alloc wants a whole number of pages.
AlignedBuffer Aligned(size_t size) {
  const size_t rounded = (size + 4095) / 4096 * 4096;
  return AlignedBuffer(static_cast<char*>(std::aligned_alloc(4096, rounded)));
}

class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(open(path.c_str(), flags | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// pread that reports -errno on failure, the byte count otherwise.
ssize_t ReadAt(int fd, char* buf, size_t size, int64_t offset) {
  const ssize_t n = pread(fd, buf, size, offset);
  return n < 0 ? -errno : n;
}

ssize_t WriteAt(int fd, const char* buf, size_t size, int64_t offset) {
  const ssize_t n = pwrite(fd, buf, size, offset);
  return n < 0 ? -errno : n;
}

std::string PatternOf(int64_t first_sector, int64_t count) {
  std::string out;
  for (int64_t s = first_sector; s < first_sector + count; ++s) out += SectorPattern(s);
  return out;
}

// A 1 MiB disk whose sectors hold SectorPattern; null when the test was skipped.
std::unique_ptr<BadSectorDisk> MakeDisk(const std::string& bad_reads,
                                        const std::string& bad_writes) {
  BadSectorDiskOptions options;
  options.size_bytes = kDiskSectors * kSector;
  options.fill_pattern = true;
  options.bad_reads = bad_reads;
  options.bad_writes = bad_writes;
  return RequireBadSectorDisk(options);
}

// Places where an off-by-one in offset or length arithmetic would show.
const BadRun kBadRuns[] = {
    {"first sector of the disk", 0, 0},
    {"start of a 64 KiB block", 256, 256},
    {"middle of a 64 KiB block and of a 4 KiB page", 701, 701},
    {"run crossing a 64 KiB boundary", 1021, 1026},
    {"last sector of the disk", kDiskSectors - 1, kDiskSectors - 1},
};

// The sectors of kBadRuns as a set, the form FailingSectors answers in.
std::set<int64_t> BadRunSectorSet() {
  const std::vector<int64_t> sectors = BadRunSectors(kBadRuns);
  return {sectors.begin(), sectors.end()};
}

// Reads every sector of the device with O_DIRECT; returns those that failed with EIO
// and reports any other error or any sector whose content is not its own.
std::set<int64_t> FailingSectors(const std::string& device) {
  Fd fd(device, O_RDONLY | O_DIRECT);
  EXPECT_GE(fd.get(), 0) << device << ": " << std::strerror(errno);
  AlignedBuffer buf = Aligned(kSector);
  std::set<int64_t> failed;
  for (int64_t s = 0; fd.get() >= 0 && s < kDiskSectors; ++s) {
    const ssize_t n = ReadAt(fd.get(), buf.get(), kSector, s * kSector);
    if (n == -EIO) {
      failed.insert(s);
      continue;
    }
    EXPECT_EQ(n, kSector) << "sector " << s;
    EXPECT_EQ(std::string(buf.get(), kSector), SectorPattern(s)) << "sector " << s;
  }
  return failed;
}

TEST(BadSectorDisk, SingleSectorDirectReadsFailExactlyTheListedSectors) {
  auto disk = MakeDisk(BadRunList(kBadRuns), "");
  if (!disk) return;
  EXPECT_EQ(FailingSectors(disk->device()), BadRunSectorSet());
}

TEST(BadSectorDisk, BlockReadsOverABadSectorFailOrStopShortBeforeIt) {
  auto disk = MakeDisk(BadRunList(kBadRuns), "");
  if (!disk) return;
  struct Case {
    const char* what;
    int flags;
    int64_t block;  // 64 KiB block number
  };
  const Case cases[] = {
      {"buffered, bad sector first", 0, 2},      {"buffered, bad sector inside", 0, 5},
      {"buffered, run over the boundary", 0, 7}, {"buffered, run continues", 0, 8},
      {"direct, bad sector first", O_DIRECT, 2}, {"direct, bad sector inside", O_DIRECT, 5},
      {"direct, last block", O_DIRECT, 15},
  };
  AlignedBuffer buf = Aligned(kBlock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fd fd(disk->device(), O_RDONLY | c.flags);
    ASSERT_GE(fd.get(), 0) << std::strerror(errno);
    const int64_t offset = c.block * kBlock;
    const ssize_t n = ReadAt(fd.get(), buf.get(), kBlock, offset);
    ASSERT_TRUE(n == -EIO || (n >= 0 && n < kBlock)) << "read returned " << n;
    // Whatever a short read returns must be the disk's own bytes.
    if (n > 0) {
      EXPECT_EQ(std::string(buf.get(), static_cast<size_t>(n)),
                PatternOf(offset / kSector, kBlock / kSector).substr(0, static_cast<size_t>(n)));
    }
  }
  // A block without bad sectors still reads whole, both ways.
  for (int flags : {0, O_DIRECT}) {
    Fd fd(disk->device(), O_RDONLY | flags);
    EXPECT_EQ(ReadAt(fd.get(), buf.get(), kBlock, 3 * kBlock), kBlock);
    EXPECT_EQ(std::string(buf.get(), kBlock), PatternOf(3 * 128, 128));
  }
}

TEST(BadSectorDisk, ServedFileReturnsTheGoodPrefixThenFails) {
  auto disk = MakeDisk("10,20-21", "");
  if (!disk) return;
  struct Case {
    int64_t first_sector;
    size_t bytes;
    ssize_t expected;  // byte count, or -EIO
  };
  const Case cases[] = {
      {8, 4096, 1024},   // two good sectors, then sector 10
      {10, 512, -EIO},   // starts on a bad sector
      {11, 512, 512},    // just after it
      {9, 100, 100},     // part of a good sector
      {19, 2048, 512},   // stops at the run
      {21, 1024, -EIO},  // starts inside the run
      {22, 4096, 4096},  // clean after the run
  };
  Fd fd(disk->served_file(), O_RDONLY);
  ASSERT_GE(fd.get(), 0) << std::strerror(errno);
  std::vector<char> buf(8192);
  for (const Case& c : cases) {
    SCOPED_TRACE("sector " + std::to_string(c.first_sector));
    EXPECT_EQ(ReadAt(fd.get(), buf.data(), c.bytes, c.first_sector * kSector), c.expected);
  }
}

TEST(BadSectorDisk, WritesOverABadSectorFailAndLeaveTheDiskUntouched) {
  auto disk = MakeDisk("", "100,300-301");
  if (!disk) return;
  struct Case {
    const char* what;
    int64_t first_sector;
    size_t bytes;
    bool fails;
  };
  const Case cases[] = {
      {"sector before", 99, 512, false},           {"bad sector", 100, 512, true},
      {"sector after", 101, 512, false},           {"block holding the run", 256, kBlock, true},
      {"block after the run", 384, kBlock, false},
  };
  Fd fd(disk->device(), O_RDWR | O_DIRECT);
  ASSERT_GE(fd.get(), 0) << std::strerror(errno);
  AlignedBuffer buf = Aligned(kBlock);
  std::memset(buf.get(), 'W', kBlock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t offset = c.first_sector * kSector;
    const ssize_t n = WriteAt(fd.get(), buf.get(), c.bytes, offset);
    EXPECT_EQ(n, c.fails ? -EIO : static_cast<ssize_t>(c.bytes));
    const std::string expected =
        c.fails ? PatternOf(c.first_sector, c.bytes / kSector) : std::string(c.bytes, 'W');
    EXPECT_EQ(disk->ReadBacking(offset, c.bytes), expected);
  }
}

TEST(BadSectorDisk, ListsChangeWhileInUse) {
  auto disk = MakeDisk("3", "");
  if (!disk) return;
  Fd fd(disk->device(), O_RDONLY | O_DIRECT);
  ASSERT_GE(fd.get(), 0) << std::strerror(errno);
  AlignedBuffer buf = Aligned(kSector);
  auto fails = [&](int64_t sector) {
    return ReadAt(fd.get(), buf.get(), kSector, sector * kSector) == -EIO;
  };
  EXPECT_TRUE(fails(3));
  std::string why;
  ASSERT_TRUE(disk->SetBadReads("5", &why)) << why;
  EXPECT_FALSE(fails(3));
  EXPECT_TRUE(fails(5));
  ASSERT_TRUE(disk->SetBadReads("", &why)) << why;
  EXPECT_FALSE(fails(5));
  EXPECT_FALSE(disk->SetBadReads("7-2", &why)) << "a reversed range must be refused";
  EXPECT_FALSE(fails(5)) << "a refused list must leave the old one in place";
}

}  // namespace
}  // namespace kvt::test
