/*
 * Checks the compressed image writer against exact byte layouts: a 65-byte header, the list of
 * partition starts at 8 bytes each, length-prefixed block frames, and an index table that holds
 * each frame's offset plus one closing entry equal to the index's own offset. FeedRange splits a
 * sector range into blocks and decides when to flush. WriteImage runs Create, FeedRange and Finish
 * in one call over a fake storage. The parameterised suites compare small images with ones built
 * by hand, and replay write faults at chosen write calls or byte positions to check what the
 * finished header still claims.
 */
#include "imaging/imagewriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "imagefixture.h"
#include "imaging/imagereader.h"
#include "imaging/imageverify.h"

namespace kvt {
namespace {

using test::ExpectRestores;
using test::LE64At;
using test::SourceSectors;

// Every test writes to this one path in its own fake storage, so error reports can be checked
// against it.
const std::string kPath = "/img/part.kvt";

// Feeds sectors [first, first + sectors) block by block, as the create run
// does, flushing after every flushEvery blocks (0: whenever more than
// WriteBufferLimit bytes wait). Stops at the first failure and returns it.
Status FeedRange(ImageWriter& writer, int64_t first, int64_t sectors, int64_t flushEvery = 0) {
  for (int64_t done = 0; done < sectors;) {
    // Full 64 KiB blocks are taken while at least 65,536 bytes remain, then single sectors: for
    // 130 sectors, n is 128, then 1, then 1.
    const int64_t n = NextBlockLength((sectors - done) * 512) / 512;
    if (Status st = writer.AddBlock(SourceSectors(first + done, n)); !st) return st;
    done += n;
    // Blocks() counts the blocks added so far, so with flushEvery 10 a flush follows blocks 10,
    // 20, 30 and 40 of a 46-block image, and the last six are still buffered when the loop ends.
    const bool flush = flushEvery > 0 ? writer.Blocks() % flushEvery == 0
                                      : writer.BufferedBytes() > WriteBufferLimit;
    if (flush) {
      if (Status st = writer.Flush(); !st) return st;
    }
  }
  return {};
}

std::vector<uint8_t> WriteImage(fake::FakeStorage& storage, const TKVTHeader& header,
                                int64_t sectors, ImageWriterOptions options) {
  Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, header, options);
  EXPECT_TRUE(writer.ok()) << writer.error().Message();
  // EXPECT rather than ASSERT lets this helper return a value; on a failed Create it returns an
  // empty vector, so the caller's own checks fail.
  if (!writer) return {};
  EXPECT_TRUE(FeedRange(*writer, header.FirstSector, sectors).ok());
  Status st = writer->Finish();
  EXPECT_TRUE(st.ok()) << st.error().Message();
  return *storage.FileBytes(kPath);
}

TEST(ImageWriter, HundredMebibytePartitionHeaderByteForByte) {
  fake::FakeStorage storage;
  const std::vector<uint8_t> file =
      WriteImage(storage, test::PartitionHeader(2048, 204800), 204800, {.Level = LevelLow});
  // The file must reach past frame 0 at 73 plus the 12,808-byte index, which is 8 × 1,601 entries:
  // 1,600 blocks and the closing entry.
  ASSERT_GT(file.size(), 73u + 12808u);
  const std::vector<uint8_t> expected = {
      0x4B, 0x56, 0x54, 0x49, 0x6D, 0x61, 0x67, 0x65,  // Magic
      0x41, 0x00, 0x00, 0x00,                          // HeaderSize 65
      0x00, 0x20, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,  // SectorCount 204,800
      0x00, 0x28, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,  // ValidEndSector 206,848
      0x00, 0x20, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,  // StoredSectors 204,800
      0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // FirstSector 2,048
      0x01, 0x00, 0x00, 0x00,                          // PartitionStartCount 1
  };
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 48), expected);
  // The index table is the last thing in the file, so its offset is the file size minus its 12,808
  // bytes.
  const int64_t indexOffset = static_cast<int64_t>(file.size()) - 12808;
  EXPECT_EQ(LE64At(file, 48), indexOffset);
  // Bytes 56 to 63 hold IndexSize 12,808 (0x3208), and byte 64 is the SourceKind byte that ends
  // the 65-byte header.
  EXPECT_EQ((std::vector<uint8_t>(file.begin() + 56, file.begin() + 65)),
            (std::vector<uint8_t>{0x08, 0x32, 0, 0, 0, 0, 0, 0, 0x62}));
  EXPECT_EQ(LE64At(file, 65), 2048);  // PartitionStarts[0]
  // Index entry 0 points at frame 0, right after the header and the single 8-byte start.
  EXPECT_EQ(LE64At(file, indexOffset), 73);
  // Block 0 holds sectors 2,048 to 2,175.
  const int64_t l0 = LE64At(file, 73);
  // Each frame is an 8-byte length followed by that many compressed bytes, so entry 1 is 73 + 8 +
  // l0.
  EXPECT_EQ(LE64At(file, indexOffset + 8), 73 + 8 + l0);
  std::vector<uint8_t> block0(65536);
  // Frame 0's compressed data starts at 81, after its length field, and inflates to one full
  // 65,536-byte block.
  ASSERT_TRUE(InflateBlock({file.data() + 81, static_cast<size_t>(l0)}, block0).ok());
  EXPECT_EQ(block0, SourceSectors(2048, 128));
  // The closing index entry marks the end of the frames, which is where the index begins.
  EXPECT_EQ(LE64At(file, static_cast<int64_t>(file.size()) - 8), indexOffset);
}

// One small image to write and rebuild by hand; the block sizes follow NextBlockLength, so 130
// sectors give 65,536, 512 and 512.
struct SmallRange {
  const char* name;
  int64_t sectors;
  bool noPartition;  // a physical drive with no qualifying partition
  int level;
  std::vector<int64_t> blockBytes;  // expected uncompressed size of each block
};

class ImageWriterRange : public testing::TestWithParam<SmallRange> {};

// The writer's file equals an image assembled by hand with plain zlib:
// header fields, list, framing, block sizes and index entries.
TEST_P(ImageWriterRange, MatchesAnImageAssembledByHand) {
  const SmallRange& c = GetParam();
  TKVTHeader header = test::PartitionHeader(100, c.sectors);
  // A drive with no start list loses the 8-byte list entry, so frame 0 begins at 65 instead of 73.
  if (c.noPartition) {
    header.SourceKind = dkPhysicalReded;
    header.PartitionStartCount = 0;
    header.PartitionStarts.clear();
    header.ValidEndSector = 0;
  }
  fake::FakeStorage storage;
  const std::vector<uint8_t> file = WriteImage(storage, header, c.sectors, {.Level = c.level});
  const auto streams = test::SourceStreams(100, c.sectors, c.level, test::DeflateStream);
  EXPECT_EQ(file, test::AssembleImage(header, c.sectors, streams));

  ASSERT_EQ(streams.size(), c.blockBytes.size());
  const int64_t first = c.noPartition ? 65 : 73;
  const int64_t indexOffset = LE64At(file, 48);
  // IndexSize counts one entry per block plus the closing one: 3 blocks give 32 bytes.
  EXPECT_EQ(LE64At(file, 56), 8 * static_cast<int64_t>(streams.size() + 1));
  int64_t at = first;
  // Walks the frames by their length prefixes and checks each entry against the running offset;
  // the extra pass at k == size checks the closing entry.
  for (size_t k = 0; k <= streams.size(); ++k) {
    EXPECT_EQ(LE64At(file, indexOffset + 8 * static_cast<int64_t>(k)), at) << "entry " << k;
    if (k < streams.size()) at += 8 + LE64At(file, at);
  }
  // The frames end exactly where the index begins, with no gap.
  EXPECT_EQ(at, indexOffset);

  Result<ImageReader> reader = ImageReader::Open(storage, kPath);
  ASSERT_TRUE(reader.ok());
  for (int64_t bytes : c.blockBytes) {
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    ASSERT_TRUE(block.ok()) << block.error().Message();
    EXPECT_EQ(static_cast<int64_t>(block->size()), bytes);
  }
  // After the last block the reader stands at the index offset, not at the end of the file.
  EXPECT_TRUE(reader->AtEnd());
  EXPECT_EQ(reader->Offset(), indexOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, ImageWriterRange,
    testing::Values(SmallRange{"OneFullBlock", 128, false, LevelDefault, {65536}},
                    SmallRange{"FullThenTwoSectors", 130, false, LevelDefault, {65536, 512, 512}},
                    SmallRange{"NoQualifyingPartition", 130, true, LevelHigh, {65536, 512, 512}},
                    SmallRange{"StoredLevel", 129, false, LevelNone, {65536, 512}},
                    SmallRange{"LowLevel", 2, false, LevelLow, {512, 512}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageWriter, VirtualModeWritesOnlyHeaderListAndTheWouldBeIndex) {
  const TKVTHeader header = test::PartitionHeader(2048, 300);
  fake::FakeStorage real;
  // A real image with the same header supplies the index bytes and the frame total that the
  // virtual file must reproduce.
  const std::vector<uint8_t> full = WriteImage(real, header, 300, {});
  fake::FakeStorage storage;
  Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, header, {.Virtual = true});
  ASSERT_TRUE(writer.ok());
  // Virtual mode is fed and flushed like a real run; only what reaches the file differs.
  ASSERT_TRUE(FeedRange(*writer, 2048, 300, 7).ok());
  ASSERT_TRUE(writer->Finish().ok());
  const std::vector<uint8_t>& file = *storage.FileBytes(kPath);

  const int64_t realIndex = LE64At(full, 48);
  EXPECT_EQ(LE64At(file, 28), 0);   // StoredSectors
  EXPECT_EQ(LE64At(file, 48), 73);  // IndexOffset
  // 300 sectors make 46 blocks (2 full, 44 single), so the index holds 47 entries of 8 bytes.
  EXPECT_EQ(LE64At(file, 56), 8 * 47);
  ASSERT_EQ(file.size(), 73u + 8 * 47);
  // The index keeps the offsets the frames would have had, byte for byte the real file's index,
  // even though no frame follows the header.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 73, file.end()),
            std::vector<uint8_t>(full.begin() + realIndex, full.end()));
  // TotalWritten reports the bytes the frames would have taken, from 73 up to the real index
  // offset.
  EXPECT_EQ(writer->TotalWritten(), realIndex - 73);

  Result<ImageCheck> check = VerifyImage(storage, kPath, VerifyDepth::Inflate);
  ASSERT_TRUE(check.ok()) << check.error().Message();
  EXPECT_TRUE(check->Virtual);
  // A virtual image restores no sectors.
  ExpectRestores(storage, kPath, 2048, 0);
}

TEST(ImageWriter, RawFormIsTheDataAloneAndVirtualRawLeavesAnEmptyFile) {
  for (bool isVirtual : {false, true}) {
    fake::FakeStorage storage;
    Result<ImageWriter> writer =
        ImageWriter::Create(storage, kPath, test::PartitionHeader(5, 130),
                            {.Form = ImageForm::Raw, .Level = LevelDefault, .Virtual = isVirtual});
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(FeedRange(*writer, 5, 130, 1).ok());
    ASSERT_TRUE(writer->Finish().ok());
    // In raw form the count is the plain sector data, 130 × 512 = 66,560 bytes, whether or not
    // anything reaches the file.
    EXPECT_EQ(writer->TotalWritten(), 130 * 512);
    EXPECT_EQ(*storage.FileBytes(kPath),
              isVirtual ? std::vector<uint8_t>{} : SourceSectors(5, 130));
  }
}

TEST(ImageWriter, ReplacesAnExistingFile) {
  fake::FakeStorage storage;
  // The new image is under 1,000 bytes, so a file written in place over these 100,000 bytes would
  // keep their tail.
  storage.AddFile(kPath, std::vector<uint8_t>(100000, 0x55));
  WriteImage(storage, test::PartitionHeader(0, 1), 1, {});
  ExpectRestores(storage, kPath, 0, 1);
  EXPECT_LT(storage.FileBytes(kPath)->size(), 1000u);
}

TEST(ImageWriter, RefusesMisuse) {
  fake::FakeStorage storage;
  TKVTHeader header = test::PartitionHeader(0, 10);
  // The list holds two entries while PartitionStartCount says 1, and Create refuses the mismatch.
  header.PartitionStarts.push_back(7);  // two entries, count 1
  EXPECT_FALSE(ImageWriter::Create(storage, kPath, header, {}).ok());
  // 102 starts are one more than the 101 the header accepts.
  header.PartitionStartCount = 102;
  header.PartitionStarts.assign(102, 0);
  EXPECT_FALSE(ImageWriter::Create(storage, kPath, header, {}).ok());

  Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, test::PartitionHeader(0, 9), {});
  ASSERT_TRUE(writer.ok());
  // 1,000 bytes is neither a single sector nor a full 65,536-byte block.
  EXPECT_FALSE(writer->AddBlock(std::vector<uint8_t>(1000)).ok());
  ASSERT_TRUE(writer->AddBlock(SourceSectors(0, 1)).ok());
  // A full block after a one-sector block would make the sizes unreadable.
  EXPECT_FALSE(writer->AddBlock(SourceSectors(1, 128)).ok());
  // The refused blocks leave the count at the one accepted block.
  EXPECT_EQ(writer->Blocks(), 1);
}

TEST(ImageWriter, CannotCreateReportsThePathAndReason) {
  fake::FakeStorage storage;
  // Open fails with EACCES, and that errno must come back in the error unchanged.
  storage.FailOpen(kPath, EACCES);
  Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, test::PartitionHeader(0, 1), {});
  ASSERT_FALSE(writer.ok());
  EXPECT_EQ(writer.error().sys.code, EACCES);
}

// Where a write fault strikes, relative to the frames of a 300-sector image
// (46 blocks) flushed every 10 blocks; write calls: 1 header and list, 2 to
// 6 the five flushes, 7 the index table, 8 the header again. Stored blocks
// keep every frame longer than a sector, so the limits below fall inside
// the frame they name.
struct WriteFault {
  const char* name;
  int failWriteCall;       // 0: none
  int frameOfLimit;        // -1: none; else SizeLimit inside this frame...
  int64_t bytesIntoFrame;  // ...this many bytes in
  bool syncFails;
  int64_t storedSectors;  // in the finished file
  // Whether Finish reports success.
  bool finishOk;
  // Whether the header on file has a nonzero IndexOffset, that is, whether the index table was
  // recorded.
  bool indexOnFile;
};

// The reference image and the faulty run use the same options, so offsets read from the reference
// index apply to the faulty file.
const ImageWriterOptions kStored{.Form = ImageForm::Compressed, .Level = LevelNone};

class ImageWriterFault : public testing::TestWithParam<WriteFault> {};

TEST_P(ImageWriterFault, FinishedFileCountsOnlyTheBlocksThatReachedIt) {
  const WriteFault& c = GetParam();
  const TKVTHeader header = test::PartitionHeader(2048, 300);
  fake::FakeStorage reference;
  const std::vector<uint8_t> full = WriteImage(reference, header, 300, kStored);
  const int64_t indexOffset = LE64At(full, 48);

  fake::FakeStorage storage;
  fake::FaultScript& faults = storage.FileFaults(kPath);
  faults.FailWriteCall = c.failWriteCall;
  if (c.frameOfLimit >= 0) {
    // The limit is frame frameOfLimit's offset in the reference plus bytesIntoFrame; frame 46 is
    // the closing entry, which is the start of the index table.
    faults.SizeLimit = LE64At(full, indexOffset + 8 * c.frameOfLimit) + c.bytesIntoFrame;
    faults.WriteErrno = ENOSPC;
  }
  if (c.syncFails) faults.SyncErrno = EIO;

  Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, header, kStored);
  ASSERT_TRUE(writer.ok());
  Status fed = FeedRange(*writer, 2048, 300, 10);
  // A write that fails during feeding leaves the writer failed, with an error naming the path, a
  // positive file offset and the errno, and later blocks are refused.
  if (!fed) {
    EXPECT_TRUE(writer->Failed());
    EXPECT_EQ(fed.error().path, kPath);
    EXPECT_GT(fed.error().offset, 0);
    EXPECT_NE(fed.error().sys.code, 0);
    EXPECT_FALSE(writer->AddBlock(SourceSectors(0, 1)).ok());
  }
  // Finish runs even after a failure and must still leave a file that restores exactly the blocks
  // that reached it.
  Status finished = writer->Finish();
  EXPECT_EQ(finished.ok(), c.finishOk) << (finished ? "" : finished.error().Message());
  if (!finished) {
    EXPECT_EQ(finished.error().path, kPath);
  }
  // SecondFlushFails keeps the first flush's blocks 0 to 9: 2 full blocks and 8 single sectors,
  // 264 sectors.
  EXPECT_EQ(writer->StoredSectors(), c.storedSectors);

  const std::vector<uint8_t>& file = *storage.FileBytes(kPath);
  // Call 8 is the final header rewrite; when it fails, the header on file is still the one written
  // at Create.
  if (c.failWriteCall != 8) {
    EXPECT_EQ(LE64At(file, 28), c.storedSectors);
    EXPECT_EQ(LE64At(file, 48) != 0, c.indexOnFile);
    ExpectRestores(storage, kPath, 2048, c.storedSectors);
    Result<ImageCheck> check = VerifyImage(storage, kPath, VerifyDepth::Inflate);
    EXPECT_TRUE(check.ok()) << check.error().Message();
  } else {
    // The final header never reached the file: it claims nothing.
    EXPECT_EQ(LE64At(file, 28), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, ImageWriterFault,
    testing::Values(WriteFault{"NoFault", 0, -1, 0, false, 300, true, true},
                    WriteFault{"FirstFlushWritesNothing", 2, -1, 0, false, 0, true, true},
                    WriteFault{"SecondFlushFails", 3, -1, 0, false, 256 + 8, true, true},
                    // Disk full inside frame 15: frames 10 to 14 of the second flush
                    // made it; 5 bytes are too few for the index, 200 are enough.
                    WriteFault{"FullNoRoomForIndex", 0, 15, 5, false, 256 + 13, false, false},
                    WriteFault{"FullRoomForIndex", 0, 15, 200, false, 256 + 13, true, true},
                    WriteFault{"FullInsideTheIndex", 0, 46, 100, false, 300, false, false},
                    WriteFault{"HeaderRewriteFails", 8, -1, 0, false, 300, false, true},
                    WriteFault{"SyncFails", 0, -1, 0, true, 300, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt
