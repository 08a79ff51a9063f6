// kvtimg create onto a file system that fills up during the run: the run
// fails with the system's reason instead of "Ready", and what it leaves is
// a valid shorter image whose header counts only the blocks in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
// Incompressible data, more than the image's file system holds and more
// than one write buffer, so the first flush already runs out of space.
constexpr int64_t kSourceBytes = 48 << 20;
constexpr int64_t kTargetFsBytes = 20 << 20;

TEST(FullImageVolume, CreateFailsAndLeavesAValidShorterImage) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"mkfs.ext4", "blockdev"})) return;
  auto source = RequireLoopDisk(kSourceBytes, "");
  if (!source) return;
  auto volume = RequireLoopDisk(kTargetFsBytes, "");
  if (!volume) return;
  std::string why;
  ASSERT_TRUE(volume->MakeFilesystem(0, "ext4", &why, "-m 0")) << why;
  const std::string mounted = volume->Mount(0, &why);
  ASSERT_FALSE(mounted.empty()) << why;

  std::mt19937_64 random(9);
  std::string data(kSourceBytes, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint64_t value = random();
    std::memcpy(&data[i], &value, 8);
  }
  ASSERT_TRUE(WriteBytes(source->device(), 0, data));
  FlushDeviceCache(source->device());

  const std::string image = mounted + "/full.img";
  const KvtimgRun create = scratch.Kvtimg({"create", "--level", "low", source->device(), image});
  EXPECT_EQ(create.status, 1) << create.Text();
  EXPECT_TRUE(LinesStartingWith(create.out, "Ready").empty()) << create.out;
  EXPECT_NE(create.Text().find(std::strerror(ENOSPC)), std::string::npos)
      << "the system's reason is not shown:\n"
      << create.Text();

  // Whatever reached the file must read back as an image of a prefix.
  const KvtimgRun info = scratch.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();
  const int64_t stored = NumberAfter(info.out, "StoredSectors: ");
  ASSERT_GE(stored, 0) << info.out;
  EXPECT_LT(stored, kSourceBytes / kSector);
  EXPECT_EQ(stored % 128, 0) << "an image holds whole blocks";
  // The stop line names the first sector the image does not hold.
  EXPECT_EQ(NumberAfter(create.out, "Operation stopped at sector:"), stored) << create.out;
  EXPECT_EQ(NumberAfter(create.out, "The image file holds the first "), stored) << create.out;
  if (stored == 0) return;
  const std::string restored = scratch.Path("restored.bin");
  ASSERT_TRUE(MakeFilledFile(restored, stored * kSector, '\xEE'));
  const KvtimgRun restore = scratch.Kvtimg({"restore", "--yes", image, restored});
  ASSERT_EQ(restore.status, 0) << restore.Text();
  EXPECT_EQ(FirstDifference(ReadBytes(restored), data.substr(0, stored * kSector)), -1);
}

}  // namespace
}  // namespace kvt::test
