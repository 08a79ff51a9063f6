// The settings store of Linux: one file in .reg value syntax standing in
// for the registry. Every call reads the file afresh; every change rewrites
// it whole through a temporary file and a rename, keeping the lines it does
// not change.
#pragma once

#include <string>

#include "platform/linux/settings_regfile.h"
#include "platform/settings.h"

namespace kvt {

inline constexpr const char* DefaultSettingsPath = "/etc/noldak-rededzazuzuv/settings.reg";

// The file the environment variable KVT_SETTINGS names, else DefaultSettingsPath.
std::string SettingsPathFromEnvironment();

class LinuxSettingsStore : public ISettingsStore {
 public:
  explicit LinuxSettingsStore(std::string path);
  const std::string& path() const { return path_; }

  // Keys opened here refer to the store and must not outlive it.
  Result<std::unique_ptr<ISettingsKey>> OpenKey(const std::string& key, KeyAccess access) override;
  Result<std::unique_ptr<ISettingsKey>> CreateKey(const std::string& key) override;

  // The file's document; a missing file is an empty one.
  Result<regfile::RegDocument> Load() const;
  // Replaces the file by `doc`, creating its folder when missing.
  Status Save(const regfile::RegDocument& doc) const;

 private:
  // Fails when the file could not be replaced (its folder is not writable).
  Status CheckWritable() const;

  std::string path_;
};

}  // namespace kvt
