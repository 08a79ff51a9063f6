// The text of a settings file in .reg value syntax, as a list of lines that
// can be searched and edited without disturbing the lines not edited:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\NOLDAK_RededZazuzuv]
//   "Language"=dword:00000002
//   "Name"="text with \" and \\ escaped"
//   "Blob"=hex:01,02,03    (a hex list may go on over lines ending in a backslash)
//   "Odd"=hex(4):01,00
//
// Parsing is pure and total: any text gives a document, and lines it does
// not understand are kept as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

namespace kvt::regfile {

struct RegLine {
  enum class Kind { Header, Value, Other };
  Kind kind = Kind::Other;
  // The line as read, without line break; a value continued over several
  // lines holds them joined by "\n".
  std::string text;
  std::string key;                     // Header: the key path between the brackets
  std::string name;                    // Value: the value name, "" for "@"
  std::optional<SettingsValue> value;  // Value: the data; none when it is malformed
};

struct RegDocument {
  std::vector<RegLine> lines;
  std::string eol = "\n";  // the file's line break, used for every line on output
  bool bom = false;        // the file began with a UTF-8 byte order mark
};

RegDocument ParseRegText(std::string_view text);
std::string RenderRegText(const RegDocument& doc);

// True when a header names `key` or one of its subkeys.
bool HasKey(const RegDocument& doc, std::string_view key);
// The last line that sets `name` under `key` (a key may have several
// sections; the last one wins), or nullptr.
const RegLine* FindValue(const RegDocument& doc, std::string_view key, std::string_view name);
// Appends a section header for `key` unless the key exists.
void AddKey(RegDocument& doc, std::string_view key);
// Sets `name` under `key` to a DWORD: replaces the line FindValue finds,
// else adds one at the end of the key's last section, adding the key when
// needed.
void SetDwordValue(RegDocument& doc, std::string_view key, std::string_view name, uint32_t value);

}  // namespace kvt::regfile
