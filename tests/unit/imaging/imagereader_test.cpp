/*
 * Tests ImageReader and VerifyImage on raw files, on images written by ImageWriter that were
 * stopped early or never finished, and on a table of damaged images. The table starts from one
 * small hand-assembled image and mutates it one way per case. Each fault must give the same offset
 * and message from a full read, from a verify that inflates, and, for header and framing faults,
 * from a verify that only walks frames. Faults confined to the index must not stop a full read,
 * which walks the frames in order.
 */
#include "imaging/imagereader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imagefixture.h"
#include "imaging/blockcodec.h"
#include "imaging/imageverify.h"
#include "imaging/imagewriter.h"

namespace kvt {
namespace {

using test::LE64At;
using test::SourceSectors;

const std::string kPath = "/img/disk.kvt";

TEST(ImageReader, FileWithoutMagicIsRawAndItsPartialSectorIsIgnored) {
  std::vector<uint8_t> bytes(1000000);
  // Each sector's byte pattern is shifted by its own number, so a sector out of place shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
  fake::FakeStorage storage;
  storage.AddFile(kPath, bytes);
  Result<ImageReader> reader = ImageReader::Open(storage, kPath);
  ASSERT_TRUE(reader.ok()) << reader.error().Message();
  EXPECT_TRUE(reader->Raw());
  // 1,000,000 / 512 gives 1,953 whole sectors; the 64 bytes after byte 999,936 are not read.
  EXPECT_EQ(reader->TotalSectors(), 1953);

  std::vector<uint8_t> restored;
  std::vector<size_t> sizes;
  while (!reader->AtEnd()) {
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    ASSERT_TRUE(block.ok()) << block.error().Message();
    sizes.push_back(block->size());
    restored.insert(restored.end(), block->begin(), block->end());
  }
  EXPECT_EQ(restored, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 999936));
  EXPECT_EQ(sizes.size(), 15u + 33u);  // 1,953 = 15 x 128 + 33
  // Block 14 is the last full block of 65,536 bytes; from block 15 on, each block holds one
  // sector.
  EXPECT_EQ(sizes[14], 65536u);
  EXPECT_EQ(sizes[15], 512u);
  // Past the end, NextBlock succeeds with an empty block.
  EXPECT_TRUE(reader->NextBlock()->empty());

  Result<ImageCheck> check = VerifyImage(storage, kPath, VerifyDepth::Frames);
  ASSERT_TRUE(check.ok());
  EXPECT_TRUE(check->Raw);
  // The 64-byte tail is reported rather than treated as an error.
  EXPECT_EQ(check->TrailingBytes, 64);
}

TEST(ImageReader, StoppedRunLeavesAReadablePrefix) {
  fake::FakeStorage storage;
  // The header claims 204,800 sectors, but only 1,000 blocks of 128 sectors are added.
  Result<ImageWriter> writer =
      ImageWriter::Create(storage, kPath, test::PartitionHeader(0, 204800), {.Level = LevelLow});
  ASSERT_TRUE(writer.ok());
  for (int64_t k = 0; k < 1000; ++k) {
    ASSERT_TRUE(writer->AddBlock(SourceSectors(k * 128, 128)).ok());
    if (writer->BufferedBytes() > WriteBufferLimit) {
      ASSERT_TRUE(writer->Flush().ok());
    }
  }
  ASSERT_TRUE(writer->Finish().ok());
  // Finish sets the stored count at offset 28 to 1,000 x 128 = 128,000, while the sector count at
  // offset 12 keeps the claimed 204,800; only the stored part is restored.
  EXPECT_EQ(LE64At(*storage.FileBytes(kPath), 28), 128000);
  EXPECT_EQ(LE64At(*storage.FileBytes(kPath), 12), 204800);

  test::ExpectRestores(storage, kPath, 0, 128000);
  Result<ImageCheck> check = VerifyImage(storage, kPath, VerifyDepth::Frames);
  ASSERT_TRUE(check.ok()) << check.error().Message();
  EXPECT_EQ(check->Blocks, 1000);
  EXPECT_TRUE(check->HasIndex);
  EXPECT_EQ(check->TrailingBytes, 0);
}

TEST(ImageReader, RunThatNeverFinishedIsIncompleteAndClaimsNothing) {
  fake::FakeStorage storage;
  Result<ImageWriter> writer =
      ImageWriter::Create(storage, kPath, test::PartitionHeader(0, 300), {});
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->AddBlock(SourceSectors(0, 128)).ok());
  ASSERT_TRUE(writer->Flush().ok());
  writer->Close();  // the header of the start stays: StoredSectors 0, no index

  // With StoredSectors at 0 the reader yields nothing, although one block was flushed.
  test::ExpectRestores(storage, kPath, 0, 0);
  // Inflating verify walks past the claimed data: the image is incomplete, has 0 indexed blocks,
  // and reports one found block of 128 sectors.
  Result<ImageCheck> check = VerifyImage(storage, kPath, VerifyDepth::Inflate);
  ASSERT_TRUE(check.ok()) << check.error().Message();
  EXPECT_FALSE(check->HasIndex);
  EXPECT_EQ(check->Blocks, 0);
  EXPECT_TRUE(check->Incomplete);
  EXPECT_EQ(check->Found.Blocks, 1);
  EXPECT_EQ(check->Found.Sectors, 128);
  EXPECT_EQ(check->TrailingBytes, 0);
}

// ---- Bad input: a small valid image, mutated one way per case.

using Streams = std::vector<std::vector<uint8_t>>;

// Offsets in the unmutated fixture: frames (length fields) and the index.
struct Layout {
  // File offsets of the three frames, the index table's offset, and the file length, all taken
  // before any byte edit.
  std::vector<int64_t> frame;
  int64_t index = 0;
  int64_t size = 0;
};

struct BadInput {
  const char* name;
  std::function<void(Streams&)> editStreams;                       // may be empty
  std::function<void(std::vector<uint8_t>&, const Layout&)> edit;  // may be empty
  std::function<int64_t(const Layout&)> where;                     // expected error offset
  const char* text;                                                // part of the message
  bool readerSees;  // false: only the index is wrong, which restoring never reads
  bool framesSee;   // seen without inflating
};

// 130 sectors of a partition starting at sector 64: frames of 65,536, 512
// and 512 bytes, then a four-entry index.
std::vector<uint8_t> Fixture(const BadInput& c, Layout& layout) {
  Streams streams = test::SourceStreams(64, 130, LevelDefault);
  // Stream edits come before assembly, so frame lengths and index still match them; byte edits
  // come after the layout is read from the sound file.
  if (c.editStreams) c.editStreams(streams);
  std::vector<uint8_t> file = test::AssembleImage(test::PartitionHeader(64, 130), 130, streams);
  layout.index = LE64At(file, 48);
  // The first three index entries are the frame offsets; the fourth equals the index offset
  // itself.
  for (int k = 0; k < 3; ++k) layout.frame.push_back(LE64At(file, layout.index + 8 * k));
  layout.size = static_cast<int64_t>(file.size());
  if (c.edit) c.edit(file, layout);
  return file;
}

// Edit that writes one little-endian 64-bit value at a fixed file offset.
std::function<void(std::vector<uint8_t>&, const Layout&)> Put64(int64_t offset, int64_t value) {
  return [=](std::vector<uint8_t>& f, const Layout&) { PutLE64(f.data() + offset, value); };
}

// Edit that rewrites the length field of one frame, found through the layout.
std::function<void(std::vector<uint8_t>&, const Layout&)> SetLength(int frame, int64_t value) {
  return [=](std::vector<uint8_t>& f, const Layout& l) {
    PutLE64(f.data() + l.frame[static_cast<size_t>(frame)], value);
  };
}

std::function<int64_t(const Layout&)> At(int64_t offset) {
  return [=](const Layout&) { return offset; };
}

std::function<int64_t(const Layout&)> AtFrame(int frame) {
  return [=](const Layout& l) { return l.frame[static_cast<size_t>(frame)]; };
}

// Replaces stream 1, a one-sector block expected to inflate to 512 bytes, with a level-6 zlib
// stream of the given size.
std::function<void(Streams&)> SecondBlockHolds(int64_t bytes) {
  return [=](Streams& s) {
    std::vector<uint8_t> data(static_cast<size_t>(bytes), 0x33);
    s[1] = test::ZlibStream(data, 6);
  };
}

// Header offsets used: 28 stored sectors, 44 partition start count, 48 index offset, 56 index
// size; the header is 65 bytes. An index size of 24 holds 3 entries where 3 blocks need 4, and 30
// is not a whole number of 8-byte entries.
const BadInput kBadInputs[] = {
    {"ShorterThanHeader",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { f.resize(64); },
     At(0),
     "too short",
     true,
     true},
    {"RawShorterThanHeader",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { f.assign(64, 'x'); },
     At(0),
     "too short",
     true,
     true},
    {"ListRunsPastEnd",
     {},
     [](std::vector<uint8_t>& f, const Layout&) {
       // 101 starts are allowed, but they need 808 bytes after the 65-byte header and only 400
       // remain, so the error points at the list's start, 65.
       f[44] = 101;
       f.resize(65 + 8 * 50);
     },
     At(65),
     "partition start list",
     true,
     true},
    {"MoreThan101Starts",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { f[44] = 102; },
     At(44),
     "more than 101",
     true,
     true},
    {"NegativeStoredSectors", {}, Put64(28, -128), At(28), "stored sector count", true, true},
    {"LengthZero", {}, SetLength(0, 0), AtFrame(0), "invalid length 0", true, true},
    {"LengthNegative", {}, SetLength(1, -9), AtFrame(1), "invalid length -9", true, true},
    {"LengthAboveAnyStream",
     {},
     SetLength(0, MaxCompressedBlockLength() + 1),
     AtFrame(0),
     "invalid length",
     true,
     true},
    {"LengthRunsPastEnd",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) {
       // One byte more than what follows the length field, so the frame ends one byte past the
       // file.
       PutLE64(f.data() + l.frame[2], l.size - l.frame[2] - 8 + 1);
     },
     AtFrame(2),
     "runs past the end",
     true,
     true},
    {"LastBlockTruncated",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) {
       // Cuts the file three bytes into the last stream.
       f.resize(static_cast<size_t>(l.frame[2] + 8 + 3));
     },
     AtFrame(2),
     "runs past the end",
     true,
     true},
    {"EndsInsideLengthField",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) {
       // Cuts the file four bytes into block 1's eight-byte length field.
       f.resize(static_cast<size_t>(l.frame[1] + 4));
     },
     AtFrame(1),
     "length field of block 1 runs past the end",
     true,
     true},
    {"InflatesShort",
     SecondBlockHolds(511),
     {},
     AtFrame(1),
     "511 bytes instead of 512",
     true,
     false},
    {"InflatesLong", SecondBlockHolds(513), {}, AtFrame(1), "more than 512", true, false},
    {"CorruptStream",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) {
       // Flips the first stream byte of block 0, right after its length field.
       f[static_cast<size_t>(l.frame[0] + 8)] ^= 0x5A;
     },
     AtFrame(0),
     "does not inflate",
     true,
     false},
    {"BytesAfterStream",
     [](Streams& s) { s[2].push_back(0); },
     {},
     AtFrame(2),
     "follow",
     true,
     false},
    {"IndexSizeWrongCount",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { PutLE64(f.data() + 56, 24); },
     At(56),
     "3 entries for 3 blocks",
     false,
     true},
    {"IndexSizeNotWholeEntries",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { PutLE64(f.data() + 56, 30); },
     At(56),
     "whole entries",
     false,
     true},
    {"IndexOffsetWithoutSize",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { PutLE64(f.data() + 56, 0); },
     At(48),
     "disagree",
     false,
     true},
    {"IndexOffsetIntoLastBlock",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) { PutLE64(f.data() + 48, l.index - 8); },
     [](const Layout& l) { return l.index - 8; },
     "index entry",
     false,
     true},
    {"IndexEntryWrong",
     {},
     [](std::vector<uint8_t>& f, const Layout& l) {
       // Index entry 1 points one byte past block 1's frame.
       PutLE64(f.data() + l.index + 8, l.frame[1] + 1);
     },
     [](const Layout& l) { return l.index + 8; },
     "index entry",
     false,
     true},
    {"IndexRunsPastEnd",
     {},
     [](std::vector<uint8_t>& f, const Layout&) { f.pop_back(); },
     [](const Layout& l) { return l.index; },
     "index table runs past the end",
     false,
     true},
};

class ImageBadInput : public testing::TestWithParam<BadInput> {};

// A fault must name the image path and the exact byte offset, and its message must contain the
// expected text.
void ExpectFault(const Status& st, int64_t offset, const char* text) {
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().path, kPath);
  EXPECT_EQ(st.error().offset, offset) << st.error().Message();
  EXPECT_NE(st.error().Message().find(text), std::string::npos) << st.error().Message();
}

// Opens the image and reads every block in order, as restoring does, returning the first error.
Status ReadAll(IStorage& storage) {
  Result<ImageReader> reader = ImageReader::Open(storage, kPath);
  if (!reader) return reader.error();
  while (!reader->AtEnd()) {
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    if (!block) return block.error();
  }
  return {};
}

Status Verify(IStorage& storage, VerifyDepth depth) {
  Result<ImageCheck> check = VerifyImage(storage, kPath, depth);
  return check ? Status{} : Status{check.error()};
}

TEST_P(ImageBadInput, ReportsWhatAndWhereNeverCrashes) {
  const BadInput& c = GetParam();
  Layout layout;
  fake::FakeStorage storage;
  storage.AddFile(kPath, Fixture(c, layout));
  // The expected offset comes from the layout taken before the edit, since an edit can cut away
  // the bytes it was read from.
  const int64_t offset = c.where(layout);

  if (c.readerSees) {
    ExpectFault(ReadAll(storage), offset, c.text);
  } else {
    EXPECT_TRUE(ReadAll(storage).ok());
  }
  // Inflating verify is expected to see every fault in the table.
  ExpectFault(Verify(storage, VerifyDepth::Inflate), offset, c.text);
  if (c.framesSee) {
    ExpectFault(Verify(storage, VerifyDepth::Frames), offset, c.text);
  } else {
    EXPECT_TRUE(Verify(storage, VerifyDepth::Frames).ok());
  }
}

// Guards the table: the unmutated fixture reads, verifies and restores sectors 64 to 193, so each
// case's failure comes from its own mutation.
TEST(ImageBadInputFixture, IsValidUnmutated) {
  Layout layout;
  fake::FakeStorage storage;
  storage.AddFile(kPath, Fixture(BadInput{"None", {}, {}, At(0), "", true, true}, layout));
  EXPECT_TRUE(ReadAll(storage).ok());
  EXPECT_TRUE(Verify(storage, VerifyDepth::Inflate).ok());
  test::ExpectRestores(storage, kPath, 64, 130);
}

// Each instance is named after its case, so a failure shows which mutation was missed.
INSTANTIATE_TEST_SUITE_P(Reader, ImageBadInput, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt
