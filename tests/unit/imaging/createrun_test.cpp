// The create run from the first block to closing the dialog: what reaches
// the image, the progress it shows, its modes, stopping, bad sectors, and
// the failures of the source and of the image file.
#include "imaging/createrun.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "createrun_fixture.h"
#include "imaging/imageverify.h"
#include "imaging/imagewriter.h"
#include "imaging/logfile.h"

namespace kvt {
namespace {

using test::CreateWorld;
using test::kDisk;
using test::kImage;
using test::SourceSectors;

TEST(CreateRun, ACompleteRunStoresEverySectorAndSaysReady) {
  CreateWorld world(300, 4096);
  world.options.SourceKind = dkPartition;
  world.options.SourceStart = 2048;
  world.options.SourceEnd = 2348;
  world.options.Header = test::PartitionHeader(2048, 300);
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(result.StoredSectors, 300);
  test::ExpectRestores(world.files, kImage, 2048, 300);
  const TKVTHeader header = world.ImageHeader();
  EXPECT_EQ(header.StoredSectors, 300);
  EXPECT_EQ(header.FirstSector, 2048);
  EXPECT_EQ(header.ValidEndSector, 2348);
  EXPECT_EQ(header.PartitionStarts, std::vector<int64_t>{2048});
  EXPECT_EQ(header.IndexSize, 8 * (2 + 44 + 1));
  Result<ImageCheck> check = VerifyImage(world.files, kImage, VerifyDepth::Inflate);
  ASSERT_TRUE(check.ok()) << check.error().Message();
  EXPECT_TRUE(check->HasIndex);
  EXPECT_EQ(check->TrailingBytes, 0);
  // The source was opened for reading only, and every handle is closed.
  for (const fake::OpenRecord& open : world.files.Opens()) {
    if (open.Path == kDisk) {
      EXPECT_EQ(open.Request.access, Access::Read);
    }
  }
  EXPECT_EQ(world.files.OpenCount(kDisk), 1);
  EXPECT_EQ(world.files.LiveHandles(kDisk), 0);
  EXPECT_EQ(world.files.LiveHandles(kImage), 0);
  // The log ends with the file size and Ready, the main memo holds it all,
  // and the dialog closes with its controls enabled again.
  ASSERT_GE(world.host.log.size(), 2u);
  EXPECT_EQ(world.host.log.end()[-2],
            "File size:" + SizeText(static_cast<int64_t>(world.files.FileBytes(kImage)->size()) -
                                    73 - header.IndexSize));
  EXPECT_EQ(world.host.log.back(), "Ready");
  EXPECT_EQ(world.host.mainMemo, world.host.LogText());
  EXPECT_TRUE(world.host.closed);
  EXPECT_TRUE(world.host.errors.empty());
  for (RunControl control :
       {RunControl::Start, RunControl::ImagePath, RunControl::Browse, RunControl::WriteLogFile,
        RunControl::ShadowCopy, RunControl::Virtual, RunControl::CompressionGroup}) {
    EXPECT_TRUE(world.host.IsEnabled(control));
  }
  EXPECT_FALSE(world.host.IsEnabled(RunControl::ValidPartitions));
}

TEST(CreateRun, ProgressAndBytesRemainingAfterEachBlockButTheLast) {
  struct Case {
    int64_t sectors;
    std::vector<int64_t> remaining;  // in full when short, else first and last two
    std::vector<int> progress;
    size_t updates;
  } cases[] = {
      {128, {}, {}, 0},
      {130, {1024, 512}, {98, 99}, 2},
      {300, {88064, 22528, 1024, 512}, {42, 85, 99, 99}, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    CreateWorld world(c.sectors);
    world.host.minimised = true;
    ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
    ASSERT_EQ(world.host.reports.size(), c.updates);
    const auto ends = [](const auto& all) {
      if (all.size() <= 2) return all;
      return std::decay_t<decltype(all)>{all[0], all[1], all.end()[-2], all.end()[-1]};
    };
    EXPECT_EQ(ends(world.host.Remaining()), c.remaining);
    EXPECT_EQ(ends(world.host.Percents()), c.progress);
    std::vector<std::string> captions;
    for (int p : world.host.Percents()) captions.push_back(std::to_string(p) + " %");
    EXPECT_EQ(world.host.captions, captions);
    // Nothing was flushed yet, so the bound is the buffer's limit.
    for (const RunProgress& p : world.host.reports) {
      EXPECT_EQ(p.FileSizeBound, WriteBufferLimit);
      EXPECT_EQ(p.BufferLimit, WriteBufferLimit);
    }
  }
}

TEST(CreateRun, CaptionStaysWhileNotMinimised) {
  CreateWorld world(300);
  ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
  EXPECT_TRUE(world.host.captions.empty());
  EXPECT_FALSE(world.host.reports.empty());
}

TEST(CreateRun, TheWriteBufferReachesTheFileInFewLargeWrites) {
  // 501 stored blocks: the buffer passes its limit with the 500th block.
  const int64_t sectors = 501 * 128;
  CreateWorld world(sectors);
  world.options.Compression = CreateCompression::None;
  const CreateRunResult result = world.Run();
  ASSERT_EQ(result.Outcome, RunOutcome::Done);
  const std::vector<fake::WriteRecord>& writes = world.files.File(kImage)->Writes();
  ASSERT_EQ(writes.size(), 5u);  // header, 500 blocks, 1 block, index, header
  EXPECT_EQ(writes[0].Bytes, 65);
  EXPECT_GT(writes[1].Bytes, WriteBufferLimit);
  EXPECT_LT(writes[2].Bytes, 65536 + 100);
  EXPECT_EQ(writes[3].Bytes, 8 * 502);
  EXPECT_EQ(writes[4].Offset, 0);
  // The buffer fills, empties at the flush, and the size bound grows by
  // what was flushed.
  const std::vector<RunProgress>& reports = world.host.reports;
  ASSERT_EQ(reports.size(), 500u);
  EXPECT_EQ(Percent(reports[498].Buffered, reports[498].BufferLimit), 99);
  EXPECT_EQ(reports[499].Buffered, 0);
  EXPECT_EQ(reports.back().FileSizeBound, writes[1].Bytes + WriteBufferLimit);
  EXPECT_EQ(result.TotalWritten, writes[1].Bytes + writes[2].Bytes);
  test::ExpectRestores(world.files, kImage, 0, sectors);
}

TEST(CreateRun, CompressionLevelsMakeIndependentZlibStreams) {
  struct Case {
    CreateCompression compression;
    int level;
  } cases[] = {{CreateCompression::Low, LevelLow},
               {CreateCompression::Medium, LevelDefault},
               {CreateCompression::High, LevelHigh},
               {CreateCompression::None, LevelNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    CreateWorld world(130);
    world.options.Compression = c.compression;
    ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
    // Block 0's stream is what libdeflate makes of sectors 0 to 127 at the level.
    const std::vector<uint8_t>& file = *world.files.FileBytes(kImage);
    const std::vector<uint8_t> expected = test::DeflateStream(SourceSectors(0, 128), c.level);
    ASSERT_EQ(test::LE64At(file, 65), static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 73));
  }
}

TEST(CreateRun, VirtualAndRawForms) {
  struct Case {
    const char* what;
    CreateCompression compression;
    bool isVirtual;
  } cases[] = {
      {"virtual", CreateCompression::Medium, true},
      {"raw", CreateCompression::Raw, false},
      {"raw and virtual", CreateCompression::Raw, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateWorld world(300);
    world.options.Compression = c.compression;
    world.options.Virtual = c.isVirtual;
    world.options.Header.PartitionStartCount = 1;
    world.options.Header.PartitionStarts = {0};
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Done);
    EXPECT_EQ(world.host.log.back(), "Ready");
    const std::vector<uint8_t>& file = *world.files.FileBytes(kImage);
    if (c.compression == CreateCompression::Raw) {
      EXPECT_EQ(file, c.isVirtual ? std::vector<uint8_t>{} : SourceSectors(0, 300));
      EXPECT_EQ(result.TotalWritten, 300 * 512);
      continue;
    }
    // Header, one start and the index of the 46 blocks it would have held.
    ASSERT_EQ(file.size(), 73u + 8 * 47);
    const TKVTHeader header = world.ImageHeader();
    EXPECT_EQ(header.StoredSectors, 0);
    EXPECT_EQ(header.IndexOffset, 73);
    EXPECT_EQ(header.IndexSize, 8 * 47);
    EXPECT_EQ(test::LE64At(file, 73), 73);
    EXPECT_EQ(test::LE64At(file, 73 + 8 * 46), 73 + result.TotalWritten);
    // The log tells the size the image would have had.
    EXPECT_EQ(world.host.log.end()[-2], "File size:" + SizeText(result.TotalWritten));
  }
}

TEST(CreateRun, ALogicalDriveIsReadFromItsOwnSectorZero) {
  for (uint8_t kind : {uint8_t{dkFixedVolume}, uint8_t{dkRemovableVolume}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    CreateWorld world(300);  // the volume, opened as its own device
    world.options.SourceKind = kind;
    world.options.SourceStart = 63;  // where it lies on its disk
    world.options.SourceEnd = 363;
    world.options.Header.SourceKind = kind;
    world.options.Header.FirstSector = 63;
    world.options.Header.ValidEndSector = 363;
    world.options.Header.SectorCount = 300;
    world.options.Header.PartitionStartCount = 1;
    world.options.Header.PartitionStarts = {0};
    // Stopped after the second block: the stop sector counts from the
    // volume's start.
    world.host.onPump = [n = 0](test::RecordingHost& h) mutable {
      if (h.reports.size() == 2 && ++n == 1) h.stop = true;
    };
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
    test::ExpectRestores(world.files, kImage, 0, 256);
    const TKVTHeader header = world.ImageHeader();
    EXPECT_EQ(header.FirstSector, 0);
    EXPECT_EQ(header.ValidEndSector, 300);
    EXPECT_EQ(header.SectorCount, 300);
    EXPECT_EQ(world.host.log.back(), "Operation stopped at sector:256");
  }
}

TEST(CreateRun, StopAfterABlockAsksWhetherToDelete) {
  struct Case {
    size_t afterBlocks;
    bool deleteIt;
  } cases[] = {{1, false}, {3, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.afterBlocks << (c.deleteIt ? " Yes" : " No"));
    CreateWorld world(600);
    world.host.answers = {c.deleteIt};
    // Abort pressed once the last of those blocks is stored, with the
    // blocks after it read and compressed ahead.
    world.host.onPump = [&](test::RecordingHost& h) {
      if (h.reports.size() == c.afterBlocks) h.stop = true;
    };
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
    const int64_t stored = 128 * static_cast<int64_t>(c.afterBlocks);
    ASSERT_EQ(world.host.questions, std::vector<std::string>{"User abort. Delete image file?"});
    const std::string stoppedAt = "Operation stopped at sector:" + std::to_string(stored);
    EXPECT_EQ(world.host.log.back(), stoppedAt);
    EXPECT_FALSE(world.LogHas("Ready"));
    EXPECT_TRUE(world.host.closed);
    if (c.deleteIt) {
      EXPECT_FALSE(world.files.FileBytes(kImage));
      EXPECT_TRUE(world.LogHas("User abort. Image file deleted"));
      continue;
    }
    test::ExpectRestores(world.files, kImage, 0, stored);
    Result<ImageCheck> check = VerifyImage(world.files, kImage, VerifyDepth::Inflate);
    ASSERT_TRUE(check.ok()) << check.error().Message();
    EXPECT_TRUE(check->HasIndex);
  }
}

// The sectors of 0..n with the listed ones zeroed.
std::vector<uint8_t> WithZeros(int64_t n, std::initializer_list<int64_t> zeroed) {
  std::vector<uint8_t> bytes = SourceSectors(0, n);
  for (int64_t s : zeroed) std::fill_n(bytes.begin() + s * 512, 512, 0);
  return bytes;
}

TEST(CreateRun, BadSectorsCostOnlyThemselves) {
  struct Case {
    const char* what;
    std::vector<int64_t> bad;
  } cases[] = {
      // The whole read stops short before sector 100 (as Linux does); the
      // rest of the block must still be read.
      {"in the middle of a block", {100}},
      {"at the start of a block", {128}},
      {"a run crossing a block boundary", {126, 127, 128, 129}},
      {"in a one-sector block", {257}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateWorld world(260);
    for (int64_t s : c.bad) world.Disk().AddBadSector(s);
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Done);
    EXPECT_EQ(result.UnreadableSectors, static_cast<int64_t>(c.bad.size()));
    std::vector<uint8_t> expected = SourceSectors(0, 260);
    std::vector<std::string> warnings;
    for (int64_t s : c.bad) {
      std::fill_n(expected.begin() + s * 512, 512, 0);
      warnings.push_back("WARNING: bad sector skipped @:" + std::to_string(s));
    }
    EXPECT_EQ(world.ImageData(), expected);
    std::vector<std::string> logged;
    for (const std::string& line : world.host.log) {
      if (line.starts_with("WARNING")) logged.push_back(line);
    }
    EXPECT_EQ(logged, warnings);
    EXPECT_EQ(world.ImageHeader().StoredSectors, 260);
    // Ready stays; a summary of the sectors stored as zeros ends the log.
    ASSERT_GE(world.host.log.size(), 2u);
    EXPECT_EQ(world.host.log.end()[-2], "Ready");
    EXPECT_EQ(world.host.log.back(),
              std::to_string(c.bad.size()) +
                  " unreadable sectors were stored as zeros; the log lists them");
    EXPECT_TRUE(world.host.errors.empty());
  }
}

// The pipeline's worker count changes nothing: not a byte of the image, not
// a line of the log, even with fallbacks and short reads in between.
TEST(CreateRun, SameImageAndLogForAnyNumberOfThreads) {
  for (CreateCompression compression : {CreateCompression::Medium, CreateCompression::Raw}) {
    std::vector<uint8_t> firstImage;
    std::vector<std::string> firstLog;
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(compression) << " threads " << threads);
      CreateWorld world(700);
      world.options.Compression = compression;
      world.options.Threads = threads;
      for (int64_t s : {100, 300, 301, 650}) world.Disk().AddBadSector(s);
      world.storage.script.shortReads[2 * 65536] = 1000;
      const CreateRunResult result = world.Run();
      ASSERT_EQ(result.Outcome, RunOutcome::Done);
      EXPECT_EQ(result.UnreadableSectors, 4);
      const std::vector<uint8_t> image = *world.files.FileBytes(kImage);
      if (threads == 1) {
        firstImage = image;
        firstLog = world.host.log;
        EXPECT_EQ(world.LogCount("WARNING"), 4);
        continue;
      }
      EXPECT_EQ(image, firstImage);
      EXPECT_EQ(world.host.log, firstLog);
    }
  }
}

TEST(CreateRun, ShortWholeReadsAreCompletedSectorBySector) {
  struct Case {
    const char* what;
    int64_t delivered;  // bytes the whole read of block 0 delivers
    int error;
  } cases[] = {
      {"nothing, with an error", 0, EIO},
      {"half a sector, no error", 1000, 0},
      {"all but the last sector, with an error", 127 * 512, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateWorld world(130);
    world.storage.script.shortReads[0] = c.delivered;
    world.storage.script.shortReadErrno = c.error;
    ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
    test::ExpectRestores(world.files, kImage, 0, 130);
    EXPECT_EQ(world.LogCount("WARNING"), 0);
    // Exactly the sectors the whole read missed were read one by one.
    const int64_t firstMissing = c.delivered / 512;
    EXPECT_EQ(world.storage.script.uncachedReads.size(), static_cast<size_t>(128 - firstMissing));
    EXPECT_EQ(world.storage.script.uncachedReads.begin()->first, firstMissing * 512);
  }
}

TEST(CreateRun, RetriesAreHonouredAndAFailingSectorLoggedOnce) {
  for (int retries : {1, 3, 10}) {
    SCOPED_TRACE(retries);
    CreateWorld world(130);
    world.Disk().AddBadSector(5);
    world.host.retries = retries;
    ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
    EXPECT_EQ(world.storage.script.uncachedReads[5 * 512], retries);
    EXPECT_EQ(world.storage.script.uncachedReads[6 * 512], 1);
    EXPECT_EQ(world.LogCount("WARNING: bad sector skipped @:5"), 1);
    EXPECT_EQ(world.ImageData(), WithZeros(130, {5}));
  }
}

// A positioning failure inside the loop: reported with device and sector,
// and the blocks read so far are kept in a valid image.
TEST(CreateRun, APositioningFailureKeepsWhatWasRead) {
  CreateWorld world(600);
  world.Disk().Faults().FailSeekOffset = 3 * 65536;
  world.Disk().Faults().SeekErrno = EIO;
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  const std::string text = "Positioning " + kDisk + " at sector 384 failed: " + std::strerror(EIO);
  ASSERT_EQ(world.host.errors.size(), 1u);
  EXPECT_EQ(world.host.errors[0].title, "Error");
  EXPECT_EQ(world.host.errors[0].text, text);
  EXPECT_TRUE(world.LogHas(text));
  EXPECT_EQ(result.StoredSectors, 384);
  test::ExpectRestores(world.files, kImage, 0, 384);
  Result<ImageCheck> check = VerifyImage(world.files, kImage, VerifyDepth::Inflate);
  ASSERT_TRUE(check.ok()) << check.error().Message();
  EXPECT_TRUE(check->HasIndex);
  EXPECT_TRUE(world.LogHas(
      "The image file holds the first 384 sectors of the source and can be restored up to there."));
  EXPECT_EQ(world.host.log.back(), "Operation stopped at sector:384");
  EXPECT_FALSE(world.LogHas("Ready"));
  EXPECT_TRUE(world.host.questions.empty());
  // The dialog stays open with its controls back, and the memo has the log.
  EXPECT_FALSE(world.host.closed);
  EXPECT_TRUE(world.host.IsEnabled(RunControl::Start));
  EXPECT_EQ(world.host.mainMemo, world.host.LogText());
  EXPECT_EQ(world.files.LiveHandles(kDisk), 0);
}

// A source that goes away mid-run (unplugged, detached) ends the run with
// the system's reason at once, whether the whole read or the sector-by-sector
// fallback meets it: no retries, no bad-sector line for each remaining
// sector, and the blocks before it stay a valid, restorable image.
TEST(CreateRun, ASourceThatGoesAwayEndsTheRunWithTheSystemsReason) {
  struct Case {
    const char* name;
    std::vector<int64_t> bad;
  };
  for (const Case& c : {Case{"whole read", {}}, Case{"sector fallback", {260}}}) {
    SCOPED_TRACE(c.name);
    CreateWorld world(600);
    for (int64_t s : c.bad) world.Disk().AddBadSector(s);
    world.Disk().Faults().VanishAtSector = 300;
    world.host.retries = 3;
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    const std::string text =
        "Reading " + kDisk +
        " at sector 256 failed, the device is no longer available: " + std::strerror(ENODEV);
    ASSERT_EQ(world.host.errors.size(), 1u);
    EXPECT_EQ(world.host.errors[0].text, text);
    EXPECT_TRUE(world.LogHas(text));
    const auto badLines = std::count_if(
        world.host.log.begin(), world.host.log.end(),
        [](const std::string& l) { return l.find("bad sector") != std::string::npos; });
    EXPECT_EQ(badLines, static_cast<long>(c.bad.size()));
    EXPECT_EQ(result.StoredSectors, 256);
    test::ExpectRestores(world.files, kImage, 0, 256);
    Result<ImageCheck> check = VerifyImage(world.files, kImage, VerifyDepth::Inflate);
    ASSERT_TRUE(check.ok()) << check.error().Message();
    EXPECT_EQ(world.host.log.back(), "Operation stopped at sector:256");
    EXPECT_TRUE(world.host.IsEnabled(RunControl::Start));
    EXPECT_EQ(world.files.LiveHandles(kDisk), 0);
  }
}

// Image file write failures: the run stops, names the system's reason, and
// the header counts only blocks that reached the file.
TEST(CreateRun, AFailedImageWriteLeavesAnHonestImage) {
  const int64_t big = 501 * 128;  // flushes once inside the loop at level 0
  struct Case {
    const char* what;
    int64_t sectors;
    int failWriteCall;  // 0: none
    int64_t sizeLimit;  // -1: none
    int syncErrno;
    int64_t stored;  // what the image then holds, -1 when unreadable
    std::string reason;
  } cases[] = {
      {"disk full inside the loop", big, 0, 20'000'000, 0, 305 * 128, std::strerror(ENOSPC)},
      {"I/O error on the final flush", 300, 2, -1, 0, 0, std::strerror(EIO)},
      {"disk full on the final flush", 300, 0, 73 + 2 * (65536 + 100), 0, 256,
       std::strerror(ENOSPC)},
      {"index table not written", 300, 3, -1, 0, 300, std::strerror(EIO)},
      {"header not rewritten", 300, 4, -1, 0, 0, std::strerror(EIO)},
      {"flush to the medium fails", 300, 0, -1, EIO, 300, std::strerror(EIO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateWorld world(c.sectors);
    world.options.Compression = CreateCompression::None;
    fake::FaultScript& faults = world.files.FileFaults(kImage);
    faults.FailWriteCall = c.failWriteCall;
    faults.SizeLimit = c.sizeLimit;
    faults.SyncErrno = c.syncErrno;
    const CreateRunResult result = world.Run();
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    ASSERT_EQ(world.host.errors.size(), 1u);
    EXPECT_EQ(world.host.errors[0].title, "Writing Error");
    const std::string text = "Writing the image file " + kImage + " failed: " + c.reason;
    EXPECT_EQ(world.host.errors[0].text, text);
    EXPECT_TRUE(world.LogHas(text));
    EXPECT_FALSE(world.LogHas("Ready"));
    EXPECT_FALSE(world.host.closed);
    EXPECT_EQ(result.StoredSectors, c.stored);
    test::ExpectRestores(world.files, kImage, 0, c.stored);
    EXPECT_TRUE(world.LogHas("The image file holds the first " + std::to_string(c.stored) +
                             " sectors of the source and can be restored up to there."));
    // The stop line names the first sector the image does not hold.
    EXPECT_EQ(result.StopSector, c.stored);
    EXPECT_EQ(world.host.log.back(), "Operation stopped at sector:" + std::to_string(c.stored));
  }
}

TEST(CreateRun, ARawImageWriteFailureCountsTheBytesOnFile) {
  CreateWorld world(300);
  world.options.Compression = CreateCompression::Raw;
  world.files.FileFaults(kImage).SizeLimit = 200 * 512 + 100;
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  EXPECT_EQ(result.StoredSectors, 200);
  EXPECT_TRUE(world.LogHas(
      "The image file holds the first 200 sectors of the source and can be restored up to there."));
}

TEST(CreateRun, ABlockThatCannotBeCompressedEndsTheImageBeforeIt) {
  CreateWorld world(600);
  // The third block (sector 256) fails, whichever worker compresses it.
  const CreateRunResult result =
      world.Run([&](std::span<const uint8_t> block, std::vector<uint8_t>& out) -> Result<int64_t> {
        if (GetLE64(block.data()) == 256) {
          return Error{"deflate failed", "", -1, {ENOMEM, "out of memory"}};
        }
        return CompressBlock(LevelLow, block, out);
      });
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  EXPECT_TRUE(world.LogHas("WARNING: bad sector skipped @:256"));
  const std::string text =
      "The block at sector 256 could not be compressed; the image ends before it.";
  ASSERT_EQ(world.host.errors.size(), 1u);
  EXPECT_EQ(world.host.errors[0].text, text);
  test::ExpectRestores(world.files, kImage, 0, 256);
  EXPECT_FALSE(world.LogHas("Ready"));
}

TEST(CreateRun, LogFileBesideTheImage) {
  CreateWorld world(130);
  world.options.WriteLogFile = true;
  world.host.Log("Source drive:: disk");  // a line the dialog wrote before Start
  const CreateRunResult result = world.Run();
  ASSERT_EQ(result.Outcome, RunOutcome::Done);
  const std::vector<uint8_t>* log = world.files.FileBytes(kImage + ".log");
  ASSERT_TRUE(log);
  // FF FE, then "S\0o\0..." and CR LF between the lines, none after the last.
  std::string expected = "\xFF\xFE";
  const std::string text =
      "Source drive:: disk\r\nFile size:" + SizeText(result.TotalWritten) + "\r\nReady";
  for (char ch : text) expected += std::string{ch, '\0'};
  EXPECT_EQ(std::string(log->begin(), log->end()), expected);
}

TEST(CreateRun, NoLogFileUnlessAsked) {
  CreateWorld world(130);
  ASSERT_EQ(world.Run().Outcome, RunOutcome::Done);
  EXPECT_FALSE(world.files.FileBytes(kImage + ".log"));
}

TEST(CreateRun, AFailedLogFileIsShown) {
  CreateWorld world(130);
  world.options.WriteLogFile = true;
  world.files.FailOpen(kImage + ".log", EROFS);
  EXPECT_EQ(world.Run().Outcome, RunOutcome::Done);
  ASSERT_EQ(world.host.errors.size(), 1u);
  EXPECT_NE(world.host.errors[0].text.find(kImage + ".log"), std::string::npos);
  EXPECT_NE(world.host.errors[0].text.find(std::strerror(EROFS)), std::string::npos);
}

}  // namespace
}  // namespace kvt
