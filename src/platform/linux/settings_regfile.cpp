/*
 * Parses .reg-style settings text into RegLine entries, answers lookups on them, edits them in
 * place and renders them back. Parsing splits the text into physical lines, joins continued hex
 * values into one logical line, and classifies each line as header, value or other while keeping
 * its text as read. Rendering writes each line's text with the document's line break, so lines
 * that were not edited come out unchanged. Key and value names compare through FoldSettingsName,
 * and a key may span several sections, all of which lookups walk.
 */
#include "platform/linux/settings_regfile.h"

#include <cstdio>
#include <utility>

namespace kvt::regfile {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// '\r' counts as blank, so a stray carriage return is trimmed like a space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only s is folded, so prefix must already be written in the form FoldSettingsName produces.
bool StartsWithFolded(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         FoldSettingsName(std::string(s.substr(0, prefix.size()))) == prefix;
}

bool SameName(std::string_view a, std::string_view b) {
  return FoldSettingsName(std::string(a)) == FoldSettingsName(std::string(b));
}

// Reads a quoted text starting at s[pos] == '"', undoing the \\ and \"
// escapes, and leaves pos after the closing quote. None when unterminated.
std::optional<std::string> ReadQuoted(std::string_view s, size_t& pos) {
  std::string out;
  for (size_t i = pos + 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      pos = i + 1;
      return out;
    }
    // A backslash takes the next character literally, so the quoted text "a\"b" yields a"b.
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to `maxDigits` hex digits and nothing else.
std::optional<uint32_t> ParseHexNumber(std::string_view s, size_t maxDigits) {
  // At most 8 digits keeps the value within uint32_t without overflow.
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  uint32_t n = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // Example: "1f" gives 0x1 and then 0x1f, which is 31.
    n = n << 4 | static_cast<uint32_t>(d);
  }
  return n;
}

// "01,ab, 02,\<newline>  03": bytes of one or two hex digits separated by
// commas; blanks, line breaks and continuation backslashes are ignored.
std::optional<std::vector<uint8_t>> ParseHexList(std::string_view list) {
  std::string compact;
  for (char c : list) {
    if (!IsBlank(c) && c != '\n' && c != '\\') compact += c;
  }
  std::vector<uint8_t> bytes;
  // An empty or all-blank list is valid and gives no bytes.
  if (compact.empty()) return bytes;
  size_t start = 0;
  // Using <= lets the field after the last comma be parsed. "01,ab" gives 1 and 171, while "01,"
  // leaves an empty last field and fails.
  while (start <= compact.size()) {
    size_t comma = compact.find(',', start);
    if (comma == std::string::npos) comma = compact.size();
    std::optional<uint32_t> b =
        ParseHexNumber(std::string_view(compact).substr(start, comma - start), 2);
    if (!b) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*b));
    start = comma + 1;
  }
  return bytes;
}

// The bytes are little-endian: 0x12345678 is stored as 78 56 34 12.
SettingsValue DwordValue(uint32_t n) {
  return SettingsValue{ValueType::DWord,
                       {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                        static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)}};
}

ValueType TypeOfNumber(uint32_t n) {
  switch (n) {
    case 3:
      return ValueType::Binary;
    case 4:
      return ValueType::DWord;
    default:
      return ValueType::Other;
  }
}

// "hex(N):list"; N is the registry type number in hex.
std::optional<SettingsValue> ParseTypedHex(std::string_view data) {
  size_t close = data.find("):");
  if (close == std::string_view::npos) return std::nullopt;
  // The caller has checked the "hex(" prefix, so the type digits run from offset 4 up to ")". For
  // "hex(4):01,00", close is 5 and the type is "4".
  std::optional<uint32_t> type = ParseHexNumber(data.substr(4, close - 4), 8);
  std::optional<std::vector<uint8_t>> bytes = ParseHexList(data.substr(close + 2));
  if (!type || !bytes) return std::nullopt;
  return SettingsValue{TypeOfNumber(*type), std::move(*bytes)};
}

// The data after '=': a quoted string, dword:, hex: or hex(N):. None when
// it is none of them.
std::optional<SettingsValue> ParseData(std::string_view data) {
  if (!data.empty() && data.front() == '"') {
    size_t pos = 0;
    std::optional<std::string> text = ReadQuoted(data, pos);
    // Anything but blanks after the closing quote makes the value malformed.
    if (!text || !Trim(data.substr(pos)).empty()) return std::nullopt;
    return SettingsValue{ValueType::String, std::vector<uint8_t>(text->begin(), text->end())};
  }
  if (StartsWithFolded(data, "dword:")) {
    std::optional<uint32_t> n = ParseHexNumber(Trim(data.substr(6)), 8);
    if (!n) return std::nullopt;
    return DwordValue(*n);
  }
  if (StartsWithFolded(data, "hex:")) {
    std::optional<std::vector<uint8_t>> bytes = ParseHexList(data.substr(4));
    if (!bytes) return std::nullopt;
    return SettingsValue{ValueType::Binary, std::move(*bytes)};
  }
  if (StartsWithFolded(data, "hex(")) return ParseTypedHex(data);
  return std::nullopt;
}

// Splits `"name"=data` or `@=data`. False when the line is not of that form.
bool SplitValueLine(std::string_view line, std::string& name, std::string_view& data) {
  size_t pos = 1;
  // The caller guarantees a non-empty line starting with '@' or '"'. For '@', pos 1 skips that
  // character.
  if (line.front() == '@') {
    name.clear();
  } else {
    pos = 0;
    std::optional<std::string> quoted = ReadQuoted(line, pos);
    if (!quoted) return false;
    name = std::move(*quoted);
  }
  std::string_view rest = Trim(line.substr(pos));
  if (rest.empty() || rest.front() != '=') return false;
  data = Trim(rest.substr(1));
  return true;
}

std::vector<std::string_view> PhysicalLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Text ending in '\n' yields no empty last line, because the loop stops when start reaches the
    // size. Rendering adds a break after every line, so "a\n" comes back unchanged.
    start = nl + 1;
  }
  return lines;
}

// Classifies lines[i], joining the lines a hex value continues onto (each
// ending in a backslash); advances i past the lines used.
RegLine ParseLogicalLine(const std::vector<std::string_view>& lines, size_t& i) {
  RegLine out;
  out.text = std::string(lines[i]);
  std::string_view t = Trim(lines[i++]);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    out.kind = RegLine::Kind::Header;
    out.key = std::string(Trim(t.substr(1, t.size() - 2)));
    return out;
  }
  std::string_view data;
  // Comments, blank lines and anything unrecognised stay Other, with their text kept for
  // rendering.
  if (t.empty() || (t.front() != '"' && t.front() != '@') || !SplitValueLine(t, out.name, data)) {
    return out;
  }
  out.kind = RegLine::Kind::Value;
  std::string joined(data);
  // Only hex data is joined. A line is taken while the joined data ends in a backslash and lines
  // remain. The inserted "\n" is ignored by ParseHexList and becomes doc.eol when rendered.
  if (StartsWithFolded(joined, "hex")) {
    while (!Trim(joined).empty() && Trim(joined).back() == '\\' && i < lines.size()) {
      out.text.append("\n").append(lines[i]);
      joined.append("\n").append(lines[i++]);
    }
  }
  out.value = ParseData(joined);
  return out;
}

// Calls visit(headerIndex, lineIndex) for every header of `key` and every
// line of its sections.
template <class Visit>
void ForEachLineOfKey(const RegDocument& doc, std::string_view key, Visit visit) {
  const std::string folded = FoldSettingsName(std::string(key));
  std::optional<size_t> header;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const RegLine& line = doc.lines[i];
    if (line.kind == RegLine::Kind::Header) {
      // Any header of another key ends the current section. The matching header line itself is
      // also visited.
      header = FoldSettingsName(line.key) == folded ? std::optional<size_t>(i) : std::nullopt;
      if (header) visit(*header, i);
    } else if (header) {
      visit(*header, i);
    }
  }
}

std::optional<size_t> FindValueIndex(const RegDocument& doc, std::string_view key,
                                     std::string_view name) {
  std::optional<size_t> found;
  ForEachLineOfKey(doc, key, [&](size_t, size_t i) {
    const RegLine& line = doc.lines[i];
    // Each match overwrites found, so the last section's setting wins.
    if (line.kind == RegLine::Kind::Value && SameName(line.name, name)) found = i;
  });
  return found;
}

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

RegLine DwordLine(std::string_view name, uint32_t value) {
  char hex[9];
  // Eight lowercase digits plus the terminator fit hex[9]; for example, 2 gives "00000002".
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  RegLine line;
  line.kind = RegLine::Kind::Value;
  line.name = std::string(name);
  // Built by appending to a fresh string: GCC 12 warns falsely (-Wrestrict)
  // about a literal assigned to or prepended before a string.
  std::string text(name.empty() ? "@" : "\"");
  if (!name.empty()) text.append(Escape(name)).append("\"");
  line.text = std::move(text.append("=dword:").append(hex));
  line.value = DwordValue(value);
  return line;
}

bool IsBlankLine(const RegLine& line) {
  return line.kind == RegLine::Kind::Other && Trim(line.text).empty();
}

// Appends "[key]", after a blank line unless the document is empty or
// ends with one. Returns the header's index.
size_t AppendHeader(RegDocument& doc, std::string_view key) {
  // A blank line separates the new section unless the document is empty or already ends with one.
  if (!doc.lines.empty() && !IsBlankLine(doc.lines.back())) doc.lines.push_back(RegLine{});
  RegLine header;
  header.kind = RegLine::Kind::Header;
  header.key = std::string(key);
  header.text = "[" + header.key + "]";
  doc.lines.push_back(std::move(header));
  return doc.lines.size() - 1;
}

}  // namespace

RegDocument ParseRegText(std::string_view text) {
  RegDocument doc;
  // The mark is remembered so that RenderRegText writes it back.
  if (text.starts_with(kBom)) {
    doc.bom = true;
    text.remove_prefix(kBom.size());
  }
  size_t nl = text.find('\n');
  // The line-break style is judged from the first line alone: CRLF if it ends in "\r\n", otherwise
  // "\n".
  if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') doc.eol = "\r\n";
  std::vector<std::string_view> lines = PhysicalLines(text);
  for (size_t i = 0; i < lines.size();) doc.lines.push_back(ParseLogicalLine(lines, i));
  return doc;
}

std::string RenderRegText(const RegDocument& doc) {
  std::string out = doc.bom ? std::string(kBom) : std::string();
  for (const RegLine& line : doc.lines) {
    for (char c : line.text) {
      // Line breaks inside a joined value are rendered with the document's own line break.
      if (c == '\n') {
        out += doc.eol;
      } else {
        out += c;
      }
    }
    out += doc.eol;
  }
  return out;
}

bool HasKey(const RegDocument& doc, std::string_view key) {
  const std::string folded = FoldSettingsName(std::string(key));
  for (const RegLine& line : doc.lines) {
    if (line.kind != RegLine::Kind::Header) continue;
    const std::string k = FoldSettingsName(line.key);
    // A header of a subkey also counts. The added backslash keeps key "A" from matching header
    // "AB" while "A\B" still matches.
    if (k == folded || k.starts_with(folded + "\\")) return true;
  }
  return false;
}

const RegLine* FindValue(const RegDocument& doc, std::string_view key, std::string_view name) {
  std::optional<size_t> i = FindValueIndex(doc, key, name);
  return i ? &doc.lines[*i] : nullptr;
}

void AddKey(RegDocument& doc, std::string_view key) {
  // A key that exists only through a subkey's header gets no header of its own here.
  if (!HasKey(doc, key)) AppendHeader(doc, key);
}

void SetDwordValue(RegDocument& doc, std::string_view key, std::string_view name, uint32_t value) {
  if (std::optional<size_t> i = FindValueIndex(doc, key, name)) {
    // The line is replaced where it stands, but its text is rebuilt, so the original spelling of
    // the name and the data's formatting are lost.
    doc.lines[*i] = DwordLine(name, value);
    return;
  }
  std::optional<size_t> lastHeader;
  ForEachLineOfKey(doc, key, [&](size_t h, size_t) { lastHeader = h; });
  // The key may exist only through a subkey's header; it then gets its own.
  if (!lastHeader) lastHeader = AppendHeader(doc, key);
  // After the section's last non-blank line, so blank separators stay last.
  size_t at = *lastHeader + 1;
  // The scan stops at the next header of any key, which ends the section.
  for (size_t i = *lastHeader + 1; i < doc.lines.size(); ++i) {
    if (doc.lines[i].kind == RegLine::Kind::Header) break;
    if (!IsBlankLine(doc.lines[i])) at = i + 1;
  }
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), DwordLine(name, value));
}

}  // namespace kvt::regfile
