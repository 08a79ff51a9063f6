// kvtimg restore and clone onto a disk whose first partition is mounted:
// every target that overlaps the mounted partition is refused with its
// name and the disk stays byte for byte as it was; the other partition of
// the same disk can still be written.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
// Long enough that from sector 0 it reaches into the first partition.
constexpr int64_t kSourceBytes = 2 << 20;
static_assert(kSourceBytes / kSector > kSampleExtStart);

struct MountedCase {
  const char* name;
  const char* command;  // "restore" or "clone"
  int targetPartition;  // 0: the whole disk
  bool refused;
};

class MountedTargetTest : public ::testing::TestWithParam<MountedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    if (!RequireTools({"mkfs.ext4", "blockdev"})) return;
    disk_ = RequireLoopDisk(kSampleDiskBytes, SampleLayout());
    if (!disk_) return;
    std::string why;
    ASSERT_TRUE(disk_->MakeFilesystem(1, "ext4", &why, "-E lazy_itable_init=0,lazy_journal_init=0"))
        << why;
    ASSERT_FALSE(disk_->Mount(1, &why).empty()) << why;
    // A source that fits into either partition, and its image.
    std::mt19937 random(3);
    source_.resize(kSourceBytes);
    for (char& c : source_) c = static_cast<char>(random());
    ASSERT_TRUE(MakeFilledFile(scratch_.Path("source.bin"), kSourceBytes, 0));
    ASSERT_TRUE(WriteBytes(scratch_.Path("source.bin"), 0, source_));
    const KvtimgRun create =
        scratch_.Kvtimg({"create", scratch_.Path("source.bin"), scratch_.Path("source.img")});
    ASSERT_EQ(create.status, 0) << create.Text();
  }

  Scratch scratch_;
  std::unique_ptr<LoopDisk> disk_;
  std::string source_;
};

TEST_P(MountedTargetTest, OverlappingTargetIsRefusedAndTheDiskUnchanged) {
  if (!disk_) return;
  const MountedCase& c = GetParam();
  const std::string target =
      c.targetPartition == 0 ? disk_->device() : disk_->Partition(c.targetPartition);
  const std::string input =
      scratch_.Path(std::string(c.command) == "restore" ? "source.img" : "source.bin");
  ASSERT_EQ(RunCommand("sync"), 0);
  const std::string before = ReadBytes(disk_->file());

  const KvtimgRun run = scratch_.Kvtimg({c.command, "--yes", input, target});
  const std::string after = ReadBytes(disk_->file());
  ASSERT_EQ(after.size(), before.size());
  if (c.refused) {
    EXPECT_EQ(run.status, 1) << run.Text();
    EXPECT_NE(run.Text().find(disk_->Partition(1)), std::string::npos)
        << "the message does not name the mounted partition:\n"
        << run.Text();
    EXPECT_EQ(FirstDifference(after, before), -1) << "the disk changed";
    return;
  }
  ASSERT_EQ(run.status, 0) << run.Text();
  const size_t start = static_cast<size_t>(kSampleFatStart * kSector);
  EXPECT_EQ(FirstDifference(after.substr(start, kSourceBytes), source_), -1);
  EXPECT_EQ(FirstDifference(after.substr(0, start), before.substr(0, start)), -1)
      << "the mounted partition or the table changed";
  EXPECT_EQ(
      FirstDifference(after.substr(start + kSourceBytes), before.substr(start + kSourceBytes)), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MountedTargetTest,
    ::testing::Values(MountedCase{"RestoreWholeDisk", "restore", 0, true},
                      MountedCase{"RestoreMountedPartition", "restore", 1, true},
                      MountedCase{"CloneWholeDisk", "clone", 0, true},
                      MountedCase{"RestoreOtherPartition", "restore", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
