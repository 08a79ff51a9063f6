/*
 * Tests the registry-text reader and writer: ParseRegText turns text into a RegDocument of lines,
 * FindValue finds a value's line under a key, SetDwordValue and AddKey edit the document, and
 * RenderRegText writes it back as text. Parsing cases check the type and bytes found for
 * "Language", or that its line is present but malformed, or absent. Editing cases check that only
 * that value's line changes and that the new text parses back to 2. A document left unedited must
 * render exactly as it was read.
 */
#include "platform/linux/settings_regfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kvt::regfile {
namespace {

const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NOLDAK_RededZazuzuv";
const std::string kHeader = "[" + kKey + "]\n";

// What FindValue gives for "Language": nothing, a malformed line, or a value.
struct Found {
  // True when FindValue returns a line for the name.
  bool present;
  // True when that line's value parsed; a present line can still hold no value.
  bool wellFormed;
  ValueType type;
  std::vector<uint8_t> data;
};
const Found kAbsent{false, false, ValueType::Other, {}};
const Found kMalformed{true, false, ValueType::Other, {}};
// Builds the expectation of a present, well-formed value of type t with bytes d.
Found Value(ValueType t, std::vector<uint8_t> d) { return {true, true, t, std::move(d)}; }

struct ParseCase {
  const char* name;
  std::string text;
  Found expected;
};

class ParseLanguage : public ::testing::TestWithParam<ParseCase> {};

// The line must exist exactly when expected.present and hold a value exactly when wellFormed; type
// and bytes are compared only for a parsed value.
TEST_P(ParseLanguage, FindsValueWithTypeAndBytes) {
  const ParseCase& c = GetParam();
  RegDocument doc = ParseRegText(c.text);
  const RegLine* line = FindValue(doc, kKey, "Language");
  ASSERT_EQ(line != nullptr, c.expected.present);
  if (!line) return;
  ASSERT_EQ(line->value.has_value(), c.expected.wellFormed);
  if (!line->value) return;
  EXPECT_EQ(line->value->type, c.expected.type);
  EXPECT_EQ(line->value->data, c.expected.data);
}

using V = ValueType;
// A dword is kept as four little-endian bytes (FFFFFFFE gives FE FF FF FF) and more than eight
// digits is malformed; hex(4) keeps all its bytes, even eight; lines ending in a backslash
// continue, and a cut-off continuation is malformed; key and name match ignoring case; with a
// repeated header the later section wins; a subkey, a value before any header, an unquoted or
// unterminated name count as absent, while bad data after a good name is malformed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLanguage,
    ::testing::Values(
        ParseCase{"Dword", kHeader + "\"Language\"=dword:00000002\n",
                  Value(V::DWord, {2, 0, 0, 0})},
        ParseCase{"DwordShortDigits", kHeader + "\"Language\"=dword:1\n",
                  Value(V::DWord, {1, 0, 0, 0})},
        ParseCase{"DwordLargest", kHeader + "\"Language\"=dword:FFFFFFFE\n",
                  Value(V::DWord, {0xFE, 0xFF, 0xFF, 0xFF})},
        ParseCase{"UpperCasePrefix", kHeader + "\"Language\"=DWORD:00000006\n",
                  Value(V::DWord, {6, 0, 0, 0})},
        ParseCase{"BlanksAroundEquals", kHeader + "  \"Language\" = dword:00000003  \n",
                  Value(V::DWord, {3, 0, 0, 0})},
        ParseCase{"String", kHeader + "\"Language\"=\"1\"\n", Value(V::String, {'1'})},
        ParseCase{"StringEscapes", kHeader + "\"Language\"=\"a\\\"\\\\\"\n",
                  Value(V::String, {'a', '"', '\\'})},
        ParseCase{"Binary", kHeader + "\"Language\"=hex:01,00,00,00\n",
                  Value(V::Binary, {1, 0, 0, 0})},
        ParseCase{"EmptyBinary", kHeader + "\"Language\"=hex:\n", Value(V::Binary, {})},
        ParseCase{"DwordOfEightBytes", kHeader + "\"Language\"=hex(4):01,00,00,00,00,00,00,00\n",
                  Value(V::DWord, {1, 0, 0, 0, 0, 0, 0, 0})},
        ParseCase{"ContinuedHex", kHeader + "\"Language\"=hex(4):01,00,\\\n  00,\\\n  00\n",
                  Value(V::DWord, {1, 0, 0, 0})},
        ParseCase{"CutOffContinuation", kHeader + "\"Language\"=hex:01,\\", kMalformed},
        ParseCase{"OtherHexType", kHeader + "\"Language\"=hex(7):41,00\n",
                  Value(V::Other, {0x41, 0})},
        ParseCase{"CrLf", "[" + kKey + "]\r\n\"Language\"=dword:00000005\r\n",
                  Value(V::DWord, {5, 0, 0, 0})},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF" + kHeader + "\"Language\"=dword:00000004\n",
                  Value(V::DWord, {4, 0, 0, 0})},
        ParseCase{"CaseOfKeyAndName",
                  "[hkey_local_machine\\software\\noldak_rededzazuzuv]\n\"LANGUAGE\"=dword:1\n",
                  Value(V::DWord, {1, 0, 0, 0})},
        ParseCase{"LastSectionWins",
                  kHeader + "\"Language\"=dword:1\n\n" + kHeader + "\"Language\"=dword:3\n",
                  Value(V::DWord, {3, 0, 0, 0})},
        ParseCase{"NineDigits", kHeader + "\"Language\"=dword:000000002\n", kMalformed},
        ParseCase{"NotHex", kHeader + "\"Language\"=dword:zz\n", kMalformed},
        ParseCase{"NoDigits", kHeader + "\"Language\"=dword:\n", kMalformed},
        ParseCase{"UnterminatedString", kHeader + "\"Language\"=\"1\n", kMalformed},
        ParseCase{"TextAfterString", kHeader + "\"Language\"=\"1\"x\n", kMalformed},
        ParseCase{"BadHexByte", kHeader + "\"Language\"=hex:1g\n", kMalformed},
        ParseCase{"EmptyHexItem", kHeader + "\"Language\"=hex:01,,02\n", kMalformed},
        ParseCase{"HexByteTooLong", kHeader + "\"Language\"=hex:100\n", kMalformed},
        ParseCase{"UnknownData", kHeader + "\"Language\"=qword:1\n", kMalformed},
        ParseCase{"DeletedValue", kHeader + "\"Language\"=-\n", kMalformed},
        ParseCase{"NoFile", "", kAbsent},
        ParseCase{"OtherKey", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Language\"=dword:1\n", kAbsent},
        ParseCase{"Subkey", "[" + kKey + "\\Sub]\n\"Language\"=dword:1\n", kAbsent},
        ParseCase{"BeforeAnyHeader", "\"Language\"=dword:1\n" + kHeader, kAbsent},
        ParseCase{"NameWithoutQuotes", kHeader + "Language=dword:1\n", kAbsent},
        ParseCase{"UnterminatedName", kHeader + "\"Language=dword:1\n", kAbsent},
        ParseCase{"Garbage", std::string("[\n]\n\"\n@\n=\n\"x\"\n\0\xff\n[", 18) + kHeader + "@\n",
                  kAbsent}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct EditCase {
  const char* name;
  std::string before;
  // Holds the complete expected text, not just the changed line.
  std::string after;  // after setting "Language" to 2
};

class SetLanguage : public ::testing::TestWithParam<EditCase> {};

// Beyond the exact rendering, the output is parsed again so the written line must read back as the
// four bytes of 2.
TEST_P(SetLanguage, ChangesOnlyItsLine) {
  const EditCase& c = GetParam();
  RegDocument doc = ParseRegText(c.before);
  SetDwordValue(doc, kKey, "Language", 2);
  EXPECT_EQ(RenderRegText(doc), c.after);
  // What was written reads back.
  RegDocument reread = ParseRegText(c.after);
  const RegLine* line = FindValue(reread, kKey, "Language");
  ASSERT_TRUE(line && line->value);
  EXPECT_EQ(line->value->data, (std::vector<uint8_t>{2, 0, 0, 0}));
}

// The line SetDwordValue writes: eight hex digits, lower-case type word.
const std::string kTwo = "\"Language\"=dword:00000002\n";

// A missing key is appended after a blank line, and a file without a final newline gets one first;
// a new value goes at the end of its section, before the blank line; an existing value of any
// type, a malformed one or a continued hex one is replaced by one dword line; CRLF endings stay;
// when the key appears twice, the section already holding the value is edited rather than the
// later one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetLanguage,
    ::testing::Values(
        EditCase{"EmptyFile", "", kHeader + kTwo},
        EditCase{"OtherKeysKept", "; note\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"x\"=\"y\"",
                 "; note\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"x\"=\"y\"\n\n" + kHeader + kTwo},
        EditCase{"AddedAtEndOfSection",
                 kHeader + "\"A\"=hex:01\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n",
                 kHeader + "\"A\"=hex:01\n" + kTwo + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"},
        EditCase{"StringReplacedInPlace",
                 kHeader + "\"A\"=\"a\"\n\"Language\"=\"1\"\n\"B\"=dword:7\n",
                 kHeader + "\"A\"=\"a\"\n" + kTwo + "\"B\"=dword:7\n"},
        EditCase{"MalformedReplaced", kHeader + "\"language\"=dword:zz\n", kHeader + kTwo},
        EditCase{"ContinuedHexReplaced",
                 kHeader + "\"Language\"=hex(4):01,\\\n  00,00,00\n\"B\"=dword:7\n",
                 kHeader + kTwo + "\"B\"=dword:7\n"},
        EditCase{"CrLfKept", "[" + kKey + "]\r\n\"Language\"=dword:00000000\r\n\"B\"=\"b\"\r\n",
                 "[" + kKey + "]\r\n\"Language\"=dword:00000002\r\n\"B\"=\"b\"\r\n"},
        EditCase{"OnlySubkeyPresent", "[" + kKey + "\\Sub]\n",
                 "[" + kKey + "\\Sub]\n\n" + kHeader + kTwo},
        EditCase{"EarlierSectionHoldsIt",
                 kHeader + "\"Language\"=dword:7\n\n" + kHeader + "\"B\"=dword:1\n",
                 kHeader + kTwo + "\n" + kHeader + "\"B\"=dword:1\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A byte order mark, a comment, blank lines, blanks around "=", an escaped quote, a continued hex
// value and a line that does not parse must all render unchanged.
TEST(RegText, UntouchedTextRendersAsRead) {
  const std::string text =
      "\xEF\xBB\xBF; c\n\n[K]\n  \"a\" = \"x\\\"\"  \n\"b\"=hex:01,\\\n 02\n@=zz\n";
  EXPECT_EQ(RenderRegText(ParseRegText(text)), text);
}

// AddKey adds nothing when the key or a subkey of it already has a header, so "[key\Sub]" covers
// both the parent and the key itself; HasKey ignores case but does not take the prefix "SOFT" for
// "SOFTWARE".
TEST(RegText, AddKeyOnlyWhenMissing) {
  RegDocument doc = ParseRegText("[" + kKey + "\\Sub]\n");
  AddKey(doc, "HKEY_LOCAL_MACHINE\\SOFTWARE");
  AddKey(doc, kKey);
  EXPECT_EQ(RenderRegText(doc), "[" + kKey + "\\Sub]\n");
  AddKey(doc, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other");
  EXPECT_TRUE(HasKey(doc, "hkey_local_machine\\software\\other"));
  EXPECT_FALSE(HasKey(doc, "HKEY_LOCAL_MACHINE\\SOFT"));
}

}  // namespace
}  // namespace kvt::regfile
