// The settings store: a registry-like tree of keys holding typed values.
// Key paths are full, backslash-separated and compared without regard to
// ASCII letter case, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\NOLDAK_RededZazuzuv";
// value names likewise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kvt {

// A key path or value name with ASCII letters in lower case, the form in
// which stores compare them.
inline std::string FoldSettingsName(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Value types, numbered as the registry numbers them.
enum class ValueType : uint32_t {
  String = 1,  // text (UTF-8 bytes, no terminator)
  Binary = 3,
  DWord = 4,  // normally 4 bytes, little endian; a store may hold other sizes
  Other = 0xFFFF,
};

struct SettingsValue {
  ValueType type = ValueType::Binary;
  std::vector<uint8_t> data;
};

// What an opened key may be used for. Opening with All fails when the
// key could be read but not written.
enum class KeyAccess { Read, All };

// An opened key. Closed when destroyed; nothing needs flushing.
class ISettingsKey {
 public:
  virtual ~ISettingsKey() = default;
  // The value `name` with its type and all its bytes. Fails when the value
  // does not exist or cannot be read or parsed.
  virtual Result<SettingsValue> QueryValue(const std::string& name) = 0;
  // Stores `value` as a 4-byte DWORD under `name`, replacing any value of
  // that name whatever its type. Fails on a read-only key or store.
  virtual Status SetDword(const std::string& name, uint32_t value) = 0;
};

class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  // Opens an existing key. Fails when it does not exist or the access is
  // not granted.
  virtual Result<std::unique_ptr<ISettingsKey>> OpenKey(const std::string& path,
                                                        KeyAccess access) = 0;
  // Opens a key for all access, creating it and its missing parents first.
  virtual Result<std::unique_ptr<ISettingsKey>> CreateKey(const std::string& path) = 0;
};

}  // namespace kvt
