/*
 * Tests the settings file at start-up and in use: the path comes from KVT_SETTINGS or a default,
 * LinuxSettingsStore reads and writes it as registry text, and ReadLanguageSetting with a
 * LanguageDispatcher returns the language to use. Accepted values 1 and 6 leave the file
 * untouched, while a missing, out-of-range, wrongly typed or malformed value gives 2 and is
 * written back as dword 2. Each test runs in a fresh temporary folder with KVT_SETTINGS restored
 * afterwards. Checks cover file text, inode, leftover temporary files, unwritable paths, value
 * types kept across a write, file mode and symbolic links.
 */
#include "platform/linux/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "strings/languagesetting.h"
#include "tempdir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NOLDAK_RededZazuzuv";
const std::string kHeader = "[" + kKey + "]\n";
const std::string kTwo = "\"Language\"=dword:00000002\n";

// Gives nullopt when the file cannot be opened, so a missing file equals an expected nullopt and
// no text.
std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the parent folders first, so nested paths such as etc/settings.reg work.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Gives 0 when stat fails; an unchanged inode shows the file was not replaced by a new one.
ino_t InodeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A fresh folder per test and KVT_SETTINGS restored afterwards.
class SettingsFiles : public ::testing::Test {
 protected:
  // Saves the old KVT_SETTINGS, because Startup changes the process environment and TearDown must
  // put it back or unset it.
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    const char* old = std::getenv("KVT_SETTINGS");
    if (old) oldEnv_ = old;
  }
  void TearDown() override {
    if (oldEnv_) {
      setenv("KVT_SETTINGS", oldEnv_->c_str(), 1);
    } else {
      unsetenv("KVT_SETTINGS");
    }
  }
  // Start-up as the program runs it: the store KVT_SETTINGS names.
  int Startup(const fs::path& settings) {
    setenv("KVT_SETTINGS", settings.c_str(), 1);
    // The path goes through SettingsPathFromEnvironment so the test follows the program's own
    // route to the file.
    LinuxSettingsStore store(SettingsPathFromEnvironment());
    LanguageDispatcher dispatcher;
    return ReadLanguageSetting(store, dispatcher);
  }

  test::TempDir temp_{"kvt-settings"};
  // Must stay declared after temp_, since members initialise in declaration order and temp_.path()
  // would otherwise be read before temp_ exists.
  const fs::path dir_ = temp_.path();
  std::optional<std::string> oldEnv_;
};

struct StartupCase {
  const char* name;
  std::optional<std::string> before;  // none: no file and no folder
  int language;
  std::optional<std::string> after;  // none: the file is left as it was, not rewritten
};

class SettingsStartup : public SettingsFiles, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(SettingsStartup, ActivatesLanguageAndLeavesFile) {
  const StartupCase& c = GetParam();
  const fs::path file = dir_ / "etc" / "settings.reg";
  if (c.before) WriteFile(file, *c.before);
  const ino_t inode = InodeOf(file);

  // Files exist only under etc, so FirstRun must create both the folder and the file.
  EXPECT_EQ(Startup(file), c.language);

  // With no expected rewrite the text must match what was there before, or still be missing.
  EXPECT_EQ(ReadFile(file), c.after ? c.after : c.before);
  if (!c.after) {
    // Same inode: the file was not even replaced with identical text.
    EXPECT_EQ(InodeOf(file), inode);
  }
  // The folder must hold exactly the settings file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

const std::string kGarbage = "\x01\xfe[\n\"\n";
// Over 1,100,000 bytes; per TooLargeToBeOurs such a file is neither adopted nor rewritten, yet
// start-up still gives 2.
const std::string kHuge = kHeader + "\"Language\"=dword:1\n;" + std::string(1100000, 'x') + "\n";

// FirstRun writes the parent key and the key with dword 2; values 0 and 7, a string, an eight-byte
// hex(4) and a malformed dword are each replaced in place; garbage text is kept with both keys
// appended after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStartup,
    ::testing::Values(
        StartupCase{"FirstRun", std::nullopt, 2,
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n" + kHeader + kTwo},
        StartupCase{"Deutsch", kHeader + "\"Language\"=dword:00000001\n", 1, std::nullopt},
        StartupCase{"Espanol", kHeader + "\"Language\"=dword:00000006\n", 6, std::nullopt},
        StartupCase{"Zero", kHeader + "\"Language\"=dword:00000000\n", 2, kHeader + kTwo},
        StartupCase{"Seven", kHeader + "\"Language\"=dword:00000007\n", 2, kHeader + kTwo},
        StartupCase{"StringOne", kHeader + "\"A\"=\"a\"\n\"Language\"=\"1\"\n\"B\"=hex:01\n", 2,
                    kHeader + "\"A\"=\"a\"\n" + kTwo + "\"B\"=hex:01\n"},
        StartupCase{"EightByteDword", kHeader + "\"Language\"=hex(4):01,00,00,00,00,00,00,00\n", 2,
                    kHeader + kTwo},
        StartupCase{"Malformed", kHeader + "\"Language\"=dword:one\n", 2, kHeader + kTwo},
        StartupCase{"Garbage", kGarbage, 2,
                    kGarbage + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n" + kHeader + kTwo},
        StartupCase{"TooLargeToBeOurs", kHuge, 2, std::nullopt}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

// Stores that cannot be written even by root: a folder that is a regular
// file, a folder in /proc, a readable file in /proc, a path that is a folder.
TEST_F(SettingsFiles, UnwritableStoreGivesEnglishAndChangesNothing) {
  const fs::path plain = dir_ / "plain";
  WriteFile(plain, "not a folder");
  const fs::path folder = dir_ / "folder.reg";
  fs::create_directory(folder);
  // A path under a regular file, a missing /proc folder, an existing /proc file and a folder in
  // place of the file.
  for (const fs::path& path : {plain / "settings.reg", fs::path("/proc/kvt-settings/settings.reg"),
                               fs::path("/proc/version"), folder}) {
    SCOPED_TRACE(path.string());
    // Read before each start-up to prove the /proc file is never written.
    const std::optional<std::string> procBefore = ReadFile("/proc/version");
    EXPECT_EQ(Startup(path), 2);
    LinuxSettingsStore store(path.string());
    // CreateKey and Save must fail directly as well, not only the start-up path.
    EXPECT_FALSE(store.CreateKey(kKey).ok());
    EXPECT_FALSE(store.Save(regfile::RegDocument{}).ok());
    EXPECT_EQ(ReadFile(plain), "not a folder");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(ReadFile("/proc/version"), procBefore);
  }
  // No folder may have been created under /proc.
  EXPECT_FALSE(fs::exists("/proc/kvt-settings"));
}

TEST_F(SettingsFiles, ValuesKeepTheirTypesAcrossAWrite) {
  const fs::path file = dir_ / "settings.reg";
  const std::string other = "; kept\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"Language\"=\"9\"\n\n";
  WriteFile(file, other + kHeader + "\"S\"=\"x\\\"y\"\n\"B\"=hex:01,02\n\"D\"=hex(4):01,00\n");

  LinuxSettingsStore store(file.string());
  auto key = store.CreateKey(kKey);
  ASSERT_TRUE(key.ok()) << key.error().Message();
  ASSERT_TRUE((*key)->SetDword("Language", 0x01020304).ok());

  // The new dword is appended at the end of its section; the comment, the other key's same-named
  // string and every existing line stay byte for byte.
  EXPECT_EQ(ReadFile(file), other + kHeader +
                                "\"S\"=\"x\\\"y\"\n\"B\"=hex:01,02\n\"D\"=hex(4):01,00\n"
                                "\"Language\"=dword:01020304\n");
  LinuxSettingsStore again(file.string());
  auto reopened = again.OpenKey(kKey, KeyAccess::Read);
  ASSERT_TRUE(reopened.ok());
  struct Expect {
    const char* name;
    ValueType type;
    std::vector<uint8_t> data;
  };
  // Values keep the type they were read with: 0x01020304 is stored little-endian as 04 03 02 01,
  // and the two-byte hex(4) "D" still reads as DWord.
  for (const Expect& e :
       {Expect{"Language", ValueType::DWord, {4, 3, 2, 1}},
        Expect{"S", ValueType::String, {'x', '"', 'y'}}, Expect{"B", ValueType::Binary, {1, 2}},
        Expect{"D", ValueType::DWord, {1, 0}}}) {
    auto v = (*reopened)->QueryValue(e.name);
    ASSERT_TRUE(v.ok()) << e.name;
    EXPECT_EQ(v->type, e.type) << e.name;
    EXPECT_EQ(v->data, e.data) << e.name;
  }
  EXPECT_FALSE((*reopened)->QueryValue("Missing").ok());
  // A subkey with no header of its own cannot be opened.
  EXPECT_FALSE(again.OpenKey(kKey + "\\Sub", KeyAccess::Read).ok());
  // A name containing a newline is refused, as it could not be written as one line.
  EXPECT_FALSE((*reopened)->SetDword("Bad\nName", 1).ok());
}

TEST_F(SettingsFiles, RewriteKeepsModeAndSymbolicLink) {
  const fs::path target = dir_ / "real.reg";
  const fs::path link = dir_ / "settings.reg";
  WriteFile(target, kHeader + "\"Language\"=dword:0\n");
  // Mode 0600 is set so the rewrite can be shown to keep it.
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, link);

  EXPECT_EQ(Startup(link), 2);

  // The rewrite goes through the link: the link stays a link, the target gets the new text and
  // keeps mode 0600.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), kHeader + kTwo);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFiles, PathComesFromEnvironmentOrDefault) {
  unsetenv("KVT_SETTINGS");
  EXPECT_EQ(SettingsPathFromEnvironment(), "/etc/noldak-rededzazuzuv/settings.reg");
  // An empty KVT_SETTINGS counts as unset and gives the default path.
  setenv("KVT_SETTINGS", "", 1);
  EXPECT_EQ(SettingsPathFromEnvironment(), "/etc/noldak-rededzazuzuv/settings.reg");
  setenv("KVT_SETTINGS", "/tmp/x.reg", 1);
  EXPECT_EQ(SettingsPathFromEnvironment(), "/tmp/x.reg");
}

}  // namespace
}  // namespace kvt
