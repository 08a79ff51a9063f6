// kvtimg restore, clone and create with --verify on real devices: the pass
// reads back through the uncached path and passes after a sound run, and a
// device that silently loses one write (the FUSE fixture under a
// direct-I/O loop device) is caught with the sector's number.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "badsectordisk.h"
#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
// 31 whole blocks and a tail of 64 one-sector blocks.
constexpr int64_t kSectors = 31 * 128 + 64;
constexpr int64_t kDropped = 1000;

// A regular file (a whole drive to kvtimg) of kSectors random sectors.
std::string MakeSource(Scratch& scratch) {
  std::mt19937_64 random(42);
  std::string bytes(static_cast<size_t>(kSectors * kSector), '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string path = scratch.Path("source.bin");
  EXPECT_TRUE(MakeFilledFile(path, kSectors * kSector, '\0'));
  EXPECT_TRUE(WriteBytes(path, 0, bytes));
  return path;
}

std::string VerifiedLine() {
  return "Verified: all " + std::to_string(kSectors) + " sectors read back match what was written.";
}

TEST(VerifyOnDevices, RestoreCloneAndCreatePassOnSoundDevices) {
  if (!RequireDevices()) return;
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string source = MakeSource(scratch);
  auto target = RequireLoopDisk(kSectors * kSector, "");
  if (!target) return;
  const std::string image = scratch.Path("source.kvt");

  const KvtimgRun create = scratch.Kvtimg({"create", "--verify", source, image});
  ASSERT_EQ(create.status, 0) << create.Text();
  EXPECT_EQ(LinesStartingWith(create.out, "Verified: the image reads back whole").size(), 1u)
      << create.Text();
  const KvtimgRun raw =
      scratch.Kvtimg({"create", "--level", "raw", "--verify", source, scratch.Path("raw.img")});
  ASSERT_EQ(raw.status, 0) << raw.Text();
  EXPECT_EQ(LinesStartingWith(raw.out, VerifiedLine()).size(), 1u) << raw.Text();

  const KvtimgRun restore =
      scratch.Kvtimg({"restore", "--verify", "--yes", image, target->device()});
  ASSERT_EQ(restore.status, 0) << restore.Text();
  EXPECT_EQ(LinesStartingWith(restore.out, VerifiedLine()).size(), 1u) << restore.Text();

  auto dest = RequireLoopDisk(kSectors * kSector, "");
  if (!dest) return;
  const KvtimgRun clone =
      scratch.Kvtimg({"clone", "--verify", "--yes", target->device(), dest->device()});
  ASSERT_EQ(clone.status, 0) << clone.Text();
  EXPECT_EQ(LinesStartingWith(clone.out, VerifiedLine()).size(), 1u) << clone.Text();
  EXPECT_EQ(FirstDifference(ReadBytes(dest->file()), ReadBytes(source)), -1);
}

// The write of sector kDropped vanishes on its way to the medium while the
// device reports success; the page cache still holds the written bytes, so
// only a read that bypasses it sees the loss.
TEST(VerifyOnDevices, AWriteTheDeviceDroppedIsNamed) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"blockdev"})) return;
  BadSectorDiskOptions options;
  options.size_bytes = kSectors * kSector;
  options.fill_pattern = true;
  options.drop_writes = std::to_string(kDropped);
  auto disk = RequireBadSectorDisk(options);
  if (!disk) return;
  const std::string source = MakeSource(scratch);
  const std::string image = scratch.Path("source.kvt");
  ASSERT_EQ(scratch.Kvtimg({"create", source, image}).status, 0);

  const std::vector<std::vector<std::string>> runs = {
      {"restore", "--verify", "--yes", image, disk->device()},
      {"clone", "--verify", "--yes", source, disk->device()},
  };
  const std::string expected = "Verify failed: 1 sectors of " + disk->device() +
                               " differ from what was written, the first is sector " +
                               std::to_string(kDropped) + ".";
  for (const auto& args : runs) {
    const KvtimgRun run = scratch.Kvtimg(args);
    EXPECT_EQ(run.status, 1) << args[0] << "\n" << run.Text();
    EXPECT_EQ(LinesStartingWith(run.out, expected).size(), 1u) << args[0] << "\n" << run.Text();
    EXPECT_EQ(disk->ReadBacking(kDropped * kSector, kSector), SectorPattern(kDropped)) << args[0];
  }
}

}  // namespace
}  // namespace kvt::test
