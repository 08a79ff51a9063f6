// Ctrl-C during kvtimg create: the run stops at a block boundary, keeps the
// image (no terminal answers the delete question with No), and that image
// verifies and restores exactly the sectors it holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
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
// Ctrl-C once the run has read this much: well inside the source.
constexpr int64_t kStopAfterBytes = 4 << 20;

// Sends SIGINT once `pid` has read `bytes`, or after a timeout.
void InterruptAfterReading(pid_t pid, int64_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const int64_t read = ProcessIo(pid, "rchar");
    if (read < 0 || read >= bytes) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGINT);
}

TEST(StoppedCreate, LeavesAnImageThatVerifiesAndRestoresItsLeadingPart) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"blockdev"})) return;
  auto source = RequireLoopDisk(kDiskBytes, "");
  if (!source) return;
  // Random data at the highest level keeps the run busy long enough.
  std::mt19937_64 random(7);
  std::string data(kDiskBytes, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint64_t value = random();
    std::memcpy(&data[i], &value, 8);
  }
  ASSERT_TRUE(WriteBytes(source->device(), 0, data));
  FlushDeviceCache(source->device());

  const std::string image = scratch.Path("stopped.img");
  const pid_t pid = scratch.Start({"create", "--level", "high", source->device(), image});
  ASSERT_GT(pid, 0);
  InterruptAfterReading(pid, kStopAfterBytes);
  const KvtimgRun create = scratch.Finish(pid);
  ASSERT_EQ(create.status, 3) << create.Text();

  const int64_t stoppedAt = NumberAfter(create.out, "Operation stopped at sector:");
  EXPECT_GE(stoppedAt, kStopAfterBytes / kSector / 2) << create.out;
  EXPECT_LT(stoppedAt, kDiskBytes / kSector) << create.out;
  EXPECT_EQ(stoppedAt % 128, 0) << "a stop ends a run at a block boundary";

  ExpectImageRestoresLeadingPart(scratch, image, stoppedAt, data);
}

}  // namespace
}  // namespace kvt::test
