#include "imaging/restorerun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "devicerun_testing.h"
#include "imagefixture.h"
#include "imaging/imagewriter.h"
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

// A target that goes away mid-restore (unplugged, detached) ends the run
// with the system's reason at once, not with every remaining sector
// logged as unwritten; the blocks before it stay written.
TEST_F(RestoreRunTest, ATargetThatGoesAwayEndsTheRunWithTheSystemsReason) {
  UseImage(1000);
  storage.Disk(kDevice)->Faults().VanishAtSector = 2048 + 300;
  const RunResult result = Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  const std::string text =
      std::string("Writing ") + kDevice +
      " at sector 2304 failed, the device is no longer available: " + std::strerror(ENODEV);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, text);
  EXPECT_TRUE(LogHas(text));
  EXPECT_TRUE(result.Message.starts_with(text)) << result.Message;
  EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                          [](const std::string& l) { return l.find("bad sector") != l.npos; }),
            0);
  EXPECT_EQ(Target(0, 256), SourceSectors(0, 256));
  EXPECT_FALSE(host.closed);
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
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
    ::testing::Values(
        RefusalCase{"AnsweredNo", [](RestoreRunTest& t) { t.host.answers = {false}; },
                    RunOutcome::Refused, nullptr, "", false},
        RefusalCase{"ImageCannotBeOpened",
                    [](RestoreRunTest& t) { t.storage.FailOpen(kImage, EACCES); },
                    RunOutcome::Refused, "Error",
                    "Unable to open file /img/part.kvt: Permission denied", false},
        RefusalCase{"NoSuchImage", [](RestoreRunTest& t) { t.options.ImageFileName = "/img/none"; },
                    RunOutcome::Refused, "Error",
                    "Unable to open file /img/none: No such file or directory", false},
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
        RefusalCase{
            "RawFileShorterThanAHeader",
            [](RestoreRunTest& t) { t.storage.AddFile(kImage, std::vector<uint8_t>(64, 0x41)); },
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

// Only the index table is damaged and the frames lead cleanly to it: the
// blocks alone are enough, so the image is restored by its frames with one
// warning naming what is wrong in the index.
struct IndexDamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  // A part of the warning, from the intact image.
  std::function<std::string(const std::vector<uint8_t>&)> named;
};

class RestoreIndexDamageTest : public RestoreRunTest,
                               public ::testing::WithParamInterface<IndexDamageCase> {};

TEST_P(RestoreIndexDamageTest, RestoresByTheFramesWithOneWarning) {
  const IndexDamageCase& c = GetParam();
  const std::vector<uint8_t> intact = image;
  c.damage(image);
  storage.AddFile(kImage, image);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(Target(0, 300), SourceSectors(0, 300));
  EXPECT_EQ(Target(300, 700), Untouched(700));
  EXPECT_TRUE(host.errors.empty());
  std::vector<std::string> warnings;
  for (const std::string& line : host.log) {
    if (line.starts_with("WARNING")) warnings.push_back(line);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("WARNING: the index table of the image is damaged ("));
  EXPECT_THAT(warnings[0], HasSubstr(c.named(intact)));
  EXPECT_THAT(warnings[0], HasSubstr(kImage));
}

// Index entry k of an intact image: the offset where block k begins.
int64_t Entry(const std::vector<uint8_t>& image, int64_t k) {
  return test::LE64At(image, IndexOffset(image) + 8 * k);
}

std::string Named(const char* text) { return text; }

INSTANTIATE_TEST_SUITE_P(
    IndexDamage, RestoreIndexDamageTest,
    ::testing::Values(
        IndexDamageCase{"TruncatedInTheIndex", [](auto& i) { Truncate(i, i.size() - 1); },
                        [](auto&) { return Named("index table runs past the end"); }},
        IndexDamageCase{"EntryCountDisagrees",
                        [](auto& i) { PutLE64(i.data() + 56, test::LE64At(i, 56) - 8); },
                        [](auto&) { return Named("at offset 56"); }},
        IndexDamageCase{
            "FirstEntryWrong", [](auto& i) { PutLE64(i.data() + IndexOffset(i), kBlock0 + 1); },
            [](auto&) { return Named("index entry 0 holds 74, but block 0 begins at offset 73"); }},
        // The entry repeats the one before it: the warning names where
        // block 2 really begins, not the value it repeats.
        IndexDamageCase{"EntryGoesBackwards",
                        [](auto& i) {
                          const int64_t at = IndexOffset(i) + 16;
                          PutLE64(i.data() + at, test::LE64At(i, at - 8));
                        },
                        [](const auto& intact) {
                          return "index entry 2 holds " + std::to_string(Entry(intact, 1)) +
                                 ", but block 2 begins at offset " +
                                 std::to_string(Entry(intact, 2));
                        }},
        // The step to the previous entry must not be computed by overflowing.
        IndexDamageCase{"EntryMostNegative",
                        [](auto& i) {
                          PutLE64(i.data() + IndexOffset(i) + 16,
                                  std::numeric_limits<int64_t>::min());
                        },
                        [](auto&) { return Named("index entry 2 holds -9223372036854775808"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A bit flipped in the magic: the header, the index and the frames are
// still those of an image, so it is refused as a damaged image instead of
// being written as raw bytes.
TEST_F(RestoreRunTest, ImageWithADamagedMagicIsRefused) {
  image[3] ^= 0x01;
  storage.AddFile(kImage, image);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Refused);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0].text, HasSubstr("nothing has been written"));
  EXPECT_THAT(host.errors[0].text, HasSubstr("damaged compressed image"));
  EXPECT_THAT(host.errors[0].text, HasSubstr(kImage));
  EXPECT_FALSE(DeviceOpened());
}

// A run killed after it flushed blocks 0..n: the header has no index and
// StoredSectors 0. `cut` bytes of a further frame follow, as when the kill
// came in the middle of a write.
std::vector<uint8_t> KilledRunImage(const std::vector<int64_t>& blockSectors, int64_t cut) {
  fake::FakeStorage files;
  Result<ImageWriter> writer =
      ImageWriter::Create(files, kImage, test::PartitionHeader(0, 300), {});
  EXPECT_TRUE(writer.ok());
  int64_t sector = 0;
  for (int64_t n : blockSectors) {
    EXPECT_TRUE(writer->AddBlock(SourceSectors(sector, n)).ok());
    sector += n;
  }
  EXPECT_TRUE(writer->Flush().ok());
  writer->Close();
  std::vector<uint8_t> bytes = *files.FileBytes(kImage);
  std::vector<uint8_t> next(static_cast<size_t>(cut), 0x11);
  if (cut >= 8) PutLE64(next.data(), 5000);
  bytes.insert(bytes.end(), next.begin(), next.end());
  return bytes;
}

TEST_F(RestoreRunTest, IncompleteImageWritesItsWholeBlocksOnlyAfterAQuestion) {
  struct Case {
    const char* name;
    bool yes;
  };
  for (const Case& c : {Case{"Yes", true}, Case{"No", false}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    host.answers = {true, c.yes};
    // Two full blocks and two one-sector blocks, then a frame cut short.
    storage.AddFile(kImage, KilledRunImage({128, 128, 1, 1}, 100));
    const size_t opensBefore = storage.Opens().size();
    const RunResult result = Run();

    const std::string incomplete =
        "The image /img/part.kvt is incomplete: the run that made this image did not finish. "
        "4 whole blocks (258 sectors) were found.";
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[1], incomplete + "\nWrite the sectors of these blocks to the target?");
    EXPECT_TRUE(LogHas(incomplete));
    EXPECT_TRUE(host.errors.empty());
    if (c.yes) {
      EXPECT_EQ(result.Outcome, RunOutcome::Done);
      EXPECT_TRUE(result.IncompleteImage);
      EXPECT_EQ(Target(0, 258), SourceSectors(0, 258));
      EXPECT_EQ(Target(258, 742), Untouched(742));
      EXPECT_EQ(storage.Opens().back().Request.WriteEnd, 2048 + 258);
    } else {
      EXPECT_EQ(result.Outcome, RunOutcome::Refused);
      for (size_t i = opensBefore; i < storage.Opens().size(); ++i) {
        EXPECT_NE(storage.Opens()[i].Path, kDevice);
      }
      EXPECT_TRUE(host.IsEnabled(RunControl::Start));
    }
  }
}

TEST_F(RestoreRunTest, IncompleteImageWithoutAWholeBlockIsRefused) {
  storage.AddFile(kImage, KilledRunImage({}, 30));
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Refused);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0].text, HasSubstr("did not finish. 0 whole blocks (0 sectors)"));
  EXPECT_EQ(host.questions.size(), 1u);  // only the overwrite question
  EXPECT_FALSE(DeviceOpened());
}

// A raw file that happens to hold 65 where a header keeps its size, and
// even an image's header with a damaged magic whose index table does not
// match its frames, is no image: both restore as raw, byte for byte.
TEST_F(RestoreRunTest, RawFilesWithoutAConsistentImageStayRaw) {
  std::vector<uint8_t> headerLike = SourceSectors(0, 300);
  PutLE64(headerLike.data() + 8, 65);
  std::vector<uint8_t> twiceDamaged = image;
  twiceDamaged[0] ^= 0x20;
  PutLE64(twiceDamaged.data() + IndexOffset(image) + 8, 5);
  for (const auto& raw : {headerLike, twiceDamaged}) {
    SetUp();
    storage.AddFile(kImage, raw);
    ASSERT_EQ(Run().Outcome, RunOutcome::Done);
    const int64_t sectors = static_cast<int64_t>(raw.size()) / 512;
    EXPECT_EQ(Target(0, sectors), test::Sectors(raw, 0, sectors));
  }
}

TEST_F(RestoreRunTest, DamagedBlockNamesItsOffset) {
  const int64_t block1 = FrameEnd(image, kBlock0);
  image[block1 + 8 + 20] ^= 0x40;
  storage.AddFile(kImage, image);
  EXPECT_EQ(Run().Outcome, RunOutcome::Failed);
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

// Unwritable sectors at a block's start, inside a block, across a block
// boundary and in a one-sector tail block (image sectors; the partition
// starts at 2048): each is logged, the rest of the image is written.
TEST_F(RestoreRunTest, UnwritableSectorsAreLoggedOneByOneAndTheRestIsWritten) {
  const std::vector<int64_t> bad = {128, 200, 255, 256, 290};
  for (int64_t s : bad) storage.Disk(kDevice)->Faults().BadWriteSectors.insert(2048 + s);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  std::vector<std::string> expected = {"Starting..."};
  for (int64_t s : bad) expected.push_back("WARNING: bad sector skipped @:" + std::to_string(s));
  const std::string summary =
      "5 sectors could not be written; the first is sector 128.\n"
      "Writing to /dev/sdd failed: " +
      std::string(std::strerror(EIO));
  expected.push_back("5 sectors could not be written; the first is sector 128.");
  expected.push_back("Writing to /dev/sdd failed: " + std::string(std::strerror(EIO)));
  EXPECT_EQ(host.log, expected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, summary);
  EXPECT_EQ(result.Message, summary);
  EXPECT_FALSE(host.closed);  // the dialog stays open so the summary can be read
  for (int64_t s = 0; s < 300; ++s) {
    const bool unwritable = std::find(bad.begin(), bad.end(), s) != bad.end();
    EXPECT_EQ(Target(s, 1), unwritable ? Untouched(1) : SourceSectors(s, 1)) << "sector " << s;
  }
}

// The inflating workers change nothing: the same sectors written, the same
// lines, the same stop at a damaged block, with unwritable sectors before it.
TEST_F(RestoreRunTest, SameResultForAnyNumberOfThreads) {
  UseImage(1000);
  std::vector<uint8_t> damaged = image;
  int64_t frame = kBlock0;
  for (int k = 0; k < 5; ++k) frame = FrameEnd(damaged, frame);
  damaged[frame + 8 + 20] ^= 0x40;  // block 5 is damaged
  std::vector<uint8_t> firstTarget;
  std::vector<std::string> firstLog;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    // A fresh host and target; SetUp's own image gives way to the damaged one.
    SetUp();
    storage.AddFile(kImage, damaged);
    options.Threads = threads;
    for (int64_t s : {128, 200}) storage.Disk(kDevice)->Faults().BadWriteSectors.insert(2048 + s);
    EXPECT_EQ(Run().Outcome, RunOutcome::Failed);
    EXPECT_EQ(Target(640, 360), Untouched(360));  // nothing after the damaged block
    const std::vector<uint8_t> target = Target(0, 1000);
    if (threads == 1) {
      firstTarget = target;
      firstLog = host.log;
      EXPECT_TRUE(LogHas("WARNING: bad sector skipped @:128"));
      EXPECT_THAT(host.log, ::testing::Contains(HasSubstr("offset " + std::to_string(frame))));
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
