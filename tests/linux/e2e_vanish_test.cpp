// A device that goes away during a kvtimg run: the loop disk is shrunk to
// nothing mid-run, as an unplugged drive reports size 0. The run ends at
// once with the system's reason instead of trying every remaining sector
// as a bad or unwritable one, and what was done before it is kept.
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
// new size, once `pid` has moved `bytes` by its I/O counter ("rchar" or
// "wchar"), or after a timeout.
bool ShrinkToNothingAfter(pid_t pid, const std::string& counter, int64_t bytes,
                          const LoopDisk& disk) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const int64_t moved = ProcessIo(pid, counter);
    if (moved < 0 || moved >= bytes) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const std::string command =
      "truncate -s 0 '" + disk.file() + "' && losetup -c '" + disk.device() + "'";
  return std::system(command.c_str()) == 0;
}

// Random bytes: the highest level keeps a create busy long enough.
std::string RandomData() {
  std::mt19937_64 random(11);
  std::string data(kDiskBytes, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint64_t value = random();
    std::memcpy(&data[i], &value, 8);
  }
  return data;
}

// The run failed, named the vanished device with the system's reason, and
// logged no sector as bad or unwritable.
void ExpectEndedByTheDevice(const KvtimgRun& run, const std::string& doing,
                            const std::string& device) {
  EXPECT_NE(run.status, 0) << run.Text();
  const std::string all = run.out + run.err;
  EXPECT_NE(all.find(doing + " " + device + " at sector "), std::string::npos) << run.Text();
  EXPECT_NE(
      all.find("failed, the device is no longer available: " + std::string(std::strerror(ENODEV))),
      std::string::npos)
      << run.Text();
  EXPECT_EQ(all.find("bad sector"), std::string::npos)
      << "the remaining sectors were tried one by one\n"
      << run.Text();
}

TEST(VanishingDevice, EndsACreateWithTheReasonAndKeepsTheBlocksRead) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"truncate", "losetup"})) return;
  auto source = RequireLoopDisk(kDiskBytes, "");
  if (!source) return;
  const std::string data = RandomData();
  ASSERT_TRUE(WriteBytes(source->device(), 0, data));
  FlushDeviceCache(source->device());

  const std::string image = scratch.Path("vanished.img");
  const pid_t pid = scratch.Start(
      {"create", "--yes", "--level", "high", "--retries", "3", source->device(), image});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ShrinkToNothingAfter(pid, "rchar", kGoneAfterBytes, *source));
  const KvtimgRun create = scratch.Finish(pid);
  ExpectEndedByTheDevice(create, "Reading", source->device());

  const int64_t stoppedAt = NumberAfter(create.out, "Operation stopped at sector:");
  EXPECT_GT(stoppedAt, 0) << create.Text();
  EXPECT_LT(stoppedAt, kDiskBytes / kSector) << create.Text();
  ExpectImageRestoresLeadingPart(scratch, image, stoppedAt, data);
}

TEST(VanishingDevice, EndsARestoreWithTheReason) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"truncate", "losetup"})) return;
  const std::string source = scratch.Path("source.bin");
  ASSERT_TRUE(MakeFilledFile(source, kDiskBytes, '\0'));
  ASSERT_TRUE(WriteBytes(source, 0, RandomData()));
  const std::string image = scratch.Path("image.img");
  const KvtimgRun create = scratch.Kvtimg({"create", "--yes", "--level", "low", source, image});
  ASSERT_EQ(create.status, 0) << create.Text();

  auto target = RequireLoopDisk(kDiskBytes, "");
  if (!target) return;
  const pid_t pid = scratch.Start({"restore", "--yes", image, target->device()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ShrinkToNothingAfter(pid, "wchar", kGoneAfterBytes, *target));
  const KvtimgRun restore = scratch.Finish(pid);
  ExpectEndedByTheDevice(restore, "Writing", target->device());
}

}  // namespace
}  // namespace kvt::test
