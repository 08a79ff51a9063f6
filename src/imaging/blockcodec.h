// Compression and strict inflation of one image block: every block is one
// complete, independent zlib stream (zlib header, deflate data, Adler-32).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

struct z_stream_s;

namespace kvt {

// The levels the create run offers: none, low, the zlib default, high.
inline constexpr int LevelNone = 0;
inline constexpr int LevelLow = 1;
inline constexpr int LevelDefault = -1;  // Z_DEFAULT_COMPRESSION, that is 6
inline constexpr int LevelHigh = 9;

// The largest zlib stream a 65,536-byte block can compress to (deflateBound
// at level 0, the largest of all levels). Any block length L above it is
// corrupt; readers use it to bound their buffers.
int64_t MaxCompressedBlockLength();

// Compresses blocks, each into its own complete zlib stream. Keeps one
// deflate state and resets it per block, so compressing makes no
// allocation once the output vector has grown to size. One instance per
// thread.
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
  z_stream_s* stream_ = nullptr;  // owned; created on first use
};

// One block with a fresh compressor (for callers that compress rarely).
Result<int64_t> CompressBlock(int level, std::span<const uint8_t> input, std::vector<uint8_t>& out);

// Inflates blocks strictly: a block is good only when its stream inflates
// to exactly output.size() bytes, ends, and has no bytes after its end.
// Keeps one inflate state and resets it per block. One instance per thread.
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
  Status CheckEnd(std::span<uint8_t> output, int code);
  void Release();

  z_stream_s* stream_ = nullptr;  // owned; created on first use
};

// One block with a fresh inflater.
Status InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output);

}  // namespace kvt
