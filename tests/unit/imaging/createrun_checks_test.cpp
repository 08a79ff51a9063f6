// The create run's checks before it reads: the empty path, the two volume
// checks with their thresholds, the overwrite question, and the failures
// to create the image or open the source.
#include <gtest/gtest.h>

#include "createrun_fixture.h"
#include "imaging/createchecks.h"
#include "imaging/imagewriter.h"

namespace kvt {
namespace {

using test::CreateWorld;
using test::kImage;

// The size at which FAT volumes start to be refused.
constexpr int64_t kGiB4 = int64_t{4} << 30;

TEST(CreateChecks, UpperBoundHoldsTheWorstCaseImage) {
  // Random data does not compress; at every level the finished image must
  // stay within the bound the checks use.
  std::vector<uint8_t> noise(130 * 512);
  // A fixed-seed linear congruential generator gives the same incompressible bytes on every run.
  uint32_t x = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  for (CreateCompression level : {CreateCompression::None, CreateCompression::Low,
                                  CreateCompression::Medium, CreateCompression::High}) {
    CreateWorld world(130);
    world.Disk().SetBytes(0, noise);
    world.options.Compression = level;
    ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
    // Even incompressible data must fit the Stored bound for the same 130 sectors, while framing
    // always makes the image larger than the raw data.
    const auto size = static_cast<int64_t>(world.files.FileBytes(kImage)->size());
    EXPECT_LE(size, ImageUpperBound(130, 0, ImageLayout::Stored, false));
    EXPECT_GT(size, 130 * 512);
  }
  // A raw image is the data alone, and a virtual raw image writes nothing, so its bound is zero.
  EXPECT_EQ(ImageUpperBound(130, 0, ImageLayout::Raw, false), 130 * 512);
  EXPECT_EQ(ImageUpperBound(130, 0, ImageLayout::Raw, true), 0);
  // Virtual: header, one start and the index of 3 blocks.
  EXPECT_EQ(ImageUpperBound(130, 1, ImageLayout::Compressed, true), 65 + 8 + 8 * 4);
  // A negative sector count gives the same bound as no data: just the 65 + 8 framing.
  EXPECT_EQ(ImageUpperBound(-5, 0, ImageLayout::Compressed, false), 65 + 8);
}

TEST(CreateChecks, FatAndSpaceVerdictsAtTheirThresholds) {
  const auto volume = [](std::string name, int64_t freeBytes) {
    return Result<TargetVolumeInfo>(TargetVolumeInfo{std::move(name), freeBytes});
  };
  // Free space of 2^50 bytes keeps space from deciding the FAT cases.
  const int64_t lots = int64_t{1} << 50;
  struct Case {
    const char* what;
    Result<TargetVolumeInfo> target;
    int64_t bound;
    ImageLayout layout;
    VolumeVerdict verdict;
  } cases[] = {
      {"FAT32 one byte short of 4 GiB", volume("FAT32", lots), kGiB4 - 1, ImageLayout::Raw,
       VolumeVerdict::Accept},
      {"FAT32 at 4 GiB", volume("FAT32", lots), kGiB4, ImageLayout::Raw,
       VolumeVerdict::TooLargeForFat},
      {"FAT16 compressed", volume("FAT", lots), kGiB4 + 1, ImageLayout::Compressed,
       VolumeVerdict::TooLargeForFat},
      {"FAT12 by name", volume("FAT12", lots), kGiB4, ImageLayout::Stored,
       VolumeVerdict::TooLargeForFat},
      {"exFAT holds large files", volume("exFAT", lots), kGiB4 * 4, ImageLayout::Raw,
       VolumeVerdict::Accept},
      {"NTFS", volume("NTFS", lots), kGiB4 * 4, ImageLayout::Raw, VolumeVerdict::Accept},
      {"raw fits exactly", volume("EXT4", 1000), 1000, ImageLayout::Raw, VolumeVerdict::Accept},
      {"raw one byte over", volume("EXT4", 1000), 1001, ImageLayout::Raw,
       VolumeVerdict::NotEnoughSpace},
      {"stored one byte over", volume("EXT4", 1000), 1001, ImageLayout::Stored,
       VolumeVerdict::NotEnoughSpace},
      {"compressed is not judged by space", volume("EXT4", 0), 1001, ImageLayout::Compressed,
       VolumeVerdict::Accept},
      {"failed query", Error{"no volume", "", -1, {}}, kGiB4 * 4, ImageLayout::Raw,
       VolumeVerdict::Accept},
  };
  // At exactly 4 GiB FAT refuses while 4 GiB - 1 passes, and any name in the FAT family counts but
  // exFAT does not. Free space equal to the bound fits, only Raw and Stored are judged by space,
  // and a failed query accepts.
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeTargetVolume(c.target, c.bound, c.layout), c.verdict) << c.what;
  }
}

// A refused run leaves no file and Start enabled, the browse button not.
void ExpectRefusedBeforeTheFile(const CreateWorld& world, const CreateRunResult& result) {
  EXPECT_EQ(result.Outcome, RunOutcome::Refused);
  EXPECT_FALSE(world.files.FileBytes(kImage));
  EXPECT_TRUE(world.host.IsEnabled(RunControl::Start));
  EXPECT_FALSE(world.host.IsEnabled(RunControl::Browse));
  EXPECT_FALSE(world.host.closed);
  // No open of the source disk shows that the refusal came before any reading.
  EXPECT_EQ(world.files.OpenCount(test::kDisk), 0);
}

TEST(CreateRun, VolumeChecksRefuseBeforeCreatingTheFile) {
  // The expected texts are prefixes; the box may add more after them.
  const std::string fat = "The disk image file is to large (> 4 Gb) for this file system (FAT). ";
  const std::string space = "Not enough disk space";
  struct Case {
    const char* what;
    std::string fileSystem;
    int64_t freeBytes;
    CreateCompression compression;
    bool isVirtual;
    int64_t sectors;
    std::string text;  // empty: the run goes ahead
  } cases[] = {
      {"raw of 4 GiB on FAT32", "FAT32", int64_t{1} << 40, CreateCompression::Raw, false,
       kGiB4 / 512, fat},
      // 4 KiB short of 4 GiB of data, but the framing makes the image larger.
      {"compressed near 4 GiB on FAT", "FAT", int64_t{1} << 40, CreateCompression::High, false,
       kGiB4 / 512 - 8, fat},
      {"raw larger than the free space", "EXT4", 1000 * 512 - 1, CreateCompression::Raw, false,
       1000, space},
      {"stored larger than the free space", "EXT4", 1000 * 512, CreateCompression::None, false,
       1000, space},
      {"raw that fits exactly", "EXT4", 1000 * 512, CreateCompression::Raw, false, 1000, ""},
      {"compressed on a full volume", "EXT4", 0, CreateCompression::Medium, false, 1000, ""},
      {"virtual raw writes nothing", "EXT4", 0, CreateCompression::Raw, true, 1000, ""},
  };
  // 4 GiB / 512 - 8 sectors hold 4 GiB minus 4 KiB, which the compressed framing pushes past the
  // FAT limit. Stored with free space equal to the data still fails because its framing adds
  // bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateWorld world(c.sectors);
    world.volumes.Default = {c.fileSystem, c.freeBytes};
    world.options.Compression = c.compression;
    world.options.Virtual = c.isVirtual;
    const CreateRunResult result = world.Run();
    // Exactly one volume query, for the image path, whether the run is refused or goes ahead.
    EXPECT_EQ(world.volumes.Queries(), std::vector<std::string>{kImage});
    if (c.text.empty()) {
      EXPECT_EQ(result.Outcome, RunOutcome::Done);
      EXPECT_TRUE(world.host.errors.empty());
      continue;
    }
    ExpectRefusedBeforeTheFile(world, result);
    ASSERT_EQ(world.host.errors.size(), 1u);
    EXPECT_EQ(world.host.errors[0].title, "Writing Error");
    EXPECT_TRUE(world.host.errors[0].text.starts_with(c.text)) << world.host.errors[0].text;
  }
}

TEST(CreateRun, AFailedVolumeQueryDoesNotRefuse) {
  CreateWorld world(130);
  // A failing volume query must not block the image; all 130 sectors still restore.
  world.volumes.FailErrno = EIO;
  EXPECT_EQ(world.Run().Outcome, RunOutcome::Done);
  test::ExpectRestores(world.files, kImage, 0, 130);
}

TEST(CreateRun, AnEmptyImagePathEndsTheRunSilently) {
  CreateWorld world(130);
  world.options.ImagePath.clear();
  const CreateRunResult result = world.Run();
  ExpectRefusedBeforeTheFile(world, result);
  EXPECT_TRUE(world.host.errors.empty());
  EXPECT_TRUE(world.host.log.empty());
  // The empty path is caught before the volume is queried, so no query is recorded.
  EXPECT_TRUE(world.volumes.Queries().empty());
  // Only Start comes back.
  for (RunControl control : {RunControl::WriteLogFile, RunControl::ShadowCopy, RunControl::Virtual,
                             RunControl::CompressionGroup}) {
    EXPECT_FALSE(world.host.IsEnabled(control));
  }
}

TEST(CreateRun, AnExistingFileIsReplacedOnlyOnYes) {
  const std::vector<uint8_t> old(1000, 0xAB);
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    CreateWorld world(130);
    world.files.AddFile(kImage, old);
    world.host.answers = {yes};
    const CreateRunResult result = world.Run();
    ASSERT_EQ(world.host.questions,
              std::vector<std::string>{"File " + kImage + " exists. Override?"});
    if (yes) {
      EXPECT_EQ(result.Outcome, RunOutcome::Done);
      test::ExpectRestores(world.files, kImage, 0, 130);
      continue;
    }
    EXPECT_EQ(result.Outcome, RunOutcome::Refused);
    EXPECT_EQ(*world.files.FileBytes(kImage), old);
    EXPECT_EQ(world.files.OpenCount(test::kDisk), 0);
    // Answering No leaves the dialog as it was before the run, Browse included, unlike the
    // refusals from the checks.
    for (RunControl control : {RunControl::Start, RunControl::Browse, RunControl::WriteLogFile,
                               RunControl::ShadowCopy, RunControl::Virtual}) {
      EXPECT_TRUE(world.host.IsEnabled(control));
    }
  }
}

TEST(CreateRun, AnImageThatCannotBeCreatedShowsUnableToOpen) {
  CreateWorld world(130);
  world.files.FailOpen(kImage, EACCES);
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  EXPECT_FALSE(world.files.FileBytes(kImage));
  ASSERT_EQ(world.host.errors.size(), 1u);
  EXPECT_EQ(world.host.errors[0].title, "Error");
  EXPECT_EQ(world.host.errors[0].text,
            "Unable to open file " + kImage + ": " + std::strerror(EACCES));
  EXPECT_TRUE(world.host.IsEnabled(RunControl::Start));
  EXPECT_FALSE(world.host.IsEnabled(RunControl::Browse));
  EXPECT_EQ(world.files.LiveHandles(test::kDisk), 0);
}

TEST(CreateRun, AHeaderThatCannotBeWrittenIsAWriteFailure) {
  CreateWorld world(130);
  // The first write on the image file fails with ENOSPC, and the box must carry its system text.
  world.files.FileFaults(kImage).FailWriteCall = 1;
  world.files.FileFaults(kImage).WriteErrno = ENOSPC;
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  ASSERT_EQ(world.host.errors.size(), 1u);
  EXPECT_EQ(world.host.errors[0].title, "Writing Error");
  EXPECT_NE(world.host.errors[0].text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(world.files.LiveHandles(test::kDisk), 0);
}

// The source is opened before the image file is touched: a source that
// cannot be opened creates no file and leaves an existing image as it was,
// even after the user agreed to replace it.
TEST(CreateRun, ASourceThatCannotBeOpenedLeavesTheImageAlone) {
  const std::vector<uint8_t> old(1000, 0xAB);
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing image" : "no image");
    CreateWorld world(130);
    if (existing) world.files.AddFile(kImage, old);
    world.host.answers = {true};
    world.files.FailOpen(test::kDisk, ENOENT);
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    // The overwrite question comes before the source is opened, so it is asked only when the image
    // already exists.
    EXPECT_EQ(world.host.questions.size(), existing ? 1u : 0u);
    ASSERT_EQ(world.host.errors.size(), 1u);
    EXPECT_EQ(world.host.errors[0].title, "");  // the plain system box
    EXPECT_NE(world.host.errors[0].text.find(test::kDisk), std::string::npos);
    EXPECT_NE(world.host.errors[0].text.find(std::strerror(ENOENT)), std::string::npos);
    if (existing) {
      EXPECT_EQ(*world.files.FileBytes(kImage), old);
    } else {
      EXPECT_FALSE(world.files.FileBytes(kImage));
    }
    EXPECT_TRUE(world.host.IsEnabled(RunControl::Start));
    EXPECT_FALSE(world.host.IsEnabled(RunControl::Browse));
    EXPECT_FALSE(world.host.closed);
  }
}

}  // namespace
}  // namespace kvt
