// A run that would write onto what it reads is refused before anything is
// opened for writing, in every run, with the same text naming both paths.
#include "imaging/selfwrite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "createrun_fixture.h"
#include "devicerun_testing.h"
#include "imaging/clonerun.h"
#include "imaging/restorerun.h"
#include "platform/fake/fake_locale.h"
#include "platform/fake/fake_storage.h"
#include "platform/fake/fake_volumes.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

using ::testing::HasSubstr;

// Two device paths: ranges on different paths share no sectors unless a held folder maps a file
// onto one of them.
constexpr char kDiskA[] = "/dev/sda";
constexpr char kDiskB[] = "/dev/sdb";

// Every range of the table below is made by a call, like WholePath's, so
// the table's strings are built one way (GCC 12 otherwise warns falsely
// that some may be used uninitialised in an optimised build).
PathRange At(const char* path, int64_t start, int64_t end) { return {path, start, end}; }

TEST(WritesOntoRead, ByObjectRangeAndHoldingFileSystem) {
  fake::FakeStorage storage;
  // Files under /mnt/a live in sectors [2048, 4096) of disk A.
  storage.HoldFolder("/mnt/a/", kDiskA, 2048, 4096);
  struct Case {
    const char* name;
    PathRange read;
    PathRange written;
    bool overlap;
  };
  // Ranges are half-open [start, end): 0..100 and 99..200 share sector 99, while 0..100 and
  // 100..200 share none. A whole-file path is placed through HoldFolder, so x.img under /mnt/a
  // counts as sectors 2048..4096 of disk A. Two files on one file system are compared as files,
  // not as that shared span.
  const Case cases[] = {
      {"same disk, overlapping ranges", At(kDiskA, 0, 100), At(kDiskA, 99, 200), true},
      {"same disk, adjacent ranges", At(kDiskA, 0, 100), At(kDiskA, 100, 200), false},
      {"other disk", At(kDiskA, 0, 100), At(kDiskB, 0, 100), false},
      {"image file on the partition read", At(kDiskA, 2048, 4096), WholePath("/mnt/a/x.img"), true},
      {"image file beside the partition read", At(kDiskA, 0, 2048), WholePath("/mnt/a/x.img"),
       false},
      {"image file on a disk of its own", At(kDiskA, 0, 8192), WholePath("/mnt/b/x.img"), false},
      {"restore onto the image's own disk", WholePath("/mnt/a/x.img"), At(kDiskA, 0, 8192), true},
      {"two files on one file system", WholePath("/mnt/a/x.img"), WholePath("/mnt/a/y.img"), false},
      {"image restored onto itself", WholePath("/img/x.img"), At("/img/x.img", 0, 10), true},
  };
  for (const Case& c : cases) {
    // The case name labels which row failed.
    EXPECT_EQ(WritesOntoRead(storage, c.read, c.written), c.overlap) << c.name;
  }
}

class SelfWriteRunTest : public ::testing::Test {
 protected:
  // Disk A has 8192 sectors of 512 bytes and holds /mnt/a/ in sectors [2048, 4096). Both answers
  // are yes, so a refusal cannot come from a declined question.
  void SetUp() override {
    storage.AddDisk(kDiskA, 8192 * 512);
    storage.HoldFolder("/mnt/a/", kDiskA, 2048, 4096);
    host.answers = {true, true};
  }
  // A refusal must put the written path first and the read path second. It must be raised as
  // exactly one error and logged, and no question may be asked. The Start control must be left
  // enabled, and every open on storage must have been read-only, which is how refusal before any
  // write-open is shown.
  void ExpectRefused(const RunResult& result, const std::string& written, const std::string& read) {
    EXPECT_EQ(result.Outcome, RunOutcome::Refused);
    EXPECT_EQ(result.Message, written + " overlaps " + read +
                                  ", which this run reads; a source cannot be written onto "
                                  "itself. Nothing has been written.");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].text, result.Message);
    EXPECT_THAT(host.LogText(), HasSubstr(result.Message));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.IsEnabled(RunControl::Start));
    for (const fake::OpenRecord& open : storage.Opens()) {
      EXPECT_EQ(open.Request.access, Access::Read) << open.Path;
    }
  }

  fake::FakeStorage storage;
  test::RecordingHost host;
  const DeviceRunTexts texts = test::EnglishRunTexts();
};

// The image path falls under /mnt/a/, which lies inside the partition [2048, 4096) being read, so
// writing the image would land on its own source.
TEST_F(SelfWriteRunTest, CreateIntoThePartitionRead) {
  fake::FakeVolumes volumes;
  fake::FakeLocale locale;
  const CreateRunTexts createTexts = test::EnglishCreateTexts();
  CreateRunOptions options;
  options.SourcePath = kDiskA;
  options.SourceKind = dkPartition;
  options.SourceStart = 2048;
  options.SourceEnd = 4096;
  options.ImagePath = "/mnt/a/part.img";
  const CreateRunResult result = RunCreate({storage, volumes, locale, host, createTexts}, options);
  ExpectRefused(result, "/mnt/a/part.img", kDiskA);
  // Refused before creation, so no empty or partial image file is left behind.
  EXPECT_FALSE(storage.Exists("/mnt/a/part.img"));
}

// Source and destination are both disk A, and the destination begins at sector 4000, before the
// source's end at 4096, so the two ranges meet.
TEST_F(SelfWriteRunTest, CloneOntoAnOverlappingRange) {
  fake::FakeLocale locale;
  CloneOptions options;
  options.SourcePath = kDiskA;
  options.SourceEnd = 4096;
  options.DestPath = kDiskA;
  options.DestStart = 4000;
  options.DestEnd = 8192;
  ExpectRefused(RunClone(storage, locale, host, texts, options), kDiskA, kDiskA);
}

// The image file sits under /mnt/a/, so it lies in sectors [2048, 4096) of disk A, inside the
// target range ending at 8192. Here the disk is the written path and the image the read path.
TEST_F(SelfWriteRunTest, RestoreOntoTheDiskHoldingTheImage) {
  storage.AddFile("/mnt/a/disk.img", std::vector<uint8_t>(512 * 16, 0));
  RestoreOptions options;
  options.TargetPath = kDiskA;
  options.TargetEnd = 8192;
  options.ImageFileName = "/mnt/a/disk.img";
  ExpectRefused(RunRestore(storage, host, texts, options), kDiskA, "/mnt/a/disk.img");
}

}  // namespace
}  // namespace kvt
