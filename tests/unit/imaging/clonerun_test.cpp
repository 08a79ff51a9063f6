/*
 * Runs RunClone end to end over a fake storage, a fake locale and a RecordingHost that answers
 * questions, keeps the log and records progress, error boxes and control states. The fixture
 * builds a 300-sector source holding SectorPattern and a destination filled with kUntouched, so
 * each destination sector shows whether it was copied. Tests add faults, stops or log-file
 * options, then check the outcome, the destination bytes, the boxes and log lines, which controls
 * are enabled, and that no device handle stays open. CountingStorage wraps a storage to count
 * uncached reads by offset.
 */
#include "imaging/clonerun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "devicerun_testing.h"
#include "imaging/logfile.h"
#include "platform/fake/fake_locale.h"
#include "platform/fake/fake_storage.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

using test::RecordingHost;
using test::SectorPattern;
using test::Sectors;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kSource[] = "/dev/sdb";
constexpr char kDest[] = "/dev/sdc";
constexpr uint8_t kUntouched = 0xEE;

class CloneRunTest : public ::testing::Test {
 public:
  // A source disk of `sourceSectors` holding SectorPattern, cloned whole
  // onto a destination of `destSectors` pre-filled with kUntouched.
  void MakeDisks(int64_t sourceSectors, int64_t destSectors) {
    storage.AddDisk(kSource, sourceSectors * 512).SetBytes(0, SectorPattern(0, sourceSectors));
    storage.AddDisk(kDest, destSectors * 512)
        .SetBytes(0, std::vector<uint8_t>(destSectors * 512, kUntouched));
    options.SourcePath = kSource;
    options.SourceStart = 0;
    options.SourceEnd = sourceSectors;
    options.DestPath = kDest;
    options.DestStart = 0;
    options.DestEnd = destSectors;
    options.DestDescription = "Disk 2";
    options.LogFolder = "/logs";
  }
  // One yes is queued for the overwrite question every run asks, and Start is enabled beforehand
  // so tests can see how the run leaves it.
  void SetUp() override {
    host = RecordingHost{};
    MakeDisks(300, 300);
    host.answers = {true};
    host.enabled[RunControl::Start] = true;
    host.log = {"Source drive: Disk 1"};
  }
  RunResult Run() { return RunClone(storage, locale, host, texts, options); }
  std::vector<uint8_t> Dest(int64_t first, int64_t count) {
    return storage.Disk(kDest)->Bytes(first * 512, count * 512);
  }
  std::vector<uint8_t> Untouched(int64_t count) {
    return std::vector<uint8_t>(count * 512, kUntouched);
  }
  bool LogHas(const std::string& line) const {
    return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
  }

  fake::FakeStorage storage;
  fake::FakeLocale locale;
  RecordingHost host;
  DeviceRunTexts texts = test::EnglishRunTexts();
  CloneOptions options;
};

TEST_F(CloneRunTest, CopiesTheRangeWithProgressAndFinalLine) {
  locale.LongTimeText = "10:42:07";
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(Dest(0, 300), SectorPattern(0, 300));
  EXPECT_THAT(host.questions, ElementsAre("All data will be overwritten on Disk 2. Are you sure?"));
  // 300 sectors: two full blocks, then 44 single sectors; the bar and the
  // label keep the values of the pass before the last block.
  const std::vector<int64_t> remaining = host.Remaining();
  // Worked numbers: 300 sectors are 153600 bytes, so after the first 65536-byte block 88064 remain
  // and after the second 22528. The single sectors then count down by 512. The report that would
  // show 0 is never shown, so 2 + 43 = 45 values end at 512, and 153088 of 153600 floors to 99
  // percent.
  ASSERT_EQ(remaining.size(), 45u);
  EXPECT_EQ(remaining[0], 88064);
  EXPECT_EQ(remaining[1], 22528);
  EXPECT_EQ(remaining.back(), 512);
  EXPECT_EQ(host.Percents().back(), 99);
  EXPECT_EQ(host.reports.back().Total, 300 * 512);
  const auto& writes = storage.Disk(kDest)->Writes();
  // Two 65536-byte block writes (index 0 and 1) followed by 44 single 512-byte writes make 46.
  ASSERT_EQ(writes.size(), 46u);
  EXPECT_EQ(writes[1].Bytes, 65536);
  EXPECT_EQ(writes[2].Bytes, 512);
  EXPECT_EQ(host.log.back(), "To see the cloning result you have to restart the computer.");
  EXPECT_EQ(host.mainMemo, "10:42:07");  // the start time goes to the main page
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  EXPECT_FALSE(host.IsEnabled(RunControl::ShadowCopy));
  EXPECT_FALSE(host.closed);  // the clone dialog stays open
  EXPECT_EQ(storage.LiveHandles(kSource) + storage.LiveHandles(kDest), 0);
  // No log file is written while WriteLogFile stays unset.
  EXPECT_EQ(storage.FileBytes(CloneLogFilePath("/logs", locale.ShortDate(locale.Clock))), nullptr);
}

// A run ending within one progress interval still leaves its last figures
// on screen, not those of the interval's first block.
TEST_F(CloneRunTest, TheLastProgressHeldBackByTheIntervalIsShownAtTheEnd) {
  // With an hour-long interval only the first report and the held-back last one reach the host.
  host.interval = std::chrono::hours(1);
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  EXPECT_THAT(host.Remaining(), ElementsAre(88064, 512));
}

TEST_F(CloneRunTest, OpensSourceReadOnlyAndClaimsOnlyTheWrittenRange) {
  MakeDisks(300, 1000);
  options.DestStart = 100;
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  // The destination is opened before the source; its request claims sectors 100..400, which is
  // DestStart plus the 300 copied sectors.
  ASSERT_EQ(storage.Opens().size(), 2u);
  const fake::OpenRecord& dest = storage.Opens()[0];
  const fake::OpenRecord& source = storage.Opens()[1];
  EXPECT_EQ(dest.Path, kDest);
  EXPECT_EQ(dest.Request.access, Access::ReadWrite);
  EXPECT_EQ(dest.Request.WriteStart, 100);
  EXPECT_EQ(dest.Request.WriteEnd, 400);
  EXPECT_EQ(source.Path, kSource);
  EXPECT_EQ(source.Request.access, Access::Read);
  // A larger destination keeps everything past the copied range.
  EXPECT_EQ(Dest(0, 100), Untouched(100));
  EXPECT_EQ(Dest(100, 300), SectorPattern(0, 300));
  EXPECT_EQ(Dest(400, 600), Untouched(600));
}

TEST_F(CloneRunTest, PartitionOffsetsAreKept) {
  // A partition at source sector 63 onto one at destination sector 2048.
  MakeDisks(63 + 200, 2048 + 200);
  options.SourceStart = 63;
  options.DestStart = 2048;
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  // Byte offsets 2048 * 512 = 1048576 and 63 * 512 = 32256, so the first copied sector lands
  // exactly at the destination start.
  EXPECT_EQ(storage.Disk(kDest)->Bytes(1048576, 512), storage.Disk(kSource)->Bytes(32256, 512));
  EXPECT_EQ(Dest(2048, 200), SectorPattern(63, 200));
  EXPECT_EQ(Dest(2047, 1), Untouched(1));
}

// Runs that end before anything is written.
struct RefusalCase {
  const char* name;
  std::function<void(CloneRunTest&)> setup;
  RunOutcome outcome;
  const char* boxTitle;  // "" for the plain system-error box, nullptr for no box
  int opens;             // Open calls made
};

// Inherits the fixture so each setup lambda can change storage, options or host before the run.
class CloneRefusalTest : public CloneRunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CloneRefusalTest, LeavesTheDestinationUntouchedAndStartEnabled) {
  const RefusalCase& c = GetParam();
  c.setup(*this);
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, c.outcome);
  EXPECT_EQ(Dest(0, 300), Untouched(300));
  EXPECT_EQ(static_cast<int>(storage.Opens().size()), c.opens);
  if (c.boxTitle == nullptr) {
    EXPECT_TRUE(host.errors.empty());
  } else {
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].title, c.boxTitle);
    EXPECT_FALSE(host.errors[0].text.empty());
  }
  EXPECT_TRUE(host.IsEnabled(RunControl::Start));
  EXPECT_EQ(storage.LiveHandles(kSource) + storage.LiveHandles(kDest), 0);
  EXPECT_FALSE(LogHas(texts.CloneFinished));
}

// The open counts show the order. The size check and the question come before any open. The
// destination is opened first, and a busy range 200..250 inside the written 0..300 fails that
// open. The source is opened second.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CloneRefusalTest,
    ::testing::Values(RefusalCase{"AnsweredNo", [](CloneRunTest& t) { t.host.answers = {false}; },
                                  RunOutcome::Refused, nullptr, 0},
                      RefusalCase{"DestinationOneSectorShort",
                                  [](CloneRunTest& t) { t.options.DestEnd = 299; },
                                  RunOutcome::Refused, "Partition to small", 0},
                      RefusalCase{"DestinationCannotBeOpened",
                                  [](CloneRunTest& t) { t.storage.FailOpen(kDest, EACCES); },
                                  RunOutcome::Failed, "", 1},
                      RefusalCase{"DestinationPartitionMounted",
                                  [](CloneRunTest& t) {
                                    t.storage.Disk(kDest)->BusyRanges = {{200, 250}};
                                  },
                                  RunOutcome::Failed, "", 1},
                      RefusalCase{"SourceCannotBeOpened",
                                  [](CloneRunTest& t) { t.storage.FailOpen(kSource, ENOENT); },
                                  RunOutcome::Failed, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloneRunTest, TooSmallBoxNamesTheProblem) {
  // 299 sectors leave room for only 299 of the 300 source sectors.
  options.DestEnd = 299;
  (void)Run();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, "Destination partition to small. Select a bigger one.");
  EXPECT_FALSE(host.IsEnabled(RunControl::ShadowCopy));
}

// A failed positioning ends the copy, but says so and where.
TEST_F(CloneRunTest, PositioningFailureIsReportedWithDeviceAndSector) {
  struct Case {
    const char* device;
    int64_t sector;
  };
  // The source fails at 128, the start of the second block; the destination fails at 256, the
  // first single sector after the two blocks. Either way the first block stays copied and the
  // 44-sector tail stays untouched.
  for (const Case& c : {Case{kSource, 128}, Case{kDest, 256}}) {
    SCOPED_TRACE(c.device);
    // Rewrites both disks and the options and gives a fresh host for each case.
    SetUp();
    storage.Disk(c.device)->Faults().FailSeekOffset = c.sector * 512;
    const RunResult result = Run();

    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    ASSERT_EQ(host.errors.size(), 1u);
    const std::string& text = host.errors[0].text;
    EXPECT_EQ(host.errors[0].title, "Error");
    EXPECT_THAT(text, HasSubstr(c.device));
    EXPECT_THAT(text, HasSubstr(std::to_string(c.sector)));
    EXPECT_THAT(text, HasSubstr(std::strerror(EINVAL)));
    EXPECT_TRUE(LogHas(text));
    EXPECT_EQ(result.Message, text);
    EXPECT_FALSE(LogHas(texts.CloneFinished));
    EXPECT_TRUE(host.IsEnabled(RunControl::Start));
    EXPECT_EQ(storage.LiveHandles(kSource) + storage.LiveHandles(kDest), 0);
    EXPECT_EQ(Dest(0, 128), SectorPattern(0, 128));  // what came before stays copied
    EXPECT_EQ(Dest(256, 44), Untouched(44));
  }
}

// A source or destination that goes away mid-copy (unplugged, detached)
// ends the copy with the system's reason at once, whether the whole
// transfer or the sector-by-sector fallback meets it: the remaining
// sectors are not tried and logged one by one, and what came before stays
// copied.
TEST_F(CloneRunTest, ADeviceThatGoesAwayEndsTheCopyWithTheSystemsReason) {
  struct Case {
    const char* name;
    const char* device;
    std::vector<int64_t> badReads;
    const char* text;
  };
  // Sector 200 vanishes, yet every case names 128, the first sector of the 128-sector block that
  // holds it.
  const std::string gone =
      std::string(" at sector 128 failed, the device is no longer available: ") +
      std::strerror(ENODEV);
  for (const Case& c : {Case{"source, whole read", kSource, {}, "Reading "},
                        Case{"source, sector fallback", kSource, {130}, "Reading "},
                        Case{"destination", kDest, {}, "Writing "}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    // A bad sector at 130 sends that block to the sector-by-sector fallback, so 130 is logged as
    // bad before 200 is reached; the other cases log no bad sector.
    for (int64_t s : c.badReads) storage.Disk(kSource)->AddBadSector(s);
    storage.Disk(c.device)->Faults().VanishAtSector = 200;
    // With three retries allowed, the single expected box still shows that a vanished device is
    // not retried sector after sector.
    host.retries = 3;
    const RunResult result = Run();

    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    const std::string text = c.text + std::string(c.device) + gone;
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].text, text);
    EXPECT_TRUE(LogHas(text));
    EXPECT_TRUE(result.Message.starts_with(text)) << result.Message;
    const auto badLines = std::count_if(host.log.begin(), host.log.end(), [](const std::string& l) {
      return l.find("bad sector") != std::string::npos;
    });
    EXPECT_EQ(badLines, static_cast<long>(c.badReads.size()));
    EXPECT_EQ(Dest(0, 128), SectorPattern(0, 128));
    // For a vanishing source nothing of the second block reaches the destination, not even sectors
    // read one by one before 200.
    if (std::string(c.device) == kSource) {
      EXPECT_EQ(Dest(128, 172), Untouched(172));
    }
    EXPECT_TRUE(host.IsEnabled(RunControl::Start));
    EXPECT_EQ(storage.LiveHandles(kSource) + storage.LiveHandles(kDest), 0);
  }
}

TEST_F(CloneRunTest, BadSourceSectorCostsOnlyItself) {
  // Sector 165 lies inside the whole-block read of 128..255; only that sector is stored as zeros,
  // and the rest of the block is still copied.
  storage.Disk(kSource)->AddBadSector(128 + 37);
  const RunResult result = Run();

  std::vector<uint8_t> expected = SectorPattern(0, 300);
  std::fill_n(expected.begin() + 165 * 512, 512, uint8_t{0});
  EXPECT_EQ(Dest(0, 300), expected);
  EXPECT_EQ(
      std::count(host.log.begin(), host.log.end(), "WARNING: bad sector skippedSource Reded @:165"),
      1);
  // Never a silent success: the run is done, but its result counts the
  // sector and its log ends with a summary after the closing line.
  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(result.UnreadableSectors, 1);
  EXPECT_TRUE(host.errors.empty());
  ASSERT_GE(host.log.size(), 2u);
  EXPECT_EQ(host.log.end()[-2], texts.CloneFinished);
  EXPECT_EQ(host.log.back(), "1 unreadable sectors were stored as zeros; the log lists them");
}

// Counts the uncached reads made on one device, by byte offset.
class CountingStorage : public IStorage {
 public:
  CountingStorage(IStorage& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
  Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                        const OpenRequest& request) override {
    auto handle = inner_.Open(path, request);
    // Only handles for path_ are wrapped; failed opens and other paths are returned unchanged.
    if (!handle || path != path_) return handle;
    return std::unique_ptr<IHandle>(std::make_unique<Handle>(std::move(*handle), reads));
  }
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  Status Remove(const std::string& path) override { return inner_.Remove(path); }

  // Shared by reference with every wrapped handle, so this storage must outlive them; the keys are
  // byte offsets and the values are read counts.
  std::map<int64_t, int> reads;

 private:
  class Handle : public IHandle {
   public:
    Handle(std::unique_ptr<IHandle> inner, std::map<int64_t, int>& reads)
        : in_(std::move(inner)), reads_(reads) {}
    bool Seek(int64_t offset) override { return in_->Seek(offset); }
    int64_t Position() const override { return in_->Position(); }
    int64_t Read(void* b, int64_t n) override { return in_->Read(b, n); }
    int64_t Write(const void* b, int64_t n) override { return in_->Write(b, n); }
    bool Sync() override { return in_->Sync(); }
    // Only uncached reads are counted; every other call passes straight through.
    int64_t ReadUncached(int64_t offset, void* b, int64_t n) override {
      ++reads_[offset];
      return in_->ReadUncached(offset, b, n);
    }
    int64_t WriteUncached(int64_t offset, const void* b, int64_t n) override {
      return in_->WriteUncached(offset, b, n);
    }
    int64_t UncachedUnit() const override { return in_->UncachedUnit(); }
    int64_t Size() override { return in_->Size(); }
    SysError LastError() const override { return in_->LastError(); }
    bool QueryPartitionInfo(PARTITION_INFORMATION& o) override {
      return in_->QueryPartitionInfo(o);
    }
    bool QueryGeometry(DISK_GEOMETRY& o) override { return in_->QueryGeometry(o); }
    bool QueryLayout(REDED_LAYOUT_INFORMATION& o) override { return in_->QueryLayout(o); }

   private:
    std::unique_ptr<IHandle> in_;
    std::map<int64_t, int>& reads_;
  };

  IStorage& inner_;
  std::string path_;
};

TEST_F(CloneRunTest, BadSectorIsTriedRetriesTimesAndLoggedOnce) {
  storage.Disk(kSource)->AddBadSector(70);
  // Sector 70 sits in the first block, whose whole read counts under offset 0. The count at 35840
  // (70 * 512) therefore holds only single-sector attempts and must equal retries.
  for (int retries : {1, 3, 10}) {
    SCOPED_TRACE(retries);
    // Refilled for each run so the overwrite question gets a yes again.
    host.answers = {true};
    host.log.clear();
    host.retries = retries;
    // A new wrapper for each pass starts the counts at zero.
    CountingStorage counting(storage, kSource);
    (void)RunClone(counting, locale, host, texts, options);
    EXPECT_EQ(counting.reads[70 * 512], retries);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(),
                         "WARNING: bad sector skippedSource Reded @:70"),
              1);
  }
}

TEST_F(CloneRunTest, UnwritableSectorsAreLoggedOneByOneAndTheCopyGoesOn) {
  // Sectors 128, 200 and 255 fall in the second block, and 256 and 290 among the single sectors,
  // so both write paths must report sector by sector and in order.
  const std::vector<int64_t> bad = {128, 200, 255, 256, 290};
  storage.Disk(kDest)->Faults().BadWriteSectors = {bad.begin(), bad.end()};
  const RunResult result = Run();

  // Unwritable sectors do not stop the copy, but they make the outcome Failed while the closing
  // line stays last in the log.
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  std::vector<std::string> warnings;
  for (const std::string& line : host.log) {
    if (line.starts_with("WARNING")) warnings.push_back(line);
  }
  std::vector<std::string> expected;
  for (int64_t s : bad) {
    expected.push_back("WARNING: bad sector skippedDestination Reded @:" + std::to_string(s));
  }
  EXPECT_EQ(warnings, expected);
  const std::string summary = "5 sectors could not be written; the first is sector 128.";
  const std::string reason = "Writing to /dev/sdc failed: " + std::string(std::strerror(EIO));
  EXPECT_TRUE(LogHas(summary));
  EXPECT_TRUE(LogHas(reason));
  ASSERT_EQ(host.errors.size(), 1u);
  // One box carries the count, the first sector and the system's reason; each of these is also
  // logged.
  EXPECT_EQ(host.errors[0].text, summary + "\n" + reason);
  for (int64_t s = 0; s < 300; ++s) {
    const bool unwritable = std::find(bad.begin(), bad.end(), s) != bad.end();
    EXPECT_EQ(Dest(s, 1), unwritable ? Untouched(1) : SectorPattern(s, 1)) << "sector " << s;
  }
  EXPECT_EQ(host.log.back(), texts.CloneFinished);
}

TEST_F(CloneRunTest, FailedFlushIsAWriteFailure) {
  // A failing flush after otherwise complete writes must still end in a failure that names the
  // destination and the errno text.
  storage.Disk(kDest)->Faults().SyncErrno = EIO;
  const RunResult result = Run();
  EXPECT_EQ(result.Outcome, RunOutcome::Failed);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0].text, HasSubstr(kDest));
  EXPECT_THAT(host.errors[0].text, HasSubstr(std::strerror(EIO)));
  EXPECT_TRUE(LogHas(host.errors[0].text));
}

TEST_F(CloneRunTest, StopAfterTheThirdBlockStillWritesFinalLineAndLogFile) {
  MakeDisks(1000, 1000);
  options.WriteLogFile = true;
  locale.ShortDateText = "08.12.2026";
  // The pump sets stop once three 128-sector writes exist, so 384 sectors are copied and 616 are
  // left.
  host.onPump = [this](RecordingHost& h) {
    if (storage.Disk(kDest)->Writes().size() == 3) h.stop = true;
  };
  const RunResult result = Run();

  EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
  EXPECT_EQ(Dest(0, 384), SectorPattern(0, 384));
  EXPECT_EQ(Dest(384, 616), Untouched(616));
  EXPECT_EQ(host.log.back(), texts.CloneFinished);
  const auto* file = storage.FileBytes("/logs/NOLDAK_Zazuzuv_Log 08.12.2026.txt");
  ASSERT_NE(file, nullptr);
  // The file holds the whole log, closing line included, in EncodeLogFile's form.
  EXPECT_EQ(*file, EncodeLogFile(host.LogText()));
}

TEST_F(CloneRunTest, LogFileNameWithSlashesStaysInTheFolder) {
  options.WriteLogFile = true;
  // A short date with slashes would split the name into folders; the expected name has them
  // replaced by dashes.
  locale.ShortDateText = "12/08/26";
  ASSERT_EQ(Run().Outcome, RunOutcome::Done);
  const auto* file = storage.FileBytes("/logs/NOLDAK_Zazuzuv_Log 12-08-26.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(*file, EncodeLogFile(host.LogText()));
}

TEST_F(CloneRunTest, LogFileThatCannotBeWrittenShowsABoxButTheCopyIsDone) {
  options.WriteLogFile = true;
  locale.ShortDateText = "08.12.2026";
  storage.FailOpen("/logs/NOLDAK_Zazuzuv_Log 08.12.2026.txt", EACCES);
  const RunResult result = Run();
  // A log file that cannot be written shows an Error box but leaves the outcome Done.
  EXPECT_EQ(result.Outcome, RunOutcome::Done);
  EXPECT_EQ(Dest(0, 300), SectorPattern(0, 300));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].title, "Error");
  EXPECT_THAT(host.errors[0].text, HasSubstr(std::strerror(EACCES)));
}

TEST(CloneLogFilePath, JoinsFolderAndSafeName) {
  struct Case {
    const char* folder;
    const char* date;
    const char* path;
  };
  // An empty folder yields the bare name, and a trailing slash on the folder is not doubled.
  for (const Case& c : {
           Case{"", "08.12.2026", "NOLDAK_Zazuzuv_Log 08.12.2026.txt"},
           Case{"/home/u", "08.12.2026", "/home/u/NOLDAK_Zazuzuv_Log 08.12.2026.txt"},
           Case{"/home/u/", "12/08/26", "/home/u/NOLDAK_Zazuzuv_Log 12-08-26.txt"},
       }) {
    EXPECT_EQ(CloneLogFilePath(c.folder, c.date), c.path);
  }
}

}  // namespace
}  // namespace kvt
