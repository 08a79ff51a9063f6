/*
 * Checks that log text is saved as UTF-16 little-endian with a byte-order mark and CRLF line ends.
 * Saving must replace an existing file and report a failed write with its path and errno.
 * SafeFileName must turn a date with slashes into a single file name.
 */
#include "imaging/logfile.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_storage.h"

namespace kvt {
namespace {

std::vector<uint8_t> Utf16(std::initializer_list<uint16_t> units) {
  // FF FE is the little-endian byte-order mark; each unit then follows, low byte first.
  std::vector<uint8_t> out{0xFF, 0xFE};
  for (uint16_t u : units) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

TEST(LogFile, EncodesUtf16LittleEndianWithBomAndCrLf) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  };
  // A lone LF becomes CRLF while an existing CRLF is kept as is; invalid UTF-8 becomes U+FFFD, and
  // code points above the BMP become surrogate pairs.
  const Case cases[] = {
      {"", Utf16({})},
      {"A\nB", Utf16({'A', '\r', '\n', 'B'})},
      {"A\r\nB\n", Utf16({'A', '\r', '\n', 'B', '\r', '\n'})},
      {"\xC3\xA4", Utf16({0x00E4})},                       // ä
      {"\xE6\x97\xA5", Utf16({0x65E5})},                   // 日
      {"\xF0\x9F\x98\x80", Utf16({0xD83D, 0xDE00})},       // outside the BMP
      {"\xC3", Utf16({0xFFFD})},                           // cut sequence
      {"\xC0\xAF", Utf16({0xFFFD})},                       // overlong '/'
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeLogFile(c.text), c.bytes) << c.text;
}

TEST(LogFile, ReplacesAnExistingFileAndReportsAWriteFailure) {
  fake::FakeStorage storage;
  storage.AddFile("/tmp/x.log", std::vector<uint8_t>(100, 'x'));
  ASSERT_TRUE(SaveLogFile(storage, "/tmp/x.log", "Ready").ok());
  EXPECT_EQ(*storage.FileBytes("/tmp/x.log"), Utf16({'R', 'e', 'a', 'd', 'y'}));

  // A 4-byte limit stops the write, since "Ready" needs 2 + 5 × 2 = 12 bytes.
  storage.FileFaults("/tmp/full.log").SizeLimit = 4;
  Status full = SaveLogFile(storage, "/tmp/full.log", "Ready");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error().path, "/tmp/full.log");
  EXPECT_NE(full.error().sys.code, 0);
}

TEST(LogFile, SafeFileNameKeepsTheNameInOnePiece) {
  // Slashes would split the name into directories, so they become dashes; dots stay.
  EXPECT_EQ(SafeFileName("NOLDAK_Zazuzuv_Log 12/08/26.txt"), "NOLDAK_Zazuzuv_Log 12-08-26.txt");
  EXPECT_EQ(SafeFileName("08.12.2026"), "08.12.2026");
}

}  // namespace
}  // namespace kvt
