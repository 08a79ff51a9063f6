// Parsing and validating the stored form of the catalogue.
#include <cstdint>
#include <string>

#include "strings/catalogue.h"

namespace kvt {
namespace {

constexpr char kFieldEnd = '\x01';
constexpr char kBreakFirst = '\x19';
constexpr char kBreakSecond = '\x1A';
constexpr std::string_view kRowEnd = "\r\n";
constexpr size_t kFieldsPerRow = 1 + kLanguageCount;

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool IsValidKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!IsKeyChar(c)) return false;
  }
  return true;
}

// Length of the UTF-8 sequence starting at s[i], 0 when it is not a valid,
// shortest-form sequence of a scalar value.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Turns a stored text into its loaded form (line breaks as CR LF). Returns
// false with `reason` set when the text holds a byte it must not.
bool DecodeText(std::string_view stored, std::string& text, std::string& reason) {
  text.clear();
  for (size_t i = 0; i < stored.size();) {
    const char c = stored[i];
    if (c == kBreakFirst) {
      if (i + 1 >= stored.size() || stored[i + 1] != kBreakSecond) {
        reason = "line break byte 0x19 not followed by 0x1A";
        return false;
      }
      text += "\r\n";
      i += 2;
      continue;
    }
    if (static_cast<uint8_t>(c) < 0x20 || c == '\x7F') {
      reason = "control byte " + std::to_string(static_cast<unsigned>(static_cast<uint8_t>(c))) +
               " in a text";
      return false;
    }
    const size_t length = Utf8SequenceLength(stored, i);
    if (length == 0) {
      reason = "text is not valid UTF-8";
      return false;
    }
    text.append(stored.substr(i, length));
    i += length;
  }
  return true;
}

// Splits one row (without its CR LF) into fields, each ended by 0x01.
// Returns false when the row does not end with a field end.
bool SplitFields(std::string_view row, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  while (start < row.size()) {
    const size_t end = row.find(kFieldEnd, start);
    if (end == std::string_view::npos) return false;
    fields.push_back(row.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

Error RowError(std::string_view name, size_t number, std::string_view key, size_t offset,
               const std::string& reason) {
  std::string what = "malformed catalogue row " + std::to_string(number);
  if (IsValidKey(key)) what += " (" + std::string(key) + ")";
  what += ": " + reason;
  return Error{what, std::string(name), static_cast<int64_t>(offset), {}};
}

// Parses one row; returns the reason it is malformed, empty when it is sound.
std::string ParseRow(std::string_view stored, CatalogueRow& row, std::string_view& key) {
  std::vector<std::string_view> fields;
  const bool ended = SplitFields(stored, fields);
  key = fields.empty() ? std::string_view() : fields[0];
  if (!ended) return "last field not ended by byte 0x01";
  if (fields.size() != kFieldsPerRow) {
    return "expected " + std::to_string(kFieldsPerRow) + " fields, found " +
           std::to_string(fields.size());
  }
  if (!IsValidKey(key))
    return "key is empty or holds a character other than A-Z, a-z, 0-9, _ and .";
  row.key = std::string(key);
  std::string reason;
  for (size_t i = 0; i < row.texts.size(); ++i) {
    if (!DecodeText(fields[i + 1], row.texts[i], reason)) {
      return "text " + std::to_string(i + 1) + ": " + reason;
    }
  }
  return {};
}

}  // namespace

Result<std::vector<CatalogueRow>> ParseCatalogue(std::string_view data, std::string_view name) {
  std::vector<CatalogueRow> rows;
  size_t offset = 0;
  for (size_t number = 1; offset < data.size(); ++number) {
    const size_t end = data.find(kRowEnd, offset);
    const std::string_view stored =
        data.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
    CatalogueRow row;
    std::string_view key;
    std::string reason = ParseRow(stored, row, key);
    if (reason.empty() && end == std::string_view::npos) reason = "row not ended by CR LF";
    if (!reason.empty()) return RowError(name, number, key, offset, reason);
    rows.push_back(std::move(row));
    offset = end + kRowEnd.size();
  }
  return rows;
}

}  // namespace kvt
