// kvtimg end to end on loop disks holding real ext4 and FAT file systems:
// an image restored onto a second disk, and a clone, leave file systems
// that check clean and hold every file unchanged, and touch nothing outside
// the range they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"
#include "sampledisk_test.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;

// Bytes [firstSector, firstSector + sectors) of a string holding a disk.
std::string Sectors(const std::string& disk, int64_t firstSector, int64_t sectors) {
  return disk.substr(static_cast<size_t>(firstSector * kSector),
                     static_cast<size_t>(sectors * kSector));
}

class RoundTripTest : public SampleDiskTest {
 protected:
  void SetUp() override { SetUpSample(); }

  // Both file systems of a disk laid out like the sample disk.
  void ExpectSampleFilesystems(LoopDisk& disk, const std::string& tag) {
    std::string why;
    ASSERT_TRUE(disk.Rescan(&why)) << why;
    EXPECT_EQ(CheckExt4(disk.Partition(1), tree_.ext4, scratch_.Path(tag + "-ext4")), "");
    EXPECT_EQ(CheckFat(disk.Partition(2), tree_.fat, scratch_.Path(tag + "-fat")), "");
  }
};

struct WholeDiskCase {
  const char* name;
  std::vector<std::string> createOptions;
  // Sectors the image holds; the rest of the target must stay as it was.
  int64_t storedSectors;
};

class WholeDiskRoundTrip : public RoundTripTest,
                           public ::testing::WithParamInterface<WholeDiskCase> {};

TEST_P(WholeDiskRoundTrip, RestoredDiskEqualsTheSource) {
  if (!Ready()) return;
  const WholeDiskCase& c = GetParam();
  const std::string image = scratch_.Path("disk.img");
  std::vector<std::string> args = {"create"};
  args.insert(args.end(), c.createOptions.begin(), c.createOptions.end());
  args.insert(args.end(), {source_->device(), image});
  const KvtimgRun create = scratch_.Kvtimg(args);
  ASSERT_EQ(create.status, 0) << create.Text();
  EXPECT_EQ(LinesStartingWith(create.out, "Ready").size(), 1u) << create.out;

  const KvtimgRun info = scratch_.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();

  auto target = RequireLoopDisk(kSampleDiskBytes, "");
  if (!target) return;
  const KvtimgRun restore = scratch_.Kvtimg({"restore", "--yes", image, target->device()});
  ASSERT_EQ(restore.status, 0) << restore.Text();

  const std::string expected = ReadBytes(source_->file());
  const std::string restored = ReadBytes(target->file());
  ASSERT_EQ(restored.size(), expected.size());
  EXPECT_EQ(
      FirstDifference(Sectors(restored, 0, c.storedSectors), Sectors(expected, 0, c.storedSectors)),
      -1);
  const int64_t rest = kSampleDiskBytes / kSector - c.storedSectors;
  EXPECT_EQ(Sectors(restored, c.storedSectors, rest), std::string(rest * kSector, '\0'));
  ExpectSampleFilesystems(*target, "restored");
}

const int64_t kWholeDisk = kSampleDiskBytes / kSector;
const int64_t kPartitionsEnd = kSampleFatStart + kSampleFatSectors;

INSTANTIATE_TEST_SUITE_P(
    Levels, WholeDiskRoundTrip,
    ::testing::Values(WholeDiskCase{"Medium", {}, kWholeDisk},
                      WholeDiskCase{"High", {"--level", "high"}, kWholeDisk},
                      WholeDiskCase{"None", {"--level", "none"}, kWholeDisk},
                      WholeDiskCase{"Raw", {"--level", "raw"}, kWholeDisk},
                      WholeDiskCase{"ValidPartitionsOnly", {"--valid-partitions"}, kPartitionsEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// A partition image goes back into the partition of another disk: its
// partition table and the other partition stay as they were.
TEST_F(RoundTripTest, PartitionImageRestoresIntoAPartitionOnly) {
  if (!Ready()) return;
  const std::string image = scratch_.Path("part.img");
  const KvtimgRun create =
      scratch_.Kvtimg({"create", "--level", "low", source_->Partition(1), image});
  ASSERT_EQ(create.status, 0) << create.Text();
  const KvtimgRun info = scratch_.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();
  EXPECT_NE(info.out.find("StoredSectors: " + std::to_string(kSampleExtSectors)), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("FirstSector: " + std::to_string(kSampleExtStart)), std::string::npos)
      << info.out;

  auto target = RequireLoopDisk(kSampleDiskBytes, SampleLayout());
  if (!target) return;
  std::string why;
  ASSERT_TRUE(target->MakeFilesystem(2, "vfat", &why, "-F 16")) << why;
  FlushDeviceCache(target->Partition(2));
  const std::string before = ReadBytes(target->file());

  const KvtimgRun restore = scratch_.Kvtimg({"restore", "--yes", image, target->Partition(1)});
  ASSERT_EQ(restore.status, 0) << restore.Text();

  const std::string after = ReadBytes(target->file());
  const std::string source = ReadBytes(source_->file());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(
      FirstDifference(Sectors(after, 0, kSampleExtStart), Sectors(before, 0, kSampleExtStart)), -1)
      << "the partition table area changed";
  EXPECT_EQ(FirstDifference(Sectors(after, kSampleExtStart, kSampleExtSectors),
                            Sectors(source, kSampleExtStart, kSampleExtSectors)),
            -1);
  const int64_t restEnd = kSampleExtStart + kSampleExtSectors;
  const int64_t rest = kWholeDisk - restEnd;
  EXPECT_EQ(FirstDifference(Sectors(after, restEnd, rest), Sectors(before, restEnd, rest)), -1)
      << "sectors past the partition changed";
  EXPECT_EQ(CheckExt4(target->Partition(1), tree_.ext4, scratch_.Path("part-ext4")), "");
}

TEST_F(RoundTripTest, WholeDiskCloneEqualsTheSourceAndWritesItsLogFile) {
  if (!Ready()) return;
  auto dest = RequireLoopDisk(kSampleDiskBytes, "");
  if (!dest) return;
  const KvtimgRun clone =
      scratch_.Kvtimg({"clone", "--log", "--yes", source_->device(), dest->device()});
  ASSERT_EQ(clone.status, 0) << clone.Text();
  EXPECT_EQ(FirstDifference(ReadBytes(dest->file()), ReadBytes(source_->file())), -1);
  ExpectSampleFilesystems(*dest, "cloned");

  // The C locale's short date has '/' in it; the log file must still land
  // in the current directory as one file, UTF-16 LE with its byte-order mark.
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.dir())) {
    if (entry.path().filename().string().starts_with("NOLDAK_Zazuzuv_Log")) {
      logs.push_back(entry.path().string());
    }
  }
  ASSERT_EQ(logs.size(), 1u) << clone.Text();
  EXPECT_TRUE(std::filesystem::is_regular_file(logs[0])) << logs[0];
  EXPECT_EQ(ReadBytes(logs[0], 0, 2), "\xFF\xFE") << logs[0];
}

// A partition cloned into a larger partition that starts elsewhere on a
// disk of another layout.
TEST_F(RoundTripTest, PartitionCloneLandsInTheDestinationPartition) {
  if (!Ready()) return;
  constexpr int64_t kDestStart = 4096;
  constexpr int64_t kDestSectors = 100000;
  auto dest = RequireLoopDisk(kSampleDiskBytes, "label: dos\nstart=" + std::to_string(kDestStart) +
                                                    ", size=" + std::to_string(kDestSectors) +
                                                    ", type=83\n");
  if (!dest) return;
  const std::string before = ReadBytes(dest->file());
  const KvtimgRun clone =
      scratch_.Kvtimg({"clone", "--yes", source_->Partition(1), dest->Partition(1)});
  ASSERT_EQ(clone.status, 0) << clone.Text();

  const std::string after = ReadBytes(dest->file());
  const std::string source = ReadBytes(source_->file());
  EXPECT_EQ(FirstDifference(Sectors(after, 0, kDestStart), Sectors(before, 0, kDestStart)), -1)
      << "the partition table area changed";
  EXPECT_EQ(FirstDifference(Sectors(after, kDestStart, kSampleExtSectors),
                            Sectors(source, kSampleExtStart, kSampleExtSectors)),
            -1);
  const int64_t tail = kDestStart + kSampleExtSectors;
  EXPECT_EQ(FirstDifference(Sectors(after, tail, kWholeDisk - tail),
                            Sectors(before, tail, kWholeDisk - tail)),
            -1)
      << "sectors past the cloned range changed";
  EXPECT_EQ(CheckExt4(dest->Partition(1), tree_.ext4, scratch_.Path("clone-ext4")), "");
}

}  // namespace
}  // namespace kvt::test
