// Compression and strict inflation of one image block: every block is one
// complete, independent zlib stream (zlib header, deflate data, Adler-32),
// made and read with libdeflate; any zlib reads them, and they read any
// zlib's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace kvt {

// The libdeflate levels (0 to 12) behind the create run's choices. Level 0
// stores the data in stored deflate blocks.
inline constexpr int LevelNone = 0;
inline constexpr int LevelLow = 1;
inline constexpr int LevelDefault = 6;
inline constexpr int LevelHigh = 9;

// The largest zlib stream a 65,536-byte block can compress to (deflateBound
// at level 0, the largest of all levels). Any block length L above it is
// corrupt; readers use it to bound their buffers.
int64_t MaxCompressedBlockLength();

// Compresses blocks, each into its own complete zlib stream. Keeps one
// compressor for all blocks, so compressing makes no allocation once the
// output vector has grown to size. One instance per thread.
class BlockCompressor {
 public:
  explicit BlockCompressor(int level);
  ~BlockCompressor();
  BlockCompressor(BlockCompressor&& other) noexcept;
  BlockCompressor& operator=(BlockCompressor&& other) noexcept;
  BlockCompressor(const BlockCompressor&) = delete;
  BlockCompressor& operator=(const BlockCompressor&) = delete;

  int Level() const { return level_; }

  // Appends one complete zlib stream holding input to out and returns its
  // length. On failure out is left as it was. input is at most 65,536 bytes.
  Result<int64_t> CompressBlock(std::span<const uint8_t> input, std::vector<uint8_t>& out);

 private:
  Status Prepare();
  void Release();

  int level_;
  libdeflate_compressor* state_ = nullptr;  // owned; created on first use
};

// One block with a fresh compressor (for callers that compress rarely).
Result<int64_t> CompressBlock(int level, std::span<const uint8_t> input, std::vector<uint8_t>& out);

// Inflates blocks strictly: a block is good only when its stream inflates
// to exactly output.size() bytes, ends, and has no bytes after its end.
// Keeps one decompressor for all blocks. One instance per thread.
class BlockInflater {
 public:
  BlockInflater() = default;
  ~BlockInflater();
  BlockInflater(BlockInflater&& other) noexcept;
  BlockInflater& operator=(BlockInflater&& other) noexcept;
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // Fills output with the inflated input. The error's offset is -1; the
  // caller knows where the block sits.
  Status InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output);

 private:
  Status Prepare();
  Status CheckEnd(std::span<const uint8_t> input, std::span<uint8_t> output, int code,
                  size_t usedIn, size_t madeOut);
  void Release();

  libdeflate_decompressor* state_ = nullptr;  // owned; created on first use
};

// One block with a fresh inflater.
Status InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output);

}  // namespace kvt
