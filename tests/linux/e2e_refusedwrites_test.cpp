// kvtimg restore refuses targets that no write may reach, before it writes
// anything: a whole disk while one of its partitions is mounted (even one
// outside the written range), an extended container while one of its
// logical partitions is mounted, and a device the kernel holds read-only.
// The message names the device and the system's reason, and the disk stays
// byte for byte as it was. kvtimg create refuses an image path that names a
// device or anything else that is not a regular file, before it asks or
// opens anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

// 32 MiB, MBR: primary 1 at 2048 (10 MiB), extended container 2 at 22528
// holding logical partition 5 at 24576 (10 MiB).
constexpr int64_t kDiskBytes = 32 << 20;
constexpr const char* kLayout =
    "label: dos\n"
    "start=2048, size=20480, type=83\n"
    "start=22528, size=40960, type=5\n"
    "start=24576, size=20480, type=83\n";
// Small enough for the container's two-sector node and for the space before
// partition 1, so only the refusal can stop the restore.
constexpr int64_t kImageSourceBytes = 1024;

struct RefusedCase {
  const char* name;
  // Prepares the disk; false, with the reason, when it cannot.
  std::function<bool(LoopDisk&, std::string*)> prepare;
  int target;         // partition number, 0: the whole disk
  int named;          // the device the message names, 0: the whole disk
  const char* cause;  // the system's reason in the message
};

bool MountPartition(LoopDisk& disk, int number, std::string* why) {
  return disk.MakeFilesystem(number, "ext4", why) && !disk.Mount(number, why).empty();
}

class RefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    if (!RequireTools({"mkfs.ext4", "blockdev"})) return;
    disk_ = RequireLoopDisk(kDiskBytes, kLayout);
    if (!disk_) return;
    std::string why;
    ASSERT_TRUE(GetParam().prepare(*disk_, &why)) << why;
    ASSERT_TRUE(MakeFilledFile(scratch_.Path("source.bin"), kImageSourceBytes, 'k'));
    const KvtimgRun create =
        scratch_.Kvtimg({"create", scratch_.Path("source.bin"), scratch_.Path("source.img")});
    ASSERT_EQ(create.status, 0) << create.Text();
  }
  void TearDown() override {
    if (disk_) RunCommand("blockdev --setrw " + ShellQuote(disk_->device()));
  }

  std::string Node(int number) const {
    return number == 0 ? disk_->device() : disk_->Partition(number);
  }

  Scratch scratch_;
  std::unique_ptr<LoopDisk> disk_;
};

TEST_P(RefusedWriteTest, RefusedWithTheDeviceAndReasonAndTheDiskUnchanged) {
  if (!disk_) return;
  const RefusedCase& c = GetParam();
  ASSERT_EQ(RunCommand("sync"), 0);
  const std::string before = ReadBytes(disk_->file());

  const KvtimgRun run =
      scratch_.Kvtimg({"restore", "--yes", scratch_.Path("source.img"), Node(c.target)});
  EXPECT_EQ(run.status, 1) << run.Text();
  EXPECT_NE(run.err.find(Node(c.named) + ":"), std::string::npos)
      << "the message does not name " << Node(c.named) << ":\n"
      << run.Text();
  EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.Text();
  EXPECT_EQ(run.Text().find("bad sector"), std::string::npos) << run.Text();
  ASSERT_EQ(RunCommand("sync"), 0);
  EXPECT_EQ(FirstDifference(ReadBytes(disk_->file()), before), -1) << "the disk changed";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedWriteTest,
    ::testing::Values(
        RefusedCase{"WholeDiskWithAPartitionMountedOutsideTheRange",
                    [](LoopDisk& d, std::string* why) { return MountPartition(d, 1, why); }, 0, 1,
                    "Device or resource busy"},
        RefusedCase{"ContainerWithALogicalPartitionMounted",
                    [](LoopDisk& d, std::string* why) { return MountPartition(d, 5, why); }, 2, 5,
                    "Device or resource busy"},
        RefusedCase{"ReadOnlyDevice",
                    [](LoopDisk& d, std::string* why) {
                      return RunChecked("blockdev --setro " + ShellQuote(d.device()), why);
                    },
                    0, 0, "Read-only file system"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedImagePath, AnImageMustBeARegularFile) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  auto disk = RequireLoopDisk(kDiskBytes, kLayout);
  if (!disk) return;
  ASSERT_TRUE(MakeFilledFile(scratch.Path("source.bin"), kImageSourceBytes, 'k'));
  ASSERT_EQ(RunCommand("sync"), 0);
  const std::string before = ReadBytes(disk->file());
  for (const std::string& image :
       {disk->Partition(1), disk->device(), std::string("/dev/null"), scratch.dir()}) {
    const KvtimgRun run = scratch.Kvtimg({"create", "--yes", scratch.Path("source.bin"), image});
    EXPECT_EQ(run.status, 1) << image << "\n" << run.Text();
    EXPECT_NE(run.err.find(image + " is not a regular file: an image must be a regular file."),
              std::string::npos)
        << run.Text();
    EXPECT_EQ(run.Text().find("exists"), std::string::npos) << "asked about " << image;
  }
  ASSERT_EQ(RunCommand("sync"), 0);
  EXPECT_EQ(FirstDifference(ReadBytes(disk->file()), before), -1) << "the disk changed";
}

}  // namespace
}  // namespace kvt::test
