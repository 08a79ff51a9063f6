// kvtimg create killed with SIGKILL in the middle of its run: the image it
// leaves has no index and StoredSectors 0, followed by the blocks already
// flushed. `info --verify` and restore call it incomplete with the whole
// blocks found; restore writes them only when the question is answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kSourceBytes = 96 << 20;
// The first flush of the write buffer (more than 32,768,000 bytes) has
// begun once the image is larger than this.
constexpr int64_t kFlushedBytes = 1 << 20;

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Kills `pid` once the file at `path` has grown past `bytes`, or after a
// timeout.
void KillOnceLarger(pid_t pid, const std::string& path, int64_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && FileSize(path) <= bytes) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
}

// The number after `before` in text, -1 when it is not there.
int64_t NumberAfterText(const std::string& text, const std::string& before) {
  const size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + before.size(), nullptr, 10);
}

TEST(KilledCreate, LeavesAnIncompleteImageThatSaysSo) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  // Random data at the low level: every block stays about its size, so the
  // first flush comes early and the run still has most of its work ahead.
  std::mt19937_64 random(11);
  std::string data(kSourceBytes, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint64_t value = random();
    std::memcpy(&data[i], &value, 8);
  }
  const std::string source = scratch.Path("source.bin");
  ASSERT_TRUE(MakeFilledFile(source, 0, 0));
  ASSERT_TRUE(WriteBytes(source, 0, data));

  const std::string image = scratch.Path("killed.img");
  const pid_t pid = scratch.Start({"create", "--level", "low", source, image});
  ASSERT_GT(pid, 0);
  KillOnceLarger(pid, image, kFlushedBytes);
  const KvtimgRun create = scratch.Finish(pid);
  ASSERT_EQ(create.status, -1) << "the run ended before it could be killed\n" << create.Text();

  const KvtimgRun info = scratch.Kvtimg({"info", "--verify", image});
  EXPECT_EQ(info.status, 1) << info.Text();
  const std::string incomplete =
      "The image " + image + " is incomplete: the run that made this image did not finish. ";
  ASSERT_NE(info.err.find(incomplete), std::string::npos) << info.Text();
  EXPECT_EQ(info.out.find("Verified"), std::string::npos) << info.Text();
  const int64_t blocks = NumberAfterText(info.err, incomplete);
  ASSERT_GT(blocks, 0) << info.Text();
  EXPECT_NE(info.err.find(std::to_string(blocks) + " whole blocks (" +
                          std::to_string(blocks * 128) + " sectors) were found."),
            std::string::npos)
      << info.Text();

  // Without a terminal the question counts as No: nothing is written.
  const std::string target = scratch.Path("target.bin");
  const std::string filled(kSourceBytes, '\xEE');
  ASSERT_TRUE(MakeFilledFile(target, kSourceBytes, '\xEE'));
  const KvtimgRun declined = scratch.Kvtimg({"restore", image, target});
  EXPECT_EQ(declined.status, 1) << declined.Text();
  EXPECT_EQ(FirstDifference(ReadBytes(target), filled), -1) << "a declined restore wrote";

  // --yes answers both questions: the whole blocks are written, nothing
  // past them, and the exit status says not every sector was there.
  const KvtimgRun restore = scratch.Kvtimg({"restore", "--yes", image, target});
  EXPECT_EQ(restore.status, 4) << restore.Text();
  EXPECT_NE(restore.Text().find(incomplete), std::string::npos) << restore.Text();
  const std::string restored = ReadBytes(target);
  const size_t held = static_cast<size_t>(blocks * 128 * kSector);
  EXPECT_EQ(FirstDifference(restored.substr(0, held), data.substr(0, held)), -1);
  EXPECT_EQ(FirstDifference(restored.substr(held), filled.substr(held)), -1)
      << "the restore wrote past the whole blocks";
}

}  // namespace
}  // namespace kvt::test
