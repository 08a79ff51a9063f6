// The built kvtimg on regular files: the commands end to end, their exit
// statuses and what they leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tempdir.h"
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class KvtimgTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }
  void TearDown() override { EXPECT_TRUE(temp_.Remove()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs kvtimg with `args` (shell words), no terminal on its input, the
  // language English; returns its exit status and keeps its output.
  int Kvtimg(const std::string& args) {
    const std::string command = "cd '" + dir_ + "' && KVT_SETTINGS='" + Path("settings.reg") +
                                "' LC_ALL=C '" KVTIMG_PATH "' " + args + " </dev/null >'" +
                                Path("out.txt") + "' 2>'" + Path("err.txt") + "'";
    const int status = std::system(command.c_str());
    out_ = ReadFile(Path("out.txt"));
    err_ = ReadFile(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A source of whole blocks and a tail of single sectors, mixing random
  // and zero runs so compression has work of both kinds.
  std::string MakeSource(size_t sectors) {
    std::mt19937 random(42);
    std::string bytes(sectors * 512, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      if ((i / 8192) % 3 != 0) bytes[i] = static_cast<char>(random());
    }
    WriteFile(Path("source.bin"), bytes);
    return bytes;
  }

  kvt::test::TempDir temp_{"kvtimg-smoke"};
  const std::string dir_ = temp_.path();
  std::string out_;
  std::string err_;
};

TEST_F(KvtimgTest, CreateVerifyAndRestoreGiveTheSameBytes) {
  const std::string source = MakeSource(3 * 128 + 5);
  ASSERT_EQ(Kvtimg("create --level high source.bin image.img"), 0) << err_;
  EXPECT_NE(out_.find("Ready"), std::string::npos) << out_;

  ASSERT_EQ(Kvtimg("info --verify image.img"), 0) << err_;
  EXPECT_NE(out_.find("StoredSectors: 389"), std::string::npos) << out_;
  EXPECT_NE(out_.find("SourceKind: 0x60"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Blocks: 8"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Verified"), std::string::npos) << out_;

  WriteFile(Path("target.bin"), std::string(source.size(), '\x55'));
  ASSERT_EQ(Kvtimg("restore --yes image.img target.bin"), 0) << err_;
  EXPECT_TRUE(ReadFile(Path("target.bin")) == source) << "restored bytes differ";
}

TEST_F(KvtimgTest, CloneCopiesAFileOntoALargerOne) {
  const std::string source = MakeSource(200);
  WriteFile(Path("dest.bin"), std::string(source.size() + 1024, '\x55'));
  ASSERT_EQ(Kvtimg("clone --yes source.bin dest.bin"), 0) << err_;
  const std::string dest = ReadFile(Path("dest.bin"));
  EXPECT_TRUE(dest.substr(0, source.size()) == source);
  EXPECT_EQ(dest.substr(source.size()), std::string(1024, '\x55'));
}

TEST_F(KvtimgTest, AQuestionWithoutTerminalCountsAsNoAndWritesNothing) {
  MakeSource(10);
  const std::string untouched(10 * 512, '\x55');
  WriteFile(Path("target.bin"), untouched);
  EXPECT_EQ(Kvtimg("clone source.bin target.bin"), 1);
  EXPECT_NE(err_.find("No terminal"), std::string::npos) << err_;
  EXPECT_TRUE(ReadFile(Path("target.bin")) == untouched);
}

TEST_F(KvtimgTest, VerifyNamesTheOffsetOfADamagedBlock) {
  MakeSource(256);
  ASSERT_EQ(Kvtimg("create source.bin image.img"), 0) << err_;
  std::string image = ReadFile(Path("image.img"));
  // No partition table in the source: the first block's length field sits
  // right after the header, its zlib stream 8 bytes later.
  int64_t firstLength = 0;
  std::memcpy(&firstLength, &image[65], sizeof firstLength);
  const size_t secondBlock = 65 + 8 + static_cast<size_t>(firstLength);
  image[secondBlock + 8 + 20] ^= 0x5A;
  WriteFile(Path("image.img"), image);
  EXPECT_EQ(Kvtimg("info --verify image.img"), 1);
  EXPECT_NE(err_.find("offset " + std::to_string(secondBlock)), std::string::npos) << err_;
}

TEST_F(KvtimgTest, CtrlCStopsAtABlockBoundaryAndExitsWithThree) {
  MakeSource(128 * 1024);  // 64 MiB of which two thirds do not compress
  const std::string image = Path("image.img");
  const std::string settings = "KVT_SETTINGS=" + Path("settings.reg");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::putenv(const_cast<char*>(settings.c_str()));
    std::freopen("/dev/null", "r", stdin);
    std::freopen(Path("out.txt").c_str(), "w", stdout);
    std::freopen(Path("err.txt").c_str(), "w", stderr);
    ::execl(KVTIMG_PATH, KVTIMG_PATH, "create", "--level", "high", Path("source.bin").c_str(),
            image.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The image file appears once the run is under way (the handler is set
  // long before).
  for (int i = 0; i < 1000 && !std::filesystem::exists(image); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3) << ReadFile(Path("err.txt"));
  EXPECT_NE(ReadFile(Path("out.txt")).find("Operation stopped at sector:"), std::string::npos);
  // Without a terminal the delete question counts as No: a valid shorter
  // image stays.
  EXPECT_EQ(Kvtimg("info --verify image.img"), 0) << err_;
}

TEST_F(KvtimgTest, UsageErrorsExitWithTwo) {
  const std::vector<std::string> lines = {"", "create onlyone.bin", "frob a b",
                                          "create --level max a b", "info --yes a"};
  for (const std::string& line : lines) {
    EXPECT_EQ(Kvtimg(line), 2) << line;
    EXPECT_NE(err_.find("usage:"), std::string::npos) << line;
  }
  EXPECT_EQ(Kvtimg("info missing.img"), 1);
  EXPECT_EQ(Kvtimg("--help"), 0);
}

}  // namespace

namespace {

// A run that would write onto what it reads is refused before anything is
// opened for writing, whichever name the same file goes by.
TEST_F(KvtimgTest, RefusesToWriteOntoItsOwnSource) {
  const std::string source = MakeSource(130);
  ASSERT_EQ(::symlink(Path("source.bin").c_str(), Path("alias.bin").c_str()), 0);
  const char* commands[] = {
      "create --yes source.bin source.bin",
      "create --yes source.bin alias.bin",
      "restore --yes source.bin alias.bin",
      "clone --yes source.bin alias.bin",
  };
  for (const char* command : commands) {
    EXPECT_EQ(Kvtimg(command), 1) << command;
    EXPECT_NE(err_.find("overlap"), std::string::npos) << command << ": " << err_;
    EXPECT_EQ(ReadFile(Path("source.bin")), source) << command;
  }
}

}  // namespace

namespace {

// The lines of a log file (UTF-16 LE of ASCII text, CR LF between lines).
std::vector<std::string> LogFileLines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\r') continue;
    if (bytes[i] == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += bytes[i];
  }
  return lines;
}

// The clone's log file in dir, named after the date: NOLDAK_Zazuzuv_Log *.txt.
std::string CloneLogName(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("NOLDAK_Zazuzuv_Log ") && name.ends_with(".txt")) return name;
  }
  return {};
}

// A log file and the output start with the lines the dialogs write for
// the same choices: the source (and destination), then the check boxes.
TEST_F(KvtimgTest, LogFilesStartWithTheLinesOfTheChoices) {
  MakeSource(512);  // 256.00 KBytes
  WriteFile(Path("dest.bin"), std::string(512 * 512, '\x55'));
  // Paths are named in full, as the windows name them.
  const std::string source = "Source drive:: " + Path("source.bin") + " 256.00 KBytes ";
  const std::string logLine = "Creating a log file " + Path("image.img") + ".log";
  struct Case {
    const char* args;
    const char* logFile;  // empty: the clone's, named after the date
    std::vector<std::string> lines;
  } cases[] = {
      {"create --log source.bin image.img", "image.img.log", {source, logLine}},
      {"create --log --virtual source.bin image.img",
       "image.img.log",
       {source, logLine, "Virtal: no data are written."}},
      {"clone --yes --log source.bin dest.bin",
       "",
       {"Source drive:" + Path("source.bin") + " 256.00 KBytes ",
        "Destination Reded" + Path("dest.bin") + " 256.00 KBytes ",
        "Creating a log file " + Path("<clone log>") + ".log"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(Path("image.img"));
    ASSERT_EQ(Kvtimg(c.args), 0) << err_;
    std::string logFile = c.logFile;
    if (logFile.empty()) {
      logFile = CloneLogName(dir_);
      ASSERT_FALSE(logFile.empty()) << "no clone log file";
      c.lines.back().replace(c.lines.back().find("<clone log>"), 11, logFile);
    }
    std::vector<std::string> logged = LogFileLines(ReadFile(Path(logFile)));
    ASSERT_GE(logged.size(), c.lines.size());
    logged.resize(c.lines.size());
    EXPECT_EQ(logged, c.lines);
    std::string printed;
    for (const std::string& line : c.lines) printed += line + "\n";
    EXPECT_TRUE(out_.starts_with(printed)) << out_;
  }
}

}  // namespace
