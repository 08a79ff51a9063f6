/*
 * Tests reading a compressed image at any byte offset through ImageRandomAccess, along with the
 * block arithmetic and the partition split it relies on. A small partition image is assembled by
 * hand from fixture streams and placed in fake storage, and OpenImage opens it with a chosen cache
 * size. The tests compare bytes read against SourceSectors. They damage single frames to see
 * exactly which reads fail, and check that the failures repeat on a second pass. They count
 * inflations to follow least-recently-used eviction, run concurrent readers against a tiny cache,
 * and check that images without a usable index are refused. ImageParts is checked on headers built
 * directly.
 */
#include "imaging/imagerandomaccess.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "imagefixture.h"
#include "imaging/imageparts.h"

namespace kvt {
namespace {

using test::LE64At;
using test::SourceSectors;

const std::string kPath = "/img/part.kvt";

// 300 sectors: blocks 0 and 1 hold 128 sectors each, blocks 2 to 45 one
// sector each (sectors 256 to 299).
constexpr int64_t kSectors = 300;
constexpr int64_t kTail = 2 * BlockBytes;  // first byte of the one-sector blocks

// Level-1 zlib streams cut by the sizing rule, with StoredSectors equal to the full count, so
// every block is indexed and readable.
std::vector<uint8_t> SmallImage() {
  return test::AssembleImage(test::PartitionHeader(0, kSectors), kSectors,
                             test::SourceStreams(0, kSectors, 1));
}

// A failed open is reported and returns null, so callers check before use; the cache holds 64
// blocks unless told otherwise.
std::unique_ptr<ImageRandomAccess> OpenImage(fake::FakeStorage& storage,
                                             const std::vector<uint8_t>& bytes,
                                             size_t cacheBlocks = 64) {
  storage.AddFile(kPath, bytes);
  Result<std::unique_ptr<ImageRandomAccess>> image =
      ImageRandomAccess::Open(storage, kPath, cacheBlocks);
  EXPECT_TRUE(image.ok()) << image.error().Message();
  return image ? std::move(*image) : nullptr;
}

TEST(BlockAt, FullBlocksThenOneSectorBlocks) {
  struct Case {
    int64_t offset;
    BlockPlace place;
  };
  // Offsets below kTail fall in the two BlockBytes blocks; after that each 512-byte sector is its
  // own block, so the last byte, 153,599, lies in block 45, which starts at 153,088.
  const Case cases[] = {
      {0, {0, 0, BlockBytes}},
      {BlockBytes - 1, {0, 0, BlockBytes}},
      {BlockBytes, {1, BlockBytes, BlockBytes}},
      {kTail, {2, kTail, 512}},
      {kTail + 511, {2, kTail, 512}},
      {kTail + 512, {3, kTail + 512, 512}},
      {kSectors * 512 - 1, {45, kSectors * 512 - 512, 512}},
  };
  for (const Case& c : cases) {
    const BlockPlace p = BlockAt(kSectors, c.offset);
    EXPECT_EQ(p.Index, c.place.Index) << c.offset;
    EXPECT_EQ(p.FirstByte, c.place.FirstByte) << c.offset;
    EXPECT_EQ(p.Bytes, c.place.Bytes) << c.offset;
  }
}

TEST(ImageRandomAccess, ReadsAtOddOffsetsReturnTheSourceBytes) {
  fake::FakeStorage storage;
  auto image = OpenImage(storage, SmallImage());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Size(), kSectors * 512);
  const std::vector<uint8_t> source = SourceSectors(0, kSectors);
  struct Case {
    const char* name;
    int64_t offset;
    int64_t size;
    int64_t expected;  // bytes returned
  };
  // "many blocks at once" ends at 1,000 + 140,000 = 141,000, past kTail = 131,072, so it spans
  // blocks 0 and 1 and 20 one-sector blocks. "past the end" starts at 153,595, where only 5 bytes
  // remain.
  const Case cases[] = {
      {"first byte", 0, 1, 1},
      {"across the first block boundary", BlockBytes - 1, 2, 2},
      {"odd start, odd length inside a block", 12345, 777, 777},
      {"from a full block into the one-sector blocks", kTail - 3, 600, 600},
      {"across two one-sector blocks", kTail + 511, 2, 2},
      {"many blocks at once", 1000, 140000, 140000},
      {"past the end is cut short", kSectors * 512 - 5, 100, 5},
      {"at the end", kSectors * 512, 10, 0},
      {"beyond the end", kSectors * 512 + 4096, 10, 0},
      {"nothing asked", 4097, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(static_cast<size_t>(c.size), 0xEE);
    Result<int64_t> n = image->ReadAt(c.offset, out);
    ASSERT_TRUE(n.ok()) << c.name << ": " << n.error().Message();
    ASSERT_EQ(*n, c.expected) << c.name;
    // The start is clamped to the image size so the iterator stays valid for reads at or past the
    // end, which return 0 bytes.
    const auto from = source.begin() + std::min<int64_t>(c.offset, kSectors * 512);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + *n, from)) << c.name;
  }
}

// Block 1 fails its checksum and block 10 (sector 264) has a length field
// that disagrees with the index: exactly the reads touching them fail.
TEST(ImageRandomAccess, DamagedBlockFailsExactlyTheReadsThatTouchIt) {
  std::vector<uint8_t> bytes = SmallImage();
  // Header offset 48 holds IndexOffset; index entry k, 8 bytes wide, holds the file offset of
  // block k's frame.
  const int64_t indexOffset = LE64At(bytes, 48);
  const int64_t block1 = LE64At(bytes, indexOffset + 8);
  const int64_t block2 = LE64At(bytes, indexOffset + 16);
  const int64_t block10 = LE64At(bytes, indexOffset + 80);
  // Block 1's frame ends where block 2's begins, so block2 - 1 is the last byte of block 1's
  // stream.
  bytes[static_cast<size_t>(block2 - 1)] ^= 0x55;  // last byte of the Adler-32 trailer
  // One more in block 10's length field makes its frame end disagree with where the index puts
  // block 11.
  PutLE64(bytes.data() + block10, LE64At(bytes, block10) + 1);

  fake::FakeStorage storage;
  auto image = OpenImage(storage, bytes);
  ASSERT_NE(image, nullptr);
  const std::vector<uint8_t> source = SourceSectors(0, kSectors);
  // Block 10 is the ninth one-sector block: sector 256 + 8 = 264, at byte kTail + 4,096.
  const int64_t sector264 = kTail + 8 * 512;
  struct Case {
    const char* name;
    int64_t offset;
    int64_t size;
    int64_t failingFrame;  // -1: the read succeeds
  };
  const Case cases[] = {
      {"all of block 0", 0, BlockBytes, -1},
      {"last byte before block 1", BlockBytes - 1, 1, -1},
      {"one byte into block 1", BlockBytes - 1, 2, block1},
      {"last byte of block 1", kTail - 1, 1, block1},
      {"the eight sectors before block 10", kTail, 8 * 512, -1},
      {"one byte into block 10", sector264 - 1, 2, block10},
      {"after block 10", sector264 + 512, 100, -1},
      {"everything", 0, kSectors * 512, block1},
  };
  for (int pass = 0; pass < 2; ++pass) {  // a damaged block is never kept
    for (const Case& c : cases) {
      std::vector<uint8_t> out(static_cast<size_t>(c.size));
      Result<int64_t> n = image->ReadAt(c.offset, out);
      if (c.failingFrame < 0) {
        ASSERT_TRUE(n.ok()) << c.name << ": " << n.error().Message();
        EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin() + c.offset)) << c.name;
      } else {
        ASSERT_FALSE(n.ok()) << c.name;
        // The error carries the damaged block's frame offset, the path and the block number;
        // "everything" fails at block 1, the first damaged block it reaches.
        EXPECT_EQ(n.error().offset, c.failingFrame) << c.name;
        EXPECT_EQ(n.error().path, kPath);
        const std::string block = c.failingFrame == block1 ? "block 1:" : "block 10:";
        EXPECT_NE(n.error().what.find(block), std::string::npos) << n.error().what;
      }
    }
  }
}

TEST(ImageRandomAccess, KeepsOnlyTheMostRecentlyUsedBlocks) {
  fake::FakeStorage storage;
  // Room for three blocks: after reading 0, 1, 2 and 0 again, block 1 is the least recent, so
  // reading 3 evicts it. Reading 0 and 2 then hits the cache, and reading 1 again inflates a fifth
  // time.
  auto image = OpenImage(storage, SmallImage(), 3);
  ASSERT_NE(image, nullptr);
  std::vector<uint8_t> one(1);
  // Block numbers read in turn, and the inflations counted after each.
  const std::pair<int64_t, int64_t> steps[] = {
      {0, 1}, {0, 1}, {1, 2}, {2, 3}, {0, 3}, {3, 4},  // evicts block 1, the least recent
      {0, 4}, {2, 4}, {1, 5},
  };
  for (const auto& [block, inflations] : steps) {
    // Blocks 0 and 1 start at multiples of BlockBytes and later blocks at kTail plus 512 each; a
    // one-byte read is enough to load a whole block.
    const int64_t offset = block < 2 ? block * BlockBytes : kTail + (block - 2) * 512;
    ASSERT_TRUE(image->ReadAt(offset, one).ok());
    EXPECT_EQ(image->Inflations(), inflations) << "after reading block " << block;
  }
}

TEST(ImageRandomAccess, ConcurrentReadersGetTheirOwnBytes) {
  fake::FakeStorage storage;
  // A two-block cache keeps the four threads evicting each other's blocks while they read.
  auto image = OpenImage(storage, SmallImage(), 2);
  ASSERT_NE(image, nullptr);
  const std::vector<uint8_t> source = SourceSectors(0, kSectors);
  // Each thread counts its failures in its own slot, so the counters are not shared between
  // threads.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> out(1500);
      for (int i = 0; i < 200; ++i) {
        // The modulus keeps each 1,500-byte read inside the image.
        const int64_t offset = (i * 7919 + t * 30011) % (kSectors * 512 - 1500);
        Result<int64_t> n = image->ReadAt(offset, out);
        if (!n || !std::equal(out.begin(), out.end(), source.begin() + offset)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ImageRandomAccess, RefusesImagesWithoutIndex) {
  std::vector<uint8_t> unfinished = SmallImage();
  PutLE64(unfinished.data() + 48, 0);  // IndexOffset and IndexSize as a stopped run leaves them
  PutLE64(unfinished.data() + 56, 0);
  std::vector<uint8_t> badIndex = SmallImage();
  const int64_t indexOffset = LE64At(badIndex, 48);
  // Index entry 2 is overwritten with entry 1, so the table no longer matches the frames.
  PutLE64(badIndex.data() + indexOffset + 16, LE64At(badIndex, indexOffset + 8));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* what;
  };
  // A file without the magic is a raw image and is refused here, as are an image stopped before
  // its index and one with an entry out of step, each with its own message.
  const Case cases[] = {
      {"raw", std::vector<uint8_t>(4096, 1), "raw image"},
      {"unfinished", unfinished, "no index table"},
      {"index entry out of step", badIndex, "index entry"},
  };
  for (const Case& c : cases) {
    fake::FakeStorage storage;
    storage.AddFile(kPath, c.bytes);
    Result<std::unique_ptr<ImageRandomAccess>> image = ImageRandomAccess::Open(storage, kPath);
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_NE(image.error().what.find(c.what), std::string::npos)
        << c.name << ": " << image.error().what;
  }
}

TEST(ImageParts, EachPartitionRunsToTheNextStartOrTheEnd) {
  struct Case {
    const char* name;
    uint8_t kind;
    int64_t firstSector;
    int64_t storedSectors;
    std::vector<int64_t> starts;
    std::vector<ImagePart> parts;  // bytes given in sectors below
  };
  // A listed start inside the stored range becomes a part running to the next larger start or to
  // the end. Numbers follow list positions from 1, and offsets count from the image's first
  // sector. With firstSector 1,000, start 63 is dropped, and 2,048 becomes 1,048 and runs to 6,000
  // (3,952 sectors). With 50,000 stored sectors, 83,968 lies past the end, so number 2 is missing.
  const Case cases[] = {
      {"two partitions",
       dkPhysicalReded,
       0,
       131072,
       {2048, 83968},
       {{1, 2048, 81920}, {2, 83968, 47104}}},
      {"starts out of order",
       dkPhysicalReded,
       0,
       131072,
       {83968, 2048},
       {{1, 83968, 47104}, {2, 2048, 81920}}},
      {"a start past a stopped run's end keeps the numbers",
       dkPhysicalReded,
       0,
       50000,
       {2048, 83968, 4096},
       {{1, 2048, 2048}, {3, 4096, 45904}}},
      {"a range that begins inside the drive",
       dkPhysicalReded,
       1000,
       10000,
       {63, 2048, 6000},
       {{2, 1048, 3952}, {3, 5000, 5000}}},
      {"no partitions", dkPhysicalReded, 0, 1000, {}, {}},
      {"an image of a partition", dkPartition, 2048, 81920, {2048}, {}},
  };
  for (const Case& c : cases) {
    TKVTHeader h;
    h.SourceKind = c.kind;
    h.FirstSector = c.firstSector;
    h.StoredSectors = c.storedSectors;
    h.PartitionStarts = c.starts;
    h.PartitionStartCount = static_cast<uint32_t>(c.starts.size());
    const std::vector<ImagePart> parts = ImageParts(h);
    ASSERT_EQ(parts.size(), c.parts.size()) << c.name;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].Number, c.parts[i].Number) << c.name;
      // Expected parts are written in sectors and scaled to bytes here.
      EXPECT_EQ(parts[i].FirstByte, c.parts[i].FirstByte * 512) << c.name;
      EXPECT_EQ(parts[i].Bytes, c.parts[i].Bytes * 512) << c.name;
    }
  }
}

}  // namespace
}  // namespace kvt
