// An in-memory settings store for tests: keys and typed values in maps,
// failures on script, and a log of the calls made to it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace kvt {

class FakeSettingsStore : public ISettingsStore {
 public:
  // Script: every OpenKey and CreateKey fails (as without rights).
  bool failOpen = false;
  // Script: creating a missing key and writing a value fail; opening
  // existing keys still works.
  bool failWrite = false;

  // Calls made, one line each: "OpenKey <path> Read|All", "CreateKey
  // <path>", "QueryValue <name>", "SetDword <name> <value>".
  std::vector<std::string> calls;

  // Test set-up: puts a value (creating its key) without touching `calls`.
  void Put(const std::string& key, const std::string& name, SettingsValue value);
  void PutDword(const std::string& key, const std::string& name, uint32_t value);
  void PutString(const std::string& key, const std::string& name, const std::string& text);

  // What the store holds.
  bool HasKey(const std::string& key) const;
  std::optional<SettingsValue> Get(const std::string& key, const std::string& name) const;
  // Successful changes: keys created and values written.
  int changes() const { return changes_; }

  Result<std::unique_ptr<ISettingsKey>> OpenKey(const std::string& path, KeyAccess access) override;
  Result<std::unique_ptr<ISettingsKey>> CreateKey(const std::string& path) override;

 private:
  friend class FakeSettingsKey;
  Status Write(const std::string& key, const std::string& name, SettingsValue value);

  std::set<std::string> keys_;  // folded paths of keys created explicitly
  std::map<std::string, std::map<std::string, SettingsValue>> values_;  // folded key, name
  int changes_ = 0;
};

}  // namespace kvt
