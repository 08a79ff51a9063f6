// Saving a run's log as a text file: UTF-16 little-endian with a byte-order
// mark, lines separated by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

// The bytes of the log file for `text`, whose lines are separated by "\n"
// (a "\r\n" in the text counts as one break). `text` is UTF-8; invalid
// sequences become U+FFFD.
std::vector<uint8_t> EncodeLogFile(const std::string& text);

// Writes the log file to `path`, replacing an existing file.
[[nodiscard]] Status SaveLogFile(IStorage& storage, const std::string& path,
                                 const std::string& text);

// `name` with every character a file name cannot hold ('/' and NUL)
// replaced by '-', so a locale's date such as 12/08/26 stays one name.
std::string SafeFileName(std::string name);

}  // namespace kvt
