/*
 * Implements the fake settings store: keys and values live in maps under names passed through
 * FoldSettingsName, so lookups match whatever that folding treats as equal. OpenKey and CreateKey
 * hand out FakeSettingsKey objects that hold a reference to the store and the path as given, and
 * forward reads to Get and writes to the private Write. Put is the untracked set-up path; Write
 * and key creation count as changes and obey failWrite, while failOpen stops both opens before
 * anything else. Failures come back as Error records carrying an errno and its strerror text.
 */
#include "platform/fake/fake_settings.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace kvt {

namespace {

Error DeniedError(const std::string& what, const std::string& path) {
  // Every scripted refusal reports EACCES.
  return Error{what, path, -1, SysError{EACCES, std::strerror(EACCES)}};
}

std::vector<uint8_t> DwordBytes(uint32_t value) {
  // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

}  // namespace

class FakeSettingsKey : public ISettingsKey {
 public:
  // The key holds a reference to the store, so the store must outlive every key it hands out.
  FakeSettingsKey(FakeSettingsStore& store, std::string path)
      : store_(store), path_(std::move(path)) {}

  Result<SettingsValue> QueryValue(const std::string& name) override {
    // Logged before the lookup, so misses appear in calls too.
    store_.calls.push_back("QueryValue " + name);
    std::optional<SettingsValue> value = store_.Get(path_, name);
    if (!value) {
      // A missing value fails with ENOENT, naming the key path and value name joined by a
      // backslash.
      return Error{"settings value not found", path_ + "\\" + name, -1,
                   SysError{ENOENT, std::strerror(ENOENT)}};
    }
    return *value;
  }

  Status SetDword(const std::string& name, uint32_t value) override {
    // Logged before Write, so a write refused by failWrite is still recorded.
    store_.calls.push_back("SetDword " + name + " " + std::to_string(value));
    return store_.Write(path_, name, SettingsValue{ValueType::DWord, DwordBytes(value)});
  }

 private:
  FakeSettingsStore& store_;
  std::string path_;
};

void FakeSettingsStore::Put(const std::string& key, const std::string& name, SettingsValue value) {
  // Recording the key lets HasKey find a key that exists only because a value was put under it;
  // Put neither logs nor counts a change.
  keys_.insert(FoldSettingsName(key));
  values_[FoldSettingsName(key)][FoldSettingsName(name)] = std::move(value);
}

void FakeSettingsStore::PutDword(const std::string& key, const std::string& name, uint32_t value) {
  Put(key, name, SettingsValue{ValueType::DWord, DwordBytes(value)});
}

void FakeSettingsStore::PutString(const std::string& key, const std::string& name,
                                  const std::string& text) {
  Put(key, name, SettingsValue{ValueType::String, std::vector<uint8_t>(text.begin(), text.end())});
}

bool FakeSettingsStore::HasKey(const std::string& key) const {
  // A key exists when it or one of its descendants was created.
  const std::string folded = FoldSettingsName(key);
  for (const std::string& k : keys_) {
    // The backslash after the prefix keeps siblings apart: with "a\bc" stored HasKey("a\b") is
    // false, while "a\b\c" makes it true.
    if (k == folded || k.starts_with(folded + "\\")) return true;
  }
  return false;
}

std::optional<SettingsValue> FakeSettingsStore::Get(const std::string& key,
                                                    const std::string& name) const {
  auto k = values_.find(FoldSettingsName(key));
  if (k == values_.end()) return std::nullopt;
  auto v = k->second.find(FoldSettingsName(name));
  if (v == k->second.end()) return std::nullopt;
  // Returns a copy of the stored value.
  return v->second;
}

Result<std::unique_ptr<ISettingsKey>> FakeSettingsStore::OpenKey(const std::string& path,
                                                                 KeyAccess access) {
  calls.push_back("OpenKey " + path + (access == KeyAccess::Read ? " Read" : " All"));
  // failOpen is checked before existence, so it hides keys that exist; the access mode is only
  // logged.
  if (failOpen) return DeniedError("cannot open settings key", path);
  if (!HasKey(path)) {
    return Error{"settings key not found", path, -1, SysError{ENOENT, std::strerror(ENOENT)}};
  }
  return std::unique_ptr<ISettingsKey>(std::make_unique<FakeSettingsKey>(*this, path));
}

Result<std::unique_ptr<ISettingsKey>> FakeSettingsStore::CreateKey(const std::string& path) {
  calls.push_back("CreateKey " + path);
  if (failOpen) return DeniedError("cannot open settings key", path);
  if (!HasKey(path)) {
    // failWrite blocks only the creation of a missing key; an existing key opens as usual and
    // counts no change.
    if (failWrite) return DeniedError("cannot create settings key", path);
    keys_.insert(FoldSettingsName(path));
    ++changes_;
  }
  return std::unique_ptr<ISettingsKey>(std::make_unique<FakeSettingsKey>(*this, path));
}

Status FakeSettingsStore::Write(const std::string& key, const std::string& name,
                                SettingsValue value) {
  if (failWrite) return DeniedError("cannot write settings value", key + "\\" + name);
  Put(key, name, std::move(value));
  // Only a successful write counts as a change.
  ++changes_;
  return {};
}

}  // namespace kvt
