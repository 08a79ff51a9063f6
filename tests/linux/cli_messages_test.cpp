// What kvtimg says when the paths it is given cannot be used, and that it
// keeps an existing image when the source of a new one cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kvt::test {
namespace {

std::string PutLe64(int64_t value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

class CliMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(MakeFilledFile(scratch_.Path("source.bin"), 130 * 512, 'S'));
    ASSERT_TRUE(MakeFilledFile(scratch_.Path("target.bin"), 200 * 512, 'T'));
    ASSERT_EQ(::mkdir(scratch_.Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(scratch_.Path("pipe").c_str(), 0644), 0);
  }
  Scratch scratch_;
};

// Each message names the file, what is wrong with it and the reason.
TEST_F(CliMessages, NameTheFileAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;  // parts of stderr, paths relative to the scratch dir
  };
  const Case cases[] = {
      {{"info", "folder"}, {"folder", "Is a directory"}},
      {{"info", "--verify", "pipe"}, {"pipe", "FIFO"}},
      {{"info", "missing.img"}, {"missing.img", "No such file or directory"}},
      // The image is named first, so it is checked first, before the target.
      {{"restore", "--yes", "missing.img", "nowhere.bin"},
       {"missing.img", "No such file or directory"}},
      {{"restore", "--yes", "folder", "target.bin"}, {"folder", "neither"}},
      {{"restore", "--yes", "pipe", "target.bin"}, {"pipe", "neither"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const KvtimgRun run = scratch_.Kvtimg(c.args);
    EXPECT_EQ(run.status, 1) << run.Text();
    for (const std::string& part : c.named) {
      EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.Text();
    }
    EXPECT_EQ(run.err.find("nowhere.bin"), std::string::npos) << run.Text();
    EXPECT_EQ(run.err.find("Block device required"), std::string::npos) << run.Text();
  }
  EXPECT_EQ(ReadBytes(scratch_.Path("target.bin")), std::string(200 * 512, 'T'));
}

// An image whose index table was never written verifies by its blocks and
// says so, instead of claiming an index that matches.
TEST_F(CliMessages, VerifyWithoutIndexDoesNotClaimOne) {
  const std::string image = scratch_.Path("image.img");
  ASSERT_EQ(scratch_.Kvtimg({"create", "source.bin", "image.img"}).status, 0);
  std::string bytes = ReadBytes(image);
  int64_t indexOffset = 0;
  std::memcpy(&indexOffset, bytes.data() + 48, sizeof indexOffset);
  bytes.resize(static_cast<size_t>(indexOffset));
  bytes.replace(48, 16, PutLe64(0) + PutLe64(0));
  std::filesystem::resize_file(image, 0);
  ASSERT_TRUE(WriteBytes(image, 0, bytes));

  const KvtimgRun info = scratch_.Kvtimg({"info", "--verify", "image.img"});
  EXPECT_EQ(info.status, 0) << info.Text();
  EXPECT_NE(info.out.find("No index table"), std::string::npos) << info.Text();
  EXPECT_NE(info.out.find("Verified: every block inflates to its size; the image has no index "
                          "table to match."),
            std::string::npos)
      << info.Text();
  EXPECT_EQ(info.out.find("the index table matches"), std::string::npos) << info.Text();
}

// A write-only sysfs attribute: a regular file that even root cannot open
// for reading.
std::string UnreadableSource() {
  for (const char* path : {"/sys/bus/platform/drivers_probe", "/sys/bus/pci/rescan"}) {
    struct stat st {};
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return path;
  }
  return {};
}

TEST_F(CliMessages, AnExistingImageSurvivesASourceThatCannotBeOpened) {
  const std::string source = UnreadableSource();
  if (source.empty()) GTEST_SKIP() << "no write-only sysfs attribute to read from";
  const std::string old(4096, 'O');
  ASSERT_TRUE(MakeFilledFile(scratch_.Path("old.img"), 4096, 'O'));

  const KvtimgRun create = scratch_.Kvtimg({"create", "--yes", source, "old.img"});
  EXPECT_EQ(create.status, 1) << create.Text();
  EXPECT_NE(create.err.find(source + ": Permission denied"), std::string::npos) << create.Text();
  EXPECT_EQ(ReadBytes(scratch_.Path("old.img")), old);
}

}  // namespace
}  // namespace kvt::test
