/*
 * Writes text as a UTF-16LE log file with a byte order mark and CRLF line ends. The UTF-8 input is
 * decoded one code point at a time, and invalid sequences are replaced with U+FFFD.
 */
#include "imaging/logfile.h"

namespace kvt {
namespace {

void PutUnit(std::vector<uint8_t>& out, uint32_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

void PutCodePoint(std::vector<uint8_t>& out, uint32_t cp) {
  // Above the BMP a surrogate pair is written: U+1F600 becomes D83D, then DE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    PutUnit(out, 0xD800 + (cp >> 10));
    PutUnit(out, 0xDC00 + (cp & 0x3FF));
  } else {
    PutUnit(out, cp);
  }
}

// Decodes one UTF-8 sequence at text[i], advancing i; U+FFFD when invalid.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4) return 0xFFFD;
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation
  // bytes.
  uint32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms such as C0 80, values above U+10FFFF and surrogate code points.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

std::vector<uint8_t> EncodeLogFile(const std::string& text) {
  std::vector<uint8_t> out{0xFF, 0xFE};
  out.reserve(2 + text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    // A CRLF pair collapses to its LF so it is not doubled; a lone CR passes through as an
    // ordinary character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n') {
      PutUnit(out, '\r');
      PutUnit(out, '\n');
      ++i;
      continue;
    }
    PutCodePoint(out, NextCodePoint(text, i));
  }
  return out;
}

Status SaveLogFile(IStorage& storage, const std::string& path, const std::string& text) {
  auto file = storage.Open(path, {Access::ReadWrite, Disposition::CreateAlways});
  if (!file) return file.error();
  const std::vector<uint8_t> bytes = EncodeLogFile(text);
  const int64_t size = static_cast<int64_t>(bytes.size());
  if ((*file)->Write(bytes.data(), size) != size || !(*file)->Sync()) {
    return Error{"cannot write the log file", path, -1, (*file)->LastError()};
  }
  return {};
}

std::string SafeFileName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '-';
  }
  return name;
}

}  // namespace kvt
