#include "strings/languagesetting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kvt {

namespace {

std::string UnderRoot(const std::string& path) { return std::string(SettingsRoot) + "\\" + path; }

// The number of a usable value: a DWORD of exactly 4 bytes; any other type
// or size gives nothing.
std::optional<uint32_t> DwordOf(const Result<SettingsValue>& value) {
  if (!value.ok() || value->type != ValueType::DWord || value->data.size() != 4) {
    return std::nullopt;
  }
  const std::vector<uint8_t>& d = value->data;
  return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
         static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
}

// Activates the stored number when the dispatcher accepts it.
bool ActivateStored(ISettingsKey& key, LanguageDispatcher& dispatcher) {
  std::optional<uint32_t> stored = DwordOf(key.QueryValue(LanguageValueName));
  // Numbers past the int range would wrap to negatives; they are out of range anyway.
  if (!stored || *stored > static_cast<uint32_t>(kLanguageCount)) return false;
  return dispatcher.SetActiveLanguage(static_cast<int>(*stored)).ok();
}

void ActivateDefault(LanguageDispatcher& dispatcher) {
  // The default is always in range, so this cannot be rejected.
  (void)dispatcher.SetActiveLanguage(DefaultLanguage);
}

}  // namespace

int ReadLanguageSetting(ISettingsStore& store, LanguageDispatcher& dispatcher) {
  const std::string software = UnderRoot("SOFTWARE");
  if (!store.OpenKey(software, KeyAccess::Read).ok()) {
    // A failure here shows again, and is handled, when the program key is created.
    (void)store.CreateKey(software);
  }
  Result<std::unique_ptr<ISettingsKey>> key = store.CreateKey(UnderRoot(SettingsKey));
  if (!key.ok()) {
    ActivateDefault(dispatcher);
    return dispatcher.ActiveLanguage();
  }
  if (!ActivateStored(**key, dispatcher)) {
    // Without rights to store the default the program still runs in English.
    (void)(*key)->SetDword(LanguageValueName, static_cast<uint32_t>(DefaultLanguage));
    ActivateDefault(dispatcher);
  }
  return dispatcher.ActiveLanguage();
}

}  // namespace kvt
