// Builds the block sequence of a compressed image: each block framed as an
// int64 length L followed by its zlib stream, appended to a caller's byte
// buffer, and the block index table those frames give.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/blockcodec.h"
#include "platform/result.h"

namespace kvt {

class BlockFramer {
 public:
  // firstBlockOffset: the file offset of the first frame, index entry 0.
  BlockFramer(int level, int64_t firstBlockOffset);

  // Compresses block and appends its frame to out. block is 65,536 or 512
  // bytes, and no full block may follow a one-sector block (the sizing
  // rule), so that StoredSectors alone tells a reader every block's size.
  // On failure out and the index are unchanged.
  Status AppendBlock(std::span<const uint8_t> block, std::vector<uint8_t>& out);

  // Appends the frame of a block of blockBytes whose zlib stream was made
  // elsewhere (for example by a BlockCompressor on another thread).
  Status AppendCompressed(int64_t blockBytes, std::span<const uint8_t> stream,
                          std::vector<uint8_t>& out);

  int64_t Blocks() const { return static_cast<int64_t>(frames_.size()); }
  int64_t FirstOffset() const { return firstOffset_; }
  // File offset just past the last frame: the next index entry.
  int64_t NextOffset() const { return nextOffset_; }
  // Bytes of frame k (8 + L).
  int64_t FrameBytes(int64_t k) const { return frames_[static_cast<size_t>(k)]; }
  // Sectors held by the first k blocks.
  int64_t SectorsInFirstBlocks(int64_t k) const;

 private:
  Status CheckBlockSize(int64_t blockBytes) const;
  void Record(int64_t blockBytes, int64_t length);

  BlockCompressor compressor_;
  int64_t firstOffset_;
  int64_t nextOffset_;
  int64_t fullBlocks_ = 0;
  std::vector<uint32_t> frames_;  // 8 + L of each block; offsets are their sums
};

}  // namespace kvt
