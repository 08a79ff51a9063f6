/*
 * Checks how ReadLanguageSetting turns the stored Language value into the active language of a
 * LanguageDispatcher, and what it writes back to a fake settings store. Each parameter case
 * arranges the store, switches the dispatcher to Japanese, runs start-up, then compares the
 * returned and active language, the value left in the store, and whether a write of 2 was tried. A
 * DWORD of four bytes holding 1 to 6 is taken as it is; a missing, out-of-range, wrongly typed or
 * wrongly sized value falls back to 2 and tries to store it. When the key cannot be opened or
 * created, nothing is written.
 */
#include "strings/languagesetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/fake/fake_settings.h"

namespace kvt {
namespace {

// Full path of the program key, root and key joined by a backslash, the form the fake store uses
// for lookups and in its call records.
const std::string kKey = std::string(SettingsRoot) + "\\" + SettingsKey;
const std::string kSoftware = std::string(SettingsRoot) + "\\SOFTWARE";

// Builds a DWORD in little-endian byte order, so Dword(6) holds {6, 0, 0, 0}.
SettingsValue Dword(uint32_t v) {
  return {ValueType::DWord,
          {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
           static_cast<uint8_t>(v >> 24)}};
}

// Counts recorded store calls whose text starts with prefix, such as each SetDword Language 2
// attempt, whether or not it succeeded.
int CountCalls(const FakeSettingsStore& store, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(store.calls.begin(), store.calls.end(),
                    [&](const std::string& c) { return c.starts_with(prefix); }));
}

// written records only an attempt: in CannotWriteDefault the write fails and the stored 0 stays,
// yet written is true.
struct StartupCase {
  const char* name;
  std::function<void(FakeSettingsStore&)> arrange;
  int language;                       // active afterwards
  std::optional<SettingsValue> held;  // "Language" in the store afterwards
  bool written;                       // whether start-up tried to store 2
};

class LanguageStartup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(LanguageStartup, ActivatesLanguageAndLeavesStore) {
  const StartupCase& c = GetParam();
  FakeSettingsStore store;
  c.arrange(store);
  LanguageDispatcher dispatcher;
  // Start from a language no case expects, so every path must set its own.
  ASSERT_TRUE(dispatcher.SetActiveLanguage(kLanguageJapanese).ok());

  EXPECT_EQ(ReadLanguageSetting(store, dispatcher), c.language);
  EXPECT_EQ(dispatcher.ActiveLanguage(), c.language);

  std::optional<SettingsValue> held = store.Get(kKey, LanguageValueName);
  ASSERT_EQ(held.has_value(), c.held.has_value());
  if (held) {
    EXPECT_EQ(held->type, c.held->type);
    EXPECT_EQ(held->data, c.held->data);
  }
  EXPECT_EQ(CountCalls(store, "SetDword Language 2") > 0, c.written);
}

// Returns an arrange step that puts v under Language; v is captured by copy so that the lambda
// outlives the call.
auto Store(SettingsValue v) {
  return [v](FakeSettingsStore& s) { s.Put(kKey, LanguageValueName, v); };
}

const SettingsValue kTwo = Dword(2);

// Each case name becomes the test name suffix, so every name must stay a plain identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageStartup,
    ::testing::Values(
        StartupCase{"NoKey", [](FakeSettingsStore&) {}, 2, kTwo, true},
        StartupCase{"KeyWithoutValue", [](FakeSettingsStore& s) { s.Put(kKey, "Other", Dword(9)); },
                    2, kTwo, true},
        StartupCase{"Deutsch", Store(Dword(1)), 1, Dword(1), false},
        StartupCase{"English", Store(Dword(2)), 2, Dword(2), false},
        StartupCase{"Espanol", Store(Dword(6)), 6, Dword(6), false},
        StartupCase{"Zero", Store(Dword(0)), 2, kTwo, true},
        StartupCase{"Seven", Store(Dword(7)), 2, kTwo, true},
        StartupCase{"AllBitsSet", Store(Dword(0xFFFFFFFF)), 2, kTwo, true},
        StartupCase{"StringOne", Store({ValueType::String, {'1'}}), 2, kTwo, true},
        StartupCase{"BinaryOne", Store({ValueType::Binary, {1, 0, 0, 0}}), 2, kTwo, true},
        StartupCase{"DwordTwoBytes", Store({ValueType::DWord, {1, 0}}), 2, kTwo, true},
        StartupCase{"DwordEightBytes", Store({ValueType::DWord, {1, 0, 0, 0, 0, 0, 0, 0}}), 2, kTwo,
                    true},
        StartupCase{"CannotOpen", [](FakeSettingsStore& s) { s.failOpen = true; }, 2, std::nullopt,
                    false},
        StartupCase{"CannotOpenWithValue",
                    [](FakeSettingsStore& s) {
                      s.PutDword(kKey, LanguageValueName, 1);
                      // The value exists but the key cannot be opened, so start-up falls back to 2
                      // without writing and the stored 1 stays.
                      s.failOpen = true;
                    },
                    2, Dword(1), false},
        StartupCase{"CannotCreateKey", [](FakeSettingsStore& s) { s.failWrite = true; }, 2,
                    std::nullopt, false},
        StartupCase{"CannotWriteDefault",
                    [](FakeSettingsStore& s) {
                      s.PutDword(kKey, LanguageValueName, 0);
                      s.failWrite = true;
                    },
                    2, Dword(0), true},
        StartupCase{"CannotWriteButValid",
                    [](FakeSettingsStore& s) {
                      s.PutDword(kKey, LanguageValueName, 5);
                      // A valid value needs no write, so the failing store never comes into play.
                      s.failWrite = true;
                    },
                    5, Dword(5), false}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

TEST(LanguageStartupKeys, CreatesSoftwareOnlyWhenItCannotBeRead) {
  FakeSettingsStore empty;
  LanguageDispatcher d1;
  ReadLanguageSetting(empty, d1);
  EXPECT_TRUE(empty.HasKey(kSoftware));
  EXPECT_EQ(CountCalls(empty, "CreateKey " + kSoftware + "\\"), 1);
  // This prefix also matches the program key below SOFTWARE, so 2 means one call for SOFTWARE
  // itself and one for the key beneath it.
  EXPECT_EQ(CountCalls(empty, "CreateKey " + kSoftware), 2);

  FakeSettingsStore present;
  present.PutDword(kKey, LanguageValueName, 1);
  LanguageDispatcher d2;
  ReadLanguageSetting(present, d2);
  EXPECT_EQ(CountCalls(present, "CreateKey " + kSoftware), 1);  // the program key only
  // Reading a valid value leaves the store unchanged; the one CreateKey on the existing program
  // key adds no change.
  EXPECT_EQ(present.changes(), 0);
}

}  // namespace
}  // namespace kvt
