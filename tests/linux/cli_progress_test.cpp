// kvtimg's progress line counts the bytes a run really transfers: a small
// image restored onto a large target reports the image's throughput, not
// one scaled up to the target's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cliapp.h"
#include "platform/linux/linuxlocale.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/volumes_linux.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "tempdir.h"

namespace kvt::cli {
namespace {

// The bytes per second of a size text such as "12.50 MBytes ".
double BytesPerSecond(const std::string& text) {
  const double value = std::stod(text);
  const char* units[] = {" bytes", "KBytes", "MBytes", "GBytes", "TBytes"};
  double scale = 1;
  for (const char* unit : units) {
    if (text.find(unit) != std::string::npos) return value * scale;
    scale *= 1024;
  }
  return -1;
}

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(CliProgress, RestoreOntoALargeTargetCountsTheImagesBytes) {
  test::TempDir dir("kvt-progress");
  ASSERT_TRUE(dir.ok());
  // 300 sectors of data, restored onto a sparse 100 GiB file.
  const std::string raw = dir.Path("data.bin");
  std::ofstream(raw, std::ios::binary) << std::string(300 * 512, 'x');
  const std::string target = dir.Path("target.bin");
  std::ofstream(target, std::ios::binary).flush();
  ASSERT_EQ(::truncate(target.c_str(), int64_t{100} << 30), 0);

  linuxp::LinuxStorage storage;
  linuxp::LinuxLocale locale;
  linuxp::LinuxVolumes volumes;
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  ASSERT_TRUE(catalogue.ok());
  LanguageDispatcher languages;
  KVTStrings strings;
  UpdateStrings(strings, *catalogue, languages);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  const volatile std::sig_atomic_t stop = 0;
  CliEnvironment env{storage,
                     locale,
                     volumes,
                     *catalogue,
                     languages,
                     strings,
                     {stdin, out, err, false, true},  // progress shown as on a terminal
                     stop};
  const std::string image = dir.Path("data.img");
  const std::vector<std::string> create = {"create", "--level", "low", raw, image};
  ASSERT_EQ(RunCli(create, env), ExitDone) << Contents(err);
  const std::vector<std::string> restore = {"restore", "--yes", image, target};
  ASSERT_EQ(RunCli(restore, env), ExitDone) << Contents(err);

  // Whatever the time taken (it counts as at least a millisecond), 153,600
  // bytes cannot make a gigabyte per second; bytes scaled to the target's
  // 100 GiB make far more.
  const std::string progress = Contents(err);
  const size_t percent = progress.rfind(" %  ");
  ASSERT_NE(percent, std::string::npos) << progress;
  const double rate = BytesPerSecond(progress.substr(percent + 4));
  EXPECT_GT(rate, 0) << progress;
  EXPECT_LT(rate, 1 << 30) << progress;
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace kvt::cli
