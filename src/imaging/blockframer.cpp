/*
 * Frames blocks into a caller's buffer as an 8-byte little-endian length followed by the zlib
 * stream. The stream is either compressed here or taken as already compressed elsewhere. Both
 * paths check the block size and order first and then call Record. Record moves the list of frame
 * sizes, the full-block count and the next file offset forward together.
 */
#include "imaging/blockframer.h"

#include <algorithm>
#include <string>

#include "disk/globaltypes.h"
#include "imaging/kvttypes.h"

namespace kvt {
namespace {

constexpr size_t kLengthField = 8;

Error FrameError(std::string what) {
  return Error{.what = std::move(what), .path = {}, .offset = -1, .sys = {}};
}

}  // namespace

BlockFramer::BlockFramer(int level, int64_t firstBlockOffset)
    : compressor_(level), firstOffset_(firstBlockOffset), nextOffset_(firstBlockOffset) {}

Status BlockFramer::CheckBlockSize(int64_t blockBytes) const {
  if (blockBytes != BlockBytes && blockBytes != SectorSize) {
    return FrameError("block of " + std::to_string(blockBytes) +
                      " bytes; blocks hold 65536 or 512 bytes");
  }
  // Blocks() above fullBlocks_ means a one-sector block is already recorded, so a further full
  // block would break the full-blocks-first order.
  if (blockBytes == BlockBytes && Blocks() > fullBlocks_) {
    return FrameError("full block after a one-sector block");
  }
  return {};
}

void BlockFramer::Record(int64_t blockBytes, int64_t length) {
  if (blockBytes == BlockBytes) ++fullBlocks_;
  // 8 + L fits uint32_t, since both append paths hold L to at most MaxCompressedBlockLength.
  const int64_t frame = static_cast<int64_t>(kLengthField) + length;
  frames_.push_back(static_cast<uint32_t>(frame));
  nextOffset_ += frame;
}

Status BlockFramer::AppendBlock(std::span<const uint8_t> block, std::vector<uint8_t>& out) {
  const auto blockBytes = static_cast<int64_t>(block.size());
  if (Status st = CheckBlockSize(blockBytes); !st) return st;
  const size_t start = out.size();
  // The length field is reserved before compressing because CompressBlock appends after it; the
  // field is filled only once L is known.
  out.resize(start + kLengthField);
  Result<int64_t> length = compressor_.CompressBlock(block, out);
  if (!length) {
    // Removes the reserved field; CompressBlock has already restored its own part of out.
    out.resize(start);
    return length.error();
  }
  PutLE64(out.data() + start, *length);
  Record(blockBytes, *length);
  return {};
}

Status BlockFramer::AppendCompressed(int64_t blockBytes, std::span<const uint8_t> stream,
                                     std::vector<uint8_t>& out) {
  if (Status st = CheckBlockSize(blockBytes); !st) return st;
  const auto length = static_cast<int64_t>(stream.size());
  // An empty stream, or one longer than any real block can compress to, is refused before anything
  // is appended.
  if (length <= 0 || length > MaxCompressedBlockLength()) {
    return FrameError("compressed block of " + std::to_string(length) + " bytes");
  }
  const size_t start = out.size();
  out.resize(start + kLengthField);
  PutLE64(out.data() + start, length);
  out.insert(out.end(), stream.begin(), stream.end());
  Record(blockBytes, length);
  return {};
}

int64_t BlockFramer::SectorsInFirstBlocks(int64_t k) const {
  // With 3 full blocks and 2 one-sector blocks, k = 4 gives 3 * SectorsPerBlock + 1.
  k = std::clamp<int64_t>(k, 0, Blocks());
  // Full blocks come first, one-sector blocks after them.
  const int64_t full = std::min(k, fullBlocks_);
  return full * SectorsPerBlock + (k - full);
}

}  // namespace kvt
