/*
 * Checks the read-back pass that restore, clone and create runs perform when asked to verify:
 * after writing, the run starts a separate Verify progress phase, reads the written target or
 * image back and compares it with what was written. A fake target is set up per case to lose one
 * write, fail one read or use 4096-byte sectors. Each run must then end with the matching outcome
 * and final log line and, on failure, carry that line in its message and its last error. Further
 * tests cover unreadable source sectors, a stop during the pass, and compressed versus raw image
 * files.
 */
#include "imaging/verifywritten.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "createrun_fixture.h"
#include "devicerun_testing.h"
#include "imagefixture.h"
#include "imaging/clonerun.h"
#include "imaging/logfile.h"
#include "imaging/restorerun.h"
#include "platform/fake/fake_locale.h"
#include "platform/fake/fake_storage.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

using test::RecordingHost;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kImage[] = "/img/part.kvt";
constexpr char kSource[] = "/dev/sdb";
constexpr char kTarget[] = "/dev/sdd";
// Full blocks are 128 sectors, as the stop test's count shows: 300 = 2 × 128 + 44.
constexpr int64_t kSectors = 300;  // two full blocks and 44 one-sector blocks

// What a test does to the target before the run, and what the run must
// end with.
struct TargetCase {
  const char* name;
  int64_t droppedWrite = -1;  // device sector whose write is silently lost
  int64_t unreadable = -1;    // device sector that fails to read back
  int64_t sectorBytes = 512;  // the target's logical sector size
  RunOutcome outcome = RunOutcome::Done;
  std::string line;  // the verify pass's last log line
};

// True when any line contains part; used to show that no line reports a mismatch.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

class VerifyTest : public ::testing::TestWithParam<TargetCase> {
 protected:
  // The source holds the SourceSectors pattern and the target starts as 0xEE in every byte, so a
  // sector whose write was lost differs from both the written data and zeros. A value of -1 leaves
  // each fault off.
  void SetUp() override {
    host.answers = {true};
    storage.AddDisk(kSource, 4096 * 512).SetBytes(0, test::SourceSectors(0, 4096));
    fake::FakeDisk& target = storage.AddDisk(kTarget, 4096 * 512);
    target.SetBytes(0, std::vector<uint8_t>(4096 * 512, 0xEE));
    const TargetCase& c = GetParam();
    target.SectorBytes = c.sectorBytes;
    target.Faults().DropWriteSector = c.droppedWrite;
    if (c.unreadable >= 0) target.AddBadSector(c.unreadable);
  }

  // The verify pass began as a phase of its own: its bar starts again
  // below where the run's ended and runs to 100.
  void ExpectOwnPhase() {
    ASSERT_EQ(host.phases.size(), 1u);
    EXPECT_EQ(host.phases[0].name, "Verify");
    // progressBefore counts the progress reports made before the phase began, so percents[before]
    // is the Verify phase's first report and percents[before - 1] the last one before it.
    const size_t before = host.phases[0].progressBefore;
    ASSERT_GT(before, 0u);
    const std::vector<int> percents = host.Percents();
    ASSERT_GT(percents.size(), before);
    EXPECT_LT(percents[before], percents[before - 1]);
    EXPECT_EQ(percents.back(), 100);
  }

  void ExpectEnd(const RunResult& result) {
    const TargetCase& c = GetParam();
    EXPECT_EQ(result.Outcome, c.outcome);
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back(), c.line);
    // Only a failed run is checked for its line in the message and in the last error shown.
    if (c.outcome == RunOutcome::Failed) {
      EXPECT_THAT(result.Message, HasSubstr(c.line));
      ASSERT_FALSE(host.errors.empty());
      EXPECT_THAT(host.errors.back().text, HasSubstr(c.line));
    }
    ExpectOwnPhase();
  }

  fake::FakeStorage storage;
  RecordingHost host;
  DeviceRunTexts texts = test::EnglishRunTexts();
};

// Fault sectors are device sectors counted from the target start 2048. 2048 + 200 = 2248 lies in
// the first 256 sectors read as full blocks, and 2048 + 299 = 2347 is the last one-sector block.
// The failure line reports the device sector, not the offset.
const TargetCase kTargetCases[] = {
    {"Clean", -1, -1, 512, RunOutcome::Done,
     "Verified: all 300 sectors read back match what was written."},
    {"FourKibibyteSectors", -1, -1, 4096, RunOutcome::Done,
     "Verified: all 300 sectors read back match what was written."},
    {"DroppedWriteInAFullBlock", 2048 + 200, -1, 512, RunOutcome::Failed,
     "Verify failed: 1 sectors of /dev/sdd differ from what was written, the first is sector "
     "2248."},
    {"DroppedWriteInATailBlock", 2048 + 299, -1, 512, RunOutcome::Failed,
     "Verify failed: 1 sectors of /dev/sdd differ from what was written, the first is sector "
     "2347."},
    {"UnreadableTarget", -1, 2048 + 5, 512, RunOutcome::Failed,
     "Verify failed: 1 sectors of /dev/sdd could not be read back, the first is sector 2053."},
};

// The target starts at sector 2049, off the 4 KiB grid, so a read back of
// a 4096-byte-sector device has to widen every request.
class RestoreVerify : public VerifyTest {};

TEST_P(RestoreVerify, ReadsBackWhatTheImageHolds) {
  storage.AddFile(kImage, test::AssembleImage(test::PartitionHeader(0, kSectors), kSectors,
                                              test::SourceStreams(0, kSectors, 6)));
  // With 512-byte sectors the start is 2048, the base the table's fault sectors are counted from.
  const int64_t start = GetParam().sectorBytes == 4096 ? 2049 : 2048;
  // The target range is 1000 sectors, more than the 300 the image holds; only the 300 written are
  // verified, as the Clean line's count shows.
  RestoreOptions options{kTarget, start, start + 1000, kImage, "Disk 3", true};
  const RunResult result = RunRestore(storage, host, texts, options);
  ExpectEnd(result);
  EXPECT_EQ(host.closed, GetParam().outcome == RunOutcome::Done);
}

INSTANTIATE_TEST_SUITE_P(Targets, RestoreVerify, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CloneVerify : public VerifyTest {
 protected:
  // Copies source sectors [100, 400) to the target from 2048, or 2049 for 4096-byte sectors. The
  // pass compares against the source's data, and a log file is written to /logs.
  RunResult Clone() {
    CloneOptions options;
    options.SourcePath = kSource;
    options.SourceStart = 100;
    options.SourceEnd = 100 + kSectors;
    options.DestPath = kTarget;
    options.DestStart = GetParam().sectorBytes == 4096 ? 2049 : 2048;
    options.DestEnd = 4096;
    options.DestDescription = "Disk 3";
    options.WriteLogFile = true;
    options.LogFolder = "/logs";
    options.Verify = true;
    return RunClone(storage, locale, host, texts, options);
  }
  fake::FakeLocale locale;
};

TEST_P(CloneVerify, ReadsBackWhatTheSourceHoldsBeforeTheLogFileIsWritten) {
  const RunResult result = Clone();
  ExpectEnd(result);
  // The log file is named from the folder and the fake locale's date. Its bytes must equal the
  // whole encoded log, which ends with the verify line, so the file can only have been written
  // after the pass.
  const auto* file = storage.FileBytes(CloneLogFilePath("/logs", locale.ShortDate(locale.Now())));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(*file, EncodeLogFile(host.LogText()));
}

INSTANTIATE_TEST_SUITE_P(Targets, CloneVerify, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unreadable source sectors reach the destination as zeros; the pass
// expects exactly those zeros, so the clone ends with the lost sectors
// counted (exit 4), not with a mismatch.
TEST(CloneVerifyUnreadableSource, ZerosForUnreadableSectorsAreNoMismatch) {
  fake::FakeStorage storage;
  fake::FakeDisk& source = storage.AddDisk(kSource, 1024 * 512);
  source.SetBytes(0, test::SourceSectors(0, 1024));
  source.AddBadSector(130);
  source.AddBadSector(700);
  storage.AddDisk(kTarget, 1024 * 512).SetBytes(0, std::vector<uint8_t>(1024 * 512, 0xEE));
  RecordingHost host;
  host.answers = {true};
  fake::FakeLocale locale;
  CloneOptions options;
  options.SourcePath = kSource;
  options.SourceEnd = 1024;
  options.DestPath = kTarget;
  options.DestEnd = 1024;
  options.Verify = true;
  const RunResult result = RunClone(storage, locale, host, test::EnglishRunTexts(), options);
  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(result.UnreadableSectors, 2);
  EXPECT_THAT(host.log, Contains("Verified: all 1024 sectors read back match what was written."));
  EXPECT_FALSE(Has(host.log, "differ"));
}

TEST(RestoreVerifyStop, AStopDuringThePassEndsTheRunAsStopped) {
  fake::FakeStorage storage;
  storage.AddDisk(kTarget, 4096 * 512);
  storage.AddFile(kImage, test::AssembleImage(test::PartitionHeader(0, kSectors), kSectors,
                                              test::SourceStreams(0, kSectors, 6)));
  RecordingHost host;
  host.answers = {true};
  // Asks for a stop at every pump once a phase has begun, that is once Verify is under way; the
  // pass ends after its first 128-sector block.
  host.onPump = [](RecordingHost& h) { h.stop = !h.phases.empty(); };
  const RunResult result =
      RunRestore(storage, host, test::EnglishRunTexts(), {kTarget, 0, 4096, kImage, "Disk", true});
  EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
  EXPECT_EQ(host.log.back(),
            "Verify stopped after 128 sectors: what was written is not fully checked.");
  // A stop is not shown as an error.
  EXPECT_TRUE(host.errors.empty());
}

// A create run with Verify, into an image file that silently loses the
// write of one of its sectors or not.
struct CreateCase {
  const char* name;
  CreateCompression compression;
  // Sector of the image file, not of a device, whose write is lost; -1 for none.
  int64_t droppedFileSector;
  RunOutcome outcome;
  std::string line;  // the verify pass's last log line
};

class CreateVerify : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateVerify, ReadsTheFinishedImageBack) {
  const CreateCase& c = GetParam();
  // CreateWorld builds a create run over 300 sectors; test::kImage is its image path, not this
  // file's kImage.
  test::CreateWorld world(kSectors);
  world.options.Compression = c.compression;
  world.options.Verify = true;
  world.files.FileFaults(test::kImage).DropWriteSector = c.droppedFileSector;
  const CreateRunResult result = world.Run();
  EXPECT_EQ(result.Outcome, c.outcome);
  ASSERT_FALSE(world.host.log.empty());
  // Substring match, because a compressed failure pins only the "block 0: " prefix.
  EXPECT_THAT(world.host.log.back(), HasSubstr(c.line));
  ASSERT_EQ(world.host.phases.size(), 1u);
  EXPECT_EQ(world.host.closed, c.outcome == RunOutcome::Done);
}

// A lost write at file sector 1 breaks block 0 of the compressed image, so that pass fails when
// reading the block. In the raw image the lost sector 77 is reported as one differing sector of
// the file. Compressed and raw passes end with different success lines.
const CreateCase kCreateCases[] = {
    {"Compressed", CreateCompression::Medium, -1, RunOutcome::Done,
     "Verified: the image reads back whole and its 300 sectors are intact."},
    {"CompressedLosesAWrite", CreateCompression::Medium, 1, RunOutcome::Failed,
     "Verify failed: block 0: "},
    {"Raw", CreateCompression::Raw, -1, RunOutcome::Done,
     "Verified: all 300 sectors read back match what was written."},
    {"RawLosesAWrite", CreateCompression::Raw, 77, RunOutcome::Failed,
     "Verify failed: 1 sectors of /img/disk.kvt differ from what was written, the first is "
     "sector 77."},
};

INSTANTIATE_TEST_SUITE_P(Forms, CreateVerify, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt
