// Reading the stored form: sound rows load, malformed rows are named.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "strings/catalogue.h"

namespace kvt {
namespace {

using namespace std::string_literals;

// Each row is a key then six texts, every field ended by 0x01 and the row by CR LF; a stored 0x19
// 0x1A pair inside a text comes back as CR LF, blanks around a text are kept, and a complete
// multibyte UTF-8 sequence passes through unchanged.
TEST(ParseCatalogue, ReadsRowsAndTurnsStoredBreaksIntoCrLf) {
  // Adjacent literals join before the s suffix applies, so both rows become one std::string.
  const std::string data =
      "strSOne\x01Zeile\x19\x1AZwei\x01one\x19\x1A\x01\xE6\x97\xA5\x01\x01\x01 x \x01\r\n"
      "strSTwo\x01\x01\x01\x01\x01\x01\x01\r\n"s;
  auto rows = ParseCatalogue(data, "test");
  ASSERT_TRUE(rows.ok()) << rows.error().Message();
  ASSERT_EQ(rows->size(), 2u);
  const CatalogueRow& first = (*rows)[0];
  EXPECT_EQ(first.key, "strSOne");
  EXPECT_EQ(first.texts[0], "Zeile\r\nZwei");
  EXPECT_EQ(first.texts[1], "one\r\n");
  EXPECT_EQ(first.texts[2], "\xE6\x97\xA5");
  EXPECT_EQ(first.texts[5], " x ");
  EXPECT_EQ((*rows)[1].key, "strSTwo");
  for (const std::string& text : (*rows)[1].texts) EXPECT_TRUE(text.empty());
}

// Empty input is not an error: it parses to an ok result with zero rows.
TEST(ParseCatalogue, EmptyDataHasNoRows) {
  auto rows = ParseCatalogue("", "test");
  ASSERT_TRUE(rows.ok());
  EXPECT_TRUE(rows->empty());
}

// message is matched as a substring of error().what, so a case may give only the leading words of
// the text.
struct MalformedCase {
  std::string data;
  std::string_view message;  // a part of the error text
  int64_t offset;            // where the bad row starts
};

// Seven fields with one-letter texts; put before a bad row, it makes that row number 2 and moves
// its start to kGoodRow.size(), the offset those cases expect.
const std::string kGoodRow = "strSGood\x01g\x01g\x01g\x01g\x01g\x01g\x01\r\n"s;

TEST(ParseCatalogue, MalformedRowGivesErrorNamingTheRow) {
  const auto good = static_cast<int64_t>(kGoodRow.size());
  // Rows count from 1, and the key shows in parentheses only when it is not empty, so an empty CR
  // LF line is row 2 with zero fields. The s suffix keeps the NUL byte of strSNul, where a plain C
  // string would end. A lone 0x19 is refused as a line break, while a lone lead byte, a cut
  // three-byte sequence and forms UTF-8 forbids (overlong, surrogate) are refused as invalid.
  const MalformedCase cases[] = {
      {kGoodRow + "strSShort\x01\x01\x01\r\n", "row 2 (strSShort): expected 7 fields, found 3",
       good},
      {kGoodRow + "strSLong\x01\x01\x01\x01\x01\x01\x01\x01\r\n", "row 2 (strSLong): expected 7",
       good},
      {"strSOpen\x01\x01\x01\x01\x01\x01tail\r\n"s, "row 1 (strSOpen): last field not ended", 0},
      {"strSNoEnd\x01\x01\x01\x01\x01\x01\x01"s, "row 1 (strSNoEnd): row not ended by CR LF", 0},
      {kGoodRow + "\r\n", "row 2: expected 7 fields, found 0", good},
      {"\x01\x01\x01\x01\x01\x01\x01\r\n"s, "row 1: key is empty", 0},
      {"str S\x01\x01\x01\x01\x01\x01\x01\r\n"s, "row 1: key is empty or holds", 0},
      {"strSBreak\x01\x19\x01\x01\x01\x01\x01\x01\r\n"s, "row 1 (strSBreak): text 1: line break",
       0},
      {"strSLf\x01\x01one\ntwo\x01\x01\x01\x01\x01\r\n"s, "row 1 (strSLf): text 2: control byte 10",
       0},
      {"strSNul\x01\x01\x01\x00\x01\x01\x01\x01\r\n"s, "row 1 (strSNul): text 3: control byte 0",
       0},
      {"strSLatin\x01\xE4\x01\x01\x01\x01\x01\x01\r\n"s, "row 1 (strSLatin): text 1: text is not",
       0},
      {"strSCut\x01\x01\xE6\x97\x01\x01\x01\x01\x01\r\n"s, "row 1 (strSCut): text 2: text is not",
       0},
      {"strSLong\x01\xC0\xAF\x01\x01\x01\x01\x01\x01\r\n"s, "text 1: text is not valid UTF-8", 0},
      {"strSSurr\x01\xED\xA0\x80\x01\x01\x01\x01\x01\x01\r\n"s, "text 1: text is not valid UTF-8",
       0},
  };
  for (const MalformedCase& c : cases) {
    // The path passed in comes back unchanged in error().path in every case.
    auto rows = ParseCatalogue(c.data, "test.kvtcat");
    ASSERT_FALSE(rows.ok()) << c.message;
    EXPECT_NE(rows.error().what.find(c.message), std::string::npos)
        << "\"" << rows.error().what << "\" lacks \"" << c.message << "\"";
    EXPECT_EQ(rows.error().path, "test.kvtcat");
    EXPECT_EQ(rows.error().offset, c.offset) << c.message;
  }
}

// Keys are compared without regard to case, so STRSGOOD clashes with strSGood and the error quotes
// the later spelling; given plain strings, the error path is the fixed file name of the catalogue
// that holds the clash.
TEST(MessageCatalogue, KeyStoredTwiceInAnyCaseIsRejected) {
  const std::string twice = kGoodRow + "STRSGOOD\x01\x01\x01\x01\x01\x01\x01\r\n"s;
  auto in_messages = MessageCatalogue::Load(twice, "");
  ASSERT_FALSE(in_messages.ok());
  EXPECT_NE(in_messages.error().what.find("STRSGOOD"), std::string::npos);
  EXPECT_EQ(in_messages.error().path, "messages.kvtcat");
  auto in_windows = MessageCatalogue::Load("", twice);
  ASSERT_FALSE(in_windows.ok());
  EXPECT_EQ(in_windows.error().path, "windows.kvtcat");
  // The same key once as a message and once as a window entry is fine.
  EXPECT_TRUE(MessageCatalogue::Load(kGoodRow, kGoodRow).ok());
}

// Rows from every message file go into one lookup, so a key from the second file is answered like
// one from the first.
TEST(MessageCatalogue, FurtherMessageFilesAddRowsAndFaultsNameTheirFile) {
  const std::string more = "strSMore\x01m\x01m\x01\x01\x01\x01\x01\r\n"s;
  const CatalogueSource windows[] = {{"windows.kvtcat", ""}};
  const CatalogueSource sound[] = {{"messages.kvtcat", kGoodRow}, {"more.kvtcat", more}};
  auto loaded = MessageCatalogue::Load(sound, windows);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
  EXPECT_EQ(loaded->Text("strSGood", kLanguageEnglish), "g");
  EXPECT_EQ(loaded->Text("strSMore", kLanguageFrancaise), "m");

  // A key repeated across files counts as a duplicate, and the fault names the file that holds the
  // second copy.
  const CatalogueSource twice[] = {{"messages.kvtcat", kGoodRow}, {"more.kvtcat", kGoodRow}};
  auto duplicate = MessageCatalogue::Load(twice, windows);
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().path, "more.kvtcat");

  // A file without its last CR LF must not run into the next one.
  const std::string cut = kGoodRow.substr(0, kGoodRow.size() - 2);
  const CatalogueSource unended[] = {{"messages.kvtcat", cut}, {"more.kvtcat", more}};
  auto merged = MessageCatalogue::Load(unended, windows);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().path, "messages.kvtcat");
  EXPECT_NE(merged.error().what.find("row 1 (strSGood): row not ended by CR LF"), std::string::npos)
      << merged.error().what;
}

// Window rows are checked too: this one has two fields, and the fault names windows.kvtcat and
// quotes the row's key.
TEST(MessageCatalogue, MalformedWindowEntryFailsTheLoad) {
  auto loaded = MessageCatalogue::Load(kGoodRow, "TForm.Caption\x01x\x01\r\n"s);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().path, "windows.kvtcat");
  EXPECT_NE(loaded.error().what.find("row 1 (TForm.Caption)"), std::string::npos);
}

}  // namespace
}  // namespace kvt
