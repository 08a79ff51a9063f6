// A source device that goes away during kvtimg create: the loop disk is
// shrunk to nothing mid-run, as an unplugged drive reports size 0. The run
// ends at once with the system's reason instead of trying every remaining
// sector as a bad one, and the image keeps the blocks read before it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kDiskBytes = 64 << 20;
constexpr int64_t kGoneAfterBytes = 4 << 20;

// Empties the loop disk's backing file and makes the loop device take the
// new size, once `pid` has read `bytes` (or after a timeout).
bool ShrinkToNothingAfterReading(pid_t pid, int64_t bytes, const LoopDisk& disk) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const int64_t read = BytesRead(pid);
    if (read < 0 || read >= bytes) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const std::string command =
      "truncate -s 0 '" + disk.file() + "' && losetup -c '" + disk.device() + "'";
  return std::system(command.c_str()) == 0;
}

TEST(VanishingSource, EndsTheCreateRunWithTheReasonAndKeepsTheBlocksRead) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"truncate", "losetup"})) return;
  auto source = RequireLoopDisk(kDiskBytes, "");
  if (!source) return;
  // Random data at the highest level keeps the run busy long enough.
  std::mt19937_64 random(11);
  std::string data(kDiskBytes, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint64_t value = random();
    std::memcpy(&data[i], &value, 8);
  }
  ASSERT_TRUE(WriteBytes(source->device(), 0, data));
  FlushDeviceCache(source->device());

  const std::string image = scratch.Path("vanished.img");
  const pid_t pid = scratch.Start(
      {"create", "--yes", "--level", "high", "--retries", "3", source->device(), image});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ShrinkToNothingAfterReading(pid, kGoneAfterBytes, *source));
  const KvtimgRun create = scratch.Finish(pid);
  EXPECT_NE(create.status, 0) << create.Text();

  const std::string all = create.out + create.err;
  EXPECT_NE(
      all.find("failed, the device is no longer available: " + std::string(std::strerror(ENODEV))),
      std::string::npos)
      << create.Text();
  EXPECT_EQ(all.find("bad sector"), std::string::npos)
      << "the remaining sectors were tried one by one as bad ones\n"
      << create.Text();

  const int64_t stoppedAt = NumberAfter(create.out, "Operation stopped at sector:");
  EXPECT_GT(stoppedAt, 0) << create.Text();
  EXPECT_LT(stoppedAt, kDiskBytes / kSector) << create.Text();
  const KvtimgRun info = scratch.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();
  EXPECT_EQ(NumberAfter(info.out, "StoredSectors: "), stoppedAt) << info.out;

  auto target = RequireLoopDisk(kDiskBytes, "");
  if (!target) return;
  const KvtimgRun restore = scratch.Kvtimg({"restore", "--yes", image, target->device()});
  ASSERT_EQ(restore.status, 0) << restore.Text();
  const std::string restored = ReadBytes(target->file());
  const size_t held = static_cast<size_t>(stoppedAt * kSector);
  ASSERT_GE(restored.size(), held);
  EXPECT_EQ(FirstDifference(restored.substr(0, held), data.substr(0, held)), -1);
}

}  // namespace
}  // namespace kvt::test
