#include "imaging/restorerun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "devicerun_testing.h"
#include "imagefixture.h"
#include "platform/fake/fake_storage.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

using test::RecordingHost;
using test::SourceSectors;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kImage[] = "/img/part.kvt";
constexpr char kDevice[] = "/dev/sdd";
constexpr uint8_t kUntouched = 0xEE;
constexpr int64_t kDiskSectors = 4096;

class RestoreRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    host = RecordingHost{};
    host.answers = {true};
    host.enabled[RunControl::Start] = true;
    storage.AddDisk(kDevice, kDiskSectors * 512)
        .SetBytes(0, std::vector<uint8_t>(kDiskSectors * 512, kUntouched));
    options = {kDevice, 2048, 2048 + 1000, kImage, "Disk 3; Partition: 1"};
    UseImage(300);
  }
  // A compressed image of `sectors` sectors of SourceSectors(0, ...).
  void UseImage(int64_t sectors, uint32_t startCount = 1) {
    TKVTHeader h = test::PartitionHeader(2048, sectors);
    if (startCount == 0) {
      h.PartitionStartCount = 0;
      h.PartitionStarts.clear();
    }
    image = test::AssembleImage(h, sectors, test::SourceStreams(0, sectors, 6));
    storage.AddFile(kImage, image);
  }
  RunResult Run() { return RunRestore(storage, host, texts, options); }
  // Device sectors counted from the target's start.
  std::vector<uint8_t> Target(int64_t first, int64_t count) {
    return storage.Disk(kDevice)->Bytes((2048 + first) * 512, count * 512);
  }
  std::vector<uint8_t> Untouched(int64_t count) {
    return std::vector<uint8_t>(count * 512, kUntouched);
  }
  bool DeviceOpened() const {
    for (const auto& open : storage.Opens()) {
      if (open.Path == kDevice) return true;
    }
    return false;
  }
  bool LogHas(const std::string& line) const {
    return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
  }

  fake::FakeStorage storage;
  RecordingHost host;
  DeviceRunTexts texts = test::EnglishRunTexts();
  RestoreOptions options;
  std::vector<uint8_t> image;
};

TEST_F(RestoreRunTest, WritesTheImageIntoThePartition) {
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_THAT(host.questions,
              ElementsAre("All data will be overwritten on Disk 3; Partition: 1. Are you sure?"));
  // Image sector 0 lands at byte 1,048,576 of the drive.
  EXPECT_EQ(storage.Disk(kDevice)->Bytes(1048576, 512), SourceSectors(0, 1));
  EXPECT_EQ(Target(0, 300), SourceSectors(0, 300));
  EXPECT_EQ(Target(300, 700), Untouched(700));
  EXPECT_EQ(storage.Disk(kDevice)->Bytes(0, 2048 * 512), Untouched(2048));
  // Two full blocks, then 44 single sectors; the bar after the first two.
  const auto& writes = storage.Disk(kDevice)->Writes();
  ASSERT_EQ(writes.size(), 46u);
  EXPECT_EQ(writes[1].Bytes, 65536);
  EXPECT_EQ(writes[2].Bytes, 512);
  const std::vector<int> bar = host.Percents();
  ASSERT_EQ(bar.size(), 45u);
  EXPECT_EQ(bar[0], 42);
  EXPECT_EQ(bar[1], 85);
  EXPECT_EQ(host.log, std::vector<std::string>{"Starting..."});
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.closed);
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  EXPECT_EQ(storage.LiveHandles(kDevice) + storage.LiveHandles(kImage), 0);
}

TEST_F(RestoreRunTest, ClaimsExactlyTheRangeItWrites) {
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  const fake::OpenRecord& device = storage.Opens().back();
  EXPECT_EQ(device.Path, kDevice);
  EXPECT_EQ(device.Request.access, Access::ReadWrite);
  EXPECT_EQ(device.Request.WriteStart, 2048);
  EXPECT_EQ(device.Request.WriteEnd, 2048 + 300);
}

TEST_F(RestoreRunTest, CaptionFollowsTheBarWhileMinimised) {
  host.minimised = true;
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  ASSERT_GE(host.captions.size(), 2u);
  EXPECT_EQ(host.captions[0], "42 %");
  EXPECT_EQ(host.captions[1], "85 %");
}

TEST_F(RestoreRunTest, RawFileRestoresItsWholeSectorsOnly) {
  std::vector<uint8_t> raw = SourceSectors(0, 1954);
  raw.resize(1000000);
  storage.AddFile(kImage, raw);
  options.TargetEnd = 2048 + 1953;  // exactly the whole sectors
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  EXPECT_EQ(Target(0, 1953), SourceSectors(0, 1953));
  EXPECT_EQ(Target(1953, 1), Untouched(1));  // the trailing 64 bytes are never written
}

TEST_F(RestoreRunTest, ImageShapes) {
  struct Case {
    const char* name;
    int64_t sectors;
    uint32_t startCount;
    size_t progressUpdates;
  };
  for (const Case& c :
       {Case{"one full block", 128, 1, 0}, Case{"no partition starts", 130, 0, 2}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    UseImage(c.sectors, c.startCount);
    EXPECT_EQ(Run().Outcome, RunOutcome::Done);
    EXPECT_EQ(Target(0, c.sectors), SourceSectors(0, c.sectors));
    EXPECT_EQ(Target(c.sectors, 1), Untouched(1));
    EXPECT_EQ(host.reports.size(), c.progressUpdates);
    EXPECT_TRUE(host.closed);
  }
}

TEST_F(RestoreRunTest, StopAfterTheThirdBlockWritesExactly384Sectors) {
  UseImage(1000);
  host.onPump = [this](RecordingHost& h) {
    if (storage.Disk(kDevice)->Writes().size() == 3) h.stop = true;
  };
  EXPECT_EQ(Run().Outcome, RunOutcome::Stopped);
  EXPECT_EQ(Target(0, 384), SourceSectors(0, 384));
  EXPECT_EQ(Target(384, 616), Untouched(616));
  EXPECT_TRUE(host.closed);
}

// Runs that end before the device is written.
struct RefusalCase {
  const char* name;
  std::function<void(RestoreRunTest&)> setup;
  RunOutcome outcome;
  const char* boxTitle;  // "" for the plain system-error box, nullptr for none
  const char* boxText;   // a part of the box's text
  bool deviceOpened;
};

class RestoreRefusalTest : public RestoreRunTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RestoreRefusalTest, LeavesTheTargetUntouched) {
  const RefusalCase& c = GetParam();
  c.setup(*this);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, c.outcome);
  EXPECT_EQ(storage.Disk(kDevice)->Bytes(0, kDiskSectors * 512), Untouched(kDiskSectors));
  EXPECT_TRUE(storage.Disk(kDevice)->Writes().empty());
  EXPECT_EQ(DeviceOpened(), c.deviceOpened);
  if (c.boxTitle == nullptr) {
    EXPECT_TRUE(host.errors.empty());
  } else {
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].title, c.boxTitle);
    EXPECT_THAT(host.errors[0].text, HasSubstr(c.boxText));
  }
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  EXPECT_FALSE(host.closed);
  EXPECT_EQ(storage.LiveHandles(kDevice) + storage.LiveHandles(kImage), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RestoreRefusalTest,
    ::testing::Values(RefusalCase{"AnsweredNo", [](RestoreRunTest& t) { t.host.answers = {false}; },
                                  RunOutcome::Refused, nullptr, "", false},
                      RefusalCase{"ImageCannotBeOpened",
                                  [](RestoreRunTest& t) { t.storage.FailOpen(kImage, EACCES); },
                                  RunOutcome::Refused, "Error", "Unable to open file", false},
                      RefusalCase{"NoSuchImage",
                                  [](RestoreRunTest& t) { t.options.ImageFileName = "/img/none"; },
                                  RunOutcome::Refused, "Error", "Unable to open file", false},
                      RefusalCase{"TargetOneSectorShort",
                                  [](RestoreRunTest& t) { t.options.TargetEnd = 2048 + 299; },
                                  RunOutcome::Refused, "Partition to small",
                                  "Destination partition to small. Select a bigger one.", false},
                      RefusalCase{"DeviceCannotBeOpened",
                                  [](RestoreRunTest& t) { t.storage.FailOpen(kDevice, EACCES); },
                                  RunOutcome::Failed, "", "Permission denied", true},
                      RefusalCase{"PartitionMounted",
                                  [](RestoreRunTest& t) {
                                    t.storage.Disk(kDevice)->BusyRanges = {{2048, 3048}};
                                  },
                                  RunOutcome::Failed, "", "Device or resource busy", true},
                      RefusalCase{"RawFileShorterThanAHeader",
                                  [](RestoreRunTest& t) {
                                    t.storage.AddFile(kImage, std::vector<uint8_t>(64, 0x41));
                                  },
                                  RunOutcome::Refused, "Error", "too short", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreRunTest, TargetExactlyAsLongAsTheImageIsAccepted) {
  options.TargetEnd = 2048 + 300;
  EXPECT_EQ(Run().Outcome, RunOutcome::Done);
  EXPECT_EQ(Target(0, 300), SourceSectors(0, 300));
}

// Damaged images: refused before the device is opened when the header,
// the start list or the index shows it; otherwise the run stops at the
// damaged block, naming its offset, with the blocks before it written.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  bool refused;
  const char* where;  // a part of the message: the offset or the fault
};

class RestoreDamageTest : public RestoreRunTest,
                          public ::testing::WithParamInterface<DamageCase> {};

// Offsets in the 300-sector image: header 65, one start, block 0 at 73.
constexpr int64_t kBlock0 = 73;
int64_t FrameEnd(const std::vector<uint8_t>& image, int64_t frame) {
  return frame + 8 + test::LE64At(image, frame);
}
int64_t IndexOffset(const std::vector<uint8_t>& image) { return test::LE64At(image, 48); }
void Truncate(std::vector<uint8_t>& image, int64_t size) { image.resize(size); }
void DropIndex(std::vector<uint8_t>& image) {
  const int64_t at = IndexOffset(image);
  image.resize(at);
  PutLE64(image.data() + 48, 0);
  PutLE64(image.data() + 56, 0);
}

TEST_P(RestoreDamageTest, IsRefusedOrStopsWithTheOffset) {
  const DamageCase& c = GetParam();
  c.damage(image);
  storage.AddFile(kImage, image);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, c.refused ? RunOutcome::Refused : RunOutcome::Failed);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].title, "Error");
  EXPECT_THAT(host.errors[0].text, HasSubstr(c.where));
  EXPECT_THAT(host.errors[0].text, HasSubstr(kImage));
  EXPECT_TRUE(LogHas(host.errors[0].text));
  EXPECT_EQ(result.Message, host.errors[0].text);
  EXPECT_FALSE(host.closed);
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  if (c.refused) {
    EXPECT_THAT(host.errors[0].text, HasSubstr("nothing has been written"));
    EXPECT_FALSE(DeviceOpened());
    EXPECT_EQ(storage.Disk(kDevice)->Bytes(0, kDiskSectors * 512), Untouched(kDiskSectors));
  } else {
    EXPECT_EQ(Target(0, 128), SourceSectors(0, 128));
    EXPECT_EQ(Target(128, 872), Untouched(872));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, RestoreDamageTest,
    ::testing::Values(
        DamageCase{"TruncatedInTheHeader", [](auto& i) { Truncate(i, 40); }, true, "offset 0"},
        DamageCase{"TruncatedInTheStartList", [](auto& i) { Truncate(i, 70); }, true, "offset 65"},
        DamageCase{"TruncatedInTheFirstBlock", [](auto& i) { Truncate(i, kBlock0 + 100); }, true,
                   "offset 73"},
        DamageCase{"TruncatedInTheIndex", [](auto& i) { Truncate(i, i.size() - 1); }, true,
                   "index table runs past the end"},
        DamageCase{"TruncatedWithoutIndex",
                   [](auto& i) {
                     DropIndex(i);
                     Truncate(i, FrameEnd(i, kBlock0) + 20);
                   },
                   true, "runs past the end"},
        DamageCase{"HugeLengthWithoutIndex",
                   [](auto& i) {
                     DropIndex(i);
                     PutLE64(i.data() + FrameEnd(i, kBlock0), int64_t{1} << 40);
                   },
                   true, "invalid length"},
        DamageCase{"IndexEntryCountDisagrees",
                   [](auto& i) { PutLE64(i.data() + 56, test::LE64At(i, 56) - 8); }, true,
                   "offset 56"},
        DamageCase{"IndexFirstEntryWrong",
                   [](auto& i) { PutLE64(i.data() + IndexOffset(i), kBlock0 + 1); }, true,
                   "index entry"},
        DamageCase{"IndexEntryGoesBackwards",
                   [](auto& i) {
                     const int64_t at = IndexOffset(i) + 16;
                     PutLE64(i.data() + at, test::LE64At(i, at - 8));
                   },
                   true, "index entry"},
        // The step to the previous entry must not be computed by overflowing.
        DamageCase{"IndexEntryMostNegative",
                   [](auto& i) {
                     PutLE64(i.data() + IndexOffset(i) + 16, std::numeric_limits<int64_t>::min());
                   },
                   true, "index entry"},
        DamageCase{"IndexOffsetPastTheEnd",
                   [](auto& i) { PutLE64(i.data() + 48, static_cast<int64_t>(i.size())); }, true,
                   "past the end"},
        // Found only when the block is read: the blocks before it are written.
        DamageCase{"HugeLengthWithIndex",
                   [](auto& i) { PutLE64(i.data() + FrameEnd(i, kBlock0), int64_t{1} << 40); },
                   false, "invalid length"},
        DamageCase{"FlippedByteInABlock", [](auto& i) { i[FrameEnd(i, kBlock0) + 8 + 20] ^= 0x40; },
                   false, "block 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreRunTest, DamagedBlockNamesItsOffset) {
  const int64_t block1 = FrameEnd(image, kBlock0);
  image[block1 + 8 + 20] ^= 0x40;
  storage.AddFile(kImage, image);
  (void)Run();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0].text, HasSubstr("offset " + std::to_string(block1)));
}

TEST_F(RestoreRunTest, PositioningFailureIsReported) {
  storage.Disk(kDevice)->Faults().FailSeekOffset = (2048 + 128) * 512;
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  ASSERT_EQ(host.errors.size(), 1u);
  const std::string& text = host.errors[0].text;
  EXPECT_THAT(text, HasSubstr(kDevice));
  EXPECT_THAT(text, HasSubstr("2176"));
  EXPECT_THAT(text, HasSubstr(std::strerror(EINVAL)));
  EXPECT_TRUE(LogHas(text));
  EXPECT_FALSE(host.closed);
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  EXPECT_EQ(Target(0, 128), SourceSectors(0, 128));
  EXPECT_EQ(Target(128, 172), Untouched(172));
  EXPECT_EQ(storage.LiveHandles(kDevice) + storage.LiveHandles(kImage), 0);
}

TEST_F(RestoreRunTest, FailedWritesEndWithAVisibleSummary) {
  auto& faults = storage.Disk(kDevice)->Faults();
  faults.FailWriteCall = 2;             // the second full block
  faults.FailWriteSector = 2048 + 290;  // one single-sector block
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  EXPECT_TRUE(LogHas("WARNING: bad sector skipped @:128"));
  EXPECT_TRUE(LogHas("WARNING: bad sector skipped @:290"));
  const std::string summary = "129 sectors could not be written; the first is sector 128.";
  EXPECT_TRUE(LogHas(summary));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, summary);
  EXPECT_EQ(result.Message, summary);
  EXPECT_FALSE(host.closed);  // the dialog stays open so the summary can be read
  EXPECT_EQ(Target(256, 34), SourceSectors(256, 34));  // the run went on
  EXPECT_EQ(Target(291, 9), SourceSectors(291, 9));
}

// The inflating workers change nothing: the same sectors written, the same
// lines, the same stop at a damaged block, with writes failing before it.
TEST_F(RestoreRunTest, SameResultForAnyNumberOfThreads) {
  UseImage(1000);
  int64_t frame = kBlock0;
  for (int k = 0; k < 5; ++k) frame = FrameEnd(image, frame);
  image[frame + 8 + 20] ^= 0x40;  // block 5 is damaged
  std::vector<uint8_t> firstTarget;
  std::vector<std::string> firstLog;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    SetUp();
    storage.AddFile(kImage, image);
    options.Threads = threads;
    storage.Disk(kDevice)->Faults().FailWriteCall = 2;
    EXPECT_EQ(Run().Outcome, RunOutcome::Failed);
    EXPECT_EQ(Target(640, 360), Untouched(360));  // nothing after the damaged block
    const std::vector<uint8_t> target = Target(0, 1000);
    if (threads == 1) {
      firstTarget = target;
      firstLog = host.log;
      EXPECT_TRUE(LogHas("WARNING: bad sector skipped @:128"));
      continue;
    }
    EXPECT_EQ(target, firstTarget);
    EXPECT_EQ(host.log, firstLog);
  }
}

TEST_F(RestoreRunTest, FailedFlushIsAWriteFailure) {
  storage.Disk(kDevice)->Faults().SyncErrno = EIO;
  const RunResult result = Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0].text, HasSubstr(kDevice));
  EXPECT_THAT(host.errors[0].text, HasSubstr(std::strerror(EIO)));
  EXPECT_FALSE(host.closed);
}

}  // namespace
}  // namespace kvt
